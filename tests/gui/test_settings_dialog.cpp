/*
 * Tests the user settings dialog: its controls, texts, fonts and layout, how it fills itself from
 * the settings file in the test home directory, the static rules that turn stored numbers into
 * shown entries and back, and what Save writes. The SettingsDialog fixture builds the dialog
 * straight from the file. SettingsFromMainWindow opens it through the ID_USER_SETTINGS menu
 * command, where wxTEST_DIALOG plays the modal dialog with ExpectSettingsDialog and answers the
 * message box each Save raises with ExpectInfo. Each user action is simulated by setting the
 * control and then sending the event the toolkit would send.
 */
#include "tests/support/gui_harness.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/frame_qtn_lan_status.h"
#include "monitor/service_thread_ui.h"
#include "settings/dialog_user_settings_ui.h"
#include "settings/launcher.h"

namespace {

// These are the default tool templates the dialog shows when no tools are stored: the xterm pair
// normally, and the KDE pair when KDE_FULL_SESSION is set. The bracketed words stay in the text as
// they are.
const char* const XTERM_SSH = "xterm -e \"ssh [user]@[host]\"";
const char* const XTERM_BROWSER = "x-www-browser [url]";
const char* const KDE_SSH = "konsole --noclose -e /bin/sh -c \"ssh [user]@[host]\"";
const char* const KDE_BROWSER = "kfmclient [url]";
// This is the information text every Save shows; each Save in these tests must be paired with
// ExpectInfo(SAVED).
const char* const SAVED = "Settings successfully saved";

// The settings file as key -> value (no group headers are written).
std::map<std::string, std::string> SettingsFile() {
    // Each line is split at its first '=', so a value may itself contain '='. Lines without '='
    // are skipped, and a repeated key keeps its last value. A missing file gives an empty map.
    std::map<std::string, std::string> keys;
    std::ifstream f(qtntest::HomePath(".chronex-discovery.conf"));
    std::string line;
    while (std::getline(f, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// The raw text is returned so that two saves can be compared byte for byte, including the order of
// the keys.
std::string SettingsFileText() {
    std::ifstream f(qtntest::HomePath(".chronex-discovery.conf"));
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// An executable file in the test's home directory (the native file chooser selects only
// files that exist); returns its path.
wxString MakeProgram(const std::string& dir, const std::string& name) {
    // The result of mkdir is ignored, so an existing folder is fine. The shebang line and mode
    // 0700 make the file an executable script the chooser can select.
    const std::string folder = qtntest::HomePath(dir);
    mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), 0700);
    return wxString::FromUTF8(path);
}

// The user's actions on a control: change it, then send the event the toolkit sends.
void Click(wxButton* button) {
    // The event is sent through the button's event handler, so handlers bound by the dialog run as
    // they would for a real click.
    wxCommandEvent ev(wxEVT_BUTTON, button->GetId());
    ev.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(ev);
}

// The value is set before the event, so a handler that reads either the box or the event's int
// sees the same state.
void Tick(wxCheckBox* box, bool ticked) {
    box->SetValue(ticked);
    wxCommandEvent ev(wxEVT_CHECKBOX, box->GetId());
    ev.SetEventObject(box);
    ev.SetInt(ticked ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(ev);
}

// If the entry is missing, SetStringSelection returns false and the ASSERT leaves the function
// without sending the event. The event's int carries the new selection index.
void Choose(wxChoice* choice, const wxString& entry) {
    ASSERT_TRUE(choice->SetStringSelection(entry)) << entry.utf8_string();
    wxCommandEvent ev(wxEVT_CHOICE, choice->GetId());
    ev.SetEventObject(choice);
    ev.SetInt(choice->GetSelection());
    choice->GetEventHandler()->ProcessEvent(ev);
}

// The settings dialog as OnSettings shows it: `act` plays the user and returns the
// dialog's result.
class ExpectSettingsDialog : public wxExpectModalBase<dialog_user_settings, ExpectSettingsDialog> {
public:
    explicit ExpectSettingsDialog(std::function<int(dialog_user_settings*)> act) : m_act(std::move(act)) {}

protected:
    // Whatever act returns becomes ShowModal's result. A Save clicked inside act raises its own
    // message box while this dialog is still modal, which is why ExpectInfo(SAVED) follows in the
    // same wxTEST_DIALOG.
    int OnInvoked(dialog_user_settings* dlg) const override { return m_act(dlg); }
    wxString GetDefaultDescription() const override { return "user settings dialog"; }

private:
    std::function<int(dialog_user_settings*)> m_act;
};

// A file-open dialog with this message, no default directory or file and the toolkit's
// default wildcard, answered with `path` (when answer is OK).
class ExpectOpenFile : public wxExpectModalBase<wxFileDialog, ExpectOpenFile> {
public:
    ExpectOpenFile(const wxString& message, const wxString& path, int answer = wxID_OK)
        : m_message(message), m_path(path), m_answer(answer) {}

protected:
    int OnInvoked(wxFileDialog* dlg) const override {
        EXPECT_EQ(m_message.utf8_string(), dlg->GetMessage().utf8_string());
        EXPECT_TRUE(dlg->GetFilename().empty());
        EXPECT_EQ(wxString(wxFileSelectorDefaultWildcardStr), dlg->GetWildcard());
        EXPECT_TRUE(dlg->HasFlag(wxFD_OPEN));
        EXPECT_FALSE(dlg->HasFlag(wxFD_SAVE));
        // On cancel the path is not set, so the test can check that the field keeps its old text.
        if (m_answer == wxID_OK) {
            dlg->SetPath(m_path);
            // The native chooser takes the path in when it has read the folder.
            EXPECT_TRUE(qtntest::WaitFor([&] { return dlg->GetPath() == m_path; }, 5000))
                << "chooser path: " << dlg->GetPath().utf8_string();
        }
        // m_answer is returned even when the wait for the path failed, so the chooser still closes
        // and the test goes on.
        return m_answer;
    }
    wxString GetDefaultDescription() const override { return "file dialog \"" + m_message + "\""; }

private:
    wxString m_message, m_path;
    int m_answer;
};

// A dialog created straight from the settings file, without a main window.
class SettingsDialog : public ::testing::Test {
protected:
    // The weak reference is already null when a test destroyed the dialog itself, so Destroy is
    // never called on a freed dialog. Pump lets the deferred destruction finish before the next
    // test.
    void TearDown() override {
        if (dlg) dlg->Destroy();
        qtntest::Pump();
    }
    // The file is written before construction because the dialog fills its controls in the
    // constructor, as the checks made right after Open show.
    void Open(const std::string& settings) {
        qtntest::WriteSettings(settings);
        dlg = new dialog_user_settings(nullptr);
    }
    wxWeakRef<dialog_user_settings> dlg;
};

// A main window; the dialog is opened through its menu command.
class SettingsFromMainWindow : public ::testing::Test {
protected:
    void TearDown() override {
        // The static counter of qtnServiceThread is reset so the next test does not inherit its
        // value.
        qtnServiceThread::m_counter = 0;
        if (frame) frame->Destroy();
        qtntest::Pump();
    }
    void Start(const std::string& settings) {
        // No search at start-up: these tests send nothing anywhere.
        qtntest::WriteSettings("InitialSearch=0\n" + settings);
        frame = new frame_qtn_lan_status(nullptr);
        frame->Show();
        qtntest::Pump();
    }
    // The frame shows the dialog modally from this handler, so every call must be wrapped in
    // wxTEST_DIALOG.
    void OpenSettings() {
        wxCommandEvent ev(wxEVT_MENU, ID_USER_SETTINGS);
        ev.SetEventObject(frame);
        frame->ProcessWindowEvent(ev);
    }
    // This is also false when the frame has no timer object at all.
    bool TimerRunning() const { return frame->m_refreshTimer && frame->m_refreshTimer->IsRunning(); }
    wxWeakRef<frame_qtn_lan_status> frame;
};

}  // namespace

TEST_F(SettingsDialog, ControlsIdsTextsAndFonts) {
    Open("");
    ASSERT_TRUE(dlg);
    EXPECT_EQ("Qualtern CHRONEX Discovery - User Settings", dlg->GetTitle());
    EXPECT_EQ(10003, dlg->GetId());
    // All six frame decorations are asked for, so the dialog can be resized, minimised and
    // maximised.
    for (long flag : {wxCAPTION, wxSYSTEM_MENU, wxCLOSE_BOX, wxMINIMIZE_BOX, wxMAXIMIZE_BOX, wxRESIZE_BORDER})
        EXPECT_TRUE(dlg->HasFlag(flag)) << flag;
    EXPECT_TRUE(dlg->GetIcon().IsOk());

    struct Label {
        wxStaticText* ctrl;
        const char* text;
        int points;
        const char* face;
    };
    // Every heading is a bold static text with the wxID_STATIC id; only the size and face differ,
    // and the caution line is also red.
    const Label labels[] = {
        {dlg->m_cautionText, "Caution:", 10, "Tahoma"},
        {dlg->m_hintText, "You do not have to enter remote tools. You can try defaults as well first.", 8, "Tahoma"},
        {dlg->m_toolsHeading, "Remote Tools:", 10, "Verdana"},
        {dlg->m_optionsHeading, "Program Options:", 10, "Verdana"},
    };
    for (const Label& l : labels) {
        ASSERT_NE(nullptr, l.ctrl) << l.text;
        EXPECT_EQ(wxString(l.text), l.ctrl->GetLabel());
        EXPECT_EQ(wxID_STATIC, l.ctrl->GetId()) << l.text;
        const wxFont font = l.ctrl->GetFont();
        EXPECT_EQ(l.points, font.GetPointSize()) << l.text;
        EXPECT_EQ(wxFONTWEIGHT_BOLD, font.GetWeight()) << l.text;
        EXPECT_EQ(wxString(l.face), font.GetFaceName()) << l.text;
    }
    EXPECT_EQ(wxColour(255, 0, 0), dlg->m_cautionText->GetForegroundColour());

    struct Ctrl {
        wxWindow* ctrl;
        int id;
        const char* label;  // for the boxes and buttons
    };
    const Ctrl ctrls[] = {
        {dlg->m_useDefaultsBox, 10012, "Use defaults"},
        {dlg->m_sshPathCtrl, 10007, nullptr},
        {dlg->m_sshBrowseButton, 10008, "Browse"},
        {dlg->m_browserPathCtrl, 10000, nullptr},
        {dlg->m_browserBrowseButton, 10001, "Browse"},
        {dlg->m_sshUserCtrl, 10011, nullptr},
        {dlg->m_servicesTimeoutCtrl, 10002, nullptr},
        {dlg->m_protocolsTimeoutCtrl, 10005, nullptr},
        {dlg->m_initialSearchBox, 12006, "Yes"},
        {dlg->m_autoSearchChoice, 12007, nullptr},
        {dlg->m_doubleClickChoice, 12000, nullptr},
        {dlg->m_saveButton, wxID_SAVE, "&Save"},
        {dlg->m_closeButton, wxID_CLOSE, "&Close"},
    };
    // Labels are checked only for the boxes and buttons; text fields and choices have nullptr
    // there.
    for (const Ctrl& c : ctrls) {
        ASSERT_NE(nullptr, c.ctrl) << c.id;
        EXPECT_EQ(c.id, c.ctrl->GetId());
        if (c.label) {
            EXPECT_EQ(wxString(c.label), c.ctrl->GetLabel()) << c.id;
        }
    }

    // There are nine entries: "off", then 15 to 120 in steps of 15, so entry k above 0 stands for
    // 15·k seconds.
    const char* autoSearch[] = {"off", "15", "30", "45", "60", "75", "90", "105", "120"};
    ASSERT_EQ(WXSIZEOF(autoSearch), dlg->m_autoSearchChoice->GetCount());
    for (unsigned i = 0; i < WXSIZEOF(autoSearch); ++i)
        EXPECT_EQ(wxString(autoSearch[i]), dlg->m_autoSearchChoice->GetString(i));
    // Entry i stands for the stored action 1 << i (see DoubleClickEntries): SSH 1, HTTP 2, HTTPS
    // 4, remote display 8, attention 16.
    const char* actions[] = {"Connect via SSH", "Connect via HTTP", "Connect via HTTPS",
                             "Connect via Qualtern Remote Display", "Invoke attention"};
    ASSERT_EQ(WXSIZEOF(actions), dlg->m_doubleClickChoice->GetCount());
    for (unsigned i = 0; i < WXSIZEOF(actions); ++i)
        EXPECT_EQ(wxString(actions[i]), dlg->m_doubleClickChoice->GetString(i));

    // The labels in front of the fields.
    for (const char* text : {"SSH:", "Browser:", "SSH user:", "Find services socket timeout (in sec):",
                             "Find protocols socket timeout (in sec):", "Initial search at startup:",
                             "Auto search devices (in sec):", "Action on left double-click:"}) {
        wxWindow* label = nullptr;
        // Labels are searched among the dialog's direct children by text and type; if two match,
        // the last one found is used.
        for (wxWindow* child : dlg->GetChildren())
            if (child->GetLabel() == text && dynamic_cast<wxStaticText*>(child)) label = child;
        ASSERT_NE(nullptr, label) << text;
        EXPECT_EQ(wxID_STATIC, label->GetId()) << text;
    }
}

TEST_F(SettingsDialog, LayoutTopToBottomInItsGrids) {
    Open("");
    ASSERT_TRUE(dlg);
    dlg->Show();
    qtntest::Pump();
    const auto y = [](wxWindow* w) { return w->GetPosition().y; };
    wxWindow* column[] = {dlg->m_cautionText,      dlg->m_hintText,          dlg->m_toolsHeading,
                          dlg->m_useDefaultsBox,   dlg->m_sshPathCtrl,       dlg->m_browserPathCtrl,
                          dlg->m_sshUserCtrl,      dlg->m_optionsHeading,    dlg->m_servicesTimeoutCtrl,
                          dlg->m_protocolsTimeoutCtrl, dlg->m_initialSearchBox, dlg->m_autoSearchChoice,
                          dlg->m_doubleClickChoice, dlg->m_saveButton};
    // Each control must lie strictly below the one before it in the list; i names the failing
    // pair.
    for (size_t i = 1; i < WXSIZEOF(column); ++i) EXPECT_LT(y(column[i - 1]), y(column[i])) << i;

    // "Use defaults" sits in the middle column, above the tool fields; Browse at the right.
    EXPECT_EQ(dlg->m_sshPathCtrl->GetPosition().x, dlg->m_useDefaultsBox->GetPosition().x);
    EXPECT_EQ(dlg->m_sshPathCtrl->GetPosition().x, dlg->m_browserPathCtrl->GetPosition().x);
    EXPECT_EQ(dlg->m_sshPathCtrl->GetPosition().x, dlg->m_sshUserCtrl->GetPosition().x);
    // The Browse buttons form a column to the right of the path fields, and all three tool fields
    // are 400 pixels wide.
    EXPECT_GT(dlg->m_sshBrowseButton->GetPosition().x, dlg->m_sshPathCtrl->GetRect().GetRight());
    EXPECT_EQ(dlg->m_sshBrowseButton->GetPosition().x, dlg->m_browserBrowseButton->GetPosition().x);
    for (wxWindow* field : {dlg->m_sshPathCtrl, dlg->m_browserPathCtrl, dlg->m_sshUserCtrl})
        EXPECT_EQ(400, field->GetSize().x);
    // The program options share one column of controls.
    EXPECT_EQ(dlg->m_servicesTimeoutCtrl->GetPosition().x, dlg->m_doubleClickChoice->GetPosition().x);
    EXPECT_EQ(dlg->m_servicesTimeoutCtrl->GetPosition().x, dlg->m_initialSearchBox->GetPosition().x);
    // Save and Close side by side.
    EXPECT_EQ(y(dlg->m_saveButton), y(dlg->m_closeButton));
    EXPECT_LT(dlg->m_saveButton->GetPosition().x, dlg->m_closeButton->GetPosition().x);
    // Fitted to the controls rather than the 400 x 300 asked for.
    const wxSize fitted = dlg->GetSizer()->GetMinSize();
    EXPECT_GE(dlg->GetClientSize().x, fitted.x);
    EXPECT_GE(dlg->GetClientSize().y, fitted.y);
    EXPECT_GT(dlg->GetSize().y, 300);
}

TEST_F(SettingsDialog, TimeoutFieldsTakeThreeCharacters) {
    Open("");
    ASSERT_TRUE(dlg);
    for (wxTextCtrl* field : {dlg->m_servicesTimeoutCtrl, dlg->m_protocolsTimeoutCtrl}) {
        // The field is cleared first so that old text does not use up the limit. The text is
        // written in two pieces to show that the three-character limit counts the whole value, not
        // each insert.
        field->Clear();
        field->WriteText("1");
        field->WriteText("23");
        EXPECT_EQ("123", field->GetValue());
        // A fourth character is not taken.
        field->WriteText("4");
        EXPECT_EQ("123", field->GetValue());
    }
}

TEST_F(SettingsDialog, WithoutFileShowsDesktopDefaultsAndInitialStates) {
    Open("");
    ASSERT_TRUE(dlg);
    // "Use defaults" is ticked, so the three tool fields are disabled, yet both Browse buttons
    // stay enabled.
    EXPECT_TRUE(dlg->m_useDefaultsBox->GetValue());
    EXPECT_EQ(XTERM_SSH, dlg->m_sshPathCtrl->GetValue());
    EXPECT_EQ(XTERM_BROWSER, dlg->m_browserPathCtrl->GetValue());
    EXPECT_EQ("root", dlg->m_sshUserCtrl->GetValue());
    for (wxWindow* field : {dlg->m_sshPathCtrl, dlg->m_browserPathCtrl, dlg->m_sshUserCtrl})
        EXPECT_FALSE(field->IsEnabled());
    EXPECT_TRUE(dlg->m_sshBrowseButton->IsEnabled());
    EXPECT_TRUE(dlg->m_browserBrowseButton->IsEnabled());
    // Without stored values both timeouts show 2, the search at start-up is on, auto search is off
    // and the double-click action is SSH.
    EXPECT_EQ("2", dlg->m_servicesTimeoutCtrl->GetValue());
    EXPECT_EQ("2", dlg->m_protocolsTimeoutCtrl->GetValue());
    EXPECT_TRUE(dlg->m_initialSearchBox->GetValue());
    EXPECT_EQ("off", dlg->m_autoSearchChoice->GetStringSelection());
    EXPECT_EQ("Connect via SSH", dlg->m_doubleClickChoice->GetStringSelection());
}

TEST_F(SettingsDialog, KdeDesktopDefaultsWhenTheFileHasNoTools) {
    // The variable is set only around construction, so the dialog must read it in its constructor.
    // It is removed at once so later tests see no KDE session.
    setenv("KDE_FULL_SESSION", "true", 1);
    Open("");
    unsetenv("KDE_FULL_SESSION");
    ASSERT_TRUE(dlg);
    EXPECT_EQ(KDE_SSH, dlg->m_sshPathCtrl->GetValue());
    EXPECT_EQ(KDE_BROWSER, dlg->m_browserPathCtrl->GetValue());
}

TEST_F(SettingsDialog, ShowsStoredToolsNeverEffectiveOnes) {
    struct Case {
        const char* useDefaults;
        bool enabled;
    };
    // The stored tool texts are shown whether or not "Use defaults" is ticked, never replaced by
    // the desktop defaults; only the fields' enabled state follows the box.
    for (const Case& c : {Case{"1", false}, Case{"0", true}}) {
        SCOPED_TRACE(c.useDefaults);
        Open(std::string("UseDefaults=") + c.useDefaults +
             "\nSSHToolPath=my-ssh [host]\nBrowserToolPath=my-browser [url]\nSSHUsername=admin\n");
        ASSERT_TRUE(dlg);
        EXPECT_EQ(!c.enabled, dlg->m_useDefaultsBox->GetValue());
        EXPECT_EQ("my-ssh [host]", dlg->m_sshPathCtrl->GetValue());
        EXPECT_EQ("my-browser [url]", dlg->m_browserPathCtrl->GetValue());
        EXPECT_EQ("admin", dlg->m_sshUserCtrl->GetValue());
        for (wxWindow* field : {dlg->m_sshPathCtrl, dlg->m_browserPathCtrl, dlg->m_sshUserCtrl})
            EXPECT_EQ(c.enabled, field->IsEnabled());
        EXPECT_TRUE(dlg->m_sshBrowseButton->IsEnabled());
        EXPECT_TRUE(dlg->m_browserBrowseButton->IsEnabled());
        // The dialog is destroyed inside the loop so the next Open builds a fresh one from the new
        // file. The weak reference then reads null, and TearDown skips it.
        dlg->Destroy();
        qtntest::Pump();
    }
}

TEST_F(SettingsDialog, FillsProgramOptionsFromTheFile) {
    struct Case {
        const char* lines;
        const char* services;
        const char* protocols;
        bool initial;
        const char* autoSearch;
        const char* action;
    };
    // Examples: 20 matches no entry and shows "off"; 3 has bits 1 and 2 set, and the highest (2)
    // gives HTTP; 64 and "x" give SSH. A timeout of -3 or 70000 is shown as stored, since the
    // three-character limit only applies to typing.
    const Case cases[] = {
        {"FindServicesSocketTimeout=7\nFindProtocolsSocketTimeout=-3\nInitialSearch=0\n", "7", "-3", false, "off",
         "Connect via SSH"},
        {"AutorefreshInterval=15\nLeftDBClick=2\n", "2", "2", true, "15", "Connect via HTTP"},
        {"AutorefreshInterval=120\nLeftDBClick=16\n", "2", "2", true, "120", "Invoke attention"},
        {"AutorefreshInterval=20\nLeftDBClick=8\n", "2", "2", true, "off", "Connect via Qualtern Remote Display"},
        {"AutorefreshInterval=0\nLeftDBClick=3\n", "2", "2", true, "off", "Connect via HTTP"},
        {"AutorefreshInterval=-15\nLeftDBClick=64\n", "2", "2", true, "off", "Connect via SSH"},
        {"AutorefreshInterval=x\nLeftDBClick=x\n", "2", "2", true, "off", "Connect via SSH"},
        {"FindServicesSocketTimeout=70000\nFindProtocolsSocketTimeout=1000\n", "70000", "1000", true, "off", "Connect via SSH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        Open(c.lines);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(c.services, dlg->m_servicesTimeoutCtrl->GetValue());
        EXPECT_EQ(c.protocols, dlg->m_protocolsTimeoutCtrl->GetValue());
        EXPECT_EQ(c.initial, dlg->m_initialSearchBox->GetValue());
        EXPECT_EQ(c.autoSearch, dlg->m_autoSearchChoice->GetStringSelection());
        EXPECT_EQ(c.action, dlg->m_doubleClickChoice->GetStringSelection());
        dlg->Destroy();
        qtntest::Pump();
    }
}

TEST(SettingsDialogRules, TimeoutText) {
    struct Case {
        const char* text;
        long value;
    };
    // The rule is: optional blanks, an optional sign, then leading decimal digits, with anything
    // after them ignored ("5x" gives 5, "08" gives 8). Text with no digit in that place gives the
    // default 2, e.g. "x5", "+" or "".
    const Case cases[] = {
        {"5", 5},  {"5x", 5},  {" 7", 7},  {"+4", 4}, {"-3", -3}, {"08", 8}, {"120", 120},
        {"", 2},   {"x", 2},   {"-", 2},   {" ", 2},  {"x5", 2},  {"+", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, dialog_user_settings::TimeoutFromText(c.text)) << c.text;
}

TEST(SettingsDialogRules, AutoSearchEntries) {
    struct Case {
        long stored;
        int entry;
    };
    // Only the exact values map to an entry: -1 gives "off" and 15·k gives entry k for k 1 to 8.
    // Anything else gives "off", including 0, -15, 135 and 1 << 40, which is not cut down to a
    // matching value.
    const Case cases[] = {{-1, 0}, {15, 1}, {30, 2}, {45, 3}, {60, 4}, {75, 5}, {90, 6}, {105, 7}, {120, 8},
                          {20, 0}, {0, 0},  {-15, 0}, {135, 0}, {1L << 40, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.entry, dialog_user_settings::AutoSearchEntryFor(c.stored)) << c.stored;
    // "off" and the empty string both give -1; the other entries give their number.
    EXPECT_EQ(-1, dialog_user_settings::AutoSearchIntervalOf("off"));
    EXPECT_EQ(15, dialog_user_settings::AutoSearchIntervalOf("15"));
    EXPECT_EQ(120, dialog_user_settings::AutoSearchIntervalOf("120"));
    EXPECT_EQ(-1, dialog_user_settings::AutoSearchIntervalOf(""));
}

TEST(SettingsDialogRules, DoubleClickEntries) {
    struct Case {
        long stored;
        int entry;
    };
    // For 1 to 31 the entry is the index of the highest set bit: 31 = 0b11111 gives 4 (attention)
    // and 5 gives 2 (HTTPS). Zero, negative numbers and anything from 32 upward give entry 0
    // (SSH).
    const Case cases[] = {{1, 0},  {2, 1},  {4, 2},  {8, 3},  {16, 4},  {0, 0},         {-8, 0},
                          {3, 1},  {5, 2},  {31, 4}, {32, 0}, {64, 0},  {1L << 40, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.entry, dialog_user_settings::DoubleClickEntryFor(c.stored)) << c.stored;
    const long actions[] = {1, 2, 4, 8, 16};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(actions[i], dialog_user_settings::DoubleClickActionOf(i));
    // An unselected choice (wxNOT_FOUND) falls back to SSH, stored as 1.
    EXPECT_EQ(1, dialog_user_settings::DoubleClickActionOf(wxNOT_FOUND));
}

TEST_F(SettingsDialog, UseDefaultsBoxSwitchesTheToolFields) {
    Open("UseDefaults=1\n");
    ASSERT_TRUE(dlg);
    Tick(dlg->m_useDefaultsBox, false);
    for (wxWindow* field : {dlg->m_sshPathCtrl, dlg->m_browserPathCtrl, dlg->m_sshUserCtrl})
        EXPECT_TRUE(field->IsEnabled());
    Tick(dlg->m_useDefaultsBox, true);
    for (wxWindow* field : {dlg->m_sshPathCtrl, dlg->m_browserPathCtrl, dlg->m_sshUserCtrl})
        EXPECT_FALSE(field->IsEnabled());
    // Only the text fields follow the box; both Browse buttons stay enabled in both states.
    EXPECT_TRUE(dlg->m_sshBrowseButton->IsEnabled());
    EXPECT_TRUE(dlg->m_browserBrowseButton->IsEnabled());
}

TEST_F(SettingsDialog, BrowseReplacesTheWholeFieldAlsoWhileDisabled) {
    Open("UseDefaults=1\nSSHToolPath=old-ssh [host]\n");
    ASSERT_TRUE(dlg);
    const wxString ssh = MakeProgram("bin", "my-ssh");
    const wxString browser = MakeProgram("browser", "run");
    // The chosen path replaces the old template text entirely, even though the field is disabled,
    // and the field stays disabled.
    wxTEST_DIALOG(Click(dlg->m_sshBrowseButton), ExpectOpenFile("Please select programme for SSH", ssh));
    EXPECT_EQ(ssh, dlg->m_sshPathCtrl->GetValue());
    EXPECT_FALSE(dlg->m_sshPathCtrl->IsEnabled());

    wxTEST_DIALOG(Click(dlg->m_browserBrowseButton), ExpectOpenFile("Please select your browser", browser));
    EXPECT_EQ(browser, dlg->m_browserPathCtrl->GetValue());

    // Cancelled: the field stays.
    wxTEST_DIALOG(Click(dlg->m_browserBrowseButton),
                  ExpectOpenFile("Please select your browser", ssh, wxID_CANCEL));
    EXPECT_EQ(browser, dlg->m_browserPathCtrl->GetValue());
}

TEST_F(SettingsDialog, BrowsedPathWithBlanksAndQuotesStaysOneProgram) {
    Open("");
    ASSERT_TRUE(dlg);
    // The folder name holds a blank, and the file name holds an apostrophe, double quotes and a
    // backslash.
    const wxString path = MakeProgram("My Tools", "it's \"x\"\\run");
    wxTEST_DIALOG(Click(dlg->m_sshBrowseButton), ExpectOpenFile("Please select programme for SSH", path));
    // The field's text must split back into exactly one argument equal to the path, or the tool
    // line would launch the wrong program.
    const wxArrayString args = qtn::SplitCommandLine(dlg->m_sshPathCtrl->GetValue());
    ASSERT_EQ(1u, args.size()) << dlg->m_sshPathCtrl->GetValue().utf8_string();
    EXPECT_EQ(path, args[0]);
}

TEST_F(SettingsDialog, SaveWritesAtOnceAndStaysOpenAndSameContentTwice) {
    Open("UseDefaults=1\nSSHToolPath=kept [host]\n");
    ASSERT_TRUE(dlg);
    dlg->m_servicesTimeoutCtrl->ChangeValue("5x");
    dlg->m_protocolsTimeoutCtrl->ChangeValue("");
    Tick(dlg->m_initialSearchBox, false);
    Choose(dlg->m_autoSearchChoice, "45");
    Choose(dlg->m_doubleClickChoice, "Invoke attention");
    // Changed, but "Use defaults" is ticked: not written.
    dlg->m_sshPathCtrl->ChangeValue("changed [host]");

    wxTEST_DIALOG(Click(dlg->m_saveButton), ExpectInfo(SAVED));
    // Expected values: "5x" is saved as 5, the empty field as the default 2, "45" as 45, "Invoke
    // attention" as 16 and the unticked box as 0. FirstBoot=1 is also written.
    auto keys = SettingsFile();
    EXPECT_EQ("1", keys["FirstBoot"]);
    EXPECT_EQ("1", keys["UseDefaults"]);
    EXPECT_EQ("5", keys["FindServicesSocketTimeout"]);
    EXPECT_EQ("2", keys["FindProtocolsSocketTimeout"]);
    EXPECT_EQ("0", keys["InitialSearch"]);
    EXPECT_EQ("45", keys["AutorefreshInterval"]);
    EXPECT_EQ("16", keys["LeftDBClick"]);
    // With "Use defaults" ticked, the tool keys keep the values from the file. The edited SSH text
    // is dropped, and keys absent from the file stay absent.
    EXPECT_EQ("kept [host]", keys["SSHToolPath"]);
    EXPECT_EQ(0u, keys.count("BrowserToolPath"));
    EXPECT_EQ(0u, keys.count("SSHUsername"));
    // Save writes the file but does not close the dialog.
    EXPECT_FALSE(dlg->IsBeingDeleted());

    const std::string first = SettingsFileText();
    wxTEST_DIALOG(Click(dlg->m_saveButton), ExpectInfo(SAVED));
    // A second Save with nothing changed must produce identical text, key order included.
    EXPECT_EQ(first, SettingsFileText());
}

TEST_F(SettingsDialog, OwnToolsSavedWithoutTrailingBlanks) {
    Open("UseDefaults=1\n");
    ASSERT_TRUE(dlg);
    Tick(dlg->m_useDefaultsBox, false);
    dlg->m_sshPathCtrl->ChangeValue("my-ssh [user]@[host]  \t");
    dlg->m_browserPathCtrl->ChangeValue("");
    dlg->m_sshUserCtrl->ChangeValue("admin ");
    wxTEST_DIALOG(Click(dlg->m_saveButton), ExpectInfo(SAVED));
    // Trailing blanks and tabs are cut from the saved text. An empty browser field is still
    // written, as an empty value.
    auto keys = SettingsFile();
    EXPECT_EQ("0", keys["UseDefaults"]);
    EXPECT_EQ("my-ssh [user]@[host]", keys["SSHToolPath"]);
    ASSERT_EQ(1u, keys.count("BrowserToolPath"));
    EXPECT_EQ("", keys["BrowserToolPath"]);
    EXPECT_EQ("admin", keys["SSHUsername"]);
}

TEST_F(SettingsDialog, StoredOutOfRangeValuesSaveAsShown) {
    // 20 is no entry and 64 names no action: Save stores what the dialog shows. A timeout
    // longer than the field's three typed characters is shown, and saved, whole.
    Open("AutorefreshInterval=20\nLeftDBClick=64\nFindServicesSocketTimeout=70000\n");
    ASSERT_TRUE(dlg);
    wxTEST_DIALOG(Click(dlg->m_saveButton), ExpectInfo(SAVED));
    auto keys = SettingsFile();
    // Traced: 20 shows "off", which is saved as -1; 64 shows SSH, which is saved as 1; the missing
    // protocols timeout shows 2, which is saved as 2.
    EXPECT_EQ("-1", keys["AutorefreshInterval"]);
    EXPECT_EQ("1", keys["LeftDBClick"]);
    EXPECT_EQ("70000", keys["FindServicesSocketTimeout"]);
    EXPECT_EQ("2", keys["FindProtocolsSocketTimeout"]);
}

TEST_F(SettingsDialog, CloseButtonEndsWithZero) {
    Open("");
    ASSERT_TRUE(dlg);
    dlg->Show();
    qtntest::Pump();
    // The code is set to -7 first, so a 0 afterwards proves that the Close button set it. The
    // dialog is only hidden here; TearDown destroys it.
    dlg->SetReturnCode(-7);
    Click(dlg->m_closeButton);
    EXPECT_EQ(0, dlg->GetReturnCode());
    EXPECT_FALSE(dlg->IsShown());
}

TEST_F(SettingsFromMainWindow, OpenedWithItsParentIdAndTitle) {
    Start("");
    bool seen = false;
    wxTEST_DIALOG(OpenSettings(), ExpectSettingsDialog([&](dialog_user_settings* d) {
                      seen = true;
                      EXPECT_EQ(frame.get(), d->GetParent());
                      EXPECT_EQ(10003, d->GetId());
                      EXPECT_EQ("Qualtern CHRONEX Discovery - User Settings", d->GetTitle());
                      // Centred on the main window.
                      const wxPoint dc = d->GetRect().GetPosition() + d->GetSize() / 2;
                      const wxPoint fc = frame->GetRect().GetPosition() + frame->GetSize() / 2;
                      // A tolerance of 2 pixels allows for rounding when the centre is halved.
                      EXPECT_NEAR(fc.x, dc.x, 2);
                      EXPECT_NEAR(fc.y, dc.y, 2);
                      return 0;
                  }));
    EXPECT_TRUE(seen);
}

TEST_F(SettingsFromMainWindow, OwnSshTemplateSavedAndUsedAfterClose) {
    Start("UseDefaults=1\n");
    EXPECT_EQ(XTERM_SSH, frame->m_sshToolPath);
    // The info box for Save comes from inside the act while the settings dialog is modal, so
    // ExpectInfo follows ExpectSettingsDialog in the same wxTEST_DIALOG.
    wxTEST_DIALOG(OpenSettings(),
                  ExpectSettingsDialog([&](dialog_user_settings* d) {
                      Tick(d->m_useDefaultsBox, false);
                      d->m_sshPathCtrl->ChangeValue("my-ssh [user]@[host]");
                      d->m_sshUserCtrl->ChangeValue("admin");
                      Click(d->m_saveButton);
                      EXPECT_EQ("my-ssh [user]@[host]", SettingsFile()["SSHToolPath"]);
                      // Nothing reaches the main window while the dialog is open.
                      EXPECT_EQ(XTERM_SSH, frame->m_sshToolPath);
                      Click(d->m_closeButton);
                      // The Close button has set the return code to 0, and that code is handed
                      // back as ShowModal's result.
                      return d->GetReturnCode();
                  }),
                  ExpectInfo(SAVED));
    EXPECT_EQ("my-ssh [user]@[host]", frame->m_sshToolPath);
    EXPECT_EQ("admin", frame->m_sshUsername);
    // The file held no tools, so the browser field showed the xterm default. Saving with "Use
    // defaults" unticked wrote that default, and the frame uses it.
    EXPECT_EQ(XTERM_BROWSER, frame->m_browserToolPath);
    EXPECT_EQ(0, frame->m_useDefaults);

    // Ticking the defaults again: the file keeps the own template, the window uses the default.
    wxTEST_DIALOG(OpenSettings(),
                  ExpectSettingsDialog([&](dialog_user_settings* d) {
                      EXPECT_EQ("my-ssh [user]@[host]", d->m_sshPathCtrl->GetValue());
                      EXPECT_TRUE(d->m_sshPathCtrl->IsEnabled());
                      Tick(d->m_useDefaultsBox, true);
                      Click(d->m_saveButton);
                      return 0;
                  }),
                  ExpectInfo(SAVED));
    // Ticking the box again keeps the own SSH template and user in the file, while the frame goes
    // back to the xterm template and "root".
    auto keys = SettingsFile();
    EXPECT_EQ("1", keys["UseDefaults"]);
    EXPECT_EQ("my-ssh [user]@[host]", keys["SSHToolPath"]);
    EXPECT_EQ("admin", keys["SSHUsername"]);
    EXPECT_EQ(XTERM_SSH, frame->m_sshToolPath);
    EXPECT_EQ("root", frame->m_sshUsername);
    EXPECT_EQ(1, frame->m_useDefaults);
}

TEST_F(SettingsFromMainWindow, AutoSearchOffStoredAndTimerStopped) {
    // The longest period: the timer must never fire during the test.
    Start("AutorefreshInterval=120\n");
    ASSERT_TRUE(TimerRunning());
    // The setting is in seconds, and the timer interval is in milliseconds.
    EXPECT_EQ(120000, frame->m_refreshTimer->GetInterval());
    wxTEST_DIALOG(OpenSettings(),
                  ExpectSettingsDialog([&](dialog_user_settings* d) {
                      EXPECT_EQ("120", d->m_autoSearchChoice->GetStringSelection());
                      Choose(d->m_autoSearchChoice, "off");
                      Click(d->m_saveButton);
                      return 0;
                  }),
                  ExpectInfo(SAVED));
    // "off" is stored as -1; the frame takes it over and stops its timer.
    EXPECT_EQ("-1", SettingsFile()["AutorefreshInterval"]);
    EXPECT_EQ(-1, frame->m_autorefreshInterval);
    EXPECT_FALSE(TimerRunning());
}

TEST_F(SettingsFromMainWindow, ClosingWithoutSaveStillReloadsAndRestartsTimer) {
    Start("UseDefaults=0\nSSHUsername=before\n");
    EXPECT_FALSE(TimerRunning());
    EXPECT_EQ("before", frame->m_sshUsername);
    // Whether the dialog ends with 0 or wxID_CANCEL, the frame reads the file again once it
    // closes.
    for (int result : {0, static_cast<int>(wxID_CANCEL)}) {
        SCOPED_TRACE(result);
        wxTEST_DIALOG(OpenSettings(), ExpectSettingsDialog([&](dialog_user_settings* d) {
                          // The file changes behind the dialog's back; the dialog saves nothing.
                          qtntest::WriteSettings("InitialSearch=0\nUseDefaults=0\nSSHUsername=after\n"
                                                 "AutorefreshInterval=105\nLeftDBClick=4\n");
                          return result;
                      }));
        EXPECT_EQ("after", frame->m_sshUsername);
        // LeftDBClick=4 has bit 2 as its highest set bit, which gives entry 2, the HTTPS command.
        EXPECT_EQ(ID_CONNECT_HTTPS, frame->m_leftDoubleClickAction);
        ASSERT_TRUE(TimerRunning());
        EXPECT_EQ(105000, frame->m_refreshTimer->GetInterval());
        // The timer is stopped and the file restored, so the next round starts from "before" with
        // no timer running.
        frame->m_refreshTimer->Stop();
        qtntest::WriteSettings("InitialSearch=0\nUseDefaults=0\nSSHUsername=before\n");
    }
}

TEST_F(SettingsFromMainWindow, DoubleClickActionAndTimeoutsReachTheWindow) {
    Start("");
    wxTEST_DIALOG(OpenSettings(),
                  ExpectSettingsDialog([&](dialog_user_settings* d) {
                      Choose(d->m_doubleClickChoice, "Invoke attention");
                      d->m_servicesTimeoutCtrl->ChangeValue("5x");
                      d->m_protocolsTimeoutCtrl->ChangeValue("7");
                      Click(d->m_saveButton);
                      return 0;
                  }),
                  ExpectInfo(SAVED));
    auto keys = SettingsFile();
    // "Invoke attention" is stored as 16 and "5x" as 5; the frame takes over the action and both
    // timeouts as numbers.
    EXPECT_EQ("16", keys["LeftDBClick"]);
    EXPECT_EQ("5", keys["FindServicesSocketTimeout"]);
    EXPECT_EQ("7", keys["FindProtocolsSocketTimeout"]);
    EXPECT_EQ(ID_INVOKE_ATTENTION, frame->m_leftDoubleClickAction);
    EXPECT_EQ(5, frame->m_findServicesTimeout);
    EXPECT_EQ(7, frame->m_findProtocolsTimeout);
}
