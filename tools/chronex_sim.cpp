// chronex-sim: stands in for one or many CHRONEX devices on loopback addresses. It answers
// the multicast DNS browse query (inside a private network namespace) and listens on each
// device's service ports. Usage and the configuration format: docs/simulator.md.
#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "discovery/dns_reply.h"
#include "tools/sim_config.h"
#include "tools/sim_display.h"
#include "tools/sim_loop.h"
#include "tools/sim_reply.h"

namespace {

using namespace chronexsim;

// The standard multicast DNS port and IPv4 group. Queries are received on this port, and each
// device sends its replies from its own address on the same port.
constexpr uint16_t kMdnsPort = 5353;
constexpr const char* kMdnsGroup = "224.0.0.251";

const char kUsage[] =
    "usage: chronex-sim [--config FILE] [--devices N] [--set KEY=VALUE]...\n"
    "                   [--ready-file PATH] [--query-log PATH] [--no-mdns]\n"
    "Simulated CHRONEX devices on loopback addresses; see docs/simulator.md.\n"
    "Prints \"ready\" on stdout once every socket is open; SIGTERM or SIGINT ends it.\n";

// Monotonic nanoseconds for the query log, so times within one run stay comparable even if the
// wall clock changes.
long long MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Lower-case hex, two digits per byte, used to log a whole query datagram.
std::string Hex(const uint8_t* p, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        s.push_back(kDigits[p[i] >> 4]);
        s.push_back(kDigits[p[i] & 15]);
    }
    return s;
}

bool ToSockaddr(const std::string& address, uint16_t port, sockaddr_in& out) {
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}

// The result of argument parsing: the devices, the optional ready-file and query-log paths, and
// whether to answer multicast DNS at all.
struct Options {
    SimConfig config;
    std::string readyFile;
    std::string queryLog;
    bool mdns = true;
};

// One device at run time: its configuration, its reply socket and its display service.
struct LiveDevice {
    SimDevice config;
    // Stays -1 unless OpenMdns binds it. OnQuery skips devices without a reply socket, and with
    // --no-mdns no query socket is opened at all.
    int replySocket = -1;
    std::unique_ptr<SimDisplayService> display;
};

// Owns every descriptor passed through Track and closes them on destruction. The event loop calls
// back into it for accepts, queries, delayed replies and stop signals, and Start must succeed
// before Run is called.
class Simulator {
public:
    explicit Simulator(Options options) : m_options(std::move(options)) {}
    ~Simulator() {
        for (int fd : m_fds) ::close(fd);
    }

    bool Start();
    int Run() { return m_loop.Run() ? 0 : 1; }

private:
    // Prints the failed step with errno's text, or "failed" when errno is zero. It returns false
    // so callers can return its result directly.
    bool Fail(const std::string& what) {
        std::fprintf(stderr, "chronex-sim: %s: %s\n", what.c_str(), errno ? std::strerror(errno) : "failed");
        return false;
    }
    // Records each valid descriptor for the destructor and passes it through, so error paths after
    // a socket is created need no close of their own.
    int Track(int fd) {
        if (fd >= 0) m_fds.push_back(fd);
        return fd;
    }
    bool Listen(LiveDevice& device, uint16_t port, bool display);
    bool OpenMdns();
    void OnQuery();
    void SendReply(LiveDevice& device, const std::vector<uint8_t>& reply, const sockaddr_in& to, std::vector<std::string>& log);
    void WriteLog(const std::vector<std::string>& lines);

    Options m_options;
    SimLoop m_loop;
    std::vector<std::unique_ptr<LiveDevice>> m_devices;
    std::vector<int> m_fds;
    int m_mdnsSocket = -1;
    std::FILE* m_log = nullptr;
};

// Opens a non-blocking listening socket on the device's address and port, with SO_REUSEADDR set so
// a quick restart can bind again. On readiness the callback accepts until accept4 fails, which
// drains the backlog. It hands display connections to the device's display service and closes
// every other connection at once, so plain service ports only show as open.
bool Simulator::Listen(LiveDevice& device, uint16_t port, bool display) {
    sockaddr_in addr{};
    ToSockaddr(device.config.address, port, addr);
    const int fd = Track(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int one = 1;
    const std::string where = device.config.address + ":" + std::to_string(port);
    if (fd < 0) return Fail("socket for " + where);
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) return Fail("bind " + where);
    if (::listen(fd, 64) < 0) return Fail("listen " + where);
    // A raw pointer is enough here because every LiveDevice is created and held by unique_ptr
    // before any Listen call, so its address does not change.
    LiveDevice* d = &device;
    m_loop.Watch(fd, POLLIN, [fd, d, display](short) {
        for (;;) {
            const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c < 0) return;
            if (display) {
                d->display->OnConnection(c);
            } else {
                ::close(c);
            }
        }
    });
    return true;
}

// One receiving socket, bound to the wildcard address on port 5353, joins the group on the
// loopback interface. Each device then gets its own sending socket bound to its address and the
// same port, which works because every one of these sockets sets SO_REUSEADDR.
bool Simulator::OpenMdns() {
    const int one = 1;
    const int zero = 0;
    m_mdnsSocket = Track(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (m_mdnsSocket < 0) return Fail("mDNS socket");
    setsockopt(m_mdnsSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Only the group joined here, not every group some other socket of the host joined.
    setsockopt(m_mdnsSocket, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero);
    sockaddr_in any{};
    ToSockaddr("0.0.0.0", kMdnsPort, any);
    if (::bind(m_mdnsSocket, reinterpret_cast<sockaddr*>(&any), sizeof any) < 0) {
        return Fail("bind UDP port 5353 (another responder? --no-mdns skips the query part)");
    }
    ip_mreqn group{};
    inet_pton(AF_INET, kMdnsGroup, &group.imr_multiaddr);
    // if_nametoindex returns 0 when there is no interface named lo, and that is reported as a join
    // failure.
    group.imr_ifindex = int(if_nametoindex("lo"));
    if (group.imr_ifindex == 0 ||
        setsockopt(m_mdnsSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) < 0) {
        return Fail("join 224.0.0.251 on lo");
    }
    for (auto& device : m_devices) {
        sockaddr_in addr{};
        ToSockaddr(device->config.address, kMdnsPort, addr);
        device->replySocket = Track(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (device->replySocket < 0) return Fail("reply socket");
        setsockopt(device->replySocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Replies come from the device's own address and the multicast DNS port.
        if (::bind(device->replySocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
            return Fail("bind " + device->config.address + ":5353");
        }
    }
    m_loop.Watch(m_mdnsSocket, POLLIN, [this](short) { OnQuery(); });
    return true;
}

// Order matters: the log opens first, then a display service is created for every device before
// any socket is bound, then the service ports, the display port, multicast DNS and the stop
// signals. "ready" is printed only after all of these, so a waiting script can connect at once.
// Any failure returns false, main exits with 1, and the destructor closes whatever was opened.
bool Simulator::Start() {
    if (!m_options.queryLog.empty()) {
        m_log = std::fopen(m_options.queryLog.c_str(), "a");
        if (!m_log) return Fail("open " + m_options.queryLog);
    }
    for (const SimDevice& config : m_options.config.devices) {
        auto device = std::make_unique<LiveDevice>();
        device->config = config;
        device->display = CreateDisplayService(device->config, m_loop);
        if (!device->display) return false;
        m_devices.push_back(std::move(device));
    }
    for (auto& device : m_devices) {
        for (uint16_t port : device->config.ports) {
            if (!Listen(*device, port, false)) return false;
        }
        if (device->config.listenDisplay) {
            // The display port is held as text and read here as decimal. CheckDisplaySettings
            // already ran on each device during argument parsing.
            const uint16_t port = uint16_t(std::strtoul(device->config.displayPort.c_str(), nullptr, 10));
            if (!Listen(*device, port, true)) return false;
        }
    }
    if (m_options.mdns && !OpenMdns()) return false;

    // The stop signals are blocked so that they arrive only through the signalfd. The loop watches
    // that descriptor and stops when it becomes readable.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int sfd = Track(signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK));
    if (sfd < 0) return Fail("signalfd");
    m_loop.Watch(sfd, POLLIN, [this](short) { m_loop.Stop(); });

    if (!m_options.readyFile.empty()) {
        // Written under a temporary name and then renamed, so a watcher never sees a partly
        // written ready file.
        const std::string tmp = m_options.readyFile + ".tmp";
        std::FILE* f = std::fopen(tmp.c_str(), "w");
        if (!f || std::fputs("ready\n", f) < 0 || std::fclose(f) != 0 ||
            std::rename(tmp.c_str(), m_options.readyFile.c_str()) != 0) {
            return Fail("write " + m_options.readyFile);
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return true;
}

// Writes nothing without a log file or without lines. It flushes after each batch so an outside
// reader sees whole records as they happen.
void Simulator::WriteLog(const std::vector<std::string>& lines) {
    if (!m_log || lines.empty()) return;
    for (const std::string& line : lines) std::fprintf(m_log, "%s\n", line.c_str());
    std::fflush(m_log);
}

// Sends one reply from the device's own socket to the querier, with two optional faults: an empty
// datagram before it and a second copy after it. Each successful send is logged with the time,
// device address and size. A failed send is printed to stderr, and the remaining sends still go
// out.
void Simulator::SendReply(LiveDevice& device, const std::vector<uint8_t>& reply, const sockaddr_in& to,
                          std::vector<std::string>& log) {
    const Faults& f = device.config.faults;
    auto send = [&](const uint8_t* data, size_t size) {
        const ssize_t n = ::sendto(device.replySocket, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (n < 0) {
            std::fprintf(stderr, "chronex-sim: send from %s: %s\n", device.config.address.c_str(), std::strerror(errno));
            return;
        }
        if (m_log) log.push_back("reply " + std::to_string(MonotonicNs()) + " " + device.config.address + " " + std::to_string(size));
    };
    if (f.emptyFirst) send(nullptr, 0);
    send(reply.data(), reply.size());
    if (f.twice) send(reply.data(), reply.size());
}

// Reads until recvfrom fails on the non-blocking socket. A datagram is answered only if it came
// from this host, decodes as a DNS message, has QR clear and contains a question that
// MatchingQuestion accepts for the configured service. Every device that is not silent and has a
// reply socket answers that question, either at once or after its configured delay.
void Simulator::OnQuery() {
    // 65536 bytes holds any UDP datagram, so no query is cut short.
    std::vector<uint8_t> buffer(65536);
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(m_mdnsSocket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) return;
        const long long received = MonotonicNs();
        char source[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, source, sizeof source);
        // Answers go only to queriers on this host, so nothing ever leaves it. A datagram
        // sent to the group without a source route arrives from 0.0.0.0: that is this host.
        if (from.sin_addr.s_addr == htonl(INADDR_ANY)) {
            from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        } else if (!IsLoopbackAddress(source)) {
            continue;
        }

        std::vector<std::string> log;
        if (m_log) {
            log.push_back("query " + std::to_string(received) + " " + source + ":" + std::to_string(ntohs(from.sin_port)) +
                          " " + Hex(buffer.data(), size_t(n)));
        }
        qtn::DnsQuery query;
        const int match = qtn::DecodeDnsQuery(buffer.data(), size_t(n), query)
                              ? MatchingQuestion(query, m_options.config.service)
                              : -1;
        // Only queries are answered (QR clear), never another responder's answer.
        if (match < 0 || (query.flags & 0x8000)) {
            WriteLog(log);
            continue;
        }
        const qtn::DnsQuestion question = query.questions[size_t(match)];
        size_t sent = 0;
        for (auto& device : m_devices) {
            const Faults& f = device->config.faults;
            if (f.silent || device->replySocket < 0) continue;
            const std::vector<uint8_t> reply = BuildReply(device->config, query.id, question);
            if (f.delayMs) {
                LiveDevice* d = device.get();
                // reply and from are captured by value because the callback runs after this loop
                // iteration has ended. A delayed reply goes into its own log batch and is not
                // counted in sent.
                m_loop.After(std::chrono::milliseconds(f.delayMs), [this, d, reply, from] {
                    std::vector<std::string> late;
                    SendReply(*d, reply, from, late);
                    WriteLog(late);
                });
                continue;
            }
            SendReply(*device, reply, from, log);
            ++sent;
        }
        // The answered record holds the receive time, the finish time and the number of immediate
        // replies, with delayed ones left out.
        if (m_log) {
            log.push_back("answered " + std::to_string(received) + " " + std::to_string(MonotonicNs()) + " " + std::to_string(sent));
        }
        WriteLog(log);
    }
}

// Options are handled left to right. Each --config is parsed into the same configuration, and
// --devices appends N generated devices numbered after those already present. --set pairs are held
// back until every device exists, so they apply to all devices wherever they appear on the command
// line. At the end every device must pass the display check and have its own address.
bool ParseArgs(int argc, char** argv, Options& options) {
    std::vector<std::pair<std::string, std::string>> sets;
    long generated = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the value and advances i, or reports that the option has no
        // value.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "chronex-sim: %s needs a value\n", arg.c_str());
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--config") {
            if (!value(v)) return false;
            std::ifstream in(v, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "chronex-sim: cannot read %s\n", v.c_str());
                return false;
            }
            std::ostringstream text;
            text << in.rdbuf();
            std::string error;
            if (!ParseSimConfig(text.str(), options.config, error)) {
                std::fprintf(stderr, "chronex-sim: %s: %s\n", v.c_str(), error.c_str());
                return false;
            }
        } else if (arg == "--devices") {
            if (!value(v)) return false;
            char* end = nullptr;
            generated = std::strtol(v.c_str(), &end, 10);
            // Rejects trailing text (end not at the terminator) and values outside 1 to 10000. An
            // empty value reads as 0 and fails the range check.
            if (!end || *end || generated < 1 || generated > 10000) {
                std::fprintf(stderr, "chronex-sim: --devices takes 1-10000\n");
                return false;
            }
            const size_t first = options.config.devices.size();
            // Indices continue from the current count. For example, 3 devices from --config
            // followed by --devices 2 give generated indices 3 and 4.
            for (long k = 0; k < generated; ++k) options.config.devices.push_back(GeneratedDevice(first + size_t(k)));
        } else if (arg == "--set") {
            if (!value(v)) return false;
            const size_t eq = v.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "chronex-sim: --set takes KEY=VALUE\n");
                return false;
            }
            sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (arg == "--ready-file") {
            if (!value(options.readyFile)) return false;
        } else if (arg == "--query-log") {
            if (!value(options.queryLog)) return false;
        } else if (arg == "--no-mdns") {
            options.mdns = false;
        } else {
            std::fprintf(stderr, "chronex-sim: unknown argument %s\n%s", arg.c_str(), kUsage);
            return false;
        }
    }
    if (options.config.devices.empty()) {
        std::fprintf(stderr, "chronex-sim: no devices (give --config or --devices)\n");
        return false;
    }
    // address is refused because one value applied to every device would make them all share it.
    for (const auto& [key, val] : sets) {
        for (SimDevice& d : options.config.devices) {
            std::string error;
            if (key == "address" || !SetDeviceKey(d, key, val, error)) {
                std::fprintf(stderr, "chronex-sim: --set %s: %s\n", key.c_str(),
                             key == "address" ? "every device has its own address" : error.c_str());
                return false;
            }
        }
    }
    for (const SimDevice& d : options.config.devices) {
        std::string error;
        if (!CheckDisplaySettings(d, error)) {
            std::fprintf(stderr, "chronex-sim: device %s: %s\n", d.address.c_str(), error.c_str());
            return false;
        }
    }
    // Pairwise comparison, quadratic in the device count: 10000 devices take 49,995,000
    // comparisons.
    for (size_t i = 0; i < options.config.devices.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (options.config.devices[i].address == options.config.devices[j].address) {
                std::fprintf(stderr, "chronex-sim: two devices share the address %s\n", options.config.devices[i].address.c_str());
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // With SIGPIPE ignored, a write to a closed connection fails with an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);
    Options options;
    // Exit codes are 2 for bad arguments, 1 when start-up fails, and otherwise Run's result: 0
    // when the loop's Run reports success, 1 when it does not.
    if (!ParseArgs(argc, argv, options)) return 2;
    Simulator sim(std::move(options));
    if (!sim.Start()) return 1;
    return sim.Run();
}
