// The device list of the main window: views, columns, filter, details, pop-up menu and
// delete commands. Devices are handed to the window directly, so nothing is probed here.
#include "tests/gui/device_list_support.h"

#include <sys/stat.h>

#include "remote/remote_client_ui.h"

using namespace qtntest;
using V = std::vector<std::string>;

namespace {

// Expected entries in the "id:label" form that MenuEntries builds; the connect entries use the
// LaunchAction codes as their ids.
const std::string ADD = "50:Add device to view", DEL = "51:Delete device in view", EDIT = "55:Edit device";
const std::string SSH = "1:Connect via SSH", HTTP = "2:Connect via HTTP", HTTPS = "4:Connect via HTTPS";
const std::string RD = "8:Connect via Qualtern Remote Display", ATT = "16:Invoke attention";
const std::string SAVE = "52:Save device to config", UNSAVE = "53:Delete device from config";

// A: configured, discovered; B: unconfigured, saved; C: manual; D: unconfigured, discovered.
std::vector<DeviceSpec> FourDevices() {
    // The fields follow DeviceSpec: address, model, location, manual, saved, services, imageId.
    // B's mask 9 is SSH plus remote display (1 + 8), and C's mask 4 is HTTPS. MakeDevice marks B
    // and D unconfigured from their locations.
    return {
        {"192.0.2.1", "Orca 2", "Lab", false, false, 0, 1},
        {"192.0.2.2", "Lynx 4", "unconfigured", false, true, 9, 2},
        {"192.0.2.3", "device", "Hall", true, false, 4, 0},
        {"192.0.2.4", "n/a", "n/a", false, false, 0, 0},
    };
}

}  // namespace

TEST(DeviceList, ReportViewColumnsImagesAndDetails) {
    auto* f = OpenFrame();
    ASSERT_EQ(3, f->m_deviceList->GetColumnCount());
    const char* headers[3] = {"", "Reachable", "Location"};
    const int widths[3] = {400, 200, 200};
    for (int c = 0; c < 3; ++c) {
        wxListItem col;
        col.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_FORMAT);
        ASSERT_TRUE(f->m_deviceList->GetColumn(c, col));
        EXPECT_EQ(headers[c], col.GetText().utf8_string()) << "column " << c;
        EXPECT_EQ(wxLIST_FORMAT_LEFT, col.GetAlign()) << "column " << c;
        EXPECT_EQ(widths[c], f->m_deviceList->GetColumnWidth(c)) << "column " << c;
    }
    EXPECT_TRUE(f->m_deviceList->HasFlag(wxLC_REPORT));

    // Column 0 joins the address and the model with one space and shows the image id. The
    // reachable dot is red for mask 0 and green for mask 5.
    Hold(f, {{"192.0.2.1", "Orca 2", "Lab", false, false, 0, 1}, {"192.0.2.2", "n/a", "n/a", false, false, 5, 0}});
    EXPECT_EQ((V{"192.0.2.1 Orca 2", "192.0.2.2 n/a"}), Column(f, 0));
    EXPECT_EQ((std::vector<int>{1, 0}), ColumnImages(f, 0));
    EXPECT_EQ((V{"192.0.2.1", "192.0.2.2"}), Column(f, 1));
    EXPECT_EQ((std::vector<int>{IMAGE_RED_DOT, IMAGE_GREEN_DOT}), ColumnImages(f, 1));
    EXPECT_EQ((V{"Lab", "n/a"}), Column(f, 2));
    // Showing a list fills the details box from the first row's device.
    EXPECT_EQ((V{"Product=CHRONEX", "Model=Orca 2", "Firmware Version=n/a", "Serial Number=n/a",
                 "Remote Display Port=n/a", "Location=Lab"}),
              Details(f));

    // A probe's result for the second device turns its dot; its index reaches the handler.
    {
        // The record is changed under the window's device lock, as for any other change to a
        // device.
        wxCriticalSectionLocker lock(f->m_devicesLock);
        f->m_devices[0]->m_services = 2;
    }
    // The event's int carries a device index; row 0 is redrawn from its new mask 2.
    wxCommandEvent result(wxEVT_BUTTON, ID_UPDATE_ITEM_REACHABLE);
    result.SetInt(0);
    f->ProcessWindowEvent(result);
    EXPECT_EQ(IMAGE_GREEN_DOT, CellImage(f, 0, 1));
    // Results for indices that name no device change nothing.
    for (int bad : {-1, 2, 1000}) {
        result.SetInt(bad);
        f->ProcessWindowEvent(result);
    }
    EXPECT_EQ((V{"192.0.2.1", "192.0.2.2"}), Column(f, 1));

    // Clicking a row shows its device; SelectItem only knows rows that exist.
    SendListEvent(f, wxEVT_LIST_ITEM_SELECTED, 1);
    EXPECT_EQ("Model=n/a", Details(f).at(1));
    // Only rows 0 to count - 1 exist, so 2 and -1 are refused.
    EXPECT_FALSE(f->SelectItem(2));
    EXPECT_FALSE(f->SelectItem(-1));
    EXPECT_TRUE(f->SelectItem(0));
    EXPECT_EQ(wxLIST_STATE_SELECTED, f->m_deviceList->GetItemState(0, wxLIST_STATE_SELECTED));
    // m_selectedItem changes only on a right-click or a double-click, so it keeps its starting -1
    // here.
    EXPECT_EQ(-1, f->m_selectedItem) << "a plain selection does not change the selected device";
    CloseFrame(f);
}

TEST(DeviceList, FiltersShowTheirDevicesAndRowsMapToThem) {
    auto* f = OpenFrame();
    Hold(f, FourDevices());
    struct Case {
        int filter;
        std::vector<long> devices;
    };
    // The filters are 0 show all, 1 unconfigured (B and D), 2 manually added (C) and 3 saved to
    // config (B). Each row's item data holds the index of its device in m_devices.
    const std::vector<Case> cases = {{0, {0, 1, 2, 3}}, {1, {1, 3}}, {2, {2}}, {3, {1}}};
    for (const auto& c : cases) {
        ChooseFilter(f, c.filter);
        EXPECT_EQ(c.devices, RowDevices(f)) << "filter " << c.filter;
        V addresses;
        for (long d : c.devices) addresses.push_back(f->m_devices[d]->m_address.utf8_string());
        EXPECT_EQ(addresses, Column(f, 1)) << "filter " << c.filter;
        ASSERT_FALSE(Details(f).empty());
        // Each filter rebuild shows the details of its first row's device, whose model is the
        // second details line.
        EXPECT_EQ("Model=" + f->m_devices[c.devices[0]]->m_model.utf8_string(), Details(f)[1]) << "filter " << c.filter;
    }

    // "Show unconfigured": the second row is device D (index 3); what acts on a row acts on D.
    ChooseFilter(f, FILTER_UNCONFIGURED);
    SendListEvent(f, wxEVT_LIST_ITEM_SELECTED, 1);
    EXPECT_EQ("Model=n/a", Details(f).at(1));
    // Row 1 is D, with mask 0 and not saved: only the edit entries and Save. The right-click
    // selects device index 3, not row number 1.
    EXPECT_EQ((V{ADD, DEL, EDIT, "-", SAVE}), RightClick(f, 1));
    EXPECT_EQ(3, f->m_selectedItem);
    // Row 0 is B: mask 9 gives SSH, remote display and attention, and its saved flag gives the
    // unsave entry.
    EXPECT_EQ((V{ADD, DEL, EDIT, "-", SSH, RD, ATT, "-", UNSAVE}), RightClick(f, 0));
    EXPECT_EQ(1, f->m_selectedItem);
    SendListEvent(f, wxEVT_LIST_ITEM_ACTIVATED, 1);
    EXPECT_EQ(3, f->m_selectedItem) << "a double-click selects the device of its row";
    // A right-click beside the rows selects no device.
    EXPECT_EQ((V{ADD}), RightClick(f, -1));
    EXPECT_EQ(-1, f->m_selectedItem);

    // Rebuilds by other commands show all devices; the choice keeps what it shows.
    MenuCommand(f, VIEW_MODE_REPORT);
    EXPECT_EQ((std::vector<long>{0, 1, 2, 3}), RowDevices(f));
    EXPECT_EQ(FILTER_UNCONFIGURED, f->m_filterChoice->GetSelection());
    CloseFrame(f);
}

TEST(DeviceList, IconViewShowsAllDevicesWithModelLabels) {
    auto* f = OpenFrame();
    Hold(f, FourDevices());
    ChooseFilter(f, FILTER_SAVED_TO_CONFIG);
    ASSERT_EQ(1, f->m_deviceList->GetItemCount());

    // Icon view ignores the chosen filter and shows all four devices, labelled by model alone,
    // with their image ids.
    MenuCommand(f, VIEW_MODE_ICON);
    EXPECT_EQ(VIEW_MODE_ICON, f->m_viewMode);
    EXPECT_TRUE(f->m_deviceList->HasFlag(wxLC_ICON));
    EXPECT_FALSE(f->m_deviceList->HasFlag(wxLC_REPORT));
    EXPECT_EQ(f->m_largeImages, f->m_deviceList->GetImageList(wxIMAGE_LIST_NORMAL));
    EXPECT_EQ((V{"Orca 2", "Lynx 4", "device", "n/a"}), Column(f, 0));
    EXPECT_EQ((std::vector<int>{1, 2, 0, 0}), ColumnImages(f, 0));
    EXPECT_EQ((std::vector<long>{0, 1, 2, 3}), RowDevices(f));
    EXPECT_EQ("Show saved to config", f->m_filterChoice->GetStringSelection().utf8_string());
    EXPECT_EQ("Model=Orca 2", Details(f).at(1));

    // Results in icon view only update the mask; switching back draws the current dots.
    {
        wxCriticalSectionLocker lock(f->m_devicesLock);
        // D's mask becomes 1.
        f->m_devices[3]->m_services = 1;
    }
    wxCommandEvent result(wxEVT_BUTTON, ID_UPDATE_ITEM_REACHABLE);
    result.SetInt(3);
    f->ProcessWindowEvent(result);
    // The icon label has no dot, so the result leaves the label as it was.
    EXPECT_EQ("n/a", f->m_deviceList->GetItemText(3).utf8_string());

    MenuCommand(f, VIEW_MODE_REPORT);
    EXPECT_TRUE(f->m_deviceList->HasFlag(wxLC_REPORT));
    EXPECT_EQ(3, f->m_deviceList->GetColumnCount());
    // Back in report view the dots come from the masks: A 0 is red, and B 9, C 4 and D 1 are
    // green.
    EXPECT_EQ((std::vector<int>{IMAGE_RED_DOT, IMAGE_GREEN_DOT, IMAGE_GREEN_DOT, IMAGE_GREEN_DOT}), ColumnImages(f, 1));
    CloseFrame(f);
}

TEST(DeviceList, PopupEntriesFollowMaskSelectionAndMaximum) {
    auto* f = OpenFrame();
    Hold(f, FourDevices());
    struct Case {
        const char* name;
        int selected;
        const char* maxField;
        V expected;
    };
    // selected is an index into m_devices, and maxField is the text of the maximum results field.
    // With four devices held, a maximum of 4 or the text "abc" removes Add, Delete and Edit, while
    // 5 and "9x" keep them. Index 4 names no device, so it acts like no selection.
    const std::vector<Case> cases = {
        {"mask 9, saved", 1, "30", {ADD, DEL, EDIT, "-", SSH, RD, ATT, "-", UNSAVE}},
        {"mask 4, manual", 2, "30", {ADD, DEL, EDIT, "-", HTTPS, "-", SAVE}},
        {"mask 0", 0, "30", {ADD, DEL, EDIT, "-", SAVE}},
        {"no device selected", -1, "30", {ADD}},
        {"index left from a deletion", 4, "30", {ADD}},
        {"as many devices as the maximum", 1, "4", {"-", SSH, RD, ATT, "-", UNSAVE}},
        {"one more allowed", 1, "5", {ADD, DEL, EDIT, "-", SSH, RD, ATT, "-", UNSAVE}},
        {"maximum not a number", 0, "abc", {"-", SAVE}},
        {"maximum with text after it", 0, "9x", {ADD, DEL, EDIT, "-", SAVE}},
    };
    for (const auto& c : cases) {
        f->m_selectedItem = c.selected;
        f->m_maxResultsCtrl->ChangeValue(c.maxField);
        EXPECT_EQ(c.expected, BuiltMenu(f)) << c.name;
    }
    // No entry has help text, and every entry that is not a separator is a plain item.
    wxMenu* menu = f->BuildPopupMenu();
    for (wxMenuItem* item : menu->GetMenuItems()) {
        EXPECT_TRUE(item->GetHelp().empty()) << item->GetId();
        if (!item->IsSeparator()) {
            EXPECT_EQ(wxITEM_NORMAL, item->GetKind()) << item->GetId();
        }
    }
    delete menu;
    CloseFrame(f);
}

TEST(DeviceList, PopupCommandsActOnTheSelectedDevice) {
    auto* f = OpenFrame();
    Hold(f, FourDevices());
    f->m_selectedItem = 0;

    wxMenu* menu = f->BuildPopupMenu();
    // ExpectInfo answers the notice. Save sets the device's saved flag, so the last entry becomes
    // the unsave entry.
    wxTEST_DIALOG(menu->SendEvent(ID_SAVE_TO_CONFIG), ExpectInfo("Device is prebooked for saving to configuration"));
    delete menu;
    EXPECT_TRUE(f->m_devices[0]->m_savedToConfig);
    EXPECT_EQ(UNSAVE, BuiltMenu(f).back());

    menu = f->BuildPopupMenu();
    wxTEST_DIALOG(menu->SendEvent(ID_DELETE_FROM_CONFIG),
                  ExpectInfo("Device is prebooked for deleting from configuration"));
    delete menu;
    EXPECT_FALSE(f->m_devices[0]->m_savedToConfig);

    // The edit command opens the dialog for the selected device; cancelled, nothing changes.
    f->m_selectedItem = 2;
    std::string heading;
    menu = f->BuildPopupMenu();
    wxTEST_DIALOG(menu->SendEvent(ID_EDIT_DEVICE), ExpectEditDialog([&](qtnDialogEditDevice* d) {
                      heading = d->m_heading->GetLabel().utf8_string();
                      return wxID_CANCEL;
                  }));
    delete menu;
    EXPECT_EQ("192.0.2.3", heading);

    // The add command asks for an address; an empty answer adds nothing.
    menu = f->BuildPopupMenu();
    // The expectations are met in order: an empty answer to the text prompt, then the "No input"
    // error.
    wxTEST_DIALOG(menu->SendEvent(ID_ADD_DEVICE), ExpectTextEntry(""), ExpectError("No input"));
    delete menu;
    EXPECT_EQ(4u, f->m_devices.GetCount());

    // "Delete device in view" from the shown pop-up: the list then shows all the others and
    // the first one's details; the selected index stays until the next right-click.
    ChooseFilter(f, FILTER_MANUALLY_ADDED);
    // The manually added filter shows only C, so row 0 selects device index 2 and the delete
    // command removes it. m_selectedItem stays 2, which after the shift names D.
    RightClick(f, 0, ID_DELETE_DEVICE_IN_VIEW);
    EXPECT_EQ(3u, f->m_devices.GetCount());
    EXPECT_EQ((V{"192.0.2.1", "192.0.2.2", "192.0.2.4"}), Column(f, 1));
    EXPECT_EQ((std::vector<long>{0, 1, 2}), RowDevices(f));
    EXPECT_EQ("Model=Orca 2", Details(f).at(1));
    EXPECT_EQ(2, f->m_selectedItem);
    CloseFrame(f);
}

TEST(DeviceList, DeleteCommandsAndTheDeviceFileAtClose) {
    struct Case {
        const char* name;
        int command;
        V remaining;
        V written;  // devices in the file written at close
    };
    // Delete no preserve keeps B (saved) and C (manual), but only B is written to the file at
    // close. Delete all leaves nothing and an empty file.
    const std::vector<Case> cases = {
        {"delete no preserve", ID_DELETE_NO_PRESERVE, {"192.0.2.2", "192.0.2.3"}, {"192.0.2.2"}},
        {"delete all", ID_DELETE_ALL, {}, {}},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh home, so the file read afterwards comes only from this
        // case's close.
        FreshHome();
        auto* f = OpenFrame();
        Hold(f, FourDevices());
        MenuCommand(f, c.command);
        EXPECT_EQ(c.remaining, Column(f, 1)) << c.name;
        if (c.remaining.empty()) {
            EXPECT_TRUE(Details(f).empty()) << c.name;
        }
        CloseFrame(f);
        EXPECT_EQ(c.written, FileAddresses()) << c.name;
        if (c.written.empty()) {
            EXPECT_EQ("", ReadHomeFile(DEVICE_FILE)) << c.name << ": the file stays, empty";
        }
        struct stat st {};
        ASSERT_EQ(0, stat(HomePath(DEVICE_FILE).c_str(), &st)) << c.name;
        // Only the permission bits are compared: the file is readable and writable by its owner
        // alone, even when it is empty.
        EXPECT_EQ(0600u, st.st_mode & 0777u) << c.name;
    }
}

TEST(DeviceList, DoubleClickRunsTheConfiguredActionOnItsRow) {
    struct Case {
        const char* action;
        bool opensClient;  // action 8 opens the remote display client for the device
    };
    // 3 is not a value of LaunchAction; 8 is LAUNCH_REMOTE_DISPLAY.
    for (const auto& c : std::vector<Case>{{"3", false}, {"8", true}}) {
        FreshHome();
        auto* f = OpenFrame(std::string("InitialSearch=0\nLeftDBClick=") + c.action + "\n");
        Hold(f, FourDevices());
        ChooseFilter(f, FILTER_MANUALLY_ADDED);
        // Under the manual filter, row 0 is C at device index 2, so the action must run on index 2
        // and not on index 0.
        SendListEvent(f, wxEVT_LIST_ITEM_ACTIVATED, 0);
        EXPECT_EQ(2, f->m_selectedItem) << c.action;
        QualternFPCRemoteClient* client = nullptr;
        // The remote display client is looked for among the main window's children; the last match
        // is kept.
        for (wxWindow* child : f->GetChildren())
            if (auto* r = dynamic_cast<QualternFPCRemoteClient*>(child)) client = r;
        EXPECT_EQ(c.opensClient, client != nullptr) << c.action;
        if (client) {
            // The device of the row, not the device at the row's number.
            EXPECT_EQ("192.0.2.3", client->m_hostCtrl->GetValue().utf8_string());
        }
        CloseFrame(f);
    }
}
