/*
 * Implements the remote-display client frame: a login form, a panel that mirrors the device
 * display, a zero-size one-character field that captures keys, and a list of sessions. Connect
 * opens a socket, registers it in m_links and sends an encrypted login. Input goes to the
 * connection's reassembly buffer, and decoded packets are dispatched until none is complete, with
 * a 250 ms timer flushing texts that are overdue. A login answer creates a QTN_EXTENDED_SESSION
 * keyed by peer address in m_sessionMap, which from then on owns the socket; a socket with no
 * session belongs to the window through m_links. Paths that can show a message box look the
 * connection or session up again afterwards, since events handled meanwhile may have closed it.
 */
#include "remote/remote_client_ui.h"

#include <chrono>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dataview.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "app/messages_ui.h"
#include "qtnlib/graphics/graphics_ui.h"
#include "qtnlib/qtn_openssl.h"
#include "remote/remote_rules.h"
#include "settings/user_settings.h"

namespace qtn {

// A placeholder in the private range; the main window fills in the device's address, or the
// user types one. Nothing connects before the user presses Connect.
const char* const REMOTE_DEFAULT_HOST = "192.168.1.10";
const char* const REMOTE_DEFAULT_USER = "root";

// Background of the frame, form, display panel and list; also the colour the display panel returns
// to when the key field loses focus.
wxColour RemoteGrey() { return wxColour(214, 211, 206); }
// Display panel colour while the key field has focus and the active session still has a socket.
wxColour RemoteLightGreen() { return wxColour(144, 238, 144); }

}  // namespace qtn

namespace {

// Period of the check for cipher texts whose end has not come.
constexpr int REASSEMBLY_CHECK_MS = 250;

// Steady-clock milliseconds, used as the receive timestamps and in the overdue test, so a change
// of the wall clock does not make buffered data look older or newer.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(QualternFPCRemoteClient, wxFrame);

// Enter in any control whose id lies in this range starts a connect, the same as the Connect
// button.
wxBEGIN_EVENT_TABLE(QualternFPCRemoteClient, wxFrame)
    EVT_COMMAND_RANGE(ID_HOST_TEXT, ID_ENCRYPTION_PASSWORD_TEXT, wxEVT_TEXT_ENTER, QualternFPCRemoteClient::OnEnterPress)
    EVT_BUTTON(ID_CONNECT_BUTTON, QualternFPCRemoteClient::OnConnect)
    // Any check box first; it passes the event on to the attention handler.
    EVT_CHECKBOX(wxID_ANY, QualternFPCRemoteClient::OnAutoupdateClick)
    EVT_CHECKBOX(ID_INVOKE_ATTENTION_CHECK, QualternFPCRemoteClient::OnInvokeAttention)
    EVT_MENU(wxID_EXIT, QualternFPCRemoteClient::OnExit)
    EVT_SOCKET(ID_SOCKET, QualternFPCRemoteClient::OnSocketEvent)
    EVT_TIMER(wxID_ANY, QualternFPCRemoteClient::OnTimerEvent)
wxEND_EVENT_TABLE()

QualternFPCRemoteClient::QualternFPCRemoteClient() : m_sessionMap(100) { Init(); }

QualternFPCRemoteClient::QualternFPCRemoteClient(wxWindow* parent, int id, const wxString& title,
                                                 const wxPoint& pos, const wxSize& size, long style)
    : m_sessionMap(100) {
    Init();
    Create(parent, id, title, pos, size, style);
    SetMenuBar(CreateMainMenu());
    CreateStatusBar(1, wxSTB_DEFAULT_STYLE, wxID_ANY, wxT("status_line"));
    SetStatusText(_("Welcome to Qualtern FPC Remote Client"));
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    // Runs from construction, before any session exists; OnTimerEvent sends nothing while there is
    // no active session with a socket.
    m_autoupdateTimer = new wxTimer(this, wxID_ANY);
    m_autoupdateTimer->Start(qtn::REMOTE_AUTOUPDATE_MS, wxTIMER_CONTINUOUS);
    // A separate id so its ticks go to the bound OnReassemblyTimer; bound handlers are searched
    // before the event table and that handler does not skip, so the wxID_ANY table entry does not
    // also run OnTimerEvent for it. It is started only by UpdateReassemblyTimer.
    m_reassemblyTimer = new wxTimer(this, wxNewId());
    Bind(wxEVT_TIMER, &QualternFPCRemoteClient::OnReassemblyTimer, this, m_reassemblyTimer->GetId());
}

QualternFPCRemoteClient::~QualternFPCRemoteClient() {
    // The children outlive this part of the window and still raise focus and list events
    // while they go; none may reach handlers of a window that is no longer one.
    if (m_keyCtrl) {
        m_keyCtrl->Unbind(wxEVT_CHAR, &QualternFPCRemoteClient::OnChar, this);
        m_keyCtrl->Unbind(wxEVT_SET_FOCUS, &QualternFPCRemoteClient::OnSetDisplayFocus, this);
        m_keyCtrl->Unbind(wxEVT_KILL_FOCUS, &QualternFPCRemoteClient::OnKillDisplayFocus, this);
    }
    if (m_displayText) m_displayText->Unbind(wxEVT_LEFT_DOWN, &QualternFPCRemoteClient::OnLeftDown, this);
    if (m_displayPanel) m_displayPanel->Unbind(wxEVT_LEFT_DOWN, &QualternFPCRemoteClient::OnLeftDown, this);
    // The list handlers go before the sessions, so list events raised during teardown cannot reach
    // UpdateItem with deleted records.
    SwitchEvtHandler(false);
    // Sends an attention finish where attention is on, then deletes every session record and with
    // it its socket.
    DeleteAllSessions();
    // Connections that never got their login answer belong to the window.
    std::vector<wxSocketBase*> pending;
    // Copied first because CloseWindowConnection erases from m_links, which would break a loop
    // over it.
    for (const auto& link : m_links) pending.push_back(link.first);
    for (wxSocketBase* socket : pending) CloseWindowConnection(socket);
    delete m_autoupdateTimer;
    delete m_reassemblyTimer;
}

void QualternFPCRemoteClient::Init() {
    // Every pointer starts null, so the null checks in the destructor and in SwitchEvtHandler also
    // hold for a frame made by the default constructor and never created.
    m_panel = nullptr;
    m_hostCtrl = nullptr;
    m_portCtrl = nullptr;
    m_autoupdateCheck = nullptr;
    m_invokeAttentionCheck = nullptr;
    m_userCtrl = nullptr;
    m_passwordCtrl = nullptr;
    m_encryptionPasswordCtrl = nullptr;
    m_displayPanel = nullptr;
    m_displayText = nullptr;
    m_keyCtrl = nullptr;
    m_connectionList = nullptr;
    m_host.clear();
    // -1 until a validation has stored a port.
    m_port = -1;
    m_user.clear();
    m_password.clear();
    m_encryptionKey.clear();
    m_activeSession = nullptr;
    m_autoupdateTimer = nullptr;
    m_reassemblyTimer = nullptr;
    m_connecting = false;
    m_listHandlersConnected = false;
}

bool QualternFPCRemoteClient::Create(wxWindow* parent, int id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style) {
    // The window name given here is what ShowFpcRemoteDisplay matches to find an open client.
    wxFrame::Create(parent, id, title, pos, size, style, QUALTERN_FPC_REMOTE_DISPLAY_NAME);
    SetBackgroundColour(qtn::RemoteGrey());
    CreateControls();
    SetIcon(GetIconResource(qtn::APP_ICON_KEY));
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void QualternFPCRemoteClient::CreateControls() {
    // The stored login and encryption passwords prefill the two hidden fields.
    const qtn::RemoteDisplayPasswords passwords = qtn::ReadRemoteDisplayPasswords();

    wxBoxSizer* frameSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(frameSizer);
    m_panel = new wxPanel(this, ID_CLIENT_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_panel->SetBackgroundColour(qtn::RemoteGrey());
    frameSizer->Add(m_panel, 1, wxEXPAND);

    wxBoxSizer* panelSizer = new wxBoxSizer(wxVERTICAL);
    m_panel->SetSizer(panelSizer);
    wxBoxSizer* upper = new wxBoxSizer(wxHORIZONTAL);
    panelSizer->Add(upper, 1, wxEXPAND);
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    upper->Add(column, 0, wxEXPAND);

    // Seven columns: the first row holds IP, port, the two check boxes and a spacer; the second
    // holds user, password, encryption password and the Connect button.
    wxFlexGridSizer* grid = new wxFlexGridSizer(0, 7, 0, 0);
    column->Add(grid, 0, 0);
    const int label = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL;
    const int cell = wxALIGN_CENTER_VERTICAL | wxALL;
    const int centred = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL;
    const wxSize field(150, -1);
    const long enter = wxTE_PROCESS_ENTER;
    const long hidden = wxTE_PROCESS_ENTER | wxTE_PASSWORD;

    grid->Add(new wxStaticText(m_panel, wxID_STATIC, _("IP:")), 0, label, 5);
    m_hostCtrl = new wxTextCtrl(m_panel, ID_HOST_TEXT, qtn::REMOTE_DEFAULT_HOST, wxDefaultPosition, field, enter);
    grid->Add(m_hostCtrl, 0, cell, 5);
    grid->Add(new wxStaticText(m_panel, wxID_STATIC, _("Port:")), 0, label, 5);
    m_portCtrl = new wxTextCtrl(m_panel, ID_PORT_TEXT, wxString::Format("%ld", qtn::REMOTE_DEFAULT_PORT),
                                wxDefaultPosition, field, enter);
    // Five characters is enough for the largest port, 65535.
    m_portCtrl->SetMaxLength(5);
    grid->Add(m_portCtrl, 0, cell, 5);
    m_autoupdateCheck = new wxCheckBox(m_panel, wxID_ANY, _("Autoupdate"));
    m_autoupdateCheck->SetValue(true);
    grid->Add(m_autoupdateCheck, 0, cell, 5);
    m_invokeAttentionCheck = new wxCheckBox(m_panel, ID_INVOKE_ATTENTION_CHECK, _("Invoke attention"));
    m_invokeAttentionCheck->SetValue(false);
    grid->Add(m_invokeAttentionCheck, 0, cell, 5);
    grid->Add(5, 5, 0, centred, 5);

    grid->Add(new wxStaticText(m_panel, wxID_STATIC, _("User:")), 0, label, 5);
    m_userCtrl = new wxTextCtrl(m_panel, ID_USER_TEXT, qtn::REMOTE_DEFAULT_USER, wxDefaultPosition, field, enter);
    grid->Add(m_userCtrl, 0, cell, 5);
    grid->Add(new wxStaticText(m_panel, wxID_STATIC, _("Password:")), 0, label, 5);
    m_passwordCtrl = new wxTextCtrl(m_panel, ID_PASSWORD_TEXT, passwords.login, wxDefaultPosition, field, hidden);
    grid->Add(m_passwordCtrl, 0, cell, 5);
    grid->Add(new wxStaticText(m_panel, wxID_STATIC, _("Encryption Password:")), 0, label, 5);
    m_encryptionPasswordCtrl =
        new wxTextCtrl(m_panel, ID_ENCRYPTION_PASSWORD_TEXT, passwords.encryption, wxDefaultPosition, field, hidden);
    grid->Add(m_encryptionPasswordCtrl, 0, cell, 5);
    grid->Add(new wxButton(m_panel, ID_CONNECT_BUTTON, _("Connect")), 0, centred, 5);

    column->Add(new wxStaticLine(m_panel, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
                wxEXPAND | wxALL, 5);
    m_displayPanel = new wxPanel(m_panel, ID_DISPLAY_PANEL, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE);
    m_displayPanel->SetBackgroundColour(qtn::RemoteGrey());
    column->Add(m_displayPanel, 1, wxEXPAND | wxALL, 5);
    // A zero-size field limited to one character; it receives the keystrokes that are sent to the
    // device and takes the focus whenever the display is clicked.
    m_keyCtrl = new wxTextCtrl(m_panel, ID_KEY_CAPTURE, wxEmptyString, wxDefaultPosition, wxSize(0, 0));
    m_keyCtrl->SetMaxLength(1);
    column->Add(m_keyCtrl, 0, 0, 0);

    wxBoxSizer* displaySizer = new wxBoxSizer(wxVERTICAL);
    m_displayPanel->SetSizer(displaySizer);
    m_displayText = new wxStaticText(m_displayPanel, ID_DISPLAY_TEXT, wxEmptyString, wxDefaultPosition,
                                     wxSize(-1, 150), wxST_NO_AUTORESIZE);
    displaySizer->Add(m_displayText, 1, wxEXPAND | wxALL, 5);

    m_connectionList = new wxDataViewListCtrl(m_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                              wxDV_HORIZ_RULES | wxDV_ROW_LINES);
    m_connectionList->SetBackgroundColour(qtn::RemoteGrey());
    panelSizer->Add(m_connectionList, 1, wxEXPAND | wxALL, 5);

    m_displayText->Bind(wxEVT_LEFT_DOWN, &QualternFPCRemoteClient::OnLeftDown, this);
    // A static text has no window of its own on some toolkits, so its panel takes the click too.
    m_displayPanel->Bind(wxEVT_LEFT_DOWN, &QualternFPCRemoteClient::OnLeftDown, this);
    m_keyCtrl->Bind(wxEVT_CHAR, &QualternFPCRemoteClient::OnChar, this);
    // Focus on the key field colours the panel green to show that keys are being forwarded; losing
    // it turns the panel grey again.
    m_keyCtrl->Bind(wxEVT_SET_FOCUS, &QualternFPCRemoteClient::OnSetDisplayFocus, this);
    m_keyCtrl->Bind(wxEVT_KILL_FOCUS, &QualternFPCRemoteClient::OnKillDisplayFocus, this);

    const int resizable = wxDATAVIEW_COL_RESIZABLE;
    // Every row starts ticked; unticking one asks whether to close that session.
    m_connectionList->AppendToggleColumn(_("Open/Show"), wxDATAVIEW_CELL_ACTIVATABLE, 100, wxALIGN_LEFT, resizable);
    m_connectionList->AppendTextColumn(_("User"), wxDATAVIEW_CELL_INERT, wxCOL_WIDTH_DEFAULT, wxALIGN_LEFT, resizable);
    m_connectionList->AppendTextColumn(_("Remote Display"), wxDATAVIEW_CELL_INERT, 300, wxALIGN_LEFT, resizable);
    m_connectionList->AppendTextColumn(_("Session opened (UTC)"), wxDATAVIEW_CELL_INERT, 350, wxALIGN_LEFT,
                                       resizable);
    // Bound last, once the columns exist; ShowAllConnections unbinds them while it rebuilds the
    // rows.
    SwitchEvtHandler(true);
}

wxMenuBar* QualternFPCRemoteClient::CreateMainMenu() {
    wxMenuBar* bar = new wxMenuBar;
    wxMenu* file = new wxMenu;
    file->Append(wxID_EXIT, _("E&xit\tCtrl-Q"));
    bar->Append(file, _("&File"));
    return bar;
}

wxBitmap QualternFPCRemoteClient::GetBitmapResource(const wxString&) { return wxNullBitmap; }

wxIcon QualternFPCRemoteClient::GetIconResource(const wxString& name) {
    if (name == qtn::APP_ICON_KEY) return qtn::AppIcon();
    return wxNullIcon;
}

bool QualternFPCRemoteClient::ShowToolTips() { return true; }

// ---------------------------------------------------------------------------------------
// Connecting

bool QualternFPCRemoteClient::AreTextfieldsValid() {
    // The fields are copied into the members even when validation fails, so m_host and the rest
    // hold whatever CheckRemoteFields left in the parameters.
    qtn::RemoteFields fields;
    fields.host = m_hostCtrl->GetValue();
    fields.port = m_portCtrl->GetValue();
    fields.user = m_userCtrl->GetValue();
    fields.password = m_passwordCtrl->GetValue();
    fields.encryptionPassword = m_encryptionPasswordCtrl->GetValue();
    qtn::RemoteConnectionParameters parameters;
    const bool valid = qtn::CheckRemoteFields(fields, parameters);
    m_host = parameters.host;
    m_port = parameters.port;
    m_user = parameters.user;
    m_password = parameters.password;
    m_encryptionKey = parameters.encryptionKey;
    return valid;
}

void QualternFPCRemoteClient::OnConnect(wxCommandEvent&) {
    // The blocking connect lets events through; a second Connect meanwhile waits its turn.
    if (m_connecting) return;
    m_connecting = true;
    if (!AreTextfieldsValid()) {
        qtn::ShowError(this, _("Invalid value in one or more textfield(s)"));
    } else {
        // The map is keyed by the peer's dotted address, so a name or another spelling of
        // a connected address is found only once it is resolved.
        wxString resolved;
        const bool known = m_sessionMap.find(m_host) != m_sessionMap.end() ||
                           (qtn::ResolveIPv4(m_host, resolved) && m_sessionMap.find(resolved) != m_sessionMap.end());
        if (known) {
            qtn::ShowError(this, _("Remote connection already established and active"));
        } else {
            SetStatusText(_("Connecting to remote host..."));
            if (!ConnectToRemoteDisplay(m_host, m_port)) qtn::ShowError(this, _("Could not connect to remote host"));
        }
    }
    // The status line is cleared on every path, after errors too.
    SetStatusText(wxEmptyString);
    m_connecting = false;
}

void QualternFPCRemoteClient::OnEnterPress(wxCommandEvent&) {
    // A blank event is enough since OnConnect ignores its argument; its reentry guard applies in
    // the same way.
    wxCommandEvent empty;
    OnConnect(empty);
}

bool QualternFPCRemoteClient::ConnectToRemoteDisplay(const wxString& host, long port) {
    wxIPV4address address;
    // Fails on a host that cannot be resolved, before any socket exists.
    if (!address.Hostname(host)) return false;
    // Only the low 16 bits are kept: 65546, for example, becomes 10.
    address.Service(static_cast<unsigned short>(port & 0xFFFF));

    // With wxSOCKET_NONE the waiting connect and reads yield to the event loop, which is why
    // OnConnect guards against a second call.
    wxSocketClient* socket = new wxSocketClient(wxSOCKET_NONE);
    socket->SetTimeout(qtn::REMOTE_SOCKET_TIMEOUT_SECONDS);
    // Notifications arrive as ID_SOCKET events on this frame and reach OnSocketEvent.
    socket->SetEventHandler(*this, ID_SOCKET);
    socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_CONNECTION_FLAG | wxSOCKET_LOST_FLAG);
    socket->Notify(true);
    // A waiting connect bounded by the timeout set above; a failed socket is destroyed here and
    // never enters m_links.
    if (!socket->Connect(address, true)) {
        socket->Destroy();
        return false;
    }
    // Reads happen on input notifications only; one that finds nothing must not wait.
    socket->SetFlags(wxSOCKET_NOWAIT_READ);

    wxIPV4address peerAddress;
    // The peer's dotted address, or empty if it cannot be read; that text becomes the key of the
    // link and later of the session.
    const wxString peer = socket->GetPeer(peerAddress) ? peerAddress.IPAddress() : wxString();
    // An earlier connection to this device that never got its login answer (a refused
    // login leaves one open) is of no further use.
    std::vector<wxSocketBase*> stale;
    for (const auto& link : m_links) {
        if (link.second.peer == peer && !GetSessionBySocket(link.first)) stale.push_back(link.first);
    }
    for (wxSocketBase* old : stale) CloseWindowConnection(old);

    // From here the window owns the socket through m_links until a session takes it or
    // CloseWindowConnection destroys it.
    m_links[socket].peer = peer;
    // The connect has already finished, so the connection event is raised by hand to send the
    // login now; the loginSent flag in HandleConnection keeps a later toolkit event from sending
    // it again.
    wxSocketEvent connected(ID_SOCKET);
    connected.m_event = wxSOCKET_CONNECTION;
    connected.m_clientData = nullptr;
    connected.SetEventObject(socket);
    OnSocketEvent(connected);
    return true;
}

bool QualternFPCRemoteClient::EncryptAndSend(const void* packet, int length, wxSocketBase* socket,
                                             const wxString& keyText) {
    if (!packet || length <= 0 || !socket) return false;
    // A new AES-256-CBC cipher for each packet, built from the key text with an empty second
    // argument.
    const qtnOpenSSL cipher(keyText, wxEmptyString, EVP_aes_256_cbc());
    qtnEncryptionDataPtr encrypted(cipher.EncryptData(packet, length));
    if (!encrypted) return false;
    // The write result is not checked: true means only that the packet was encrypted and handed to
    // the socket.
    socket->Write(encrypted->data, static_cast<wxUint32>(encrypted->length));
    return true;
}

bool QualternFPCRemoteClient::SendKeycode(char keycode, QTN_EXTENDED_SESSION* session, NW_COMMANDS command) {
    // False without a session or once its socket is gone, as after ResetExtendedSession.
    if (!session || !session->m_socket) return false;
    qtnNetworkPacketCommunication packet;
    packet = keycode;
    // The command goes in the type byte and the session id, cut to 32 bits, in the packet; the
    // session's stored key text encrypts it.
    packet.m_type = static_cast<char>(command);
    packet.m_sessionId = static_cast<uint32_t>(session->m_id);
    if (!packet.CreatePacket()) return false;
    return EncryptAndSend(packet.GetPacket(), packet.GetPacketLen(), session->m_socket, session->m_password);
}

// ---------------------------------------------------------------------------------------
// The exchange

void QualternFPCRemoteClient::OnSocketEvent(wxSocketEvent& event) {
    wxSocketBase* socket = event.GetSocket();
    // Events of a connection already let go may still be queued; its socket is gone.
    if (m_links.find(socket) == m_links.end()) return;
    switch (event.GetSocketEvent()) {
        case wxSOCKET_CONNECTION:
            HandleConnection(socket);
            break;
        case wxSOCKET_LOST:
            HandleLost(socket);
            break;
        case wxSOCKET_INPUT:
            HandleInput(socket);
            break;
        default:
            qtn::ShowInfo(this, _("An unknown socket event has been raised and is ignored..."));
            break;
    }
}

void QualternFPCRemoteClient::HandleConnection(wxSocketBase* socket) {
    auto link = m_links.find(socket);
    // The login goes out once per connection, whatever the toolkit reports later.
    if (link == m_links.end() || link->second.loginSent) return;
    link->second.loginSent = true;
    // The user and password come from the last validated form; the login is encrypted with the
    // form's encryption key, as no session key exists yet.
    qtnNetworkPacketLogin login(0, 0, m_user, m_password);
    if (!login.CreatePacket() || !EncryptAndSend(login.GetPacket(), login.GetPacketLen(), socket, m_encryptionKey)) {
        qtn::ShowError(this, _("Could not send login information to server"));
    }
}

void QualternFPCRemoteClient::HandleLost(wxSocketBase* socket) {
    // Only the record of this very connection: another connection to the same address
    // may hold the map entry by now.
    if (QTN_EXTENDED_SESSION* session = GetSessionBySocket(socket)) {
        // The record keeps its map entry but loses its socket and id; the list is rebuilt.
        HandleSessionReset(session);
    } else {
        // No session owns this socket, so the window closes and destroys it itself.
        CloseWindowConnection(socket);
    }
}

void QualternFPCRemoteClient::HandleInput(wxSocketBase* socket) {
    auto link = m_links.find(socket);
    if (link == m_links.end()) return;
    // One read per input notification, of at most REMOTE_READ_SIZE bytes; with the no-wait flag an
    // empty read simply gives a zero count.
    char buffer[qtn::REMOTE_READ_SIZE];
    socket->Read(buffer, sizeof buffer);
    const wxUint32 count = socket->LastReadCount();
    if (count == 0) return;
    // Each chunk is timestamped so the assembler can tell when an unfinished text has waited too
    // long.
    link->second.receiver.Append(buffer, count, NowMs());
    TakeReceived(socket, false);
}

void QualternFPCRemoteClient::TakeReceived(wxSocketBase* socket, bool flush) {
    for (;;) {
        // Looked up afresh each time: a message box lets other events run, and they may
        // have closed this connection.
        auto link = m_links.find(socket);
        if (link == m_links.end()) break;
        QTN_EXTENDED_SESSION* session = GetSessionBySocket(socket);
        // A session decrypts with its own stored key text; before the login answer the form's
        // encryption key is used.
        const wxString keyText = session ? session->m_password : m_encryptionKey;
        qtn::qtnReceivedPacket received;
        qtn::qtnReceiveAssembler& receiver = link->second.receiver;
        bool got = receiver.Next(keyText, received);
        // Only the timer passes flush: an unfinished text is forced out once overdue, otherwise it
        // waits for more bytes.
        if (!got && flush && receiver.Overdue(NowMs())) got = receiver.Flush(keyText, received);
        if (!got) break;
        // False means the connection is gone, so the loop stops before touching its assembler
        // again.
        if (!HandleReceived(socket, received)) break;
    }
    UpdateReassemblyTimer();
}

void QualternFPCRemoteClient::UpdateReassemblyTimer() {
    bool waiting = false;
    // The timer runs while any connection holds buffered bytes and stops once every buffer is
    // empty.
    for (const auto& link : m_links) waiting = waiting || link.second.receiver.Buffered() > 0;
    if (waiting && !m_reassemblyTimer->IsRunning()) {
        m_reassemblyTimer->Start(REASSEMBLY_CHECK_MS, wxTIMER_CONTINUOUS);
    } else if (!waiting && m_reassemblyTimer->IsRunning()) {
        m_reassemblyTimer->Stop();
    }
}

void QualternFPCRemoteClient::OnReassemblyTimer(wxTimerEvent&) {
    // Collected first because TakeReceived may close connections and change m_links during the
    // loop.
    std::vector<wxSocketBase*> overdue;
    const int64_t now = NowMs();
    for (const auto& link : m_links) {
        if (link.second.receiver.Overdue(now)) overdue.push_back(link.first);
    }
    for (wxSocketBase* socket : overdue) TakeReceived(socket, true);
    UpdateReassemblyTimer();
}

bool QualternFPCRemoteClient::HandleReceived(wxSocketBase* socket, const qtn::qtnReceivedPacket& received) {
    const auto link = m_links.find(socket);
    if (link == m_links.end()) return false;
    // Copied, since the handlers below can erase the link that holds it.
    const wxString peer = link->second.peer;
    if (received.kind == qtn::qtnReceivedPacket::UNDECRYPTABLE) {
        // A text that fails to decrypt ends the session's connection; the record stays, reset.
        if (QTN_EXTENDED_SESSION* session = GetSessionBySocket(socket)) HandleSessionReset(session);
        qtn::ShowError(this, _("Could not decrypt packet received from ") + peer);
        // The return tells TakeReceived whether this connection survived the message box.
        return m_links.find(socket) != m_links.end();
    }
    const qtn::qtnRemotePacket packet = qtn::ClassifyRemotePacket(received.plain.data(), received.plain.size());
    switch (packet.kind) {
        case qtn::qtnRemotePacket::ERROR: {
            const wxString message = qtn::RemoteErrorMessage(packet.status, peer);
            if (!message.empty()) qtn::ShowError(this, message);
            break;
        }
        case qtn::qtnRemotePacket::LOGIN:
            HandleLoginAnswer(socket, peer, packet.sessionId);
            break;
        case qtn::qtnRemotePacket::DISPLAY:
            // Shown only when a session on this same socket has the packet's id, so a packet with
            // another id changes nothing.
            if (IsSessionIdValid(socket, packet.sessionId)) m_displayText->SetLabelText(packet.text);
            break;
        case qtn::qtnRemotePacket::ATTENTION:
            qtn::ShowInfo(this, qtn::RemoteAttentionMessage(packet.payload, packet.status, peer));
            break;
        case qtn::qtnRemotePacket::MALFORMED:
        case qtn::qtnRemotePacket::UNKNOWN:
            qtn::ShowError(this, _("Unknown packet received from ") + peer);
            break;
    }
    return m_links.find(socket) != m_links.end();
}

void QualternFPCRemoteClient::HandleLoginAnswer(wxSocketBase* socket, const wxString& peer, uint32_t sessionId) {
    // The new record takes over the socket and keeps the form's encryption key as its key text;
    // its attention flag copies the check box.
    QTN_EXTENDED_SESSION* session = new QTN_EXTENDED_SESSION(sessionId, peer, m_user, m_encryptionKey, socket,
                                                             m_invokeAttentionCheck->GetValue());
    auto held = m_sessionMap.find(peer);
    if (held != m_sessionMap.end()) {
        // The earlier record of this address gives up its entry. A socket it shares with the
        // new record (a second answer on one connection) now belongs to the new one alone;
        // a connection of its own closes with it.
        QTN_EXTENDED_SESSION* earlier = held->second;
        // Example: a second answer on socket S leaves the earlier record without S, so deleting it
        // does not close S; with a different socket, attention is finished and deleting the record
        // destroys that socket.
        if (earlier->m_socket == socket) {
            earlier->m_socket = nullptr;
        } else {
            FinishAttention(earlier);
        }
        DestroySession(earlier);
    }
    // The socket's link stays in m_links, so further input on it keeps arriving.
    m_sessionMap[peer] = session;
    SetActiveSession(session);
    m_keyCtrl->SetFocus();
    ShowAllConnections();
    if (!SendKeycode(NW_KEY_NONE, session, NW_KEYCODE)) {
        qtn::ShowError(this, _("Could not request display content"));
    }
    // A failed send shows a message box, and events handled meanwhile can delete the session; stop
    // before using it again.
    if (!IsLiveSession(session)) return;
    if (m_invokeAttentionCheck->GetValue() && !SendKeycode(NW_ATTENTION_INVOKE, session, NW_ATTENTION)) {
        qtn::ShowError(this, _("Could not invoke attention"));
    }
}

// ---------------------------------------------------------------------------------------
// Sessions

void QualternFPCRemoteClient::SetActiveSession(QTN_EXTENDED_SESSION* session) {
    // Locked because OnTimerEvent reads the active session under the same lock.
    wxCriticalSectionLocker lock(m_activeSessionLock);
    m_activeSession = session;
}

QTN_EXTENDED_SESSION* QualternFPCRemoteClient::GetSessionByRowId(int row) {
    if (row < 0) return nullptr;
    // A row number is a position in the map's iteration order, which matches the rows only while
    // the map is unchanged since ShowAllConnections appended them.
    int index = 0;
    for (const auto& entry : m_sessionMap) {
        if (index++ == row) return entry.second;
    }
    return nullptr;
}

bool QualternFPCRemoteClient::IsSessionIdValid(const wxSocketBase* socket, unsigned long id) {
    for (const auto& entry : m_sessionMap) {
        if (entry.second->m_socket == socket && entry.second->m_id == id) return true;
    }
    return false;
}

wxString QualternFPCRemoteClient::GetPasswordBySocket(const wxSocketBase* socket) {
    const QTN_EXTENDED_SESSION* session = GetSessionBySocket(socket);
    return session ? session->m_password : wxString();
}

QTN_EXTENDED_SESSION* QualternFPCRemoteClient::GetSessionBySocket(const wxSocketBase* socket) {
    if (!socket) return nullptr;
    for (const auto& entry : m_sessionMap) {
        if (entry.second->m_socket == socket) return entry.second;
    }
    return nullptr;
}

// Compares pointers only, so a pointer held across a message box can be tested before it is used.
bool QualternFPCRemoteClient::IsLiveSession(const QTN_EXTENDED_SESSION* session) const {
    if (!session) return false;
    for (const auto& entry : m_sessionMap) {
        if (entry.second == session) return true;
    }
    return false;
}

int QualternFPCRemoteClient::RowOfSession(const QTN_EXTENDED_SESSION* session) const {
    int row = 0;
    for (const auto& entry : m_sessionMap) {
        if (entry.second == session) return row;
        ++row;
    }
    return -1;
}

bool QualternFPCRemoteClient::HandleSessionReset(QTN_EXTENDED_SESSION* session) {
    if (!session) return false;
    // The link goes first, so queued events of this socket are dropped by OnSocketEvent; the reset
    // then destroys the socket.
    if (session->m_socket) ForgetSocket(session->m_socket);
    session->ResetExtendedSession();
    // True if any row remains; the reset record still gets its own row.
    return ShowAllConnections() > 0;
}

void QualternFPCRemoteClient::FinishAttention(QTN_EXTENDED_SESSION* session) {
    // A device left signalling after its session is closed is not what the user expects.
    if (session && session->m_attention && session->m_socket) {
        SendKeycode(NW_ATTENTION_FINISH, session, NW_ATTENTION);
    }
    // The flag is cleared even without a socket, so the box shows attention off when the row is
    // selected again.
    if (session) session->m_attention = false;
}

void QualternFPCRemoteClient::DestroySession(QTN_EXTENDED_SESSION* session) {
    if (m_activeSession == session) SetActiveSession(nullptr);
    // Erased only if the entry still points to this record; another record for the same host may
    // have replaced it.
    auto entry = m_sessionMap.find(session->m_host);
    if (entry != m_sessionMap.end() && entry->second == session) m_sessionMap.erase(entry);
    if (session->m_socket) ForgetSocket(session->m_socket);
    // Any link of its socket was removed just above, so late events for it are ignored.
    delete session;  // closes its socket
}

void QualternFPCRemoteClient::CleanupSession(QTN_EXTENDED_SESSION* session) {
    if (!session) return;
    FinishAttention(session);
    DestroySession(session);
}

void QualternFPCRemoteClient::DeleteAllSessions() {
    SetActiveSession(nullptr);
    for (auto& entry : m_sessionMap) {
        // Attention is finished while the socket still exists; the delete that follows destroys
        // it.
        FinishAttention(entry.second);
        if (entry.second->m_socket) ForgetSocket(entry.second->m_socket);
        delete entry.second;
    }
    m_sessionMap.clear();
}

// Drops the link without destroying the socket; the session that owns it does that.
void QualternFPCRemoteClient::ForgetSocket(wxSocketBase* socket) { m_links.erase(socket); }

void QualternFPCRemoteClient::CloseWindowConnection(wxSocketBase* socket) {
    // Only a socket that was still linked is destroyed, so a second call for the same socket does
    // nothing.
    if (m_links.erase(socket) && socket) socket->Destroy();
}

// ---------------------------------------------------------------------------------------
// Autoupdate and attention

void QualternFPCRemoteClient::OnTimerEvent(wxTimerEvent&) {
    wxCriticalSectionLocker lock(m_activeSessionLock);
    // Each autoupdate tick sends an empty key, which asks the device for its current display.
    if (m_activeSession && m_activeSession->m_socket) SendKeycode(NW_KEY_NONE, m_activeSession, NW_KEYCODE);
}

void QualternFPCRemoteClient::OnAutoupdateClick(wxCommandEvent& event) {
    // Runs for every check box; with no active session the timer stops even when the box is
    // ticked.
    if (m_autoupdateCheck->GetValue() && m_activeSession) {
        m_autoupdateTimer->Start(qtn::REMOTE_AUTOUPDATE_MS, wxTIMER_CONTINUOUS);
    } else {
        m_autoupdateTimer->Stop();
    }
    // Skipped so the attention box's own table entry runs after this one.
    event.Skip();
}

void QualternFPCRemoteClient::OnInvokeAttention(wxCommandEvent&) {
    QTN_EXTENDED_SESSION* session = m_activeSession;
    if (!session) return;
    const bool on = m_invokeAttentionCheck->GetValue();
    // The flag follows the box even if the send fails.
    session->m_attention = on;
    SendKeycode(on ? NW_ATTENTION_INVOKE : NW_ATTENTION_FINISH, session, NW_ATTENTION);
}

// ---------------------------------------------------------------------------------------
// The list

int QualternFPCRemoteClient::ShowAllConnections() {
    // Unbound so deleting and appending rows cannot reach UpdateItem.
    SwitchEvtHandler(false);
    m_connectionList->DeleteAllItems();
    // The next display packet or poll fills the display again.
    m_displayText->SetLabelText(wxEmptyString);
    int rows = 0;
    for (const auto& entry : m_sessionMap) {
        if (AddConnection(entry.second)) ++rows;
    }
    SwitchEvtHandler(true);
    // The last row in map order is selected.
    if (rows > 0) m_connectionList->SelectRow(static_cast<unsigned>(rows - 1));
    return rows;
}

bool QualternFPCRemoteClient::AddConnection(QTN_EXTENDED_SESSION* session) {
    if (!session) return false;
    wxVector<wxVariant> row;
    row.push_back(wxVariant(true));
    row.push_back(wxVariant(session->m_user));
    row.push_back(wxVariant(session->m_host));
    row.push_back(wxVariant(qtn::SessionOpenedText(session->m_id)));
    m_connectionList->AppendItem(row);
    return true;
}

void QualternFPCRemoteClient::SwitchEvtHandler(bool connect) {
    // The flag turns repeated calls into no-ops, so a handler is never bound twice or unbound when
    // not bound.
    if (!m_connectionList || connect == m_listHandlersConnected) return;
    if (connect) {
        m_connectionList->Bind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, &QualternFPCRemoteClient::OnDataViewItemValueChanged, this);
        m_connectionList->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &QualternFPCRemoteClient::OnDataViewSelectionChanged, this);
        m_connectionList->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &QualternFPCRemoteClient::OnDataViewItemActivated, this);
    } else {
        m_connectionList->Unbind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, &QualternFPCRemoteClient::OnDataViewItemValueChanged, this);
        m_connectionList->Unbind(wxEVT_DATAVIEW_SELECTION_CHANGED, &QualternFPCRemoteClient::OnDataViewSelectionChanged, this);
        m_connectionList->Unbind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &QualternFPCRemoteClient::OnDataViewItemActivated, this);
    }
    m_listHandlersConnected = connect;
}

void QualternFPCRemoteClient::UpdateItem(int row) {
    if (row < 0) return;
    QTN_EXTENDED_SESSION* session = GetSessionByRowId(row);
    // A session reset after a lost connection has id 0 and is treated as no session.
    if (session && session->m_id != 0) {
        SetActiveSession(session);
        SendKeycode(NW_KEY_NONE, session, NW_KEYCODE);
        m_invokeAttentionCheck->SetValue(session->m_attention);  // raises no click
    } else {
        SetActiveSession(nullptr);
        m_displayText->SetLabelText(wxEmptyString);
    }
}

void QualternFPCRemoteClient::ColourPanel(const wxColour& colour) {
    m_displayPanel->SetBackgroundColour(colour);
    m_displayPanel->Refresh();
}

void QualternFPCRemoteClient::OnDataViewSelectionChanged(wxDataViewEvent& event) {
    if (event.GetItem().IsOk()) UpdateItem(m_connectionList->ItemToRow(event.GetItem()));
    event.Skip();
}

void QualternFPCRemoteClient::OnDataViewItemActivated(wxDataViewEvent& event) {
    if (event.GetItem().IsOk()) UpdateItem(m_connectionList->ItemToRow(event.GetItem()));
    event.Skip();
}

void QualternFPCRemoteClient::OnDataViewItemValueChanged(wxDataViewEvent& event) {
    // Skipped first so the event goes on whatever the early returns below decide.
    event.Skip();
    if (event.GetColumn() != 0 || !event.GetItem().IsOk()) return;
    const int row = m_connectionList->ItemToRow(event.GetItem());
    if (row < 0) return;
    QTN_EXTENDED_SESSION* session = GetSessionByRowId(row);
    // Asked once the list has finished with the click: the answer may delete the row the
    // list is still working on.
    CallAfter([this, session, row] { AskCloseConnection(session, row); });
}

void QualternFPCRemoteClient::AskCloseConnection(QTN_EXTENDED_SESSION* session, int row) {
    const bool yes = qtn::ShowMessage(this, _("Do you really want to close/hide this connection?"), _("Question"),
                                      wxYES_NO | wxICON_INFORMATION) == wxID_YES;
    // The list may have been rebuilt while the question was open.
    const bool live = IsLiveSession(session);
    // Example: the session was row 2 and a row before it was removed while the question was open,
    // so RowOfSession now gives 1; a session no longer live falls back to the old row number.
    const int current = live ? RowOfSession(session) : row;
    const bool rowOk = current >= 0 && current < m_connectionList->GetItemCount();
    if (yes) {
        // ShowAllConnections rebuilds the rows after the cleanup anyway.
        if (rowOk) m_connectionList->DeleteItem(static_cast<unsigned>(current));
        if (live) {
            CleanupSession(session);
            ShowAllConnections();
        }
    } else if (rowOk) {
        // Ticking the box again with handlers unbound keeps it from asking a second time.
        SwitchEvtHandler(false);
        m_connectionList->SetToggleValue(true, static_cast<unsigned>(current), 0);
        SwitchEvtHandler(true);
    }
}

// ---------------------------------------------------------------------------------------
// Keys and focus

void QualternFPCRemoteClient::OnChar(wxKeyEvent& event) {
    // Keys without a device code give a negative value and are dropped; with no active session
    // SendKeycode sends nothing.
    const int code = qtn::RemoteKeyCode(event.GetKeyCode());
    if (code >= 0) SendKeycode(static_cast<char>(code), m_activeSession, NW_KEYCODE);
    // Consumed: nothing ever enters the key-capture field.
}

void QualternFPCRemoteClient::OnLeftDown(wxMouseEvent& event) {
    // Clicking the display gives the key field the focus, which colours the panel.
    m_keyCtrl->SetFocus();
    event.Skip();
}

void QualternFPCRemoteClient::OnSetDisplayFocus(wxFocusEvent& event) {
    if (m_activeSession && m_activeSession->m_socket) ColourPanel(qtn::RemoteLightGreen());
    event.Skip();
}

void QualternFPCRemoteClient::OnKillDisplayFocus(wxFocusEvent& event) {
    ColourPanel(qtn::RemoteGrey());
    event.Skip();
}

void QualternFPCRemoteClient::OnExit(wxCommandEvent&) { Close(); }
