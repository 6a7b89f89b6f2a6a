// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A recorder for the burn routine's tests: discs put in one after another, every step logged,
// any step made to fail. The write reads the whole image, reporting progress in quarters.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "burn/drive.h"

namespace tavrel::burn {

// Plays a disc drive from a script, so that the burn routine can run without hardware. A FakeKit
// owns the script and hands out FakeDrives that refer to it, so the log, the written bytes and the
// discs still to come carry over from one opened drive to the next. A test fills in the script,
// runs the routine, then compares the log and the bytes.
struct FakeDisc {
    bool loaded = true;
    long long nextWritable = 0;  // 0 empty
    bool erasable = false;
};

struct FakeDriveScript {
    std::deque<FakeDisc> discs = {FakeDisc{}};  // one per disc check; the last one stays
    bool trackAtOnce = true;
    bool underrunSupported = true;
    std::map<std::string, DriveError> failures;  // step name -> its failure
    std::vector<std::string> log;
    std::string written;  // the bytes the write got
    bool cancelRequested = false;
};

class FakeDrive : public Drive {
public:
    explicit FakeDrive(FakeDriveScript& s) : m_s(s) {}

    DriveResult probeTrackAtOnce(bool* supported) override {
        *supported = m_s.trackAtOnce;
        return step("probe");
    }
    bool testUnitReady() override {
        // The first check on a drive leaves the front disc in place; each later one moves on while
        // more than one is left. With discs A and B, three checks see A, B and B again.
        if (m_s.discs.size() > 1 && m_checked) m_s.discs.pop_front();
        m_checked = true;
        m_s.log.push_back("ready");
        return m_s.discs.front().loaded;
    }
    DriveResult nextWritableAddress(long long* address) override {
        *address = m_s.discs.front().nextWritable;
        return step("track");
    }
    DriveResult discErasable(bool* erasable) override {
        *erasable = m_s.discs.front().erasable;
        return step("disc");
    }
    DriveResult underrunProtection(bool* supported) override {
        *supported = m_s.underrunSupported;
        return step("underrun?");
    }
    DriveResult enableUnderrunProtection() override { return step("underrun on"); }
    DriveResult setWriteSpeed(int kilobytesPerSecond) override {
        // The number is part of the step name, so a failure filed under "speed 1000" hits that
        // speed alone.
        return step("speed " + std::to_string(kilobytesPerSecond));
    }
    DriveResult blankMinimally() override { return step("blank"); }
    DriveResult writeTrackAtOnce(ImageStream& image, const WriteProgress& progress) override {
        if (DriveResult r = step("write")) return r;
        std::string buffer(image.size() / 4, '\0');  // images are whole sectors
        for (;;) {
            const long long n =
                image.read(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size());
            if (n < 0) return DriveError{2, 0, image.error()};
            if (n == 0) break;
            m_s.written.append(buffer, 0, static_cast<std::size_t>(n));
            progress(image.position(), image.size());
            // Looked at after the bytes are stored and progress has run, so a cancel() made from
            // the callback still leaves that piece in written.
            if (m_s.cancelRequested) return DriveError{kCancelledCode, 0, "cancelled"};
        }
        // Looked up here and not through step(), so a failure after the last byte adds nothing to
        // the log.
        if (m_s.failures.count("write end")) return m_s.failures["write end"];
        return {};
    }
    DriveResult closeDisc() override { return step("close"); }
    DriveResult eject() override { return step("eject"); }
    void cancel() override {
        m_s.log.push_back("cancel");
        m_s.cancelRequested = true;
    }

private:
    DriveResult step(const std::string& name) {
        m_s.log.push_back(name);
        const auto failure = m_s.failures.find(name);
        if (failure == m_s.failures.end()) return {};
        return failure->second;
    }

    FakeDriveScript& m_s;
    bool m_checked = false;
};

class FakeKit : public DriveKit {
public:
    std::vector<DriveInfo> drives;
    // Must outlive the drives from open(), which keep a reference to it.
    FakeDriveScript script;
    std::optional<DriveError> openFailure;

    std::vector<DriveInfo> scan() override { return drives; }
    std::unique_ptr<Drive> open(const std::string& address, DriveError* error) override {
        script.log.push_back("open " + address);
        if (openFailure) {
            *error = *openFailure;
            return nullptr;
        }
        return std::make_unique<FakeDrive>(script);
    }
};

}  // namespace tavrel::burn
