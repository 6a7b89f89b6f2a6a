#pragma once
// Where elementary-stream bytes come from: a file read with bounded positioned reads, or memory
// (tests and fuzzers). Offsets and sizes are bytes. Opening or reading a file that fails logs an
// "ERR:  " line naming the file and throws base::FatalError.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrel::mux {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Copies up to count bytes at offset; returns how many (fewer only at the end).
    virtual size_t readAt(uint64_t offset, uint8_t* out, size_t count) = 0;
    // The file name used in messages.
    virtual const std::string& name() const = 0;
};

std::unique_ptr<ByteSource> openFileSource(const std::string& path);
std::unique_ptr<ByteSource> memorySource(std::vector<uint8_t> bytes, std::string name);

// Forward reading through a window, for parsers that look at a few bytes at a time.
class ByteScanner {
public:
    explicit ByteScanner(ByteSource& source, uint64_t start = 0);
    // Makes at least `count` bytes from the current position visible, fewer at the end;
    // returns how many are visible.
    size_t peek(size_t count);
    const uint8_t* data() const { return m_buffer.data() + m_begin; }
    uint64_t position() const { return m_position; }
    void skip(uint64_t count);
    bool atEnd() { return peek(1) == 0; }

private:
    ByteSource& m_source;
    std::vector<uint8_t> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    uint64_t m_position = 0;
};

}  // namespace tavrel::mux
