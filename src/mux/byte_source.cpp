// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux/byte_source.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/file.h"
#include "base/log.h"

namespace tavrel::mux {
namespace {

// Supplies input bytes from a file or from memory, and a forward window over either for parsers
// that look at a few bytes at a time. Both sources clip a read at their size and return 0 past it,
// which is how readers notice the end. The scanner reads nothing until peek is called; peek
// refills the window and skip moves on within it or drops it.
constexpr size_t kScanWindow = 256 * 1024;

class FileSource : public ByteSource {
public:
    FileSource(base::File file, uint64_t size) : m_file(std::move(file)), m_size(size) {}

    uint64_t size() const override { return m_size; }
    const std::string& name() const override { return m_file.path(); }

    size_t readAt(uint64_t offset, uint8_t* out, size_t count) override {
        // Also keeps the subtraction below from wrapping.
        if (offset >= m_size) return 0;
        count = static_cast<size_t>(std::min<uint64_t>(count, m_size - offset));
        // Fewer bytes than asked when the file shrank under us.
        const std::optional<size_t> got = m_file.readAt(offset, out, count);
        if (!got) base::fatal("ERR:  Error reading %s\n", m_file.error().c_str());
        return *got;
    }

private:
    base::File m_file;
    uint64_t m_size;
};

class MemorySource : public ByteSource {
public:
    MemorySource(std::vector<uint8_t> bytes, std::string name)
        : m_bytes(std::move(bytes)), m_name(std::move(name)) {}
    uint64_t size() const override { return m_bytes.size(); }
    const std::string& name() const override { return m_name; }
    size_t readAt(uint64_t offset, uint8_t* out, size_t count) override {
        if (offset >= m_bytes.size()) return 0;
        size_t n = static_cast<size_t>(std::min<uint64_t>(count, m_bytes.size() - offset));
        std::memcpy(out, m_bytes.data() + offset, n);
        return n;
    }

private:
    std::vector<uint8_t> m_bytes;
    std::string m_name;
};

}  // namespace

std::unique_ptr<ByteSource> openFileSource(const std::string& path) {
    base::File file = base::File::openForReading(path);
    // A failed open and a path that is no regular file both leave size empty and end in the same
    // message.
    const std::optional<uint64_t> size = file ? file.regularFileSize() : std::nullopt;
    if (!size) base::fatal("ERR:  Error opening %s\n", file.error().c_str());
    return std::make_unique<FileSource>(std::move(file), *size);
}

std::unique_ptr<ByteSource> memorySource(std::vector<uint8_t> bytes, std::string name) {
    return std::make_unique<MemorySource>(std::move(bytes), std::move(name));
}

// Keeps only a reference, so the source must outlive the scanner.
ByteScanner::ByteScanner(ByteSource& source, uint64_t start)
    : m_source(source), m_buffer(kScanWindow), m_position(start) {}

size_t ByteScanner::peek(size_t count) {
    // Requests are capped at 128 KiB, half the window; callers must use the returned count.
    count = std::min(count, kScanWindow / 2);
    if (m_end - m_begin < count) {
        // Unread bytes move to the front to make room behind them, so pointers from an earlier
        // data() no longer hold.
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
        uint64_t next = m_position + m_end;
        m_end += m_source.readAt(next, m_buffer.data() + m_end, m_buffer.size() - m_end);
    }
    return std::min(count, m_end - m_begin);
}

void ByteScanner::skip(uint64_t count) {
    uint64_t visible = m_end - m_begin;
    if (count <= visible) {
        m_begin += static_cast<size_t>(count);
    } else {
        // The target lies beyond the window, so its bytes are dropped; the next peek reads from
        // the new position and what lies between is never read.
        m_begin = m_end = 0;
    }
    m_position += count;
}

}  // namespace tavrel::mux
