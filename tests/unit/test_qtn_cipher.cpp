// Packet cipher and digests: sizes and round trips, refusal of partial blocks, key and IV
// from text, digests against published vectors, and cipher text computed outside this code.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "qtnlib/qtn_network_packet.h"
#include "qtnlib/qtn_openssl.h"

namespace {

using Bytes = std::vector<unsigned char>;

class Utf8Locale : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_NE(nullptr, std::setlocale(LC_ALL, "C.UTF-8")); }
};
const auto* const g_locale = ::testing::AddGlobalTestEnvironment(new Utf8Locale);

// Key text of the default encryption password, from outside this code:
//   printf %s Fjordlux | md5sum
const char kFjordluxKeyText[] = "afd9b5db10d0c929cd7a09e5bb80a1f6";

Bytes Of(const qtnEncryptionData* data) {
    return data ? Bytes(data->data, data->data + data->length) : Bytes();
}

Bytes Sequence(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 1);
    return b;
}

// Every test leaves as many records allocated as it found.
class Cipher : public ::testing::Test {
protected:
    void SetUp() override { m_liveBefore = qtnOpenSSL::LiveRecordCount(); }
    void TearDown() override { EXPECT_EQ(m_liveBefore, qtnOpenSSL::LiveRecordCount()) << "records leaked"; }

    qtnOpenSSL Protocol() const { return qtnOpenSSL(kFjordluxKeyText, wxEmptyString, EVP_aes_256_cbc()); }

    long m_liveBefore = 0;
};

// ---------------------------------------------------------------------------------------
// Known-answer cipher text

TEST_F(Cipher, KeyTextOfTheDefaultPassword) {
    EXPECT_EQ(kFjordluxKeyText, qtnOpenSSLwxString::StringToDigeststring("Fjordlux", DIGEST_MD5));
}

TEST_F(Cipher, KnownAnswerUnderTheDefaultPasswordKeyText) {
    // Key bytes are the 32 ASCII characters of the key text; the IV is 16 zero bytes.
    //   K=$(printf %s afd9b5db10d0c929cd7a09e5bb80a1f6 | xxd -p -c 64)
    // Key packet, cursor down, session 1:
    //   printf '\x14\x01\x00\x00\x00\x00\x09\x00\x08' |
    //     openssl enc -aes-256-cbc -K $K -iv 00000000000000000000000000000000 -nosalt | xxd -i
    const Bytes keyPacketCipher = {0xf1, 0xc7, 0x49, 0x18, 0x32, 0x25, 0x14, 0x68,
                                   0xfb, 0xc9, 0x32, 0xfa, 0x52, 0xe5, 0x1c, 0xdf};
    // Display packet "12:00:00", session 1 (16 bytes, so a whole block of padding follows):
    //   printf '\x1e\x01\x00\x00\x00\x00\x10\x0012:00:00' | openssl enc ... (as above) | xxd -i
    const Bytes displayCipher = {0xe6, 0xd7, 0x3b, 0x3f, 0xe1, 0x81, 0xcf, 0x82, 0xbd, 0x48, 0x51,
                                 0x10, 0x7a, 0x37, 0x22, 0x21, 0xf2, 0x4b, 0x75, 0xf3, 0xd5, 0x4c,
                                 0xfb, 0x03, 0x9c, 0x57, 0x50, 0x0e, 0x12, 0xda, 0x04, 0x6c};

    // The packet as the client builds it, under the key text as the client makes it.
    qtnNetworkPacketCommunication key;
    key = static_cast<char>(NW_KEY_DOWN);
    key.m_type = NW_KEYCODE;
    key.m_sessionId = 1;
    ASSERT_NE(nullptr, key.CreatePacket());
    qtnOpenSSL cipher(qtnOpenSSLwxString::StringToDigeststring("Fjordlux", DIGEST_MD5), wxEmptyString,
                      EVP_aes_256_cbc());
    qtnEncryptionDataPtr sent(cipher.EncryptData(key.GetPacket(), key.GetPacketLen()));
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->encrypted);
    EXPECT_EQ(keyPacketCipher, Of(sent.get()));

    // The other way: what a device sends decrypts and parses.
    qtnEncryptionDataPtr plain(cipher.DecryptData(displayCipher.data(), int(displayCipher.size())));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->encrypted);
    qtnNetworkPacketCommunication display(plain->data, size_t(plain->length));
    EXPECT_FALSE(display.IsMalformed());
    EXPECT_EQ(NW_DISPLAY, display.m_type);
    EXPECT_EQ("12:00:00", display.m_text);
}

// ---------------------------------------------------------------------------------------
// Sizes, round trips and refusals

TEST_F(Cipher, EncryptionSizesAndRoundTrips) {
    const struct {
        int plain;
        int cipher;
    } cases[] = {{1, 16}, {9, 16}, {15, 16}, {16, 32}, {17, 32}, {255, 256}, {256, 272}};
    const qtnOpenSSL cipher = Protocol();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        const Bytes input = Sequence(size_t(c.plain));
        qtnEncryptionDataPtr encrypted(cipher.EncryptData(input.data(), c.plain));
        ASSERT_TRUE(encrypted);
        EXPECT_EQ(c.cipher, encrypted->length);
        EXPECT_TRUE(encrypted->encrypted);

        qtnEncryptionDataPtr raw(cipher.DecryptData(encrypted->data, encrypted->length));
        ASSERT_TRUE(raw);
        EXPECT_EQ(input, Of(raw.get()));
        EXPECT_FALSE(raw->encrypted);

        // The record form takes the record over.
        qtnEncryptionDataPtr viaRecord(cipher.DecryptData(encrypted.release()));
        ASSERT_TRUE(viaRecord);
        EXPECT_EQ(input, Of(viaRecord.get()));
    }
}

TEST_F(Cipher, PartialBlocksAreRefusedBeforeAnyCipherCall) {
    const qtnOpenSSL cipher = Protocol();
    const Bytes hundred = Sequence(100);
    for (int count : {100, 1, 15, 17, 31}) {
        SCOPED_TRACE(count);
        const long live = qtnOpenSSL::LiveRecordCount();
        const unsigned long runs = qtnOpenSSL::CipherRunCount();
        qtnEncryptionData* record = qtnOpenSSL::CreateEncryptionData(count);
        ASSERT_NE(nullptr, record);
        std::memcpy(record->data, hundred.data(), size_t(count));
        record->encrypted = true;
        EXPECT_EQ(nullptr, cipher.DecryptData(record));  // releases the record
        EXPECT_EQ(nullptr, cipher.DecryptData(hundred.data(), count));
        EXPECT_EQ(runs, qtnOpenSSL::CipherRunCount()) << "a cipher was set up";
        EXPECT_EQ(live, qtnOpenSSL::LiveRecordCount()) << "the input record was not released";
    }
}

TEST_F(Cipher, WrongKeyFailsAndReleasesEverything) {
    const qtnOpenSSL right = Protocol();
    const qtnOpenSSL wrong(qtnOpenSSLwxString::StringToDigeststring("not the password", DIGEST_MD5),
                           wxEmptyString, EVP_aes_256_cbc());
    const Bytes packet = Sequence(40);
    // A wrong key passes the padding check about once in 256 keys; these two do not.
    qtnEncryptionDataPtr encrypted(right.EncryptData(packet.data(), int(packet.size())));
    ASSERT_TRUE(encrypted);
    const long live = qtnOpenSSL::LiveRecordCount();
    EXPECT_EQ(nullptr, wrong.DecryptData(encrypted.release()));
    EXPECT_EQ(live - 1, qtnOpenSSL::LiveRecordCount());
}

TEST_F(Cipher, NothingToDoGivesNone) {
    const qtnOpenSSL cipher = Protocol();
    const unsigned char byte = 1;
    EXPECT_EQ(nullptr, cipher.EncryptData(nullptr, 5));
    EXPECT_EQ(nullptr, cipher.EncryptData(&byte, 0));
    EXPECT_EQ(nullptr, cipher.EncryptData(&byte, -1));
    EXPECT_EQ(nullptr, cipher.DecryptData(&byte, 0));
    EXPECT_EQ(nullptr, cipher.DecryptData(static_cast<const qtnEncryptionData*>(nullptr)));

    // Without a key (or a cipher) nothing is encrypted.
    const qtnOpenSSL noKey(wxEmptyString, wxEmptyString, EVP_aes_256_cbc());
    EXPECT_EQ(nullptr, noKey.EncryptData(&byte, 1));
    const qtnOpenSSL nothing;
    EXPECT_EQ(nullptr, nothing.EncryptData(&byte, 1));
    qtnEncryptionData* record = qtnOpenSSL::CreateEncryptionData(16);
    record->encrypted = true;
    EXPECT_EQ(nullptr, noKey.DecryptData(record));  // released all the same
}

// ---------------------------------------------------------------------------------------
// Key and IV from text

TEST_F(Cipher, KeyAndVectorFromText) {
    const std::string forty = "0123456789abcdefghijABCDEFGHIJ0123456789";
    qtnOpenSSL cipher;
    cipher.SetCipherFunction(EVP_aes_256_cbc());
    EXPECT_EQ(nullptr, cipher.GetKey());

    ASSERT_TRUE(cipher.SetKey(forty));
    ASSERT_EQ(32, cipher.GetKeyLength());
    EXPECT_EQ(forty.substr(0, 32), std::string(reinterpret_cast<const char*>(cipher.GetKey()), 32));

    ASSERT_TRUE(cipher.SetKey("short"));
    Bytes expected(32, 0);
    std::memcpy(expected.data(), "short", 5);
    EXPECT_EQ(expected, Bytes(cipher.GetKey(), cipher.GetKey() + 32));

    EXPECT_FALSE(cipher.SetKey(wxEmptyString));
    EXPECT_EQ(expected, Bytes(cipher.GetKey(), cipher.GetKey() + 32)) << "empty text changed the key";

    ASSERT_TRUE(cipher.SetVector(forty));
    ASSERT_EQ(16, cipher.GetVectorLength());
    EXPECT_EQ(forty.substr(0, 16), std::string(reinterpret_cast<const char*>(cipher.GetVector()), 16));

    // Key and IV lengths come from the cipher: without one there is nothing to fill.
    qtnOpenSSL noCipher;
    EXPECT_FALSE(noCipher.SetKey("key"));
    EXPECT_EQ(nullptr, noCipher.GetKey());
}

TEST_F(Cipher, EmptyVectorTextLeavesNoVector) {
    // Without an IV the cipher runs with 16 zero bytes: the known answer above was made with
    // "-iv 00000000000000000000000000000000".
    const qtnOpenSSL noVector = Protocol();
    EXPECT_EQ(nullptr, noVector.GetVector());

    qtnOpenSSL withVector(kFjordluxKeyText, "IV", EVP_aes_256_cbc());
    ASSERT_NE(nullptr, withVector.GetVector());
    EXPECT_FALSE(withVector.SetVector(wxEmptyString));
    EXPECT_EQ(std::string("IV") + std::string(14, '\0'),
              std::string(reinterpret_cast<const char*>(withVector.GetVector()), 16));

    const Bytes packet = Sequence(9);
    qtnEncryptionDataPtr a(noVector.EncryptData(packet.data(), 9));
    qtnEncryptionDataPtr b(withVector.EncryptData(packet.data(), 9));
    ASSERT_TRUE(a && b);
    EXPECT_NE(Of(a.get()), Of(b.get())) << "the IV was ignored";
}

TEST_F(Cipher, TwoObjectsWithTheSameKeyTextAgree) {
    const qtnOpenSSL first = Protocol();
    const qtnOpenSSL second = Protocol();
    const Bytes packet = Sequence(30);
    qtnEncryptionDataPtr a(first.EncryptData(packet.data(), 30));
    qtnEncryptionDataPtr b(second.EncryptData(packet.data(), 30));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Of(a.get()), Of(b.get()));
    qtnEncryptionDataPtr back(second.DecryptData(a->data, a->length));
    ASSERT_TRUE(back);
    EXPECT_EQ(packet, Of(back.get()));
}

// ---------------------------------------------------------------------------------------
// Digests

TEST_F(Cipher, DigestTextsMatchPublishedVectors) {
    const struct {
        qtnDigest digest;
        const char* text;
        const char* hex;
    } cases[] = {
        // RFC 1321, appendix A.5
        {DIGEST_MD5, "a", "0cc175b9c0f1b6a831c399e269772661"},
        {DIGEST_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {DIGEST_MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {DIGEST_MD5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {DIGEST_MD5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // FIPS 180 examples
        {DIGEST_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {DIGEST_SHA1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.hex, qtnOpenSSLwxString::StringToDigeststring(c.text, c.digest));
    }
}

TEST_F(Cipher, DigestRecords) {
    // RFC 1321: the digest of no bytes at all.
    qtnEncryptionDataPtr empty(qtnOpenSSL::Digest(reinterpret_cast<const unsigned char*>(""), 0, DIGEST_MD5));
    ASSERT_TRUE(empty);
    EXPECT_EQ(16, empty->length);
    EXPECT_TRUE(empty->encrypted);
    EXPECT_EQ((Bytes{0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04, 0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8,
                     0x42, 0x7e}),
              Of(empty.get()));

    qtnEncryptionDataPtr sha1(qtnOpenSSL::Digest(reinterpret_cast<const unsigned char*>("abc"), 3, DIGEST_SHA1));
    ASSERT_TRUE(sha1);
    EXPECT_EQ(20, sha1->length);
}

TEST_F(Cipher, MissingDigestsGiveEmptyResults) {
    EXPECT_EQ("", qtnOpenSSLwxString::StringToDigeststring(wxEmptyString, DIGEST_MD5));
    // Not in OpenSSL 3's default provider.
    for (qtnDigest d : {DIGEST_MD2, DIGEST_SHA, DIGEST_MDC2}) {
        SCOPED_TRACE(DIGEST_NAMES[d]);
        EXPECT_EQ("", qtnOpenSSLwxString::StringToDigeststring("abc", d));
        EXPECT_EQ(nullptr, qtnOpenSSL::Digest(reinterpret_cast<const unsigned char*>("abc"), 3, d));
    }
    // Out of the table.
    EXPECT_EQ("", qtnOpenSSLwxString::StringToDigeststring("abc", static_cast<qtnDigest>(6)));
    EXPECT_EQ("", qtnOpenSSLwxString::StringToDigeststring("abc", static_cast<qtnDigest>(-1)));
    // Present in some builds only; when present it must be right.
    //   printf abc | openssl dgst -ripemd160
    const wxString ripemd = qtnOpenSSLwxString::StringToDigeststring("abc", DIGEST_RIPEMD160);
    if (!ripemd.empty()) {
        EXPECT_EQ("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", ripemd);
    }
}

TEST_F(Cipher, NonAsciiTextIsDigestedWhole) {
    // Every byte of the UTF-8 form, not as many bytes as the text has characters:
    //   printf 'Fj\xc3\xb6rdlux' | md5sum
    EXPECT_EQ("5959cbf8f8a177faa7ddcabd60823191",
              qtnOpenSSLwxString::StringToDigeststring(wxString::FromUTF8("Fj\xC3\xB6rdlux"), DIGEST_MD5));
}

// ---------------------------------------------------------------------------------------
// Records and text forms

TEST_F(Cipher, RecordsAreCreatedCopiedAndFreed) {
    EXPECT_EQ(nullptr, qtnOpenSSL::CreateEncryptionData(0));
    EXPECT_EQ(nullptr, qtnOpenSSL::CreateEncryptionData(-5));
    qtnOpenSSL::FreeEncryptionData(nullptr);

    qtnEncryptionDataPtr record(qtnOpenSSL::CreateEncryptionData(8));
    ASSERT_TRUE(record);
    EXPECT_EQ(8, record->length);
    EXPECT_FALSE(record->encrypted);
    EXPECT_EQ(Bytes(8, 0), Of(record.get()));

    record->data[0] = 42;
    record->length = 3;
    record->encrypted = true;
    qtnEncryptionDataPtr copy(qtnOpenSSL::CopyEncryptionData(record.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(record->data, copy->data);
    EXPECT_EQ((Bytes{42, 0, 0}), Of(copy.get()));
    EXPECT_TRUE(copy->encrypted);

    record->length = 0;
    EXPECT_EQ(nullptr, qtnOpenSSL::CopyEncryptionData(record.get()));
    EXPECT_EQ(nullptr, qtnOpenSSL::CopyEncryptionData(nullptr));
}

TEST_F(Cipher, TextForms) {
    const qtnOpenSSLwxString cipher(kFjordluxKeyText, wxEmptyString, EVP_aes_256_cbc());
    EXPECT_EQ(nullptr, cipher.EncryptDataFromString(wxEmptyString));

    // Encrypted as UTF-8, read back one character per byte.
    qtnEncryptionData* encrypted = cipher.EncryptDataFromString(wxString::FromUTF8("\xC2\xB0" "C"));
    ASSERT_NE(nullptr, encrypted);
    const wxString raw = cipher.DecryptRawDataToString(encrypted->data, (unsigned long)encrypted->length);
    EXPECT_EQ(wxString::FromUTF8("\xC3\x82\xC2\xB0" "C"), raw);  // 0xC2 0xB0 'C' as Latin-1
    EXPECT_EQ(raw, cipher.DecryptDataToString(encrypted));        // takes the record over

    // A record that holds plain text stays with the caller.
    qtnEncryptionData* plain = qtnOpenSSL::CreateEncryptionData(16);
    const long live = qtnOpenSSL::LiveRecordCount();
    EXPECT_EQ("", cipher.DecryptDataToString(plain));
    EXPECT_EQ(live, qtnOpenSSL::LiveRecordCount());
    qtnOpenSSL::FreeEncryptionData(plain);

    EXPECT_EQ("", cipher.DecryptDataToString(nullptr));
    EXPECT_EQ("", cipher.DecryptRawDataToString(nullptr, 16));
    const Bytes garbage = Sequence(20);
    EXPECT_EQ("", cipher.DecryptRawDataToString(garbage.data(), 20));
}

TEST_F(Cipher, ChangingTheCipherDropsKeyAndVector) {
    qtnOpenSSL cipher(kFjordluxKeyText, "iv", EVP_aes_256_cbc());
    ASSERT_NE(nullptr, cipher.GetKey());
    cipher.SetCipherFunction(EVP_aes_256_cbc());  // same cipher: kept
    EXPECT_NE(nullptr, cipher.GetKey());
    cipher.SetCipherFunction(EVP_aes_128_cbc());
    EXPECT_EQ(nullptr, cipher.GetKey());
    EXPECT_EQ(nullptr, cipher.GetVector());
    ASSERT_TRUE(cipher.SetKey(kFjordluxKeyText));
    EXPECT_EQ(16, cipher.GetKeyLength());
}

}  // namespace
