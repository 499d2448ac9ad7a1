// The simulator's front-panel server, spoken to byte for byte over loopback: login and
// session ids, the menu behind the keys, attention, the error packets and each deliberate
// misbehaviour. The client side here is plain sockets and the protocol library, so the
// window tests can rely on the simulator doing what it says.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <wx/init.h>

#include "qtnlib/qtn_network_packet.h"
#include "qtnlib/qtn_openssl.h"
#include "remote/remote_receive.h"
#include "tests/net/child_process.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Utf8Locale : public ::testing::Environment {
public:
    // Sets a UTF-8 C locale once for the whole run, before any test.
    void SetUp() override { ASSERT_NE(nullptr, std::setlocale(LC_ALL, "C.UTF-8")); }
};
const auto* const g_locale = ::testing::AddGlobalTestEnvironment(new Utf8Locale);

// Loopback addresses of this test process, apart from those of other test runs.
std::string Address(int n) {
    // Worked example: pid 1000 gives (1000 >> 8) % 100 = 3, so 103, and 1000 & 255 = 232, so
    // Address(2) is 127.103.232.2. The second byte stays within 100 to 199.
    const unsigned pid = unsigned(getpid());
    return "127." + std::to_string(100 + (pid >> 8) % 100) + "." + std::to_string(pid & 255) + "." +
           std::to_string(n);
}

int64_t NowMs() {
    using namespace std::chrono;
    // steady_clock cannot jump when the wall clock is set, so deadlines measured with it stay
    // exact.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Same key derivation as the one the rules test checks: the MD5 digest text of the encryption
// password.
wxString KeyText(const wxString& password) { return qtnOpenSSLwxString::StringToDigeststring(password, DIGEST_MD5); }

// One TCP connection to a simulated device, speaking through the protocol library.
class Client {
public:
    // Connects at once with a blocking connect; a failure is only recorded, so tests check it
    // through Connected.
    Client(const std::string& address, uint16_t port, const wxString& encryptionPassword = "Fjordlux")
        : m_key(KeyText(encryptionPassword)) {
        // SOCK_CLOEXEC keeps the socket from being inherited by programs a child process later
        // execs.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, address.c_str(), &to.sin_addr);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~Client() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Connected() const { return m_connected; }

    // Each plain packet is encrypted whole with AES-256-CBC under the key text and sent in one
    // call; MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
    // end the process.
    void SendPacket(const unsigned char* data, size_t size) {
        const qtnOpenSSL cipher(m_key, wxEmptyString, EVP_aes_256_cbc());
        qtnEncryptionDataPtr sealed(cipher.EncryptData(data, int(size)));
        ASSERT_TRUE(sealed);
        ASSERT_EQ(ssize_t(sealed->length), ::send(m_fd, sealed->data, size_t(sealed->length), MSG_NOSIGNAL));
    }
    void Login(const wxString& user = "root", const wxString& password = "plumquartz") {
        // CreatePacket returns null when building fails, and the assertion then stops before
        // anything is sent.
        qtnNetworkPacketLogin login(0, 0, user, password);
        ASSERT_NE(nullptr, login.CreatePacket());
        SendPacket(login.GetPacket(), login.GetPacketLen());
    }
    void Send(NW_COMMANDS command, uint8_t payload, uint32_t session) {
        qtnNetworkPacketCommunication p;
        // The char assignment sets the one-byte payload; the type and the session id are then set
        // on the same packet.
        p = char(payload);
        p.m_type = char(command);
        p.m_sessionId = session;
        ASSERT_NE(nullptr, p.CreatePacket());
        SendPacket(p.GetPacket(), p.GetPacketLen());
    }

    // The next packet, reading as needed, within the deadline; reads are recorded.
    bool Receive(qtn::qtnReceivedPacket& out, int timeoutMs = 5000) {
        const int64_t end = NowMs() + timeoutMs;
        for (;;) {
            // Packets already buffered are handed out before any new read, because one read can
            // carry several packets.
            if (m_assembler.Next(m_key, out)) return true;
            // Once the buffered bytes are overdue, Flush can turn them into a result, so a partial
            // packet that never completes still ends the wait.
            if (m_assembler.Overdue(NowMs()) && m_assembler.Flush(m_key, out)) return true;
            const int64_t left = end - NowMs();
            if (left <= 0) return false;
            pollfd p{m_fd, POLLIN, 0};
            // Polls for at most 100 ms so that the overdue check runs often even when nothing
            // arrives; a timeout or a poll error just goes round the loop again.
            if (::poll(&p, 1, int(std::min<int64_t>(left, 100))) <= 0) continue;
            uint8_t buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // Zero means the peer closed and negative means an error; both are recorded as closed
            // for ClosedByPeer and for the message in Next.
            if (n <= 0) {
                m_closed = true;
                return false;
            }
            // The size of each read is kept so the split and merge tests can see how the bytes
            // arrived.
            m_reads.push_back(size_t(n));
            m_assembler.Append(buffer, size_t(n), NowMs());
        }
    }
    // On failure it records a test failure and returns a default-constructed packet, so the test
    // goes on to its next checks.
    qtn::qtnRemotePacket Next(int timeoutMs = 5000) {
        qtn::qtnReceivedPacket r;
        if (!Receive(r, timeoutMs)) {
            ADD_FAILURE() << "no packet" << (m_closed ? " (connection closed)" : "");
            return qtn::qtnRemotePacket();
        }
        if (r.kind != qtn::qtnReceivedPacket::PACKET) {
            ADD_FAILURE() << "undecryptable bytes";
            return qtn::qtnRemotePacket();
        }
        return qtn::ClassifyRemotePacket(r.plain.data(), r.plain.size());
    }
    // Logs in and returns the session id of the answer.
    uint32_t LoginOk() {
        Login();
        const qtn::qtnRemotePacket answer = Next();
        EXPECT_EQ(qtn::qtnRemotePacket::LOGIN, answer.kind);
        return answer.sessionId;
    }
    // Drains every packet still arriving; the result is true only when the loop ended because the
    // peer closed, not because the time ran out.
    bool ClosedByPeer(int timeoutMs = 5000) {
        qtn::qtnReceivedPacket r;
        while (Receive(r, timeoutMs)) {
        }
        return m_closed;
    }

    std::vector<size_t> m_reads;

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
    wxString m_key;
    // Keeps bytes from one read to the next, since cipher texts may be split across reads or
    // merged into one.
    qtn::qtnReceiveAssembler m_assembler;
};

// Each test writes a config, starts the simulator named by CHRONEX_SIM as a child process and can
// then read the shared display log to see what the devices did.
class SimFrontPanel : public ::testing::Test {
protected:
    void SetUp() override {
        const char* sim = std::getenv("CHRONEX_SIM");
        ASSERT_TRUE(sim && *sim) << "CHRONEX_SIM is not set";
        m_simPath = sim;
        // The log lives in the test's temporary directory, so each test sees only its own lines.
        m_log = m_dir.File("display.log");
    }

    // One device per entry: its extra "display.*" lines. Returns false with the reason.
    bool Start(const std::vector<std::string>& deviceLines, std::string& error) {
        std::string config;
        for (size_t i = 0; i < deviceLines.size(); ++i) {
            // Entry i becomes the device at Address(i + 2), so a two-entry list gives devices at 2
            // and 3; all of them share port 10000 because their addresses differ.
            config += "[device]\naddress = " + Address(int(i) + 2) + "\nports = display\ndisplay_port = 10000\n";
            config += "display.log = " + m_log + "\n" + deviceLines[i];
        }
        const std::string path = m_dir.File("sim.conf");
        qtntest::WriteTextFile(path, config);
        // mDNS is switched off; the result and the error text come straight from
        // ChildProcess::Start.
        return m_sim.Start({m_simPath, "--no-mdns", "--config", path}, "ready", 10000, error);
    }
    void StartOrFail(const std::vector<std::string>& deviceLines) {
        std::string error;
        ASSERT_TRUE(Start(deviceLines, error)) << error;
    }
    std::vector<std::string> LogLines() const { return qtntest::ReadLines(m_log); }
    bool LogHas(const std::string& text) const {
        for (const std::string& l : LogLines()) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::string m_simPath;
    qtntest::TempDir m_dir;
    std::string m_log;
    qtntest::ChildProcess m_sim;
};

// Each character's code point becomes one byte, so text such as the degree sign compares with the
// \xB0 byte in the expected strings; this holds only for code points below 256.
std::string Latin1(const wxString& text) {
    std::string out;
    for (wxUniChar c : text) out.push_back(char(c.GetValue()));
    return out;
}

}  // namespace

TEST_F(SimFrontPanel, LoginAnswerCarriesTheTimeInSecondsAsSessionId) {
    StartOrFail({""});
    Client c(Address(2), 10000);
    ASSERT_TRUE(c.Connected());
    // Session ids are whole seconds, so the bounds are read before and after the login and
    // truncated the same way.
    const uint32_t before = uint32_t(time(nullptr));
    const uint32_t session = c.LoginOk();
    const uint32_t after = uint32_t(time(nullptr));
    EXPECT_LE(before, session);
    EXPECT_GE(after, session);
    EXPECT_TRUE(LogHas("login-ok session=" + std::to_string(session) + " user=root"));
    // No log line may contain the login password.
    for (const std::string& line : LogLines()) EXPECT_EQ(std::string::npos, line.find("plumquartz")) << line;
}

TEST_F(SimFrontPanel, KeysWalkTheMenu) {
    StartOrFail({""});
    Client c(Address(2), 10000);
    const uint32_t s = c.LoginOk();
    struct Step {
        uint8_t key;
        std::string text;
    };
    // The order matters, since each key acts on the screen left by the one before. NW_KEY_NONE
    // shows the current screen, UP on Menu 1/4 wraps to 4/4, and inside Display RIGHT and LEFT
    // take the contrast from 5 to 6 and back to 5.
    const std::vector<Step> steps = {
        {NW_KEY_NONE, "Menu 1/4\n> Status"},
        {NW_KEY_DOWN, "Menu 2/4\n> Time"},
        {NW_KEY_RIGHT, "Menu 3/4\n> Network"},
        {NW_KEY_UP, "Menu 2/4\n> Time"},
        {NW_KEY_LEFT, "Menu 1/4\n> Status"},
        {NW_KEY_ENTER, "Status\nSync: locked  23\xB0" "C"},
        {NW_KEY_ESCAPE, "Menu 1/4\n> Status"},
        {NW_KEY_UP, "Menu 4/4\n> Display"},
        {NW_KEY_ENTER, "Display\nContrast: 5"},
        {NW_KEY_RIGHT, "Display\nContrast: 6"},
        {NW_KEY_LEFT, "Display\nContrast: 5"},
        {NW_KEY_F1, "Help\nArrows: move  Enter: open  Esc: back"},
        {NW_KEY_F2, "Orca 2\nSN 100000  FW 2.4.0"},
        {NW_KEY_ENTER, "Menu 4/4\n> Display"},
    };
    for (const Step& step : steps) {
        c.Send(NW_KEYCODE, step.key, s);
        const qtn::qtnRemotePacket p = c.Next();
        EXPECT_EQ(qtn::qtnRemotePacket::DISPLAY, p.kind) << int(step.key);
        EXPECT_EQ(s, p.sessionId);
        EXPECT_EQ(step.text, Latin1(p.text)) << "after key " << int(step.key);
        EXPECT_TRUE(LogHas("key " + std::to_string(step.key) + " session=" + std::to_string(s)));
    }
}

TEST_F(SimFrontPanel, AttentionIsAnsweredWithItsCommand) {
    // The device at Address(2) is normal and the one at Address(3) fails attention, which its
    // non-zero status shows for both commands.
    StartOrFail({"", "display.faults = attention-fail\n"});
    for (int device : {2, 3}) {
        Client c(Address(device), 10000);
        const uint32_t s = c.LoginOk();
        for (uint8_t command : {NW_ATTENTION_INVOKE, NW_ATTENTION_FINISH}) {
            c.Send(NW_ATTENTION, command, s);
            const qtn::qtnRemotePacket p = c.Next();
            EXPECT_EQ(qtn::qtnRemotePacket::ATTENTION, p.kind);
            EXPECT_EQ(command, p.payload);
            EXPECT_EQ(device == 2 ? 0 : 1, p.status);
        }
    }
}

TEST_F(SimFrontPanel, RefusedLoginsAndSessions) {
    // A password holding '=' checks that the simulator takes everything after the first '=' of the
    // setting line.
    StartOrFail({"display.user = admin\ndisplay.password = p=w\n"});
    struct Case {
        const char* name;
        wxString user, password;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"right", "admin", "p=w", true},
        {"wrong password", "admin", "p", false},
        {"wrong user", "root", "p=w", false},
        {"empty", "", "", false},
    };
    for (const Case& k : cases) {
        // A new connection for each case, so a refused login cannot affect the next one.
        Client c(Address(2), 10000);
        c.Login(k.user, k.password);
        const qtn::qtnRemotePacket p = c.Next();
        if (k.ok) {
            EXPECT_EQ(qtn::qtnRemotePacket::LOGIN, p.kind) << k.name;
        } else {
            EXPECT_EQ(qtn::qtnRemotePacket::ERROR, p.kind) << k.name;
            EXPECT_EQ(NW_ERR_AUTHENTICATION, p.status) << k.name;
        }
    }
}

TEST_F(SimFrontPanel, KeyOutsideTheSessionIsExpired) {
    StartOrFail({""});
    Client c(Address(2), 10000);
    // A key sent before any login gets the expiry error, not an authentication error.
    c.Send(NW_KEYCODE, NW_KEY_NONE, 1234);  // before any login
    qtn::qtnRemotePacket p = c.Next();
    EXPECT_EQ(qtn::qtnRemotePacket::ERROR, p.kind);
    EXPECT_EQ(NW_ERR_SESSION_EXPIRED, p.status);
    const uint32_t s = c.LoginOk();
    // An id that the device never gave is refused with the same error, and the real id keeps
    // working afterwards.
    c.Send(NW_KEYCODE, NW_KEY_NONE, s + 7);
    p = c.Next();
    EXPECT_EQ(qtn::qtnRemotePacket::ERROR, p.kind);
    EXPECT_EQ(NW_ERR_SESSION_EXPIRED, p.status);
    c.Send(NW_KEYCODE, NW_KEY_NONE, s);
    EXPECT_EQ(qtn::qtnRemotePacket::DISPLAY, c.Next().kind) << "the right id still works";
}

TEST_F(SimFrontPanel, SessionExpiresAfterItsTimeToLive) {
    StartOrFail({"display.session_ttl = 1\n"});
    Client c(Address(2), 10000);
    const uint32_t s = c.LoginOk();
    c.Send(NW_KEYCODE, NW_KEY_NONE, s);
    EXPECT_EQ(qtn::qtnRemotePacket::DISPLAY, c.Next().kind) << "alive at first";
    // Asks again and again, with a deadline, until the answer turns into the expiry error.
    qtn::qtnRemotePacket p;
    EXPECT_TRUE(qtntest::WaitUntil(
        [&] {
            // Each try sends a key and then waits for its answer, so requests and answers stay
            // paired while the session runs out.
            c.Send(NW_KEYCODE, NW_KEY_NONE, s);
            p = c.Next();
            return p.kind != qtn::qtnRemotePacket::DISPLAY;
        },
        5000));
    EXPECT_EQ(qtn::qtnRemotePacket::ERROR, p.kind);
    EXPECT_EQ(NW_ERR_SESSION_EXPIRED, p.status);
}

TEST_F(SimFrontPanel, SecondSessionOfASingleSessionDeviceIsRefused) {
    StartOrFail({"display.single_session = 1\n"});
    Client first(Address(2), 10000);
    // The first client stays in scope, so its session is still active when the second one logs in.
    first.LoginOk();
    Client second(Address(2), 10000);
    second.Login();
    const qtn::qtnRemotePacket p = second.Next();
    EXPECT_EQ(qtn::qtnRemotePacket::ERROR, p.kind);
    EXPECT_EQ(NW_ERR_SESSION_ACTIVE, p.status);
}

TEST_F(SimFrontPanel, LoginErrorsOnRequestInTheirOrder) {
    // A single login is answered with one error packet for each listed code, in the listed order.
    StartOrFail({"display.login_errors = 5 1 2 3 4\n"});
    Client c(Address(2), 10000);
    c.Login();
    for (int code : {5, 1, 2, 3, 4}) {
        const qtn::qtnRemotePacket p = c.Next();
        EXPECT_EQ(qtn::qtnRemotePacket::ERROR, p.kind);
        EXPECT_EQ(code, p.status);
    }
}

TEST_F(SimFrontPanel, WrongEncryptionPasswordGetsBytesTheClientCannotDecrypt) {
    StartOrFail({""});
    // The client's key comes from a different password, so the device cannot read the login and
    // the client cannot read the device's reply.
    Client c(Address(2), 10000, "not the password");
    c.Login();
    qtn::qtnReceivedPacket r;
    ASSERT_TRUE(c.Receive(r));
    EXPECT_EQ(qtn::qtnReceivedPacket::UNDECRYPTABLE, r.kind);
    EXPECT_TRUE(LogHas("undecryptable"));
}

TEST_F(SimFrontPanel, SplitWritesArriveInPiecesAndStillMakePackets) {
    StartOrFail({"display.faults = split:100\n"});
    Client c(Address(2), 10000);
    const uint32_t s = c.LoginOk();
    c.Send(NW_KEYCODE, NW_KEY_DOWN, s);
    const qtn::qtnRemotePacket p = c.Next();
    EXPECT_EQ("Menu 2/4\n> Time", Latin1(p.text));
    // At least four reads, because the login answer and the display each came in two pieces; no
    // piece is a multiple of the 16-byte AES block.
    ASSERT_GE(c.m_reads.size(), 4u) << "every cipher text came in two reads";
    for (size_t n : c.m_reads) EXPECT_NE(0u, n % 16) << "no read is whole cipher blocks";
}

TEST_F(SimFrontPanel, MergedWritesCarryTwoPacketsInOneRead) {
    StartOrFail({"display.faults = merge\n"});
    Client c(Address(2), 10000);
    // With merge, each answer is held back and sent in the same write as the next one.
    const uint32_t s = c.LoginOk();
    qtn::qtnRemotePacket p = c.Next();
    EXPECT_EQ(qtn::qtnRemotePacket::DISPLAY, p.kind) << "the login answer brings the display along";
    EXPECT_EQ("Menu 1/4\n> Status", Latin1(p.text));
    ASSERT_EQ(1u, c.m_reads.size()) << "login answer and display in one read";
    c.Send(NW_KEYCODE, NW_KEY_DOWN, s);
    EXPECT_EQ("Menu 1/4\n> Status", Latin1(c.Next().text)) << "first the display before the key";
    EXPECT_EQ("Menu 2/4\n> Time", Latin1(c.Next().text)) << "then the new one";
    EXPECT_EQ(2u, c.m_reads.size());
}

TEST_F(SimFrontPanel, DisplayFaultsOnRequest) {
    // The devices are at Address(2) to Address(5) in this order: garbage, lie-length:3,
    // wrong-session and lie-length.
    StartOrFail({"display.faults = garbage\n", "display.faults = lie-length:3\n", "display.faults = wrong-session\n",
                 "display.faults = lie-length\n"});
    {
        Client c(Address(2), 10000);
        const uint32_t s = c.LoginOk();
        c.Send(NW_KEYCODE, NW_KEY_NONE, s);
        qtn::qtnReceivedPacket r;
        ASSERT_TRUE(c.Receive(r));
        EXPECT_EQ(qtn::qtnReceivedPacket::UNDECRYPTABLE, r.kind);
    }
    // Both devices that give a false length send a packet that decrypts but is classified
    // MALFORMED.
    for (int device : {3, 5}) {
        Client c(Address(device), 10000);
        const uint32_t s = c.LoginOk();
        c.Send(NW_KEYCODE, NW_KEY_NONE, s);
        EXPECT_EQ(qtn::qtnRemotePacket::MALFORMED, c.Next().kind) << "device " << device;
    }
    {
        Client c(Address(4), 10000);
        const uint32_t s = c.LoginOk();
        c.Send(NW_KEYCODE, NW_KEY_NONE, s);
        const qtn::qtnRemotePacket p = c.Next();
        EXPECT_EQ(qtn::qtnRemotePacket::DISPLAY, p.kind);
        // The wrong-session fault sends a display carrying the id one above the one the login
        // gave.
        EXPECT_EQ(s + 1, p.sessionId);
    }
}

TEST_F(SimFrontPanel, SecondLoginAnswerMovesTheSession) {
    StartOrFail({"display.faults = login-twice\n"});
    Client c(Address(2), 10000);
    const uint32_t first = c.LoginOk();
    // With login-twice, a second login answer follows with the id one higher; both ids are
    // accepted and the next one, first + 2, is refused.
    const qtn::qtnRemotePacket second = c.Next();
    EXPECT_EQ(qtn::qtnRemotePacket::LOGIN, second.kind);
    EXPECT_EQ(first + 1, second.sessionId);
    for (uint32_t id : {first, second.sessionId}) {
        c.Send(NW_KEYCODE, NW_KEY_NONE, id);
        EXPECT_EQ(qtn::qtnRemotePacket::DISPLAY, c.Next().kind) << "both ids the device gave are good";
    }
    c.Send(NW_KEYCODE, NW_KEY_NONE, first + 2);
    EXPECT_EQ(qtn::qtnRemotePacket::ERROR, c.Next().kind);
}

TEST_F(SimFrontPanel, ClosesAfterTheAskedNumberOfPackets) {
    StartOrFail({"display.faults = close:2\n"});
    Client c(Address(2), 10000);
    const uint32_t s = c.LoginOk();
    // The login counts as the first packet and this key as the second, so the second is still
    // answered before the device closes.
    c.Send(NW_KEYCODE, NW_KEY_NONE, s);
    EXPECT_EQ(qtn::qtnRemotePacket::DISPLAY, c.Next().kind) << "the second packet is still answered";
    EXPECT_TRUE(c.ClosedByPeer());
    EXPECT_TRUE(LogHas("closed"));
}

TEST_F(SimFrontPanel, UnknownDisplaySettingsStopTheStart) {
    // Each line is one bad setting: an unknown key, an unknown fault, a time to live that is not a
    // number, a login error of 300 and an empty encryption password; each must make the simulator
    // refuse to start, with status 2 in the error text.
    for (const char* line : {"display.colour = red\n", "display.faults = explode\n", "display.session_ttl = soon\n",
                             "display.login_errors = 300\n", "display.encryption_password =\n"}) {
        std::string error;
        EXPECT_FALSE(Start({line}, error)) << line;
        EXPECT_NE(std::string::npos, error.find("status 2")) << line << ": " << error;
    }
}
