// Adding a device by hand. The new device is probed at once, so these tests run inside
// the namespace, where addresses outside loopback have no route and get no packet.
#include "tests/netgui/netgui_support.h"

#include <wx/stattext.h>

using namespace qtntest;
using V = std::vector<std::string>;

namespace {

// InitialSearch=0 keeps the frame from searching on open, so each test starts with only the
// devices it holds or adds.
const std::string SETTINGS = "InitialSearch=0\nLeftDBClick=3\nFindServicesSocketTimeout=1\nFindProtocolsSocketTimeout=1\n";
// The info box shown after every accepted input in the table, odd ones such as "abc:abc" and
// "a=b:12" included.
const char* const PREBOOKED = "Device is prebooked for saving to configuration";

// The address prompt: checks what it asks, then types `value` and closes it.
class ExpectAddressPrompt : public wxExpectModalBase<wxTextEntryDialog, ExpectAddressPrompt> {
public:
    // The answer defaults to wxID_OK, the only button the prompt has, as OnInvoked checks.
    explicit ExpectAddressPrompt(const wxString& value, int answer = wxID_OK) : m_value(value), m_answer(answer) {}

protected:
    // Called while the prompt is shown modally: it checks the title, the empty start value, the
    // missing Cancel button and the prompt text, then fills in the value. Its return value becomes
    // the dialog's modal result, which the frame sees.
    int OnInvoked(wxTextEntryDialog* dlg) const override {
        EXPECT_EQ("Remote connection data", dlg->GetTitle().utf8_string());
        EXPECT_EQ("", dlg->GetValue().utf8_string());
        EXPECT_EQ(nullptr, dlg->FindWindow(wxID_CANCEL)) << "only an OK button";
        wxString text;
        // Static-text labels are joined in child order with newlines, so the check on the next
        // line holds whether the prompt is one multi-line label or several labels.
        for (wxWindow* child : dlg->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child)) text += (text.empty() ? "" : "\n") + label->GetLabel();
        EXPECT_EQ("Enter IP and port in format:\nIPv4[:Remote Display Port]", text.utf8_string());
        // The value is set before returning, so the frame reads it once the modal call returns.
        dlg->SetValue(m_value);
        return m_answer;
    }
    wxString GetDefaultDescription() const override { return "address prompt"; }

private:
    wxString m_value;
    int m_answer;
};

// Runs the add command from the pop-up path and, through wxTEST_DIALOG, names the modal dialogs
// expected in order: first the address prompt, then an error or info box carrying `message`. With
// an empty message only the prompt is expected, so any further dialog fails the test.
void Add(frame_qtn_lan_status* f, const std::string& input, const std::string& message, bool error) {
    // No item is selected before the command; InputTable then checks that the new device ends up
    // selected at index 1.
    f->m_selectedItem = -1;
    if (message.empty()) {
        wxTEST_DIALOG(PopupCommand(f, ID_ADD_DEVICE), ExpectAddressPrompt(wxString::FromUTF8(input)));
    } else if (error) {
        wxTEST_DIALOG(PopupCommand(f, ID_ADD_DEVICE), ExpectAddressPrompt(wxString::FromUTF8(input)), ExpectError(message));
    } else {
        wxTEST_DIALOG(PopupCommand(f, ID_ADD_DEVICE), ExpectAddressPrompt(wxString::FromUTF8(input)), ExpectInfo(message));
    }
}

}  // namespace

TEST(ManualAdd, InputTable) {
    struct Case {
        const char* input;
        const char* message;
        bool error;
        const char* host;  // the device added, or nullptr
        const char* port;
    };
    const std::vector<Case> cases = {
        {"192.0.2.7", PREBOOKED, false, "192.0.2.7", "10000"},
        {"192.0.2.7:4000 ", PREBOOKED, false, "192.0.2.7", "4000"},
        {" 192.0.2.7", PREBOOKED, false, " 192.0.2.7", "10000"},
        {":4000", "Invalid input", true, nullptr, nullptr},
        {"", "No input", true, nullptr, nullptr},
        {"   ", "Invalid input", true, nullptr, nullptr},
        {"abc:abc", PREBOOKED, false, "abc", "10000"},
        {"192.0.2.7:", PREBOOKED, false, "192.0.2.7", ""},
        {"a=b:12", PREBOOKED, false, "a=b", "12"},
    };
    for (const auto& c : cases) {
        // A fresh home for each row, so the device file written when the previous row's frame
        // closed is not loaded into the next frame.
        FreshHome();
        auto* f = OpenFrame(SETTINGS);
        // The held device puts the new record at index 1 and gives the rejected rows a list to
        // compare against.
        Hold(f, {{"192.0.2.1", "Orca 2", "Lab"}});
        Add(f, c.input, c.message, c.error);
        if (!c.host) {
            EXPECT_EQ(1u, f->m_devices.GetCount()) << '"' << c.input << '"';
            EXPECT_EQ((V{"192.0.2.1"}), Column(f, 1)) << '"' << c.input << "\": the list is unchanged";
            CloseFrame(f);
            continue;
        }
        // ASSERT rather than EXPECT, so index 1 is never read from a one-element array.
        ASSERT_EQ(2u, f->m_devices.GetCount()) << '"' << c.input << '"';
        const QTN_DEVICE* d = f->m_devices[1];
        EXPECT_EQ(c.host, d->m_address.utf8_string()) << '"' << c.input << '"';
        EXPECT_EQ(c.port, d->m_remoteDisplayPort.utf8_string()) << '"' << c.input << '"';
        EXPECT_EQ("custom", d->m_product.utf8_string());
        EXPECT_EQ("device", d->m_model.utf8_string());
        EXPECT_EQ("n/a", d->m_location.utf8_string());
        EXPECT_EQ(0, d->m_imageId);
        EXPECT_TRUE(d->m_manuallyAdded);
        EXPECT_TRUE(d->m_savedToConfig);
        EXPECT_TRUE(d->m_unconfigured);
        EXPECT_EQ(1, f->m_selectedItem) << "the new device is the selected one";
        EXPECT_EQ(std::string(c.host) + " device", Column(f, 0).back());
        ASSERT_TRUE(SettleProbes());
        // Even "abc" is probed. Inside the namespace no address outside loopback answers, so the
        // mask stays 0.
        EXPECT_EQ(0u, Mask(f, c.host)) << "probed, nothing answers";
        CloseFrame(f);
        // The file written on close holds only the manual device, blank included; the held device
        // is not written.
        EXPECT_EQ((V{c.host}), FileAddresses()) << '"' << c.input << "\": written back as typed";
    }
}

// The same address with another port is refused as a duplicate, and the stored port stays "10000".
// The address with a leading blank counts as a different one and is added as a second device.
TEST(ManualAdd, ExistingAddressAndLeadingBlank) {
    auto* f = OpenFrame(SETTINGS);
    Add(f, "192.0.2.7", PREBOOKED, false);
    Add(f, "192.0.2.7:4000", "Device already exists in view", true);
    ASSERT_EQ(1u, f->m_devices.GetCount());
    EXPECT_EQ("10000", f->m_devices[0]->m_remoteDisplayPort.utf8_string());
    Add(f, " 192.0.2.7", PREBOOKED, false);
    EXPECT_EQ((V{"192.0.2.7", " 192.0.2.7"}), Column(f, 1));
    ASSERT_TRUE(SettleProbes());
    CloseFrame(f);
}

TEST(ManualAdd, RedrawsWithTheChosenFilterAndProbes) {
    // Display port "4000" matches the port typed at the prompt, so the probe reaches the simulated
    // display service.
    Sim sim(SimDevice("127.0.0.2", "Orca 2", "Lab", "22 display", "4000"));
    ASSERT_TRUE(sim.Ok());
    auto* f = OpenFrame(SETTINGS);
    Hold(f, {{"192.0.2.1", "Orca 2", "Lab"}, {"192.0.2.2", "Lynx 4", "unconfigured"}});
    ChooseFilter(f, FILTER_UNCONFIGURED);
    // m_selectedItem is then 2, an index into m_devices (three records), not the row number in the
    // filtered view.
    Add(f, "127.0.0.2:4000", PREBOOKED, false);
    EXPECT_EQ(FILTER_UNCONFIGURED, f->m_filterChoice->GetSelection());
    EXPECT_EQ((V{"192.0.2.2", "127.0.0.2"}), Column(f, 1)) << "the new device passes the filter, last";
    EXPECT_EQ(2, f->m_selectedItem);
    ASSERT_TRUE(SettleProbes());
    // 9 is the SSH bit 1 plus the remote display bit 8, matching the simulated ports "22 display".
    EXPECT_EQ(9u, Mask(f, "127.0.0.2"));
    EXPECT_EQ(IMAGE_GREEN_DOT, CellImage(f, 1, 1));
    CloseFrame(f);
}

// With no item selected, the menu offers only "Add device to view", and only while the device
// count is below the maximum field: 2 held with a maximum of 2 gives an empty menu, and a maximum
// of 3 brings the entry back.
TEST(ManualAdd, NotOfferedWhenTheListIsFull) {
    auto* f = OpenFrame(SETTINGS);
    Hold(f, {{"192.0.2.1"}, {"192.0.2.2"}});
    f->m_maxResultsCtrl->ChangeValue("2");
    f->m_selectedItem = -1;
    EXPECT_TRUE(BuiltMenu(f).empty());
    f->m_maxResultsCtrl->ChangeValue("3");
    EXPECT_EQ((V{"50:Add device to view"}), BuiltMenu(f));
    CloseFrame(f);
}
