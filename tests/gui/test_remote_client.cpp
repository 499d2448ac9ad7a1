// The remote client window against the device simulator on loopback: login, display, keys,
// attention, every message, lost and reset sessions, closing rows, autoupdate, and replies
// that arrive split, merged, undecryptable or malformed.
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include "qtnlib/qtn_openssl.h"
#include "remote/remote_rules.h"
#include "tests/gui/test_remote_support.h"

using remotetest::Address;
using remotetest::Driver;
using remotetest::SeenError;
using remotetest::SeenInfo;

namespace {

// kMenu1 is the display shown right after login. kMenu2 is the display after one Down key, as the
// key tests below wait for.
const wxString kMenu1 = "Menu 1/4\n> Status";
const wxString kMenu2 = "Menu 2/4\n> Time";

// SetUp writes the settings file before each test, so the window reads its defaults from it.
// TearDown closes any window a test left open.
class RemoteWindow : public ::testing::Test {
protected:
    void SetUp() override { qtntest::WriteSettings(); }
    void TearDown() override { Close(); }

    // Each string configures one simulated device in order: index i is the device at Address(i +
    // 2), as the error-code test counts them. The ASSERT ends only this helper, not the test that
    // called it.
    void StartSim(const std::vector<std::string>& deviceLines) {
        std::string error;
        ASSERT_TRUE(m_sim.Start(deviceLines, error)) << error;
    }
    // Pump handles pending events, so the new window is shown and laid out before the tests read
    // its controls or drive it.
    void Open() {
        m_client = new QualternFPCRemoteClient(nullptr);
        m_client->Show();
        m_driver = std::make_unique<Driver>(m_client);
        qtntest::Pump();
    }
    // m_client is cleared before Destroy, so a later Close or TearDown does nothing. Destroy
    // removes a top-level window later, not at once, so the helper waits until wxTopLevelWindows
    // no longer lists it.
    void Close() {
        if (!m_client) return;
        QualternFPCRemoteClient* w = m_client;
        m_client = nullptr;
        w->Destroy();
        EXPECT_TRUE(qtntest::WaitFor([w] { return wxTopLevelWindows.Find(w) == nullptr; }));
    }
    // Connect to device n as a user would and wait for its row and (unless none is given)
    // its display.
    void Login(int n, const wxString& display = kMenu1) {
        // Rows are counted first, so success means one new row for this login. An empty display
        // skips the display wait; this is used for a device that closes right after answering.
        const int rows = D().Rows();
        D().Fill(Address(n));
        D().ClickConnect();
        ASSERT_TRUE(D().WaitForRows(rows + 1)) << "no row for " << Address(n);
        if (display.empty()) return;
        ASSERT_TRUE(D().WaitForDisplay(display)) << "display: " << D().Display().utf8_string();
    }
    Driver& D() { return *m_driver; }
    // Returns null when the client holds no session record for device n's address.
    QTN_EXTENDED_SESSION* SessionOf(int n) {
        auto it = m_client->m_sessionMap.find(Address(n));
        return it == m_client->m_sessionMap.end() ? nullptr : it->second;
    }
    // Keys and Attention filter the simulator's events for one device by their text prefix,
    // keeping the order the simulator recorded them.
    std::vector<std::string> Keys(int n) const { return m_sim.EventsStarting(Address(n), "key "); }
    std::vector<std::string> Attention(int n) const { return m_sim.EventsStarting(Address(n), "attention "); }
    // Formats the simulator's key event text. Code 0 is the display request the client sends after
    // login and on each autoupdate tick.
    static std::string KeyEvent(int code, unsigned long session) {
        return "key " + std::to_string(code) + " session=" + std::to_string(session);
    }

    remotetest::Simulator m_sim;
    QualternFPCRemoteClient* m_client = nullptr;
    std::unique_ptr<Driver> m_driver;
};

}  // namespace

TEST_F(RemoteWindow, BuiltWithItsControlsAndTexts) {
    Open();
    EXPECT_EQ("Qualtern Front Panel Control Remote Client", m_client->GetTitle());
    EXPECT_EQ("Qualtern FPC Remote Display", m_client->GetName());
    EXPECT_EQ("Welcome to Qualtern FPC Remote Client", m_client->GetStatusBar()->GetStatusText());
    EXPECT_EQ("status_line", m_client->GetStatusBar()->GetName());
    EXPECT_EQ(1, m_client->GetStatusBar()->GetFieldsCount());
    EXPECT_EQ(wxColour(214, 211, 206), m_client->m_panel->GetBackgroundColour());
    EXPECT_EQ(wxColour(214, 211, 206), m_client->m_displayPanel->GetBackgroundColour());
    EXPECT_EQ("10000", m_client->m_portCtrl->GetValue());
    EXPECT_EQ("root", m_client->m_userCtrl->GetValue());
    EXPECT_TRUE(m_client->m_autoupdateCheck->GetValue());
    EXPECT_FALSE(m_client->m_invokeAttentionCheck->GetValue());
    EXPECT_EQ("", D().Display());
    EXPECT_EQ(0, D().Rows());
    const std::vector<std::pair<int, const wxWindow*>> ids = {
        {ID_HOST_TEXT, m_client->m_hostCtrl},          {ID_PORT_TEXT, m_client->m_portCtrl},
        {ID_USER_TEXT, m_client->m_userCtrl},          {ID_PASSWORD_TEXT, m_client->m_passwordCtrl},
        {ID_ENCRYPTION_PASSWORD_TEXT, m_client->m_encryptionPasswordCtrl},
        {ID_DISPLAY_PANEL, m_client->m_displayPanel},  {ID_DISPLAY_TEXT, m_client->m_displayText},
        {ID_KEY_CAPTURE, m_client->m_keyCtrl},         {ID_INVOKE_ATTENTION_CHECK, m_client->m_invokeAttentionCheck},
        {ID_CLIENT_PANEL, m_client->m_panel},
    };
    // Each id must find the exact member control. The connect button has no member, so only its
    // existence is checked.
    for (const auto& [id, window] : ids) EXPECT_EQ(window, m_client->FindWindow(id)) << id;
    EXPECT_NE(nullptr, m_client->FindWindow(ID_CONNECT_BUTTON));
    // The key capture control has zero size, yet it still takes the focus that key presses need.
    EXPECT_EQ(wxSize(0, 0), m_client->m_keyCtrl->GetSize());

    const std::vector<std::pair<wxString, int>> columns = {
        {"Open/Show", 100}, {"User", -1}, {"Remote Display", 300}, {"Session opened (UTC)", 350}};
    ASSERT_EQ(columns.size(), m_client->m_connectionList->GetColumnCount());
    for (unsigned i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].first, m_client->m_connectionList->GetColumn(i)->GetTitle());
        // The last column may be stretched to the list's width.
        if (columns[i].second > 0 && i + 1 < columns.size()) {
            EXPECT_EQ(columns[i].second, m_client->m_connectionList->GetColumn(i)->GetWidth());
        } else if (columns[i].second > 0) {
            EXPECT_GE(m_client->m_connectionList->GetColumn(i)->GetWidth(), columns[i].second);
        }
    }
    wxMenuBar* bar = m_client->GetMenuBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ("&File", bar->GetMenuLabel(0));
    EXPECT_NE(nullptr, bar->FindItem(wxID_EXIT));
}

// The password fields start with the values from the settings written in SetUp. After the settings
// are rewritten, a newly opened window shows the new ones, so they are read when the window is
// built.
TEST_F(RemoteWindow, PasswordFieldsHideTheDefaultsFromTheSettings) {
    Open();
    for (wxTextCtrl* field : {m_client->m_passwordCtrl, m_client->m_encryptionPasswordCtrl}) {
        EXPECT_TRUE(field->GetWindowStyleFlag() & wxTE_PASSWORD);
    }
    EXPECT_EQ("plumquartz", m_client->m_passwordCtrl->GetValue());
    EXPECT_EQ("Fjordlux", m_client->m_encryptionPasswordCtrl->GetValue());
    // The window is closed before the settings are rewritten, so only the next Open reads the new
    // file.
    Close();
    qtntest::WriteSettings("RemoteDisplayPassword=FromFile\nRemoteDisplayEncryptionPassword=KeyFromFile\n");
    Open();
    EXPECT_EQ("FromFile", m_client->m_passwordCtrl->GetValue());
    EXPECT_EQ("KeyFromFile", m_client->m_encryptionPasswordCtrl->GetValue());
}

TEST_F(RemoteWindow, LoginShowsTheDisplayListsTheSessionAndFocusesTheKeys) {
    StartSim({""});
    Open();
    Login(2);
    const unsigned long session = m_sim.SessionOf(Address(2));
    // A nonzero simulator session id means the device accepted the login.
    ASSERT_NE(0u, session);
    ASSERT_EQ(1, D().Rows());
    EXPECT_TRUE(D().Ticked(0));
    EXPECT_EQ("root", D().Cell(0, 1));
    EXPECT_EQ(Address(2), D().Cell(0, 2).ToStdString());
    EXPECT_EQ(qtn::SessionOpenedText(session), D().Cell(0, 3));
    QTN_EXTENDED_SESSION* s = SessionOf(2);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(s, m_client->m_activeSession);
    EXPECT_EQ(session, s->m_id);
    // The session stores the MD5 digest string of the encryption password field's default, not the
    // text typed in the field.
    EXPECT_EQ(qtnOpenSSLwxString::StringToDigeststring("Fjordlux", DIGEST_MD5), s->m_password);
    EXPECT_EQ("", m_client->GetStatusBar()->GetStatusText()) << "the status is emptied after Connect";
    // The focus moves after the connect handling, so the test waits for it instead of checking at
    // once.
    EXPECT_TRUE(qtntest::WaitFor([&] { return wxWindow::FindFocus() == m_client->m_keyCtrl; }));
    EXPECT_EQ(std::vector<std::string>{KeyEvent(0, session)}, Keys(2)) << "one display request after login";
}

TEST_F(RemoteWindow, EveryKeyOfTheTableReachesTheDeviceAndOtherKeysDoNot) {
    StartSim({""});
    Open();
    Login(2);
    const unsigned long s = m_sim.SessionOf(Address(2));
    // Each pair maps a key to the code the device should receive; -1 marks a key that sends
    // nothing. Every sent key is awaited before the next one, so Keys(2) keeps the table's order.
    const std::vector<std::pair<int, int>> table = {
        {WXK_RETURN, 1}, {'a', -1},     {WXK_ESCAPE, 2}, {WXK_UP, 4},   {WXK_TAB, -1}, {WXK_DOWN, 8},
        {WXK_LEFT, 16},  {WXK_RIGHT, 32}, {'7', -1},     {WXK_F1, 64},  {WXK_F3, -1},  {WXK_F2, 128},
    };
    std::vector<std::string> expected = {KeyEvent(0, s)};
    for (const auto& [key, code] : table) {
        D().Key(key);
        if (code >= 0) {
            expected.push_back(KeyEvent(code, s));
            ASSERT_TRUE(m_sim.WaitForEvent(Address(2), expected.back())) << "key " << key;
        }
    }
    // A key that sends nothing leaves no trace between the others.
    EXPECT_EQ(expected, Keys(2));
    EXPECT_TRUE(D().WaitForDisplay("Orca 2\nSN 100000  FW 2.4.0")) << "the last key's screen is shown";
    // Keys are captured without leaving text in the key field.
    EXPECT_EQ("", m_client->m_keyCtrl->GetValue());
}

TEST_F(RemoteWindow, TypedLetterNeitherSendsNorEntersTheKeyField) {
    StartSim({""});
    Open();
    Login(2);
    const unsigned long s = m_sim.SessionOf(Address(2));
    // wxUIActionSimulator sends real input to whatever window has the focus, so the window is
    // raised and the key field focused and confirmed first.
    m_client->Raise();
    m_client->m_keyCtrl->SetFocus();
    ASSERT_TRUE(qtntest::WaitFor([&] { return wxWindow::FindFocus() == m_client->m_keyCtrl; }));
    wxUIActionSimulator user;
    user.Char('q');
    user.Char(WXK_DOWN);
    // Only the Down key reaches the device; the 'q' before it sends nothing.
    ASSERT_TRUE(m_sim.WaitForEvent(Address(2), KeyEvent(8, s)));
    EXPECT_EQ((std::vector<std::string>{KeyEvent(0, s), KeyEvent(8, s)}), Keys(2));
    EXPECT_TRUE(D().WaitForDisplay(kMenu2));
    EXPECT_EQ("", m_client->m_keyCtrl->GetValue());
}

TEST_F(RemoteWindow, KeysWithoutAnActiveSessionSendNothing) {
    StartSim({""});
    Open();
    // No login was made, so there is no active session; the Pump lets any traffic the key or click
    // might cause reach the simulator before it is checked.
    D().Key(WXK_DOWN);
    D().Click(m_client->m_invokeAttentionCheck);
    qtntest::Pump();
    EXPECT_TRUE(m_sim.Events().empty()) << "no connection was made";
    EXPECT_TRUE(m_client->m_invokeAttentionCheck->GetValue()) << "the click only changes the box";
}

TEST_F(RemoteWindow, AttentionBeforeConnectThenUnchecked) {
    StartSim({""});
    Open();
    // Ticking the box before connecting makes the client send the attention request after the
    // login, as the order check below shows.
    D().Click(m_client->m_invokeAttentionCheck);
    int seen = 0;
    const wxString address = Address(2);
    wxTEST_DIALOG(
        {
            D().Fill(address);
            D().ClickConnect();
            qtntest::WaitFor([&] { return seen == 1; });
        },
        SeenInfo("Invoking attention successful for device " + address, &seen));
    const unsigned long s = m_sim.SessionOf(Address(2));
    // Login, then the display request, then the attention request.
    std::vector<std::string> order;
    // The events are reduced to their first word. rfind with position 0 tests for a prefix, and
    // the filter leaves out every other kind of event.
    for (const remotetest::SimEvent& e : m_sim.Events(Address(2))) {
        if (e.event.rfind("login-ok", 0) == 0 || e.event.rfind("key ", 0) == 0 || e.event.rfind("attention ", 0) == 0) {
            order.push_back(e.event.substr(0, e.event.find(' ')));
        }
    }
    EXPECT_EQ((std::vector<std::string>{"login-ok", "key", "attention"}), order);
    // Attention code 1 starts the signal and code 2 finishes it, as the unchecking below shows;
    // m_attention follows the state.
    EXPECT_EQ(std::vector<std::string>{"attention 1 session=" + std::to_string(s)}, Attention(2));
    EXPECT_TRUE(SessionOf(2)->m_attention);

    wxTEST_DIALOG(
        {
            D().Click(m_client->m_invokeAttentionCheck);
            qtntest::WaitFor([&] { return seen == 2; });
        },
        SeenInfo("Invoking attention finished for device " + address, &seen));
    EXPECT_EQ("attention 2 session=" + std::to_string(s), Attention(2).back());
    EXPECT_FALSE(SessionOf(2)->m_attention);
}

TEST_F(RemoteWindow, FailedAttentionAnswersAreReported) {
    StartSim({"display.faults = attention-fail\n"});
    Open();
    Login(2);
    int seen = 0;
    const wxString address = Address(2);
    // Both failures are expected in order; each WaitFor holds the block until its message box has
    // been seen, so the second click comes only after the first answer.
    wxTEST_DIALOG(
        {
            D().Click(m_client->m_invokeAttentionCheck);
            qtntest::WaitFor([&] { return seen == 1; });
            D().Click(m_client->m_invokeAttentionCheck);
            qtntest::WaitFor([&] { return seen == 2; });
        },
        SeenInfo("Invoking attention failed for device " + address, &seen),
        SeenInfo("Finishing invoking attention failed for device " + address, &seen));
}

TEST_F(RemoteWindow, DisplayOfAnotherSessionIdIsIgnored) {
    StartSim({"display.faults = wrong-session\n"});
    Open();
    D().Click(m_client->m_invokeAttentionCheck);
    int seen = 0;
    const wxString address = Address(2);
    // The attention answer comes after the display answer on the same connection, so once
    // it is shown the display packet has been handled.
    wxTEST_DIALOG(
        {
            D().Fill(address);
            D().ClickConnect();
            qtntest::WaitFor([&] { return seen == 1; });
        },
        SeenInfo("Invoking attention successful for device " + address, &seen));
    // The display request was sent once, yet the answer carries another session id, so the display
    // stays empty and the session row stays.
    EXPECT_EQ(1u, Keys(2).size()) << "the display was requested and answered";
    EXPECT_EQ("", D().Display());
    EXPECT_EQ(1, D().Rows());
}

TEST_F(RemoteWindow, EachErrorCodeOfTheDevice) {
    struct Case {
        const char* codes;
        std::vector<std::string> messages;  // "%s" stands for the device address
    };
    // Each case becomes one device's configuration line in the same order, so case i is the device
    // at Address(i + 2). Only the first expected message of each case is waited for.
    const std::vector<Case> cases = {
        {"1", {"Authentication failed"}},
        {"2", {"Session creation error"}},
        {"3", {"Session expired for host %s"}},
        {"4", {"Another session is already active"}},
        {"5 1", {"Authentication failed"}},  // code 5 shows nothing
        {"0 6 200 4", {"Another session is already active"}},
        // More than one read's worth arriving together: every read is followed by the next.
        {"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2",
         {"Session creation error"}},
    };
    std::vector<std::string> lines;
    for (const Case& c : cases) lines.push_back(std::string("display.login_errors = ") + c.codes + "\n");
    StartSim(lines);
    Open();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].codes);
        const wxString address = Address(int(i) + 2);
        std::vector<wxString> texts;
        for (const std::string& m : cases[i].messages) {
            wxString t = m;
            t.Replace("%s", address);
            texts.push_back(t);
        }
        int seen = 0;
        wxTEST_DIALOG(
            {
                D().Fill(address);
                D().ClickConnect();
                qtntest::WaitFor([&] { return seen == 1; });
            },
            SeenError(texts[0], &seen));
        // A refused login adds no row.
        EXPECT_EQ(0, D().Rows()) << "no session for a refused login";
    }
    // Each refused connection stays open, one per case, because these devices do not close it.
    EXPECT_EQ(cases.size(), m_client->GetConnectionCount()) << "refused logins leave their connections open";
}

TEST_F(RemoteWindow, ConnectionLostBeforeTheLoginAnswerLeavesNothing) {
    StartSim({"display.login_errors = 1\ndisplay.faults = close:1\n"});
    Open();
    int seen = 0;
    // The device refuses the login and then closes the connection; the client shows the refusal
    // once.
    wxTEST_DIALOG(
        {
            D().Fill(Address(2));
            D().ClickConnect();
            qtntest::WaitFor([&] { return seen == 1; });
        },
        SeenError("Authentication failed", &seen));
    // The device closes the refused connection: no row, no message, nothing left open.
    EXPECT_TRUE(qtntest::WaitFor([&] { return m_client->GetConnectionCount() == 0; }));
    EXPECT_EQ(0, D().Rows());
    EXPECT_TRUE(m_client->m_sessionMap.empty());
}

// The wrong password is refused by the device. Logging in again with the right one leaves one
// connection in all, not two.
TEST_F(RemoteWindow, WrongPasswordIsRefusedByTheDevice) {
    StartSim({""});
    Open();
    m_client->m_passwordCtrl->SetValue("wrong");
    int seen = 0;
    wxTEST_DIALOG(
        {
            D().Fill(Address(2));
            D().ClickConnect();
            qtntest::WaitFor([&] { return seen == 1; });
        },
        SeenError("Authentication failed", &seen));
    // Trying again with the right password replaces the refused connection.
    m_client->m_passwordCtrl->SetValue("plumquartz");
    Login(2);
    EXPECT_EQ(1u, m_client->GetConnectionCount());
}

TEST_F(RemoteWindow, InvalidFieldsAreRefused) {
    Open();
    struct Case {
        const char* name;
        wxString host, port, user, password, encryption;
    };
    const std::vector<Case> cases = {
        {"empty encryption password", "127.0.0.1", "10000", "root", "x", ""},
        {"empty password", "127.0.0.1", "10000", "root", "", "k"},
        {"empty user", "127.0.0.1", "10000", "", "x", "k"},
        {"empty host", "", "10000", "root", "x", "k"},
        {"port 0", "127.0.0.1", "0", "root", "x", "k"},
        {"negative port", "127.0.0.1", "-5", "root", "x", "k"},
        {"empty port", "127.0.0.1", "", "root", "x", "k"},
        {"port with letters", "127.0.0.1", "10a", "root", "x", "k"},
        {"port above 65535", "127.0.0.1", "75535", "root", "x", "k"},
    };
    // Each case has exactly one bad field. Both the Connect button and Enter in the user field
    // must show the same error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_client->m_hostCtrl->SetValue(c.host);
        m_client->m_portCtrl->SetValue(c.port);
        m_client->m_userCtrl->SetValue(c.user);
        m_client->m_passwordCtrl->SetValue(c.password);
        m_client->m_encryptionPasswordCtrl->SetValue(c.encryption);
        wxTEST_DIALOG(D().ClickConnect(), ExpectError("Invalid value in one or more textfield(s)"));
        // Enter in a field does the same.
        wxTEST_DIALOG(D().EnterIn(m_client->m_userCtrl), ExpectError("Invalid value in one or more textfield(s)"));
    }
    // No case opened a connection.
    EXPECT_EQ(0u, m_client->GetConnectionCount());
}

TEST_F(RemoteWindow, EnterInAFieldConnects) {
    StartSim({""});
    Open();
    D().Fill(Address(2));
    D().EnterIn(m_client->m_encryptionPasswordCtrl);
    EXPECT_TRUE(D().WaitForRows(1));
    EXPECT_TRUE(D().WaitForDisplay(kMenu1));
}

// Address(9) has no simulated device. Running twice shows that a failed connect leaves no row,
// connection or status text that would block a retry.
TEST_F(RemoteWindow, FailedConnectLeavesNothingAndMayBeRepeated) {
    StartSim({""});
    Open();
    for (int attempt = 0; attempt < 2; ++attempt) {
        D().Fill(Address(9));  // nothing listens there
        wxTEST_DIALOG(D().ClickConnect(), ExpectError("Could not connect to remote host"));
        EXPECT_EQ(0, D().Rows());
        EXPECT_EQ(0u, m_client->GetConnectionCount());
        EXPECT_EQ("", m_client->GetStatusBar()->GetStatusText());
    }
}

TEST_F(RemoteWindow, SecondConnectToAConnectedAddressIsRefusedWhateverItsSpelling) {
    StartSim({""});
    Open();
    Login(2);
    const std::string a = Address(2);
    // The same address in the resolver's other spellings: a.b.(c*256+d) and hexadecimal.
    const size_t p1 = a.find('.'), p2 = a.find('.', p1 + 1), p3 = a.find('.', p2 + 1);
    const int b = std::stoi(a.substr(p1 + 1, p2 - p1 - 1));
    const int c = std::stoi(a.substr(p2 + 1, p3 - p2 - 1));
    const int d = std::stoi(a.substr(p3 + 1));
    for (const std::string& spelling : {a, "127." + std::to_string(b) + "." + std::to_string(c * 256 + d),
                                        "0x7f." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d)}) {
        SCOPED_TRACE(spelling);
        D().Fill(spelling);
        wxTEST_DIALOG(D().ClickConnect(), ExpectError("Remote connection already established and active"));
    }
    EXPECT_EQ(1, D().Rows());
    EXPECT_EQ(1u, m_client->GetConnectionCount());
    // The simulator recorded one connect event for the device, so every refused spelling was
    // stopped before any connection was opened.
    EXPECT_EQ(1u, m_sim.EventsStarting(Address(2), "connect").size()) << "no second connection was opened";
}

TEST_F(RemoteWindow, LostConnectionResetsItsRowOnlyAndBlocksReconnecting) {
    StartSim({"", "display.faults = close:2\n"});
    Open();
    Login(2);
    const unsigned long first = m_sim.SessionOf(Address(2));
    Login(3, "");  // answers the display request, then closes
    // A lost connection leaves the session record in place with its id reset to 0, instead of
    // removing it.
    ASSERT_TRUE(qtntest::WaitFor([&] {
        QTN_EXTENDED_SESSION* s = SessionOf(3);
        return s && s->m_id == 0;
    }));
    ASSERT_EQ(2, D().Rows());
    // Row order is not assumed, so each row is identified by the address in column 2.
    for (int row = 0; row < 2; ++row) {
        const bool lost = D().Cell(row, 2) == Address(3);
        EXPECT_EQ(lost ? "Session not active" : qtn::SessionOpenedText(first), D().Cell(row, 3));
    }
    QTN_EXTENDED_SESSION* reset = SessionOf(3);
    EXPECT_EQ(nullptr, reset->m_socket);
    EXPECT_EQ(Address(3), reset->m_host.ToStdString()) << "the record keeps its address";
    ASSERT_NE(nullptr, SessionOf(2)->m_socket);
    // Only the lost connection is gone; the other device's socket and connection remain.
    EXPECT_EQ(1u, m_client->GetConnectionCount());

    // The other session still works.
    D().SelectRow(D().Cell(0, 2) == Address(2) ? 0 : 1);
    D().Key(WXK_DOWN);
    EXPECT_TRUE(m_sim.WaitForEvent(Address(2), KeyEvent(8, first)));
    EXPECT_TRUE(D().WaitForDisplay(kMenu2));

    D().Fill(Address(3));
    // Even a reset record for the address blocks a new connect to it.
    wxTEST_DIALOG(D().ClickConnect(), ExpectError("Remote connection already established and active"));

    // Choosing the reset row: no active session, empty display, keys go nowhere.
    const size_t keysBefore = Keys(2).size() + Keys(3).size();
    D().SelectRow(D().Cell(0, 2) == Address(3) ? 0 : 1);
    EXPECT_EQ(nullptr, m_client->m_activeSession);
    EXPECT_EQ("", D().Display());
    D().Key(WXK_UP);
    qtntest::Pump();
    EXPECT_EQ(keysBefore, Keys(2).size() + Keys(3).size());
}

TEST_F(RemoteWindow, CloseQuestionNoKeepsYesCloses) {
    StartSim({"", ""});
    Open();
    Login(2);
    Login(3);
    // The device logged in last is the active session, so the attention request goes to device 3.
    D().Click(m_client->m_invokeAttentionCheck);  // attention on the active session (device 3)
    int seen = 0;
    ASSERT_TRUE(m_sim.WaitForEvent(Address(3), "attention 1 session=" + std::to_string(m_sim.SessionOf(Address(3)))));
    // The attention message box may already be on its way, so this only waits inside wxTEST_DIALOG
    // until it has been seen.
    wxTEST_DIALOG(qtntest::WaitFor([&] { return seen == 1; }),
                  SeenInfo("Invoking attention successful for device " + Address(3), &seen));

    const int row3 = D().Cell(0, 2) == Address(3) ? 0 : 1;
    // Builds the expectation for the close question; answer is the button it presses.
    const auto question = [&](int answer) {
        return remotetest::ExpectSeen("Do you really want to close/hide this connection?", "Question",
                                      wxICON_INFORMATION, &seen, answer);
    };
    wxTEST_DIALOG(
        {
            D().UntickRow(row3);
            qtntest::WaitFor([&] { return seen == 2; });
        },
        question(wxID_NO));
    qtntest::Pump();
    // Answering No puts the tick back and keeps the row, the session and the connection.
    EXPECT_TRUE(D().Ticked(row3)) << "No puts the tick back";
    EXPECT_EQ(2, D().Rows());
    EXPECT_NE(nullptr, SessionOf(3));
    EXPECT_EQ(0u, m_sim.EventsStarting(Address(3), "closed").size());

    wxTEST_DIALOG(
        {
            D().UntickRow(row3);
            qtntest::WaitFor([&] { return seen == 3; });
        },
        question(wxID_YES));
    ASSERT_TRUE(m_sim.WaitForEvent(Address(3), "closed"));
    EXPECT_EQ(1, D().Rows());
    EXPECT_EQ(Address(2), D().Cell(0, 2).ToStdString());
    EXPECT_EQ(nullptr, SessionOf(3));
    EXPECT_EQ(0, m_client->m_connectionList->GetSelectedRow()) << "the last remaining row is selected";
    // The device's attention signal was switched off before the connection closed.
    const std::vector<remotetest::SimEvent> events = m_sim.Events(Address(3));
    const std::string finish = "attention 2 session=" + std::to_string(m_sim.SessionOf(Address(3)));
    // Both indices start at events.size(), meaning not found. closedAt < size shows "closed" was
    // seen, and finishAt < closedAt then shows the finish came before it.
    size_t finishAt = events.size(), closedAt = events.size();
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].event == finish) finishAt = i;
        if (events[i].event == "closed") closedAt = i;
    }
    EXPECT_LT(finishAt, closedAt) << "finish sent before the connection closed";
    EXPECT_LT(closedAt, events.size());
}

TEST_F(RemoteWindow, ChoosingARowWithAttentionOnTicksTheBoxWithoutARequest) {
    StartSim({"", ""});
    Open();
    Login(2);
    int seen = 0;
    wxTEST_DIALOG(
        {
            D().Click(m_client->m_invokeAttentionCheck);
            qtntest::WaitFor([&] { return seen == 1; });
        },
        SeenInfo("Invoking attention successful for device " + Address(2), &seen));
    // SetValue does not send a checkbox event, so device 3 logs in without attention while device
    // 2 keeps it.
    m_client->m_invokeAttentionCheck->SetValue(false);
    Login(3);
    EXPECT_FALSE(SessionOf(3)->m_attention);
    const int row2 = D().Cell(0, 2) == Address(2) ? 0 : 1;
    // Choosing a row makes its session active and sets the box from that session's attention flag;
    // no request is sent, as the counts below show.
    D().SelectRow(row2);
    EXPECT_EQ(SessionOf(2), m_client->m_activeSession);
    EXPECT_TRUE(m_client->m_invokeAttentionCheck->GetValue());
    D().SelectRow(1 - row2);
    EXPECT_FALSE(m_client->m_invokeAttentionCheck->GetValue());
    qtntest::Pump();
    EXPECT_EQ(1u, Attention(2).size()) << "choosing rows sends no attention request";
    EXPECT_EQ(0u, Attention(3).size());
}

TEST_F(RemoteWindow, AutoupdateAsksOnlyTheActiveSessionAndStopsWhenUnchecked) {
    StartSim({"", ""});
    Open();
    Login(2);
    Login(3);
    const unsigned long s2 = m_sim.SessionOf(Address(2));
    const unsigned long s3 = m_sim.SessionOf(Address(3));
    ASSERT_EQ(SessionOf(3), m_client->m_activeSession);
    // The timer runs from the moment the window is built, every 5000 ms; waiting up to 7000 ms
    // allows for one real tick.
    ASSERT_TRUE(m_client->m_autoupdateTimer->IsRunning()) << "running since the window was made";
    EXPECT_EQ(5000, m_client->m_autoupdateTimer->GetInterval());
    // A real tick, within its period and some slack.
    ASSERT_TRUE(qtntest::WaitFor([&] { return Keys(3).size() == 2; }, 7000));
    EXPECT_EQ(KeyEvent(0, s3), Keys(3).back());
    // Only the active session, device 3, got a second display request; device 2 still has only its
    // login request.
    EXPECT_EQ(std::vector<std::string>{KeyEvent(0, s2)}, Keys(2)) << "only the active session is asked";

    D().Click(m_client->m_autoupdateCheck);
    EXPECT_FALSE(m_client->m_autoupdateTimer->IsRunning());
    D().Click(m_client->m_autoupdateCheck);
    EXPECT_TRUE(m_client->m_autoupdateTimer->IsRunning());
    EXPECT_EQ(5000, m_client->m_autoupdateTimer->GetInterval());

    // Without an active session checking the box stops the timer.
    D().Click(m_client->m_autoupdateCheck);
    m_client->SetActiveSession(nullptr);
    D().Click(m_client->m_autoupdateCheck);
    EXPECT_FALSE(m_client->m_autoupdateTimer->IsRunning());
}

TEST_F(RemoteWindow, SplitCipherTextsAreUnderstood) {
    // With this fault the device's encrypted replies arrive in several pieces. Both the login and
    // a later key must still be understood.
    StartSim({"display.faults = split:80\n"});
    Open();
    Login(2);
    D().Key(WXK_DOWN);
    EXPECT_TRUE(D().WaitForDisplay(kMenu2));
    EXPECT_EQ(1, D().Rows());
    EXPECT_NE(0u, SessionOf(2)->m_id);
}

TEST_F(RemoteWindow, TwoPacketsInOneWriteAreBothUnderstood) {
    StartSim({"display.faults = merge\n"});
    Open();
    // The login answer arrives together with a display packet; then every display answer
    // brings the old screen and the new one in one write, and the new one must win.
    Login(2);
    D().Key(WXK_DOWN);
    EXPECT_TRUE(m_sim.WaitForEvent(Address(2), KeyEvent(8, m_sim.SessionOf(Address(2)))));
    EXPECT_TRUE(D().WaitForDisplay(kMenu2));
    D().Key(WXK_RETURN);
    EXPECT_TRUE(D().WaitForDisplay("Time\nSource: GNSS  Stratum 1"));
}

TEST_F(RemoteWindow, UndecryptableReplyResetsTheSession) {
    // With this fault the display reply cannot be decrypted. The client reports it, keeps the row
    // as an inactive session and closes the connection itself.
    StartSim({"display.faults = garbage\n"});
    Open();
    int seen = 0;
    wxTEST_DIALOG(
        {
            D().Fill(Address(2));
            D().ClickConnect();
            qtntest::WaitFor([&] { return seen == 1; });
        },
        SeenError("Could not decrypt packet received from " + Address(2), &seen));
    ASSERT_EQ(1, D().Rows());
    EXPECT_EQ("Session not active", D().Cell(0, 3));
    EXPECT_EQ(0u, m_client->GetConnectionCount());
    EXPECT_TRUE(m_sim.WaitForEvent(Address(2), "closed")) << "the client closed the connection";
}

TEST_F(RemoteWindow, UndecryptableLoginAnswerLeavesTheConnectionOpen) {
    // When only the login answer cannot be decrypted, no session row appears and the connection
    // stays open.
    StartSim({"display.faults = garbage-login\n"});
    Open();
    int seen = 0;
    wxTEST_DIALOG(
        {
            D().Fill(Address(2));
            D().ClickConnect();
            qtntest::WaitFor([&] { return seen == 1; });
        },
        SeenError("Could not decrypt packet received from " + Address(2), &seen));
    EXPECT_EQ(0, D().Rows());
    EXPECT_EQ(1u, m_client->GetConnectionCount());
}

TEST_F(RemoteWindow, MalformedDisplayIsAnUnknownPacketAndTheSessionStays) {
    // A length field below 8 is seen at once; one beyond the bytes after the grace time.
    StartSim({"display.faults = lie-length:3\n", "display.faults = lie-length:200\n"});
    Open();
    for (int device : {2, 3}) {
        SCOPED_TRACE(device);
        int seen = 0;
        wxTEST_DIALOG(
            {
                D().Fill(Address(device));
                D().ClickConnect();
                qtntest::WaitFor([&] { return seen == 1; });
            },
            SeenError("Unknown packet received from " + Address(device), &seen));
        // The unknown packet is reported, but the session keeps its id and socket, and the display
        // stays empty.
        ASSERT_NE(nullptr, SessionOf(device));
        EXPECT_NE(0u, SessionOf(device)->m_id);
        EXPECT_NE(nullptr, SessionOf(device)->m_socket);
        EXPECT_EQ("", D().Display());
    }
}

TEST_F(RemoteWindow, SecondLoginAnswerOnOneConnectionKeepsItsSocket) {
    StartSim({"display.faults = login-twice\n"});
    Open();
    D().Fill(Address(2));
    D().ClickConnect();
    // The wait lasts until both login answers have been sent and the session record holds the
    // simulator's id.
    ASSERT_TRUE(qtntest::WaitFor([&] {
        QTN_EXTENDED_SESSION* s = SessionOf(2);
        return s && s->m_id == m_sim.SessionOf(Address(2)) && m_sim.EventsStarting(Address(2), "login-ok").size() == 2;
    }));
    ASSERT_EQ(1, D().Rows());
    QTN_EXTENDED_SESSION* s = SessionOf(2);
    ASSERT_NE(nullptr, s->m_socket);
    // The second login answer replaces the session record, but the socket both records share must
    // stay open, so keys still work afterwards.
    EXPECT_TRUE(s->m_socket->IsConnected()) << "the replaced record did not close the shared socket";
    EXPECT_EQ(s, m_client->m_activeSession);
    D().Key(WXK_DOWN);
    EXPECT_TRUE(m_sim.WaitForEvent(Address(2), KeyEvent(8, m_sim.SessionOf(Address(2)))));
    EXPECT_TRUE(D().WaitForDisplay(kMenu2));
    EXPECT_EQ(0u, m_sim.EventsStarting(Address(2), "closed").size());
}

TEST_F(RemoteWindow, DisplayPanelTurnsGreenOnlyWhileKeysGoToASession) {
    StartSim({""});
    Open();
    m_client->Raise();
    D().ClickDisplay();
    ASSERT_TRUE(qtntest::WaitFor([&] { return wxWindow::FindFocus() == m_client->m_keyCtrl; }));
    // The key field has the focus, but without a session the panel keeps its plain color.
    EXPECT_EQ(wxColour(214, 211, 206), m_client->m_displayPanel->GetBackgroundColour()) << "no session yet";
    m_client->m_hostCtrl->SetFocus();
    ASSERT_TRUE(qtntest::WaitFor([&] { return wxWindow::FindFocus() == m_client->m_hostCtrl; }));
    Login(2);  // gives the key field the focus
    // Login moves the focus to the key field; with a session active, the panel turns green.
    EXPECT_TRUE(qtntest::WaitFor(
        [&] { return m_client->m_displayPanel->GetBackgroundColour() == wxColour(144, 238, 144); }));
    // Moving the focus away restores the plain color, and clicking the display turns it green
    // again.
    m_client->m_userCtrl->SetFocus();
    EXPECT_TRUE(qtntest::WaitFor(
        [&] { return m_client->m_displayPanel->GetBackgroundColour() == wxColour(214, 211, 206); }));
    D().ClickDisplay();
    EXPECT_TRUE(qtntest::WaitFor(
        [&] { return m_client->m_displayPanel->GetBackgroundColour() == wxColour(144, 238, 144); }));
}

TEST_F(RemoteWindow, ClosingTheWindowEndsEverySessionAndItsAttention) {
    StartSim({"", ""});
    Open();
    // Only device 2 logs in with attention on; the box is cleared before device 3 logs in.
    m_client->m_invokeAttentionCheck->SetValue(true);
    int seen = 0;
    wxTEST_DIALOG(
        {
            D().Fill(Address(2));
            D().ClickConnect();
            qtntest::WaitFor([&] { return seen == 1; });
        },
        SeenInfo("Invoking attention successful for device " + Address(2), &seen));
    m_client->m_invokeAttentionCheck->SetValue(false);
    Login(3);
    const unsigned long s2 = m_sim.SessionOf(Address(2));
    // Exit is sent as a menu event. m_client is cleared first so TearDown does not close the
    // window a second time.
    wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
    exit.SetEventObject(m_client);
    QualternFPCRemoteClient* w = m_client;
    m_client = nullptr;
    w->ProcessWindowEvent(exit);
    ASSERT_TRUE(qtntest::WaitFor([w] { return wxTopLevelWindows.Find(w) == nullptr; }));
    ASSERT_TRUE(m_sim.WaitForEvent(Address(2), "closed"));
    ASSERT_TRUE(m_sim.WaitForEvent(Address(3), "closed"));
    // Closing the window sends the finish code to the device that had attention on, and closes
    // both connections.
    EXPECT_EQ("attention 2 session=" + std::to_string(s2), Attention(2).back());
    EXPECT_TRUE(Attention(3).empty()) << "a session without attention gets no finish";
}
