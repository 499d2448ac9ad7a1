// Login packets from raw bytes: the receiving side parses every decrypted packet this way
// first. Checks the parse against the header read independently, and that a parsed
// "user=password" builds back to the same bytes.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "qtnlib/qtn_network_packet.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t length = HeaderLength(data, size);
    const bool wellFormed = size >= 8 && length >= 8 && length <= size;

    qtnNetworkPacketLogin login(0, 0, "keep", "this");
    const bool parsed = login.Parse(size ? data : nullptr, size);
    CHECK(parsed == wellFormed);
    CHECK(login.IsMalformed() == !wellFormed);
    if (!wellFormed) {
        CHECK(login.m_type == NW_LOGIN && login.m_sessionId == 0 && login.GetPacketLen() == 0);
        CHECK(login.m_user == "keep" && login.m_password == "this");
        return 0;
    }
    CHECK(static_cast<uint8_t>(login.m_type) == data[0]);
    CHECK(login.m_sessionId == (uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 |
                                uint32_t(data[4]) << 24));
    CHECK(static_cast<uint8_t>(login.m_status) == data[5]);
    CHECK(login.GetPacketLen() == length);

    // The text ends at the first NUL of the payload or at the packet's end.
    size_t text = 8;
    while (text < length && data[text] != 0) ++text;
    const bool separated = std::memchr(data + 8, '=', text - 8) != nullptr;
    if (login.m_user == "keep" && login.m_password == "this") return 0;  // no "=" or not decodable
    CHECK(separated);
    CHECK(login.m_user.Find('=') == wxNOT_FOUND);

    // Building it again gives the same bytes: user "=" password NUL.
    CHECK(login.CreatePacket() != nullptr);
    const size_t built = login.GetPacketLen();
    CHECK(built == text + 1);
    CHECK(std::memcmp(login.GetPacket(), data, 6) == 0);
    CHECK(std::memcmp(login.GetPacket() + 8, data + 8, text - 8) == 0);
    CHECK(login.GetPacket()[built - 1] == 0);

    qtnNetworkPacketLogin again(login.GetPacket(), built);
    CHECK(!again.IsMalformed() && again.m_user == login.m_user && again.m_password == login.m_password);
    return 0;
}
