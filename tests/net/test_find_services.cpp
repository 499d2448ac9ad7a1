// find_services against the device simulator, inside the private network namespace.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "discovery/find_services.h"
#include "tests/net/child_process.h"

namespace {

// Question name for every ordinary query here; its wire form is the 21-octet name in
// QueryAsReceivedIsTheTabled37Octets.
const char kService[] = "_chronex._tcp.local";

// An unset CHRONEX_SIM gives the empty string, which SetUp turns into a failure before any test
// body runs.
std::string SimPath() {
    const char* p = std::getenv("CHRONEX_SIM");
    return p ? p : "";
}

// A length-prefixed description text written out here, independently of the simulator.
std::string Description(const std::vector<std::string>& entries) {
    // Each entry is preceded by one octet holding its length, so {"Model=abcd"} gives "\x0a"
    // followed by "Model=abcd"; char(e.size()) wraps at 256, so only entries of up to 255
    // characters encode faithfully.
    std::string out;
    for (const std::string& e : entries) {
        out.push_back(char(e.size()));
        out += e;
    }
    return out;
}

// The result table with its memory, freed when the test ends.
struct Result {
    // The pointer starts null and both counters zero; the constructor then sets max_entries.
    QTN_SERVICE_RESULT r{nullptr, 0, 0};
    // Memory is allocated only for a nonzero maximum, so Result(0) keeps a null entries pointer,
    // and the destructor frees whatever the table holds either way.
    explicit Result(uint16_t max) {
        r.max_entries = max;
        if (max) {
            EXPECT_EQ(malloc_qtn_service_memory(&r), 1);
        }
    }
    ~Result() { free_qtn_service_memory(&r); }
    // Linear scan over the first count entries, returning the first match or nullptr; when one
    // address fills two entries, only the first is found.
    const QTN_SERVICE_ENTRY* ByIpv4(const std::string& ipv4) const {
        for (uint16_t i = 0; i < r.count; ++i) {
            if (ipv4 == r.entries[i].ipv4) return &r.entries[i];
        }
        return nullptr;
    }
};

std::string Txt(const QTN_SERVICE_ENTRY* e) { return e && e->txt ? e->txt : "<none>"; }

class FindServices : public testing::Test {
protected:
    // The namespace check comes first, so no query can leave a real network; m_log is fixed here,
    // before any StartSim call needs it.
    void SetUp() override {
        ASSERT_TRUE(qtntest::OnlyLoopbackPresent())
            << "not inside a private network namespace: run through tests/net/in-netns.sh";
        ASSERT_FALSE(SimPath().empty()) << "CHRONEX_SIM is not set";
        ASSERT_FALSE(m_dir.Path().empty());
        m_log = m_dir.File("queries.log");
    }

    // Starts the simulator with this configuration text and a query log.
    void StartSim(const std::string& config) {
        // The same sim.conf path is reused, so each call overwrites the configuration.
        const std::string path = m_dir.File("sim.conf");
        ASSERT_TRUE(qtntest::WriteTextFile(path, config));
        std::string error;
        // Waits up to 10000 ms for the child to print "ready"; the query log goes to m_log, which
        // Queries reads.
        ASSERT_TRUE(m_sim.Start({SimPath(), "--config", path, "--query-log", m_log}, "ready", 10000, error)) << error;
    }

    // Lines of the log beginning with "query"; split into words, word 2 is the source
    // "address:port" and word 3 the datagram in hex.
    std::vector<std::string> Queries() const { return qtntest::LinesStartingWith(m_log, "query"); }
    // Waits for `n` logged queries and returns them all.
    std::vector<std::string> WaitForQueries(size_t n) const {
        // The wait's outcome is not checked, so callers compare the returned size themselves; any
        // lines beyond n are returned too.
        qtntest::WaitUntil([&] { return Queries().size() >= n; }, 10000);
        return Queries();
    }

    // Holds sim.conf, queries.log, bad.conf and err.txt; declared before m_sim, so it is destroyed
    // after the simulator member.
    qtntest::TempDir m_dir;
    qtntest::ChildProcess m_sim;
    std::string m_log;
};

// ---- Run boundaries ----

TEST_F(FindServices, MaxEntriesZeroFailsAndSendsNothing) {
    // Only one device is configured, so any extra logged query would have to come from the
    // zero-maximum run.
    StartSim("[device]\naddress = 127.0.0.2\n");
    Result none(0);
    // The table has no memory and a nonzero count, and only the return value 0 is checked.
    none.r.count = 7;
    EXPECT_EQ(find_services(kService, &none.r, 5), 0);

    // A second, proper run: its query is the first and only one the simulator sees.
    Result one(1);
    // A one-entry table, so the run can end at the first answer instead of after the 10-unit
    // window.
    ASSERT_EQ(find_services(kService, &one.r, 10), 1);
    ASSERT_EQ(one.r.count, 1);
    const std::vector<std::string> queries = WaitForQueries(1);
    // Exactly one query means the refused run sent nothing.
    EXPECT_EQ(queries.size(), 1u);
}

TEST_F(FindServices, TimeoutZeroWithNothingQueuedCompletesEmpty) {
    // Nobody answers in this namespace.
    Result result(4);
    // A nonzero starting count shows that the run resets it to 0.
    result.r.count = 3;
    EXPECT_EQ(find_services(kService, &result.r, 0), 1);
    EXPECT_EQ(result.r.count, 0);
    // Every allocated slot, not only the first count, must be blank after an empty run.
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(result.r.entries[i].ipv4, "");
        EXPECT_EQ(result.r.entries[i].txt, nullptr);
    }
}

// No simulator is started, so the one-unit window passes with no answers.
TEST_F(FindServices, NoResponderCompletesEmptyAfterTheWindow) {
    Result result(2);
    EXPECT_EQ(find_services(kService, &result.r, 1), 1);
    EXPECT_EQ(result.r.count, 0);
}

TEST_F(FindServices, FullTableEndsTheRunBeforeTheWindow) {
    // Five devices with no address given; the check below shows the simulator gives each its own
    // 127.0.0.x address.
    StartSim("[device]\n[device]\n[device]\n[device]\n[device]\n");
    Result result(3);
    // In seconds, as the comparison with std::chrono::seconds below shows.
    constexpr uint16_t kWindow = 60;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(find_services(kService, &result.r, kWindow), 1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.r.count, 3);
    // Without the early end the call would block for the whole window.
    EXPECT_LT(took, std::chrono::seconds(kWindow));
    // A sorted copy lets std::unique show that all three entries came from different devices; 8 is
    // the length of "127.0.0.".
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) seen.push_back(result.r.entries[i].ipv4);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "three different devices";
    for (const std::string& a : seen) EXPECT_EQ(a.compare(0, 8, "127.0.0."), 0) << a;
}

TEST_F(FindServices, DeviceAnsweringTwiceGivesTwoEntries) {
    // The "twice" fault makes the device answer two times; both answers become separate entries
    // with the same address and text.
    StartSim("[device]\naddress = 127.0.0.9\nfaults = twice\n");
    Result result(2);
    ASSERT_EQ(find_services(kService, &result.r, 10), 1);
    ASSERT_EQ(result.r.count, 2);
    EXPECT_STREQ(result.r.entries[0].ipv4, "127.0.0.9");
    EXPECT_STREQ(result.r.entries[1].ipv4, "127.0.0.9");
    EXPECT_EQ(Txt(&result.r.entries[0]), Txt(&result.r.entries[1]));
}

TEST_F(FindServices, ServiceNameOf254IsSentAnd255Refused) {
    StartSim("[device]\n");
    std::string name;
    // Appends up to 63 'q' per label, dot-separated: 63, then 127 and 191 after each dot and
    // label, then a dot at 192 leaves min(63, 62) = 62, giving exactly 254.
    while (name.size() < 254) {
        if (!name.empty()) name.push_back('.');
        name.append(std::min<size_t>(63, 254 - name.size()), 'q');
    }
    ASSERT_EQ(name.size(), 254u);
    Result longest(1);
    EXPECT_EQ(find_services(name.c_str(), &longest.r, 0), 1);
    Result tooLong(1);
    // The 255-character name and the empty name must both be refused with 0.
    EXPECT_EQ(find_services((name + "q").c_str(), &tooLong.r, 0), 0);
    Result empty(1);
    EXPECT_EQ(find_services("", &empty.r, 0), 0);

    // A last ordinary query marks the end: before it, only the 254-character one arrived.
    Result marker(1);
    ASSERT_EQ(find_services(kService, &marker.r, 10), 1);
    // Only the 254-character query and the marker are expected, so a refused name that had been
    // sent would show as a third line.
    const std::vector<std::string> queries = WaitForQueries(2);
    ASSERT_EQ(queries.size(), 2u);
    // Word 3 holds the datagram as hex, two digits per octet.
    const std::string hex = qtntest::Split(queries[0]).at(3);
    // 12 header octets, 256 for the name (251 letters, 4 length octets, the zero octet) and 4 for
    // type and class: 272.
    EXPECT_EQ(hex.size() / 2, 12u + 256u + 4u);
    // Labels 63, 63, 63, 62 then the zero octet.
    EXPECT_EQ(hex.substr(24, 2), "3f");
    // Hex offset 24 is octet 12, the first length octet (0x3f = 63); each label takes 64 octets,
    // so the fourth length sits at octet 12 + 3 * 64 = 204.
    EXPECT_EQ(hex.substr(24 + 2 * 64 * 3, 2), "3e");
}

TEST_F(FindServices, QueryAsReceivedIsTheTabled37Octets) {
    StartSim("[device]\n");
    Result result(1);
    ASSERT_EQ(find_services(kService, &result.r, 10), 1);
    const std::vector<std::string> queries = WaitForQueries(1);
    ASSERT_EQ(queries.size(), 1u);
    const std::vector<std::string> words = qtntest::Split(queries[0]);
    ASSERT_EQ(words.size(), 4u);
    char id[5];
    // The expected ID is the low 16 bits of the process ID as four lowercase hex digits, e.g. PID
    // 70000 gives 70000 & 0xFFFF = 4464 = "1170".
    std::snprintf(id, sizeof id, "%04x", unsigned(getpid() & 0xFFFF));
    // 12 header octets, 21 for the name (1+8+1+4+1+5+1) and 4 for type and class: 37.
    const std::string expected = std::string(id) +
                                 "0100"                                        // flags: RD
                                 "0001000000000000"                            // QD 1, AN/NS/AR 0
                                 "085f6368726f6e6578045f746370056c6f63616c00"  // _chronex._tcp.local
                                 "000c0001";                                   // PTR, IN, unicast bit clear
    EXPECT_EQ(words[3], expected);
    EXPECT_EQ(words[3].size(), 2u * 37u);
    // Sent from an ordinary port, so responders answer by unicast.
    const std::string source = words[2];
    // Takes the text after ':' in "address:port" and requires it to differ from the multicast DNS
    // port.
    EXPECT_NE(source.substr(source.find(':') + 1), "5353");
}

// ---- Reply shapes ----

TEST_F(FindServices, EveryReplyShapeGivesAddressesAndText) {
    // shape picks the reply layout the simulator sends; ipv6Text is the full form with all eight
    // groups zero-padded, e.g. "2001:db8::5" gives "2001:0db8:0000:0000:0000:0000:0000:0005".
    struct Case {
        const char* address;
        const char* shape;
        const char* ipv6;      // as configured
        const char* ipv6Text;  // as find_services writes it
    } cases[] = {
        {"127.0.0.2", "device", "", ""},
        {"127.0.0.3", "device", "fe80::211:22ff:fe33:4455", "fe80:0000:0000:0000:0211:22ff:fe33:4455"},
        {"127.0.0.4", "additional", "", ""},
        {"127.0.0.5", "additional", "2001:db8::5", "2001:0db8:0000:0000:0000:0000:0000:0005"},
        {"127.0.0.6", "avahi", "", ""},
        {"127.0.0.7", "avahi", "fd00::7", "fd00:0000:0000:0000:0000:0000:0000:0007"},
    };
    std::string config;
    for (const Case& c : cases) {
        // One section per case with no ports, so only the reply content is exercised; an empty
        // ipv6 value configures no IPv6 address.
        config += std::string("[device]\naddress = ") + c.address + "\nshape = " + c.shape + "\nipv6 = " + c.ipv6 +
                  "\nproduct = CHRONEX\nmodel = Puma 7\nfirmware = 3.1\nserial = S-" + c.address +
                  "\ndisplay_port = 10001\nlocation = Hall " + c.shape + "\nports =\n";
    }
    StartSim(config);
    Result result(6);
    // Six devices and six slots, so the run can end when the table fills.
    ASSERT_EQ(find_services(kService, &result.r, 10), 1);
    ASSERT_EQ(result.r.count, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Found by address because the order of replies across devices is not fixed.
        const QTN_SERVICE_ENTRY* e = result.ByIpv4(c.address);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->ipv6, c.ipv6Text);
        // The six entries in the order they appear in the device's text, with 10001 coming from
        // display_port.
        EXPECT_EQ(Txt(e), Description({"Product=CHRONEX", "Model=Puma 7", "Firmware Version=3.1",
                                       std::string("Serial Number=S-") + c.address, "Remote Display Port=10001",
                                       std::string("Location=Hall ") + c.shape}));
    }
}

TEST_F(FindServices, AvahiReplyCutAt512KeepsTheRecordsThatFit) {
    // A long location pushes the A record past 512 octets; the cut reply still brings the text.
    const std::string location(205, 'L');
    // A 60-character model and a 205-character location make the text long enough to push the A
    // record past 512 octets, while the text itself still fits.
    StartSim("[device]\naddress = 127.0.0.2\nshape = avahi\nmodel = " + std::string(60, 'M') + "\nlocation = " + location +
             "\nports =\n");
    Result result(1);
    ASSERT_EQ(find_services(kService, &result.r, 10), 1);
    ASSERT_EQ(result.r.count, 1);
    // The entry still counts, with an empty IPv4 field and the full location in its text.
    EXPECT_STREQ(result.r.entries[0].ipv4, "");
    EXPECT_NE(Txt(&result.r.entries[0]).find("Location=" + location), std::string::npos);
}

// ---- Replies that break the rules ----

TEST_F(FindServices, DamagedRepliesKeepWhatWasReadBeforeTheDamage) {
    // Device shape offsets: header 12, question 25, PTR 29, A 16: the TXT starts at 82.
    StartSim(
        "[device]\naddress = 127.0.0.2\nfaults = loop\nports =\n"
        "[device]\naddress = 127.0.0.3\nfaults = huge-counts\nports =\n"
        "[device]\naddress = 127.0.0.4\nfaults = truncate:100\nports =\n"
        "[device]\naddress = 127.0.0.5\nfaults = empty-first\nports =\n"
        "[device]\naddress = 127.0.0.6\nfaults = delay:300\nports =\n"
        "[device]\naddress = 127.0.0.7\nshape = additional\nfaults = loop huge-counts\nports =\n");
    // Six faulty devices fill the six slots; the 20-unit window leaves room for the delayed reply.
    Result result(6);
    ASSERT_EQ(find_services(kService, &result.r, 20), 1);
    ASSERT_EQ(result.r.count, 6);
    // The loop is followed by an A record for 127.255.255.254 that must never be read.
    EXPECT_EQ(result.ByIpv4("127.255.255.254"), nullptr);
    // These devices' faults lie outside the text, so each entry keeps it.
    for (const char* full : {"127.0.0.2", "127.0.0.3", "127.0.0.5", "127.0.0.6", "127.0.0.7"}) {
        SCOPED_TRACE(full);
        const QTN_SERVICE_ENTRY* e = result.ByIpv4(full);
        ASSERT_NE(e, nullptr);
        EXPECT_NE(Txt(e).find("Product=CHRONEX"), std::string::npos);
    }
    // The 100-octet cut falls inside the text, which starts at 82, so the address read before the
    // cut stays and the text is null.
    const QTN_SERVICE_ENTRY* cut = result.ByIpv4("127.0.0.4");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->txt, nullptr);
}

TEST_F(FindServices, PtrOnlyReplyLeavesTheEntryForTheNextReply) {
    StartSim(
        "[device]\naddress = 127.0.0.2\nfaults = ptr-only\nports =\n"
        "[device]\naddress = 127.0.0.3\nfaults = delay:200\nports =\n");
    Result result(1);
    ASSERT_EQ(find_services(kService, &result.r, 20), 1);
    ASSERT_EQ(result.r.count, 1);
    EXPECT_STREQ(result.r.entries[0].ipv4, "127.0.0.3");
    // The PTR-only reply came first and was logged by the simulator before the other.
    const std::vector<std::string> replies = qtntest::LinesStartingWith(m_log, "reply");
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(qtntest::Split(replies[0]).at(2), "127.0.0.2");
}

TEST_F(FindServices, StrayEmptyDatagramDoesNotFailTheRun) {
    // The device first sends an empty datagram, then its proper reply, which must still fill the
    // table.
    StartSim("[device]\naddress = 127.0.0.2\nfaults = empty-first\nports =\n");
    Result result(1);
    ASSERT_EQ(find_services(kService, &result.r, 10), 1);
    EXPECT_EQ(result.r.count, 1);
    EXPECT_STREQ(result.r.entries[0].ipv4, "127.0.0.2");
}

// ---- The simulator's service ports ----

// The plain service ports accept and close; the display port holds a front-panel server,
// which waits for a login, so only the connect is checked there.
bool Connects(const std::string& address, uint16_t port, bool expectClose) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    // True only when the connection is accepted; a refused connect gives false, which the caller
    // compares with the configured state.
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    // Only ports below 1024 are read; the display port's server waits for a login and would never
    // close.
    if (ok && expectClose) {
        // Accepted and closed by the simulator: the read sees the end (a deadline keeps a
        // server that holds the connection from hanging the test).
        timeval tv{5, 0};
        // With a 5-second receive deadline, an expired read returns -1 and fails the expectation
        // instead of blocking.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char c;
        EXPECT_EQ(read(fd, &c, 1), 0) << address << ":" << port;
    }
    close(fd);
    return ok;
}

TEST_F(FindServices, SimulatorListensOnExactlyTheConfiguredPorts) {
    StartSim(
        "[device]\naddress = 127.0.0.2\ndisplay_port = 10007\nports = 22 443 display\n"
        "[device]\naddress = 127.0.0.3\ndisplay_port = 10008\nports = 80\n"
        "[device]\naddress = 127.0.0.4\nports =\n");
    struct Case {
        const char* address;
        uint16_t port;
        bool open;
    } cases[] = {
        {"127.0.0.2", 22, true},  {"127.0.0.2", 80, false}, {"127.0.0.2", 443, true}, {"127.0.0.2", 10007, true},
        {"127.0.0.3", 22, false}, {"127.0.0.3", 80, true},  {"127.0.0.3", 443, false}, {"127.0.0.3", 10008, false},
        {"127.0.0.4", 22, false}, {"127.0.0.4", 80, false}, {"127.0.0.4", 443, false}, {"127.0.0.4", 10000, false},
        {"127.0.0.1", 22, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Connects(c.address, c.port, c.port < 1024), c.open) << c.address << ":" << c.port;
}

TEST_F(FindServices, SimulatorRefusesBadConfigurationWithLineNumber) {
    struct Case {
        const char* config;
        const char* message;
    } cases[] = {
        {"[device]\naddress = 192.0.2.1\n", "line 2: address must be a loopback address"},
        {"[device]\nfaults = explode\n", "line 2: unknown fault"},
        {"[device]\nports = 22 http\n", "line 2: bad port"},
        {"[device]\naddress = 127.0.0.2\n[device]\naddress = 127.0.0.2\n", "two devices share the address"},
        {"colour = blue\n", "line 1:"},
        {"", "no devices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // One bad.conf path is shared, so each case overwrites the last.
        const std::string path = m_dir.File("bad.conf");
        ASSERT_TRUE(qtntest::WriteTextFile(path, c.config));
        const std::string err = m_dir.File("err.txt");
        // std::system runs the simulator through the shell with its errors sent to err.txt, and
        // the test expects exit status 2.
        const int status = std::system((SimPath() + " --config " + path + " >/dev/null 2>" + err).c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        std::string text;
        // Lines are joined without separators before the message is searched for.
        for (const std::string& l : qtntest::ReadLines(err)) text += l;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

}  // namespace
