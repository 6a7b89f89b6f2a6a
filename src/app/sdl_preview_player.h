// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Preview playback with SDL2's audio subsystem (the only SDL2 user): media's shared decoder
// feeds 48 kHz, 16-bit stereo frames to SDL's audio thread, which notes the end of the song on
// the GUI thread. Without a sound device a song simply ends at once.
#include <atomic>
#include <cstdint>
#include <memory>

#include "app/preview_player.h"

namespace tavrel::media {
class AudioDecoder;
}

namespace tavrel::app {

class SdlPreviewPlayer : public PreviewPlayer {
    Q_OBJECT
public:
    explicit SdlPreviewPlayer(QObject* parent = nullptr);
    ~SdlPreviewPlayer() override;

    void play(const std::string& path,
              const std::optional<media::CdFrameRange>& range = std::nullopt) override;
    void stop() override;
    bool playing() const override { return m_device != 0; }

private:
    static void fill(void* player, uint8_t* stream, int length);
    void ended(int generation);
    void failLater();

    std::unique_ptr<media::AudioDecoder> m_decoder;
    uint32_t m_device = 0;
    bool m_sdlStarted = false;
    std::atomic<bool> m_ended{false};
    int m_generation = 0;
};

}  // namespace tavrel::app
