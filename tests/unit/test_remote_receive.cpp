// Receiving front-panel packets: cipher texts cut out of a TCP stream however it arrives,
// replies of one cipher text per read understood as a whole read always was, and what
// each decrypted packet means to the client.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "qtnlib/qtn_network_packet.h"
#include "qtnlib/qtn_openssl.h"
#include "remote/remote_receive.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Utf8Locale : public ::testing::Environment {
public:
    // setlocale returns null when the C.UTF-8 locale is missing. The environment then fails its
    // setup instead of running every test under another locale.
    void SetUp() override { ASSERT_NE(nullptr, std::setlocale(LC_ALL, "C.UTF-8")); }
};
const auto* const g_locale = ::testing::AddGlobalTestEnvironment(new Utf8Locale);

// The key text of "Fjordlux": its MD5 digest in lowercase hexadecimal, computed here with
// OpenSSL directly rather than through the library under test.
wxString KeyText(const std::string& password) {
    // MD5 fills 16 of these bytes, which become 32 hex characters, the same count as the 32 key
    // bytes Seal uses.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest is one-shot and returns 1 on success.
    EXPECT_EQ(1, EVP_Digest(password.data(), password.size(), digest, &size, EVP_md5(), nullptr));
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < size; ++i) {
        // Two hex digits plus the terminating NUL fit the three-byte buffer.
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return wxString::FromAscii(hex.c_str());
}

const wxString& Key() {
    // A static local, computed once on first use.
    static const wxString key = KeyText("Fjordlux");
    return key;
}

// A packet laid out by hand: header, then the payload bytes.
Bytes Packet(uint8_t type, uint32_t session, uint8_t status, const std::string& payload, int lengthField = -1) {
    // The length field defaults to 8 plus the payload size. Passing lengthField writes a different
    // value into the header while the bytes stay the same.
    const size_t length = lengthField >= 0 ? size_t(lengthField) : 8 + payload.size();
    Bytes p(8 + payload.size());
    p[0] = type;
    // Byte 0 is the type, bytes 1 to 4 the session in little-endian order, byte 5 the status and
    // bytes 6 and 7 the length, low byte first. Session 0x5F000001 becomes 01 00 00 5F.
    for (int i = 0; i < 4; ++i) p[1 + i] = uint8_t(session >> (8 * i));
    p[5] = status;
    p[6] = uint8_t(length);
    p[7] = uint8_t(length >> 8);
    std::copy(payload.begin(), payload.end(), p.begin() + 8);
    return p;
}

// AES-256-CBC with a zero IV and the key text's 32 ASCII bytes, through EVP directly.
Bytes Seal(const Bytes& plain, const wxString& keyText = Key()) {
    const std::string key = keyText.ToStdString();
    unsigned char keyBytes[32] = {};
    // The key bytes are the ASCII of the key text, zero-filled if it is shorter than 32.
    std::memcpy(keyBytes, key.data(), std::min<size_t>(32, key.size()));
    const unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // EVP adds padding by default, so there is room for one extra block. The output is trimmed to
    // n+m bytes, a multiple of 16.
    Bytes out(plain.size() + 16);
    int n = 0, m = 0;
    EXPECT_EQ(1, EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, keyBytes, iv));
    EXPECT_EQ(1, EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), int(plain.size())));
    EXPECT_EQ(1, EVP_EncryptFinal_ex(ctx, out.data() + n, &m));
    EVP_CIPHER_CTX_free(ctx);
    out.resize(size_t(n + m));
    return out;
}

// What a single read of these bytes was taken as: one cipher text, whole.
bool DecryptWholeRead(const Bytes& read, Bytes& plain) {
    // Decrypts with the library's own cipher wrapper, using the same key and algorithm. A null
    // result means the read does not decrypt. This gives the outcome the assembler must match.
    const qtnOpenSSL cipher(Key(), wxEmptyString, EVP_aes_256_cbc());
    qtnEncryptionDataPtr p(cipher.DecryptData(read.data(), int(read.size())));
    if (!p) return false;
    plain.assign(p->data, p->data + p->length);
    return true;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Everything the assembler gives for the appended bytes, flushing what is overdue.
struct Drained {
    std::vector<qtn::qtnReceivedPacket> packets;
    size_t left = 0;
};
// Takes whole packets with Next until none is left. Only then, with flushOverdue set and the
// assembler overdue at now, is Flush asked for one more. The loop ends when neither yields, and
// the bytes still buffered are reported.
Drained Drain(qtn::qtnReceiveAssembler& a, int64_t now, bool flushOverdue = false) {
    Drained d;
    qtn::qtnReceivedPacket p;
    for (;;) {
        if (a.Next(Key(), p)) {
            d.packets.push_back(p);
            continue;
        }
        if (flushOverdue && a.Overdue(now) && a.Flush(Key(), p)) {
            d.packets.push_back(p);
            continue;
        }
        break;
    }
    d.left = a.Buffered();
    return d;
}

// The header plus 36 payload bytes makes 44 plain bytes, which seal to 48.
const Bytes kDisplay = Packet(NW_DISPLAY, 0x5F000001, 0, "Menu 1/4\n> Status with a longer line");
// Eight plain bytes, which seal to one 16-byte block; the attention packet's 9 bytes do too.
const Bytes kLogin = Packet(NW_LOGIN, 0x5F000001, 0, "");
const Bytes kAttention = Packet(NW_ATTENTION, 0x5F000001, 0, std::string(1, '\x01'));

}  // namespace

TEST(RemoteReceive, CipherTextLengthIsWholeBlocksWithPadding) {
    // Padding always adds at least one byte, so 15 still fits in 16 while 16 needs 32, and 255
    // needs 256.
    EXPECT_EQ(16u, qtn::CipherTextLength(8));
    EXPECT_EQ(16u, qtn::CipherTextLength(15));
    EXPECT_EQ(32u, qtn::CipherTextLength(16));
    EXPECT_EQ(256u, qtn::CipherTextLength(255));
    // The formula is checked against what EVP really produces.
    for (const Bytes& p : {kDisplay, kLogin, kAttention}) EXPECT_EQ(Seal(p).size(), qtn::CipherTextLength(p.size()));
}

// In CBC mode with a zero IV, the first plain block depends only on the first cipher block. So 16
// bytes alone yield the 8-byte header and 8 payload bytes.
TEST(RemoteReceive, FirstBlockAloneGivesTheHeader) {
    const Bytes sealed = Seal(kDisplay);
    ASSERT_GT(sealed.size(), 16u);
    uint8_t header[16];
    ASSERT_TRUE(qtn::DecryptFirstBlock(Key(), sealed.data(), sealed.size(), header));
    EXPECT_EQ(0, std::memcmp(header, kDisplay.data(), 16));
    // Fewer than 16 bytes, or an empty key, makes the call fail.
    EXPECT_FALSE(qtn::DecryptFirstBlock(Key(), sealed.data(), 15, header)) << "less than one block";
    EXPECT_FALSE(qtn::DecryptFirstBlock(wxEmptyString, sealed.data(), sealed.size(), header)) << "no key";
}

// Each packet, sealed alone and appended in one piece, comes out as exactly one PACKET with its
// exact bytes, leaving nothing buffered.
TEST(RemoteReceive, OneCipherTextPerReadGivesThePacket) {
    for (const Bytes& packet : {kDisplay, kLogin, kAttention}) {
        qtn::qtnReceiveAssembler a;
        const Bytes sealed = Seal(packet);
        a.Append(sealed.data(), sealed.size(), 0);
        const Drained d = Drain(a, 0);
        ASSERT_EQ(1u, d.packets.size());
        EXPECT_EQ(qtn::qtnReceivedPacket::PACKET, d.packets[0].kind);
        EXPECT_EQ(packet, d.packets[0].plain);
        EXPECT_EQ(0u, d.left);
    }
}

TEST(RemoteReceive, CipherTextSplitAtEveryPointIsPutTogether) {
    const Bytes sealed = Seal(kDisplay);
    ASSERT_EQ(48u, sealed.size());
    // Every cut from 1 to 47: nothing comes out until the 48 bytes are whole, and the first part
    // stays buffered byte for byte.
    for (size_t cut = 1; cut < sealed.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        qtn::qtnReceiveAssembler a;
        a.Append(sealed.data(), cut, 0);
        const Drained first = Drain(a, 10);
        EXPECT_TRUE(first.packets.empty()) << "nothing before the cipher text is whole";
        EXPECT_EQ(cut, first.left);
        a.Append(sealed.data() + cut, sealed.size() - cut, 20);
        const Drained second = Drain(a, 20);
        ASSERT_EQ(1u, second.packets.size());
        EXPECT_EQ(kDisplay, second.packets[0].plain);
        EXPECT_EQ(0u, second.left);
    }
}

TEST(RemoteReceive, MergedCipherTextsComeOutOneByOneInOrder) {
    // 16+48+16=80 bytes in one append must come back as three packets in their order.
    const Bytes stream = Concat({Seal(kLogin), Seal(kDisplay), Seal(kAttention)});
    qtn::qtnReceiveAssembler a;
    a.Append(stream.data(), stream.size(), 0);
    const Drained d = Drain(a, 0);
    ASSERT_EQ(3u, d.packets.size());
    EXPECT_EQ(kLogin, d.packets[0].plain);
    EXPECT_EQ(kDisplay, d.packets[1].plain);
    EXPECT_EQ(kAttention, d.packets[2].plain);
    EXPECT_EQ(0u, d.left);
}

TEST(RemoteReceive, AnyChunkingOfAStreamGivesTheSamePackets) {
    // A 247-byte payload makes a 255-byte packet and a 256-byte cipher text. The stream is
    // 16+48+16+256+48=384 bytes.
    const std::vector<Bytes> packets = {kLogin, kDisplay, kAttention, Packet(NW_DISPLAY, 7, 0, std::string(247, 'x')),
                                        kDisplay};
    Bytes stream;
    for (const Bytes& p : packets) {
        const Bytes s = Seal(p);
        stream.insert(stream.end(), s.begin(), s.end());
    }
    // The chunk sizes fall on and off the block and cipher-text boundaries.
    for (size_t chunk : {1u, 3u, 7u, 16u, 17u, 100u, 255u, 256u}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        qtn::qtnReceiveAssembler a;
        std::vector<Bytes> got;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            a.Append(stream.data() + at, std::min(chunk, stream.size() - at), 0);
            // Draining after every chunk makes packets come out as soon as their last byte
            // arrives.
            for (const auto& p : Drain(a, 0).packets) {
                EXPECT_EQ(qtn::qtnReceivedPacket::PACKET, p.kind);
                got.push_back(p.plain);
            }
        }
        EXPECT_EQ(packets, got);
        EXPECT_EQ(0u, a.Buffered());
    }
}

// A reply of exactly one cipher text per read, however wrong, ends as the whole read would:
// the same plain bytes when it decrypts, undecryptable when it does not. Some need the grace
// time because their length field promises bytes that never come.
TEST(RemoteReceive, OneReadShapeIsUnderstoodAsAWholeRead) {
    struct Case {
        const char* name;
        Bytes read;
        bool waits;  // the length field alone cannot tell that the read is complete
    };
    // Two whole blocks filled by a formula, with no valid cipher text intended.
    Bytes garbage(32);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 97 + 13);
    // Only the cases marked as waiting need the grace time. For example, a length of 200 promises
    // 208 cipher bytes while only 16 arrived, and a single byte cannot even give a header.
    const std::vector<Case> cases = {
        {"display", Seal(kDisplay), false},
        {"length field 0", Seal(Packet(NW_DISPLAY, 1, 0, "abc", 0)), false},
        {"length field 7", Seal(Packet(NW_DISPLAY, 1, 0, "abc", 7)), false},
        {"length field beyond the bytes, within a device packet", Seal(Packet(NW_DISPLAY, 1, 0, "abc", 200)), true},
        {"length field 255 on a 16-byte cipher text", Seal(Packet(NW_DISPLAY, 1, 0, "", 255)), true},
        {"length field beyond what a device may send", Seal(Packet(NW_DISPLAY, 1, 0, "abc", 4000)), false},
        {"length field shorter than the bytes", Seal(Packet(NW_DISPLAY, 1, 0, std::string(20, 'y'), 9)), false},
        {"wrong key", Seal(kDisplay, KeyText("other")), false},
        {"garbage", garbage, false},
        {"one byte", Bytes{0x42}, true},
        {"not whole blocks", Bytes(20, 0x11), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes expected;
        const bool decrypts = DecryptWholeRead(c.read, expected);
        qtn::qtnReceiveAssembler a;
        // The bytes arrive at time 1000, so the grace time is counted from there.
        a.Append(c.read.data(), c.read.size(), 1000);
        Drained d = Drain(a, 1000);
        if (c.waits) {
            EXPECT_TRUE(d.packets.empty());
            // The assembler becomes overdue exactly at the grace time after the first byte, not a
            // millisecond before.
            EXPECT_FALSE(a.Overdue(1000 + qtn::REMOTE_REASSEMBLY_GRACE_MS - 1));
            EXPECT_TRUE(a.Overdue(1000 + qtn::REMOTE_REASSEMBLY_GRACE_MS));
            d = Drain(a, 1000 + qtn::REMOTE_REASSEMBLY_GRACE_MS, true);
        }
        // Every read ends with at least one result and an empty buffer, whether or not it had to
        // wait.
        ASSERT_FALSE(d.packets.empty());
        EXPECT_EQ(0u, d.left);
        if (decrypts) {
            ASSERT_EQ(1u, d.packets.size());
            EXPECT_EQ(qtn::qtnReceivedPacket::PACKET, d.packets[0].kind);
            EXPECT_EQ(expected, d.packets[0].plain);
        } else {
            // When the whole read does not decrypt, the last result is UNDECRYPTABLE; results
            // before it are not checked.
            EXPECT_EQ(qtn::qtnReceivedPacket::UNDECRYPTABLE, d.packets.back().kind);
        }
    }
}

TEST(RemoteReceive, MalformedPacketDoesNotHideTheNextOne) {
    // Three payload bytes make 11 plain bytes and a 16-byte cipher text, but the header claims 3,
    // below the header's own size.
    const Bytes lying = Seal(Packet(NW_DISPLAY, 1, 0, "abc", 3));
    const Bytes stream = Concat({lying, Seal(kDisplay)});
    qtn::qtnReceiveAssembler a;
    a.Append(stream.data(), stream.size(), 0);
    const Drained d = Drain(a, 0);
    // The lying packet still comes out as its own cipher text and is classified MALFORMED, and the
    // packet after it is intact.
    ASSERT_EQ(2u, d.packets.size());
    EXPECT_EQ(qtn::qtnRemotePacket::MALFORMED,
              qtn::ClassifyRemotePacket(d.packets[0].plain.data(), d.packets[0].plain.size()).kind);
    EXPECT_EQ(kDisplay, d.packets[1].plain);
}

TEST(RemoteReceive, LyingLengthThenGoodPacketIsSortedOutAtTheGraceTime) {
    // The first length field promises 208 bytes of cipher text; the next packet arrives
    // before the grace time and must still come out whole.
    const Bytes stream = Concat({Seal(Packet(NW_DISPLAY, 1, 0, "abc", 200)), Seal(kAttention)});
    qtn::qtnReceiveAssembler a;
    // The second append at 300 does not restart the grace time counted from the first byte at 0.
    a.Append(stream.data(), 16, 0);
    a.Append(stream.data() + 16, stream.size() - 16, 300);
    EXPECT_TRUE(Drain(a, 300).packets.empty());
    EXPECT_FALSE(a.Overdue(qtn::REMOTE_REASSEMBLY_GRACE_MS - 1)) << "counted from the first byte waiting";
    // At the grace time, the flush splits the buffer back into the two cipher texts.
    const Drained d = Drain(a, qtn::REMOTE_REASSEMBLY_GRACE_MS, true);
    ASSERT_EQ(2u, d.packets.size());
    EXPECT_EQ(qtn::qtnRemotePacket::MALFORMED,
              qtn::ClassifyRemotePacket(d.packets[0].plain.data(), d.packets[0].plain.size()).kind);
    EXPECT_EQ(kAttention, d.packets[1].plain);
}

TEST(RemoteReceive, UndecryptableBytesDropTheBufferAndTheStreamGoesOn) {
    Bytes garbage(32, 0);
    // Two blocks from an XOR formula that are not expected to decrypt.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(0xA5 ^ (i * 29));
    qtn::qtnReceiveAssembler a;
    a.Append(garbage.data(), garbage.size(), 0);
    // The buffer is dropped with one UNDECRYPTABLE result, and the next cipher text is read
    // normally.
    const Drained d = Drain(a, 0, true);
    ASSERT_EQ(1u, d.packets.size());
    EXPECT_EQ(qtn::qtnReceivedPacket::UNDECRYPTABLE, d.packets[0].kind);
    EXPECT_EQ(0u, a.Buffered());
    const Bytes next = Seal(kDisplay);
    a.Append(next.data(), next.size(), 5);
    const Drained after = Drain(a, 5);
    ASSERT_EQ(1u, after.packets.size());
    EXPECT_EQ(kDisplay, after.packets[0].plain);
}

TEST(RemoteReceive, KeyTextChosenPerPacket) {
    // Before the login answer and after it the key may come from different places; each
    // call decrypts with the key it is given.
    const Bytes stream = Concat({Seal(kLogin), Seal(kDisplay)});
    qtn::qtnReceiveAssembler a;
    a.Append(stream.data(), stream.size(), 0);
    qtn::qtnReceivedPacket p;
    ASSERT_TRUE(a.Next(Key(), p));
    EXPECT_EQ(kLogin, p.plain);
    // With the wrong key, the display packet comes back UNDECRYPTABLE and its bytes are dropped
    // rather than kept for another try.
    ASSERT_TRUE(a.Next(KeyText("another"), p));
    EXPECT_EQ(qtn::qtnReceivedPacket::UNDECRYPTABLE, p.kind);
    EXPECT_EQ(0u, a.Buffered());
}

TEST(RemoteReceive, OverdueOnlyWithBytesWaiting) {
    qtn::qtnReceiveAssembler a;
    // An empty assembler is never overdue, and Flush yields nothing.
    EXPECT_FALSE(a.Overdue(1000000));
    qtn::qtnReceivedPacket p;
    EXPECT_FALSE(a.Flush(Key(), p));
    const Bytes sealed = Seal(kDisplay);
    // Ten bytes at time 100 start the grace time. The append at 5000 does not restart it, and once
    // Next has taken the packet nothing is overdue.
    a.Append(sealed.data(), 10, 100);
    EXPECT_FALSE(a.Overdue(100 + qtn::REMOTE_REASSEMBLY_GRACE_MS - 1));
    EXPECT_TRUE(a.Overdue(100 + qtn::REMOTE_REASSEMBLY_GRACE_MS));
    a.Append(sealed.data() + 10, sealed.size() - 10, 5000);
    ASSERT_TRUE(a.Next(Key(), p));
    EXPECT_FALSE(a.Overdue(100000)) << "nothing left";
}

// ---------------------------------------------------------------------------------------

TEST(RemotePacketMeaning, EachTypeAsTheClientReadsIt) {
    struct Case {
        const char* name;
        Bytes plain;
        qtn::qtnRemotePacket::Kind kind;
        uint32_t session;
        uint8_t status;
        uint8_t payload;
        std::wstring text;
    };
    // Error packets carry their status and text, and a login answer its session. Display bytes map
    // one to one onto characters (0xB0 becomes U+00B0). An attention packet exposes its first
    // payload byte. Key packets and unknown types are UNKNOWN but keep the session and status.
    // Malformed packets report zeros.
    const std::vector<Case> cases = {
        {"error 3", Packet(NW_ERROR, 0, 3, "expired"), qtn::qtnRemotePacket::ERROR, 0, 3, 0, L"expired"},
        {"error without text", Packet(NW_ERROR, 0, 1, ""), qtn::qtnRemotePacket::ERROR, 0, 1, 0, L""},
        {"login answer", Packet(NW_LOGIN, 1700000000, 0, ""), qtn::qtnRemotePacket::LOGIN, 1700000000, 0, 0, L""},
        {"display, one character per byte", Packet(NW_DISPLAY, 9, 0, "23\xB0" "C"), qtn::qtnRemotePacket::DISPLAY, 9, 0,
         0, L"23\u00B0C"},
        {"attention answer", Packet(NW_ATTENTION, 9, 1, std::string(1, '\x02')), qtn::qtnRemotePacket::ATTENTION, 9, 1,
         2, L""},
        {"key packet from the device", Packet(NW_KEYCODE, 9, 0, std::string(1, '\x04')), qtn::qtnRemotePacket::UNKNOWN,
         9, 0, 0, L""},
        {"type 99", Packet(99, 9, 0, ""), qtn::qtnRemotePacket::UNKNOWN, 9, 0, 0, L""},
        {"attention without its byte", Packet(NW_ATTENTION, 9, 0, ""), qtn::qtnRemotePacket::MALFORMED, 0, 0, 0, L""},
        {"length below 8", Packet(NW_DISPLAY, 9, 0, "x", 5), qtn::qtnRemotePacket::MALFORMED, 0, 0, 0, L""},
        {"length beyond the bytes", Packet(NW_DISPLAY, 9, 0, "x", 10), qtn::qtnRemotePacket::MALFORMED, 0, 0, 0, L""},
        {"header cut short", Bytes{30, 1, 0}, qtn::qtnRemotePacket::MALFORMED, 0, 0, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qtn::qtnRemotePacket p = qtn::ClassifyRemotePacket(c.plain.data(), c.plain.size());
        EXPECT_EQ(c.kind, p.kind);
        EXPECT_EQ(c.session, p.sessionId);
        EXPECT_EQ(c.status, p.status);
        EXPECT_EQ(c.payload, p.payload);
        // The text is compared as a wide string, so each character must match exactly.
        EXPECT_EQ(c.text, p.text.ToStdWstring());
    }
}

TEST(RemotePacketMeaning, DisplayTextEndsAtItsLengthField) {
    // The length field of 13 is 8 plus the five bytes of "shown", so the byte appended after it is
    // not part of the text.
    Bytes plain = Packet(NW_DISPLAY, 9, 0, "shown", 13);
    plain.push_back('!');  // a byte after the packet's own length is not part of it
    const qtn::qtnRemotePacket p = qtn::ClassifyRemotePacket(plain.data(), plain.size());
    EXPECT_EQ(qtn::qtnRemotePacket::DISPLAY, p.kind);
    EXPECT_EQ("shown", p.text);
}
