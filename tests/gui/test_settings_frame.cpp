/*
 * GUI tests for how the main window, frame_qtn_lan_status, reads and changes the settings file in
 * the test home directory. Each test writes the file before constructing the window, because the
 * constructor loads it. ExpectFirstStart stands in for the modal first-start notice inside
 * wxTEST_DIALOG, and ScopedEnv sets one desktop variable for a single case. Every test ends with
 * Destroy followed by qtntest::Pump, so the window is actually gone before the next step looks at
 * the file.
 */
#include "tests/support/gui_harness.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/frame_qtn_lan_status.h"
#include "settings/user_settings.h"

namespace {

// Compared byte for byte with the dialog text, so the \r\n between the two sentences must match
// exactly.
const char* const FIRST_START =
    "This is the first start of Qualtern CHRONEX Discovery.\r\n"
    "Check 'Settings->User Settings' for personal configuration.";

// Every helper below reads or writes only this one file, resolved through qtntest::HomePath.
std::string SettingsPath() { return qtntest::HomePath(".chronex-discovery.conf"); }

// F_OK tests only that the path exists, not whether it can be read.
bool SettingsFileExists() { return access(SettingsPath().c_str(), F_OK) == 0; }

// Returns the whole file as one string so tests can search it for a full line such as
// "FirstBoot=1\n".
std::string ReadSettings() {
    std::ifstream f(SettingsPath());
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes the settings file exactly as given (no FirstBoot line added).
void WriteRawSettings(const std::string& content) {
    std::ofstream f(SettingsPath());
    f << content;
}

// The first-start notice, shown while the main window is built and not yet visible.
class ExpectFirstStart : public wxExpectModalBase<wxMessageDialog, ExpectFirstStart> {
public:
    explicit ExpectFirstStart(int* shown) : m_shown(shown) {}

protected:
    // Counts each call through m_shown so the test can require exactly one notice, then returns
    // wxID_OK as the user's answer. The button mask must equal wxOK alone, so a notice that also
    // offered Cancel or Yes/No would fail.
    int OnInvoked(wxMessageDialog* dlg) const override {
        ++*m_shown;
        EXPECT_EQ(FIRST_START, dlg->GetMessage().utf8_string());
        EXPECT_EQ("Information", dlg->GetCaption().utf8_string());
        EXPECT_EQ(wxICON_INFORMATION, dlg->GetMessageDialogStyle() & wxICON_MASK);
        EXPECT_EQ(wxOK, dlg->GetMessageDialogStyle() & (wxOK | wxCANCEL | wxYES_NO));
        // (The toolkit does not parent a dialog to a hidden window, so look the window up.)
        int frames = 0;
        // Exactly one main window must exist, and it must still be hidden, which places the notice
        // inside the constructor.
        for (wxWindow* w : wxTopLevelWindows) {
            if (auto* frame = dynamic_cast<frame_qtn_lan_status*>(w)) {
                ++frames;
                EXPECT_FALSE(frame->IsShown()) << "the notice comes before the window is shown";
            }
        }
        EXPECT_EQ(1, frames) << "the notice belongs to the main window under construction";
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "first-start notice"; }

private:
    int* m_shown;
};

// Desktop variables set for one test only.
class ScopedEnv {
public:
    // The third argument of 1 overwrites any existing value. The destructor unsets the variable
    // rather than restoring an earlier value. m_name keeps the pointer, not a copy, so the string
    // must outlive the object; the test passes a literal.
    ScopedEnv(const char* name, const char* value) : m_name(name) { setenv(name, value, 1); }
    ~ScopedEnv() { unsetenv(m_name); }

private:
    const char* m_name;
};

}  // namespace

TEST(SettingsFrame, FirstStartNoticeIsShownOnceBeforeTheWindowAppears) {
    // No FirstBoot yet; the start-up search stays off so that no query leaves the machine.
    WriteRawSettings("InitialSearch=0\n");

    int shown = 0;
    frame_qtn_lan_status* first = nullptr;
    // The constructor runs inside wxTEST_DIALOG, so the notice it opens is met by ExpectFirstStart
    // instead of blocking.
    wxTEST_DIALOG(first = new frame_qtn_lan_status(nullptr), ExpectFirstStart(&shown));
    EXPECT_EQ(1, shown);
    ASSERT_NE(nullptr, first);
    first->Show();
    // Destroy only schedules deletion; the Pump that follows lets it happen before the file is
    // read.
    first->Destroy();
    qtntest::Pump();
    EXPECT_NE(std::string::npos, ReadSettings().find("FirstBoot=1\n")) << ReadSettings();

    // The second start shows nothing: any dialog here fails the test.
    auto* second = new frame_qtn_lan_status(nullptr);
    second->Show();
    qtntest::Pump();
    second->Destroy();
    qtntest::Pump();
}

// An explicit FirstBoot=0 is treated like a missing line, and the notice appears again.
TEST(SettingsFrame, FirstBootZeroShowsTheNoticeAgain) {
    WriteRawSettings("FirstBoot=0\nInitialSearch=0\n");
    int shown = 0;
    frame_qtn_lan_status* frame = nullptr;
    wxTEST_DIALOG(frame = new frame_qtn_lan_status(nullptr), ExpectFirstStart(&shown));
    EXPECT_EQ(1, shown);
    frame->Destroy();
    qtntest::Pump();
}

TEST(SettingsFrame, DeletingTheSettingsFileTwice) {
    qtntest::WriteSettings("InitialSearch=0\nFindServicesSocketTimeout=7\nLeftDBClick=4\n");
    auto* frame = new frame_qtn_lan_status(nullptr);
    ASSERT_TRUE(SettingsFileExists());

    // The same event is sent twice. The first send removes the file; the second finds nothing to
    // remove and must report an error.
    wxCommandEvent del(wxEVT_MENU, ID_DELETE_CONFIG_FILE);
    wxTEST_DIALOG(frame->ProcessWindowEvent(del), ExpectInfo("Configuration successfully deleted"));
    EXPECT_FALSE(SettingsFileExists());
    wxTEST_DIALOG(frame->ProcessWindowEvent(del), ExpectError("Could not delete configuration"));
    EXPECT_FALSE(SettingsFileExists());

    // The window keeps what it had loaded, and closing it does not bring the file back.
    EXPECT_EQ(7, frame->m_findServicesTimeout);
    EXPECT_EQ(4, frame->m_leftDoubleClickAction);
    EXPECT_FALSE(frame->m_initialSearch);
    frame->Destroy();
    qtntest::Pump();
    // Closing the window does not write the settings back.
    EXPECT_FALSE(SettingsFileExists());
}

// A case table of settings text and expected window fields. The timeouts wrap to 16 bits: 65537
// becomes 1, 70000 becomes 4464 (70000 − 65536), and −1 becomes 65535. An autorefresh of −1 means
// off. With KDE_FULL_SESSION set to 1, the defaults become konsole and kfmclient.
TEST(SettingsFrame, WindowCopiesTheSettings) {
    struct Case {
        const char* name;
        const char* lines;  // after FirstBoot=1
        const char* kde;    // KDE_FULL_SESSION, or nullptr
        const char* ssh;
        const char* browser;
        const char* user;
        int useDefaults;
        unsigned servicesTimeout, protocolsTimeout;
        long long autorefresh, leftDbClick;
    };
    // 4294968 seconds is 4294968000 ms, just above 4294967295, so the last case expects the cap
    // instead.
    const long long maxPeriod = qtn::MAX_AUTOREFRESH_SECONDS;
    const Case cases[] = {
        {"defaults", "InitialSearch=0\n", nullptr, "xterm -e \"ssh [user]@[host]\"", "x-www-browser [url]", "root",
         1, 2, 2, -1, 1},
        {"own tools, timeouts beyond 16 bits wrap",
         "InitialSearch=0\nUseDefaults=0\nSSHToolPath=my-ssh [user]@[host]\nBrowserToolPath=my-browser [url]\n"
         "SSHUsername=admin\nFindServicesSocketTimeout=65537\nFindProtocolsSocketTimeout=70000\nLeftDBClick=16\n",
         nullptr, "my-ssh [user]@[host]", "my-browser [url]", "admin", 0, 1, 4464, -1, 16},
        {"stored tools ignored while defaults are on",
         "InitialSearch=0\nUseDefaults=1\nSSHToolPath=my-ssh [host]\nSSHUsername=admin\n", "1",
         "konsole --noclose -e /bin/sh -c \"ssh [user]@[host]\"", "kfmclient [url]", "root", 1, 2, 2, -1, 1},
        {"negative timeout wraps, odd double-click kept",
         "InitialSearch=0\nFindServicesSocketTimeout=-1\nLeftDBClick=3\n", nullptr, "xterm -e \"ssh [user]@[host]\"",
         "x-www-browser [url]", "root", 1, 65535, 2, -1, 3},
        {"interval 0 is off", "InitialSearch=0\nAutorefreshInterval=0\n", nullptr, "xterm -e \"ssh [user]@[host]\"",
         "x-www-browser [url]", "root", 1, 2, 2, -1, 1},
        {"negative interval is off", "InitialSearch=0\nAutorefreshInterval=-30\n", nullptr,
         "xterm -e \"ssh [user]@[host]\"", "x-www-browser [url]", "root", 1, 2, 2, -1, 1},
        {"interval too long for the timer is capped", "InitialSearch=0\nAutorefreshInterval=4294968\n", nullptr,
         "xterm -e \"ssh [user]@[host]\"", "x-www-browser [url]", "root", 1, 2, 2, maxPeriod, 1},
    };
    for (const Case& c : cases) {
        // Adds the case name to any failure message from this iteration.
        SCOPED_TRACE(c.name);
        qtntest::WriteSettings(c.lines);
        // Left empty when c.kde is null, so the variable stays unset. Otherwise it lives until the
        // end of the iteration, after the window is destroyed.
        std::unique_ptr<ScopedEnv> kde;
        if (c.kde) kde = std::make_unique<ScopedEnv>("KDE_FULL_SESSION", c.kde);
        auto* frame = new frame_qtn_lan_status(nullptr);
        EXPECT_EQ(c.ssh, frame->m_sshToolPath.utf8_string());
        EXPECT_EQ(c.browser, frame->m_browserToolPath.utf8_string());
        EXPECT_EQ(c.user, frame->m_sshUsername.utf8_string());
        EXPECT_EQ(c.useDefaults, frame->m_useDefaults);
        EXPECT_EQ(c.servicesTimeout, frame->m_findServicesTimeout);
        EXPECT_EQ(c.protocolsTimeout, frame->m_findProtocolsTimeout);
        EXPECT_EQ(c.autorefresh, frame->m_autorefreshInterval);
        EXPECT_EQ(c.leftDbClick, frame->m_leftDoubleClickAction);
        EXPECT_FALSE(frame->m_initialSearch);
        frame->Destroy();
        qtntest::Pump();
    }
}

TEST(SettingsFrame, LoadingAgainPicksUpAChangedFile) {
    qtntest::WriteSettings("InitialSearch=0\nFindProtocolsSocketTimeout=3\n");
    auto* frame = new frame_qtn_lan_status(nullptr);
    EXPECT_EQ(3, frame->m_findProtocolsTimeout);
    EXPECT_EQ(1, frame->m_useDefaults);

    qtntest::WriteSettings("InitialSearch=0\nFindProtocolsSocketTimeout=9\nUseDefaults=0\nSSHUsername=ops \n");
    // Reading the file again overwrites the fields with the new values instead of keeping the
    // first load.
    frame->LoadUserConfiguration();
    EXPECT_EQ(9, frame->m_findProtocolsTimeout);
    EXPECT_EQ(0, frame->m_useDefaults);
    // Trailing blanks of the file's value go when the store saves, and the window sees the
    // file's text when it loads.
    EXPECT_EQ("ops ", frame->m_sshUsername.utf8_string());
    EXPECT_NE(std::string::npos, ReadSettings().find("SSHUsername=ops\n")) << ReadSettings();
    frame->Destroy();
    qtntest::Pump();
}
