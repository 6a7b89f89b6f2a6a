// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs the audio list page opens to ask for files, to show the Windows-media notice and
// to import CD tracks, behind one interface so the page's tests can answer them without windows.
// File names come back as chosen; empty means Cancel.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>

#include "base/host.h"
#include "project/audio_list.h"

namespace tavrel::app {

class PageDialogs {
public:
    virtual ~PageDialogs() = default;
    virtual QStringList chooseAudioFiles(QWidget* parent) = 0;
    virtual QString chooseProjectToOpen(QWidget* parent) = 0;
    virtual QString chooseProjectToSave(QWidget* parent) = 0;
    virtual void showWindowsMediaNotice(QWidget* parent) = 0;
    // The CD tracks dialog, ripping into folder and adding to list.
    virtual void importCdTracks(QWidget* parent, project::AudioList& list, base::Host& host,
                                const std::string& folder) = 0;
};

// Qt's own file dialogs (not the desktop's, so every desktop shows the same ones) and the
// notice dialog.
class QtPageDialogs : public PageDialogs {
public:
    QStringList chooseAudioFiles(QWidget* parent) override;
    QString chooseProjectToOpen(QWidget* parent) override;
    QString chooseProjectToSave(QWidget* parent) override;
    void showWindowsMediaNotice(QWidget* parent) override;
    void importCdTracks(QWidget* parent, project::AudioList& list, base::Host& host,
                        const std::string& folder) override;
};

// A filter in the dialog-resource form ("description|patterns|...||") as Qt's name filters
// ("description (pattern pattern)").
QStringList nameFilters(const char* resourceFilter);
// The "Add audio files" dialog's filters: "all support files" holds every extension the program
// reads, then the per-format entries.
QStringList audioNameFilters();

}  // namespace tavrel::app
