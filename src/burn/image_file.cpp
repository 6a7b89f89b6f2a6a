// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/file.h"
#include "base/text.h"
#include "burn/replacement_file.h"

namespace tavrel::burn {
namespace {

constexpr std::size_t kChunkBytes = 4 << 20;
constexpr std::uint64_t kCopyBytes = 64 << 20;  // per kernel copy: progress stays fluid

// The image's writing into its replacement file: file data copied in the kernel where it can be.
class ImageOutput {
public:
    explicit ImageOutput(ReplacementFile& file) : m_file(file) {}

    // Copies the stream's next file data in the kernel. Returns the bytes copied, or 0 when
    // the caller should read and write them itself (no kernel copy here, or a failure that
    // reading will name better); -1 when writing failed.
    long long copyFileRun(const ImageStream::FileRun& run) {
        if (!m_kernelCopy) return 0;
        loff_t from = static_cast<loff_t>(run.offset);
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(run.length, kCopyBytes));
        for (;;) {
            const ssize_t n =
                ::copy_file_range(run.fd, &from, m_file.descriptor(), nullptr, count, 0);
            if (n > 0) return n;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) {
                m_file.fail("Could not write ", errno);
                return -1;
            }
            m_kernelCopy = false;
            return 0;
        }
    }

    bool write(const std::uint8_t* bytes, std::size_t count) {
        return base::writeAllTo(m_file.descriptor(), bytes, count) ||
               m_file.fail("Could not write ", errno);
    }

private:
    ReplacementFile& m_file;
    bool m_kernelCopy = true;
};

}  // namespace

ImageWriteResult writeImageFile(ImageStream& stream, const std::string& path, bool replace,
                                const ImageProgress& progress) {
    ImageWriteResult result;
    if (std::optional<std::string> refusal = notReplaceableReason(path)) {
        result.message = *refusal;
        return result;
    }
    struct stat existing {};
    if (!replace && ::lstat(path.c_str(), &existing) == 0) {
        result.message = "Could not create " + base::systemErrorText(path, EEXIST);
        return result;
    }
    ReplacementFile file(path);
    if (file.descriptor() < 0) {
        result.message = file.error();
        return result;
    }
    ImageOutput output(file);
    std::vector<std::uint8_t> buffer(kChunkBytes);
    for (;;) {
        if (const std::optional<ImageStream::FileRun> run = stream.nextFileRun()) {
            // The files' data, most of the image, never passes through this process.
            const long long copied = output.copyFileRun(*run);
            if (copied < 0) {
                result.message = file.error();
                return result;
            }
            if (copied > 0) {
                stream.skip(static_cast<std::uint64_t>(copied));
                if (progress && !progress(stream.position(), stream.size())) {
                    result.cancelled = true;
                    return result;
                }
                continue;
            }
        }
        // Tables, padding, and file data where the kernel copy cannot be used.
        const std::size_t want = stream.nextFileRun()
                                     ? static_cast<std::size_t>(std::min<std::uint64_t>(
                                           buffer.size(), stream.nextFileRun()->length))
                                     : buffer.size();
        const long long n = stream.read(buffer.data(), want);
        if (n < 0) {
            result.message = stream.error();
            return result;
        }
        if (n == 0) break;
        if (!output.write(buffer.data(), static_cast<std::size_t>(n))) {
            result.message = file.error();
            return result;
        }
        if (progress && !progress(stream.position(), stream.size())) {
            result.cancelled = true;
            return result;
        }
    }
    if (!file.commit(replace)) {
        result.message = file.error();
        return result;
    }
    result.written = true;
    return result;
}

}  // namespace tavrel::burn
