// The device simulator's configuration reader on arbitrary text, and a round trip of each
// device's reply through the reply decoder. The simulator is not part of the libraries,
// so its two sources are compiled in here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "discovery/dns_reply.h"
#include "tools/sim_config.cpp"
#include "tools/sim_reply.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    chronexsim::SimConfig config;
    std::string error;
    if (!chronexsim::ParseSimConfig(text, config, error)) return 0;

    qtn::DnsQuestion question;
    question.name = "_chronex._tcp.local";
    question.type = qtn::kDnsTypePtr;
    question.qclass = 1;
    size_t checked = 0;
    for (const chronexsim::SimDevice& device : config.devices) {
        if (++checked > 8) break;
        const std::vector<uint8_t> bytes = chronexsim::BuildReply(device, 0x1234, question);
        const qtn::DnsReply reply = qtn::DecodeDnsReply(bytes.data(), bytes.size());
        if (bytes.size() >= 12 && reply.id != 0x1234) std::abort();
        const chronexsim::Faults& f = device.faults;
        const bool whole = !f.truncateAt && !f.loop && !f.hugeCounts;
        if (whole && reply.end != qtn::DnsReplyEnd::Complete) std::abort();
        if (whole && !f.ptrOnly && device.shape != chronexsim::ReplyShape::Avahi) {
            if (reply.ipv4 != device.address) std::abort();
            const std::string txt = chronexsim::DescriptionText(device);
            if (reply.txt != txt.substr(0, txt.find('\0'))) std::abort();
        }
    }
    return 0;
}
