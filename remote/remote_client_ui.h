// The remote front-panel client: logs in to the front-panel display service of devices,
// keeps one session per device address, shows the active session's display text, forwards
// front-panel keys and switches a device's attention signal on and off.
//
// Everything runs on the GUI thread. The display-free rules (fields, keys, texts, framing
// of received cipher texts) are in remote_rules.h and remote_receive.h.
#pragma once

#include <map>

#include <wx/colour.h>
#include <wx/frame.h>
#include <wx/hashmap.h>
#include <wx/icon.h>
#include <wx/bitmap.h>
#include <wx/socket.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include "qtnlib/qtn_network_packet.h"
#include "qtnlib/qtn_session.h"
#include "remote/remote_receive.h"

class wxCheckBox;
class wxDataViewEvent;
class wxDataViewListCtrl;
class wxMenuBar;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

// Device address (dotted IPv4, as the socket reports its peer) to the session of that
// device. The window owns every record in it.
WX_DECLARE_STRING_HASH_MAP(QTN_EXTENDED_SESSION*, arrayOfSessions);

enum {
    ID_SOCKET = 100,
    ID_REMOTE_CLIENT = 10000,
    ID_HOST_TEXT = 10001,
    ID_PORT_TEXT = 10002,
    ID_USER_TEXT = 10003,
    ID_PASSWORD_TEXT = 10004,
    ID_ENCRYPTION_PASSWORD_TEXT = 10005,
    ID_CONNECT_BUTTON = 10006,
    ID_DISPLAY_PANEL = 10007,
    ID_DISPLAY_TEXT = 10008,
    ID_KEY_CAPTURE = 10009,
    ID_INVOKE_ATTENTION_CHECK = 10010,
    ID_CLIENT_PANEL = 10011,
};

#define SYMBOL_QUALTERNFPCREMOTECLIENT_STYLE \
    (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxFULL_REPAINT_ON_RESIZE)
#define SYMBOL_QUALTERNFPCREMOTECLIENT_TITLE _("Qualtern Front Panel Control Remote Client")
#define SYMBOL_QUALTERNFPCREMOTECLIENT_IDNAME ID_REMOTE_CLIENT
#define SYMBOL_QUALTERNFPCREMOTECLIENT_SIZE wxDefaultSize
#define SYMBOL_QUALTERNFPCREMOTECLIENT_POSITION wxDefaultPosition
// The window name by which the main window finds an open client.
#define QUALTERN_FPC_REMOTE_DISPLAY_NAME wxT("Qualtern FPC Remote Display")

namespace qtn {
constexpr long REMOTE_DEFAULT_PORT = 10000;
constexpr int REMOTE_SOCKET_TIMEOUT_SECONDS = 5;
constexpr int REMOTE_AUTOUPDATE_MS = 5000;
constexpr size_t REMOTE_READ_SIZE = 256;
extern const char* const REMOTE_DEFAULT_HOST;
extern const char* const REMOTE_DEFAULT_USER;
wxColour RemoteGrey();        // 214, 211, 206
wxColour RemoteLightGreen();  // 144, 238, 144
}  // namespace qtn

class QualternFPCRemoteClient : public wxFrame {
    wxDECLARE_DYNAMIC_CLASS(QualternFPCRemoteClient);
    wxDECLARE_EVENT_TABLE();

public:
    QualternFPCRemoteClient();
    QualternFPCRemoteClient(wxWindow* parent, int id = SYMBOL_QUALTERNFPCREMOTECLIENT_IDNAME,
                            const wxString& title = SYMBOL_QUALTERNFPCREMOTECLIENT_TITLE,
                            const wxPoint& pos = SYMBOL_QUALTERNFPCREMOTECLIENT_POSITION,
                            const wxSize& size = SYMBOL_QUALTERNFPCREMOTECLIENT_SIZE,
                            long style = SYMBOL_QUALTERNFPCREMOTECLIENT_STYLE);
    ~QualternFPCRemoteClient() override;

    bool Create(wxWindow* parent, int id = SYMBOL_QUALTERNFPCREMOTECLIENT_IDNAME,
                const wxString& title = SYMBOL_QUALTERNFPCREMOTECLIENT_TITLE,
                const wxPoint& pos = SYMBOL_QUALTERNFPCREMOTECLIENT_POSITION,
                const wxSize& size = SYMBOL_QUALTERNFPCREMOTECLIENT_SIZE,
                long style = SYMBOL_QUALTERNFPCREMOTECLIENT_STYLE);
    void Init();
    void CreateControls();
    wxMenuBar* CreateMainMenu();
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips();

    // Connection logic
    bool AreTextfieldsValid();
    void OnConnect(wxCommandEvent& event);
    void OnEnterPress(wxCommandEvent& event);
    bool ConnectToRemoteDisplay(const wxString& host, long port);
    void OnSocketEvent(wxSocketEvent& event);
    bool EncryptAndSend(const void* packet, int length, wxSocketBase* socket, const wxString& keyText);
    bool SendKeycode(char keycode, QTN_EXTENDED_SESSION* session, NW_COMMANDS command);
    void SetActiveSession(QTN_EXTENDED_SESSION* session);
    QTN_EXTENDED_SESSION* GetSessionByRowId(int row);
    bool IsSessionIdValid(const wxSocketBase* socket, unsigned long id);
    wxString GetPasswordBySocket(const wxSocketBase* socket);
    bool HandleSessionReset(QTN_EXTENDED_SESSION* session);
    void CleanupSession(QTN_EXTENDED_SESSION* session);
    void DeleteAllSessions();
    void OnTimerEvent(wxTimerEvent& event);
    void OnAutoupdateClick(wxCommandEvent& event);
    void OnInvokeAttention(wxCommandEvent& event);

    // Window and connection list
    int ShowAllConnections();
    bool AddConnection(QTN_EXTENDED_SESSION* session);
    void SwitchEvtHandler(bool connect);
    void UpdateItem(int row);
    void ColourPanel(const wxColour& colour);
    void OnDataViewSelectionChanged(wxDataViewEvent& event);
    void OnDataViewItemActivated(wxDataViewEvent& event);
    void OnDataViewItemValueChanged(wxDataViewEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnSetDisplayFocus(wxFocusEvent& event);
    void OnKillDisplayFocus(wxFocusEvent& event);
    void OnExit(wxCommandEvent& event);

    // The record that owns this socket, or none.
    QTN_EXTENDED_SESSION* GetSessionBySocket(const wxSocketBase* socket);
    // Open connections of the window, logged in or not.
    size_t GetConnectionCount() const { return m_links.size(); }

    wxPanel* m_panel;
    wxTextCtrl* m_hostCtrl;
    wxTextCtrl* m_portCtrl;
    wxCheckBox* m_autoupdateCheck;
    wxCheckBox* m_invokeAttentionCheck;
    wxTextCtrl* m_userCtrl;
    wxTextCtrl* m_passwordCtrl;
    wxTextCtrl* m_encryptionPasswordCtrl;
    wxPanel* m_displayPanel;
    wxStaticText* m_displayText;
    wxTextCtrl* m_keyCtrl;
    wxDataViewListCtrl* m_connectionList;

    wxString m_host;
    long m_port;
    wxString m_user;
    wxString m_password;
    wxString m_encryptionKey;
    arrayOfSessions m_sessionMap;
    wxCriticalSection m_activeSessionLock;
    QTN_EXTENDED_SESSION* m_activeSession;
    wxTimer* m_autoupdateTimer;

private:
    // One TCP connection: its peer as it was when connected, the bytes received but not yet
    // taken as packets, and whether the login went out. A connection before its login
    // answer belongs to the window; afterwards its record owns the socket.
    struct Link {
        wxString peer;
        qtn::qtnReceiveAssembler receiver;
        bool loginSent = false;
    };

    void HandleConnection(wxSocketBase* socket);
    void HandleLost(wxSocketBase* socket);
    void HandleInput(wxSocketBase* socket);
    void TakeReceived(wxSocketBase* socket, bool flush);
    // False when the connection went away while the packet was handled.
    bool HandleReceived(wxSocketBase* socket, const qtn::qtnReceivedPacket& received);
    void HandleLoginAnswer(wxSocketBase* socket, const wxString& peer, uint32_t sessionId);
    void OnReassemblyTimer(wxTimerEvent& event);
    void UpdateReassemblyTimer();
    void AskCloseConnection(QTN_EXTENDED_SESSION* session, int row);
    bool IsLiveSession(const QTN_EXTENDED_SESSION* session) const;
    int RowOfSession(const QTN_EXTENDED_SESSION* session) const;
    // Stops the attention signal of a session that is about to be closed.
    void FinishAttention(QTN_EXTENDED_SESSION* session);
    // Deletes a record; it erases the map entry only if that entry is still its own.
    void DestroySession(QTN_EXTENDED_SESSION* session);
    void ForgetSocket(wxSocketBase* socket);
    void CloseWindowConnection(wxSocketBase* socket);

    std::map<wxSocketBase*, Link> m_links;
    wxTimer* m_reassemblyTimer;
    bool m_connecting;
    bool m_listHandlersConnected;
};
