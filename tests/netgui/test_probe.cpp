// Reachability probes against the simulator and against silent hosts, inside the
// namespace; and the rule that no record goes while probes still hold it.
#include "tests/netgui/netgui_support.h"

#include <algorithm>

#include <wx/timer.h>

using namespace qtntest;
using V = std::vector<std::string>;

namespace {

const std::string SETTINGS = "InitialSearch=0\nLeftDBClick=3\nFindServicesSocketTimeout=1\nFindProtocolsSocketTimeout=1\n";
const std::string BUSY = "Threads are still running!\n\rPlease wait some seconds...";

wxString E(const wxString& body) { return wxString(wxUniChar(static_cast<unsigned>(body.length())), 1) + body; }

// The connect entries of a device's pop-up menu.
V ConnectEntries(frame_qtn_lan_status* f, const std::string& address) {
    V out;
    for (const std::string& e : MenuOf(f, address)) {
        const int id = std::atoi(e.c_str());
        if (id >= 1 && id <= 16) out.push_back(e);
    }
    return out;
}

}  // namespace

TEST(Probe, ServicesFoundPerDevice) {
    struct Case {
        const char* address;
        const char* ports;       // what the simulated device listens on
        const char* displayPort;
        wxUint32 mask;
        V entries;
    };
    const std::vector<Case> cases = {
        {"127.0.0.2", "443", "10000", 4, {"4:Connect via HTTPS"}},
        {"127.0.0.3", "", "10000", 0, {}},
        {"127.0.0.4", "display", "10000", 8, {"8:Connect via Qualtern Remote Display", "16:Invoke attention"}},
        {"127.0.0.5", "22 80 443 display", "4000", 15,
         {"1:Connect via SSH", "2:Connect via HTTP", "4:Connect via HTTPS", "8:Connect via Qualtern Remote Display",
          "16:Invoke attention"}},
        {"127.0.0.6", "22 display", "10000", 9,
         {"1:Connect via SSH", "8:Connect via Qualtern Remote Display", "16:Invoke attention"}},
    };
    std::string config;
    for (const auto& c : cases) config += SimDevice(c.address, "Orca 2", "Lab", c.ports, c.displayPort);
    Sim sim(config);
    ASSERT_TRUE(sim.Ok());
    auto* f = OpenFrame(SETTINGS);
    Search(f);
    ASSERT_EQ(cases.size(), f->m_devices.GetCount());
    ASSERT_TRUE(SettleProbes());
    for (const auto& c : cases) {
        EXPECT_EQ(c.mask, Mask(f, c.address)) << c.address;
        EXPECT_EQ(c.mask ? IMAGE_GREEN_DOT : IMAGE_RED_DOT, DotOf(f, c.address)) << c.address;
        EXPECT_EQ(c.entries, ConnectEntries(f, c.address)) << c.address;
    }
    CloseFrame(f);
}

// The remote display port comes from the device's text: its leading number, or no probe.
TEST(Probe, RemoteDisplayPortText) {
    Sim sim(SimDevice("127.0.0.2", "Orca 2", "Lab", "display", "4000") +
            SimDevice("127.0.0.3", "Orca 2", "Lab", "display", "10000") +
            SimDevice("127.0.0.4", "Orca 2", "Lab", "display", "4464"));
    ASSERT_TRUE(sim.Ok());
    const std::string file = "DEVICE 127.0.0.2=" + E("Remote Display Port= 4000abc").utf8_string() + "\n" +
                             "DEVICE 127.0.0.3=" + E("Remote Display Port=n/a").utf8_string() + "\n" +
                             "DEVICE 127.0.0.4=" + E("Remote Display Port=70000").utf8_string() + "\n";
    WriteHomeFile(DEVICE_FILE, file);
    auto* f = OpenFrame(SETTINGS);
    ASSERT_TRUE(SettleProbes());
    EXPECT_EQ(8u, Mask(f, "127.0.0.2")) << "leading number of the text";
    EXPECT_EQ(0u, Mask(f, "127.0.0.3")) << "no number, no probe of 10000";
    EXPECT_EQ(8u, Mask(f, "127.0.0.4")) << "70000 cut to 16 bits is 4464";
    CloseFrame(f);
}

TEST(Probe, SilentHostsKeepTheWindowOpenUntilTheirProbesEnd) {
    ASSERT_TRUE(MakeSilentHosts({"198.18.0.7"}));
    WriteHomeFile(DEVICE_FILE, "DEVICE 198.18.0.7=\n");
    auto* f = OpenFrame(SETTINGS);
    ASSERT_EQ(1, qtnServiceThread::m_counter);
    wxTEST_DIALOG(MenuCommand(f, wxID_EXIT), ExpectInfo(BUSY));
    EXPECT_NE(nullptr, wxTopLevelWindows.Find(f));
    ASSERT_TRUE(SettleProbes());
    EXPECT_EQ(0u, Mask(f, "198.18.0.7"));
    EXPECT_EQ(IMAGE_RED_DOT, DotOf(f, "198.18.0.7"));
    // Now the same command closes the window, and the file is written.
    MenuCommand(f, wxID_EXIT);
    EXPECT_TRUE(WaitFor([f] { return wxTopLevelWindows.Find(f) == nullptr; }));
    EXPECT_EQ((V{"198.18.0.7"}), FileAddresses());
}

// A probe writes only to the record it was started for: a pair of index and mask that
// no longer belong together gets nothing, nor does an index past the end.
TEST(Probe, ResultNeverLandsOnAnotherDevice) {
    Sim sim(SimDevice("127.0.0.2", "Orca 2", "Lab", "22 443 display") + SimDevice("127.0.0.3", "Lynx 4", "Lab", ""));
    ASSERT_TRUE(sim.Ok());
    auto* f = OpenFrame(SETTINGS);
    Hold(f, {{"127.0.0.2", "Orca 2", "Lab"}, {"127.0.0.3", "Lynx 4", "Lab"}});
    wxUint32 orphan = 0;
    f->UpdateItem(f, &f->m_devices[1]->m_services, 0, 1);  // index of the first, mask of the second
    f->UpdateItem(f, &orphan, 5, 1);                        // no device at that index
    f->UpdateItem(f, &orphan, 0, 1);                        // a mask that belongs to no record
    ASSERT_TRUE(SettleProbes());
    EXPECT_EQ(0u, Mask(f, "127.0.0.2"));
    EXPECT_EQ(0u, Mask(f, "127.0.0.3"));
    EXPECT_EQ(0u, orphan);
    // The matching pair does probe.
    f->UpdateItem(f, &f->m_devices[0]->m_services, 0, 1);
    ASSERT_TRUE(SettleProbes());
    EXPECT_EQ(5u, Mask(f, "127.0.0.2")) << "SSH and HTTPS; a held device has no remote display port";
    CloseFrame(f);
}

// Everything that removes records, tried while probes of silent hosts still run; what
// only adds or edits goes ahead. Built and run under ThreadSanitizer and AddressSanitizer.
TEST(Probe, DeleteAndSearchWhileProbing) {
    ASSERT_TRUE(MakeSilentHosts({"198.18.0.7", "198.18.0.8", "198.18.0.9"}));
    Sim sim(SimDevice("127.0.0.2", "Orca 2", "Lab", "443") + SimDevice("127.0.0.3", "Lynx 4", "Hall", "22"));
    ASSERT_TRUE(sim.Ok());
    WriteHomeFile(DEVICE_FILE, "DEVICE 198.18.0.7=\nDEVICE 127.0.0.3=\nDEVICE 198.18.0.8=\nDEVICE 198.18.0.9=\n");
    // The initial search meets the probes of the file's devices and is refused.
    frame_qtn_lan_status* f = nullptr;
    wxTEST_DIALOG(f = OpenFrame("InitialSearch=1\nLeftDBClick=3\nFindServicesSocketTimeout=1\nFindProtocolsSocketTimeout=1\n"),
                  ExpectInfo("Searching is in progress.Please wait some seconds..."));
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(4u, f->m_devices.GetCount());
    ASSERT_GT(qtnServiceThread::m_counter, 0);
    const std::vector<QTN_DEVICE*> records(f->m_devices.begin(), f->m_devices.end());
    const auto unchanged = [&] {
        return std::vector<QTN_DEVICE*>(f->m_devices.begin(), f->m_devices.end()) == records;
    };

    f->m_selectedItem = 0;
    wxTEST_DIALOG(PopupCommand(f, ID_DELETE_DEVICE_IN_VIEW), ExpectInfo(BUSY));
    EXPECT_TRUE(unchanged()) << "delete device in view";
    wxTEST_DIALOG(MenuCommand(f, ID_DELETE_ALL), ExpectInfo(BUSY));
    EXPECT_TRUE(unchanged()) << "delete all";
    wxTEST_DIALOG(MenuCommand(f, ID_DELETE_NO_PRESERVE), ExpectInfo(BUSY));
    EXPECT_TRUE(unchanged()) << "delete no preserve";
    wxTEST_DIALOG(Search(f), ExpectInfo("Searching is in progress.Please wait some seconds..."));
    EXPECT_TRUE(unchanged()) << "search";
    wxTimer timer(f, ID_REFRESH_TIMER);
    wxTimerEvent tick(timer);
    f->ProcessWindowEvent(tick);
    EXPECT_TRUE(unchanged()) << "automatic search";
    EXPECT_EQ(nullptr, FindDevice(f, "127.0.0.2")) << "the skipped turn found nothing";

    // Adding and editing go ahead while the probes run.
    f->m_selectedItem = 2;
    wxTEST_DIALOG(PopupCommand(f, ID_EDIT_DEVICE), ExpectEditDialog([](qtnDialogEditDevice* d) {
                      d->m_remotePortCtrl->ChangeValue("443");
                      d->m_locationCtrl->ChangeValue("Rack 9");
                      return wxID_SAVE;
                  }));
    EXPECT_EQ("443", f->m_devices[2]->m_remoteDisplayPort.utf8_string());
    wxTEST_DIALOG(PopupCommand(f, ID_ADD_DEVICE), ExpectTextEntry("127.0.0.2"),
                  ExpectInfo("Device is prebooked for saving to configuration"));
    ASSERT_EQ(5u, f->m_devices.GetCount());
    EXPECT_EQ(records[3], f->m_devices[3]);

    ASSERT_TRUE(SettleProbes());
    EXPECT_EQ(0u, Mask(f, "198.18.0.7"));
    EXPECT_EQ(1u, Mask(f, "127.0.0.3"));
    EXPECT_EQ(0u, Mask(f, "198.18.0.8"));
    EXPECT_EQ(0u, Mask(f, "198.18.0.9"));
    EXPECT_EQ(4u, Mask(f, "127.0.0.2"));
    EXPECT_EQ(IMAGE_GREEN_DOT, DotOf(f, "127.0.0.3"));
    EXPECT_EQ(IMAGE_GREEN_DOT, DotOf(f, "127.0.0.2"));

    // With the probes over, the removals run.
    f->m_selectedItem = 0;
    PopupCommand(f, ID_DELETE_DEVICE_IN_VIEW);
    EXPECT_EQ(nullptr, FindDevice(f, "198.18.0.7"));
    EXPECT_EQ(4u, f->m_devices.GetCount());
    Search(f);
    EXPECT_EQ(4u, f->m_devices.GetCount()) << "all kept: saved or manual, and the search merges 127.0.0.2 and .3";
    ASSERT_TRUE(SettleProbes(60000));
    EXPECT_EQ(4u, Mask(f, "127.0.0.2"));
    EXPECT_EQ(1u, Mask(f, "127.0.0.3"));
    MenuCommand(f, ID_DELETE_ALL);
    EXPECT_EQ(0u, f->m_devices.GetCount());
    CloseFrame(f);
}
