// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one module over libcdio and libcdio-paranoia: the list of CD drives, a drive or a CUE/BIN
// image opened as a disc (libcdio finds the BIN under the CUE's own base name), its table of
// contents and CD-Text, and audio read through paranoia one 2352-byte sector (1/75 s of 44.1 kHz
// 16-bit stereo, little-endian) at a time. Failures come back as results; nothing throws.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cd/disc_record.h"

namespace tavrel::cd {

inline constexpr size_t kSectorBytes = 2352;

struct DriveInfo {
    std::string device;       // what CdDisc::open takes, "/dev/sr0"
    std::string description;  // the drive's vendor and model, or the device
};

// The CD drives the system knows, in libcdio's order.
std::vector<DriveInfo> listDrives();

// Texts a disc carries itself; empty where it has none. trackTitles[k] belongs to track k + 1.
struct CdText {
    std::string artist;
    std::string title;
    std::vector<std::string> trackTitles;
};

class CdDisc {
public:
    // A device path or a .cue file. Nothing when it cannot be opened; error says why.
    static std::unique_ptr<CdDisc> open(const std::string& source, std::string* error);
    ~CdDisc();
    CdDisc(const CdDisc&) = delete;
    CdDisc& operator=(const CdDisc&) = delete;

    const std::string& source() const { return m_source; }

    // Fills the record's entries (tracks and lead-out). False with error when the disc has no
    // tracks or its table of contents makes no sense.
    bool readToc(DiscRecord& disc, std::string* error);
    CdText cdText() const;

    // Prepares reading sectors first..last (inclusive).
    bool startReading(int first, int last, std::string* error);
    // The next sector of the range (kSectorBytes), valid until the next call; null when the
    // range is done or the read failed (readFailed() tells which).
    const uint8_t* readSector();
    bool readFailed() const { return m_failed; }
    // Sectors of the range delivered so far.
    int sectorsRead() const { return m_next - m_first; }

private:
    struct Handles;
    explicit CdDisc(std::string source, std::unique_ptr<Handles> handles);

    std::string m_source;
    std::unique_ptr<Handles> m_handles;
    int m_first = 0;
    int m_next = 0;
    int m_last = -1;
    bool m_failed = false;
};

}  // namespace tavrel::cd
