/*
 * Tests how the main window turns its SSH and browser command templates into started programs,
 * with no shell in between. SetUp makes a temporary directory of symlinks named after every
 * program the templates use, each pointing at a recording script from the source tree. It puts
 * that directory first on PATH and points QTN_RECORD_DIR at a second temporary directory, where
 * each launch leaves a .args file. Each test starts the frame, appends devices, sets templates or
 * settings and fires an action through Run. It then reads back exactly one record with NextLaunch,
 * or proves that nothing ran with ExpectNothingStarted. TearDown destroys the frame and removes
 * both directories and the environment changes.
 */
#include "tests/support/gui_harness.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "app/frame_qtn_lan_status.h"
#include "monitor/service_thread_ui.h"

namespace {

using Args = std::vector<std::string>;

// These are the exact notice texts, including the CRLF; only the browser text ends in '!'.
const char* const NO_SSH = "No SSH tool specified.\r\nCheck 'Settings->User Settings' for settings";
const char* const NO_BROWSER = "No browser specified.\r\nCheck 'Settings->User Settings' for settings!";

// Names the templates use; each is a link to the recording stand-in.
const char* const PROGRAMS[] = {"xterm",      "x-www-browser", "konsole", "kfmclient", "gnome-terminal",
                                "gnome-open", "my-browser",    "my-ssh",  "sentinel"};

// The recording script is looked up under QTN_SOURCE_DIR, or under the working directory when that
// variable is unset.
std::string SourceDir() {
    const char* dir = std::getenv("QTN_SOURCE_DIR");
    return dir ? dir : ".";
}

// Returns full paths of entries ending in .args; the size check skips a file named only ".args". A
// directory that cannot be opened yields an empty list.
std::vector<std::string> RecordFiles(const std::string& dir) {
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".args") == 0) files.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    return files;
}

// One record of the stand-in: the path it was started as, then its arguments.
Args ReadRecord(const std::string& path) {
    // The bytes are split on NUL, and text after the last NUL is dropped, so each field counts
    // only if it ends in NUL. Example: "a\0b\0" gives {a, b}.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    const std::string bytes = s.str();
    Args args;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\0') continue;
        args.push_back(bytes.substr(start, i - start));
        start = i + 1;
    }
    return args;
}

// A main window with programs of the templates replaced by the recording stand-in
// (first on PATH) and devices appended by the test.
class Launching : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in place, so the templates are writable arrays that are copied
    // into the members afterwards.
    void SetUp() override {
        char binTmpl[] = "/tmp/qtn-launch-bin-XXXXXX";
        char recTmpl[] = "/tmp/qtn-launch-rec-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(binTmpl));
        ASSERT_NE(nullptr, mkdtemp(recTmpl));
        m_bin = binTmpl;
        m_records = recTmpl;
        const std::string recorder = SourceDir() + "/tests/support/record-args.sh";
        // The script must be executable before the links are made, so a missing script fails here
        // rather than as an absent record later.
        ASSERT_EQ(0, access(recorder.c_str(), X_OK)) << recorder;
        for (const char* name : PROGRAMS)
            ASSERT_EQ(0, symlink(recorder.c_str(), (m_bin + "/" + name).c_str())) << name;
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "/usr/bin:/bin";
        // Prepending the links directory puts the links ahead of any real program of the same
        // name. The old PATH is kept for TearDown, with /usr/bin:/bin used when PATH was unset.
        setenv("PATH", (m_bin + ":" + m_oldPath).c_str(), 1);
        setenv("QTN_RECORD_DIR", m_records.c_str(), 1);
    }
    void TearDown() override {
        // Zeroed so that no running-probe count carries over into the next test.
        qtnServiceThread::m_counter = 0;
        // The weak reference is null if the frame is already gone or Start was never called.
        if (frame) frame->Destroy();
        // Pumping events lets the frame's destruction finish before the environment is restored.
        qtntest::Pump();
        setenv("PATH", m_oldPath.c_str(), 1);
        unsetenv("QTN_RECORD_DIR");
        unsetenv("KDE_FULL_SESSION");
        unsetenv("GNOME_DESKTOP_SESSION_ID");
        // Records are removed first, then the links, then the two directories, because rmdir only
        // removes empty directories.
        for (const std::string& f : RecordFiles(m_records)) unlink(f.c_str());
        for (const char* name : PROGRAMS) unlink((m_bin + "/" + name).c_str());
        rmdir(m_records.c_str());
        rmdir(m_bin.c_str());
    }

    void Start(const std::string& settings = "") {
        // InitialSearch=0 keeps the frame from searching on start, so only the devices the test
        // appends are present.
        qtntest::WriteSettings("InitialSearch=0\n" + settings);
        frame = new frame_qtn_lan_status(nullptr);
        frame->Show();
        qtntest::Pump();
    }
    // Appends a device as a search or the device file would; returns its index.
    int AddDevice(const wxString& address) {
        QTN_DEVICE* device = qtn::CreateQtnDevice();
        device->m_address = address;
        frame->m_devices.Add(device);
        return static_cast<int>(frame->m_devices.GetCount()) - 1;
    }
    // Calls the handler directly, with the device index in m_selectedItem and the action as the
    // menu event id. This bypasses both the menus and the list selection.
    void Run(int device, int action) {
        frame->m_selectedItem = device;
        wxCommandEvent ev(wxEVT_MENU, action);
        ev.SetEventObject(frame);
        frame->OnTryConnectRemoteDisplay(ev);
    }
    // The one program started since the last call: its name and arguments.
    Args NextLaunch() {
        std::vector<std::string> files;
        // Polls until at least one record appears, because the program starts asynchronously and
        // may not have written its record yet. On timeout the expectation fails and an empty list
        // is returned.
        EXPECT_TRUE(qtntest::WaitFor([&] {
            files = RecordFiles(m_records);
            return !files.empty();
        }));
        if (files.empty()) return {};
        // Two or more files mean more than one program ran. All of them are deleted anyway, so the
        // next call starts from an empty directory.
        EXPECT_EQ(1u, files.size());
        Args args = ReadRecord(files[0]);
        for (const std::string& f : files) unlink(f.c_str());
        if (args.empty()) return args;
        // The program was found through PATH, under the name the command line gives.
        const std::string prefix = m_bin + "/";
        // rfind(prefix, 0) works as a starts-with test: it returns 0 only when argv[0] begins with
        // the links directory.
        EXPECT_EQ(0u, args[0].rfind(prefix, 0)) << args[0];
        // Keeps only the base name, so a path ending in /my-ssh becomes my-ssh and compares
        // directly with the program names in the templates.
        args[0] = args[0].substr(args[0].rfind('/') + 1);
        return args;
    }
    // Nothing was started: a program started now is the first and only one recorded.
    void ExpectNothingStarted() {
        // Starts the sentinel link directly. If an earlier launch had left a record, two files
        // would be found or the name would not match, and the check fails.
        ASSERT_GT(wxExecute("sentinel", wxEXEC_ASYNC), 0);
        EXPECT_EQ(Args{"sentinel"}, NextLaunch());
    }

    // The weak reference becomes null when wx destroys the frame, so the tests and TearDown can
    // tell whether the frame still exists.
    wxWeakRef<frame_qtn_lan_status> frame;
    std::string m_bin, m_records, m_oldPath;
};

// One case holds the action id, both templates, the user name, the device address and the expected
// argument list after base-name trimming.
struct CommandCase {
    const char* what;
    int action;
    const char* sshTemplate;
    const char* browserTemplate;
    const char* user;
    const char* host;
    Args expected;
};

}  // namespace

TEST_F(Launching, TemplatesGiveTheirArgumentLists) {
    Start();
    const CommandCase cases[] = {
        {"address moved to the end", ID_CONNECT_HTTPS, "", "my-browser [url] --new-window", "root", "127.0.0.2",
         {"my-browser", "--new-window", "https://127.0.0.2"}},
        {"plain http", ID_CONNECT_HTTP, "", "my-browser [url]", "root", "127.0.0.2",
         {"my-browser", "http://127.0.0.2"}},
        {"template without [url]", ID_CONNECT_HTTP, "", "my-browser", "root", "127.0.0.2", {"my-browser"}},
        {"[user] twice", ID_CONNECT_SSH, "my-ssh -l [user] [user]@[host]", "", "op", "chronex-1.local",
         {"my-ssh", "-l", "op", "op@chronex-1.local"}},
        {"ssh template without placeholders", ID_CONNECT_SSH, "my-ssh", "", "root", "127.0.0.2", {"my-ssh"}},
        {"empty user name", ID_CONNECT_SSH, "xterm -e \"ssh [user]@[host]\"", "", "", "127.0.0.3",
         {"xterm", "-e", "ssh @127.0.0.3"}},
        // No shell between: its characters in a template reach the program as they are.
        {"no shell", ID_CONNECT_HTTP, "", "my-browser $HOME;x *|y [url]", "root", "127.0.0.2",
         {"my-browser", "$HOME;x", "*|y", "http://127.0.0.2"}},
        {"ipv6 address in a url", ID_CONNECT_HTTPS, "", "my-browser [url]", "root", "::1",
         {"my-browser", "https://[::1]"}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int device = AddDevice(c.host);
        frame->m_sshToolPath = c.sshTemplate;
        frame->m_browserToolPath = c.browserTemplate;
        frame->m_sshUsername = c.user;
        Run(device, c.action);
        EXPECT_EQ(c.expected, NextLaunch());
    }
}

// Setting one desktop variable before LoadUserConfiguration selects that desktop's default
// templates. The variable is unset right after the reload, so the next case sees only its own
// variable. The expected lists use root even though the settings file names someone.
TEST_F(Launching, DesktopDefaultsFromTheSettingsFile) {
    struct Case {
        const char* variable;  // nullptr: the generic desktop
        int action;
        Args expected;
    };
    const Case cases[] = {
        {nullptr, ID_CONNECT_SSH, {"xterm", "-e", "ssh root@127.0.0.2"}},
        {nullptr, ID_CONNECT_HTTP, {"x-www-browser", "http://127.0.0.2"}},
        {"KDE_FULL_SESSION", ID_CONNECT_SSH, {"konsole", "--noclose", "-e", "/bin/sh", "-c", "ssh root@127.0.0.2"}},
        {"KDE_FULL_SESSION", ID_CONNECT_HTTPS, {"kfmclient", "https://127.0.0.2"}},
        {"GNOME_DESKTOP_SESSION_ID", ID_CONNECT_SSH,
         {"gnome-terminal", "-x", "/bin/bash", "-c", "ssh root@127.0.0.2"}},
        {"GNOME_DESKTOP_SESSION_ID", ID_CONNECT_HTTP, {"gnome-open", "http://127.0.0.2"}},
    };
    // A user name in the file is not used while the defaults are on.
    Start("UseDefaults=1\nSSHUsername=someone\n");
    const int device = AddDevice("127.0.0.2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "generic");
        if (c.variable) setenv(c.variable, "1", 1);
        frame->LoadUserConfiguration();
        if (c.variable) unsetenv(c.variable);
        Run(device, c.action);
        EXPECT_EQ(c.expected, NextLaunch());
    }
}

// With defaults off and both templates empty, each action shows its notice and starts nothing.
// wxTEST_DIALOG fails if a different dialog appears or none does.
TEST_F(Launching, EmptyTemplatesShowTheirNotice) {
    Start("UseDefaults=0\nSSHToolPath=\nBrowserToolPath=\n");
    ASSERT_TRUE(frame->m_sshToolPath.empty());
    const int device = AddDevice("127.0.0.2");
    wxTEST_DIALOG(Run(device, ID_CONNECT_SSH), ExpectInfo(NO_SSH));
    wxTEST_DIALOG(Run(device, ID_CONNECT_HTTP), ExpectInfo(NO_BROWSER));
    wxTEST_DIALOG(Run(device, ID_CONNECT_HTTPS), ExpectInfo(NO_BROWSER));
    ExpectNothingStarted();
}

// Each address holds shell syntax, an option-like value, a space or a slash. Every one must be
// refused with an error for all three actions. The marker file in the records directory must not
// exist afterwards, showing that no command inside an address was run.
TEST_F(Launching, HostileAddressesAreRefusedAndNothingStarts) {
    Start();
    const std::string marker = m_records + "/pwned";
    const std::string hostile[] = {
        "127.0.0.2;touch " + marker,
        "$(touch " + marker + ")",
        "127.0.0.2\" \"-oProxyCommand=touch " + marker,
        "-oProxyCommand=touch",
        "127.0.0.2 extra",
        "n/a",
    };
    // The SSH template wraps the command in /bin/sh -c, so an address that got through would be
    // interpreted by a shell.
    frame->m_sshToolPath = "konsole --noclose -e /bin/sh -c \"ssh [user]@[host]\"";
    frame->m_browserToolPath = "my-browser [url]";
    frame->m_sshUsername = "root";
    for (const std::string& host : hostile) {
        SCOPED_TRACE(host);
        const int device = AddDevice(wxString::FromUTF8(host));
        for (int action : {ID_CONNECT_SSH, ID_CONNECT_HTTP, ID_CONNECT_HTTPS})
            wxTEST_DIALOG(Run(device, action), ExpectError("Invalid host address: " + wxString::FromUTF8(host)));
    }
    ExpectNothingStarted();
    EXPECT_NE(0, access(marker.c_str(), F_OK));
}

// A user name from the settings file that contains ';' is refused for SSH only. The HTTP launch
// afterwards still runs, because the url carries no user part.
TEST_F(Launching, HostileUserNameFromTheSettingsIsRefused) {
    Start("UseDefaults=0\nSSHToolPath=xterm -e \"ssh [user]@[host]\"\nSSHUsername=x;id\n");
    ASSERT_EQ("x;id", frame->m_sshUsername);
    const int device = AddDevice("127.0.0.2");
    wxTEST_DIALOG(Run(device, ID_CONNECT_SSH), ExpectError("Invalid SSH user name: x;id"));
    ExpectNothingStarted();
    // The browser does not use the user name.
    frame->m_browserToolPath = "my-browser [url]";
    Run(device, ID_CONNECT_HTTP);
    EXPECT_EQ((Args{"my-browser", "http://127.0.0.2"}), NextLaunch());
}

// Action codes other than the three connect ids, the remote-display and attention ids among them,
// start nothing and show no dialog.
TEST_F(Launching, OtherCodesAndNoDeviceStartNothing) {
    Start();
    frame->m_sshToolPath = "my-ssh [host]";
    frame->m_browserToolPath = "my-browser [url]";
    const int device = AddDevice("127.0.0.2");
    // The remote client opens for 8 and 16; no program and no message either way.
    const int codes[] = {0, 3, 5, 32, 64, -1, ID_CONNECT_REMOTE_DISPLAY, ID_INVOKE_ATTENTION};
    for (int action : codes) Run(device, action);
    // No device at the index: a stale one after a deletion, or none chosen.
    for (int index : {-1, device + 1}) Run(index, ID_CONNECT_SSH);
    ExpectNothingStarted();
}

// With LeftDBClick=1, activating a list row sets m_selectedItem to that row and runs SSH for it,
// even though the device's m_services is 0.
TEST_F(Launching, DoubleClickRunsTheStoredActionEvenWithoutAProbeResult) {
    Start("LeftDBClick=1\n");
    frame->m_sshToolPath = "my-ssh [user]@[host]";
    frame->m_sshUsername = "root";
    AddDevice("127.0.0.5");
    AddDevice("127.0.0.6");
    // Fills the list control from m_devices with nothing filtered out, so that row 1 exists to
    // activate.
    frame->ShowQTN_SERVICE_RESULT(frame->m_devices, FILTER_SHOW_ALL);
    ASSERT_EQ(2, frame->m_deviceList->GetItemCount());
    ASSERT_EQ(0u, frame->m_devices[1]->m_services);
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, ID_DEVICE_LIST);
    activate.SetEventObject(frame->m_deviceList);
    activate.m_itemIndex = 1;
    // The event is sent through the list's own handler, so it reaches the frame the way a real
    // double click would.
    frame->m_deviceList->GetEventHandler()->ProcessEvent(activate);
    EXPECT_EQ(1, frame->m_selectedItem);
    EXPECT_EQ((Args{"my-ssh", "root@127.0.0.6"}), NextLaunch());
}
