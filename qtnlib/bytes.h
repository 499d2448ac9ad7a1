// Bounds-checked reading and writing of wire bytes.
//
// ByteReader is a view and a position: every read either succeeds completely or fails and
// leaves the position unchanged, and nothing ever reads outside the view. ByteWriter
// appends to a growable buffer and can refuse to grow past a fixed limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qtn {

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, size_t size) : m_data(size ? data : nullptr), m_size(data ? size : 0) {}
    explicit ByteReader(const std::vector<uint8_t>& v) : ByteReader(v.data(), v.size()) {}

    size_t Remaining() const { return m_size - m_pos; }
    size_t Position() const { return m_pos; }
    size_t Size() const { return m_size; }
    bool Empty() const { return Remaining() == 0; }
    const uint8_t* Data() const { return m_data; }
    const uint8_t* Current() const { return m_data ? m_data + m_pos : nullptr; }

    // Moves to an absolute offset inside the view; false (and no move) beyond its end.
    bool Seek(size_t offset);
    bool Skip(size_t n);

    bool ReadU8(uint8_t& out);
    bool ReadU16BE(uint16_t& out);
    bool ReadU16LE(uint16_t& out);
    bool ReadU32BE(uint32_t& out);
    bool ReadU32LE(uint32_t& out);
    bool ReadBytes(size_t n, const uint8_t*& out);
    bool ReadBytes(size_t n, std::vector<uint8_t>& out);
    bool ReadBytes(size_t n, std::string& out);
    // A child view over the next n bytes; the parent moves past them.
    bool ReadChild(size_t n, ByteReader& child);
    // Value at an absolute offset without moving.
    bool PeekU8At(size_t offset, uint8_t& out) const;

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
};

class ByteWriter {
public:
    explicit ByteWriter(size_t limit = SIZE_MAX) : m_limit(limit) {}

    bool WriteU8(uint8_t v);
    bool WriteU16BE(uint16_t v);
    bool WriteU16LE(uint16_t v);
    bool WriteU32BE(uint32_t v);
    bool WriteU32LE(uint32_t v);
    bool WriteBytes(const void* data, size_t n);
    bool WriteBytes(const std::string& s) { return WriteBytes(s.data(), s.size()); }
    // Overwrites bytes already written (for length fields known only at the end).
    bool PatchU16LE(size_t offset, uint16_t v);
    bool PatchU16BE(size_t offset, uint16_t v);

    // Allocates room for n bytes at once, so a buffer that will hold a secret is never
    // copied by growth and left behind in freed memory. May throw std::bad_alloc.
    void Reserve(size_t n) { m_buf.reserve(n < m_limit ? n : m_limit); }

    size_t Size() const { return m_buf.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_buf; }
    std::vector<uint8_t> Take() { return std::move(m_buf); }
    // Set when a write was refused because of the limit; later writes keep failing.
    bool Failed() const { return m_failed; }

private:
    bool Room(size_t n);
    std::vector<uint8_t> m_buf;
    size_t m_limit;
    bool m_failed = false;
};

}  // namespace qtn
