// Helpers shared by the window tests of the device list, search, probes, device file and
// manual add: a main window made from a fresh home, devices handed to it, the list's
// rows, cells and images read back, and the pop-up menu shown and read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/checklst.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include "app/frame_qtn_lan_status.h"
#include "devices/devicefile.h"
#include "devices/dialog_edit_device_ui.h"
#include "monitor/service_thread_ui.h"
#include "tests/support/gui_harness.h"

namespace qtntest {

// Builds the main window as the program does, from the settings lines given.
inline frame_qtn_lan_status* OpenFrame(const std::string& settings = "InitialSearch=0\nLeftDBClick=3\n") {
    WriteSettings(settings);
    auto* f = new frame_qtn_lan_status(nullptr);
    f->Show();
    Pump();
    return f;
}

inline bool ProbesDone(int timeoutMs = 30000) {
    return WaitFor([] { return qtnServiceThread::m_counter == 0; }, timeoutMs);
}

// Destroys the window (which writes the device file) once no probe runs.
inline void CloseFrame(frame_qtn_lan_status* f) {
    EXPECT_TRUE(ProbesDone()) << "probes still running";
    f->Destroy();
    EXPECT_TRUE(WaitFor([f] { return wxTopLevelWindows.Find(f) == nullptr; }));
}

struct DeviceSpec {
    std::string address;
    std::string model = "n/a";
    std::string location = "n/a";
    bool manual = false;
    bool saved = false;
    wxUint32 services = 0;
    int imageId = 0;
};

inline QTN_DEVICE* MakeDevice(const DeviceSpec& s) {
    QTN_DEVICE* d = new QTN_DEVICE();
    d->m_address = s.address;
    d->m_model = s.model;
    d->m_location = s.location;
    d->m_unconfigured = s.location == "n/a" || s.location == "unconfigured";
    d->m_manuallyAdded = s.manual;
    d->m_savedToConfig = s.saved;
    d->m_services = s.services;
    d->m_imageId = s.imageId;
    d->m_product = "CHRONEX";
    return d;
}

// Hands records to the window without probing them, and shows them all.
inline void Hold(frame_qtn_lan_status* f, const std::vector<DeviceSpec>& specs) {
    {
        wxCriticalSectionLocker lock(f->m_devicesLock);
        for (const DeviceSpec& s : specs) f->m_devices.Add(MakeDevice(s));
    }
    f->ShowQTN_SERVICE_RESULT(f->m_devices, FILTER_SHOW_ALL);
}

inline std::vector<std::string> Column(frame_qtn_lan_status* f, int col) {
    std::vector<std::string> out;
    for (long r = 0; r < f->m_deviceList->GetItemCount(); ++r)
        out.push_back(f->m_deviceList->GetItemText(r, col).utf8_string());
    return out;
}

inline int CellImage(frame_qtn_lan_status* f, long row, int col) {
    wxListItem item;
    item.SetId(row);
    item.SetColumn(col);
    item.SetMask(wxLIST_MASK_IMAGE);
    if (!f->m_deviceList->GetItem(item)) return -100;
    return item.GetImage();
}

inline std::vector<int> ColumnImages(frame_qtn_lan_status* f, int col) {
    std::vector<int> out;
    for (long r = 0; r < f->m_deviceList->GetItemCount(); ++r) out.push_back(CellImage(f, r, col));
    return out;
}

inline std::vector<long> RowDevices(frame_qtn_lan_status* f) {
    std::vector<long> out;
    for (long r = 0; r < f->m_deviceList->GetItemCount(); ++r)
        out.push_back(static_cast<long>(f->m_deviceList->GetItemData(r)));
    return out;
}

inline std::vector<std::string> Details(frame_qtn_lan_status* f) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < f->m_detailsBox->GetCount(); ++i) out.push_back(f->m_detailsBox->GetString(i).utf8_string());
    return out;
}

// Entries as "id:label"; separators as "-".
inline std::vector<std::string> MenuEntries(wxMenu* menu) {
    std::vector<std::string> out;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            out.push_back("-");
        else
            out.push_back(std::to_string(item->GetId()) + ":" + item->GetItemLabel().utf8_string());
    }
    return out;
}

inline std::vector<std::string> BuiltMenu(frame_qtn_lan_status* f) {
    wxMenu* menu = f->BuildPopupMenu();
    std::vector<std::string> out = MenuEntries(menu);
    delete menu;
    return out;
}

inline void SendListEvent(frame_qtn_lan_status* f, wxEventType type, long row) {
    wxListEvent ev(type, ID_DEVICE_LIST);
    ev.SetEventObject(f->m_deviceList);
    ev.m_itemIndex = row;
    f->m_deviceList->GetEventHandler()->ProcessEvent(ev);
}

// Right-clicks a row: the window shows its pop-up menu; its entries are read while it is
// open, `whileOpen` runs, the command `choose` (0: none) is sent from it, and Escape closes it.
inline std::vector<std::string> RightClick(frame_qtn_lan_status* f, long row, int choose = 0,
                                           std::function<void()> whileOpen = {}) {
    std::vector<std::string> seen;
    bool opened = false;
    auto onOpen = [&](wxMenuEvent& e) {
        e.Skip();
        wxMenu* menu = e.GetMenu();
        if (!menu || opened) return;
        opened = true;
        seen = MenuEntries(menu);
        wxTheApp->CallAfter([menu, choose, whileOpen] {
            if (whileOpen) whileOpen();
            if (choose) menu->SendEvent(choose);
            wxUIActionSimulator keys;
            keys.Char(WXK_ESCAPE);
        });
    };
    f->Bind(wxEVT_MENU_OPEN, onOpen);
    SendListEvent(f, wxEVT_LIST_ITEM_RIGHT_CLICK, row);
    f->Unbind(wxEVT_MENU_OPEN, onOpen);
    EXPECT_TRUE(opened) << "no pop-up menu was shown";
    return seen;
}

inline void ChooseFilter(frame_qtn_lan_status* f, int filter) {
    f->m_filterChoice->SetSelection(filter);
    wxCommandEvent ev(wxEVT_CHOICE, ID_FILTER_CHOICE);
    ev.SetEventObject(f->m_filterChoice);
    ev.SetInt(filter);
    f->m_filterChoice->GetEventHandler()->ProcessEvent(ev);
}

inline void MenuCommand(frame_qtn_lan_status* f, int id) {
    wxCommandEvent ev(wxEVT_MENU, id);
    ev.SetEventObject(f);
    f->ProcessWindowEvent(ev);
}

// Sends a command from the pop-up menu as the window builds it for the selected device.
inline void PopupCommand(frame_qtn_lan_status* f, int id) {
    wxMenu* menu = f->BuildPopupMenu();
    EXPECT_NE(nullptr, menu->FindItem(id)) << "the pop-up offers no command " << id;
    menu->SendEvent(id);
    delete menu;
}

// Answers the edit dialog by running `act` on it; `act` returns the dialog's result.
class ExpectEditDialog : public wxExpectModalBase<qtnDialogEditDevice, ExpectEditDialog> {
public:
    explicit ExpectEditDialog(std::function<int(qtnDialogEditDevice*)> act) : m_act(std::move(act)) {}

protected:
    int OnInvoked(qtnDialogEditDevice* dlg) const override { return m_act(dlg); }
    wxString GetDefaultDescription() const override { return "edit device dialog"; }

private:
    std::function<int(qtnDialogEditDevice*)> m_act;
};

// Enter in one of the dialog's text fields.
inline void PressEnter(wxTextCtrl* field) {
    wxCommandEvent ev(wxEVT_TEXT_ENTER, field->GetId());
    ev.SetEventObject(field);
    ev.SetString(field->GetValue());
    field->GetEventHandler()->ProcessEvent(ev);
}

inline std::string ReadHomeFile(const std::string& name) {
    std::string out;
    FILE* fp = fopen(HomePath(name).c_str(), "rb");
    if (!fp) return "<missing>";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0) out.append(buf, n);
    fclose(fp);
    return out;
}

inline void WriteHomeFile(const std::string& name, const std::string& bytes) {
    FILE* fp = fopen(HomePath(name).c_str(), "wb");
    ASSERT_NE(nullptr, fp);
    fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
}

const char* const DEVICE_FILE = ".chronex-discovery.devices";

// The devices of the device file in the home directory, as the program reads them.
inline std::vector<qtn::DeviceFileEntry> FileDevices() {
    const std::string bytes = ReadHomeFile(DEVICE_FILE);
    return qtn::ParseDeviceFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

inline std::vector<std::string> FileAddresses() {
    std::vector<std::string> out;
    for (const auto& e : FileDevices()) out.push_back(e.address.utf8_string());
    return out;
}

}  // namespace qtntest
