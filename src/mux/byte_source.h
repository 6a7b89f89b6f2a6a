// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where elementary-stream bytes come from: a file read with bounded positioned reads, memory
// (tests and fuzzers), or a source that produces its bytes on demand. Offsets and sizes are
// bytes. Opening or reading a file that fails logs an "ERR:  " line naming the file and throws
// base::FatalError.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrel::mux {

// What the audio readers promise a source that keeps only its recent bytes: no read starts more
// than kMaxReadBehind bytes before the furthest point asked for so far (a readAt's offset +
// count, a sizeUpTo's limit). The payload reader asks for windows of this size, and the frame
// scanner's 256 KiB windows start at most a packet and a frame ahead of the payload. For MPEG
// audio and AC-3 this needs every run of bytes that are no frame (before the first frame or
// between two) to stay under 512 KiB; a source may refuse a read further back with a FatalError
// naming itself.
constexpr uint64_t kMaxReadBehind = 1024 * 1024;

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // A source still being produced may learn its size only by producing everything: the audio
    // readers never ask, they find the end through sizeUpTo and readAt.
    virtual uint64_t size() const = 0;
    // The size when it is at most `limit`, else `limit`; a source still being produced makes
    // bytes until it can tell.
    virtual uint64_t sizeUpTo(uint64_t limit) { return std::min(size(), limit); }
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
