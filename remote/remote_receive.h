// Receiving front-panel packets from a TCP stream, and what a received packet means.
//
// A device encrypts every packet on its own (AES-256-CBC, IV of zeros, block padding), so
// the first 16 bytes of a cipher text decrypt alone and give the packet's length field,
// hence the length of the whole cipher text: 16 * (length / 16 + 1). The assembler cuts
// the stream with it: a cipher text split over several reads is put back together, and
// several cipher texts in one read are taken one by one.
//
// Where the length field cannot frame the stream (below 8, or above the 255 bytes a device
// may send, or a cipher text that stays incomplete for the grace time) the cipher text is
// the shortest run of whole blocks (at most 256 bytes) that decrypts and is followed by
// the start of a plausible packet or by the end of the buffer; when none decrypts the
// buffer is dropped as undecryptable. A reply that arrives as exactly one cipher text per
// read is therefore understood as a whole read always was, malformed and undecryptable
// ones included.
//
// No window code, no socket: bytes in, decrypted packets out, so it is unit-tested and
// fuzzed from raw bytes. The simulator's front-panel server uses it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

namespace qtn {

constexpr size_t REMOTE_CIPHER_BLOCK = 16;
// A device's packet must fit into this much cipher text (255 bytes of packet).
constexpr size_t REMOTE_MAX_CIPHER_TEXT = 256;
constexpr size_t REMOTE_MAX_PACKET = REMOTE_MAX_CIPHER_TEXT - 1;
// How long an incomplete cipher text waits for its end before it is taken as it is.
constexpr int REMOTE_REASSEMBLY_GRACE_MS = 1000;

// Bytes of cipher text that a packet of this length becomes.
constexpr size_t CipherTextLength(size_t packetLength) {
    return REMOTE_CIPHER_BLOCK * (packetLength / REMOTE_CIPHER_BLOCK + 1);
}

struct qtnReceivedPacket {
    enum Kind {
        PACKET,         // plain holds the decrypted bytes of one cipher text
        UNDECRYPTABLE,  // bytes that do not decrypt under the key; the buffer was dropped
    };
    Kind kind = PACKET;
    std::vector<uint8_t> plain;
};

class qtnReceiveAssembler {
public:
    // Appends bytes read from the connection. nowMs: a monotonic clock in milliseconds.
    void Append(const void* data, size_t size, int64_t nowMs);
    // Takes the next cipher text out of the buffer and decrypts it with the key text (the
    // lowercase hexadecimal MD5 text of the encryption password). False while the next
    // cipher text is incomplete (or nothing is buffered).
    bool Next(const wxString& keyText, qtnReceivedPacket& out);
    // Whether an incomplete cipher text has waited graceMs or longer.
    bool Overdue(int64_t nowMs, int graceMs = REMOTE_REASSEMBLY_GRACE_MS) const;
    // Takes what is buffered as it is, because no more of it is coming. False when empty.
    bool Flush(const wxString& keyText, qtnReceivedPacket& out);

    size_t Buffered() const { return m_buffer.size(); }
    void Clear();

private:
    bool Resolve(const wxString& keyText, qtnReceivedPacket& out);
    void Consume(size_t n);

    std::vector<uint8_t> m_buffer;
    int64_t m_headSince = 0;   // when the bytes now at the front arrived
    int64_t m_lastAppend = 0;
};

// The header of a packet as its first cipher block gives it; false when the key cannot be
// used or fewer than 16 bytes are given.
bool DecryptFirstBlock(const wxString& keyText, const uint8_t* cipher, size_t size,
                       uint8_t plain[REMOTE_CIPHER_BLOCK]);

// What a decrypted packet from a device means to the client.
struct qtnRemotePacket {
    enum Kind {
        MALFORMED,  // length field below 8 or beyond the bytes, or a payload byte missing
        ERROR,      // NW_ERROR: status is the error code
        LOGIN,      // NW_LOGIN answer: sessionId is the new session
        DISPLAY,    // NW_DISPLAY: text for sessionId
        ATTENTION,  // NW_ATTENTION answer: payload is the command, status the result
        UNKNOWN,    // any other type
    };
    Kind kind = MALFORMED;
    uint32_t sessionId = 0;
    uint8_t status = 0;
    uint8_t payload = 0;
    wxString text;
};

qtnRemotePacket ClassifyRemotePacket(const uint8_t* plain, size_t size);

}  // namespace qtn
