// Key, display and attention packets from raw bytes. Checks the parse against the header
// read independently, display text as one character per byte, and rebuilds.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "qtnlib/qtn_network_packet.h"

// Sets the locale once before any input, so wxString conversions during parsing run under the same
// locale on every run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // HeaderLength gives 0 below 8 bytes, which fails the length test below.
    const size_t length = HeaderLength(data, size);
    const uint8_t type = size ? data[0] : 0;
    const bool oneByte = type == NW_KEYCODE || type == NW_ATTENTION;
    // Keycode and attention packets carry one payload octet at offset 8, so their length must
    // reach 9. A keycode packet with length 8 counts as malformed.
    const bool wellFormed = size >= 8 && length >= 8 && length <= size && (!oneByte || length >= 9);

    // Every field is first set to a known value, so a refused input can be checked to leave each
    // of them untouched.
    qtnNetworkPacketCommunication packet(0xABCDu, 3);
    packet.m_type = 99;
    packet.m_text = "before";
    packet.m_keycode = 7;
    // An empty input passes nullptr, not a pointer to zero bytes.
    packet = qtnPacketBytes{size ? data : nullptr, size};
    CHECK(packet.IsMalformed() == !wellFormed);
    if (!wellFormed) {
        CHECK(packet.m_type == 99 && packet.m_sessionId == 0xABCDu && packet.m_status == 3);
        CHECK(packet.m_text == "before" && packet.m_keycode == 7 && packet.GetPacketLen() == 0);
        return 0;
    }
    CHECK(static_cast<uint8_t>(packet.m_type) == type);
    CHECK(packet.GetPacketLen() == length);
    CHECK(static_cast<uint8_t>(packet.m_status) == data[5]);

    bool ascii = true;
    switch (type) {
        case NW_DISPLAY:
            CHECK(packet.m_text.length() == length - 8);
            for (size_t i = 8; i < length; ++i) {
                // Each payload octet must become the code point of the same value, for example
                // 0xE9 as U+00E9.
                CHECK(packet.m_text[i - 8] == wxUniChar(unsigned(data[i])));
                ascii = ascii && data[i] < 0x80;
            }
            CHECK(packet.m_keycode == 0);
            break;
        case NW_KEYCODE:
        case NW_ATTENTION:
            CHECK(static_cast<uint8_t>(packet.m_keycode) == data[8]);
            CHECK(packet.m_text.empty());
            break;
        default:
            // Other types read only the header, and the earlier text and keycode stay as they
            // were.
            CHECK(packet.m_text == "before" && packet.m_keycode == 7);
            break;
    }

    // A build writes the same header fields and, for ASCII text, the same payload.
    CHECK(packet.CreatePacket() != nullptr);
    const unsigned char* built = packet.GetPacket();
    // Bytes 0 to 5 are the type, session id and status. Bytes 6 and 7 hold the length, which a
    // rebuild can change, as with a keycode packet rebuilt at 9.
    CHECK(std::memcmp(built, data, 6) == 0);
    if (oneByte) {
        CHECK(packet.GetPacketLen() == 9 && built[8] == data[8]);
    } else if (type == NW_DISPLAY && ascii) {
        CHECK(packet.GetPacketLen() == length && std::memcmp(built, data, length) == 0);
    } else if (type != NW_DISPLAY) {
        CHECK(packet.GetPacketLen() == 8);
    }
    return 0;
}
