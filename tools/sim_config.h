// Which devices the simulator stands in for, read from a small text file or made up from
// the command line. See docs/simulator.md for the format.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace chronexsim {

// How a device composes its answer to the browse query.
enum class ReplyShape {
    Device,      // PTR, A, TXT (and AAAA) in the answer section, every owner name a pointer
    Additional,  // PTR answer; SRV, TXT, A, AAAA, NSEC additional (legacy unicast of most responders)
    Avahi,       // everything in the answer section, first owner name in full, cut at 512 octets
};

// Deliberate faults for robustness tests.
struct Faults {
    size_t truncateAt = 0;     // cut each reply to this many octets (0: no cut)
    bool loop = false;         // append a record whose owner name points to itself, then an A that must not count
    bool hugeCounts = false;   // answer/authority/additional counts 65535
    bool twice = false;        // send every reply a second time
    bool ptrOnly = false;      // answer with the PTR record alone
    bool emptyFirst = false;   // send a zero-length datagram before the reply
    bool silent = false;       // never answer the query
    unsigned delayMs = 0;      // answer after this delay
};

struct SimDevice {
    std::string address;  // dotted IPv4, a loopback address
    std::string product = "CHRONEX";
    std::string model = "Orca 2";
    std::string firmware = "1.0.0";
    std::string serial = "100000";
    std::string displayPort = "10000";
    std::string location = "Lab";
    std::string ipv6;      // optional AAAA record
    std::string instance;  // service instance label; default "CHRONEX <serial>"
    std::string host;      // host label; default "chronex-<serial>"
    std::string txt;       // raw TXT override (escapes \xNN); empty: built from the fields above
    bool hasTxtOverride = false;
    std::vector<uint16_t> ports = {22, 80, 443};  // plain services to listen on
    bool listenDisplay = true;                     // listen on displayPort too
    ReplyShape shape = ReplyShape::Device;
    Faults faults;
    // Keys "display.<name>", handed to the remote display module untouched.
    std::map<std::string, std::string> display;

    std::string InstanceLabel() const { return instance.empty() ? "CHRONEX " + serial : instance; }
    std::string HostLabel() const { return host.empty() ? "chronex-" + serial : host; }
};

struct SimConfig {
    std::string service = "_chronex._tcp.local";
    std::vector<SimDevice> devices;
};

// Applies one key = value to a device; false with a reason for an unknown key or bad value.
bool SetDeviceKey(SimDevice& device, const std::string& key, const std::string& value, std::string& error);

// Parses the configuration text, appending its devices. False with "line N: reason".
bool ParseSimConfig(const std::string& text, SimConfig& config, std::string& error);

// Device number `index` of a generated set: address 127.0.0.2 + index and distinct values.
SimDevice GeneratedDevice(size_t index);

// The description text the device publishes as its TXT data: length-prefixed key=value
// entries; values longer than fit in one entry are cut.
std::string DescriptionText(const SimDevice& device);

// The words of a list value, separated by blanks, tabs or commas.
std::vector<std::string> Words(const std::string& text);

// True for a dotted IPv4 text inside 127.0.0.0/8.
bool IsLoopbackAddress(const std::string& address);

}  // namespace chronexsim
