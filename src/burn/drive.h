// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recorder as the burn routine sees it: one call per step of a burn, each answering in the
// burning kit's terms (a result code, a status, an explanation). libburn_kit.h implements it
// over libburn; tests use a fake. Addresses are Linux device paths ("/dev/sr0") or libburn
// pseudo-drives ("stdio:/path"). Nothing throws but std::bad_alloc.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "burn/image_stream.h"

namespace tavrel::burn {

// The kit's result code for a write that stopped because it was cancelled.
inline constexpr long kCancelledCode = 14;

// A failed step: the kit's result code, the system's error code when the failure was a system
// error (0 otherwise), and the kit's explanation.
struct DriveError {
    long code = 1;
    long systemError = 0;
    std::string text;
};
using DriveResult = std::optional<DriveError>;  // empty: the step succeeded

struct DriveInfo {
    std::string address;
    std::string vendor;         // up to 8 characters
    std::string product;        // up to 16 characters
    std::vector<int> profiles;  // MMC profiles the drive reports
};

// Called with bytes written and the total, about once a second, on the thread that writes.
using WriteProgress = std::function<void(std::uint64_t written, std::uint64_t total)>;

class Drive {
public:
    virtual ~Drive() = default;

    virtual DriveResult probeTrackAtOnce(bool* supported) = 0;
    // True when a disc is loaded and the unit is ready.
    virtual bool testUnitReady() = 0;
    // Next writable address of the incomplete track: 0 on an empty disc.
    virtual DriveResult nextWritableAddress(long long* address) = 0;
    virtual DriveResult discErasable(bool* erasable) = 0;
    virtual DriveResult underrunProtection(bool* supported) = 0;
    virtual DriveResult enableUnderrunProtection() = 0;
    // kilobytesPerSecond 0: the fastest the drive and disc allow.
    virtual DriveResult setWriteSpeed(int kilobytesPerSecond) = 0;
    virtual DriveResult blankMinimally() = 0;
    // Writes the whole image in one track-at-once pass; code kCancelledCode after cancel().
    virtual DriveResult writeTrackAtOnce(ImageStream& image, const WriteProgress& progress) = 0;
    virtual DriveResult closeDisc() = 0;
    virtual DriveResult eject() = 0;
    // Asks a running write to stop; may be called from the progress callback.
    virtual void cancel() = 0;
};

// The burning kit: started when made, shut down when destroyed.
class DriveKit {
public:
    virtual ~DriveKit() = default;
    // The CD/DVD drives found, in discovery order.
    virtual std::vector<DriveInfo> scan() = 0;
    // The drive at address, or nothing with error set.
    virtual std::unique_ptr<Drive> open(const std::string& address, DriveError* error) = 0;
};

}  // namespace tavrel::burn
