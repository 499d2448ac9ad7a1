// The main window. Its methods live in the directories of the subsystems that own them:
// app/ (shell, list view), discovery/ (search), devices/ (records, device file, manual
// add and editing), monitor/ (probe results), settings/ (settings, launching),
// remote/ (opening the remote client), about/.
#pragma once

#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/bitmap.h>
#include <wx/thread.h>

#include "devices/qtn_device.h"

class wxTextCtrl;
class wxChoice;
class wxListCtrl;
class wxListBox;
class wxMenuBar;
class wxMenu;
class wxImageList;
class wxTimer;
class wxTimerEvent;
class wxListEvent;
class wxFocusEvent;
struct QTN_SERVICE_RESULT;

enum {
    ID_CONNECT_SSH = 1,
    ID_CONNECT_HTTP = 2,
    ID_CONNECT_HTTPS = 4,
    ID_CONNECT_REMOTE_DISPLAY = 8,
    ID_INVOKE_ATTENTION = 16,
    ID_SEARCH_DEVICES = 31,
    ID_USER_SETTINGS = 32,
    ID_UPDATE_ITEM_REACHABLE = 33,
    ID_DELETE_ALL = 34,
    ID_DELETE_NO_PRESERVE = 35,
    ID_ADD_DEVICE = 50,
    ID_DELETE_DEVICE_IN_VIEW = 51,
    ID_SAVE_TO_CONFIG = 52,
    ID_DELETE_FROM_CONFIG = 53,
    ID_DELETE_CONFIG_FILE = 54,
    ID_EDIT_DEVICE = 55,
    ID_REFRESH_TIMER = 2000,
    ID_FILTER_CHOICE = 10004,
    ID_FRAME_QTN_LAN_STATUS = 12000,
    ID_MAX_RESULTS = 12003,
    ID_DEVICE_LIST = 12004,
    ID_DETAILS_BOX = 12005,
};

enum qtnFilter {
    FILTER_SHOW_ALL = 0,
    FILTER_UNCONFIGURED = 1,
    FILTER_MANUALLY_ADDED = 2,
    FILTER_SAVED_TO_CONFIG = 3,
};

enum qtnViewMode {
    VIEW_MODE_REPORT = 10,
    VIEW_MODE_ICON = 11,
};

// Image list indices shared by the list rows and QTN_DEVICE::m_imageId.
enum {
    IMAGE_DEFAULT_DEVICE = 0,
    IMAGE_GREEN_DOT = 7,
    IMAGE_RED_DOT = 8,
};

#define SYMBOL_FRAME_QTN_LAN_STATUS_STYLE \
    (wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX)
#define SYMBOL_FRAME_QTN_LAN_STATUS_TITLE _("Qualtern CHRONEX Discovery")
#define SYMBOL_FRAME_QTN_LAN_STATUS_IDNAME ID_FRAME_QTN_LAN_STATUS
#define SYMBOL_FRAME_QTN_LAN_STATUS_SIZE wxSize(800, 500)
#define SYMBOL_FRAME_QTN_LAN_STATUS_POSITION wxDefaultPosition

class frame_qtn_lan_status : public wxFrame {
    wxDECLARE_CLASS(frame_qtn_lan_status);
    wxDECLARE_EVENT_TABLE();

public:
    frame_qtn_lan_status();
    frame_qtn_lan_status(wxWindow* parent, wxWindowID id = SYMBOL_FRAME_QTN_LAN_STATUS_IDNAME,
                         const wxString& caption = SYMBOL_FRAME_QTN_LAN_STATUS_TITLE,
                         const wxPoint& pos = SYMBOL_FRAME_QTN_LAN_STATUS_POSITION,
                         const wxSize& size = SYMBOL_FRAME_QTN_LAN_STATUS_SIZE,
                         long style = SYMBOL_FRAME_QTN_LAN_STATUS_STYLE);
    ~frame_qtn_lan_status() override;

    bool Create(wxWindow* parent, wxWindowID id = SYMBOL_FRAME_QTN_LAN_STATUS_IDNAME,
                const wxString& caption = SYMBOL_FRAME_QTN_LAN_STATUS_TITLE,
                const wxPoint& pos = SYMBOL_FRAME_QTN_LAN_STATUS_POSITION,
                const wxSize& size = SYMBOL_FRAME_QTN_LAN_STATUS_SIZE,
                long style = SYMBOL_FRAME_QTN_LAN_STATUS_STYLE);
    void Init();
    void CreateControls();
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips();

    // Application shell (app/frame_ui.cpp)
    void FrameOnClose(wxCloseEvent& event);
    void OnQuit(wxCommandEvent& event);

    // Device list view (app/devicelist_ui.cpp)
    void ShowQTN_SERVICE_RESULT(ArrOfDevices& devices, int filter);
    void ChangeViewMode(int mode);
    void OnViewChange(wxCommandEvent& event);
    void OnFilterChange(wxCommandEvent& event);
    bool ShowDeviceDetails(QTN_DEVICE* device);
    void OnItemClick(wxListEvent& event);
    bool SelectItem(long row);
    void OnItemRightClick(wxListEvent& event);
    // Builds the pop-up menu for the selected device; the caller owns it.
    wxMenu* BuildPopupMenu();
    void CreatePopupMenu();
    void OnListItemActivate(wxListEvent& event);
    void OnDeleteFromList(wxCommandEvent& event);
    void OnDeleteChronex(wxCommandEvent& event);

    // Search (discovery/search_ui.cpp)
    void OnSearch(wxCommandEvent& event);
    bool SearchChronexs();
    bool GetDeviceInformation(QTN_SERVICE_RESULT* result);
    void AddChronexToResult(const wxString& address, const wxString& text, bool manual);
    void OnTimerEvent(wxTimerEvent& event);
    bool StartTimer();
    void OnMaxResultKillFocus(wxFocusEvent& event);

    // Device records (devices/device_ui.cpp); the rules live in devices/qtn_device.h
    static QTN_DEVICE* CreateQtnDevice();
    wxString GetValueFromText(const wxString& text, const wxString& key);
    bool ExtractValuesFromText(QTN_DEVICE* device, const wxString& text);
    wxString CreateConfigString(QTN_DEVICE* device);
    int GetImageIdByModel(const wxString& model);
    QTN_DEVICE* DeviceExists(const wxString& address);
    void ClearDeviceArray(bool preserve);

    // Device file (devices/devicefile_ui.cpp)
    bool WriteDevicesToConfig(ArrOfDevices& devices);
    bool ReadDevicesFromConfig();
    void OnSaveToConfig(wxCommandEvent& event);
    void OnDeleteFromConfig(wxCommandEvent& event);

    // Manual add and editing (devices/manual_ui.cpp)
    void OnAddChronex(wxCommandEvent& event);
    void OnEditDevice(wxCommandEvent& event);

    // Reachability (monitor/reachability_ui.cpp)
    void UpdateItem(frame_qtn_lan_status* frame, wxUint32* services, unsigned int index, unsigned int timeout);
    void OnUpdateItemReachable(wxCommandEvent& event);

    // Settings (settings/settings_ui.cpp)
    void LoadUserConfiguration();
    void OnDeleteConfig(wxCommandEvent& event);
    void OnSettings(wxCommandEvent& event);

    // External tools (settings/launcher_ui.cpp)
    void OnTryConnectRemoteDisplay(wxCommandEvent& event);

    // Remote client (remote/open_remote_ui.cpp)
    bool ShowFpcRemoteDisplay(const QTN_DEVICE* device, bool invokeAttention);

    // About (about/about_ui.cpp)
    void OnAbout(wxCommandEvent& event);

    wxTextCtrl* m_maxResultsCtrl;
    wxChoice* m_filterChoice;
    wxListCtrl* m_deviceList;
    wxListBox* m_detailsBox;
    wxMenuBar* m_menuBar;
    ArrOfDevices m_devices;
    wxCriticalSection m_devicesLock;
    wxInt32 m_viewMode;
    wxImageList* m_smallImages;
    wxImageList* m_largeImages;
    wxInt32 m_selectedItem;
    wxString m_sshToolPath;
    wxString m_browserToolPath;
    wxString m_sshUsername;
    int m_useDefaults;
    wxUint16 m_findServicesTimeout;
    bool m_initialSearch;
    wxUint16 m_findProtocolsTimeout;
    wxInt64 m_autorefreshInterval;
    wxInt64 m_leftDoubleClickAction;
    wxTimer* m_refreshTimer;

    // Pop-up menus and dialogs open on the device at m_selectedItem; while any is open the
    // automatic search skips its turn, so that the index keeps naming that device.
    int m_selectionHolds = 0;
};
