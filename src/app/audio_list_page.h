// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio list page: the audio list view, the buttons beside and below it, the context menu
// and the preview playback controls. Every command is one QAction whatever starts it (a
// button, the context menu, a shortcut of the main window); the handlers gather what the user
// chose and call the core (the list's editing rules, the import, the project file, the preview
// selection). The page owns the audio list.
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "base/host.h"
#include "project/audio_list.h"
#include "project/project_file.h"
#include "ui/audio_list_view.h"
#include "ui/picture_button.h"

class QMenu;

namespace tavrel::app {

class PageDialogs;
class PreviewPlayer;

class AudioListPage : public QWidget, private project::AudioListListener {
    Q_OBJECT
public:
    enum Command {
        AddAudioFiles,
        AddAlbum,
        ImportCdTracks,
        Rename,
        DeleteSelected,
        MoveUp,
        MoveDown,
        OpenProject,
        SaveProject,
        ClearList,
        PlayOrStop,
        PlayNext,
        PlayPrevious,
        CommandCount
    };

    AudioListPage(base::Host& host, PageDialogs& dialogs, PreviewPlayer& player,
                  QWidget* parent = nullptr);
    ~AudioListPage() override;

    QAction* action(Command command) const { return m_actions[command]; }
    QMenu* contextMenu() const { return m_menu; }
    project::AudioList& list() { return m_list; }
    ui::AudioListView* view() const { return m_view; }
    ui::PictureButton* button(Command command) const { return m_buttons[command]; }
    QLabel* usedSpaceLabel() const { return m_usedSpace; }
    bool isPlaying() const { return m_playing; }

    void openProjectFile(const QString& path);
    void stopPlayback();
    // Adds files and folders as "Add audio files" adds its choice (folders: their audio files).
    void addPaths(const QStringList& paths);

private:
    void usedSpaceChanged() override;

    void makeActions();
    void makeControls();
    void addAudioFiles();
    void importCdTracks();
    void rename();
    void openProject();
    void saveProject();
    void clearList();
    void playOrStop();
    void playNode(const project::Node* song);
    void setPlaying(bool playing);

    base::Host& m_host;
    PageDialogs& m_dialogs;
    PreviewPlayer& m_player;
    project::AudioList m_list;
    ui::AudioListView* m_view = nullptr;
    std::array<QAction*, CommandCount> m_actions{};
    std::array<ui::PictureButton*, CommandCount> m_buttons{};
    QMenu* m_menu = nullptr;
    QLabel* m_usedSpace = nullptr;
    QProgressBar* m_usedBar = nullptr;
    bool m_playing = false;
    // The songs of the project last opened that could not be opened themselves, and that
    // project's file: saving over it without them is asked about first.
    std::vector<project::SkippedSong> m_leftOut;
    std::string m_leftOutFrom;
};

}  // namespace tavrel::app
