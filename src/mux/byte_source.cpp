#include "mux/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/log.h"

namespace tavrel::mux {
namespace {

constexpr size_t kScanWindow = 256 * 1024;

class FileSource : public ByteSource {
public:
    FileSource(int fd, uint64_t size, std::string name)
        : m_fd(fd), m_size(size), m_name(std::move(name)) {}
    ~FileSource() override { ::close(m_fd); }

    uint64_t size() const override { return m_size; }
    const std::string& name() const override { return m_name; }

    size_t readAt(uint64_t offset, uint8_t* out, size_t count) override {
        size_t done = 0;
        while (done < count && offset + done < m_size) {
            ssize_t n = ::pread(m_fd, out + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                base::fatal("ERR:  Error reading %s: %s\n", m_name.c_str(), std::strerror(errno));
            if (n == 0) break;  // the file shrank under us
            done += static_cast<size_t>(n);
        }
        return done;
    }

private:
    int m_fd;
    uint64_t m_size;
    std::string m_name;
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
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) base::fatal("ERR:  Error opening %s: %s\n", path.c_str(), std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int error = errno;
        ::close(fd);
        base::fatal("ERR:  Error opening %s: %s\n", path.c_str(),
                    error ? std::strerror(error) : "not a regular file");
    }
    return std::make_unique<FileSource>(fd, static_cast<uint64_t>(info.st_size), path);
}

std::unique_ptr<ByteSource> memorySource(std::vector<uint8_t> bytes, std::string name) {
    return std::make_unique<MemorySource>(std::move(bytes), std::move(name));
}

ByteScanner::ByteScanner(ByteSource& source, uint64_t start)
    : m_source(source), m_buffer(kScanWindow), m_position(start) {}

size_t ByteScanner::peek(size_t count) {
    count = std::min(count, kScanWindow / 2);
    if (m_end - m_begin < count) {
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
        m_begin = m_end = 0;
    }
    m_position += count;
}

}  // namespace tavrel::mux
