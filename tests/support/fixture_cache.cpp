// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fixture_cache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>

namespace tavrel::testing {
namespace {

// Keeps generated files in the cache folder under a hash of the command that made them.
// runCachedGenerator derives the key with keyOf, takes a FileLock for that key, runs the command
// only if the file is not there yet, and then copies it to the requested output. Different
// commands have different lock files, so they can run at the same time.
std::string keyOf(const std::vector<std::string>& argv, const std::string& extension) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    auto mix = [&](const std::string& text) {
        for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
        // Ends each text with a byte that UTF-8 never contains, so {"ab", "c"} and {"a", "bc"}
        // hash differently.
        hash = (hash ^ 0xFF) * 1099511628211ull;
    };
    // The last argument, the output path, is left out so that the same command for another
    // destination finds the same file. Its extension still counts, since it can decide the format.
    for (size_t i = 0; i + 1 < argv.size(); ++i) mix(argv[i]);
    mix(extension);
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

class FileLock {
public:
    explicit FileLock(const std::string& path) : m_fd(::open(path.c_str(), O_CREAT | O_RDWR, 0644)) {
        if (m_fd >= 0) ::flock(m_fd, LOCK_EX);
    }
    ~FileLock() {
        if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd;
};

}  // namespace

ProcessResult runCachedGenerator(std::vector<std::string> argv) {
    namespace fs = std::filesystem;
    if (argv.size() < 2) return runProcess(argv);
    const std::string output = argv.back();
    const std::string extension = fs::path(output).extension().string();
    const fs::path folder = TAVREL_FIXTURE_CACHE;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string key = keyOf(argv, extension);
    const fs::path cached = folder / (key + extension);

    ProcessResult result;
    // Stands for success when the file is already cached and nothing runs; the default would be
    // -1.
    result.exitStatus = 0;
    {
        FileLock lock((folder / (key + ".lock")).string());
        // Checked under the lock, so a process that waited for another finds the finished file.
        if (!fs::exists(cached)) {
            // The partial name keeps the extension, from which ffmpeg picks the format.
            const fs::path partial = folder / (key + ".partial" + extension);
            argv.back() = partial.string();
            result = runProcess(argv);
            if (result.exitStatus != 0) return result;
            // A rename within one folder puts the complete file in place at once; a failed run
            // never gets this far, so it is tried again next time.
            fs::rename(partial, cached, ec);
            if (ec) return runProcess(argv);
        }
    }
    fs::copy_file(cached, output, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        result.exitStatus = -1;
        result.errors = "cannot copy " + cached.string() + " to " + output + ": " + ec.message();
    }
    return result;
}

}  // namespace tavrel::testing
