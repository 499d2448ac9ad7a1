// The device side of the front-panel protocol for one simulated device: login check,
// sessions whose id is the time of login in seconds, a small menu behind the keys, the
// attention signal, the error packets, and deliberate misbehaviour for robustness tests.
// Settings come from the device's "display.<name>" keys (docs/simulator.md).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "remote/remote_receive.h"
#include "tools/sim_config.h"
#include "tools/sim_loop.h"

namespace chronexsim {

struct FpcFaults {
    bool split = false;          // every cipher text in two writes ...
    unsigned splitMs = 50;       // ... this far apart
    bool merge = false;          // two packets in one write (login + display, old + new display)
    bool garbage = false;        // display answers are bytes that do not decrypt
    bool garbageLogin = false;   // the login answer is bytes that do not decrypt
    bool lieLength = false;      // display answers carry a wrong length field ...
    unsigned lieLengthValue = 200;  // ... this one
    bool wrongSession = false;   // display answers carry another session id
    bool loginTwice = false;     // a second login answer (session id + 1) follows the first
    bool attentionFail = false;  // attention answers report failure
    unsigned closeAfter = 0;     // close the connection after answering this many packets
};

struct FpcSettings {
    std::string user = "root";
    std::string password = "plumquartz";
    std::string encryptionPassword = "Fjordlux";
    std::vector<int> loginErrors;  // answer every login with these error codes instead
    unsigned sessionTtl = 0;       // seconds a session lives; 0: for ever
    bool singleSession = false;    // a second login while a session is open: "already active"
    std::string log;               // append one line per event to this file
    FpcFaults faults;
};

// Reads the "display.<name>" keys of a device (names without the prefix).
bool ParseFpcSettings(const std::map<std::string, std::string>& keys, FpcSettings& out, std::string& error);

// The menu behind the front-panel keys. Texts are ISO 8859-1 bytes, as a display shows them.
class FpcMenu {
public:
    explicit FpcMenu(const SimDevice& device) : m_device(device) {}
    void Press(uint8_t key);
    std::string Text() const;

private:
    enum class Screen { Menu, Entry, Help, Info };
    const SimDevice& m_device;
    Screen m_screen = Screen::Menu;
    int m_index = 0;
    int m_contrast = 5;
};

// A packet as the device builds it: header and payload bytes, no text conversion.
std::vector<uint8_t> FpcPacket(uint8_t type, uint32_t session, uint8_t status, const std::string& payload);

// The protocol key text of an encryption password: lowercase hexadecimal MD5 of its bytes.
std::string FpcKeyText(const std::string& encryptionPassword);

class FpcServer {
public:
    FpcServer(const SimDevice& device, const FpcSettings& settings, SimLoop& loop);
    ~FpcServer();
    FpcServer(const FpcServer&) = delete;
    FpcServer& operator=(const FpcServer&) = delete;

    // Takes ownership of an accepted, non-blocking connection.
    void OnConnection(int fd);

private:
    struct Chunk {
        std::vector<uint8_t> bytes;
        unsigned delayMs = 0;  // wait this long after the previous chunk
    };
    struct Connection {
        int fd = -1;
        unsigned peerPort = 0;
        qtn::qtnReceiveAssembler receiver;
        uint32_t session = 0;
        uint32_t earlierSession = 0;  // after a second login answer the first id stays good
        time_t sessionStart = 0;
        std::unique_ptr<FpcMenu> menu;
        unsigned answered = 0;
        std::deque<Chunk> out;
        bool waiting = false;   // a delayed chunk is scheduled
        bool closing = false;   // close once everything queued is written
        long long receivedNs = 0;
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    void OnReadable(const ConnectionPtr& c);
    void Handle(const ConnectionPtr& c, const std::vector<uint8_t>& plain);
    void HandleLogin(const ConnectionPtr& c, const uint8_t* payload, size_t size);
    bool CheckSession(const ConnectionPtr& c, uint32_t session);
    void SendDisplay(const ConnectionPtr& c, const std::string& before);
    // Encrypts one packet under the device's key.
    std::vector<uint8_t> Seal(const std::vector<uint8_t>& packet) const;
    std::vector<uint8_t> Garbage() const;
    // Queues cipher texts as one write (several of them: merged), split if asked.
    void Send(const ConnectionPtr& c, const std::vector<std::vector<uint8_t>>& cipherTexts);
    void Pump(const ConnectionPtr& c);
    void Close(const ConnectionPtr& c);
    void Log(const ConnectionPtr& c, const std::string& event);

    const SimDevice& m_device;
    FpcSettings m_settings;
    SimLoop& m_loop;
    std::string m_keyText;
    std::map<int, ConnectionPtr> m_connections;
    std::FILE* m_log = nullptr;
};

}  // namespace chronexsim
