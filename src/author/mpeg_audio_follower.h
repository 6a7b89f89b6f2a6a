// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Follows the MPEG-1 Layer II 48 kHz frames of one audio stream across its PES payloads, so
// the scanner knows how much sound each packet starts: a frame header may be split between two
// payloads. Never throws.
#include <cstdint>

namespace tavrel::author {

class MpegAudioFollower {
public:
    // Frames whose header starts in this payload, and whether one began in the last one.
    void follow(const std::uint8_t* data, int size, int& framesHere, bool& carriedFrame);

private:
    int m_skip = 0;  // bytes of the current frame still to come
    // The last bytes of the previous payload (at most 3) that may begin a header, big-endian.
    std::uint32_t m_carry = 0;
    int m_carryLength = 0;
};

}  // namespace tavrel::author
