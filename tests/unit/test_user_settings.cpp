/*
 * Tests the user settings store: where its file lives, what a first load without a file yields,
 * how loading reads keys and saving writes them, the file mode, the command templates chosen from
 * desktop variables, and the clamping of the autorefresh period. A global environment starts the
 * toolkit once and sets the application name, because the settings path is built from that name.
 * The fixture gives each test a fresh temporary HOME, clears both desktop variables and sets umask
 * 022, and restores all of it afterwards. Objects built with true sit in their own blocks because,
 * as the tests check, their file is written when they go.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>

#include "settings/user_settings.h"

namespace {

// The toolkit's console start-up gives the settings path its application name, as the
// program's own executable name does.
class ToolkitEnvironment : public ::testing::Environment {
public:
    // The wxInitializer lives for the whole run, and resetting it in TearDown shuts the toolkit
    // down after the last test. SetAppName runs before any test so that SettingsFilePath sees the
    // name.
    void SetUp() override {
        m_init = std::make_unique<wxInitializer>();
        ASSERT_TRUE(m_init->IsOk());
        ASSERT_NE(nullptr, wxTheApp);
        wxTheApp->SetAppName("chronex-discovery");
    }
    void TearDown() override { m_init.reset(); }

private:
    std::unique_ptr<wxInitializer> m_init;
};

::testing::Environment* const g_toolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// Expected default templates for each desktop. The store's defaults must match these texts
// character for character.
const char* const XTERM_SSH = "xterm -e \"ssh [user]@[host]\"";
const char* const XTERM_BROWSER = "x-www-browser [url]";
const char* const KDE_SSH = "konsole --noclose -e /bin/sh -c \"ssh [user]@[host]\"";
const char* const KDE_BROWSER = "kfmclient [url]";
const char* const GNOME_SSH = "gnome-terminal -x /bin/bash -c \"ssh [user]@[host]\"";
const char* const GNOME_BROWSER = "gnome-open [url]";

// Every test gets an empty home directory, no desktop variables and the usual umask,
// so that a file created without care would be readable by others.
class UserSettings : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place, so tmpl then names the created directory. HOME is
    // swapped because the store puts its file in the home directory, and the old value is kept
    // (empty if unset) for TearDown. Under umask 022 a file created without an explicit mode would
    // be readable by group and others, which the file-mode test relies on.
    void SetUp() override {
        char tmpl[] = "/tmp/qtn-settings-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_home = tmpl;
        const char* old = std::getenv("HOME");
        m_oldHome = old ? old : "";
        setenv("HOME", m_home.c_str(), 1);
        unsetenv("KDE_FULL_SESSION");
        unsetenv("GNOME_DESKTOP_SESSION_ID");
        m_oldUmask = umask(022);
    }
    // Undoes SetUp in reverse: the umask, any desktop variables a test set, the temporary tree,
    // then HOME.
    void TearDown() override {
        umask(m_oldUmask);
        unsetenv("KDE_FULL_SESSION");
        unsetenv("GNOME_DESKTOP_SESSION_ID");
        wxFileName::Rmdir(m_home, wxPATH_RMDIR_RECURSIVE);
        setenv("HOME", m_oldHome.c_str(), 1);
    }

    std::string Path() const { return m_home + "/.chronex-discovery.conf"; }

    void WriteFile(const std::string& content) const {
        std::ofstream f(Path());
        f << content;
    }

    std::string ReadFile() const {
        std::ifstream f(Path());
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // getline drops each newline and still returns a last line that has none. The tests compare
    // these lines to check the exact order of the keys.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream f(Path());
        std::string line;
        while (std::getline(f, line)) lines.push_back(line);
        return lines;
    }

    // Checks only that the file exists, not whether it can be read.
    bool FileExists() const { return access(Path().c_str(), F_OK) == 0; }

    std::string m_home;
    std::string m_oldHome;
    mode_t m_oldUmask = 022;
};

// Converts to UTF-8 so expectations can be plain string literals.
std::string Str(const wxString& s) { return s.utf8_string(); }

}  // namespace

TEST_F(UserSettings, FileLivesInTheHomeDirectoryUnderTheApplicationName) {
    EXPECT_EQ(Path(), Str(qtn::SettingsFilePath()));
}

// A load without a file keeps m_firstBoot at 0 and makes the stored template copies equal the
// effective ones. The save when the object goes writes FirstBoot=1 and exactly these seven keys in
// this order, with no template or username lines.
TEST_F(UserSettings, FirstLoadWithoutFileGivesDefaultsAndWritesThemInOrder) {
    {
        qtnLanstatusUserSettings settings(true);
        EXPECT_EQ(0, settings.m_firstBoot);
        EXPECT_TRUE(settings.m_useDefaults);
        EXPECT_EQ(2, settings.m_findServicesTimeout);
        EXPECT_EQ(2, settings.m_findProtocolsTimeout);
        EXPECT_EQ(-1, settings.m_autorefreshInterval);
        EXPECT_TRUE(settings.m_initialSearch);
        EXPECT_EQ(1, settings.m_leftDoubleClickAction);
        EXPECT_EQ(XTERM_SSH, Str(settings.m_sshToolPath));
        EXPECT_EQ(XTERM_BROWSER, Str(settings.m_browserToolPath));
        EXPECT_EQ("root", Str(settings.m_sshUsername));
        EXPECT_EQ(XTERM_SSH, Str(settings.m_storedSshToolPath));
        EXPECT_EQ(XTERM_BROWSER, Str(settings.m_storedBrowserToolPath));
        EXPECT_EQ("root", Str(settings.m_storedSshUsername));
        EXPECT_FALSE(FileExists()) << "nothing is written before the object goes";
    }
    const std::vector<std::string> expected = {
        "FirstBoot=1",           "UseDefaults=1",    "FindServicesSocketTimeout=2", "FindProtocolsSocketTimeout=2",
        "AutorefreshInterval=-1", "InitialSearch=1", "LeftDBClick=1",
    };
    EXPECT_EQ(expected, Lines());

    // The second load reads FirstBoot=1 from the file the first object saved.
    qtnLanstatusUserSettings again(true);
    EXPECT_EQ(1, again.m_firstBoot) << "the first start ends with the first save";
}

TEST_F(UserSettings, NewFileIsReadableByTheUserAlone) {
    { qtnLanstatusUserSettings settings(true); }
    // Under the fixture's umask an ordinary create would give 0644. Only the permission bits are
    // compared, and they must be 0600.
    struct stat st {};
    ASSERT_EQ(0, stat(Path().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
}

// A file that exists but holds FirstBoot=0 still counts as a first start. Its other keys, here
// InitialSearch=0, are honoured and survive the save.
TEST_F(UserSettings, FirstBootZeroInTheFileIsAFirstStart) {
    WriteFile("FirstBoot=0\nInitialSearch=0\n");
    {
        qtnLanstatusUserSettings settings(true);
        EXPECT_EQ(0, settings.m_firstBoot);
        EXPECT_FALSE(settings.m_initialSearch);
    }
    qtnLanstatusUserSettings again(true);
    EXPECT_EQ(1, again.m_firstBoot);
    EXPECT_FALSE(again.m_initialSearch);
}

// Presence decides, not value: an empty or arbitrary value still selects that desktop. When both
// variables are set, KDE_FULL_SESSION wins, and when neither is set the terminal templates apply.
TEST_F(UserSettings, DesktopVariablesChooseTheDefaultTemplates) {
    struct Case {
        const char* name;
        const char* kde;    // nullptr: not set
        const char* gnome;  // nullptr: not set
        const char* ssh;
        const char* browser;
    };
    const Case cases[] = {
        {"neither", nullptr, nullptr, XTERM_SSH, XTERM_BROWSER},
        {"kde", "true", nullptr, KDE_SSH, KDE_BROWSER},
        {"gnome", nullptr, "this-is-deprecated", GNOME_SSH, GNOME_BROWSER},
        {"both, kde first", "true", "1", KDE_SSH, KDE_BROWSER},
        {"kde present but empty", "", nullptr, KDE_SSH, KDE_BROWSER},
        {"gnome present but empty", nullptr, "", GNOME_SSH, GNOME_BROWSER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kde) setenv("KDE_FULL_SESSION", c.kde, 1); else unsetenv("KDE_FULL_SESSION");
        if (c.gnome) setenv("GNOME_DESKTOP_SESSION_ID", c.gnome, 1); else unsetenv("GNOME_DESKTOP_SESSION_ID");

        const qtn::ToolTemplates t = qtn::DesktopToolTemplates();
        EXPECT_EQ(c.ssh, Str(t.ssh));
        EXPECT_EQ(c.browser, Str(t.browser));

        // The store picks them anew at every load: both the effective and, with no
        // template in the file, the stored ones.
        qtnLanstatusUserSettings settings(true);
        EXPECT_EQ(c.ssh, Str(settings.m_sshToolPath));
        EXPECT_EQ(c.browser, Str(settings.m_browserToolPath));
        EXPECT_EQ(c.ssh, Str(settings.m_storedSshToolPath));
        EXPECT_EQ(c.browser, Str(settings.m_storedBrowserToolPath));
        EXPECT_EQ("root", Str(settings.m_sshUsername));
    }
}

// With UseDefaults=1 the effective fields take the desktop templates and the username root. The
// file's own values stay in the stored members and are written back on save, so turning the
// defaults off later brings them back.
TEST_F(UserSettings, StoredTemplatesSurviveWhileDefaultsAreOn) {
    setenv("GNOME_DESKTOP_SESSION_ID", "x", 1);
    WriteFile("FirstBoot=1\nUseDefaults=1\nSSHToolPath=my-ssh [host]\nBrowserToolPath=my-browser [url]\n"
              "SSHUsername=admin\n");
    {
        qtnLanstatusUserSettings settings(true);
        EXPECT_EQ(GNOME_SSH, Str(settings.m_sshToolPath));
        EXPECT_EQ(GNOME_BROWSER, Str(settings.m_browserToolPath));
        EXPECT_EQ("root", Str(settings.m_sshUsername));
        EXPECT_EQ("my-ssh [host]", Str(settings.m_storedSshToolPath));
        EXPECT_EQ("my-browser [url]", Str(settings.m_storedBrowserToolPath));
        EXPECT_EQ("admin", Str(settings.m_storedSshUsername));
    }
    const std::string after = ReadFile();
    EXPECT_NE(std::string::npos, after.find("SSHToolPath=my-ssh [host]\n")) << after;
    EXPECT_NE(std::string::npos, after.find("BrowserToolPath=my-browser [url]\n")) << after;
    EXPECT_NE(std::string::npos, after.find("SSHUsername=admin\n")) << after;

    // Switching the defaults off brings the user's own values back.
    WriteFile("FirstBoot=1\nUseDefaults=0\nSSHToolPath=my-ssh [host]\nBrowserToolPath=my-browser [url]\n"
              "SSHUsername=admin\n");
    qtnLanstatusUserSettings own(true);
    EXPECT_FALSE(own.m_useDefaults);
    EXPECT_EQ("my-ssh [host]", Str(own.m_sshToolPath));
    EXPECT_EQ("my-browser [url]", Str(own.m_browserToolPath));
    EXPECT_EQ("admin", Str(own.m_sshUsername));
}

// Built with false, so the members start unloaded and the test sets every one. SaveConfig strips
// trailing spaces and tabs from the three text members themselves, keeps leading blanks, and
// writes ten keys in a fixed order, with FirstBoot=1 even though it was never set. The browser
// line is checked only for its key prefix because its value keeps leading blanks.
TEST_F(UserSettings, SavingWithoutDefaultsWritesEveryKeyInOrderWithTrailingBlanksStripped) {
    {
        qtnLanstatusUserSettings settings(false);
        settings.m_useDefaults = false;
        settings.m_findServicesTimeout = 5;
        settings.m_findProtocolsTimeout = 7;
        settings.m_autorefreshInterval = 45;
        settings.m_initialSearch = false;
        settings.m_sshToolPath = "my-ssh [user]@[host]  \t ";
        settings.m_browserToolPath = "  my-browser [url]   ";
        settings.m_sshUsername = "admin ";
        settings.m_leftDoubleClickAction = 16;
        settings.SaveConfig();
        // The members keep the stripped text.
        EXPECT_EQ("my-ssh [user]@[host]", Str(settings.m_sshToolPath));
        EXPECT_EQ("  my-browser [url]", Str(settings.m_browserToolPath));
        EXPECT_EQ("admin", Str(settings.m_sshUsername));
    }
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(10u, lines.size()) << ReadFile();
    EXPECT_EQ("FirstBoot=1", lines[0]);
    EXPECT_EQ("UseDefaults=0", lines[1]);
    EXPECT_EQ("FindServicesSocketTimeout=5", lines[2]);
    EXPECT_EQ("FindProtocolsSocketTimeout=7", lines[3]);
    EXPECT_EQ("AutorefreshInterval=45", lines[4]);
    EXPECT_EQ("InitialSearch=0", lines[5]);
    EXPECT_EQ("SSHToolPath=my-ssh [user]@[host]", lines[6]);
    EXPECT_EQ(0u, lines[7].rfind("BrowserToolPath=", 0)) << lines[7];
    EXPECT_EQ("SSHUsername=admin", lines[8]);
    EXPECT_EQ("LeftDBClick=16", lines[9]);

    // Leading blanks are the user's own and come back as they were saved.
    qtnLanstatusUserSettings back(true);
    EXPECT_EQ("  my-browser [url]", Str(back.m_browserToolPath));
    EXPECT_EQ("my-ssh [user]@[host]", Str(back.m_sshToolPath));
    EXPECT_EQ(5, back.m_findServicesTimeout);
    EXPECT_EQ(7, back.m_findProtocolsTimeout);
    EXPECT_EQ(45, back.m_autorefreshInterval);
    EXPECT_FALSE(back.m_initialSearch);
    EXPECT_EQ(16, back.m_leftDoubleClickAction);
}

// Each row writes FirstBoot=1 plus one line and expects every other field at its default (2, 2,
// -1, 1, true). Integers are taken as written with no range check (70000, -5, 0), but any value
// that is not wholly a number, such as an empty value or 5x, falls back to the default.
// InitialSearch becomes false only for exactly 0.
TEST_F(UserSettings, ValuesAreTakenAsWrittenOrDefaultWhenUnreadable) {
    struct Case {
        const char* line;
        long servicesTimeout, protocolsTimeout, autorefresh, leftDbClick;
        bool initialSearch;
    };
    const Case cases[] = {
        {"FindProtocolsSocketTimeout=70000", 2, 70000, -1, 1, true},
        {"FindServicesSocketTimeout=-5", -5, 2, -1, 1, true},
        {"FindServicesSocketTimeout=abc", 2, 2, -1, 1, true},
        {"FindServicesSocketTimeout=5x", 2, 2, -1, 1, true},
        {"AutorefreshInterval=", 2, 2, -1, 1, true},
        {"AutorefreshInterval=20", 2, 2, 20, 1, true},
        {"AutorefreshInterval=0", 2, 2, 0, 1, true},
        {"LeftDBClick=3", 2, 2, -1, 3, true},
        {"InitialSearch=0", 2, 2, -1, 1, false},
        {"InitialSearch=yes", 2, 2, -1, 1, true},
        {"InitialSearch=2", 2, 2, -1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WriteFile(std::string("FirstBoot=1\n") + c.line + "\n");
        qtnLanstatusUserSettings settings(true);
        EXPECT_EQ(c.servicesTimeout, settings.m_findServicesTimeout);
        EXPECT_EQ(c.protocolsTimeout, settings.m_findProtocolsTimeout);
        EXPECT_EQ(c.autorefresh, settings.m_autorefreshInterval);
        EXPECT_EQ(c.leftDbClick, settings.m_leftDoubleClickAction);
        EXPECT_EQ(c.initialSearch, settings.m_initialSearch);
    }
}

// A UseDefaults value that is not a number counts as absent, so defaults stay on and the file's
// SSHToolPath does not reach the effective template.
TEST_F(UserSettings, UseDefaultsThatIsNotANumberCountsAsMissing) {
    WriteFile("FirstBoot=1\nUseDefaults=no\nSSHToolPath=my-ssh [host]\n");
    qtnLanstatusUserSettings settings(true);
    EXPECT_TRUE(settings.m_useDefaults);
    EXPECT_EQ(XTERM_SSH, Str(settings.m_sshToolPath));
}

TEST_F(UserSettings, TextIsTakenLiterallyAndSurvivesARoundTrip) {
    // A '$' is part of the template (or of a password), not an environment variable.
    WriteFile("FirstBoot=1\nUseDefaults=0\nSSHToolPath=xterm -e \"ssh $HOME [user]@[host]\"\n"
              "BrowserToolPath=browser %HOME% [url]\nSSHUsername=o'neil\n");
    {
        // Values are read without environment expansion or quote handling. The second load proves
        // the save wrote them back unchanged.
        qtnLanstatusUserSettings settings(true);
        EXPECT_EQ("xterm -e \"ssh $HOME [user]@[host]\"", Str(settings.m_sshToolPath));
        EXPECT_EQ("browser %HOME% [url]", Str(settings.m_browserToolPath));
        EXPECT_EQ("o'neil", Str(settings.m_sshUsername));
    }
    qtnLanstatusUserSettings again(true);
    EXPECT_EQ("xterm -e \"ssh $HOME [user]@[host]\"", Str(again.m_sshToolPath));
    EXPECT_EQ("browser %HOME% [url]", Str(again.m_browserToolPath));
    EXPECT_EQ("o'neil", Str(again.m_sshUsername));
}

TEST_F(UserSettings, KeysTheStoreDoesNotWriteStayInTheFile) {
    // Hand-written keys (the remote display passwords, for one) must outlive every save.
    WriteFile("FirstBoot=1\nSomeHandWrittenKey=keep me\n");
    { qtnLanstatusUserSettings settings(true); }
    // The key is still there after the save made when the object went, so saving keeps keys the
    // store does not own.
    EXPECT_NE(std::string::npos, ReadFile().find("SomeHandWrittenKey=keep me\n")) << ReadFile();
}

// DeleteSettingsFile reports whether a file was removed: true the first time, false when there is
// none.
TEST_F(UserSettings, DeletingTheFileTwiceFailsTheSecondTime) {
    { qtnLanstatusUserSettings settings(true); }
    ASSERT_TRUE(FileExists());
    EXPECT_TRUE(qtn::DeleteSettingsFile());
    EXPECT_FALSE(FileExists());
    EXPECT_FALSE(qtn::DeleteSettingsFile());

    // The next object starts from the defaults and writes a new file.
    {
        qtnLanstatusUserSettings settings(true);
        EXPECT_EQ(0, settings.m_firstBoot);
    }
    EXPECT_TRUE(FileExists());
}

// Zero and every negative stored value map to -1, meaning off. Values from 1 to
// MAX_AUTOREFRESH_SECONDS pass unchanged, and larger ones clamp to that maximum. For every result
// other than -1, the loop also checks that the result times 1000 fits INT_MAX, because the timer
// takes milliseconds.
TEST(AutorefreshInterval, OnlyMinusOneOrAPeriodTheTimerCanTakeComesOut) {
    struct Case {
        long stored;
        long effective;
    };
    const long max = qtn::MAX_AUTOREFRESH_SECONDS;
    const Case cases[] = {
        {-1, -1},          {0, -1},         {-2, -1},      {LONG_MIN, -1},     {1, 1},
        {15, 15},          {120, 120},      {20, 20},      {max, max},         {max + 1, max},
        {4294968L, max},   {LONG_MAX, max},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const long got = qtn::EffectiveAutorefreshSeconds(c.stored);
        EXPECT_EQ(c.effective, got);
        if (got != -1) {
            EXPECT_GT(got, 0);
            EXPECT_LE(static_cast<long long>(got) * 1000, static_cast<long long>(INT_MAX))
                << "the period in milliseconds must fit the timer";
        }
    }
}
