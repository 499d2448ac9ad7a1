/*
 * Simulates the device side of the front-panel protocol on a display port. FpcServer keeps one
 * Connection per accepted socket. OnReadable drains the socket into its receiver, which yields
 * decrypted packets, and Handle sends them on to login, key or attention handling. Answers are
 * built by FpcPacket, encrypted by Seal with a key that FpcKeyText derives from the encryption
 * password, and queued by Send as chunks that Pump writes in order, honouring delays. FpcMenu
 * holds the screen state that key presses change and whose text goes back to the client.
 * ParseFpcSettings turns the display keys, fault words included, into FpcSettings.
 */
#include "tools/sim_fpc.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <openssl/evp.h>

#include "qtnlib/bytes.h"
#include "qtnlib/qtn_network_packet.h"
#include "qtnlib/qtn_openssl.h"

namespace chronexsim {

namespace {

long long NowNs() {
    // CLOCK_MONOTONIC, so the times and latencies in the log are unaffected by changes to the wall
    // clock.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

bool Number(const std::string& text, unsigned long max, unsigned long& out) {
    // Nine digits keep the value below one billion, within unsigned long on any platform, before
    // it is bounded by max.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    out = std::strtoul(text.c_str(), nullptr, 10);
    return out <= max;
}

bool ParseFaults(const std::string& value, FpcFaults& faults, std::string& error) {
    faults = FpcFaults();
    for (const std::string& word : Words(value)) {
        const size_t colon = word.find(':');
        // Unlike the device-level faults, names here are case-sensitive. bare means no colon at
        // all, so "split:" has an empty argument and is rejected, while "split" keeps the default
        // delay.
        const std::string name = word.substr(0, colon);
        const std::string arg = colon == std::string::npos ? "" : word.substr(colon + 1);
        const bool bare = colon == std::string::npos;
        unsigned long n = 0;
        if (name == "split" && (bare || (Number(arg, 60000, n)))) {
            faults.split = true;
            if (!bare) faults.splitMs = unsigned(n);
        } else if (name == "merge" && bare) {
            faults.merge = true;
        } else if (name == "garbage" && bare) {
            faults.garbage = true;
        } else if (name == "garbage-login" && bare) {
            faults.garbageLogin = true;
        } else if (name == "lie-length" && (bare || Number(arg, 65535, n))) {
            faults.lieLength = true;
            if (!bare) faults.lieLengthValue = unsigned(n);
        } else if (name == "wrong-session" && bare) {
            faults.wrongSession = true;
        } else if (name == "login-twice" && bare) {
            faults.loginTwice = true;
        } else if (name == "attention-fail" && bare) {
            faults.attentionFail = true;
        } else if (name == "close" && Number(arg, 1000000, n) && n > 0) {
            faults.closeAfter = unsigned(n);
        } else {
            error = "unknown display fault '" + word + "'";
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseFpcSettings(const std::map<std::string, std::string>& keys, FpcSettings& out, std::string& error) {
    // Reset first, so keys absent from the map take their defaults. std::map visits names
    // alphabetically, so the order of lines in the file does not matter; names arrive lowered from
    // SetDeviceKey, values as written.
    out = FpcSettings();
    for (const auto& [name, value] : keys) {
        unsigned long n = 0;
        if (name == "user") {
            out.user = value;
        } else if (name == "password") {
            out.password = value;
        } else if (name == "encryption_password") {
            if (value.empty()) {
                error = "display.encryption_password must not be empty";
                return false;
            }
            out.encryptionPassword = value;
        } else if (name == "login_errors") {
            // The codes replace the list; an empty value leaves it empty, which means normal login
            // checking.
            out.loginErrors.clear();
            for (const std::string& word : Words(value)) {
                if (!Number(word, 255, n)) {
                    error = "display.login_errors takes codes 0-255";
                    return false;
                }
                out.loginErrors.push_back(int(n));
            }
        } else if (name == "session_ttl") {
            // Up to 86400000 seconds; 0 disables expiry, since CheckSession skips the check when
            // sessionTtl is 0.
            if (!Number(value, 86400000, n)) {
                error = "display.session_ttl takes seconds";
                return false;
            }
            out.sessionTtl = unsigned(n);
        } else if (name == "single_session") {
            if (value != "0" && value != "1") {
                error = "display.single_session takes 0 or 1";
                return false;
            }
            out.singleSession = value == "1";
        } else if (name == "log") {
            out.log = value;
        } else if (name == "faults") {
            if (!ParseFaults(value, out.faults, error)) return false;
        } else {
            error = "unknown key 'display." + name + "'";
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------

namespace {
const char* const kEntries[] = {"Status", "Time", "Network", "Display"};
constexpr int kEntryCount = 4;
}  // namespace

void FpcMenu::Press(uint8_t key) {
    // Escape, F1 and F2 act the same on every screen, before any screen-specific handling.
    switch (key) {
        case NW_KEY_NONE:
            return;
        case NW_KEY_ESCAPE:
            m_screen = Screen::Menu;
            return;
        case NW_KEY_F1:
            m_screen = Screen::Help;
            return;
        case NW_KEY_F2:
            m_screen = Screen::Info;
            return;
        default:
            break;
    }
    switch (m_screen) {
        case Screen::Menu:
            // The index wraps both ways: from entry 0, up gives (0 + 4 - 1) % 4 = 3, and from
            // entry 3, down gives 0.
            if (key == NW_KEY_UP || key == NW_KEY_LEFT) m_index = (m_index + kEntryCount - 1) % kEntryCount;
            if (key == NW_KEY_DOWN || key == NW_KEY_RIGHT) m_index = (m_index + 1) % kEntryCount;
            if (key == NW_KEY_ENTER) m_screen = Screen::Entry;
            return;
        case Screen::Entry:
            // Only the Display entry, index 3, reacts to left and right, keeping contrast within
            // 0-9.
            if (m_index == 3 && key == NW_KEY_LEFT && m_contrast > 0) --m_contrast;
            if (m_index == 3 && key == NW_KEY_RIGHT && m_contrast < 9) ++m_contrast;
            if (key == NW_KEY_ENTER) m_screen = Screen::Menu;
            return;
        case Screen::Help:
        case Screen::Info:
            if (key == NW_KEY_ENTER) m_screen = Screen::Menu;
            return;
    }
}

std::string FpcMenu::Text() const {
    switch (m_screen) {
        case Screen::Menu:
            // For index 2 this gives "Menu 3/4" and "> Network" on the next line.
            return "Menu " + std::to_string(m_index + 1) + "/" + std::to_string(kEntryCount) + "\n> " + kEntries[m_index];
        case Screen::Entry:
            switch (m_index) {
                case 0: return "Status\nSync: locked  23\xB0" "C";
                case 1: return "Time\nSource: GNSS  Stratum 1";
                case 2: return "Network\n" + m_device.address;
                default: return "Display\nContrast: " + std::to_string(m_contrast);
            }
        case Screen::Help:
            return "Help\nArrows: move  Enter: open  Esc: back";
        case Screen::Info:
            return m_device.model + "\nSN " + m_device.serial + "  FW " + m_device.firmware;
    }
    // Reached only for a screen value outside the enum.
    return std::string();
}

std::vector<uint8_t> FpcPacket(uint8_t type, uint32_t session, uint8_t status, const std::string& payload) {
    // The header is type, little-endian session, status and little-endian length, eight octets
    // before the payload; SendDisplay relies on the length sitting at octets 6 and 7. The length
    // counts header plus payload but is clamped to NW_MAX_PACKET_LENGTH.
    qtn::ByteWriter w(NW_MAX_PACKET_LENGTH);
    w.WriteU8(type);
    w.WriteU32LE(session);
    w.WriteU8(status);
    w.WriteU16LE(uint16_t(std::min<size_t>(NW_HEADER_LENGTH + payload.size(), NW_MAX_PACKET_LENGTH)));
    w.WriteBytes(payload);
    return w.Take();
}

std::string FpcKeyText(const std::string& encryptionPassword) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // The key text is the MD5 digest of the password in lowercase hex, two characters per digest
    // octet; it is empty if the digest fails.
    if (EVP_Digest(encryptionPassword.data(), encryptionPassword.size(), digest, &size, EVP_md5(), nullptr) != 1) {
        return std::string();
    }
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 15]);
    }
    return text;
}

// ---------------------------------------------------------------------------------------

FpcServer::FpcServer(const SimDevice& device, const FpcSettings& settings, SimLoop& loop)
    : m_device(device), m_settings(settings), m_loop(loop), m_keyText(FpcKeyText(settings.encryptionPassword)) {
    // The log file is opened for appending; if that fails the error is reported once and logging
    // stays off, since Log checks m_log.
    if (!m_settings.log.empty()) {
        m_log = std::fopen(m_settings.log.c_str(), "a");
        if (!m_log) std::fprintf(stderr, "chronex-sim: cannot open %s\n", m_settings.log.c_str());
    }
}

FpcServer::~FpcServer() {
    // Closes every connection socket still in the map.
    for (auto& [fd, c] : m_connections) ::close(fd);
    if (m_log) std::fclose(m_log);
}

void FpcServer::Log(const ConnectionPtr& c, const std::string& event) {
    if (!m_log) return;
    // Each line reads "fpc", monotonic nanoseconds, device address, peer port (0 when unknown) and
    // the event; it is flushed after every event.
    std::fprintf(m_log, "fpc %lld %s %u %s\n", NowNs(), m_device.address.c_str(), c ? c->peerPort : 0u, event.c_str());
    std::fflush(m_log);
}

void FpcServer::OnConnection(int fd) {
    auto c = std::make_shared<Connection>();
    c->fd = fd;
    c->menu = std::make_unique<FpcMenu>(m_device);
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    // The peer port is used only in log lines and stays 0 if getpeername fails.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) c->peerPort = ntohs(peer.sin_port);
    m_connections[fd] = c;
    Log(c, "connect");
    // The loop callback holds only a weak pointer, so once Close has erased the connection from
    // m_connections and no caller holds it, a late callback does nothing.
    std::weak_ptr<Connection> weak = c;
    m_loop.Watch(fd, POLLIN, [this, weak](short) {
        if (auto c = weak.lock()) OnReadable(c);
    });
}

void FpcServer::Close(const ConnectionPtr& c) {
    // fd -1 marks a closed connection, so a second Close does nothing; the descriptor is unwatched
    // before it is closed, so the loop never polls a reused descriptor number.
    if (c->fd < 0) return;
    Log(c, "closed");
    m_loop.Unwatch(c->fd);
    ::close(c->fd);
    m_connections.erase(c->fd);
    c->fd = -1;
}

void FpcServer::OnReadable(const ConnectionPtr& c) {
    uint8_t buffer[4096];
    bool ended = false;
    for (;;) {
        // Reads until recv reports EAGAIN, so everything pending is appended before any packet is
        // handled; each piece carries its receive time in milliseconds.
        const ssize_t n = ::recv(c->fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c->receivedNs = NowNs();
            c->receiver.Append(buffer, size_t(n), c->receivedNs / 1000000);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EINTR) continue;
        ended = true;  // the client closed, or the connection broke: what came before still counts
        break;
    }
    qtn::qtnReceivedPacket received;
    // Stops once a handler has closed the connection or closeAfter has marked it closing; any
    // packets still buffered are then ignored.
    while (c->fd >= 0 && !c->closing && c->receiver.Next(m_keyText, received)) {
        if (received.kind == qtn::qtnReceivedPacket::UNDECRYPTABLE) {
            Log(c, "undecryptable");
            // An undecryptable packet is answered with an authentication error under session 0,
            // and handling continues with the next packet.
            Send(c, {Seal(FpcPacket(NW_ERROR, 0, NW_ERR_AUTHENTICATION, "cannot decrypt"))});
            continue;
        }
        Handle(c, received.plain);
        // Every handled packet counts, answered or not; close:3 marks the connection closing after
        // the third, and Pump closes it once its queued output is written.
        if (m_settings.faults.closeAfter && ++c->answered >= m_settings.faults.closeAfter) {
            c->closing = true;
            Pump(c);
        }
    }
    if (ended) Close(c);
}

bool FpcServer::CheckSession(const ConnectionPtr& c, uint32_t session) {
    // Accepts the current session or, after login-twice, the earlier one; before any login the
    // session is 0 and every number is refused.
    if (c->session == 0 || (session != c->session && (c->earlierSession == 0 || session != c->earlierSession))) {
        Log(c, "expired session=" + std::to_string(session));
        Send(c, {Seal(FpcPacket(NW_ERROR, 0, NW_ERR_SESSION_EXPIRED, "session expired"))});
        return false;
    }
    // The TTL is measured in whole seconds from login; once it is reached, both session numbers
    // are cleared, so only a new login works.
    if (m_settings.sessionTtl && time(nullptr) - c->sessionStart >= time_t(m_settings.sessionTtl)) {
        Log(c, "expired session=" + std::to_string(session));
        c->session = 0;
        c->earlierSession = 0;
        Send(c, {Seal(FpcPacket(NW_ERROR, 0, NW_ERR_SESSION_EXPIRED, "session expired"))});
        return false;
    }
    return true;
}

void FpcServer::Handle(const ConnectionPtr& c, const std::vector<uint8_t>& plain) {
    qtn::ByteReader r(plain);
    uint8_t type = 0, status = 0;
    uint32_t session = 0;
    uint16_t length = 0;
    // The fields are read in the order FpcPacket writes them; the declared length must cover at
    // least the header and no more than the decrypted data, and octets beyond it are ignored.
    if (!r.ReadU8(type) || !r.ReadU32LE(session) || !r.ReadU8(status) || !r.ReadU16LE(length) ||
        length < NW_HEADER_LENGTH || length > plain.size()) {
        Log(c, "malformed");
        return;
    }
    qtn::ByteReader payload;
    r.ReadChild(length - NW_HEADER_LENGTH, payload);
    switch (type) {
        case NW_LOGIN:
            HandleLogin(c, payload.Current(), payload.Remaining());
            return;
        case NW_KEYCODE: {
            uint8_t key = 0;
            if (!payload.ReadU8(key)) {
                Log(c, "malformed");
                return;
            }
            Log(c, "key " + std::to_string(key) + " session=" + std::to_string(session));
            if (!CheckSession(c, session)) return;
            // The screen text before the press is kept for the merge fault, which sends old and
            // new screens together.
            const std::string before = c->menu->Text();
            c->menu->Press(key);
            SendDisplay(c, before);
            // Latency is logged only when Pump wrote the whole answer at once and nothing is left
            // queued.
            if (m_log && c->out.empty()) {
                Log(c, "answered key " + std::to_string(key) + " in " + std::to_string(NowNs() - c->receivedNs) + " ns");
            }
            return;
        }
        case NW_ATTENTION: {
            uint8_t command = 0;
            if (!payload.ReadU8(command)) {
                Log(c, "malformed");
                return;
            }
            Log(c, "attention " + std::to_string(command) + " session=" + std::to_string(session));
            if (!CheckSession(c, session)) return;
            // The answer echoes the command octet, with status 1 under attention-fail and 0
            // otherwise.
            const uint8_t result = m_settings.faults.attentionFail ? 1 : 0;
            Send(c, {Seal(FpcPacket(NW_ATTENTION, c->session, result, std::string(1, char(command))))});
            return;
        }
        default:
            Log(c, "unexpected type=" + std::to_string(type));
            return;
    }
}

void FpcServer::HandleLogin(const ConnectionPtr& c, const uint8_t* payload, size_t size) {
    // user "=" password, ended by a NUL; the password is compared, never logged.
    std::string text = size ? std::string(reinterpret_cast<const char*>(payload), size) : std::string();
    // The payload is cut at the first NUL; without '=' both user and password stay empty and the
    // login is refused.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    const size_t eq = text.find('=');
    const std::string user = eq == std::string::npos ? std::string() : text.substr(0, eq);
    const std::string password = eq == std::string::npos ? std::string() : text.substr(eq + 1);

    // login_errors overrides the credential check: each code goes out as its own error packet in
    // list order, and no session is created.
    if (!m_settings.loginErrors.empty()) {
        for (int code : m_settings.loginErrors) {
            Log(c, "login-refused code=" + std::to_string(code));
            Send(c, {Seal(FpcPacket(NW_ERROR, 0, uint8_t(code), "error " + std::to_string(code)))});
        }
        return;
    }
    const bool accepted = eq != std::string::npos && user == m_settings.user && password == m_settings.password;
    if (!accepted) {
        Log(c, "login-refused code=1 user=" + user);
        Send(c, {Seal(FpcPacket(NW_ERROR, 0, NW_ERR_AUTHENTICATION, "authentication failed"))});
        return;
    }
    // With single_session, a login is refused while any other connection holds a session; logging
    // in again on the same connection is allowed.
    if (m_settings.singleSession) {
        for (const auto& [fd, other] : m_connections) {
            if (other != c && other->session != 0) {
                Log(c, "login-refused code=4");
                Send(c, {Seal(FpcPacket(NW_ERROR, 0, NW_ERR_SESSION_ACTIVE, "session active"))});
                return;
            }
        }
    }
    c->sessionStart = time(nullptr);
    // The session number is the login time in seconds, so two logins within the same second get
    // the same number.
    c->session = uint32_t(c->sessionStart);
    Log(c, "login-ok session=" + std::to_string(c->session) + " user=" + user);
    if (m_settings.faults.garbageLogin) {
        Send(c, {Garbage()});
        return;
    }
    // With merge, the first screen follows the login answer in the same write.
    std::vector<std::vector<uint8_t>> answer = {Seal(FpcPacket(NW_LOGIN, c->session, 0, ""))};
    if (m_settings.faults.merge) {
        answer.push_back(Seal(FpcPacket(NW_DISPLAY, c->session, 0, c->menu->Text())));
    }
    Send(c, answer);
    if (m_settings.faults.loginTwice) {
        // login-twice announces a second session, numbered one higher, right after the first;
        // earlierSession keeps the first one valid in CheckSession.
        c->earlierSession = c->session++;
        Log(c, "login-ok session=" + std::to_string(c->session) + " user=" + user);
        Send(c, {Seal(FpcPacket(NW_LOGIN, c->session, 0, ""))});
    }
}

void FpcServer::SendDisplay(const ConnectionPtr& c, const std::string& before) {
    const FpcFaults& f = m_settings.faults;
    if (f.garbage) {
        Send(c, {Garbage()});
        return;
    }
    // wrong-session stamps display packets with a session number one above the client's.
    const uint32_t session = f.wrongSession ? c->session + 1 : c->session;
    std::vector<uint8_t> packet = FpcPacket(NW_DISPLAY, session, 0, c->menu->Text());
    if (f.lieLength) {
        // Overwrites the little-endian length FpcPacket wrote at octets 6 and 7; lie-length:300
        // writes 0x2C then 0x01.
        packet[6] = uint8_t(f.lieLengthValue & 0xFF);
        packet[7] = uint8_t(f.lieLengthValue >> 8);
    }
    std::vector<std::vector<uint8_t>> texts;
    if (f.merge) texts.push_back(Seal(FpcPacket(NW_DISPLAY, session, 0, before)));
    texts.push_back(Seal(packet));
    Send(c, texts);
}

std::vector<uint8_t> FpcServer::Seal(const std::vector<uint8_t>& packet) const {
    // AES-256-CBC keyed by the hex key text; a failed encryption gives an empty vector, and Send
    // drops a call whose parts are all empty.
    const qtnOpenSSL cipher(wxString::FromAscii(m_keyText.c_str()), wxEmptyString, EVP_aes_256_cbc());
    qtnEncryptionDataPtr sealed(cipher.EncryptData(packet.data(), int(packet.size())));
    if (!sealed) return {};
    return std::vector<uint8_t>(sealed->data, sealed->data + sealed->length);
}

std::vector<uint8_t> FpcServer::Garbage() const {
    // Two blocks that do not decrypt under the key, whose first block gives a length that
    // frames nothing, so the receiver knows at once.
    const qtnOpenSSL cipher(wxString::FromAscii(m_keyText.c_str()), wxEmptyString, EVP_aes_256_cbc());
    const wxString key = wxString::FromAscii(m_keyText.c_str());
    std::vector<uint8_t> bytes(32);
    // Tries seeds in turn until the 32 octets pass every test: the first block must decrypt under
    // the key to a header whose length lies outside NW_HEADER_LENGTH to REMOTE_MAX_PACKET, and
    // neither the whole buffer nor its first 16 octets may decrypt through the cipher.
    for (uint32_t seed = 1;; ++seed) {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((seed * 2654435761u) >> (i % 24) ^ (i * 37));
        uint8_t header[qtn::REMOTE_CIPHER_BLOCK];
        if (!qtn::DecryptFirstBlock(key, bytes.data(), bytes.size(), header)) continue;
        const unsigned length = header[6] | (header[7] << 8);
        if (length >= NW_HEADER_LENGTH && length <= qtn::REMOTE_MAX_PACKET) continue;
        qtnEncryptionDataPtr whole(cipher.DecryptData(bytes.data(), 32));
        qtnEncryptionDataPtr first(cipher.DecryptData(bytes.data(), 16));
        if (!whole && !first) return bytes;
    }
}

void FpcServer::Send(const ConnectionPtr& c, const std::vector<std::vector<uint8_t>>& cipherTexts) {
    if (c->fd < 0) return;
    const FpcFaults& f = m_settings.faults;
    std::vector<uint8_t> all;
    // All cipher texts of one call form one chunk, so merged packets leave in a single write.
    for (const auto& t : cipherTexts) all.insert(all.end(), t.begin(), t.end());
    if (all.empty()) return;
    if (f.split) {
        // Cut inside a cipher block, so that neither part is a whole cipher text.
        const size_t cut = std::max<size_t>(1, std::min(all.size() - 1, size_t(cipherTexts.front().size() / 2 + 3)));
        c->out.push_back(Chunk{std::vector<uint8_t>(all.begin(), all.begin() + long(cut)), 0});
        c->out.push_back(Chunk{std::vector<uint8_t>(all.begin() + long(cut), all.end()), f.splitMs});
    } else {
        c->out.push_back(Chunk{all, 0});
    }
    Pump(c);
}

void FpcServer::Pump(const ConnectionPtr& c) {
    // waiting stops further writes while a delay timer is pending, so chunks never overtake one
    // another.
    while (c->fd >= 0 && !c->waiting && !c->out.empty()) {
        Chunk& chunk = c->out.front();
        if (chunk.delayMs) {
            c->waiting = true;
            const unsigned delay = chunk.delayMs;
            std::weak_ptr<Connection> weak = c;
            m_loop.After(std::chrono::milliseconds(delay), [this, weak] {
                auto c = weak.lock();
                // The timer ignores a connection that has gone or whose queue is empty; clearing
                // delayMs lets the waiting chunk go out on this pass.
                if (!c || c->out.empty()) return;
                c->waiting = false;
                c->out.front().delayMs = 0;
                Pump(c);
            });
            return;
        }
        // Small writes on loopback; wait briefly if the buffer is full rather than reorder,
        // and give up on a client that reads nothing for seconds.
        size_t done = 0;
        int waits = 0;
        while (done < chunk.bytes.size()) {
            const ssize_t n = ::send(c->fd, chunk.bytes.data() + done, chunk.bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += size_t(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && ++waits <= 50) {
                pollfd p{c->fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
            } else {
                Close(c);
                return;
            }
        }
        c->out.pop_front();
    }
    // A connection marked closing is closed as soon as everything queued has gone out.
    if (c->fd >= 0 && c->closing && c->out.empty()) Close(c);
}

}  // namespace chronexsim
