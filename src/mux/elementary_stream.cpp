// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux/elementary_stream.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "base/text.h"

namespace tavrel::mux {
namespace {

// Even, so samples never straddle two fills.
constexpr size_t kPayloadWindow = kMaxReadBehind;

// Copies window bytes [at, at + count) with the two bytes of every 16-bit pair of the window
// exchanged, sixteen at a time where it can. The window starts on a pair, so the partner of
// every byte is inside it; a trailing odd byte has none and is copied as it is.
void copySwapped(const uint8_t* window, size_t length, size_t at, uint8_t* out, size_t count) {
    typedef uint16_t Lanes __attribute__((vector_size(16)));
    const size_t end = at + count;
    size_t j = at;
    if (j & 1) *out++ = window[j++ - 1];
    for (; j + 16 <= end; j += 16, out += 16) {
        Lanes v;
        std::memcpy(&v, window + j, 16);
        v = (v << 8) | (v >> 8);
        std::memcpy(out, &v, 16);
    }
    for (; j < end; ++j) *out++ = (j ^ 1) < length ? window[j ^ 1] : window[j];
}

}  // namespace

PayloadReader::PayloadReader(ByteSource& source, uint64_t base, bool swapPairs)
    : m_source(source),
      m_base(base),
      m_swapPairs(swapPairs),
      m_window(new uint8_t[kPayloadWindow]) {}

void PayloadReader::fill(uint64_t offset) {
    m_windowStart = offset & ~uint64_t{1};
    m_windowLength = m_source.readAt(m_base + m_windowStart, m_window.get(), kPayloadWindow);
    // The access units promised bytes the source no longer has.
    if (offset >= m_windowStart + m_windowLength)
        base::fatal("ERR:  %s: file ended early (shrank while multiplexing)\n",
                    m_source.name().c_str());
}

void PayloadReader::read(uint64_t offset, uint8_t* out, size_t count) {
    while (count > 0) {
        if (offset < m_windowStart || offset >= m_windowStart + m_windowLength) fill(offset);
        size_t at = static_cast<size_t>(offset - m_windowStart);
        size_t n = std::min(count, m_windowLength - at);
        if (m_swapPairs)
            copySwapped(m_window.get(), m_windowLength, at, out, n);
        else
            std::memcpy(out, m_window.get() + at, n);
        out += n;
        offset += n;
        count -= n;
    }
}

std::unique_ptr<ElementaryStream> openElementaryStream(std::unique_ptr<ByteSource> source) {
    if (base::endsWith(source->name(), ".wav")) return openLpcm(std::move(source));
    if (looksLikeMpegAudio(*source)) return openMpegAudio(std::move(source));
    if (looksLikeAc3(*source)) return openAc3(std::move(source));
    if (looksLikeMpegVideo(*source)) return openMpegVideo(std::move(source));
    base::fatal("ERR:  %s: not an MPEG audio, AC-3 or MPEG video stream\n", source->name().c_str());
}

}  // namespace tavrel::mux
