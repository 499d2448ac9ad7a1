// Rules of the device list: which devices a filter shows, the texts of a row and of the
// details box, and which entries the pop-up menu offers. No window code.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "devices/qtn_device.h"

namespace qtn {

// Whether a device passes a filter (values of qtnFilter; values outside 0-3 show all).
bool DeviceShownByFilter(const QTN_DEVICE& device, int filter);

// Column 0 of the report view: address, one blank, model.
wxString DeviceRowText(const QTN_DEVICE& device);

// The six lines of the details box, in order.
wxArrayString DeviceDetailsLines(const QTN_DEVICE& device);

// Image index of the "Reachable" column for a service mask (green dot 7, red dot 8).
int ReachableImage(wxUint32 services);

// What the pop-up menu depends on.
struct PopupState {
    bool deviceSelected = false;   // m_selectedItem names a device
    wxUint32 services = 0;         // that device's service mask (0 without one)
    bool savedToConfig = false;    // that device's m_savedToConfig
    size_t deviceCount = 0;        // number of devices held
    int64_t maxField = 0;          // the maximum field read as a signed number
};

// One entry; a separator has the id wxID_SEPARATOR and an empty label.
struct PopupEntry {
    int id;
    wxString label;
};

std::vector<PopupEntry> PopupMenuEntries(const PopupState& state);

}  // namespace qtn
