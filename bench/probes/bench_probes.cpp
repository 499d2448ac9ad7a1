// Reachability probes of N devices, from the first connect to the last result event the
// main window handles, against nmap -sT -Pn over the same addresses and ports in the same
// run; and the time to rebuild the device list with 1000 devices against a plain list
// control given the same rows.
//
// The devices: simulated ones on loopback (half with SSH, HTTP, HTTPS and the remote
// display open, half with HTTPS only), once with one in ten replaced by silent hosts of
// 198.18.0.0/15 behind a veth pair, whose connects time out, and once without them.
//
// Usage: bench_probes SIMULATOR [REPETITIONS] [COMMAND-TO-PRINT]
// Inside a private network namespace (root) and with a display: see run.sh.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/init.h>
#include <wx/listctrl.h>

#include "app/frame_qtn_lan_status.h"
#include "devices/manual.h"
#include "monitor/service_thread_ui.h"
#include "tests/net/child_process.h"

namespace {

// OnInit does nothing, so wxEntryStart brings up the toolkit without a window of its own; main
// creates the frame itself.
class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Upper median of a sorted copy: {1,2,3,4} gives 3, and an empty vector gives 0. Failed rounds
// enter as -1 and are counted too.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <typename Pred>
bool RunUntil(Pred pred, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (!pred()) {
        if (Clock::now() > end) return false;
        if (loop)
            loop->DispatchTimeout(1);
        else
            wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
    }
    return true;
}

// True only for exit status 0, so a shell that cannot start also counts as failure.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string SimAddress(size_t i) { return "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(2 + i % 250); }
std::string SilentAddress(size_t i) { return "198.18." + std::to_string(1 + i / 250) + "." + std::to_string(2 + i % 250); }

// One benchmark population: addresses and expected masks as parallel vectors, plus the simulator
// config text for the simulated part.
struct DeviceSet {
    std::vector<std::string> addresses;
    std::vector<wxUint32> expected;  // mask each address should get
    std::string simConfig;
};

DeviceSet MakeSet(size_t n, bool withSilent) {
    DeviceSet set;
    // A tenth of the devices but at least one: n=10 gives 1 and n=250 gives 25, which matches the
    // 25 neighbours main makes.
    const size_t silent = withSilent ? std::max<size_t>(1, n / 10) : 0;
    // Simulated devices take the first n - silent slots. Even indexes open all four ports and
    // expect 15; odd indexes open HTTPS only and expect 4.
    for (size_t i = 0; i + silent < n; ++i) {
        const bool open = i % 2 == 0;
        set.addresses.push_back(SimAddress(i));
        set.expected.push_back(open ? 15u : 4u);
        set.simConfig += "[device]\naddress = " + SimAddress(i) + "\nports = " + (open ? "22 80 443 display" : "443") +
                         "\ndisplay_port = 10000\n";
    }
    // Silent hosts come last and start again from index 0 in their own range. Nothing answers
    // them, so 0 is expected.
    for (size_t i = 0; i < silent; ++i) {
        set.addresses.push_back(SilentAddress(i));
        set.expected.push_back(0);
    }
    return set;
}

bool MakeSilentHosts(size_t count) {
    if (!Shell("ip link add qtnb0 type veth peer name qtnb1 && ip link set qtnb0 up && ip link set qtnb1 up && "
               "ip addr add 198.18.0.1/15 dev qtnb0"))
        return false;
    // Permanent neighbour entries skip address resolution, so connects are actually sent and then
    // wait for the timeout.
    for (size_t i = 0; i < count; ++i) {
        char mac[32];
        // The MAC is built from the index: i=25 gives 02:00:00:00:00:19.
        std::snprintf(mac, sizeof mac, "02:00:00:00:%02zx:%02zx", (i >> 8) & 0xff, i & 0xff);
        if (!Shell("ip neigh replace " + SilentAddress(i) + " lladdr " + mac + " dev qtnb0 nud permanent")) return false;
    }
    return true;
}

// One probe round from the window: every device added as the device file adds them.
double ProbeRound(frame_qtn_lan_status* f, const DeviceSet& set, size_t& correct) {
    // Starts each round with no devices. The mask check below compares m_devices[i] with
    // set.expected[i] by index.
    f->ClearDeviceArray(false);
    size_t results = 0;
    // Counts each reachability result and skips it on, so the frame's own handler still updates
    // the row.
    auto count = [&results](wxCommandEvent& e) {
        ++results;
        e.Skip();
    };
    f->Bind(wxEVT_BUTTON, count, ID_UPDATE_ITEM_REACHABLE);
    const wxString text = qtn::ManualDescriptionText("10000");
    // The timing includes the add calls, which start the probes.
    const auto t0 = Clock::now();
    for (const std::string& a : set.addresses) f->AddChronexToResult(a, text, true);
    const bool done = RunUntil([&] { return results == set.addresses.size(); }, 120000);
    const auto t1 = Clock::now();
    f->Unbind(wxEVT_BUTTON, count, ID_UPDATE_ITEM_REACHABLE);
    // Waits for qtnServiceThread::m_counter to reach 0 even after a timeout, so masks are read and
    // the next round starts with no workers left.
    RunUntil([] { return qtnServiceThread::m_counter == 0; }, 120000);
    correct = 0;
    for (size_t i = 0; i < set.addresses.size(); ++i) {
        // Locked per element because m_devices is guarded by m_devicesLock.
        wxCriticalSectionLocker lock(f->m_devicesLock);
        if (f->m_devices[i]->m_services == set.expected[i]) ++correct;
    }
    // -1 marks a round that hit the 120 s limit.
    return done ? Ms(t1 - t0) : -1;
}

double NmapRound(const std::string& listFile) {
    const auto t0 = Clock::now();
    // Same four ports, no host discovery (-Pn) and no DNS (-n), output discarded. Only the elapsed
    // time counts, or -1 on a non-zero exit.
    const bool ok = Shell("nmap -sT -Pn -n -p 22,80,443,10000 -iL " + listFile + " -oN /dev/null >/dev/null 2>&1");
    const auto t1 = Clock::now();
    return ok ? Ms(t1 - t0) : -1;
}

// The list rebuild with 1000 devices, and a plain report list filled with the same rows.
void RebuildBench(frame_qtn_lan_status* f, int reps) {
    f->ClearDeviceArray(false);
    {
        wxCriticalSectionLocker lock(f->m_devicesLock);
        // 1000 records are filled directly, without probing. Odd indexes get mask 9 and even ones
        // 0, so both reachable images appear, and image ids cycle through 0-6.
        for (int i = 0; i < 1000; ++i) {
            QTN_DEVICE* d = new QTN_DEVICE();
            d->m_address = SilentAddress(size_t(i));
            d->m_model = i % 3 ? "Orca 2" : "Lynx 4";
            d->m_location = "Rack " + std::to_string(i);
            d->m_imageId = i % 7;
            d->m_services = i % 2 ? 9 : 0;
            f->m_devices.Add(d);
        }
    }
    // The comparison control gets the frame's image list and the same three columns, filled with
    // the text and the non-zero-mask image rule the frame uses.
    wxListCtrl* plain = new wxListCtrl(f, wxID_ANY, wxDefaultPosition, wxSize(800, 300), wxLC_REPORT);
    plain->SetImageList(f->m_smallImages, wxIMAGE_LIST_SMALL);
    plain->InsertColumn(0, "", wxLIST_FORMAT_LEFT, 400);
    plain->InsertColumn(1, "Reachable", wxLIST_FORMAT_LEFT, 200);
    plain->InsertColumn(2, "Location", wxLIST_FORMAT_LEFT, 200);
    std::vector<double> ours, peer;
    for (int r = 0; r < reps; ++r) {
        auto t0 = Clock::now();
        // Times the frame's full rebuild of its list from m_devices with no filtering.
        f->ShowQTN_SERVICE_RESULT(f->m_devices, FILTER_SHOW_ALL);
        auto t1 = Clock::now();
        ours.push_back(Ms(t1 - t0));
        t0 = Clock::now();
        // Freeze holds off repainting until Thaw, so the plain control is timed with one redraw
        // per rebuild.
        plain->Freeze();
        plain->DeleteAllItems();
        for (size_t i = 0; i < f->m_devices.GetCount(); ++i) {
            const QTN_DEVICE* d = f->m_devices[i];
            const long row = plain->InsertItem(long(i), d->m_address + " " + d->m_model, d->m_imageId);
            plain->SetItem(row, 1, d->m_address, d->m_services ? 7 : 8);
            plain->SetItem(row, 2, d->m_location);
        }
        plain->Thaw();
        t1 = Clock::now();
        peer.push_back(Ms(t1 - t0));
        // Lets pending paint and other events run between repetitions so that they fall outside
        // both timings.
        wxTheApp->Yield(true);
    }
    std::printf("list rebuild, 1000 devices: ours %.2f ms, plain list control %.2f ms, ratio %.2f (median of %d)\n",
                Median(ours), Median(peer), Median(ours) / Median(peer), reps);
    plain->Destroy();
    // Leaves the frame empty again for the final thread wait and Destroy.
    f->ClearDeviceArray(false);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_probes SIMULATOR [REPETITIONS] [COMMAND-TO-PRINT]\n");
        return 2;
    }
    const std::string sim = argv[1];
    // Defaults to 3 rounds, and no fewer than 1.
    const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string command = argc > 3 ? argv[3] : "";

    qtntest::TempDir home;
    // Points HOME at a temporary directory so the settings file written next is the one found
    // there. FindProtocolsSocketTimeout=2 is the 2 s probe timeout the header line reports.
    setenv("HOME", home.Path().c_str(), 1);
    qtntest::WriteTextFile(home.File(".chronex-discovery.conf"),
                           "FirstBoot=1\nInitialSearch=0\nFindProtocolsSocketTimeout=2\n");
    // The instance must exist before wxEntryStart, which gets only argv[0] so the benchmark's own
    // arguments stay out of the toolkit.
    wxApp::SetInstance(new BenchApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    wxTheApp->SetAppName("chronex-discovery");
    wxTheApp->CallOnInit();
    wxEventLoop loop;
    // An explicit active loop lets RunUntil dispatch with a 1 ms timeout instead of falling back
    // to Yield.
    wxEventLoopBase::SetActive(&loop);

    const size_t sizes[] = {10, 100, 250};
    // Made once, for the largest silent count (25 at N=250), which is enough for every smaller
    // set.
    if (!MakeSilentHosts(25)) {
        std::fprintf(stderr, "cannot make the silent hosts (root, inside a namespace?)\n");
        return 1;
    }
    // One frame serves every size and both populations; ProbeRound clears it each time.
    auto* f = new frame_qtn_lan_status(nullptr);
    std::printf("probe timeout 2 s; ports 22, 80, 443, 10000; median of %d rounds each\n", reps);
    for (const bool withSilent : {true, false}) {
        std::printf(withSilent ? "with silent hosts (one in ten):\n" : "simulated devices only:\n");
        for (size_t n : sizes) {
            const DeviceSet set = MakeSet(n, withSilent);
            qtntest::WriteTextFile(home.File("sim.conf"), set.simConfig);
            std::string list;
            for (const std::string& a : set.addresses) list += a + "\n";
            qtntest::WriteTextFile(home.File("targets.txt"), list);
            qtntest::ChildProcess simulator;
            std::string error;
            // Each size gets its own simulator with that size's config and no mDNS.
            if (!simulator.Start({sim, "--no-mdns", "--config", home.File("sim.conf")}, "ready", 20000, error)) {
                std::fprintf(stderr, "simulator: %s\n", error.c_str());
                return 1;
            }
            std::vector<double> ours, nmap;
            size_t correct = 0;
            // Our round and nmap alternate so both run under the same conditions. correct holds
            // only the last round's count.
            for (int r = 0; r < reps; ++r) {
                ours.push_back(ProbeRound(f, set, correct));
                nmap.push_back(NmapRound(home.File("targets.txt")));
            }
            const double o = Median(ours), p = Median(nmap);
            // The ratio is 0 when the nmap median is not positive, for example when nmap failed.
            std::printf("  N=%3zu: ours %8.1f ms, nmap -sT %8.1f ms, ratio %.2f; masks right %zu/%zu\n", n, o, p,
                        p > 0 ? o / p : 0.0, correct, n);
            std::fflush(stdout);
        }
    }
    RebuildBench(f, 10);
    // No probe worker may still be running when the frame is destroyed.
    RunUntil([] { return qtnServiceThread::m_counter == 0; }, 120000);
    f->Destroy();
    wxTheApp->Yield(true);
    if (!command.empty()) std::printf("reproduce: %s\n", command.c_str());
    // Clears the pointer to the stack loop before toolkit cleanup.
    wxEventLoopBase::SetActive(nullptr);
    wxEntryCleanup();
    return 0;
}
