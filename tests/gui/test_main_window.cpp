/*
 * Checks the main frame as it is built on start: title, size, centring and icon, and the three
 * menus with their items and parsed accelerators. It also checks the initial state of the controls
 * and image lists, the refusal to close while probe threads are counted as running, and the
 * initial focus on the device list. The fixture writes InitialSearch=0 before creating the frame,
 * so the device list starts empty. TearDown zeroes qtnServiceThread::m_counter before destroying
 * the frame through the weak reference.
 */
#include "tests/support/gui_harness.h"

#include <wx/choice.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/stockitem.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/frame_qtn_lan_status.h"
#include "monitor/service_thread_ui.h"

namespace {

// A main window started with settings that skip the initial search.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        qtntest::WriteSettings("InitialSearch=0\n");
        frame = new frame_qtn_lan_status(nullptr);
        frame->Show();
        qtntest::Pump();
    }
    void TearDown() override {
        qtnServiceThread::m_counter = 0;
        if (frame) frame->Destroy();
        qtntest::Pump();
    }
    wxWeakRef<frame_qtn_lan_status> frame;
};

// Gives where an item sits, as a menu index and a position within that menu, plus its expected id
// and its label including any tab-separated accelerator.
struct MenuItemCase {
    size_t menu;
    size_t pos;
    int id;  // wxID_SEPARATOR for a separator
    const char* label;
};

}  // namespace

TEST_F(MainWindow, TitleSizeAndLook) {
    EXPECT_EQ("Qualtern CHRONEX Discovery", frame->GetTitle());
    EXPECT_EQ(ID_FRAME_QTN_LAN_STATUS, frame->GetId());
    EXPECT_EQ(wxSize(800, 500), frame->GetSize());
    EXPECT_EQ(*wxWHITE, frame->GetBackgroundColour());
    EXPECT_EQ("frame", frame->GetName());
    const wxRect screen = wxDisplay(frame).GetClientArea();
    const wxRect r = frame->GetRect();
    // The frame must be centred in the display's client area within 2 pixels on each axis.
    // Example: an 800-pixel-wide frame in a 1920-pixel-wide area starting at x 0 should sit at x
    // 560.
    EXPECT_NEAR(screen.x + (screen.width - r.width) / 2, r.x, 2);
    EXPECT_NEAR(screen.y + (screen.height - r.height) / 2, r.y, 2);
    EXPECT_TRUE(frame->GetIcon().IsOk());
    // The resource lookup is case-sensitive, and an empty key gives an invalid icon.
    EXPECT_TRUE(frame->GetIconResource("qtnlib/graphics/qualtern_icon.xpm").IsOk());
    EXPECT_FALSE(frame->GetIconResource("qtnlib/graphics/Qualtern_icon.xpm").IsOk());
    EXPECT_FALSE(frame->GetIconResource("").IsOk());
}

TEST_F(MainWindow, MenusInOrderWithAccelerators) {
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_EQ(frame->m_menuBar, bar);
    ASSERT_EQ(3u, bar->GetMenuCount());
    EXPECT_EQ("&File", bar->GetMenuLabel(0));
    EXPECT_EQ("&Connections", bar->GetMenuLabel(1));
    EXPECT_EQ("&Settings", bar->GetMenuLabel(2));

    const MenuItemCase items[] = {
        {0, 0, wxID_ABOUT, "&About"},
        {0, 1, wxID_SEPARATOR, ""},
        {0, 2, wxID_EXIT, "E&xit\tCtrl-Q"},
        {1, 0, ID_SEARCH_DEVICES, "&Search devices\tF5"},
        {1, 1, wxID_SEPARATOR, ""},
        {1, 2, ID_DELETE_NO_PRESERVE, "&Delete no preserve\tCtrl-P"},
        {1, 3, ID_DELETE_ALL, "Delete &all\tCtrl-A"},
        {2, 0, ID_USER_SETTINGS, "&User Settings\tCtrl-U"},
        {2, 1, wxID_SEPARATOR, ""},
        {2, 2, VIEW_MODE_REPORT, "&Report View\tF8"},
        {2, 3, VIEW_MODE_ICON, "&Icon View\tF9"},
        {2, 4, wxID_SEPARATOR, ""},
        {2, 5, ID_DELETE_CONFIG_FILE, "&Delete config file\tCtrl-Del"},
    };
    // The item counts include separators, so the three menus hold 3, 4 and 6 entries.
    const size_t counts[] = {3, 4, 6};
    for (size_t m = 0; m < 3; ++m) EXPECT_EQ(counts[m], bar->GetMenu(m)->GetMenuItemCount()) << m;
    for (const auto& c : items) {
        wxMenuItem* item = bar->GetMenu(c.menu)->FindItemByPosition(c.pos);
        ASSERT_NE(nullptr, item);
        // A separator is checked only by its kind; its id and label are not compared.
        if (c.id == wxID_SEPARATOR) {
            EXPECT_TRUE(item->IsSeparator()) << c.menu << "/" << c.pos;
            continue;
        }
        EXPECT_EQ(c.id, item->GetId()) << c.label;
        EXPECT_EQ(wxITEM_NORMAL, item->GetKind()) << c.label;
        EXPECT_EQ(wxString(c.label), item->GetItemLabel()) << c.label;
        // The toolkit gives its stock ids (About, Exit) a help text of its own.
        if (!wxIsStockID(c.id)) EXPECT_TRUE(item->GetHelp().empty()) << c.label;
    }
    // The accelerators are parsed, not just text.
    wxAcceleratorEntry* f5 = bar->FindItem(ID_SEARCH_DEVICES)->GetAccel();
    ASSERT_NE(nullptr, f5);
    EXPECT_EQ(WXK_F5, f5->GetKeyCode());
    // GetAccel returns a newly allocated entry that the caller owns, hence the delete.
    delete f5;
    wxAcceleratorEntry* quit = bar->FindItem(wxID_EXIT)->GetAccel();
    ASSERT_NE(nullptr, quit);
    EXPECT_EQ('Q', quit->GetKeyCode());
    EXPECT_EQ(wxACCEL_CTRL, quit->GetFlags());
    delete quit;
}

TEST_F(MainWindow, InitialControls) {
    ASSERT_NE(nullptr, frame->m_maxResultsCtrl);
    EXPECT_EQ("30", frame->m_maxResultsCtrl->GetValue());
    EXPECT_EQ(ID_MAX_RESULTS, frame->m_maxResultsCtrl->GetId());
    EXPECT_EQ(ID_FILTER_CHOICE, frame->m_filterChoice->GetId());
    // The four entries are in the order the FILTER_ selection values index, with FILTER_SHOW_ALL
    // first.
    ASSERT_EQ(4u, frame->m_filterChoice->GetCount());
    const char* filters[] = {"Show all", "Show unconfigured", "Show manually added", "Show saved to config"};
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(wxString(filters[i]), frame->m_filterChoice->GetString(i));
    EXPECT_EQ(FILTER_SHOW_ALL, frame->m_filterChoice->GetSelection());
    EXPECT_EQ(ID_DEVICE_LIST, frame->m_deviceList->GetId());
    EXPECT_EQ(0, frame->m_deviceList->GetItemCount());
    EXPECT_TRUE(frame->m_deviceList->InReportView());
    EXPECT_EQ(ID_DETAILS_BOX, frame->m_detailsBox->GetId());
    EXPECT_EQ(0u, frame->m_detailsBox->GetCount());
    EXPECT_EQ(VIEW_MODE_REPORT, frame->m_viewMode);
    EXPECT_EQ(-1, frame->m_selectedItem);
    EXPECT_EQ(0u, frame->m_devices.GetCount());
    ASSERT_NE(nullptr, frame->GetStatusBar());
    EXPECT_EQ("status_line", frame->GetStatusBar()->GetName());
    EXPECT_EQ(1, frame->GetStatusBar()->GetFieldsCount());
    // Image lists: seven device pictures and two dots small, seven large.
    EXPECT_EQ(9, frame->m_smallImages->GetImageCount());
    EXPECT_EQ(7, frame->m_largeImages->GetImageCount());
    int w = 0, h = 0;
    // Only image 0 of each list is measured.
    frame->m_smallImages->GetSize(0, w, h);
    EXPECT_EQ(32, w);
    EXPECT_EQ(23, h);
    frame->m_largeImages->GetSize(0, w, h);
    EXPECT_EQ(64, w);
    EXPECT_EQ(45, h);
}

// With m_counter at 1, both the Exit menu event and Close show the info box and keep the frame.
// With the counter back at 0, the same Exit event destroys the frame, and the weak reference must
// report null within 3 seconds.
TEST_F(MainWindow, CloseRefusedWhileProbesRun) {
    qtnServiceThread::m_counter = 1;
    wxCommandEvent quit(wxEVT_MENU, wxID_EXIT);
    wxTEST_DIALOG(frame->ProcessWindowEvent(quit),
                  ExpectInfo("Threads are still running!\n\rPlease wait some seconds..."));
    qtntest::Pump();
    // ASSERT guards the following lines, which would otherwise dereference a null frame.
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsShown());

    // The window manager's close goes through the same rule.
    wxTEST_DIALOG(frame->Close(), ExpectInfo("Threads are still running!\n\rPlease wait some seconds..."));
    qtntest::Pump();
    ASSERT_TRUE(frame);

    qtnServiceThread::m_counter = 0;
    frame->ProcessWindowEvent(quit);
    EXPECT_TRUE(qtntest::WaitFor([&] { return !frame; }, 3000));
}

// Polls for up to 2 seconds, because focus may settle only after the window has been shown.
TEST_F(MainWindow, DeviceListHasTheFocusAtFirst) {
    // With the text field focused, GTK would take Ctrl-U, Ctrl-A and Ctrl-P for itself.
    EXPECT_TRUE(qtntest::WaitFor([&] { return wxWindow::FindFocus() == frame->m_deviceList; }, 2000));
}
