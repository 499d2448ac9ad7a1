// The multicast DNS reply decoder and the query decoder on arbitrary datagrams.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "discovery/dns_reply.h"
#include "discovery/find_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` octets, so any read past the datagram is an ASan report.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(copy, data, size);

    const qtn::DnsReply reply = qtn::DecodeDnsReply(copy, size);
    if (reply.hasIpv4 && reply.ipv4.size() > 15) std::abort();
    if (reply.hasIpv6 && reply.ipv6.size() != 39) std::abort();
    if (reply.txt.find('\0') != std::string::npos) std::abort();

    // Applied twice to one entry, as two replies parsed into the same slot would be.
    QTN_SERVICE_ENTRY entry{};
    qtn::ApplyDnsReply(reply, &entry);
    qtn::ApplyDnsReply(reply, &entry);
    if (reply.hasTxt && (!entry.txt || std::strlen(entry.txt) != reply.txt.size())) std::abort();
    (void)qtn::IsServiceEntryFilled(entry);
    std::free(entry.txt);

    qtn::DnsQuery query;
    if (qtn::DecodeDnsQuery(copy, size, query)) {
        for (const qtn::DnsQuestion& q : query.questions) {
            if (q.name.size() > qtn::kDnsMaxNameLength) std::abort();
        }
    }
    std::free(copy);
    return 0;
}
