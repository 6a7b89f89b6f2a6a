// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/mpeg_audio_follower.h"

#include <algorithm>
#include <optional>

#include "mpeg/audio_header.h"

namespace tavrel::author {
namespace {

// Length of the MPEG-1 Layer II 48 kHz frame this header starts, 0 when it is not one.
int mpegFrameLength(std::uint32_t header) {
    const std::optional<mpeg::MpegAudioHeader> frame = mpeg::parseMpegAudioHeader(header);
    // Other versions, layers and rates count as no header, so follow() searches on at the next
    // byte.
    if (!frame || frame->version != 1 || frame->layer != 2 || frame->sampleRate != 48000) return 0;
    return frame->frameBytes;
}

}  // namespace

void MpegAudioFollower::follow(const std::uint8_t* data, int size, int& framesHere,
                               bool& carriedFrame) {
    framesHere = 0;
    carriedFrame = false;
    int pos = 0;
    for (;;) {
        if (m_skip > 0) {
            const int step = std::min(m_skip, size - pos);
            pos += step;
            m_skip -= step;
            if (m_skip > 0) return;
        }
        // Too few bytes for a header wait for the next payload, added to what is already carried.
        // This keeps the carry at 3 bytes or fewer.
        if (m_carryLength + (size - pos) < 4) {
            while (pos < size) {
                m_carry = m_carry << 8 | data[pos++];
                ++m_carryLength;
            }
            return;
        }
        std::uint32_t header = m_carry;
        for (int i = m_carryLength; i < 4; ++i)
            header = header << 8 | data[pos + i - m_carryLength];
        const int length = mpegFrameLength(header);
        if (length) {
            if (m_carryLength)
                carriedFrame = true;
            else
                ++framesHere;
            // The carried bytes belong to the previous payload, so pos moves past the rest of the
            // header alone.
            pos += 4 - m_carryLength;
            m_carry = 0;
            m_carryLength = 0;
            // The skip may outlast this payload. With 576-byte frames from byte 0 of 2000, headers
            // at 0, 576, 1152 and 1728 count as four, and 304 bytes are left for the next call.
            m_skip = length - 4;
        } else if (m_carryLength) {
            // Drop the oldest carried byte.
            --m_carryLength;
            m_carry &= (std::uint32_t(1) << (8 * m_carryLength)) - 1;
        } else {
            ++pos;
        }
    }
}

}  // namespace tavrel::author
