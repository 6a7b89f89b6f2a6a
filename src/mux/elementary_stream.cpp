#include "mux/elementary_stream.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "base/text.h"

namespace tavrel::mux {
namespace {

constexpr size_t kPayloadWindow = 1024 * 1024;  // even, so samples never straddle two fills

}  // namespace

PayloadReader::PayloadReader(ByteSource& source, uint64_t base, uint64_t size, bool swapPairs)
    : m_source(source),
      m_base(base),
      m_size(size),
      m_swapPairs(swapPairs),
      m_window(new uint8_t[kPayloadWindow]) {}

void PayloadReader::fill(uint64_t offset) {
    m_windowStart = offset & ~uint64_t{1};
    size_t want = static_cast<size_t>(std::min<uint64_t>(kPayloadWindow, m_size - m_windowStart));
    m_windowLength = m_source.readAt(m_base + m_windowStart, m_window.get(), want);
    if (m_windowLength < want)
        base::fatal("ERR:  %s: file ended early (shrank while multiplexing)\n",
                    m_source.name().c_str());
    if (m_swapPairs) {
        // A trailing odd byte has no partner and stays as it is.
        for (size_t i = 0; i + 1 < m_windowLength; i += 2) std::swap(m_window[i], m_window[i + 1]);
    }
}

void PayloadReader::read(uint64_t offset, uint8_t* out, size_t count) {
    while (count > 0) {
        if (offset < m_windowStart || offset >= m_windowStart + m_windowLength) fill(offset);
        size_t at = static_cast<size_t>(offset - m_windowStart);
        size_t n = std::min(count, m_windowLength - at);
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
