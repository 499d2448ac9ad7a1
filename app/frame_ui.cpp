/*
 * Builds, runs and tears down the main window. Init sets defaults and allocates the menu bar and
 * both image lists, and Create makes the frame and controls. The constructor then adds a status
 * bar, loads user settings, fills the image lists, builds the menus, sets report view, reads the
 * device file, may search at once and starts the timer. Closing is vetoed while
 * qtnServiceThread::m_counter is nonzero, and the destructor writes the records out before
 * clearing them.
 */
#include "app/frame_qtn_lan_status.h"

#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/messages_ui.h"
#include "monitor/service_thread_ui.h"
#include "qtnlib/graphics/graphics_ui.h"

wxIMPLEMENT_CLASS(frame_qtn_lan_status, wxFrame);

// Fixed menu and list events are routed here; pop-up items are bound in BuildPopupMenu and the
// kill-focus handler in CreateControls.
wxBEGIN_EVENT_TABLE(frame_qtn_lan_status, wxFrame)
    EVT_CLOSE(frame_qtn_lan_status::FrameOnClose)
    EVT_MENU(wxID_ABOUT, frame_qtn_lan_status::OnAbout)
    EVT_MENU(wxID_EXIT, frame_qtn_lan_status::OnQuit)
    EVT_MENU(ID_SEARCH_DEVICES, frame_qtn_lan_status::OnSearch)
    EVT_MENU(ID_DELETE_NO_PRESERVE, frame_qtn_lan_status::OnDeleteFromList)
    EVT_MENU(ID_DELETE_ALL, frame_qtn_lan_status::OnDeleteFromList)
    EVT_MENU(ID_USER_SETTINGS, frame_qtn_lan_status::OnSettings)
    EVT_MENU(VIEW_MODE_REPORT, frame_qtn_lan_status::OnViewChange)
    EVT_MENU(VIEW_MODE_ICON, frame_qtn_lan_status::OnViewChange)
    EVT_MENU(ID_DELETE_CONFIG_FILE, frame_qtn_lan_status::OnDeleteConfig)
    EVT_CHOICE(ID_FILTER_CHOICE, frame_qtn_lan_status::OnFilterChange)
    EVT_LIST_ITEM_SELECTED(ID_DEVICE_LIST, frame_qtn_lan_status::OnItemClick)
    EVT_LIST_ITEM_ACTIVATED(ID_DEVICE_LIST, frame_qtn_lan_status::OnListItemActivate)
    EVT_LIST_ITEM_RIGHT_CLICK(ID_DEVICE_LIST, frame_qtn_lan_status::OnItemRightClick)
    EVT_MENU(ID_DELETE_FROM_CONFIG, frame_qtn_lan_status::OnDeleteFromConfig)
    EVT_BUTTON(ID_UPDATE_ITEM_REACHABLE, frame_qtn_lan_status::OnUpdateItemReachable)
    EVT_TIMER(ID_REFRESH_TIMER, frame_qtn_lan_status::OnTimerEvent)
wxEND_EVENT_TABLE()

frame_qtn_lan_status::frame_qtn_lan_status() { Init(); }

frame_qtn_lan_status::frame_qtn_lan_status(wxWindow* parent, wxWindowID id, const wxString& caption,
                                           const wxPoint& pos, const wxSize& size, long style) {
    Init();
    Create(parent, id, caption, pos, size, style);

    wxStatusBar* status = new wxStatusBar(this, 0, wxSTB_DEFAULT_STYLE, "status_line");
    status->SetFieldsCount(1);
    SetStatusBar(status);

    // Runs before m_initialSearch is tested and the timer starts, so loaded values can take
    // effect.
    LoadUserConfiguration();

    // Seven device pictures fill indices 0 to 6, so the two dots added to the small list land at 7
    // and 8, the IMAGE_GREEN_DOT and IMAGE_RED_DOT values.
    for (int i = 0; i <= 6; ++i) {
        m_smallImages->Add(qtn::DeviceBitmap(i, false));
        m_largeImages->Add(qtn::DeviceBitmap(i, true));
    }
    m_smallImages->Add(qtn::GreenDotBitmap());
    m_smallImages->Add(qtn::RedDotBitmap());

    wxMenu* fileMenu = new wxMenu;
    fileMenu->Append(wxID_ABOUT, _("&About"), wxEmptyString, wxITEM_NORMAL);
    fileMenu->AppendSeparator();
    fileMenu->Append(wxID_EXIT, _("E&xit\tCtrl-Q"), wxEmptyString, wxITEM_NORMAL);
    m_menuBar->Append(fileMenu, _("&File"));

    wxMenu* connMenu = new wxMenu;
    connMenu->Append(ID_SEARCH_DEVICES, _("&Search devices\tF5"), wxEmptyString, wxITEM_NORMAL);
    connMenu->AppendSeparator();
    connMenu->Append(ID_DELETE_NO_PRESERVE, _("&Delete no preserve\tCtrl-P"), wxEmptyString, wxITEM_NORMAL);
    connMenu->Append(ID_DELETE_ALL, _("Delete &all\tCtrl-A"), wxEmptyString, wxITEM_NORMAL);
    m_menuBar->Append(connMenu, _("&Connections"));

    wxMenu* settingsMenu = new wxMenu;
    settingsMenu->Append(ID_USER_SETTINGS, _("&User Settings\tCtrl-U"), wxEmptyString, wxITEM_NORMAL);
    settingsMenu->AppendSeparator();
    settingsMenu->Append(VIEW_MODE_REPORT, _("&Report View\tF8"), wxEmptyString, wxITEM_NORMAL);
    settingsMenu->Append(VIEW_MODE_ICON, _("&Icon View\tF9"), wxEmptyString, wxITEM_NORMAL);
    settingsMenu->AppendSeparator();
    settingsMenu->Append(ID_DELETE_CONFIG_FILE, _("&Delete config file\tCtrl-Del"), wxEmptyString, wxITEM_NORMAL);
    m_menuBar->Append(settingsMenu, _("&Settings"));
    SetMenuBar(m_menuBar);

    m_deviceList->SetImageList(m_smallImages, wxIMAGE_LIST_SMALL);
    // Builds the columns and an empty list before any device records are read.
    ChangeViewMode(VIEW_MODE_REPORT);
    ReadDevicesFromConfig();
    if (m_initialSearch) {
        wxCommandEvent none;
        OnSearch(none);
    }
    StartTimer();
    // The list, not the text field, takes the keyboard at first: a focused text control
    // would swallow the menu shortcuts (Ctrl-U clears it instead of opening the settings).
    m_deviceList->SetFocus();
}

frame_qtn_lan_status::~frame_qtn_lan_status() {
    // Deleting the timer stops it before the image lists and records go.
    delete m_refreshTimer;
    m_refreshTimer = nullptr;
    // The list control refers to the image lists; detach before deleting them.
    if (m_deviceList) {
        m_deviceList->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
        m_deviceList->SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
    }
    delete m_smallImages;
    delete m_largeImages;
    m_smallImages = m_largeImages = nullptr;
    // Records are written out while still held; ClearDeviceArray(false) then empties the array.
    WriteDevicesToConfig(m_devices);
    ClearDeviceArray(false);
}

void frame_qtn_lan_status::Init() {
    m_maxResultsCtrl = nullptr;
    m_filterChoice = nullptr;
    m_deviceList = nullptr;
    m_detailsBox = nullptr;
    // Allocated here, not in CreateControls, because the constructor fills them after Create
    // returns.
    m_menuBar = new wxMenuBar;
    m_viewMode = VIEW_MODE_REPORT;
    // Small images are 32 by 23 pixels and large ones 64 by 45, both with masks.
    m_smallImages = new wxImageList(32, 23, true, 1);
    m_largeImages = new wxImageList(64, 45, true, 1);
    m_selectedItem = -1;
    m_sshToolPath.clear();
    m_browserToolPath.clear();
    m_sshUsername.clear();
    m_useDefaults = 1;
    m_findServicesTimeout = 0;
    m_initialSearch = true;
    m_findProtocolsTimeout = 0;
    m_autorefreshInterval = -1;
    // A double-click on a row defaults to action ID_CONNECT_SSH.
    m_leftDoubleClickAction = ID_CONNECT_SSH;
    m_refreshTimer = nullptr;
}

bool frame_qtn_lan_status::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                                  const wxPoint& pos, const wxSize& size, long style) {
    // Set before wxFrame::Create, so command events raised in the frame do not propagate past it
    // to a parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxFrame::Create(parent, id, caption, pos, size, style, "frame");
    SetBackgroundColour(wxColour(255, 255, 255));
    CreateControls();
    // GetIconResource gives an icon only when the name equals qtn::APP_ICON_KEY, otherwise the
    // null icon.
    SetIcon(GetIconResource(wxT("qtnlib/graphics/qualtern_icon.xpm")));
    Centre(wxBOTH);
    return true;
}

void frame_qtn_lan_status::CreateControls() {
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxEXPAND | wxALL, 5);
    wxStaticText* label = new wxStaticText(this, wxID_STATIC, _("Maximum number of search results:"));
    row->Add(label, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_maxResultsCtrl = new wxTextCtrl(this, ID_MAX_RESULTS, _("30"), wxDefaultPosition, wxSize(50, -1), 0);
    // The count field takes at most three characters and starts at 30.
    m_maxResultsCtrl->SetMaxLength(3);
    row->Add(m_maxResultsCtrl, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    wxArrayString filters;
    // Kept in qtnFilter order, since OnFilterChange passes the selected position as the filter
    // value.
    filters.Add(_("Show all"));
    filters.Add(_("Show unconfigured"));
    filters.Add(_("Show manually added"));
    filters.Add(_("Show saved to config"));
    m_filterChoice = new wxChoice(this, ID_FILTER_CHOICE, wxDefaultPosition, wxSize(200, -1), filters);
    m_filterChoice->SetStringSelection(_("Show all"));
    row->Add(m_filterChoice, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 50);

    m_deviceList = new wxListCtrl(this, ID_DEVICE_LIST, wxDefaultPosition, wxDefaultSize,
                                  wxLC_REPORT | wxLC_SINGLE_SEL);
    m_deviceList->SetBackgroundColour(wxColour(255, 255, 255));
    // Proportions 3 and 2 split the spare height: with 500 pixels spare, the list gets 300 and the
    // details box 200.
    top->Add(m_deviceList, 3, wxEXPAND, 0);

    m_detailsBox = new wxListBox(this, ID_DETAILS_BOX, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                 wxLB_SINGLE | wxBORDER_SUNKEN);
    top->Add(m_detailsBox, 2, wxEXPAND, 0);

    // Bound on the text control itself, because focus events do not travel up to the frame's event
    // table.
    m_maxResultsCtrl->Bind(wxEVT_KILL_FOCUS, &frame_qtn_lan_status::OnMaxResultKillFocus, this);
}

bool frame_qtn_lan_status::ShowToolTips() { return true; }

wxBitmap frame_qtn_lan_status::GetBitmapResource(const wxString& name) { return wxNullBitmap; }

wxIcon frame_qtn_lan_status::GetIconResource(const wxString& name) {
    if (name == qtn::APP_ICON_KEY) return qtn::AppIcon();
    return wxNullIcon;
}

void frame_qtn_lan_status::FrameOnClose(wxCloseEvent& event) {
    // While the counter is nonzero the frame stays up: the veto is set only when the event allows
    // one, and the user is told to wait.
    if (qtnServiceThread::m_counter != 0) {
        if (event.CanVeto()) event.Veto();
        qtn::ShowInfo(this, _("Threads are still running!\n\rPlease wait some seconds..."));
        return;
    }
    // Destroy lets the frame go once pending events are handled; the destructor then saves the
    // records.
    Destroy();
}

void frame_qtn_lan_status::OnQuit(wxCommandEvent& event) {
    // Builds a vetoable close event and hands it to FrameOnClose directly, so Exit goes through
    // the same thread check as closing the window.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, -1);
    close.SetEventObject(this);
    close.SetCanVeto(true);
    FrameOnClose(close);
}
