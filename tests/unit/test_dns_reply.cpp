// The reply decoder and the query format, from raw bytes (no sockets).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/dns_reply.h"
#include "discovery/find_services.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Small writer for hand-made messages; names are given as their exact wire octets so a
// test says precisely which form of name it carries.
struct Msg {
    // The message built so far; every writer appends to it and returns *this so calls chain.
    Bytes b;
    Msg& U8(uint8_t v) { b.push_back(v); return *this; }
    // Writes high octet first, as all DNS fields are big-endian.
    Msg& U16(uint16_t v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); return *this; }
    Msg& U32(uint32_t v) { U16(uint16_t(v >> 16)); return U16(uint16_t(v)); }
    Msg& Raw(const Bytes& v) { b.insert(b.end(), v.begin(), v.end()); return *this; }
    // Twelve octets: id, flags, then the question, answer, authority and additional record counts.
    Msg& Header(uint16_t qd, uint16_t an, uint16_t ns = 0, uint16_t ar = 0, uint16_t id = 0x1234,
                uint16_t flags = 0x8400) {
        return U16(id).U16(flags).U16(qd).U16(an).U16(ns).U16(ar);
    }
    // The browse question at offset 12, uncompressed.
    Msg& Question() { return Raw(ServiceName()).U16(12).U16(1); }
    // Writes owner name, type, class 1, TTL 120, rdlength and rdata; rdlength is a separate
    // argument so a test can claim a length the data does not have.
    Msg& Rr(const Bytes& name, uint16_t type, const Bytes& rdata, uint16_t rdlength) {
        return Raw(name).U16(type).U16(1).U32(120).U16(rdlength).Raw(rdata);
    }
    Msg& Rr(const Bytes& name, uint16_t type, const Bytes& rdata) {
        return Rr(name, type, rdata, uint16_t(rdata.size()));
    }
    // Three length-prefixed labels and the final zero: 9 + 5 + 6 + 1 = 21 octets, which with 4
    // octets of type and class makes the 25-octet question.
    static Bytes ServiceName() {
        Bytes n = {8};
        for (char c : std::string("_chronex")) n.push_back(uint8_t(c));
        n.push_back(4);
        for (char c : std::string("_tcp")) n.push_back(uint8_t(c));
        n.push_back(5);
        for (char c : std::string("local")) n.push_back(uint8_t(c));
        n.push_back(0);
        return n;
    }
};

// The top two bits set mark a compression pointer and the other 14 bits hold the offset; Ptr(49)
// is {0xC0, 0x31}.
Bytes Ptr(uint16_t offset) { return {uint8_t(0xC0 | offset >> 8), uint8_t(offset)}; }
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// One TXT string: its length octet, then the text.
Bytes TxtEntry(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.insert(b.begin(), uint8_t(s.size()));
    return b;
}
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Where the instance name lies in a reply that starts with the question and one PTR:
// 12 header + 25 question + 12 of the PTR record before its RDATA.
constexpr uint16_t kInstanceAt = 49;
// The label "dev1" then a pointer to the service name at 12, so the instance name reads
// "dev1._chronex._tcp.local" in 7 octets.
const Bytes kPtrRdata = Concat({{4}, Text("dev1"), Ptr(12)});
const Bytes kA = {192, 168, 10, 20};
const Bytes kAaaa = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x11, 0x22, 0xff, 0xfe, 0x33, 0x44, 0x55};
const Bytes kTxt = Concat({TxtEntry("Product=CHRONEX"), TxtEntry("Model=Orca 2"), TxtEntry("Location=Lab")});

qtn::DnsReply Decode(const Bytes& b) { return qtn::DecodeDnsReply(b.data(), b.size()); }

// A result entry that frees its TXT, as free_qtn_service_memory would.
struct Entry {
    // Value-initialised, so both address strings are empty and txt is null until a reply fills
    // them.
    QTN_SERVICE_ENTRY e{};
    ~Entry() { std::free(e.txt); }
    std::string Txt() const { return e.txt ? std::string(e.txt) : std::string("<none>"); }
};

// ---- Replies of the devices' own shape: every name a two-octet pointer, all in answers ----

TEST(DnsReplyDeviceShape, PtrOnlyFillsNothingAndNextReplyUsesSameEntry) {
    const Bytes ptrOnly = Msg().Header(1, 1).Question().Rr(Ptr(12), 12, kPtrRdata).b;
    const qtn::DnsReply r = Decode(ptrOnly);
    EXPECT_EQ(r.end, qtn::DnsReplyEnd::Complete);
    EXPECT_FALSE(r.hasIpv4);
    EXPECT_FALSE(r.hasIpv6);
    EXPECT_FALSE(r.hasTxt);

    Entry entry;
    // Applying a reply with no address or text still succeeds; the entry stays unfilled and the
    // following reply fills the same entry.
    ASSERT_TRUE(qtn::ApplyDnsReply(r, &entry.e));
    EXPECT_FALSE(qtn::IsServiceEntryFilled(entry.e));

    // The A record's owner points at the instance name inside the PTR's RDATA.
    const Bytes withA = Msg().Header(1, 2).Question().Rr(Ptr(12), 12, kPtrRdata).Rr(Ptr(kInstanceAt), 1, kA).b;
    ASSERT_TRUE(qtn::ApplyDnsReply(Decode(withA), &entry.e));
    EXPECT_TRUE(qtn::IsServiceEntryFilled(entry.e));
    EXPECT_STREQ(entry.e.ipv4, "192.168.10.20");
}

TEST(DnsReplyDeviceShape, AAndTxtGiveAddressAndText) {
    const Bytes m =
        Msg().Header(1, 3).Question().Rr(Ptr(12), 12, kPtrRdata).Rr(Ptr(kInstanceAt), 1, kA).Rr(Ptr(kInstanceAt), 16, kTxt).b;
    const qtn::DnsReply r = Decode(m);
    EXPECT_EQ(r.end, qtn::DnsReplyEnd::Complete);
    // recordsRead counts the three answer records.
    EXPECT_EQ(r.recordsRead, 3u);
    Entry entry;
    ASSERT_TRUE(qtn::ApplyDnsReply(r, &entry.e));
    EXPECT_STREQ(entry.e.ipv4, "192.168.10.20");
    EXPECT_STREQ(entry.e.ipv6, "");
    EXPECT_EQ(entry.Txt(), std::string(kTxt.begin(), kTxt.end()));
}

// Each of the eight groups is written as four lower-case hex digits, zeros included.
TEST(DnsReplyDeviceShape, AaaaIsWrittenInFullWithoutShortening) {
    const Bytes m = Msg().Header(1, 2).Question().Rr(Ptr(12), 12, kPtrRdata).Rr(Ptr(kInstanceAt), 28, kAaaa).b;
    Entry entry;
    ASSERT_TRUE(qtn::ApplyDnsReply(Decode(m), &entry.e));
    EXPECT_STREQ(entry.e.ipv6, "fe80:0000:0000:0000:0211:22ff:fe33:4455");
    EXPECT_STREQ(entry.e.ipv4, "");
    EXPECT_EQ(entry.e.txt, nullptr);
}

TEST(DnsReplyDeviceShape, LastTxtLastALastAaaaWin) {
    const Bytes aaaa2 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
    // All six records have the same owner; a later record of each type replaces the earlier one,
    // so the second TXT, A and AAAA are kept.
    const Bytes m = Msg()
                        .Header(1, 6)
                        .Question()
                        .Rr(Ptr(12), 16, TxtEntry("Location=first"))
                        .Rr(Ptr(12), 1, {10, 1, 2, 3})
                        .Rr(Ptr(12), 28, kAaaa)
                        .Rr(Ptr(12), 16, TxtEntry("Location=second"))
                        .Rr(Ptr(12), 1, {192, 0, 2, 7})
                        .Rr(Ptr(12), 28, aaaa2)
                        .b;
    Entry entry;
    ASSERT_TRUE(qtn::ApplyDnsReply(Decode(m), &entry.e));
    EXPECT_STREQ(entry.e.ipv4, "192.0.2.7");
    EXPECT_STREQ(entry.e.ipv6, "2001:0db8:0000:0000:0000:0000:0000:0001");
    // The leading \x0f is the length octet of the 15-character "Location=second".
    EXPECT_EQ(entry.Txt(), "\x0fLocation=second");
}

TEST(DnsReplyDeviceShape, TxtEndsAtFirstZeroOctet) {
    struct Case {
        const char* what;
        Bytes rdata;
        std::string txt;
    } cases[] = {
        {"zero inside", Concat({TxtEntry("Model=x"), {0}, TxtEntry("Location=y")}), "\x07Model=x"},
        {"single empty string", {0}, ""},
        {"no rdata", {}, ""},
        {"high octets kept", {3, 0xe9, 0xff, 0x80}, "\x03\xe9\xff\x80"},
    };
    // The text stops before the first zero octet; a lone zero or empty RDATA still sets hasTxt
    // with empty text, and octets above 127 are kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qtn::DnsReply r = Decode(Msg().Header(1, 1).Question().Rr(Ptr(12), 16, c.rdata).b);
        ASSERT_TRUE(r.hasTxt);
        EXPECT_EQ(r.txt, c.txt);
    }
}

TEST(DnsReplyDeviceShape, EmptyTxtLeavesEntryUnfilledAndLaterTxtReplacesIt) {
    Entry entry;
    // An empty TXT still gives a non-null txt, yet the entry counts as unfilled; the next TXT then
    // replaces it.
    ASSERT_TRUE(qtn::ApplyDnsReply(Decode(Msg().Header(1, 1).Question().Rr(Ptr(12), 16, {0}).b), &entry.e));
    ASSERT_NE(entry.e.txt, nullptr);
    EXPECT_FALSE(qtn::IsServiceEntryFilled(entry.e));
    ASSERT_TRUE(qtn::ApplyDnsReply(Decode(Msg().Header(1, 1).Question().Rr(Ptr(12), 16, kTxt).b), &entry.e));
    EXPECT_TRUE(qtn::IsServiceEntryFilled(entry.e));
    EXPECT_EQ(entry.Txt(), std::string(kTxt.begin(), kTxt.end()));
}

TEST(DnsReplyDeviceShape, OtherTypesAreSkippedByTheirLength) {
    // Six octets of priority, weight and port, then the target name ending in a pointer to offset
    // 12.
    const Bytes srv = Concat({{0, 0, 0, 0, 0x27, 0x10}, {4}, Text("host"), Ptr(12)});
    const Bytes m = Msg()
                        .Header(1, 4)
                        .Question()
                        .Rr(Ptr(12), 12, kPtrRdata)
                        .Rr(Ptr(kInstanceAt), 33, srv)
                        .Rr(Ptr(kInstanceAt), 99, Bytes(300, 0x01))
                        .Rr(Ptr(kInstanceAt), 1, kA)
                        .b;
    // The SRV and the 300-octet record of type 99 are stepped over by their rdlength, so the A
    // after them is still read.
    const qtn::DnsReply r = Decode(m);
    EXPECT_EQ(r.end, qtn::DnsReplyEnd::Complete);
    EXPECT_EQ(r.ipv4, "192.168.10.20");
    EXPECT_FALSE(r.hasTxt);
}

// ---- Shapes of real responders ----

// A reply of a python-zeroconf responder to the legacy browse query, as captured on lo:
// the PTR in the answer section; A, SRV, TXT and NSEC in the additional section.
Bytes ZeroconfReply() {
    static const char kHex[] =
        "1de384000001000100000004085f6368726f6e6578045f746370056c6f63616c00000c0001c00c000c0001"
        "00001194000a07496e7465726f70c00c07696e7465726f70c01a000100010000007800047f000009c03100"
        "210001000000780008000000002710c03bc0310010000100001194001b0f50726f647563743d4348524f4e"
        "45580a4d6f64656c3d4f524341c03b002f000100001194000ac03b0000000400000008";
    Bytes b;
    // Each pass turns two hex digits into one octet; the loop ends at the string's terminating
    // NUL.
    for (size_t i = 0; kHex[i] && kHex[i + 1]; i += 2) b.push_back(uint8_t(std::strtoul(std::string(kHex + i, 2).c_str(), nullptr, 16)));
    return b;
}

TEST(DnsReplyResponderShapes, AdditionalSectionOfZeroconf) {
    const Bytes m = ZeroconfReply();
    // The size check catches a mistyped hex string before any decoding result is compared.
    ASSERT_EQ(m.size(), 164u);
    const qtn::DnsReply r = Decode(m);
    EXPECT_EQ(r.end, qtn::DnsReplyEnd::Complete);
    // Five records: the PTR answer and the four additional records named above.
    EXPECT_EQ(r.recordsRead, 5u);
    EXPECT_EQ(r.ipv4, "127.0.0.9");
    EXPECT_EQ(r.txt, "\x0fProduct=CHRONEX\x0aModel=ORCA");
    EXPECT_FALSE(r.hasIpv6);
}

TEST(DnsReplyResponderShapes, AdditionalSectionWithUncompressedNamesAndAaaa) {
    // Apple's responder style: PTR answer; SRV, TXT, A, AAAA, NSEC additional, the host
    // name written out once and pointed to afterwards.
    const Bytes host = Concat({{6}, Text("chrx-7"), {5}, Text("local"), {0}});
    Msg m;
    m.Header(1, 1, 0, 5).Question().Rr(Ptr(12), 12, kPtrRdata);
    const uint16_t instance = kInstanceAt;
    m.Rr(Ptr(instance), 33, Concat({{0, 0, 0, 0, 0x27, 0x10}, host}));
    // The host name is the SRV's last field, so right after the SRV is appended it starts at the
    // message size minus its own length.
    const uint16_t hostAt = uint16_t(m.b.size() - host.size());
    m.Rr(Ptr(instance), 16, kTxt).Rr(Ptr(hostAt), 1, kA).Rr(Ptr(hostAt), 28, kAaaa);
    // A record of type 47 whose data starts with a pointer to the host name and is not used by the
    // decoder.
    m.Rr(Ptr(hostAt), 47, Concat({Ptr(hostAt), {0, 4, 0x40, 0, 0, 8}}));
    const qtn::DnsReply r = Decode(m.b);
    EXPECT_EQ(r.end, qtn::DnsReplyEnd::Complete);
    // Six records: the PTR answer and the five additional ones.
    EXPECT_EQ(r.recordsRead, 6u);
    EXPECT_EQ(r.ipv4, "192.168.10.20");
    EXPECT_EQ(r.ipv6, "fe80:0000:0000:0000:0211:22ff:fe33:4455");
    EXPECT_EQ(r.txt, std::string(kTxt.begin(), kTxt.end()));
}

TEST(DnsReplyResponderShapes, AvahiAllAnswersFullNamesAndTruncationBit) {
    // Everything in the answer section, owner names written in full, TC set because the
    // 512-octet cut left the A record out: the TXT still counts.
    const Bytes instanceName = Concat({{4}, Text("dev1"), Msg::ServiceName()});
    // 0x8600 is the default flags with the 0x0200 truncation bit added; owner names are written in
    // full, without pointers.
    const Bytes m = Msg()
                        .Header(1, 3, 0, 0, 0x1234, 0x8600)
                        .Question()
                        .Rr(Msg::ServiceName(), 12, instanceName)
                        .Rr(instanceName, 33, Concat({{0, 0, 0, 0, 0x27, 0x10}, instanceName}))
                        .Rr(instanceName, 16, kTxt)
                        .b;
    const qtn::DnsReply r = Decode(m);
    EXPECT_EQ(r.end, qtn::DnsReplyEnd::Complete);
    EXPECT_EQ(r.flags & 0x0200, 0x0200);
    EXPECT_FALSE(r.hasIpv4);
    EXPECT_EQ(r.txt, std::string(kTxt.begin(), kTxt.end()));
}

TEST(DnsReplyResponderShapes, NoRepeatedQuestion) {
    const Bytes name = Concat({{4}, Text("dev1"), Msg::ServiceName()});
    // With no question, the A record's full name sits at offset 12, so the TXT's Ptr(12) refers to
    // it.
    const Bytes m = Msg().Header(0, 2).Rr(name, 1, kA).Rr(Ptr(12), 16, kTxt).b;
    const qtn::DnsReply r = Decode(m);
    EXPECT_EQ(r.end, qtn::DnsReplyEnd::Complete);
    EXPECT_EQ(r.ipv4, "192.168.10.20");
    EXPECT_TRUE(r.hasTxt);
}

TEST(DnsReplyResponderShapes, AuthorityRecordsAreSteppedOverNotTaken) {
    // Counts of one answer, two authority and one additional: the first A is taken, the A and TXT
    // in the authority section are skipped, and the AAAA in the additional section is taken.
    const Bytes m = Msg()
                        .Header(1, 1, 2, 1)
                        .Question()
                        .Rr(Ptr(12), 1, kA)
                        .Rr(Ptr(12), 1, {10, 9, 9, 9})
                        .Rr(Ptr(12), 16, TxtEntry("Location=authority"))
                        .Rr(Ptr(12), 28, kAaaa)
                        .b;
    const qtn::DnsReply r = Decode(m);
    EXPECT_EQ(r.end, qtn::DnsReplyEnd::Complete);
    EXPECT_EQ(r.ipv4, "192.168.10.20");
    EXPECT_FALSE(r.hasTxt);
    EXPECT_TRUE(r.hasIpv6);
}

// ---- Damaged replies: parsing ends, what was read stays ----

TEST(DnsReplyDamaged, EveryTruncationKeepsExactlyTheRecordsThatFit) {
    Msg m;
    m.Header(1, 4).Question().Rr(Ptr(12), 12, kPtrRdata);
    // Each end offset is recorded as its record is appended, so the loop knows which records fit
    // in a given cut.
    const size_t aEnd = m.Rr(Ptr(kInstanceAt), 1, kA).b.size();
    const size_t txtEnd = m.Rr(Ptr(kInstanceAt), 16, kTxt).b.size();
    const size_t aaaaEnd = m.Rr(Ptr(kInstanceAt), 28, kAaaa).b.size();
    // For every prefix length, a field may be set only once its whole record fits, and only the
    // full message ends as Complete.
    for (size_t cut = 0; cut <= m.b.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A copy of exactly `cut` octets, so a read past it is a sanitizer report.
        const Bytes prefix(m.b.begin(), m.b.begin() + cut);
        const qtn::DnsReply r = Decode(prefix);
        EXPECT_EQ(r.hasIpv4, cut >= aEnd);
        EXPECT_EQ(r.hasTxt, cut >= txtEnd);
        EXPECT_EQ(r.hasIpv6, cut >= aaaaEnd);
        EXPECT_EQ(r.end == qtn::DnsReplyEnd::Complete, cut == m.b.size());
        if (cut < 12) {
            EXPECT_EQ(r.end, qtn::DnsReplyEnd::ShortHeader);
        }
    }
}

TEST(DnsReplyDamaged, BadNamesEndParsingAndKeepEarlierRecords) {
    struct Case {
        const char* what;
        Bytes name;
    } cases[] = {
        {"pointer to itself", {}},  // filled in below: it needs its own offset
        {"pointer beyond the message", Ptr(0x3FFF)},
        {"extended label type 0x40", {0x41, 'x', 0}},
        {"reserved label type 0x80", {0x81, 'x', 0}},
        {"two pointers to each other", {}},
        {"name longer than 255", {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Msg m;
        // The first two answers, A and TXT, are good; the bad name is the owner of the third.
        m.Header(1, 4).Question().Rr(Ptr(12), 1, kA).Rr(Ptr(12), 16, kTxt);
        const uint16_t here = uint16_t(m.b.size());
        Bytes name = c.name;
        if (std::string(c.what) == "pointer to itself") name = Ptr(here);
        if (std::string(c.what) == "two pointers to each other") {
            // A label, then a pointer back to the next record's name, which points here.
            name = Concat({{1, 'a'}, Ptr(uint16_t(here + 4 + 10 + 1))});
        }
        if (std::string(c.what) == "name longer than 255") {
            // Five labels of 60 take 305 octets before the final zero, well beyond the 255 limit.
            for (int i = 0; i < 5; ++i) name = Concat({name, {60}, Bytes(60, 'x')});
            name.push_back(0);
        }
        // The bad record; after it an A that must not be read.
        m.Raw(name).U16(16).U16(1).U32(1).U16(1).U8(0);
        if (std::string(c.what) == "two pointers to each other") {
            m.Raw(Ptr(here)).U16(1).U16(1).U32(1).U16(4).Raw({10, 0, 0, 1});
        } else {
            m.Rr(Ptr(12), 1, {10, 0, 0, 1});
        }
        const qtn::DnsReply r = Decode(m.b);
        EXPECT_EQ(r.end, qtn::DnsReplyEnd::BadName);
        EXPECT_EQ(r.ipv4, "192.168.10.20");
        EXPECT_EQ(r.txt, std::string(kTxt.begin(), kTxt.end()));
        EXPECT_EQ(r.recordsRead, 2u);
    }
}

TEST(DnsReplyDamaged, BadQuestionNameReadsNothing) {
    Msg m;
    // The question name is a pointer to its own offset 12, so decoding stops at the question and
    // no answer is read.
    m.Header(1, 1).Raw(Ptr(12)).U16(12).U16(1).Rr(Ptr(12), 1, kA);
    const qtn::DnsReply r = Decode(m.b);
    EXPECT_EQ(r.end, qtn::DnsReplyEnd::BadQuestion);
    EXPECT_FALSE(r.hasIpv4);
}

TEST(DnsReplyDamaged, RdlengthBeyondTheDatagram) {
    // The TXT claims 200 octets but its data is shorter, so decoding ends as ShortRecord while the
    // A before it is kept.
    const Bytes m = Msg().Header(1, 2).Question().Rr(Ptr(12), 1, kA).Rr(Ptr(12), 16, kTxt, 200).b;
    const qtn::DnsReply r = Decode(m);
    EXPECT_EQ(r.end, qtn::DnsReplyEnd::ShortRecord);
    EXPECT_EQ(r.ipv4, "192.168.10.20");
    EXPECT_FALSE(r.hasTxt);
}

TEST(DnsReplyDamaged, HugeSectionCountsStopAtTheEndOfData) {
    const Bytes m = Msg().Header(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF).Question().b;
    // 65535 questions claimed, one present.
    EXPECT_EQ(Decode(m).end, qtn::DnsReplyEnd::BadQuestion);

    // With 65535 answers claimed, decoding stops where the data ends after two records instead of
    // going on for the claimed count.
    const Bytes m2 = Msg().Header(1, 0xFFFF, 0xFFFF, 0xFFFF).Question().Rr(Ptr(12), 1, kA).Rr(Ptr(12), 16, kTxt).b;
    const qtn::DnsReply r = Decode(m2);
    EXPECT_EQ(r.end, qtn::DnsReplyEnd::ShortRecord);
    EXPECT_EQ(r.recordsRead, 2u);
    EXPECT_EQ(r.ipv4, "192.168.10.20");
    EXPECT_TRUE(r.hasTxt);
}

TEST(DnsReplyDamaged, AddressRecordsOfWrongLengthAreSkipped) {
    struct Case {
        uint16_t type;
        Bytes rdata;
    } cases[] = {
        {1, {}}, {1, {1, 2, 3}}, {1, {1, 2, 3, 4, 5}}, {1, Bytes(16, 1)}, {28, {1, 2, 3, 4}}, {28, Bytes(15, 1)}, {28, Bytes(17, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " length " << c.rdata.size());
        // Good records of both kinds first: a skipped one must not overwrite them.
        const Bytes m = Msg()
                            .Header(1, 4)
                            .Question()
                            .Rr(Ptr(12), 1, kA)
                            .Rr(Ptr(12), 28, kAaaa)
                            .Rr(Ptr(12), c.type, c.rdata)
                            .Rr(Ptr(12), 16, kTxt)
                            .b;
        const qtn::DnsReply r = Decode(m);
        EXPECT_EQ(r.end, qtn::DnsReplyEnd::Complete);
        EXPECT_EQ(r.skippedAddresses, 1u);
        EXPECT_EQ(r.ipv4, "192.168.10.20");
        EXPECT_EQ(r.ipv6, "fe80:0000:0000:0000:0211:22ff:fe33:4455");
        EXPECT_TRUE(r.hasTxt);  // the record after the skipped one is still read
    }
}

// ---- Names ----

TEST(DnsName, ReadsLabelsPointersAndMixtures) {
    Msg m;
    // The four names lie at 12, 33 (12 + 21), 40 (33 + 7) and 42 (40 + 2), and the last ends at
    // 46.
    m.Header(0, 0).Raw(Msg::ServiceName());                            // 12: full name
    m.Raw(Concat({{4}, Text("dev1"), Ptr(12)}));                       // 33: label + pointer
    m.Raw(Ptr(33));                                                    // 40: pointer to a pointer-ended name
    m.Raw(Concat({{1}, Text("x"), Ptr(40)}));                          // 42
    struct Case {
        size_t at;
        std::string name;
        size_t endsAt;
    } cases[] = {{12, "_chronex._tcp.local", 33}, {33, "dev1._chronex._tcp.local", 40}, {40, "dev1._chronex._tcp.local", 42},
                 {42, "x.dev1._chronex._tcp.local", 46}};
    const qtn::ByteReader message(m.b);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // Each case works on a copy; the whole-message reader is passed as well, so pointers
        // resolve against it, while the copy ends just after the name where it appears, not where
        // a pointer led.
        qtn::ByteReader r = message;
        ASSERT_TRUE(r.Seek(c.at));
        std::string name;
        ASSERT_TRUE(qtn::ReadDnsName(message, r, name));
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(r.Position(), c.endsAt);
        qtn::ByteReader s = message;
        ASSERT_TRUE(s.Seek(c.at));
        ASSERT_TRUE(qtn::SkipDnsName(message, s));
        EXPECT_EQ(s.Position(), c.endsAt);
    }
}

TEST(DnsName, FailureLeavesReaderWhereItWas) {
    // The label length says 3 but only two octets follow; on failure the position stays at 12.
    const Bytes m = Concat({Bytes(12, 0), {3, 'a', 'b'}});  // label runs past the end
    const qtn::ByteReader message(m);
    qtn::ByteReader r = message;
    ASSERT_TRUE(r.Seek(12));
    EXPECT_FALSE(qtn::SkipDnsName(message, r));
    EXPECT_EQ(r.Position(), 12u);
}

TEST(DnsName, LongestNameAcceptedOneMoreRefused) {
    // 255 presentation octets counting one dot per label: four labels of 63.
    auto build = [](size_t lastLabel) {
        Bytes n;
        for (int i = 0; i < 3; ++i) n = Concat({n, {63}, Bytes(63, 'a')});
        n = Concat({n, {uint8_t(lastLabel)}, Bytes(lastLabel, 'b'), {0}});
        return n;
    };
    // Counting one dot per label, 62 gives 3 × 64 + 63 = 255 and is accepted, while 63 gives 256
    // and is refused.
    const Bytes longest = build(62), tooLong = build(63);
    const qtn::ByteReader m1(longest), m2(tooLong);
    qtn::ByteReader r1 = m1, r2 = m2;
    EXPECT_TRUE(qtn::SkipDnsName(m1, r1));
    EXPECT_EQ(r1.Position(), longest.size());
    EXPECT_FALSE(qtn::SkipDnsName(m2, r2));
}

// ---- The query ----

TEST(ServiceQuery, BrowseQueryIsTheTabled37Octets) {
    std::vector<uint8_t> q;
    ASSERT_TRUE(qtn::BuildServiceQuery("_chronex._tcp.local", 0xBEEF, q));
    // A 12-octet header with flags 0x0100 and one question, the 21-octet name, then type 12 and
    // class 1: 37 octets.
    const Bytes expected = Concat({{0xBE, 0xEF, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0}, Msg::ServiceName(), {0, 12, 0, 1}});
    ASSERT_EQ(expected.size(), 37u);
    EXPECT_EQ(q, expected);

    qtn::DnsQuery decoded;
    ASSERT_TRUE(qtn::DecodeDnsQuery(q.data(), q.size(), decoded));
    EXPECT_EQ(decoded.id, 0xBEEF);
    EXPECT_EQ(decoded.flags, 0x0100);
    ASSERT_EQ(decoded.questions.size(), 1u);
    EXPECT_EQ(decoded.questions[0].name, "_chronex._tcp.local");
    EXPECT_EQ(decoded.questions[0].type, 12);
    EXPECT_EQ(decoded.questions[0].qclass, 1);
}

TEST(ServiceQuery, NameLengthLimits) {
    std::vector<uint8_t> q;
    // An empty or null name builds no query.
    EXPECT_FALSE(qtn::BuildServiceQuery("", 1, q));
    EXPECT_FALSE(qtn::BuildServiceQuery(nullptr, 1, q));
    // 254 characters in labels of at most 63.
    std::string name;
    // Each pass adds a dot and up to 63 letters, giving labels of 63, 63, 63 and 62.
    while (name.size() < 254) {
        if (!name.empty()) name.push_back('.');
        name.append(std::min<size_t>(63, 254 - name.size()), 'a');
    }
    ASSERT_EQ(name.size(), 254u);
    ASSERT_TRUE(qtn::BuildServiceQuery(name.c_str(), 1, q));
    // The 254-character name becomes 4 length octets, 251 letters and the final zero: 256 octets.
    EXPECT_EQ(q.size(), 12u + 256u + 4u);
    EXPECT_FALSE(qtn::BuildServiceQuery((name + "a").c_str(), 1, q));
}

TEST(ServiceQuery, DecodeRefusesShortOrBadQueries) {
    std::vector<uint8_t> q;
    ASSERT_TRUE(qtn::BuildServiceQuery("_chronex._tcp.local", 7, q));
    // Every proper prefix of a valid query is refused.
    for (size_t cut = 0; cut < q.size(); ++cut) {
        const Bytes prefix(q.begin(), q.begin() + cut);
        qtn::DnsQuery d;
        EXPECT_FALSE(qtn::DecodeDnsQuery(prefix.data(), prefix.size(), d)) << cut;
    }
    // QDCOUNT 65535 with one question present: refused, and no more than the cap is kept.
    q[4] = q[5] = 0xFF;
    qtn::DnsQuery d;
    EXPECT_FALSE(qtn::DecodeDnsQuery(q.data(), q.size(), d));
    EXPECT_TRUE(qtn::DecodeDnsQuery(q.data(), q.size(), d, 1));
    EXPECT_EQ(d.questions.size(), 1u);
}

TEST(ChangeToDnsnameFormat, WritesLabelsAndNoFinalZero) {
    struct Case {
        const char* name;
        Bytes wire;
    } cases[] = {
        {"_chronex._tcp.local", Concat({{8}, Text("_chronex"), {4}, Text("_tcp"), {5}, Text("local")})},
        {"a", {1, 'a'}},
        {"a.b.", {1, 'a', 1, 'b', 0}},  // the trailing dot gives an empty label
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer has room for the dot the function appends to the name in place.
        char name[256] = {};
        std::strcpy(name, c.name);
        unsigned char dest[300];
        // Prefilling with 0xAA shows which octets the call wrote.
        std::memset(dest, 0xAA, sizeof dest);
        change_to_dnsname_format(dest, name);
        EXPECT_EQ(std::string(name), std::string(c.name) + ".");
        EXPECT_EQ(Bytes(dest, dest + c.wire.size()), c.wire);
        EXPECT_EQ(dest[c.wire.size()], 0xAA) << "nothing is written after the last label";
    }
}

// ---- The result table ----

TEST(ServiceMemory, AllocateEmptyEntriesAndFreeEveryTxt) {
    QTN_SERVICE_RESULT result{nullptr, 0, 0};
    // With max_entries 0 nothing is allocated and 0 is returned; a null result also returns 0.
    EXPECT_EQ(malloc_qtn_service_memory(&result), 0);
    EXPECT_EQ(result.entries, nullptr);
    EXPECT_EQ(malloc_qtn_service_memory(nullptr), 0);

    result.max_entries = 3;
    ASSERT_EQ(malloc_qtn_service_memory(&result), 1);
    ASSERT_NE(result.entries, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(result.entries[i].ipv4, "");
        EXPECT_STREQ(result.entries[i].ipv6, "");
        EXPECT_EQ(result.entries[i].txt, nullptr);
        EXPECT_FALSE(qtn::IsServiceEntryFilled(result.entries[i]));
    }
    // TXT in an entry past `count` is released as well (a leak shows under ASan).
    qtn::DnsReply r;
    r.hasTxt = true;
    r.txt = "x";
    ASSERT_TRUE(qtn::ApplyDnsReply(r, &result.entries[2]));
    free_qtn_service_memory(&result);
    EXPECT_EQ(result.entries, nullptr);
    free_qtn_service_memory(&result);  // a second free is harmless
}

TEST(AddressText, FormatsEdgeValues) {
    const uint8_t v4[4] = {255, 0, 10, 1};
    // IPv4 octets are written in decimal without padding.
    EXPECT_EQ(qtn::FormatIpv4(v4), "255.0.10.1");
    uint8_t v6[16];
    for (int i = 0; i < 16; ++i) v6[i] = uint8_t(0xF0 + i);
    const std::string t = qtn::FormatIpv6(v6);
    EXPECT_EQ(t, "f0f1:f2f3:f4f5:f6f7:f8f9:fafb:fcfd:feff");
    // Eight groups of four hex digits and seven colons make 39 characters.
    EXPECT_EQ(t.size(), 39u);
}

}  // namespace
