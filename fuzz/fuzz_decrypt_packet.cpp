// Decrypt-then-parse, as the receiving side handles one read: the input as cipher text
// (mostly refused by length or padding), and the input as a packet that goes through
// encryption and back before it is parsed by all three classes.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "qtnlib/qtn_network_packet.h"
#include "qtnlib/qtn_openssl.h"

namespace {

qtnOpenSSLwxString* g_cipher = nullptr;

void ParseAll(const unsigned char* data, size_t size) {
    qtnNetworkPacketLogin login(data, size);
    qtnNetworkPacketCommunication communication(data, size);
    qtnNetworkPacketError error(data, size);
    if (!login.IsMalformed()) {
        CHECK(login.GetPacketLen() >= 8 && login.GetPacketLen() <= size);
        CHECK(!error.IsMalformed() && error.m_message.length() == size_t(login.GetPacketLen()) - 8);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C.UTF-8");
    // The key text the protocol makes from a password; any password serves here. The enc_*
    // seeds in fuzz/corpus/decrypt_packet are the plain_* ones encrypted under this key:
    //   K=$(printf %s ac34cbc85ef17181c5ead82f152e6fec | xxd -p -c 64)
    //   openssl enc -aes-256-cbc -K $K -iv 00000000000000000000000000000000 -nosalt \
    //     -in plain_X -out enc_X
    const wxString keyText = qtnOpenSSLwxString::StringToDigeststring("fuzz-password", DIGEST_MD5);
    CHECK(keyText == "ac34cbc85ef17181c5ead82f152e6fec");
    g_cipher = new qtnOpenSSLwxString(keyText, wxEmptyString, EVP_aes_256_cbc());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const long live = qtnOpenSSL::LiveRecordCount();
    const int count = size > 4096 ? 4096 : int(size);

    // As cipher text, the way one read of the socket is handled.
    {
        qtnEncryptionDataPtr plain(g_cipher->DecryptData(count ? data : nullptr, count));
        if (plain) {
            CHECK(count % 16 == 0);
            CHECK(!plain->encrypted && plain->length >= 0 && plain->length < count);
            ParseAll(plain->data, size_t(plain->length));
        }
        const wxString text = g_cipher->DecryptRawDataToString(count ? data : nullptr, (unsigned long)count);
        CHECK(plain ? text.length() == size_t(plain->length) : text.empty());
    }

    // As a packet: through the cipher and back unchanged, then parsed.
    if (count > 0) {
        qtnEncryptionData* sent = g_cipher->EncryptData(data, count);
        CHECK(sent != nullptr && sent->encrypted);
        CHECK(sent->length == 16 * (count / 16 + 1));
        qtnEncryptionDataPtr received(g_cipher->DecryptData(sent));  // takes `sent` over
        CHECK(received && received->length == count);
        CHECK(std::memcmp(received->data, data, size_t(count)) == 0);
        ParseAll(received->data, size_t(received->length));
    }
    CHECK(qtnOpenSSL::LiveRecordCount() == live);
    return 0;
}
