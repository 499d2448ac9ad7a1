/*
 * Implements the reader's bounds checks and the writer's limit. Each read compares its width
 * against Remaining() before touching memory. Each write passes through Room(), which latches a
 * failure flag so that one check at the end covers a whole sequence of writes.
 */
#include "qtnlib/bytes.h"

#include <cstring>

namespace qtn {

bool ByteReader::Seek(size_t offset) {
    // offset == m_size is accepted and leaves nothing to read.
    if (offset > m_size) return false;
    m_pos = offset;
    return true;
}

bool ByteReader::Skip(size_t n) {
    if (n > Remaining()) return false;
    m_pos += n;
    return true;
}

bool ByteReader::ReadU8(uint8_t& out) {
    if (Remaining() < 1) return false;
    out = m_data[m_pos++];
    return true;
}

bool ByteReader::ReadU16BE(uint16_t& out) {
    if (Remaining() < 2) return false;
    // Big-endian: bytes 0x12 0x34 give 0x1234.
    out = uint16_t(m_data[m_pos] << 8 | m_data[m_pos + 1]);
    m_pos += 2;
    return true;
}

bool ByteReader::ReadU16LE(uint16_t& out) {
    if (Remaining() < 2) return false;
    out = uint16_t(m_data[m_pos] | m_data[m_pos + 1] << 8);
    m_pos += 2;
    return true;
}

bool ByteReader::ReadU32BE(uint32_t& out) {
    if (Remaining() < 4) return false;
    const uint8_t* p = m_data + m_pos;
    out = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    m_pos += 4;
    return true;
}

bool ByteReader::ReadU32LE(uint32_t& out) {
    if (Remaining() < 4) return false;
    const uint8_t* p = m_data + m_pos;
    // Little-endian: bytes 01 02 03 04 give 0x04030201.
    out = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    m_pos += 4;
    return true;
}

bool ByteReader::ReadBytes(size_t n, const uint8_t*& out) {
    if (n > Remaining()) return false;
    // The pointer aliases the viewed memory and stays valid only as long as that memory does.
    out = Current();
    m_pos += n;
    return true;
}

bool ByteReader::ReadBytes(size_t n, std::vector<uint8_t>& out) {
    const uint8_t* p = nullptr;
    if (!ReadBytes(n, p)) return false;
    out.assign(p, p + n);
    return true;
}

bool ByteReader::ReadBytes(size_t n, std::string& out) {
    const uint8_t* p = nullptr;
    if (!ReadBytes(n, p)) return false;
    out.assign(reinterpret_cast<const char*>(p), n);
    return true;
}

bool ByteReader::ReadChild(size_t n, ByteReader& child) {
    const uint8_t* p = nullptr;
    if (!ReadBytes(n, p)) return false;
    // The child starts at position 0 over borrowed bytes, so it depends on the same memory as the
    // parent.
    child = ByteReader(p, n);
    return true;
}

bool ByteReader::PeekU8At(size_t offset, uint8_t& out) const {
    // Ignores the current position: the offset is checked against the whole view.
    if (offset >= m_size) return false;
    out = m_data[offset];
    return true;
}

bool ByteWriter::Room(size_t n) {
    // Testing n > m_limit first keeps m_limit - n from wrapping, and comparing against the
    // difference means size + n is never computed and cannot overflow. For example, with limit 10
    // and size 8, n = 3 fails because 8 > 7.
    if (m_failed || n > m_limit || m_buf.size() > m_limit - n) {
        m_failed = true;
        return false;
    }
    return true;
}

bool ByteWriter::WriteU8(uint8_t v) {
    if (!Room(1)) return false;
    m_buf.push_back(v);
    return true;
}

bool ByteWriter::WriteU16BE(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    return WriteBytes(b, 2);
}

bool ByteWriter::WriteU16LE(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    return WriteBytes(b, 2);
}

bool ByteWriter::WriteU32BE(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    return WriteBytes(b, 4);
}

bool ByteWriter::WriteU32LE(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return WriteBytes(b, 4);
}

bool ByteWriter::WriteBytes(const void* data, size_t n) {
    if (!Room(n)) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // A zero-length write succeeds without touching the buffer, even when data is null.
    if (n) m_buf.insert(m_buf.end(), p, p + n);
    return true;
}

bool ByteWriter::PatchU16LE(size_t offset, uint16_t v) {
    // The size test comes first because m_buf.size() - 2 would wrap on a buffer shorter than 2
    // bytes.
    if (m_buf.size() < 2 || offset > m_buf.size() - 2) return false;
    m_buf[offset] = uint8_t(v);
    m_buf[offset + 1] = uint8_t(v >> 8);
    return true;
}

bool ByteWriter::PatchU16BE(size_t offset, uint16_t v) {
    if (m_buf.size() < 2 || offset > m_buf.size() - 2) return false;
    m_buf[offset] = uint8_t(v >> 8);
    m_buf[offset + 1] = uint8_t(v);
    return true;
}

}  // namespace qtn
