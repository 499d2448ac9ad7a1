// main() of every window test: the toolkit without a main window, asserts turned into
// test failures, and a last-resort dialog hook so that no dialog ever waits for a person.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/socket.h>
#include <wx/utils.h>

#include "tests/support/gui_harness.h"

namespace {

// Application object with nothing to set up: OnInit succeeds without creating a window, so the
// only windows are those a test creates itself.
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Registered first, so it runs after any wxTEST_DIALOG hook that did not claim the dialog.
class UnexpectedDialogHook : public wxModalDialogHook {
protected:
    // Cancels any dialog that reaches it, so the modal call returns at once and the test goes on
    // with a recorded failure instead of waiting.
    int Enter(wxDialog* dlg) override {
        wxString what = dlg->GetTitle();
        if (auto* msg = dynamic_cast<wxMessageDialog*>(dlg)) what = msg->GetMessage();
        ADD_FAILURE() << "unexpected modal dialog: " << what.utf8_string();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void AssertToFailure(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
    // The failure is reported at the assert's own file and line, so it points into the code that
    // asserted rather than into this handler.
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assert in " << func.utf8_string() << ": " << cond.utf8_string() << " " << msg.utf8_string();
}

// Appended to the test listeners in main; before every test it points HOME at a new empty
// directory, so settings written by one test never reach the next.
class HomeReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { qtntest::FreshHome(); }
};

}  // namespace

namespace qtntest {

// Runs three rounds because handlers run in one round may queue further events; the wxTheApp check
// lets it be called when no application object exists.
void Pump() {
    for (int i = 0; i < 3; ++i) {
        if (wxTheApp) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
        }
    }
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    const wxLongLong deadline = wxGetLocalTimeMillis() + timeoutMs;
    while (!pred()) {
        // Past the deadline the predicate is asked once more, so a condition that became true
        // during the last pump still counts.
        if (wxGetLocalTimeMillis() > deadline) return pred();
        Pump();
        wxMilliSleep(5);
    }
    return true;
}

static std::string g_home;

std::string FreshHome() {
    char tmpl[] = "/tmp/qtn-home-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    // If mkdtemp fails, the home falls back to /tmp, which is neither fresh nor empty.
    g_home = dir ? dir : "/tmp";
    setenv("HOME", g_home.c_str(), 1);
    return g_home;
}

std::string HomePath(const std::string& name) { return g_home + "/" + name; }

void WriteSettings(const std::string& extraLines) {
    std::ofstream f(HomePath(".chronex-discovery.conf"));
    f << "FirstBoot=1\n" << extraLines;
}

std::string SimulatorPath() {
    const char* p = std::getenv("CHRONEX_SIM");
    return p ? p : "chronex-sim";
}

}  // namespace qtntest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qtntest::FreshHome();
    unsetenv("KDE_FULL_SESSION");
    unsetenv("GNOME_DESKTOP_SESSION_ID");

    wxApp::SetInstance(new TestApp);
    // The settings and device file names come from the application name.
    wxTheApp->SetAppName("chronex-discovery");
    // wxEntryStart uses the instance set above; when it fails the run ends with exit code 2 before
    // any test runs.
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 2;
    }
    wxTheApp->SetAppName("chronex-discovery");
    wxTheApp->CallOnInit();
    wxSetAssertHandler(AssertToFailure);
    wxSocketBase::Initialize();
    wxInitAllImageHandlers();
    UnexpectedDialogHook lastResort;
    lastResort.Register();
    ::testing::UnitTest::GetInstance()->listeners().Append(new HomeReset);

    const int rc = RUN_ALL_TESTS();

    // The hook is unregistered before wxEntryCleanup, while the toolkit it is registered with
    // still exists.
    lastResort.Unregister();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
