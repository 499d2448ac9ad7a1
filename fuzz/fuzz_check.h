// Shared by the packet fuzz targets: a check that aborts (so libFuzzer keeps the input),
// and the packet length read straight from the header, independent of the parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define CHECK(c)                                                                \
    do {                                                                        \
        if (!(c)) {                                                             \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #c, __LINE__); \
            std::abort();                                                       \
        }                                                                       \
    } while (0)

// The little-endian length field at offset 6, or 0 when the header is incomplete.
inline size_t HeaderLength(const uint8_t* data, size_t size) {
    return size >= 8 ? size_t(data[6] | data[7] << 8) : 0;
}
