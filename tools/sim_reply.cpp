/*
 * Builds DNS responses for a simulated device's service. MatchingQuestion picks the question that
 * names the service. BuildReply writes a header, that question, and records laid out by the
 * device's ReplyShape, all through DnsWriter. DnsWriter compresses names against suffixes already
 * written and records where each record ends. Fault switches on the device add a self-pointing
 * record, inflate the section counts or cut the message short. An Avahi-shaped reply over its
 * limit is trimmed to whole records.
 */
#include "tools/sim_reply.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "qtnlib/bytes.h"

namespace chronexsim {

namespace {

using Labels = std::vector<std::string>;

std::string LowerText(std::string s) {
    // The character goes through unsigned char because std::tolower on a negative char is
    // undefined. Lowercased text is used both for name matching and as the compression key.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Empty labels are dropped. "_x._tcp.local." gives _x, _tcp, local, and "a..b" gives a, b. An
// empty string gives no labels.
Labels Split(const std::string& dotted) {
    Labels out;
    size_t start = 0;
    while (start <= dotted.size()) {
        const size_t dot = dotted.find('.', start);
        const size_t end = dot == std::string::npos ? dotted.size() : dot;
        if (end > start) out.push_back(dotted.substr(start, end - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return out;
}

Labels Join(const std::string& first, const Labels& rest) {
    Labels out{first};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// A DNS message writer that compresses names against the suffixes it has written.
class DnsWriter {
public:
    void Header(uint16_t id, uint16_t flags) {
        m_w.WriteU16BE(id);
        m_w.WriteU16BE(flags);
        for (int i = 0; i < 4; ++i) m_w.WriteU16BE(0);
    }
    // The four counts follow id and flags: question at byte 4, answer at 6, authority at 8,
    // additional at 10.
    void SetCount(int section, uint16_t n) { m_w.PatchU16BE(4 + 2 * size_t(section), n); }

    // Before each label, the lowercased suffix from that label onward is looked up. If it was
    // already written, a pointer to it ends the name. For example, after the question's service
    // name at offset 12, an instance name writes its own first label and then 0xC00C.
    void Name(const Labels& labels, bool compress = true) {
        for (size_t i = 0; i < labels.size(); ++i) {
            std::string suffix;
            for (size_t j = i; j < labels.size(); ++j) suffix += LowerText(labels[j]) + ".";
            auto found = m_names.find(suffix);
            if (compress && found != m_names.end()) {
                m_w.WriteU16BE(uint16_t(0xC000 | found->second));
                return;
            }
            // Only offsets below 0x3FFF are remembered, because a pointer holds 14 bits. The first
            // offset seen for a suffix is kept, so an uncompressed rewrite does not replace it.
            if (m_w.Size() < 0x3FFF && found == m_names.end()) m_names[suffix] = uint16_t(m_w.Size());
            const std::string& label = labels[i];
            // A label longer than 63 bytes is cut to 63, the largest length a label byte can hold
            // without the pointer bits.
            m_w.WriteU8(uint8_t(std::min<size_t>(label.size(), 63)));
            m_w.WriteBytes(label.data(), std::min<size_t>(label.size(), 63));
        }
        m_w.WriteU8(0);
    }

    // Owner name, type, class and TTL; returns where RDLENGTH goes for EndRecord.
    size_t BeginRecord(const Labels& owner, uint16_t type, uint32_t ttl, bool compressOwner = true) {
        Name(owner, compressOwner);
        m_w.WriteU16BE(type);
        // Class 1 is IN. The two zero bytes written after the TTL hold RDLENGTH until EndRecord
        // patches it.
        m_w.WriteU16BE(1);
        m_w.WriteU32BE(ttl);
        const size_t at = m_w.Size();
        m_w.WriteU16BE(0);
        return at;
    }
    void EndRecord(size_t rdlengthAt) {
        // RDLENGTH counts the bytes after its own field. For an A record with the field at offset
        // 40, the size after the address is 46, and 46 − 40 − 2 = 4.
        m_w.PatchU16BE(rdlengthAt, uint16_t(m_w.Size() - rdlengthAt - 2));
        m_recordEnds.push_back(m_w.Size());
    }

    qtn::ByteWriter& Raw() { return m_w; }
    size_t Size() const { return m_w.Size(); }
    const std::vector<size_t>& RecordEnds() const { return m_recordEnds; }
    std::vector<uint8_t> Take() { return m_w.Take(); }

private:
    qtn::ByteWriter m_w{65535};
    std::map<std::string, uint16_t> m_names;
    std::vector<size_t> m_recordEnds;
};

constexpr uint32_t kHostTtl = 120;
constexpr uint32_t kOtherTtl = 4500;
enum Section { kQuestion = 0, kAnswer = 1, kAuthority = 2, kAdditional = 3 };

void WritePtr(DnsWriter& w, const Labels& service, const Labels& instance, bool fullOwner) {
    // With fullOwner the service name is written out again rather than as a pointer to the
    // question.
    const size_t at = w.BeginRecord(service, qtn::kDnsTypePtr, kOtherTtl, !fullOwner);
    w.Name(instance);
    w.EndRecord(at);
}

void WriteA(DnsWriter& w, const Labels& owner, const std::string& address) {
    in_addr a{};
    inet_pton(AF_INET, address.c_str(), &a);
    const size_t at = w.BeginRecord(owner, qtn::kDnsTypeA, kHostTtl);
    w.Raw().WriteBytes(&a, 4);
    w.EndRecord(at);
}

void WriteAaaa(DnsWriter& w, const Labels& owner, const std::string& address) {
    in6_addr a{};
    inet_pton(AF_INET6, address.c_str(), &a);
    const size_t at = w.BeginRecord(owner, qtn::kDnsTypeAaaa, kHostTtl);
    w.Raw().WriteBytes(&a, 16);
    w.EndRecord(at);
}

void WriteTxt(DnsWriter& w, const Labels& owner, const std::string& text) {
    const size_t at = w.BeginRecord(owner, qtn::kDnsTypeTxt, kOtherTtl);
    // An empty TXT is one empty string, never zero octets.
    if (text.empty()) {
        w.Raw().WriteU8(0);
    } else {
        w.Raw().WriteBytes(text);
    }
    w.EndRecord(at);
}

void WriteSrv(DnsWriter& w, const Labels& owner, uint16_t port, const Labels& target) {
    const size_t at = w.BeginRecord(owner, qtn::kDnsTypeSrv, kHostTtl);
    // Priority and weight are both 0, followed by the port and the target host.
    w.Raw().WriteU16BE(0);
    w.Raw().WriteU16BE(0);
    w.Raw().WriteU16BE(port);
    w.Name(target);
    w.EndRecord(at);
}

void WriteNsec(DnsWriter& w, const Labels& host, bool withAaaa) {
    const size_t at = w.BeginRecord(host, qtn::kDnsTypeNsec, kHostTtl);
    // The next-domain name is the host itself.
    w.Name(host);
    // Window 0: A (type 1) and, when present, AAAA (type 28).
    w.Raw().WriteU8(0);
    // The bitmap is read most significant bit first. Type 1 is bit 1 of octet 0, giving 0x40. Type
    // 28 is bit 4 of octet 3, giving 0x08, so the map is 4 octets with AAAA and 1 without.
    w.Raw().WriteU8(withAaaa ? 4 : 1);
    w.Raw().WriteU8(0x40);
    if (withAaaa) {
        w.Raw().WriteU8(0);
        w.Raw().WriteU8(0);
        w.Raw().WriteU8(0x08);
    }
    w.EndRecord(at);
}

// A record whose owner name is a pointer to itself, then an A record after it that a
// correct reader never reaches.
void WriteLoop(DnsWriter& w) {
    const uint16_t here = uint16_t(w.Size());
    // Both owners are pointers to this same offset. The TXT record carries one zero octet as its
    // data.
    w.Raw().WriteU16BE(uint16_t(0xC000 | here));
    w.Raw().WriteU16BE(qtn::kDnsTypeTxt);
    w.Raw().WriteU16BE(1);
    w.Raw().WriteU32BE(kOtherTtl);
    w.Raw().WriteU16BE(1);
    w.Raw().WriteU8(0);
    const uint8_t never[4] = {127, 255, 255, 254};
    w.Raw().WriteU16BE(uint16_t(0xC000 | here));
    w.Raw().WriteU16BE(qtn::kDnsTypeA);
    w.Raw().WriteU16BE(1);
    w.Raw().WriteU32BE(kHostTtl);
    w.Raw().WriteU16BE(4);
    w.Raw().WriteBytes(never, 4);
}

}  // namespace

// Returns the index of the first PTR or ANY question in class IN or ANY whose name matches the
// service without regard to case, or −1 if none does. The top class bit is masked off, so 0x8001
// counts as IN.
int MatchingQuestion(const qtn::DnsQuery& query, const std::string& service) {
    const std::string wanted = LowerText(service);
    for (size_t i = 0; i < query.questions.size(); ++i) {
        const qtn::DnsQuestion& q = query.questions[i];
        const bool typeOk = q.type == qtn::kDnsTypePtr || q.type == qtn::kDnsTypeAny;
        const bool classOk = (q.qclass & 0x7FFF) == 1 || (q.qclass & 0x7FFF) == 255;
        if (typeOk && classOk && LowerText(q.name) == wanted) return int(i);
    }
    return -1;
}

std::vector<uint8_t> BuildReply(const SimDevice& device, uint16_t id, const qtn::DnsQuestion& question) {
    const Labels service = Split(question.name);
    const Labels instance = Join(device.InstanceLabel(), service);
    const Labels host = {device.HostLabel(), "local"};
    const std::string text = DescriptionText(device);
    const bool withAaaa = !device.ipv6.empty();
    const Faults& f = device.faults;

    DnsWriter w;
    w.Header(id, 0x8400);  // response, authoritative
    // The question as asked, written in full.
    w.Name(service, false);
    w.Raw().WriteU16BE(question.type);
    w.Raw().WriteU16BE(question.qclass);
    w.SetCount(kQuestion, 1);
    // If no record fits the Avahi limit, truncation cuts the message back to this point.
    const size_t questionEnd = w.Size();

    uint16_t answers = 0;
    uint16_t additional = 0;
    // Decides which count receives the two records of the loop fault.
    Section extras = kAnswer;  // where the records after the PTR go
    switch (device.shape) {
        case ReplyShape::Device:
            // The Device shape puts everything in answers, with the A and TXT records owned by the
            // instance name rather than by a host.
            WritePtr(w, service, instance, false);
            ++answers;
            if (!f.ptrOnly) {
                WriteA(w, instance, device.address);
                WriteTxt(w, instance, text);
                answers += 2;
                if (withAaaa) {
                    WriteAaaa(w, instance, device.ipv6);
                    ++answers;
                }
            }
            break;
        case ReplyShape::Additional:
            // The PTR goes in answers. SRV, TXT, address records and NSEC go in the additional
            // section and point at the host name.
            WritePtr(w, service, instance, false);
            ++answers;
            extras = kAdditional;
            if (!f.ptrOnly) {
                // A port text that strtoul cannot read gives port 0.
                WriteSrv(w, instance, uint16_t(std::strtoul(device.displayPort.c_str(), nullptr, 10)), host);
                WriteTxt(w, instance, text);
                WriteA(w, host, device.address);
                additional += 3;
                if (withAaaa) {
                    WriteAaaa(w, host, device.ipv6);
                    ++additional;
                }
                WriteNsec(w, host, withAaaa);
                ++additional;
            }
            break;
        case ReplyShape::Avahi:
            // All records go in answers, and the PTR owner is spelled out in full.
            WritePtr(w, service, instance, true);
            ++answers;
            if (!f.ptrOnly) {
                WriteSrv(w, instance, uint16_t(std::strtoul(device.displayPort.c_str(), nullptr, 10)), host);
                WriteTxt(w, instance, text);
                WriteA(w, host, device.address);
                answers += 3;
                if (withAaaa) {
                    WriteAaaa(w, host, device.ipv6);
                    ++answers;
                }
            }
            break;
    }

    if (f.loop) {
        WriteLoop(w);
        if (extras == kAnswer) {
            answers += 2;
        } else {
            additional += 2;
        }
    }
    w.SetCount(kAnswer, answers);
    w.SetCount(kAdditional, additional);
    // These values replace the correct counts already written.
    if (f.hugeCounts) {
        w.SetCount(kAnswer, 0xFFFF);
        w.SetCount(kAuthority, 0xFFFF);
        w.SetCount(kAdditional, 0xFFFF);
    }
    const std::vector<size_t> ends = w.RecordEnds();
    std::vector<uint8_t> out = w.Take();

    if (device.shape == ReplyShape::Avahi && out.size() > kAvahiReplyLimit) {
        // Whole records up to the limit, the truncation bit set. Pointers only go
        // backwards, so the records kept stay whole.
        size_t keep = 0;
        // Trimming example: with record ends 80, 140 and 600 and a limit of 512, two records are
        // kept and the cut falls at 140.
        size_t cut = questionEnd;
        for (size_t i = 0; i < ends.size() && ends[i] <= kAvahiReplyLimit; ++i) {
            keep = i + 1;
            cut = ends[i];
        }
        out.resize(cut);
        // 0x02 in byte 2 is the TC bit of the flags.
        out[2] |= 0x02;
        // Only the answer count is rewritten, with the number of whole records kept.
        out[6] = uint8_t(keep >> 8);
        out[7] = uint8_t(keep);
    }
    // This cut can fall mid-record and leaves the counts and the TC bit unchanged.
    if (f.truncateAt && out.size() > f.truncateAt) out.resize(f.truncateAt);
    return out;
}

}  // namespace chronexsim
