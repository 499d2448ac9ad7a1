/*
 * Builds and parses the network packets: an eight-byte header (type byte, little-endian session
 * id, status byte, little-endian total length) followed by a payload that each subclass fills its
 * own way. Building goes through Build, which sizes the packet up front, writes it with a limited
 * ByteWriter and records where a secret lies so that DumpPacket can mask it. Parsing goes through
 * ReadHeader, which checks the declared length against the given bytes before ApplyHeader changes
 * any field. Packet byte buffers are wiped with OPENSSL_cleanse before they are released.
 */
#include "qtnlib/qtn_network_packet.h"

#include <cstdio>
#include <new>

#include <openssl/crypto.h>

#include "qtnlib/bytes.h"
#include "qtnlib/qtn_text.h"

namespace {

// Clears every string that held packet text when the build is done, passwords included.
struct CleansedPieces {
    // Three slots because the login packet needs user, separator and password; the other packets
    // use only the first.
    std::string items[3];
    ~CleansedPieces() {
        for (std::string& s : items) qtn::CleanseString(s);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// qtnNetworkPacket

qtnNetworkPacket::qtnNetworkPacket(char type, unsigned int sessionId, char status)
    : m_type(type), m_sessionId(sessionId), m_status(status) {}

qtnNetworkPacket::~qtnNetworkPacket() { FreePacket(); }

void qtnNetworkPacket::FreePacket() {
    // Wipes the old bytes first. Swapping with an empty vector then releases the capacity, which
    // clear() would keep.
    if (!m_packet.empty()) OPENSSL_cleanse(m_packet.data(), m_packet.size());
    std::vector<unsigned char>().swap(m_packet);
    m_secretOffset = m_secretSize = 0;
}

void qtnNetworkPacket::Reject() {
    FreePacket();
    // Also zeroes the length, so GetPacketLen() reports 0 after a failed build.
    m_packetLen = 0;
}

unsigned char* qtnNetworkPacket::Build(const std::string* pieces, size_t count,
                                       size_t secretOffset, size_t secretSize) {
    FreePacket();
    size_t total = NW_HEADER_LENGTH;
    for (size_t i = 0; i < count; ++i) {
        // Each piece is checked alone first, so the running total cannot overflow size_t before
        // the final limit test.
        if (pieces[i].size() > NW_MAX_PACKET_LENGTH) {
            Reject();
            return nullptr;
        }
        total += pieces[i].size();
    }
    if (total > NW_MAX_PACKET_LENGTH) {
        Reject();
        return nullptr;
    }
    try {
        qtn::ByteWriter writer(NW_MAX_PACKET_LENGTH);
        // One allocation of the exact size, so the writer never reallocates and leaves copies of a
        // password in freed memory.
        writer.Reserve(total);
        writer.WriteU8(static_cast<uint8_t>(m_type));
        writer.WriteU32LE(m_sessionId);
        writer.WriteU8(static_cast<uint8_t>(m_status));
        // The length counts the header too. A login with a 3-byte user and a 2-byte password is 8
        // + 3 + 1 + 3 = 15, where the last 3 includes the password's NUL.
        writer.WriteU16LE(static_cast<uint16_t>(total));
        for (size_t i = 0; i < count; ++i) writer.WriteBytes(pieces[i]);
        // Individual write results are ignored; the latched failure flag and the size comparison
        // catch any refused write in one place.
        if (writer.Failed() || writer.Size() != total) {
            std::vector<uint8_t> dropped = writer.Take();
            if (!dropped.empty()) OPENSSL_cleanse(dropped.data(), dropped.size());
            Reject();
            return nullptr;
        }
        m_packet = writer.Take();
    } catch (const std::bad_alloc&) {
        Reject();
        return nullptr;
    }
    // Secret offset and size are recorded only on success, because FreePacket reset them at the
    // start.
    m_packetLen = static_cast<uint16_t>(total);
    m_secretOffset = secretOffset;
    m_secretSize = secretSize;
    return m_packet.data();
}

unsigned char* qtnNetworkPacket::CreateBasePacket() { return Build(nullptr, 0); }

void qtnNetworkPacket::DumpPacket() const {
    for (size_t i = 0; i < m_packet.size(); ++i) {
        // The subtraction comes after the lower-bound test, so offset + size is never formed. With
        // no secret (size 0) nothing is masked.
        if (i >= m_secretOffset && i - m_secretOffset < m_secretSize)
            std::printf("Byte %u : *\n", static_cast<unsigned>(i + 1));
        else
            std::printf("Byte %u : %u\n", static_cast<unsigned>(i + 1), static_cast<unsigned>(m_packet[i]));
    }
}

bool qtnNetworkPacket::ReadHeader(const void* data, size_t size, Header& header,
                                  const uint8_t*& payload, size_t& payloadSize) {
    // Every early return leaves the packet marked malformed.
    m_malformed = true;
    // Null data is read as empty, so null with a nonzero size fails the header read.
    qtn::ByteReader reader(static_cast<const uint8_t*>(data), data ? size : 0);
    uint8_t type = 0, status = 0;
    uint32_t sessionId = 0;
    uint16_t length = 0;
    if (!reader.ReadU8(type) || !reader.ReadU32LE(sessionId) || !reader.ReadU8(status) ||
        !reader.ReadU16LE(length))
        return false;
    // A length shorter than the header itself is rejected, even when the header bytes are present.
    if (length < NW_HEADER_LENGTH) return false;
    qtn::ByteReader body;
    // Fewer bytes than declared fail, and bytes after the declared length are ignored: length 10
    // with 12 bytes given yields a 2-byte payload.
    if (!reader.ReadChild(length - NW_HEADER_LENGTH, body)) return false;
    header.type = static_cast<char>(type);
    header.sessionId = sessionId;
    header.status = static_cast<char>(status);
    header.length = length;
    // The payload points into the caller's buffer.
    payload = body.Data();
    payloadSize = body.Size();
    m_malformed = false;
    return true;
}

void qtnNetworkPacket::ApplyHeader(const Header& header) {
    m_type = header.type;
    m_sessionId = header.sessionId;
    m_status = header.status;
    m_packetLen = header.length;
}

bool qtnNetworkPacket::Parse(const void* data, size_t size) {
    Header header;
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
    // On failure no field other than m_malformed changes.
    if (!ReadHeader(data, size, header, payload, payloadSize)) return false;
    ApplyHeader(header);
    return true;
}

qtnNetworkPacket& qtnNetworkPacket::operator=(const qtnPacketBytes& bytes) {
    Parse(bytes.data, bytes.size);
    return *this;
}

// ---------------------------------------------------------------------------------------
// qtnNetworkPacketLogin

qtnNetworkPacketLogin::qtnNetworkPacketLogin() : qtnNetworkPacket(NW_LOGIN, 0, 0) {}

qtnNetworkPacketLogin::qtnNetworkPacketLogin(unsigned int sessionId, char status,
                                             const wxString& user, const wxString& password)
    : qtnNetworkPacket(NW_LOGIN, sessionId, status), m_user(user), m_password(password) {}

qtnNetworkPacketLogin::qtnNetworkPacketLogin(const void* data, size_t size)
    : qtnNetworkPacket(0, 0, 0) {
    // Malformed input leaves type, session and status at 0 and user and password empty.
    qtnNetworkPacketLogin::Parse(data, size);
}

unsigned char* qtnNetworkPacketLogin::CreatePacket() try {
    CleansedPieces p;
    // A user or password that cannot be encoded fails the whole build and clears any previous
    // packet.
    if (!qtn::ToLocalBytes(m_user, p.items[0]) || !qtn::ToLocalBytes(m_password, p.items[2])) {
        Reject();
        return nullptr;
    }
    p.items[1] = "=";
    p.items[2].push_back('\0');
    // The password starts right after the header, the user and the '=' byte. Its recorded size
    // excludes the trailing NUL, so DumpPacket masks only the password characters.
    const size_t secretOffset = NW_HEADER_LENGTH + p.items[0].size() + 1;
    return Build(p.items, 3, secretOffset, p.items[2].size() - 1);
} catch (const std::bad_alloc&) {
    Reject();
    return nullptr;
}

bool qtnNetworkPacketLogin::Parse(const void* data, size_t size) {
    Header header;
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
    if (!ReadHeader(data, size, header, payload, payloadSize)) return false;
    ApplyHeader(header);

    size_t textSize = 0;
    while (textSize < payloadSize && payload[textSize] != 0) ++textSize;
    const wxString text = qtn::FromLocalBytes(reinterpret_cast<const char*>(payload), textSize);
    const int separator = text.Find('=');
    // Without an '=', the previous user and password are kept and the parse still succeeds. Find
    // takes the first '=', so "a=b=c" gives user "a" and password "b=c".
    if (separator != wxNOT_FOUND) {
        m_user = text.Left(separator);
        m_password = text.Mid(separator + 1);
    }
    return true;
}

qtnNetworkPacketLogin& qtnNetworkPacketLogin::operator=(const qtnPacketBytes& bytes) {
    Parse(bytes.data, bytes.size);
    return *this;
}

// ---------------------------------------------------------------------------------------
// qtnNetworkPacketCommunication

qtnNetworkPacketCommunication::qtnNetworkPacketCommunication()
    : qtnNetworkPacket(0, 0, 0), m_keycode(0) {}

qtnNetworkPacketCommunication::qtnNetworkPacketCommunication(unsigned int sessionId, char status)
    : qtnNetworkPacket(0, sessionId, status), m_keycode(0) {}

qtnNetworkPacketCommunication::qtnNetworkPacketCommunication(const void* data, size_t size)
    : qtnNetworkPacket(0, 0, 0), m_keycode(0) {
    qtnNetworkPacketCommunication::Parse(data, size);
}

qtnNetworkPacketCommunication& qtnNetworkPacketCommunication::operator=(const wxString& text) {
    m_type = NW_DISPLAY;
    m_text = text;
    m_keycode = 0;
    return *this;
}

qtnNetworkPacketCommunication& qtnNetworkPacketCommunication::operator=(char keycode) {
    m_type = NW_KEYCODE;
    m_text.clear();
    m_keycode = keycode;
    return *this;
}

unsigned char* qtnNetworkPacketCommunication::CreatePacket() try {
    CleansedPieces p;
    switch (static_cast<unsigned char>(m_type)) {
        case NW_KEYCODE:
        case NW_ATTENTION:
            // The key byte is the only payload byte, so these packets are 9 bytes long.
            p.items[0].assign(1, m_keycode);
            return Build(p.items, 1);
        case NW_DISPLAY:
            if (!qtn::ToLocalBytes(m_text, p.items[0])) {
                Reject();
                return nullptr;
            }
            return Build(p.items, 1);
        default:
            // Any other type builds a header-only packet.
            return CreateBasePacket();
    }
} catch (const std::bad_alloc&) {
    Reject();
    return nullptr;
}

bool qtnNetworkPacketCommunication::Parse(const void* data, size_t size) {
    Header header;
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
    if (!ReadHeader(data, size, header, payload, payloadSize)) return false;
    const unsigned char type = static_cast<unsigned char>(header.type);
    // A keycode or attention packet must carry its key byte. This is checked before ApplyHeader,
    // so a short packet changes no header field.
    if ((type == NW_KEYCODE || type == NW_ATTENTION) && payloadSize < 1) {
        m_malformed = true;
        return false;
    }
    ApplyHeader(header);
    switch (type) {
        case NW_DISPLAY:
            // The whole payload is decoded as Latin-1 text.
            m_text = qtn::FromLatin1(payload, payloadSize);
            m_keycode = 0;
            break;
        case NW_KEYCODE:
        case NW_ATTENTION:
            m_keycode = static_cast<char>(payload[0]);
            m_text.clear();
            break;
        // Other types apply only the header, and the previous text and keycode remain.
        default:
            break;
    }
    return true;
}

qtnNetworkPacketCommunication& qtnNetworkPacketCommunication::operator=(const qtnPacketBytes& bytes) {
    Parse(bytes.data, bytes.size);
    return *this;
}

// ---------------------------------------------------------------------------------------
// qtnNetworkPacketError

qtnNetworkPacketError::qtnNetworkPacketError(char code, const wxString& message)
    : qtnNetworkPacket(NW_ERROR, 0, code), m_message(message) {}

qtnNetworkPacketError::qtnNetworkPacketError(const void* data, size_t size)
    : qtnNetworkPacket(0, 0, 0) {
    qtnNetworkPacketError::Parse(data, size);
}

unsigned char* qtnNetworkPacketError::CreatePacket() try {
    CleansedPieces p;
    if (!qtn::ToLocalBytes(m_message, p.items[0])) {
        Reject();
        return nullptr;
    }
    return Build(p.items, 1);
} catch (const std::bad_alloc&) {
    Reject();
    return nullptr;
}

bool qtnNetworkPacketError::Parse(const void* data, size_t size) {
    Header header;
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
    if (!ReadHeader(data, size, header, payload, payloadSize)) return false;
    ApplyHeader(header);
    // The message is the whole payload decoded as Latin-1, and the status byte carries the error
    // code.
    m_message = qtn::FromLatin1(payload, payloadSize);
    return true;
}

qtnNetworkPacketError& qtnNetworkPacketError::operator=(const qtnPacketBytes& bytes) {
    Parse(bytes.data, bytes.size);
    return *this;
}
