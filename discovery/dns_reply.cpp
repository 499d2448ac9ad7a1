#include "discovery/dns_reply.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qtn {

namespace {

// Walks the name at the reader's position. `out`, when given, receives the dotted text.
// The reader moves past the name as it lies in place (up to and including the first
// pointer or the zero octet); the message view is used to follow pointers.
bool WalkName(const ByteReader& message, ByteReader& reader, std::string* out) {
    ByteReader cursor = reader;
    size_t inPlaceEnd = 0;  // position in `reader` after the name, known at the first pointer
    bool jumped = false;
    int jumps = 0;
    size_t length = 0;  // presentation length including a dot per label
    std::string text;

    for (;;) {
        uint8_t len = 0;
        if (!cursor.ReadU8(len)) return false;
        if (len == 0) break;
        const uint8_t kind = len & 0xC0;
        if (kind == 0xC0) {
            uint8_t low = 0;
            if (!cursor.ReadU8(low)) return false;
            if (!jumped) {
                inPlaceEnd = cursor.Position();
                jumped = true;
            }
            if (++jumps > kDnsMaxPointerJumps) return false;
            const size_t target = size_t(len & 0x3F) << 8 | low;
            // Pointers index the whole message, whatever view the name was found in.
            ByteReader next = message;
            if (!next.Seek(target)) return false;
            cursor = next;
            continue;
        }
        if (kind != 0) return false;  // extended and reserved label types
        const uint8_t* label = nullptr;
        if (!cursor.ReadBytes(len, label)) return false;
        length += size_t(len) + 1;
        if (length > kDnsMaxNameLength) return false;
        if (out) {
            if (!text.empty()) text.push_back('.');
            text.append(reinterpret_cast<const char*>(label), len);
        }
    }

    if (!jumped) {
        // Same view throughout: the name ended in place.
        if (!reader.Seek(cursor.Position())) return false;
    } else if (!reader.Seek(inPlaceEnd)) {
        return false;
    }
    if (out) *out = std::move(text);
    return true;
}

}  // namespace

bool SkipDnsName(const ByteReader& message, ByteReader& reader) { return WalkName(message, reader, nullptr); }

bool ReadDnsName(const ByteReader& message, ByteReader& reader, std::string& name) {
    return WalkName(message, reader, &name);
}

std::string FormatIpv4(const uint8_t octets[4]) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
    return text;
}

std::string FormatIpv6(const uint8_t octets[16]) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(39);
    for (int i = 0; i < 16; ++i) {
        if (i > 0 && i % 2 == 0) text.push_back(':');
        text.push_back(kHex[octets[i] >> 4]);
        text.push_back(kHex[octets[i] & 0x0F]);
    }
    return text;
}

DnsReply DecodeDnsReply(const uint8_t* data, size_t size) {
    DnsReply reply;
    const ByteReader message(data, size);
    ByteReader r = message;

    uint16_t qdcount = 0, ancount = 0, nscount = 0, arcount = 0;
    if (!r.ReadU16BE(reply.id) || !r.ReadU16BE(reply.flags) || !r.ReadU16BE(qdcount) ||
        !r.ReadU16BE(ancount) || !r.ReadU16BE(nscount) || !r.ReadU16BE(arcount)) {
        reply.end = DnsReplyEnd::ShortHeader;
        return reply;
    }

    for (uint32_t i = 0; i < qdcount; ++i) {
        if (!SkipDnsName(message, r) || !r.Skip(4)) {
            reply.end = DnsReplyEnd::BadQuestion;
            return reply;
        }
    }

    // Answer, authority and additional records in order. Addresses and TXT are taken from
    // the answer and additional sections; authority records are only stepped over. The
    // counts are untrusted: every record consumes at least 11 octets, so the loop is
    // bounded by the datagram, not by the counts.
    const uint32_t authorityStart = ancount;
    const uint32_t additionalStart = uint32_t(ancount) + nscount;
    const uint32_t total = additionalStart + arcount;
    for (uint32_t i = 0; i < total; ++i) {
        if (!SkipDnsName(message, r)) {
            reply.end = r.Empty() ? DnsReplyEnd::ShortRecord : DnsReplyEnd::BadName;
            return reply;
        }
        uint16_t type = 0, rclass = 0, rdlength = 0;
        uint32_t ttl = 0;
        ByteReader rdata;
        if (!r.ReadU16BE(type) || !r.ReadU16BE(rclass) || !r.ReadU32BE(ttl) || !r.ReadU16BE(rdlength) ||
            !r.ReadChild(rdlength, rdata)) {
            reply.end = DnsReplyEnd::ShortRecord;
            return reply;
        }
        ++reply.recordsRead;
        if (i >= authorityStart && i < additionalStart) continue;

        switch (type) {
            case kDnsTypeA: {
                const uint8_t* p = nullptr;
                if (rdlength != 4 || !rdata.ReadBytes(4, p)) {
                    ++reply.skippedAddresses;
                    break;
                }
                reply.ipv4 = FormatIpv4(p);
                reply.hasIpv4 = true;
                break;
            }
            case kDnsTypeAaaa: {
                const uint8_t* p = nullptr;
                if (rdlength != 16 || !rdata.ReadBytes(16, p)) {
                    ++reply.skippedAddresses;
                    break;
                }
                reply.ipv6 = FormatIpv6(p);
                reply.hasIpv6 = true;
                break;
            }
            case kDnsTypeTxt: {
                reply.txt.clear();
                uint8_t c = 0;
                while (rdata.ReadU8(c) && c != 0) reply.txt.push_back(char(c));
                reply.hasTxt = true;
                break;
            }
            default:
                break;
        }
    }
    return reply;
}

bool ApplyDnsReply(const DnsReply& reply, QTN_SERVICE_ENTRY* entry) {
    if (!entry) return false;
    if (reply.hasIpv4) {
        std::snprintf(entry->ipv4, sizeof entry->ipv4, "%s", reply.ipv4.c_str());
    }
    if (reply.hasIpv6) {
        std::snprintf(entry->ipv6, sizeof entry->ipv6, "%s", reply.ipv6.c_str());
    }
    if (reply.hasTxt) {
        std::free(entry->txt);
        entry->txt = static_cast<char*>(std::malloc(reply.txt.size() + 1));
        if (!entry->txt) return false;
        std::memcpy(entry->txt, reply.txt.data(), reply.txt.size());
        entry->txt[reply.txt.size()] = '\0';
    }
    return true;
}

bool IsServiceEntryFilled(const QTN_SERVICE_ENTRY& entry) {
    return entry.ipv4[0] != '\0' || entry.ipv6[0] != '\0' || (entry.txt && entry.txt[0] != '\0');
}

bool DecodeDnsQuery(const uint8_t* data, size_t size, DnsQuery& query, size_t maxQuestions) {
    query = DnsQuery();
    const ByteReader message(data, size);
    ByteReader r = message;
    uint16_t qdcount = 0, ancount = 0, nscount = 0, arcount = 0;
    if (!r.ReadU16BE(query.id) || !r.ReadU16BE(query.flags) || !r.ReadU16BE(qdcount) ||
        !r.ReadU16BE(ancount) || !r.ReadU16BE(nscount) || !r.ReadU16BE(arcount)) {
        return false;
    }
    for (uint32_t i = 0; i < qdcount && i < maxQuestions; ++i) {
        DnsQuestion q;
        if (!ReadDnsName(message, r, q.name) || !r.ReadU16BE(q.type) || !r.ReadU16BE(q.qclass)) return false;
        query.questions.push_back(std::move(q));
    }
    return true;
}

bool BuildServiceQuery(const char* service, uint16_t id, std::vector<uint8_t>& out) {
    out.clear();
    if (!service) return false;
    const size_t len = std::strlen(service);
    if (len == 0 || len > 254) return false;
    // Room for the name, the dot change_to_dnsname_format appends and the terminator.
    char name[256] = {};
    std::memcpy(name, service, len);
    unsigned char qname[258] = {};
    change_to_dnsname_format(qname, name);
    const size_t qlen = std::strlen(reinterpret_cast<const char*>(qname)) + 1;

    ByteWriter w;
    w.WriteU16BE(id);
    w.WriteU16BE(0x0100);
    w.WriteU16BE(1);
    w.WriteU16BE(0);
    w.WriteU16BE(0);
    w.WriteU16BE(0);
    w.WriteBytes(qname, qlen);
    w.WriteU16BE(kDnsTypePtr);
    w.WriteU16BE(1);
    out = w.Take();
    return true;
}

}  // namespace qtn
