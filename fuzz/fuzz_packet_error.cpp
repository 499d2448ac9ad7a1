// Error packets from raw bytes: message as one character per byte, code in the status.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "qtnlib/qtn_network_packet.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t length = HeaderLength(data, size);
    const bool wellFormed = size >= 8 && length >= 8 && length <= size;

    qtnNetworkPacketError error(size ? data : nullptr, size);
    CHECK(error.IsMalformed() == !wellFormed);
    if (!wellFormed) {
        CHECK(error.m_type == 0 && error.m_status == 0 && error.m_message.empty());
        return 0;
    }
    CHECK(static_cast<uint8_t>(error.m_status) == data[5]);
    CHECK(error.m_message.length() == length - 8);
    bool ascii = true;
    for (size_t i = 8; i < length; ++i) {
        CHECK(error.m_message[i - 8] == wxUniChar(unsigned(data[i])));
        ascii = ascii && data[i] < 0x80;
    }

    // A new error packet with the same code and (ASCII) message gives the same bytes, with
    // the session id 0 and the type NW_ERROR.
    if (ascii) {
        qtnNetworkPacketError rebuilt(error.m_status, error.m_message);
        CHECK(rebuilt.CreatePacket() != nullptr);
        CHECK(rebuilt.GetPacketLen() == length);
        const unsigned char* b = rebuilt.GetPacket();
        CHECK(b[0] == NW_ERROR && b[1] == 0 && b[2] == 0 && b[3] == 0 && b[4] == 0 && b[5] == data[5]);
        CHECK(std::memcmp(b + 6, data + 6, length - 6) == 0);
    }
    return 0;
}
