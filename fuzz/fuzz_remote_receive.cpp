// The remote client's receive path: bytes from the connection, cut into reads of any size,
// through the assembler (framing by the first cipher block, grace-time flushing), the
// decryption and the packet parse.
//
// Input: one mode byte, one chunking byte, then the body.
//   mode even: the body is raw bytes from the connection.
//   mode odd:  the body is plain packets, each one length byte and that many bytes; each is
//              encrypted under the key first (so the parse sees arbitrary plain text), and
//              bit 1 of the mode flips one byte of the resulting stream.
// Chunk sizes cycle through 1 + (chunking byte >> k) % 64, so reads split and merge cipher
// texts anywhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <openssl/evp.h>

#include "qtnlib/qtn_openssl.h"
#include "remote/remote_receive.h"

namespace {

const wxString& KeyText() {
    static const wxString key = qtnOpenSSLwxString::StringToDigeststring("Fjordlux", DIGEST_MD5);
    return key;
}

void Check(const qtn::qtnReceivedPacket& p) {
    if (p.kind == qtn::qtnReceivedPacket::UNDECRYPTABLE) {
        if (!p.plain.empty()) std::abort();
        return;
    }
    // A cipher text is at most 256 bytes, so its plain text is shorter.
    if (p.plain.size() >= qtn::REMOTE_MAX_CIPHER_TEXT) std::abort();
    const qtn::qtnRemotePacket meaning = qtn::ClassifyRemotePacket(p.plain.data(), p.plain.size());
    if (meaning.kind == qtn::qtnRemotePacket::DISPLAY && meaning.text.length() > p.plain.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t mode = data[0];
    const uint8_t chunking = data[1];
    std::vector<uint8_t> stream;
    if (mode % 2 == 0) {
        stream.assign(data + 2, data + size);
    } else {
        const qtnOpenSSL cipher(KeyText(), wxEmptyString, EVP_aes_256_cbc());
        size_t at = 2;
        while (at < size) {
            const size_t n = data[at++];
            const size_t take = n < size - at ? n : size - at;
            if (take > 0) {
                qtnEncryptionDataPtr sealed(cipher.EncryptData(data + at, int(take)));
                if (sealed) stream.insert(stream.end(), sealed->data, sealed->data + sealed->length);
            }
            at += take;
        }
        if ((mode & 2) && !stream.empty()) stream[(size_t(mode) * 7) % stream.size()] ^= 0x5A;
    }

    qtn::qtnReceiveAssembler assembler;
    int64_t now = 0;
    size_t at = 0;
    unsigned step = 0;
    size_t produced = 0;
    while (at < stream.size()) {
        const unsigned s = step++;
        const size_t chunk = 1 + ((chunking >> (s % 8)) + s) % 64;
        const size_t take = chunk < stream.size() - at ? chunk : stream.size() - at;
        assembler.Append(stream.data() + at, take, now);
        at += take;
        now += 10;
        qtn::qtnReceivedPacket p;
        while (assembler.Next(KeyText(), p)) {
            Check(p);
            ++produced;
        }
        // What waits is less than one whole cipher text.
        if (assembler.Buffered() >= qtn::REMOTE_MAX_CIPHER_TEXT) std::abort();
    }
    // The end of the stream: whatever still waits is taken once its grace time is over.
    now += qtn::REMOTE_REASSEMBLY_GRACE_MS;
    qtn::qtnReceivedPacket p;
    for (int guard = 0; guard < 1000 && assembler.Buffered() > 0; ++guard) {
        if (assembler.Next(KeyText(), p) || (assembler.Overdue(now) && assembler.Flush(KeyText(), p))) {
            Check(p);
            ++produced;
        } else {
            std::abort();  // bytes left that nothing takes
        }
    }
    if (assembler.Buffered() != 0) std::abort();
    (void)produced;
    return 0;
}
