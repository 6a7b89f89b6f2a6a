#include "pipeline/converted_audio_source.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"

namespace tavrel::pipeline {
namespace {

// Bytes already read are dropped in pieces of at least this much, so the front of the buffer
// is moved seldom.
constexpr uint64_t kDropStep = 4 * 1024 * 1024;

}  // namespace

ConvertedAudioSource::ConvertedAudioSource(std::string name, const media::AbortFlag& abort,
                                           Progress progress)
    : m_name(std::move(name)), m_abort(abort), m_progress(std::move(progress)) {}

std::unique_ptr<ConvertedAudioSource> ConvertedAudioSource::open(const std::string& song,
                                                                 media::AudioOutputKind kind,
                                                                 const media::AbortFlag& abort,
                                                                 Progress progress,
                                                                 std::string& error) {
    std::unique_ptr<ConvertedAudioSource> source(
        new ConvertedAudioSource(song, abort, std::move(progress)));
    ConvertedAudioSource* self = source.get();
    source->m_conversion = media::AudioConversion::open(
        song, kind,
        [self](const uint8_t* bytes, size_t count) {
            self->m_bytes.insert(self->m_bytes.end(), bytes, bytes + count);
            return true;
        },
        &error);
    if (!source->m_conversion) return nullptr;
    return source;
}

void ConvertedAudioSource::produceUntil(uint64_t end) {
    while (!m_complete && produced() < end) {
        if (m_abort.aborted()) throw ConversionStopped(true, "aborted");
        const bool more = m_conversion->step();
        if (m_progress) m_progress(m_conversion->sourcePosition());
        if (!more) {
            m_complete = true;
            if (m_conversion->failed()) throw ConversionStopped(false, m_conversion->error());
        }
    }
}

uint64_t ConvertedAudioSource::size() const {
    const_cast<ConvertedAudioSource*>(this)->produceUntil(UINT64_MAX);
    return produced();
}

uint64_t ConvertedAudioSource::sizeUpTo(uint64_t limit) {
    produceUntil(limit);
    return std::min(produced(), limit);
}

size_t ConvertedAudioSource::readAt(uint64_t offset, uint8_t* out, size_t count) {
    if (offset < m_start)
        base::fatal("ERR:  %s: the multiplexer read %llu bytes behind the converted audio kept\n",
                    m_name.c_str(), static_cast<unsigned long long>(m_start - offset));
    produceUntil(offset + count);
    const uint64_t end = std::min<uint64_t>(produced(), offset + count);
    const size_t n = end > offset ? static_cast<size_t>(end - offset) : 0;
    if (n > 0) std::memcpy(out, m_bytes.data() + (offset - m_start), n);
    m_furthestRead = std::max(m_furthestRead, offset + n);
    // What lies further behind than the multiplexer ever reads is of no more use.
    if (m_furthestRead > mux::kMaxReadBehind + m_start + kDropStep) {
        const uint64_t drop = m_furthestRead - mux::kMaxReadBehind - m_start;
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(drop));
        m_start += drop;
    }
    return n;
}

}  // namespace tavrel::pipeline
