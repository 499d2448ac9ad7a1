// Key press to display update in the remote client window, against the simulator on
// loopback. Each press goes in as the character event the key-capture field gets from the
// keyboard; the round trip ends when the window's display text has changed to the device's
// answer. The simulator logs, for each key packet, the time from reading it to writing
// its answer; the ratio of the two medians is the client's share of what a user waits for.
//
// Usage: bench_remote_roundtrip SIMULATOR [PRESSES] [COMMAND-TO-PRINT]   (needs a display)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/socket.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "remote/remote_client_ui.h"
#include "tests/net/child_process.h"

namespace {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(p * double(v.size())));
    return v[std::min(v.size() - 1, rank ? rank - 1 : 0)];
}

// Runs the event loop until pred() holds; false after the deadline.
template <typename Pred>
bool RunUntil(wxEventLoopBase& loop, Pred pred, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (Clock::now() > end) return false;
        loop.DispatchTimeout(1);
        wxTheApp->ProcessPendingEvents();
    }
    return true;
}

std::string LoopbackAddress() {
    const unsigned pid = unsigned(getpid());
    return "127." + std::to_string(100 + (pid >> 8) % 100) + "." + std::to_string(pid & 255) + ".2";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SIMULATOR [PRESSES] [COMMAND]\n", argv[0]);
        return 2;
    }
    const std::string simulator = argv[1];
    const int presses = argc > 2 ? std::max(10, std::atoi(argv[2])) : 1000;
    const std::string command = argc > 3 ? argv[3] : std::string(argv[0]) + " " + simulator;
    const int warmup = std::min(50, presses / 10);

    qtntest::TempDir dir;
    const std::string log = dir.File("display.log");
    const std::string address = LoopbackAddress();
    qtntest::WriteTextFile(dir.File("sim.conf"), "[device]\naddress = " + address +
                                                     "\nports = display\ndisplay_port = 10000\ndisplay.log = " + log + "\n");
    qtntest::ChildProcess sim;
    std::string error;
    if (!sim.Start({simulator, "--no-mdns", "--config", dir.File("sim.conf")}, "ready", 10000, error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return 1;
    }

    wxApp::SetInstance(new BenchApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 2;
    }
    wxTheApp->SetAppName("chronex-discovery");
    wxTheApp->CallOnInit();
    wxSocketBase::Initialize();
    int rc = 0;
    {
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        auto* client = new QualternFPCRemoteClient(nullptr);
        client->Show();
        client->m_autoupdateTimer->Stop();  // only key presses ask for the display
        client->m_hostCtrl->SetValue(address);
        wxCommandEvent connect(wxEVT_BUTTON, ID_CONNECT_BUTTON);
        connect.SetEventObject(client->FindWindow(ID_CONNECT_BUTTON));
        client->FindWindow(ID_CONNECT_BUTTON)->ProcessWindowEvent(connect);
        if (!RunUntil(loop, [&] { return !client->m_displayText->GetLabelText().empty(); }, 5000)) {
            std::fprintf(stderr, "no display after login\n");
            return 1;
        }
        std::vector<double> roundTrips;
        for (int i = 0; i < presses + warmup; ++i) {
            const wxString before = client->m_displayText->GetLabelText();
            wxKeyEvent key(wxEVT_CHAR);
            key.m_keyCode = i % 2 ? WXK_UP : WXK_DOWN;  // the menu changes with every press
            key.SetEventObject(client->m_keyCtrl);
            const auto start = Clock::now();
            client->m_keyCtrl->ProcessWindowEvent(key);
            if (!RunUntil(loop, [&] { return client->m_displayText->GetLabelText() != before; }, 5000)) {
                std::fprintf(stderr, "no display change after press %d\n", i);
                rc = 1;
                break;
            }
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            if (i >= warmup) roundTrips.push_back(us);
        }
        client->Destroy();
        RunUntil(loop, [] { return wxTopLevelWindows.empty(); }, 2000);

        // The simulator's own share: "answered key K in N ns", one per key packet.
        std::vector<double> answers;
        for (const std::string& line : qtntest::ReadLines(log)) {
            const std::vector<std::string> w = qtntest::Split(line);
            if (w.size() == 10 && w[4] == "answered" && w[5] == "key") answers.push_back(std::stod(w[8]) / 1000.0);
        }
        // The first answer is the display request after login, then the warm-up presses.
        if (answers.size() > size_t(warmup) + 1) answers.erase(answers.begin(), answers.begin() + warmup + 1);

        if (rc == 0 && !roundTrips.empty() && !answers.empty()) {
            const double m = Percentile(roundTrips, 0.5), p99 = Percentile(roundTrips, 0.99);
            const double sm = Percentile(answers, 0.5), sp99 = Percentile(answers, 0.99);
            std::printf("remote client key press to display update, %zu presses over loopback\n", roundTrips.size());
            std::printf("  client round trip      median %9.1f us   p99 %9.1f us\n", m, p99);
            std::printf("  simulator answer time  median %9.1f us   p99 %9.1f us   (%zu answers)\n", sm, sp99,
                        answers.size());
            std::printf("  ratio round trip / simulator answer: median %.1fx, p99 %.1fx\n", m / sm, p99 / sp99);
            std::printf("reproduce: %s\n", command.c_str());
        } else if (rc == 0) {
            std::fprintf(stderr, "no figures (simulator log: %zu answers)\n", answers.size());
            rc = 1;
        }
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
