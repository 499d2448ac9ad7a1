/*
 * Turns the simulator's configuration text into SimDevice records and builds the TXT description
 * data a device publishes. ParseSimConfig reads the text line by line. Before the first [device]
 * header it allows only the service name; after it, each key = value line goes through
 * SetDeviceKey, which checks the value and passes list values through Words to SetFaults and
 * SetPorts. Each new section starts from GeneratedDevice, so fields the file leaves unset still
 * get distinct addresses and serials. Once all lines are read, the new devices' addresses are
 * checked against every device before them.
 */
#include "tools/sim_config.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace chronexsim {

namespace {

// Strips blanks, tabs and carriage returns at both ends, so CRLF files and indented lines parse
// alike; an all-blank line becomes empty.
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for octets above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool ParseUnsigned(const std::string& text, unsigned long max, unsigned long& out) {
    // Only plain digits pass, at most ten of them, so "+5", "-1" and " 5" are refused before
    // strtoul, which would otherwise accept a sign or leading blanks; the result is then bounded
    // by max.
    if (text.empty() || text.size() > 10) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    out = std::strtoul(text.c_str(), nullptr, 10);
    return out <= max;
}

// "\xNN" escapes so a test can give any octet, including the length octets themselves.
bool Unescape(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out.push_back('\\');
            ++i;
            continue;
        }
        // A backslash at the end, or one not followed by x and two hex digits, makes the whole
        // value invalid rather than being kept literally; i + 3 must still be inside the text, so
        // a trailing "\x4" fails.
        if (i + 3 >= text.size() || text[i + 1] != 'x' || !std::isxdigit(static_cast<unsigned char>(text[i + 2])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            return false;
        }
        // Converts exactly the two hex digits, so "a\x03b" yields 'a', octet 3, 'b'; i then skips
        // the x and both digits.
        out.push_back(char(std::strtoul(text.substr(i + 2, 2).c_str(), nullptr, 16)));
        i += 3;
    }
    return true;
}

bool SetFaults(Faults& faults, const std::string& value, std::string& error) {
    // Starts from default Faults, so a later faults line replaces earlier ones entirely, and an
    // empty value clears every fault.
    faults = Faults();
    for (const std::string& word : Words(value)) {
        const size_t colon = word.find(':');
        // Only the fault name is lowered; the argument after the first colon is kept as written. A
        // word with no colon gets an empty argument, which the flag faults require, so "loop:1" is
        // rejected.
        const std::string name = Lower(word.substr(0, colon));
        const std::string arg = colon == std::string::npos ? "" : word.substr(colon + 1);
        unsigned long n = 0;
        // truncate takes 1-65535 octets, because 0 means no cut in Faults; delay below takes
        // 0-600000 ms.
        if (name == "truncate" && ParseUnsigned(arg, 65535, n) && n > 0) {
            faults.truncateAt = n;
        } else if (name == "delay" && ParseUnsigned(arg, 600000, n)) {
            faults.delayMs = unsigned(n);
        } else if (name == "loop" && arg.empty()) {
            faults.loop = true;
        } else if (name == "huge-counts" && arg.empty()) {
            faults.hugeCounts = true;
        } else if (name == "twice" && arg.empty()) {
            faults.twice = true;
        } else if (name == "ptr-only" && arg.empty()) {
            faults.ptrOnly = true;
        } else if (name == "empty-first" && arg.empty()) {
            faults.emptyFirst = true;
        } else if (name == "silent" && arg.empty()) {
            faults.silent = true;
        } else {
            error = "unknown fault '" + word + "'";
            return false;
        }
    }
    return true;
}

bool SetPorts(SimDevice& device, const std::string& value, std::string& error) {
    // The list replaces the default ports and display listening, so "ports = 80" drops 22, 443 and
    // the display port; the word "display" in the list turns display listening back on.
    device.ports.clear();
    device.listenDisplay = false;
    for (const std::string& word : Words(value)) {
        unsigned long n = 0;
        if (Lower(word) == "display") {
            device.listenDisplay = true;
        } else if (ParseUnsigned(word, 65535, n) && n > 0) {
            device.ports.push_back(uint16_t(n));
        } else {
            error = "bad port '" + word + "'";
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> Words(const std::string& text) {
    // Any run of blanks, tabs or commas separates words and empty words are dropped, so "22, ,80"
    // gives two words and an empty text gives none.
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

bool IsLoopbackAddress(const std::string& address) {
    in_addr a{};
    if (address.find('\0') != std::string::npos) return false;
    if (inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
    return (ntohl(a.s_addr) >> 24) == 127;
}

bool SetDeviceKey(SimDevice& device, const std::string& rawKey, const std::string& value, std::string& error) {
    // Keys match case-insensitively, but values keep their case and the error quotes the key as
    // written.
    const std::string key = Lower(rawKey);
    unsigned long n = 0;
    if (key == "address") {
        if (!IsLoopbackAddress(value)) {
            error = "address must be a loopback address 127.x.y.z";
            return false;
        }
        device.address = value;
    } else if (key == "product") {
        device.product = value;
    } else if (key == "model") {
        device.model = value;
    } else if (key == "firmware") {
        device.firmware = value;
    } else if (key == "serial") {
        device.serial = value;
    } else if (key == "display_port") {
        if (!ParseUnsigned(value, 65535, n) || n == 0) {
            error = "display_port must be 1-65535";
            return false;
        }
        // The port is checked as a number but kept as text, the form DescriptionText publishes it
        // in.
        device.displayPort = value;
    } else if (key == "location") {
        device.location = value;
    } else if (key == "ipv6") {
        in6_addr a{};
        // An empty value is accepted and clears an IPv6 address set earlier.
        if (!value.empty() && inet_pton(AF_INET6, value.c_str(), &a) != 1) {
            error = "bad IPv6 address";
            return false;
        }
        device.ipv6 = value;
    } else if (key == "instance") {
        // 63 octets is the limit of one DNS label.
        if (value.empty() || value.size() > 63) {
            error = "instance must be 1-63 characters";
            return false;
        }
        device.instance = value;
    } else if (key == "host") {
        if (value.empty() || value.size() > 63) {
            error = "host must be 1-63 characters";
            return false;
        }
        device.host = value;
    } else if (key == "txt") {
        // Even an empty txt sets the override, after which DescriptionText publishes empty TXT
        // data.
        if (!Unescape(value, device.txt)) {
            error = "bad \\x escape in txt";
            return false;
        }
        device.hasTxtOverride = true;
    } else if (key == "ports") {
        return SetPorts(device, value, error);
    } else if (key == "shape") {
        const std::string v = Lower(value);
        if (v == "device") {
            device.shape = ReplyShape::Device;
        } else if (v == "additional") {
            device.shape = ReplyShape::Additional;
        } else if (v == "avahi") {
            device.shape = ReplyShape::Avahi;
        } else {
            error = "shape must be device, additional or avahi";
            return false;
        }
    } else if (key == "faults") {
        return SetFaults(device.faults, value, error);
    } else if (key.compare(0, 8, "display.") == 0 && key.size() > 8) {
        device.display[key.substr(8)] = value;
    } else {
        error = "unknown key '" + rawKey + "'";
        return false;
    }
    return true;
}

bool ParseSimConfig(const std::string& text, SimConfig& config, std::string& error) {
    std::istringstream in(text);
    std::string line;
    size_t number = 0;
    SimDevice* current = nullptr;
    bool inGlobal = true;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    // Devices already in config before this call are not compared among themselves; only each new
    // one is checked against every device before it.
    const size_t firstNew = config.devices.size();
    while (std::getline(in, line)) {
        ++number;
        // Values end up in C strings (addresses, socket calls): a NUL would cut them silently.
        if (line.find('\0') != std::string::npos) return fail("NUL character");
        const std::string t = Trim(line);
        // A comment must start the line after trimming; a '#' after a value is part of the value.
        if (t.empty() || t[0] == '#') continue;
        if (t[0] == '[') {
            // The header must be exactly [device] in any letter case, with nothing inside the
            // brackets but that word.
            if (Lower(t) != "[device]") return fail("unknown section " + t);
            config.devices.push_back(GeneratedDevice(config.devices.size()));
            current = &config.devices.back();
            inGlobal = false;
            continue;
        }
        // The first '=' splits the line, so a value may itself contain '='.
        const size_t eq = t.find('=');
        if (eq == std::string::npos) return fail("expected key = value");
        const std::string key = Trim(t.substr(0, eq));
        const std::string value = Trim(t.substr(eq + 1));
        if (inGlobal) {
            // The service name must be 1-254 characters.
            if (Lower(key) != "service" || value.empty() || value.size() > 254) {
                return fail("before the first [device] only 'service = name' is allowed");
            }
            config.service = value;
            continue;
        }
        std::string why;
        // Parsing stops at the first bad line with "line N: reason"; devices appended before that
        // line stay in config.
        if (!SetDeviceKey(*current, key, value, why)) return fail(why);
    }
    for (size_t i = firstNew; i < config.devices.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (config.devices[i].address == config.devices[j].address) {
                error = "two devices share the address " + config.devices[i].address;
                return false;
            }
        }
    }
    return true;
}

SimDevice GeneratedDevice(size_t index) {
    // Model names repeat every seven devices, so devices 0 and 7 share a model.
    static const char* const kModels[] = {"Orca 2", "Lynx 4", "Puma 1", "Ibex 3", "Dune 5", "Opal 6", "Basic 1"};
    SimDevice d;
    in_addr a{};
    a.s_addr = htonl(uint32_t(0x7F000002u + index));
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    d.address = text;
    d.model = kModels[index % (sizeof kModels / sizeof kModels[0])];
    d.firmware = "2.4." + std::to_string(index);
    d.serial = std::to_string(100000 + index);
    d.location = "Rack " + std::to_string(index + 1);
    return d;
}

std::string DescriptionText(const SimDevice& device) {
    // The override is returned as it stands, without the length octets added below.
    if (device.hasTxtOverride) return device.txt;
    const std::pair<const char*, const std::string*> entries[] = {
        {"Product=", &device.product},
        {"Model=", &device.model},
        {"Firmware Version=", &device.firmware},
        {"Serial Number=", &device.serial},
        {"Remote Display Port=", &device.displayPort},
        {"Location=", &device.location},
    };
    std::string out;
    for (const auto& e : entries) {
        std::string entry = std::string(e.first) + *e.second;
        // One length octet caps an entry at 255, key text included; for example "Model=Orca 2" is
        // 12 octets and goes out as octet 12 followed by the text.
        if (entry.size() > 255) entry.resize(255);
        out.push_back(char(entry.size()));
        out += entry;
    }
    return out;
}

}  // namespace chronexsim
