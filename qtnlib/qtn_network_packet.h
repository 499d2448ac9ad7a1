// Front-panel-control (FPC) packets: layout, code tables and the classes that build and
// parse them. Packets are encrypted as one unit before they go on the wire (qtn_openssl.h).
//
// Layout, multi-byte integers little-endian:
//   offset 0  type        an NW_COMMANDS value
//   offset 1  session id  32 bits; 0 in a login request and in error packets
//   offset 5  status      error code of NW_ERROR, result of an NW_ATTENTION answer
//   offset 6  length      16 bits, the whole packet, header included (at least 8)
//   offset 8  payload     length - 8 bytes, by type
//
// Building. A build writes user name, password, display text and error message in the
// local multibyte encoding and counts their bytes. It returns the packet's own buffer
// (valid until the next build, FreePacket or destruction) or none. None comes back, and the
// packet then holds no buffer and a length of 0, when memory is short, when a text cannot
// be written in the local encoding, or when the packet would be longer than 65535 bytes:
// the length field is never cut.
//
// Parsing. Every parse takes the bytes AND their count and never reads outside them; the
// bytes stay with the caller. Display and error payloads are read as ISO 8859-1, one
// character per byte; the login payload in the local multibyte encoding, up to its NUL.
// Bytes after the packet's own length are ignored.
//
// Malformed packets. A parse rejects the packet whole when
//   - no bytes are given, or fewer than the 8 header bytes,
//   - the length field is below 8 or beyond the number of bytes given, or
//   - (communication packets) an NW_KEYCODE or NW_ATTENTION packet has no payload byte.
// Then Parse() returns false, IsMalformed() is true and NO field changes: a packet made from
// such bytes keeps its zero header (type 0 reads as NW_ERROR), so a receiver must test
// IsMalformed() or the result before it acts on m_type. The remote client reports such a
// packet like one that cannot be decrypted. A packet of an unknown type is not malformed:
// its header fields are read and the receiver decides by m_type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

enum NW_COMMANDS {
    NW_ERROR = 0,
    NW_LOGIN = 10,
    NW_KEYCODE = 20,
    NW_DISPLAY = 30,
    NW_ATTENTION = 40,
};

// Status byte of an NW_ERROR packet. Other codes may arrive and mean nothing to the client.
enum NW_ERROR_CODES {
    NW_ERR_AUTHENTICATION = 1,
    NW_ERR_SESSION_CREATION = 2,
    NW_ERR_SESSION_EXPIRED = 3,
    NW_ERR_SESSION_ACTIVE = 4,
};

// Payload byte of NW_KEYCODE: one key per packet; NW_KEY_NONE only asks for the display.
enum NW_KEY_CODES {
    NW_KEY_NONE = 0,
    NW_KEY_ENTER = 1,
    NW_KEY_ESCAPE = 2,
    NW_KEY_UP = 4,
    NW_KEY_DOWN = 8,
    NW_KEY_LEFT = 16,
    NW_KEY_RIGHT = 32,
    NW_KEY_F1 = 64,
    NW_KEY_F2 = 128,
};

// Payload byte of NW_ATTENTION. In the device's answer any value but 1 means finish.
enum NW_ATTENTION_COMMANDS {
    NW_ATTENTION_INVOKE = 1,
    NW_ATTENTION_FINISH = 2,
};

constexpr size_t NW_HEADER_LENGTH = 8;
constexpr size_t NW_MAX_PACKET_LENGTH = 65535;

// Received bytes and their count, for the assignment form of parsing.
struct qtnPacketBytes {
    const void* data;
    size_t size;
};

class qtnNetworkPacket {
public:
    qtnNetworkPacket(char type, unsigned int sessionId, char status);
    virtual ~qtnNetworkPacket();

    // Builds the packet into the object's buffer; none on failure (see above).
    virtual unsigned char* CreatePacket() = 0;
    // Parses received bytes; false for a malformed packet (see above). Here: the header.
    virtual bool Parse(const void* data, size_t size);
    qtnNetworkPacket& operator=(const qtnPacketBytes& bytes);

    // The bare 8-byte header, replacing any earlier buffer.
    unsigned char* CreateBasePacket();
    void FreePacket();
    // Debugging aid: one line "Byte <n> : <value>" per byte, 1-based, on standard output.
    // Password bytes of a login packet print as "*".
    void DumpPacket() const;

    uint16_t GetPacketLen() const { return m_packetLen; }
    // The built packet, or none.
    const unsigned char* GetPacket() const { return m_packet.empty() ? nullptr : m_packet.data(); }
    bool IsMalformed() const { return m_malformed; }

    char m_type;
    uint32_t m_sessionId;
    char m_status;

protected:
    struct Header {
        char type;
        uint32_t sessionId;
        char status;
        uint16_t length;
    };
    // Checks the header and the length field against the bytes given; on success the
    // header and a view of exactly the payload. Sets m_malformed either way.
    bool ReadHeader(const void* data, size_t size, Header& header, const uint8_t*& payload,
                    size_t& payloadSize);
    void ApplyHeader(const Header& header);
    // Replaces the buffer by header + payload pieces; none and no buffer on failure. Bytes
    // [secretOffset, secretOffset + secretSize) of the packet are masked by DumpPacket.
    unsigned char* Build(const std::string* pieces, size_t count, size_t secretOffset = 0,
                         size_t secretSize = 0);
    void Reject();

    std::vector<unsigned char> m_packet;
    uint16_t m_packetLen = 0;
    bool m_malformed = false;
    size_t m_secretOffset = 0;
    size_t m_secretSize = 0;
};

class qtnNetworkPacketLogin : public qtnNetworkPacket {
public:
    qtnNetworkPacketLogin();
    qtnNetworkPacketLogin(unsigned int sessionId, char status, const wxString& user,
                          const wxString& password);
    // Zero header and empty texts, then parses the bytes as Parse() does.
    qtnNetworkPacketLogin(const void* data, size_t size);

    // user "=" password NUL; the NUL is part of the packet.
    unsigned char* CreatePacket() override;
    // Reads the header and, if the payload holds a "=", user name (before the first "=")
    // and password (the rest). Without "=" both keep their values. Any type is accepted.
    bool Parse(const void* data, size_t size) override;
    qtnNetworkPacketLogin& operator=(const qtnPacketBytes& bytes);

    wxString m_user;
    wxString m_password;
};

// NW_KEYCODE, NW_DISPLAY and NW_ATTENTION packets. Any other type builds to the bare header.
class qtnNetworkPacketCommunication : public qtnNetworkPacket {
public:
    qtnNetworkPacketCommunication();
    qtnNetworkPacketCommunication(unsigned int sessionId, char status);
    qtnNetworkPacketCommunication(const void* data, size_t size);

    unsigned char* CreatePacket() override;
    bool Parse(const void* data, size_t size) override;
    qtnNetworkPacketCommunication& operator=(const qtnPacketBytes& bytes);
    // Type NW_DISPLAY with this text.
    qtnNetworkPacketCommunication& operator=(const wxString& text);
    // Type NW_KEYCODE with this payload byte; for an attention packet set m_type afterwards.
    qtnNetworkPacketCommunication& operator=(char keycode);
    // Raw bytes without their count would silently become display text through wxString;
    // parse with Parse(data, size) or qtnPacketBytes instead.
    qtnNetworkPacketCommunication& operator=(const char*) = delete;
    qtnNetworkPacketCommunication& operator=(char*) = delete;

    wxString m_text;
    char m_keycode;
};

class qtnNetworkPacketError : public qtnNetworkPacket {
public:
    qtnNetworkPacketError(char code, const wxString& message);
    qtnNetworkPacketError(const void* data, size_t size);

    unsigned char* CreatePacket() override;
    bool Parse(const void* data, size_t size) override;
    qtnNetworkPacketError& operator=(const qtnPacketBytes& bytes);

    wxString m_message;
};
