// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/converted_audio_source.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"

namespace tavrel::pipeline {
namespace {

// Serves one song's converted audio as a byte stream, running the conversion only as far as a read
// needs. readAt() calls produceUntil(), which steps the conversion; its callback passes the output
// to append(), and readAt() copies from the pieces filled there. Old pieces are dropped from the
// front after a read, so reads can go back only a limited way. An abort or a conversion error
// leaves as ConversionStopped.
constexpr size_t kPieceBytes = 256 * 1024;

}  // namespace

ConvertedAudioSource::ConvertedAudioSource(std::string name, const media::AbortFlag& abort,
                                           Progress progress)
    : m_name(std::move(name)), m_abort(abort), m_progress(std::move(progress)) {}

std::unique_ptr<ConvertedAudioSource> ConvertedAudioSource::open(
    const SongSource& song, media::AudioOutputKind kind, const media::AudioJoin& join,
    const base::LpcmShape& lpcm, const media::AbortFlag& abort, Progress progress,
    std::string& error) {
    std::unique_ptr<ConvertedAudioSource> source(
        new ConvertedAudioSource(song.path, abort, std::move(progress)));
    // The callback keeps this raw pointer, which stays valid because moving the unique_ptr does
    // not move the object.
    ConvertedAudioSource* self = source.get();
    source->m_conversion = media::AudioConversion::open(
        song.path, kind,
        [self](const uint8_t* bytes, size_t count) {
            self->append(bytes, count);
            return true;
        },
        &error, join, lpcm, song.range);
    if (!source->m_conversion) return nullptr;
    return source;
}

void ConvertedAudioSource::append(const uint8_t* bytes, size_t count) {
    while (count > 0) {
        // A new piece starts only when the last is full, so every piece but the last holds exactly
        // kPieceBytes; readAt() finds bytes by division and relies on it.
        if (m_pieces.empty() || m_pieces.back().size() == kPieceBytes) {
            m_pieces.emplace_back();
            m_pieces.back().reserve(kPieceBytes);
        }
        std::vector<uint8_t>& piece = m_pieces.back();
        const size_t n = std::min(count, kPieceBytes - piece.size());
        piece.insert(piece.end(), bytes, bytes + n);
        bytes += n;
        count -= n;
        m_produced += n;
    }
}

void ConvertedAudioSource::produceUntil(uint64_t end) {
    while (!m_complete && produced() < end) {
        if (m_abort.aborted()) throw ConversionStopped(true, "aborted");
        const bool more = m_conversion->step();
        if (m_progress) m_progress(m_conversion->sourcePosition());
        if (!more) {
            // Set before the throw, so a failed conversion is not stepped again.
            m_complete = true;
            if (m_conversion->failed()) throw ConversionStopped(false, m_conversion->error());
        }
    }
}

uint64_t ConvertedAudioSource::size() const {
    // No read drops pieces meanwhile, so the rest of the song's output is held in memory at once.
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
    // At the end of the song the read comes back short, or as 0 when offset lies at or past the
    // end.
    const uint64_t end = std::min<uint64_t>(produced(), offset + count);
    for (uint64_t at = offset; at < end;) {
        // With m_start 262144, offset 600000 is 337856 bytes in: piece 1, byte 75712.
        const uint64_t index = (at - m_start) / kPieceBytes;
        const size_t within = static_cast<size_t>((at - m_start) % kPieceBytes);
        const std::vector<uint8_t>& piece = m_pieces[static_cast<size_t>(index)];
        const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size() - within, end - at));
        std::memcpy(out + (at - offset), piece.data() + within, n);
        at += n;
    }
    m_furthestRead = std::max(m_furthestRead, end);
    // What lies further behind than the multiplexer ever reads is of no more use.
    while (m_pieces.size() > 1 && m_start + kPieceBytes + mux::kMaxReadBehind <= m_furthestRead) {
        // The front piece goes once its end lies kMaxReadBehind or more behind the furthest read;
        // the last piece stays, as append() may still be filling it.
        m_pieces.pop_front();
        m_start += kPieceBytes;
    }
    const size_t n = end > offset ? static_cast<size_t>(end - offset) : 0;
    return n;
}

}  // namespace tavrel::pipeline
