// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Preview playback of one song at a time. play() stops whatever plays first; finished() comes
// on the GUI thread when a song ends by itself or cannot be played at all (then it comes at
// once, without a sound); stop() ends a song without finished().
#include <QObject>
#include <string>

namespace tavrel::app {

class PreviewPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void play(const std::string& path) = 0;
    virtual void stop() = 0;
    virtual bool playing() const = 0;

signals:
    void finished();
};

}  // namespace tavrel::app
