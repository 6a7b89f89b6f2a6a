// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The WAV file of one ripped track: 44,100 Hz, 16-bit stereo PCM, the 44-byte header first with
// both sizes 0, completed by finish(). Until then the file has no name (O_TMPFILE; where the
// file system lacks it, a hidden ".tavrel-rip-XXXXXX" that is removed again), so a rip that
// fails, is cancelled or is killed leaves no half track under a track's name. finish() syncs the
// file to the disk and only then gives it its name, never over an existing file and never
// through a link. Nothing here throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::cd {

class TrackWavFile {
public:
    TrackWavFile() = default;
    ~TrackWavFile();
    TrackWavFile(const TrackWavFile&) = delete;
    TrackWavFile& operator=(const TrackWavFile&) = delete;

    // Starts the nameless file in folder. False with error "folder: reason".
    bool create(const std::string& folder, std::string* error);
    // Appends audio bytes. False, with error, when the disk refuses them or the header's 32-bit
    // size would overflow.
    bool write(const uint8_t* bytes, size_t size, std::string* error);
    // Writes the sizes at offsets 40 and 4, syncs the file and names it path. False with error
    // "path: reason"; when the name is taken errorNumber() is EEXIST and the file stays open,
    // so finish() can be called again with another name.
    bool finish(const std::string& path, std::string* error);
    // Closes and deletes an unfinished file.
    void discard();

    int errorNumber() const { return m_errno; }

private:
    bool flush(std::string* error);
    bool complete(std::string* error);
    bool giveName(const std::string& path);
    bool fail(const std::string& path, std::string* error);
    // What an error names before the file has its name.
    const std::string& where() const { return m_hiddenPath.empty() ? m_folder : m_hiddenPath; }

    std::string m_folder;
    std::string m_hiddenPath;  // the fallback's temporary name; "" for an O_TMPFILE file
    int m_fd = -1;
    int m_errno = 0;
    bool m_complete = false;
    std::vector<uint8_t> m_buffer;
    uint32_t m_dataSize = 0;
};

// Removes the hidden file of a rip in progress, with calls that are safe in a signal handler;
// for a signal that ends the program in the middle of a track.
void removeUnfinishedTrackFromSignal();

}  // namespace tavrel::cd
