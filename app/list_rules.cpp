/*
 * Pure rules for the device list: whether a filter shows a device, the text of its row and details
 * box, the reachable image, and the pop-up menu entries. Callers first gather a PopupState
 * snapshot, then turn the returned entries into menu items, so nothing here touches a window.
 */
#include "app/list_rules.h"

#include <wx/defs.h>
#include <wx/intl.h>

namespace qtn {

bool DeviceShownByFilter(const QTN_DEVICE& device, int filter) {
    switch (filter) {
        case 1: return device.m_unconfigured;
        case 2: return device.m_manuallyAdded;
        case 3: return device.m_savedToConfig;
        default: return true;
    }
}

wxString DeviceRowText(const QTN_DEVICE& device) { return device.m_address + " " + device.m_model; }

wxArrayString DeviceDetailsLines(const QTN_DEVICE& device) {
    wxArrayString lines;
    lines.Add("Product=" + device.m_product);
    lines.Add("Model=" + device.m_model);
    lines.Add("Firmware Version=" + device.m_firmwareVersion);
    lines.Add("Serial Number=" + device.m_serialNumber);
    lines.Add("Remote Display Port=" + device.m_remoteDisplayPort);
    lines.Add("Location=" + device.m_location);
    return lines;
}

// Any non-zero mask counts as reachable: mask 4 gives 7, mask 0 gives 8.
int ReachableImage(wxUint32 services) { return services >= 1 ? 7 : 8; }

std::vector<PopupEntry> PopupMenuEntries(const PopupState& s) {
    std::vector<PopupEntry> out;
    const auto sep = [&out] { out.push_back({wxID_SEPARATOR, wxString()}); };
    // The count is widened to signed 64-bit, so a negative maxField gives no room instead of
    // wrapping. For example, deviceCount 3 with maxField 3 offers no add, delete or edit entries.
    const bool room = static_cast<int64_t>(s.deviceCount) < s.maxField;
    if (room) out.push_back({50, _("Add device to view")});
    if (room && s.deviceSelected) {
        out.push_back({51, _("Delete device in view")});
        out.push_back({55, _("Edit device")});
    }
    // Without a selection the mask is taken as 0 whatever services holds, so there is neither a
    // leading separator nor any connect entry.
    const wxUint32 services = s.deviceSelected ? s.services : 0;
    if (services > 0) sep();
    if (services & 1) out.push_back({1, _("Connect via SSH")});
    if (services & 2) out.push_back({2, _("Connect via HTTP")});
    if (services & 4) out.push_back({4, _("Connect via HTTPS")});
    // Bit 8 adds two entries, so mask 9 yields: separator, SSH, Remote Display, Invoke attention.
    if (services & 8) {
        out.push_back({8, _("Connect via Qualtern Remote Display")});
        out.push_back({16, _("Invoke attention")});
    }
    // A selected device always ends the menu with a separator and exactly one config entry, save
    // or delete, chosen by savedToConfig, even when its mask is 0.
    if (s.deviceSelected) {
        sep();
        if (s.savedToConfig)
            out.push_back({53, _("Delete device from config")});
        else
            out.push_back({52, _("Save device to config")});
    }
    return out;
}

}  // namespace qtn
