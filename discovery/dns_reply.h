// Decoding of multicast DNS messages from raw bytes: the replies to the service browse
// query and, for the device simulator, the query itself. No sockets and no windows here,
// so every function is tested and fuzzed on plain byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "discovery/find_services.h"
#include "qtnlib/bytes.h"

namespace qtn {

// Longest name in presentation form we accept (RFC 1035: 255 octets on the wire).
constexpr size_t kDnsMaxNameLength = 255;
// Compression pointers followed while reading one name; more than any sane packet needs.
constexpr int kDnsMaxPointerJumps = 32;

constexpr uint16_t kDnsTypeA = 1;
constexpr uint16_t kDnsTypePtr = 12;
constexpr uint16_t kDnsTypeTxt = 16;
constexpr uint16_t kDnsTypeAaaa = 28;
constexpr uint16_t kDnsTypeSrv = 33;
constexpr uint16_t kDnsTypeNsec = 47;
constexpr uint16_t kDnsTypeAny = 255;

// Why decoding a reply stopped. Anything but Complete means later records were not read;
// what was read before the fault is kept.
enum class DnsReplyEnd {
    Complete,       // every counted record was read
    ShortHeader,    // fewer than 12 octets
    BadQuestion,    // a question ran past the end or had a bad name
    BadName,        // a record's owner name is malformed or a compression loop
    ShortRecord,    // a record's fixed fields or its RDATA run past the end
};

// What one reply carried, in the terms of one result entry: the last A, AAAA and TXT
// record of the answer and additional sections.
struct DnsReply {
    uint16_t id = 0;
    uint16_t flags = 0;
    bool hasIpv4 = false;
    bool hasIpv6 = false;
    bool hasTxt = false;
    std::string ipv4;  // dotted decimal
    std::string ipv6;  // eight groups of four lower-case hex digits
    std::string txt;   // RDATA up to its first zero octet
    size_t skippedAddresses = 0;  // A/AAAA records whose length was not 4/16
    size_t recordsRead = 0;
    DnsReplyEnd end = DnsReplyEnd::Complete;
};

DnsReply DecodeDnsReply(const uint8_t* data, size_t size);

// Copies what the reply carried into the entry; each kind present replaces what the entry
// held. False only when the TXT copy could not be allocated (the entry keeps no TXT then).
bool ApplyDnsReply(const DnsReply& reply, QTN_SERVICE_ENTRY* entry);

// An entry is filled when it has an IPv4 or IPv6 text or a non-empty TXT.
bool IsServiceEntryFilled(const QTN_SERVICE_ENTRY& entry);

std::string FormatIpv4(const uint8_t octets[4]);
std::string FormatIpv6(const uint8_t octets[16]);

// Moves the reader past a name at its position (labels, a pointer, or labels ending in a
// pointer) after checking that the whole name, pointers followed inside `message`, is
// well formed. False (reader unmoved) on a bad label type, a pointer outside the message,
// a loop or a name over kDnsMaxNameLength.
bool SkipDnsName(const ByteReader& message, ByteReader& reader);
// Same walk, also giving the name as dotted text without the final dot (labels verbatim).
bool ReadDnsName(const ByteReader& message, ByteReader& reader, std::string& name);

struct DnsQuestion {
    std::string name;  // dotted, as sent
    uint16_t type = 0;
    uint16_t qclass = 0;  // including the unicast-response bit
};

struct DnsQuery {
    uint16_t id = 0;
    uint16_t flags = 0;
    std::vector<DnsQuestion> questions;
};

// Reads the header and the questions of a query; false when they do not fit the bytes.
// At most `maxQuestions` are kept, so a huge QDCOUNT costs nothing.
bool DecodeDnsQuery(const uint8_t* data, size_t size, DnsQuery& query, size_t maxQuestions = 16);

// Builds the browse query for `service` exactly as find_services sends it (id, flags
// 0x0100, one PTR question of class IN). False when the name is empty or over 254.
bool BuildServiceQuery(const char* service, uint16_t id, std::vector<uint8_t>& out);

}  // namespace qtn
