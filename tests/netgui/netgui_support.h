// Window tests inside the private network namespace: the device simulator, silent hosts
// whose connects time out, and a loopback port whose connects hang until their timeout.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/gui/device_list_support.h"
#include "tests/net/child_process.h"

namespace qtntest {

// The simulator with the devices of a configuration text; stopped when it goes.
class Sim {
public:
    explicit Sim(const std::string& config) {
        if (!WriteTextFile(m_dir.File("sim.conf"), config)) {
            ADD_FAILURE() << "cannot write the simulator configuration";
            return;
        }
        std::string error;
        m_ok = m_process.Start({SimulatorPath(), "--config", m_dir.File("sim.conf")}, "ready", 10000, error);
        EXPECT_TRUE(m_ok) << "simulator: " << error;
    }
    bool Ok() const { return m_ok; }
    void Stop() { m_process.Stop(); }

private:
    TempDir m_dir;
    ChildProcess m_process;
    bool m_ok = false;
};

// One simulated device in the simulator's configuration form.
inline std::string SimDevice(const std::string& address, const std::string& model, const std::string& location,
                             const std::string& ports, const std::string& displayPort = "10000") {
    return "[device]\naddress = " + address + "\nmodel = " + model + "\nlocation = " + location +
           "\nports = " + ports + "\ndisplay_port = " + displayPort + "\n";
}

// Hosts of 198.18.0.0/15 behind a veth pair with permanent neighbour entries: frames
// for them go to the peer, which drops them, so connects time out and nothing leaves
// the namespace.
inline bool MakeSilentHosts(const std::vector<std::string>& hosts) {
    static bool made = false;
    if (!made) {
        if (std::system("ip link add qtnv0 type veth peer name qtnv1 && ip link set qtnv0 up && "
                        "ip link set qtnv1 up && ip addr add 198.18.0.1/24 dev qtnv0") != 0)
            return false;
        made = true;
    }
    for (const std::string& h : hosts) {
        const std::string last = h.substr(h.rfind('.') + 1);
        char mac[32];
        snprintf(mac, sizeof mac, "02:00:00:00:00:%02x", std::atoi(last.c_str()) & 0xff);
        if (std::system(("ip neigh replace " + h + " lladdr " + mac + " dev qtnv0 nud permanent").c_str()) != 0)
            return false;
    }
    return true;
}

// A listening loopback port whose accept queue is full: further connects get no answer
// and wait for their timeout, so a probe of it stays alive that long.
class Tarpit {
public:
    Tarpit(const std::string& address, uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        m_ok = m_listen >= 0 && bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
               listen(m_listen, 0) == 0;
        // One connection fills a queue of length 0; it is never accepted.
        m_filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_ok = m_ok && m_filler >= 0 && connect(m_filler, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        EXPECT_TRUE(m_ok) << "tarpit on " << address << ":" << port;
    }
    ~Tarpit() {
        if (m_filler >= 0) close(m_filler);
        if (m_listen >= 0) close(m_listen);
    }

private:
    int m_listen = -1;
    int m_filler = -1;
    bool m_ok = false;
};

inline const QTN_DEVICE* FindDevice(frame_qtn_lan_status* f, const std::string& address) {
    return f->DeviceExists(wxString::FromUTF8(address));
}

inline long IndexOf(frame_qtn_lan_status* f, const std::string& address) {
    const QTN_DEVICE* d = FindDevice(f, address);
    return d ? f->m_devices.Index(const_cast<QTN_DEVICE*>(d)) : -1;
}

inline wxUint32 Mask(frame_qtn_lan_status* f, const std::string& address) {
    const QTN_DEVICE* d = FindDevice(f, address);
    if (!d) return 0xFFFFFFFFu;
    wxCriticalSectionLocker lock(f->m_devicesLock);
    return d->m_services;
}

// The "Reachable" image of the row that shows this device, or -1.
inline int DotOf(frame_qtn_lan_status* f, const std::string& address) {
    const long index = IndexOf(f, address);
    const std::vector<long> rows = RowDevices(f);
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r] == index) return CellImage(f, static_cast<long>(r), 1);
    return -1;
}

// Pop-up entries of the row that shows this device.
inline std::vector<std::string> MenuOf(frame_qtn_lan_status* f, const std::string& address) {
    const long index = IndexOf(f, address);
    const std::vector<long> rows = RowDevices(f);
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r] == index) return RightClick(f, static_cast<long>(r));
    ADD_FAILURE() << "no row for " << address;
    return {};
}

inline void Search(frame_qtn_lan_status* f) { MenuCommand(f, ID_SEARCH_DEVICES); }

// Runs the event loop until the probes are over and their results shown.
inline bool SettleProbes(int timeoutMs = 30000) {
    const bool done = ProbesDone(timeoutMs);
    Pump();
    return done;
}

}  // namespace qtntest
