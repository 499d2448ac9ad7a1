// Editing a listed device in qtnDialogEditDevice. The devices are handed to the window
// directly, so nothing is probed here (adding by hand probes: see tests/netgui).
#include "tests/gui/device_list_support.h"

#include <wx/button.h>

using namespace qtntest;
using V = std::vector<std::string>;

namespace {

std::vector<DeviceSpec> TwoDevices() {
    return {{"192.0.2.1", "Orca 2", "Lab", false, true, 0, 1}, {"192.0.2.2", "Lynx 4", "Hall", false, false, 8, 2}};
}

// Writes the six values in the order of the dialog's text controls (product, model, firmware,
// serial, remote port, location), so values needs at least six entries because indexing is
// unchecked. ChangeValue sets the text without sending a text-change event, so only the later
// button or Enter decides what happens.
void Fill(qtnDialogEditDevice* d, const V& values) {
    wxTextCtrl* fields[6] = {d->m_productCtrl, d->m_modelCtrl,      d->m_firmwareCtrl,
                             d->m_serialCtrl,  d->m_remotePortCtrl, d->m_locationCtrl};
    for (int i = 0; i < 6; ++i) fields[i]->ChangeValue(wxString::FromUTF8(values[i]));
}

// The dialog is opened through the frame's popup command and handed to act while open. act returns
// the code the test wants the dialog to end with; tests that only inspect it return wxID_CANCEL.
void Edit(frame_qtn_lan_status* f, const std::function<int(qtnDialogEditDevice*)>& act) {
    wxTEST_DIALOG(PopupCommand(f, ID_EDIT_DEVICE), ExpectEditDialog(act));
}

}  // namespace

TEST(EditDevice, DialogShowsTheSelectedDevice) {
    auto* f = OpenFrame();
    Hold(f, TwoDevices());
    {
        // The device records are changed under m_devicesLock, and the braces release the lock
        // before the dialog is shown.
        wxCriticalSectionLocker lock(f->m_devicesLock);
        f->m_devices[0]->m_firmwareVersion = "2.4.1";
        f->m_devices[0]->m_serialNumber = "100001";
        f->m_devices[0]->m_remoteDisplayPort = "10000";
    }
    // The selection decides which device the dialog edits: 0 is the first device from TwoDevices,
    // 1 the second.
    f->m_selectedItem = 0;
    Edit(f, [](qtnDialogEditDevice* d) {
        EXPECT_EQ("Qualtern CHRONEX Discovery - Edit device", d->GetTitle().utf8_string());
        EXPECT_EQ(wxSize(400, 430), d->GetSize());
        EXPECT_EQ("192.0.2.1", d->m_heading->GetLabel().utf8_string());
        EXPECT_TRUE(d->m_heading->GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
        EXPECT_EQ(10, d->m_heading->GetFont().GetPointSize());
        // Each control is looked up by its window id and must be a text control holding the
        // device's value. wxTE_PROCESS_ENTER is checked because Enter in a field is one of the
        // ways the next test ends the dialog.
        const std::pair<int, std::string> fields[] = {{10009, "CHRONEX"}, {10000, "Orca 2"}, {10001, "2.4.1"},
                                                      {10002, "100001"},  {10003, "10000"},  {10004, "Lab"}};
        for (const auto& [id, value] : fields) {
            auto* t = dynamic_cast<wxTextCtrl*>(d->FindWindow(id));
            EXPECT_NE(nullptr, t) << id;
            // A missing control is reported by the EXPECT above, and skipping the rest avoids
            // dereferencing null.
            if (!t) continue;
            EXPECT_EQ(value, t->GetValue().utf8_string()) << id;
            EXPECT_TRUE(t->HasFlag(wxTE_PROCESS_ENTER)) << id;
        }
        EXPECT_EQ(d->m_optionsList, d->FindWindow(10010));
        EXPECT_EQ(1u, d->m_optionsList->GetCount());
        EXPECT_EQ("Save to config", d->m_optionsList->GetString(0).utf8_string());
        // The first device starts saved to config, so the box starts ticked; the second device
        // starts unticked, as checked below.
        EXPECT_TRUE(d->m_optionsList->IsChecked(0));
        auto* save = dynamic_cast<wxButton*>(d->FindWindow(wxID_SAVE));
        auto* cancel = dynamic_cast<wxButton*>(d->FindWindow(wxID_CANCEL));
        EXPECT_TRUE(save && save->GetLabel() == "&Save");
        EXPECT_TRUE(cancel && cancel->GetLabel() == "Cancel");
        return wxID_CANCEL;
    });
    f->m_selectedItem = 1;
    Edit(f, [](qtnDialogEditDevice* d) {
        EXPECT_EQ("192.0.2.2", d->m_heading->GetLabel().utf8_string());
        EXPECT_FALSE(d->m_optionsList->IsChecked(0));
        return wxID_CANCEL;
    });
    CloseFrame(f);
}

// Every way the dialog can end, and what the device holds afterwards.
TEST(EditDevice, SaveEnterCancelAndEmptyFields) {
    // One way of ending the dialog. changed says whether device 0 must afterwards hold the typed
    // values; unconfigured is the expected m_unconfigured, which the cases set for the locations
    // "N/A" and "Unconfigured".
    struct Case {
        const char* name;
        V values;            // product, model, FW, serial, port, location
        bool tick;           // "Save to config"
        int how;             // 0: Save button, 1: Enter in the location field, 2: Cancel button
        bool emptyError;     // the dialog refuses to save and stays open
        bool changed;
        bool unconfigured;
    };
    const std::vector<Case> cases = {
        {"save button", {"P", "Puma 7", "3.0", "S9", "4000", "Rack 2"}, true, 0, false, true, false},
        {"enter saves", {"P", "Puma 7", "3.0", "S9", "4000", "Rack 2"}, true, 1, false, true, false},
        {"location N/A", {"P", "Puma 7", "3.0", "S9", "4000", "N/A"}, true, 0, false, true, true},
        {"location Unconfigured", {"P", "M", "F", "S", "1", "Unconfigured"}, true, 1, false, true, true},
        {"cleared location, enter", {"P", "Puma 7", "3.0", "S9", "4000", ""}, true, 1, true, false, false},
        {"cleared product, save", {"", "Puma 7", "3.0", "S9", "4000", "Lab"}, true, 0, true, false, false},
        {"cancel", {"X", "X", "X", "X", "1", "X"}, false, 2, false, false, false},
        {"a blank is text", {" ", " ", " ", " ", " ", " "}, true, 0, false, true, false},
    };
    // Every case gets a fresh home and a new frame, so a config written while one case closes its
    // frame does not reach the next case.
    for (const auto& c : cases) {
        FreshHome();
        auto* f = OpenFrame();
        Hold(f, TwoDevices());
        // With this filter only saved-to-config devices are listed, so before the edit the list
        // holds device 0 alone. The changed cases check that the list then shows both devices; the
        // others check that it still shows only device 0.
        ChooseFilter(f, FILTER_SAVED_TO_CONFIG);
        f->m_selectedItem = 0;
        bool stillOpen = false;
        // The buttons are driven by sending wxEVT_BUTTON straight to their event handlers, and
        // Enter goes through PressEnter. Nothing waits in between, so the dialog's state can be
        // read right after.
        const auto act = [&](qtnDialogEditDevice* d) {
            Fill(d, c.values);
            d->m_optionsList->Check(0, c.tick);
            if (c.how == 2) {
                wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
                click.SetEventObject(d->m_cancelButton);
                d->m_cancelButton->GetEventHandler()->ProcessEvent(click);
            } else if (c.how == 1) {
                PressEnter(d->m_locationCtrl);
            } else {
                wxCommandEvent click(wxEVT_BUTTON, wxID_SAVE);
                click.SetEventObject(d->m_saveButton);
                d->m_saveButton->GetEventHandler()->ProcessEvent(click);
            }
            // A return code of 0 means no handler ended the dialog, which is the state after the
            // empty-field error refuses to save.
            stillOpen = d->IsShown() || d->GetReturnCode() == 0;
            return d->GetReturnCode();
        };
        // A refused save shows an error box while the edit dialog is open, so wxTEST_DIALOG has to
        // expect both, in this order.
        if (c.emptyError) {
            wxTEST_DIALOG(PopupCommand(f, ID_EDIT_DEVICE), ExpectEditDialog(act),
                          ExpectError("At least one text field is empty which is not allowed"));
        } else {
            Edit(f, act);
        }
        EXPECT_EQ(c.emptyError, stillOpen) << c.name;
        // Device 0 is the edited one, because m_selectedItem was set to 0 before the dialog
        // opened.
        const QTN_DEVICE* d = f->m_devices[0];
        if (c.changed) {
            EXPECT_EQ(c.values[0], d->m_product.utf8_string()) << c.name;
            EXPECT_EQ(c.values[1], d->m_model.utf8_string()) << c.name;
            EXPECT_EQ(c.values[2], d->m_firmwareVersion.utf8_string()) << c.name;
            EXPECT_EQ(c.values[3], d->m_serialNumber.utf8_string()) << c.name;
            EXPECT_EQ(c.values[4], d->m_remoteDisplayPort.utf8_string()) << c.name;
            EXPECT_EQ(c.values[5], d->m_location.utf8_string()) << c.name;
            EXPECT_EQ(c.unconfigured, d->m_unconfigured) << c.name;
            EXPECT_EQ(c.tick, d->m_savedToConfig) << c.name;
            // Address, flags of origin, picture and mask stay.
            EXPECT_EQ("192.0.2.1", d->m_address.utf8_string()) << c.name;
            // The first device's address and image id are the ones given in TwoDevices, and its
            // manuallyAdded flag starts false; an edit must not change them.
            EXPECT_EQ(1, d->m_imageId) << c.name;
            EXPECT_FALSE(d->m_manuallyAdded) << c.name;
            // The list shows all devices again, the edited one's row selected and detailed.
            EXPECT_EQ((std::vector<long>{0, 1}), RowDevices(f)) << c.name;
            // The first line of the detail pane shows the product, so it must show the newly saved
            // product.
            EXPECT_EQ("Product=" + c.values[0], Details(f).at(0)) << c.name;
            EXPECT_EQ(wxLIST_STATE_SELECTED, f->m_deviceList->GetItemState(0, wxLIST_STATE_SELECTED)) << c.name;
            // Column 2 of the list shows the location, for example "Rack 2" after the save-button
            // case.
            EXPECT_EQ(c.values[5], f->m_deviceList->GetItemText(0, 2).utf8_string()) << c.name;
        } else {
            // When nothing is saved the values from TwoDevices remain. This includes the
            // saved-to-config flag: the cancel case unticked the box, but the device still keeps
            // true.
            EXPECT_EQ("CHRONEX", d->m_product.utf8_string()) << c.name;
            EXPECT_EQ("Orca 2", d->m_model.utf8_string()) << c.name;
            EXPECT_EQ("Lab", d->m_location.utf8_string()) << c.name;
            EXPECT_TRUE(d->m_savedToConfig) << c.name;
            EXPECT_EQ(FILTER_SAVED_TO_CONFIG, f->m_filterChoice->GetSelection()) << c.name;
            EXPECT_EQ((std::vector<long>{0}), RowDevices(f)) << c.name << ": the list is not redrawn";
        }
        CloseFrame(f);
    }
}

// Device 1 is ticked and ended with wxID_SAVE. Device 0 is unticked and saved with Enter in the
// product field. When the frame closes, only ticked devices reach the file, so it holds only the
// second device's address.
TEST(EditDevice, UntickedDeviceIsNotWrittenAtClose) {
    auto* f = OpenFrame();
    Hold(f, TwoDevices());
    f->m_selectedItem = 1;
    Edit(f, [](qtnDialogEditDevice* d) {
        d->m_optionsList->Check(0, true);
        return wxID_SAVE;
    });
    f->m_selectedItem = 0;
    Edit(f, [](qtnDialogEditDevice* d) {
        d->m_optionsList->Check(0, false);
        PressEnter(d->m_productCtrl);
        // Enter has already ended the dialog, so its own return code is passed on instead of a
        // fixed one.
        return d->GetReturnCode();
    });
    EXPECT_FALSE(f->m_devices[0]->m_savedToConfig);
    EXPECT_TRUE(f->m_devices[1]->m_savedToConfig);
    CloseFrame(f);
    EXPECT_EQ((V{"192.0.2.2"}), FileAddresses());
}

TEST(EditDevice, NothingSelectedOpensNothing) {
    auto* f = OpenFrame();
    Hold(f, TwoDevices());
    // With two devices held, -1, 2 (one past the end) and 99 all lie outside the list.
    for (int selected : {-1, 2, 99}) {
        f->m_selectedItem = selected;
        wxCommandEvent edit(wxEVT_MENU, ID_EDIT_DEVICE);
        // The handler is called directly, without wxTEST_DIALOG, so any modal dialog it opened
        // would be unexpected and fail the test.
        f->OnEditDevice(edit);  // an unexpected dialog would fail the test
    }
    CloseFrame(f);
}
