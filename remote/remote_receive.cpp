#include "remote/remote_receive.h"

#include <algorithm>
#include <memory>

#include <openssl/evp.h>

#include "qtnlib/bytes.h"
#include "qtnlib/qtn_network_packet.h"
#include "qtnlib/qtn_openssl.h"

namespace qtn {

namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// One whole cipher text under the key; none when it does not decrypt.
qtnEncryptionDataPtr DecryptWhole(const qtnOpenSSL& cipher, const uint8_t* data, size_t size) {
    if (size == 0 || size % REMOTE_CIPHER_BLOCK != 0 || size > REMOTE_MAX_CIPHER_TEXT) return nullptr;
    return qtnEncryptionDataPtr(cipher.DecryptData(data, static_cast<int>(size)));
}

bool ToPacket(qtnEncryptionDataPtr plain, qtnReceivedPacket& out) {
    if (!plain) return false;
    out.kind = qtnReceivedPacket::PACKET;
    out.plain.assign(plain->data, plain->data + std::max(plain->length, 0));
    return true;
}

bool StartsPacket(const wxString& keyText, const uint8_t* data, size_t size);

}  // namespace

bool DecryptFirstBlock(const wxString& keyText, const uint8_t* cipher, size_t size,
                       uint8_t plain[REMOTE_CIPHER_BLOCK]) {
    if (!cipher || size < REMOTE_CIPHER_BLOCK) return false;
    // The key exactly as every packet's cipher makes it from the key text.
    const qtnOpenSSL keyed(keyText, wxEmptyString, EVP_aes_256_cbc());
    if (keyed.GetKeyLength() != EVP_CIPHER_key_length(EVP_aes_256_cbc())) return false;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    const unsigned char zeroIv[REMOTE_CIPHER_BLOCK] = {};
    int written = 0;
    int last = 0;
    // Padding off: one block of a longer cipher text carries none.
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, keyed.GetKey(), zeroIv) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_DecryptUpdate(ctx.get(), plain, &written, cipher, static_cast<int>(REMOTE_CIPHER_BLOCK)) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), plain + written, &last) != 1) {
        return false;
    }
    return written + last == static_cast<int>(REMOTE_CIPHER_BLOCK);
}

namespace {

// Whether these bytes begin with a cipher block whose length field a device could send.
bool StartsPacket(const wxString& keyText, const uint8_t* data, size_t size) {
    uint8_t header[REMOTE_CIPHER_BLOCK];
    if (!DecryptFirstBlock(keyText, data, size, header)) return false;
    const unsigned length = header[6] | (unsigned(header[7]) << 8);
    return length >= NW_HEADER_LENGTH && length <= REMOTE_MAX_PACKET;
}

}  // namespace

void qtnReceiveAssembler::Append(const void* data, size_t size, int64_t nowMs) {
    if (!data || size == 0) return;
    if (m_buffer.empty()) m_headSince = nowMs;
    const auto* p = static_cast<const uint8_t*>(data);
    m_buffer.insert(m_buffer.end(), p, p + size);
    m_lastAppend = nowMs;
}

void qtnReceiveAssembler::Clear() {
    m_buffer.clear();
    m_headSince = m_lastAppend;
}

void qtnReceiveAssembler::Consume(size_t n) {
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(std::min(n, m_buffer.size())));
    // The rest arrived with the latest read at the earliest.
    m_headSince = m_lastAppend;
}

bool qtnReceiveAssembler::Overdue(int64_t nowMs, int graceMs) const {
    return !m_buffer.empty() && nowMs - m_headSince >= graceMs;
}

bool qtnReceiveAssembler::Next(const wxString& keyText, qtnReceivedPacket& out) {
    if (m_buffer.size() < REMOTE_CIPHER_BLOCK) return false;
    uint8_t header[REMOTE_CIPHER_BLOCK];
    if (!DecryptFirstBlock(keyText, m_buffer.data(), m_buffer.size(), header)) {
        out = qtnReceivedPacket();
        out.kind = qtnReceivedPacket::UNDECRYPTABLE;
        Clear();
        return true;
    }
    ByteReader r(header, sizeof header);
    uint16_t length = 0;
    r.Seek(6);
    r.ReadU16LE(length);
    if (length < NW_HEADER_LENGTH || length > REMOTE_MAX_PACKET) return Resolve(keyText, out);

    const size_t cipherLength = CipherTextLength(length);
    if (cipherLength > m_buffer.size()) return false;  // the rest is on its way
    const qtnOpenSSL cipher(keyText, wxEmptyString, EVP_aes_256_cbc());
    if (ToPacket(DecryptWhole(cipher, m_buffer.data(), cipherLength), out)) {
        Consume(cipherLength);
        return true;
    }
    // The length field framed something that is not one cipher text.
    return Resolve(keyText, out);
}

bool qtnReceiveAssembler::Flush(const wxString& keyText, qtnReceivedPacket& out) {
    if (m_buffer.empty()) return false;
    return Resolve(keyText, out);
}

bool qtnReceiveAssembler::Resolve(const wxString& keyText, qtnReceivedPacket& out) {
    const qtnOpenSSL cipher(keyText, wxEmptyString, EVP_aes_256_cbc());
    const size_t window = std::min(m_buffer.size(), REMOTE_MAX_CIPHER_TEXT);
    // The shortest whole blocks that decrypt, unless what follows them cannot be the start
    // of a packet: the cipher texts of two packets also decrypt as one, and a single cipher
    // text can hold a leading part that happens to decrypt.
    for (size_t n = REMOTE_CIPHER_BLOCK; n <= window; n += REMOTE_CIPHER_BLOCK) {
        qtnEncryptionDataPtr plain = DecryptWhole(cipher, m_buffer.data(), n);
        if (!plain) continue;
        const size_t rest = m_buffer.size() - n;
        if (rest >= REMOTE_CIPHER_BLOCK && !StartsPacket(keyText, m_buffer.data() + n, rest)) continue;
        ToPacket(std::move(plain), out);
        Consume(n);
        return true;
    }
    out = qtnReceivedPacket();
    out.kind = qtnReceivedPacket::UNDECRYPTABLE;
    Clear();
    return true;
}

qtnRemotePacket ClassifyRemotePacket(const uint8_t* plain, size_t size) {
    qtnRemotePacket result;
    qtnNetworkPacketLogin head;
    if (!head.Parse(plain, size)) return result;  // MALFORMED
    result.sessionId = head.m_sessionId;
    result.status = static_cast<uint8_t>(head.m_status);
    switch (static_cast<unsigned char>(head.m_type)) {
        case NW_ERROR: {
            qtnNetworkPacketError error(plain, size);
            if (error.IsMalformed()) return qtnRemotePacket();
            result.kind = qtnRemotePacket::ERROR;
            result.status = static_cast<uint8_t>(error.m_status);
            result.text = error.m_message;
            return result;
        }
        case NW_LOGIN:
            result.kind = qtnRemotePacket::LOGIN;
            return result;
        case NW_DISPLAY:
        case NW_ATTENTION: {
            qtnNetworkPacketCommunication packet(plain, size);
            if (packet.IsMalformed()) return qtnRemotePacket();
            result.kind = head.m_type == NW_DISPLAY ? qtnRemotePacket::DISPLAY : qtnRemotePacket::ATTENTION;
            result.text = packet.m_text;
            result.payload = static_cast<uint8_t>(packet.m_keycode);
            return result;
        }
        default:
            result.kind = qtnRemotePacket::UNKNOWN;
            return result;
    }
}

}  // namespace qtn
