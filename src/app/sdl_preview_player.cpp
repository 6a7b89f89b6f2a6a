// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sdl_preview_player.h"

#include <SDL2/SDL.h>

#include <QMetaObject>
#include <cstring>

#include "media/audio_decoder.h"

namespace tavrel::app {

// Plays a song by letting SDL's audio thread pull samples from the decoder through fill(). The end
// of the song and a failed start both reach ended() as queued calls on the GUI thread, which
// closes the device and emits finished(). Such a call carries the generation it was made in;
// stop() and play() raise the number, so a late call for an earlier song is dropped. The decoder
// and the generation change only while no device is open, so fill() reads them without a lock.
SdlPreviewPlayer::SdlPreviewPlayer(QObject* parent) : PreviewPlayer(parent) {}

SdlPreviewPlayer::~SdlPreviewPlayer() {
    // The device must be closed before the subsystem is shut down.
    stop();
    if (m_sdlStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Queued, so finished() comes after play() has returned and a caller may start the next song from
// it without recursion.
void SdlPreviewPlayer::failLater() {
    const int generation = m_generation;
    QMetaObject::invokeMethod(
        this, [this, generation] { ended(generation); }, Qt::QueuedConnection);
}

void SdlPreviewPlayer::play(const std::string& path,
                            const std::optional<media::CdFrameRange>& range) {
    stop();
    ++m_generation;
    if (!m_sdlStarted) {
        // SDL must not take over Ctrl-C from the program.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        m_sdlStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    m_decoder = m_sdlStarted ? media::AudioDecoder::open(path) : nullptr;
    if (!m_decoder) return failLater();
    // Set before the device opens, while no audio thread uses the decoder.
    if (range) m_decoder->limitToCdFrames(*range);
    SDL_AudioSpec wanted{};
    wanted.freq = media::kOutputRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = media::kOutputChannels;
    // 4096 frames at 48 kHz are about 85 ms for each fill().
    wanted.samples = 4096;
    wanted.callback = &SdlPreviewPlayer::fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    m_ended = false;
    // No changes allowed: SDL converts to whatever the device takes.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0) {
        m_decoder.reset();
        return failLater();
    }
    // SDL opens a device paused; fill() is not called until this.
    SDL_PauseAudioDevice(m_device, 0);
}

void SdlPreviewPlayer::stop() {
    if (m_device != 0) {
        // Closing waits for the audio thread to leave fill(), so the decoder can go.
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    m_decoder.reset();
    ++m_generation;
}

void SdlPreviewPlayer::fill(void* user, uint8_t* stream, int length) {
    auto* self = static_cast<SdlPreviewPlayer*>(user);
    const size_t frames = static_cast<size_t>(length) / (2 * media::kOutputChannels);
    size_t written = 0;
    if (!self->m_ended && self->m_decoder)
        written = self->m_decoder->read(reinterpret_cast<int16_t*>(stream), frames);
    const size_t bytes = written * 2 * media::kOutputChannels;
    std::memset(stream + bytes, 0, static_cast<size_t>(length) - bytes);
    // A short read is the end: 1000 of 4096 frames leave 4000 bytes of sound and 12384 of silence.
    // The exchange posts the end once, though fill() goes on writing silence until the device is
    // closed.
    if (written < frames && !self->m_ended.exchange(true)) {
        const int generation = self->m_generation;
        QMetaObject::invokeMethod(
            self, [self, generation] { self->ended(generation); }, Qt::QueuedConnection);
    }
}

void SdlPreviewPlayer::ended(int generation) {
    if (generation != m_generation) return;  // a song stopped or replaced meanwhile
    if (m_device != 0) SDL_CloseAudioDevice(m_device);
    m_device = 0;
    m_decoder.reset();
    // Emitted last, with device and decoder gone, so playing() is already false and a slot may
    // call play() at once.
    emit finished();
}

}  // namespace tavrel::app
