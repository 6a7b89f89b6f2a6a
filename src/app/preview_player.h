// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Preview playback of one song at a time. play() stops whatever plays first; finished() comes
// on the GUI thread when a song ends by itself or cannot be played at all (then it comes at
// once, without a sound); stop() ends a song without finished().
#include <QObject>
#include <optional>
#include <string>

#include "media/audio_decoder.h"

namespace tavrel::app {

class PreviewPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // With a range only that part of the file plays (a CUE sheet's track).
    virtual void play(const std::string& path,
                      const std::optional<media::CdFrameRange>& range = std::nullopt) = 0;
    virtual void stop() = 0;
    virtual bool playing() const = 0;

signals:
    void finished();
};

}  // namespace tavrel::app
