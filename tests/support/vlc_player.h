// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VLC 3 as a judge of finished discs, run headless as an unprivileged user (VLC refuses root):
// the sound of a title into a WAV file, and a remote-controlled player under Xvfb whose pictures
// are taken as snapshots and whose log tells which button libdvdnav inside it highlights. The
// disc is copied into a folder that user can read.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrel::testing {

// 16-bit PCM as VLC played it.
struct PlayedSound {
    std::string error;  // empty when VLC played
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
    std::string log;
};

// Plays title `title` of the disc in folder (holding VIDEO_TS) for about `seconds`.
PlayedSound playTitleSound(const std::string& folder, int title, double seconds);

// Frequency in Hz of the first channel over [from, to) seconds, from its zero crossings.
double toneFrequency(const PlayedSound& sound, double from, double to);
// Root mean square of the first channel over [from, to) seconds, full scale 32768.
double toneLevel(const PlayedSound& sound, double from, double to);

class PlayerFolder;

// One VLC with the oldrc remote control on a loopback port, showing the disc in an Xvfb window.
class VlcRemote {
public:
    // Starts playing target ("" plays the disc from its first play; else "#title").
    VlcRemote(const std::string& folder, const std::string& target = "");
    ~VlcRemote();
    VlcRemote(const VlcRemote&) = delete;
    VlcRemote& operator=(const VlcRemote&) = delete;

    bool running() const { return m_connection >= 0; }
    const std::string& error() const { return m_error; }

    // Sends one command and returns what VLC answered within a moment.
    std::string command(const std::string& text);
    // "key-nav-up", "key-nav-activate", ...
    void key(const std::string& name) { command("key " + name); }
    // The chapter VLC plays, counted from 0 as its "chapter" command prints it; -1 if unknown.
    int chapter();
    // A PNG of the picture shown now; "" when none was written.
    std::string snapshot();
    // VLC's log (-vv) so far.
    std::string log() const;

private:
    std::unique_ptr<PlayerFolder> m_player;  // the copy VLC reads, with its home and snapshots
    std::string m_folder;
    std::string m_error;
    pid_t m_pid = -1;
    int m_connection = -1;
    int m_snapshots = 0;
};

// Gray pixels of a picture file scaled to width x height by FFmpeg; empty on failure.
std::vector<uint8_t> grayPixels(const std::string& picture, int width, int height);

}  // namespace tavrel::testing
