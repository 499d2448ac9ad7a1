// Searching from the main window against the device simulator, inside the namespace.
#include "tests/netgui/netgui_support.h"

#include <algorithm>

#include <wx/statusbr.h>
#include <wx/timer.h>

using namespace qtntest;
using V = std::vector<std::string>;

namespace {

// InitialSearch=0 means searches happen only when a test calls Search or delivers a timer tick.
const std::string SETTINGS = "InitialSearch=0\nLeftDBClick=3\nFindServicesSocketTimeout=1\nFindProtocolsSocketTimeout=2\n";

// Menu entries as MenuOf returns them: command id, colon, label. The connect ids match service
// mask bits (1 SSH, 4 HTTPS, 8 remote display), and 16 appears only alongside 8.
const std::string SSH = "1:Connect via SSH", HTTPS = "4:Connect via HTTPS";
const std::string RD = "8:Connect via Qualtern Remote Display", ATT = "16:Invoke attention";
// The device commands, ids 50 to 55, are listed before the connect entries.
const std::string ADD = "50:Add device to view", DEL = "51:Delete device in view", EDIT = "55:Edit device";
const std::string SAVE = "52:Save device to config", UNSAVE = "53:Delete device from config";

// A: SSH and remote display open (mask 9); B: HTTPS only, unconfigured; C: nothing open,
// and its remote display port hangs, so its probe lives for the probe timeout.
std::string ThreeDevices() {
    // The fourth argument lists what the simulated device listens on, "display" being the remote
    // display service. For C the fifth argument, 10001, is its display port, which the first
    // test's Tarpit holds without answering.
    return SimDevice("127.0.0.2", "Orca 2", "Lab", "22 display") +
           SimDevice("127.0.0.3", "Lynx 4", "unconfigured", "443") +
           SimDevice("127.0.0.4", "Puma 1", "Hall", "", "10001");
}

// Taken by value and returned sorted, so the checks do not depend on the order in which answers
// arrive.
V Sorted(V v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

// The first search finds three devices and starts their probes. While C's probe still waits, a
// second search and closing the window are both refused. After the probes settle, the masks, dots
// and menus reflect what each device listens on, and a later search is accepted.
TEST(Search, FindsDevicesProbesThemAndRefusesWhileProbing) {
    Sim sim(ThreeDevices());
    ASSERT_TRUE(sim.Ok());
    Tarpit slow("127.0.0.4", 10001);
    auto* f = OpenFrame(SETTINGS);

    Search(f);
    ASSERT_EQ(3u, f->m_devices.GetCount());
    EXPECT_EQ((V{"127.0.0.2 Orca 2", "127.0.0.3 Lynx 4", "127.0.0.4 Puma 1"}), Sorted(Column(f, 0)));
    EXPECT_EQ((V{"Hall", "Lab", "unconfigured"}), Sorted(Column(f, 2)));
    // Expected image ids per address: A 1, B 2, C 3, checked both on the record and on the list
    // cell.
    for (const auto& [address, image] : std::vector<std::pair<std::string, int>>{
             {"127.0.0.2", 1}, {"127.0.0.3", 2}, {"127.0.0.4", 3}}) {
        const QTN_DEVICE* d = FindDevice(f, address);
        ASSERT_NE(nullptr, d) << address;
        EXPECT_EQ(image, d->m_imageId) << address;
        EXPECT_EQ(image, CellImage(f, IndexOf(f, address), 0)) << address;
        EXPECT_EQ("CHRONEX", d->m_product.utf8_string());
        EXPECT_FALSE(d->m_savedToConfig);
        EXPECT_FALSE(d->m_manuallyAdded);
    }
    EXPECT_TRUE(FindDevice(f, "127.0.0.3")->m_unconfigured);
    // After a search the first row is selected, and the details pane starts with that device's
    // product line.
    EXPECT_EQ(wxLIST_STATE_SELECTED, f->m_deviceList->GetItemState(0, wxLIST_STATE_SELECTED));
    EXPECT_EQ("Product=CHRONEX", Details(f).at(0));
    EXPECT_EQ("", f->GetStatusBar()->GetStatusText(0).utf8_string());
    EXPECT_GT(qtnServiceThread::m_counter, 0) << "device C's probe waits on its remote display port";

    // F5 again while the probes run: refused, nothing changes.
    const std::vector<QTN_DEVICE*> before(f->m_devices.begin(), f->m_devices.end());
    wxTEST_DIALOG(Search(f), ExpectInfo("Searching is in progress.Please wait some seconds..."));
    // Record pointers are compared, so even a refused search that rebuilt records with equal
    // values would fail here.
    EXPECT_EQ(before, std::vector<QTN_DEVICE*>(f->m_devices.begin(), f->m_devices.end()));
    // Closing is refused as well.
    wxTEST_DIALOG(MenuCommand(f, wxID_EXIT), ExpectInfo("Threads are still running!\n\rPlease wait some seconds..."));
    EXPECT_NE(nullptr, wxTopLevelWindows.Find(f));

    ASSERT_TRUE(SettleProbes());
    // 9 = SSH 1 + display 8 for A, 4 is HTTPS for B, and C's 0 gives the red dot.
    EXPECT_EQ(9u, Mask(f, "127.0.0.2"));
    EXPECT_EQ(4u, Mask(f, "127.0.0.3"));
    EXPECT_EQ(0u, Mask(f, "127.0.0.4"));
    EXPECT_EQ(IMAGE_GREEN_DOT, DotOf(f, "127.0.0.2"));
    EXPECT_EQ(IMAGE_GREEN_DOT, DotOf(f, "127.0.0.3"));
    EXPECT_EQ(IMAGE_RED_DOT, DotOf(f, "127.0.0.4"));
    EXPECT_EQ((V{ADD, DEL, EDIT, "-", SSH, RD, ATT, "-", SAVE}), MenuOf(f, "127.0.0.2"));
    EXPECT_EQ((V{ADD, DEL, EDIT, "-", HTTPS, "-", SAVE}), MenuOf(f, "127.0.0.3"));
    // With no connect entries, C's menu has a single separator before SAVE.
    EXPECT_EQ((V{ADD, DEL, EDIT, "-", SAVE}), MenuOf(f, "127.0.0.4"));

    // With the probes over, a search runs again; found devices are new records.
    Search(f);
    EXPECT_EQ(3u, f->m_devices.GetCount());
    ASSERT_TRUE(SettleProbes());
    EXPECT_EQ(9u, Mask(f, "127.0.0.2"));
    CloseFrame(f);
}

TEST(Search, FilterAndIconViewAfterASearch) {
    Sim sim(ThreeDevices());
    ASSERT_TRUE(sim.Ok());
    auto* f = OpenFrame(SETTINGS);
    // The filter is chosen before the search; the search then shows every device regardless.
    ChooseFilter(f, FILTER_UNCONFIGURED);
    Search(f);
    // A search shows every device whatever the filter choice says.
    EXPECT_EQ(3, f->m_deviceList->GetItemCount());
    EXPECT_EQ(FILTER_UNCONFIGURED, f->m_filterChoice->GetSelection());
    ASSERT_TRUE(SettleProbes());
    // Choosing the filter again once the probes are over applies it: only B's location is
    // "unconfigured".
    ChooseFilter(f, FILTER_UNCONFIGURED);
    EXPECT_EQ((V{"127.0.0.3"}), Column(f, 1));
    EXPECT_EQ(IMAGE_GREEN_DOT, CellImage(f, 0, 1));
    // Right-clicking row 0 of the filtered view sets m_selectedItem to B's index in m_devices, not
    // to 0.
    EXPECT_EQ((V{ADD, DEL, EDIT, "-", HTTPS, "-", SAVE}), RightClick(f, 0));
    EXPECT_EQ(IndexOf(f, "127.0.0.3"), f->m_selectedItem);

    // In icon view the label column holds only the model, without the address.
    MenuCommand(f, VIEW_MODE_ICON);
    EXPECT_EQ((V{"Lynx 4", "Orca 2", "Puma 1"}), Sorted(Column(f, 0)));
    CloseFrame(f);
}

// Per row: "0 ", "" and "0" are refused with an error, the field is left as typed and nothing
// runs. " 0", "00" and "abc" search with the field reset to "30" and find all three devices. "2"
// caps the result at 2.
TEST(Search, MaximumFieldRules) {
    Sim sim(ThreeDevices());
    ASSERT_TRUE(sim.Ok());
    struct Case {
        const char* text;
        bool refused;
        const char* after;  // the field after the search
        size_t devices;
    };
    const std::vector<Case> cases = {
        {"0 ", true, "0 ", 0}, {"", true, "", 0},       {"0", true, "0", 0},      {" 0", false, "30", 3},
        {"00", false, "30", 3}, {"abc", false, "30", 3}, {"2", false, "2", 2},     {"30", false, "30", 3},
    };
    // FreshHome for each row, so the previous row's written file does not add devices to the
    // count.
    for (const auto& c : cases) {
        FreshHome();
        auto* f = OpenFrame(SETTINGS);
        f->m_maxResultsCtrl->ChangeValue(c.text);
        if (c.refused) {
            wxTEST_DIALOG(Search(f), ExpectError("Max. result value may not be \"0\" or empty!"));
        } else {
            Search(f);
        }
        EXPECT_EQ(c.after, f->m_maxResultsCtrl->GetValue().utf8_string()) << '"' << c.text << '"';
        EXPECT_EQ(c.devices, f->m_devices.GetCount()) << '"' << c.text << '"';
        if (c.refused) {
            EXPECT_TRUE(Details(f).empty()) << '"' << c.text << "\": nothing ran";
        }
        ASSERT_TRUE(SettleProbes());
        CloseFrame(f);
    }
}

// On losing focus, "0 ", "" and "0" are reset to "30", while " 0" and "abc" are kept. Unlike a
// search, which resets those two.
TEST(Search, MaximumFieldLosingFocus) {
    auto* f = OpenFrame(SETTINGS);
    struct Case {
        const char* text;
        const char* after;
    };
    for (const auto& c : std::vector<Case>{{"0 ", "30"}, {"", "30"}, {"0", "30"}, {" 0", " 0"}, {"abc", "abc"}, {"7", "7"}}) {
        f->m_maxResultsCtrl->ChangeValue(c.text);
        // The kill-focus event carries the field's id and the control as its object, and goes to
        // the control's own handler, as a real focus change would.
        wxFocusEvent lost(wxEVT_KILL_FOCUS, ID_MAX_RESULTS);
        lost.SetEventObject(f->m_maxResultsCtrl);
        f->m_maxResultsCtrl->GetEventHandler()->ProcessEvent(lost);
        EXPECT_EQ(c.after, f->m_maxResultsCtrl->GetValue().utf8_string()) << '"' << c.text << '"';
    }
    CloseFrame(f);
}

// Five simulated devices, a maximum of 3, and two file devices that never answer. The search adds
// three discovered records and keeps both saved ones, so saved devices do not count toward the
// maximum: 5 records, and 5 list rows.
TEST(Search, MaximumThreeOfFiveKeepsSavedDevices) {
    std::string config;
    for (int i = 2; i <= 6; ++i)
        config += SimDevice("127.0.0." + std::to_string(i), "Opal " + std::to_string(i), "Lab", "22");
    Sim sim(config);
    ASSERT_TRUE(sim.Ok());
    // Two devices of the device file that discovery does not find.
    WriteHomeFile(DEVICE_FILE, "DEVICE 127.0.0.60=\nDEVICE 127.0.0.61=\n");
    auto* f = OpenFrame(SETTINGS);
    ASSERT_EQ(2u, f->m_devices.GetCount());
    // The file devices' probes must end first, because a search is refused while probes run.
    ASSERT_TRUE(SettleProbes());
    f->m_maxResultsCtrl->ChangeValue("3");
    Search(f);
    size_t discovered = 0;
    for (size_t i = 0; i < f->m_devices.GetCount(); ++i)
        if (!f->m_devices[i]->m_savedToConfig) ++discovered;
    EXPECT_EQ(3u, discovered);
    EXPECT_NE(nullptr, FindDevice(f, "127.0.0.60"));
    EXPECT_NE(nullptr, FindDevice(f, "127.0.0.61"));
    EXPECT_EQ(5u, f->m_devices.GetCount());
    EXPECT_EQ(5, f->m_deviceList->GetItemCount());
    ASSERT_TRUE(SettleProbes());
    CloseFrame(f);
}

// A held device that is not saved is dropped when a search finds nothing, and no probe is started.
TEST(Search, NothingFound) {
    auto* f = OpenFrame(SETTINGS);
    Hold(f, {{"192.0.2.1", "Orca 2", "Lab"}});  // discovered earlier, not kept by a search
    Search(f);
    EXPECT_EQ(0u, f->m_devices.GetCount());
    EXPECT_EQ(0, f->m_deviceList->GetItemCount());
    EXPECT_EQ((V{"No CHRONEXS found"}), Details(f));
    EXPECT_EQ(0, qtnServiceThread::m_counter);
    CloseFrame(f);
}

TEST(Search, MergesByAddressWithStoredDevices) {
    Sim sim(SimDevice("127.0.0.2", "Orca 2", "Lab", "22") + "faults = twice\n" +
            SimDevice("127.0.0.3", "Lynx 4", "Hall", "22"));
    ASSERT_TRUE(sim.Ok());
    // The file knows 127.0.0.2 under other values, and one device found nowhere else.
    WriteHomeFile(DEVICE_FILE, "DEVICE 127.0.0.2=\x0bModel=Old 1\x0cLocation=Attic\nDEVICE 127.0.0.70=\n");
    auto* f = OpenFrame(SETTINGS);
    ASSERT_TRUE(SettleProbes());
    ASSERT_EQ(2u, f->m_devices.GetCount());
    Search(f);
    ASSERT_EQ(3u, f->m_devices.GetCount()) << "one record per address, the double answer included";
    const QTN_DEVICE* merged = FindDevice(f, "127.0.0.2");
    ASSERT_NE(nullptr, merged);
    EXPECT_EQ(0, f->m_devices.Index(const_cast<QTN_DEVICE*>(merged))) << "the stored record is updated in place";
    EXPECT_EQ("Orca 2", merged->m_model.utf8_string());
    EXPECT_EQ("Lab", merged->m_location.utf8_string());
    EXPECT_EQ("CHRONEX", merged->m_product.utf8_string());
    EXPECT_EQ(1, merged->m_imageId);
    EXPECT_TRUE(merged->m_savedToConfig) << "it stays saved";
    EXPECT_FALSE(merged->m_manuallyAdded) << "the answer says nothing of a manual add";
    EXPECT_NE(nullptr, FindDevice(f, "127.0.0.70"));
    ASSERT_TRUE(SettleProbes());
    EXPECT_EQ(1u, Mask(f, "127.0.0.2"));
    CloseFrame(f);
}

TEST(Search, SavedDeviceThatStopsAnsweringStaysListed) {
    auto sim = std::make_unique<Sim>(SimDevice("127.0.0.2", "Orca 2", "Lab", "22 443") +
                                     SimDevice("127.0.0.3", "Lynx 4", "Hall", "22"));
    ASSERT_TRUE(sim->Ok());
    auto* f = OpenFrame(SETTINGS);
    Search(f);
    ASSERT_TRUE(SettleProbes());
    // 5 = SSH 1 + HTTPS 4, from ports "22 443".
    ASSERT_EQ(5u, Mask(f, "127.0.0.2"));
    f->m_selectedItem = IndexOf(f, "127.0.0.2");
    wxTEST_DIALOG(PopupCommand(f, ID_SAVE_TO_CONFIG), ExpectInfo("Device is prebooked for saving to configuration"));
    // Stopping the simulator means no later search gets an answer from either device.
    sim.reset();

    // The automatic search and the manual one both keep it, with the services found before.
    wxTimer timer(f, ID_REFRESH_TIMER);
    wxTimerEvent tick(timer);
    f->ProcessWindowEvent(tick);
    EXPECT_EQ((V{"127.0.0.2"}), Column(f, 1));
    // The dot stays green: the mask found before the simulator stopped is still on the record.
    EXPECT_EQ(IMAGE_GREEN_DOT, CellImage(f, 0, 1));
    Search(f);
    EXPECT_EQ((V{"127.0.0.2"}), Column(f, 1));
    ASSERT_TRUE(SettleProbes());
    EXPECT_EQ(5u, Mask(f, "127.0.0.2")) << "bits once found stay";
    EXPECT_EQ(IMAGE_GREEN_DOT, DotOf(f, "127.0.0.2"));
    CloseFrame(f);
}

// Intervals -1, 0 and -7 leave no running timer, while 60 arms it at 60000 ms, seconds times 1000.
TEST(Search, AutomaticSearchTimer) {
    Sim sim(SimDevice("127.0.0.2", "Orca 2", "Lab", "22"));
    ASSERT_TRUE(sim.Ok());
    struct Case {
        const char* interval;
        bool running;
        int periodMs;
    };
    for (const auto& c : std::vector<Case>{{"-1", false, 0}, {"0", false, 0}, {"-7", false, 0}, {"60", true, 60000}}) {
        FreshHome();
        auto* f = OpenFrame(SETTINGS + "AutorefreshInterval=" + c.interval + "\n");
        // The timer may be null when automatic search is off, so it is checked before IsRunning.
        const bool running = f->m_refreshTimer && f->m_refreshTimer->IsRunning();
        EXPECT_EQ(c.running, running) << c.interval;
        if (running) {
            EXPECT_EQ(c.periodMs, f->m_refreshTimer->GetInterval()) << c.interval;
            EXPECT_EQ(ID_REFRESH_TIMER, f->m_refreshTimer->GetId());
            // Off again: the timer stops.
            f->m_autorefreshInterval = -1;
            EXPECT_FALSE(f->StartTimer());
            EXPECT_FALSE(f->m_refreshTimer->IsRunning());
        }
        CloseFrame(f);
    }

    // A period of 1 s with a listening window of 1 s: the window still gets its turns
    // between searches (the wait below runs the event loop and returns). A tick finds the
    // device but starts no probe: it shows red until the next manual search.
    auto* f = OpenFrame(SETTINGS + "AutorefreshInterval=1\n");
    // With InitialSearch=0, only the timer's search can bring the device in, so its appearance
    // shows a tick ran.
    ASSERT_TRUE(WaitFor([f] { return f->m_devices.GetCount() == 1; }, 10000));
    EXPECT_TRUE(f->m_refreshTimer->IsRunning()) << "armed again after its search";
    bool idle = false;
    // The queued call runs only when the event loop dispatches pending calls, so reaching it shows
    // the loop is not starved by back-to-back searches.
    f->CallAfter([&idle] { idle = true; });
    EXPECT_TRUE(WaitFor([&idle] { return idle; }, 5000));
    // A tick's search starts no probe, so the counter is 0 and the new device's dot is red.
    EXPECT_EQ(0, qtnServiceThread::m_counter);
    EXPECT_EQ((V{"127.0.0.2"}), Column(f, 1));
    EXPECT_EQ(IMAGE_RED_DOT, CellImage(f, 0, 1));
    // The timer is switched off before closing, so no tick arrives during CloseFrame.
    f->m_autorefreshInterval = -1;
    f->StartTimer();
    CloseFrame(f);
}

// The automatic search waits while a pop-up menu or the edit dialog acts on the selected
// device's index: a turn then is skipped, and the next one runs.
TEST(Search, AutomaticSearchWaitsForAnOpenMenuOrDialog) {
    Sim sim(SimDevice("127.0.0.2", "Orca 2", "Lab", "22"));
    ASSERT_TRUE(sim.Ok());
    auto* f = OpenFrame(SETTINGS);
    Hold(f, {{"192.0.2.1", "Lynx 4", "Hall"}});
    // Each call builds a throwaway timer with the refresh id just to form the event; that timer is
    // never started.
    const auto tick = [f] {
        wxTimer timer(f, ID_REFRESH_TIMER);
        wxTimerEvent event(timer);
        f->ProcessWindowEvent(event);
    };
    // The tick runs while the pop-up menu is open and is skipped, and the selection hold is
    // released once the menu closes.
    RightClick(f, 0, 0, tick);
    EXPECT_EQ((V{"192.0.2.1"}), Column(f, 1)) << "turn skipped while the menu was open";
    EXPECT_EQ(0, f->m_selectionHolds);

    f->m_selectedItem = 0;
    wxTEST_DIALOG(PopupCommand(f, ID_EDIT_DEVICE), ExpectEditDialog([&](qtnDialogEditDevice* d) {
                      // The tick inside the edit dialog is skipped, so the held device is not
                      // replaced before the save is applied to index 0.
                      tick();
                      EXPECT_EQ(1u, f->m_devices.GetCount()) << "turn skipped while the dialog was open";
                      d->m_locationCtrl->ChangeValue("Rack 4");
                      return wxID_SAVE;
                  }));
    EXPECT_EQ("Rack 4", f->m_devices[0]->m_location.utf8_string()) << "the edit reached its own device";

    // With the dialog closed the turn runs: the unsaved held device is replaced by the simulated
    // one.
    tick();
    EXPECT_EQ((V{"127.0.0.2"}), Column(f, 1)) << "the next turn runs";
    EXPECT_EQ(0, qtnServiceThread::m_counter) << "and starts no probe";
    CloseFrame(f);
}
