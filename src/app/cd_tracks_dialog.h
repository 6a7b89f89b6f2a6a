// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Add CD tracks to audio list": the "CD-ROM" drop-down of drives and CUE/BIN images, the disc's
// tracks with check boxes and names that edit in place, a choice of release when MusicBrainz
// names several, and "Add to audio list", which rips the ticked tracks into a folder and adds
// them to the list. The dialog only gathers the choices;
// loading, naming, ripping and adding are the cd module's. The host and the list must outlive it.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "base/host.h"
#include "cd/cd_drive.h"
#include "cd/disc_loader.h"
#include "cd/disc_record.h"
#include "cd/title_lookup.h"
#include "project/audio_list.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrel::app {

inline constexpr const char* kCdTracksTitle = "Add CD tracks to audio list";
// Paths of .cue images the drop-down offers besides the drives, separated by ":".
inline constexpr const char* kCdImagesVariable = "TAVREL_CD_IMAGES";
inline constexpr const char* kNoDriveText =
    "No CD drive found. Choose a CUE/BIN image (.cue) with \"...\".";

// The drives libcdio knows, then the images named by kCdImagesVariable.
std::vector<cd::DriveInfo> discChoices();

class CdTracksDialog : public QDialog {
    Q_OBJECT
public:
    enum Column { NameColumn, TrackColumn, PlayTimeColumn };

    // The ripped WAV files go into folder; names are looked up in sources.
    CdTracksDialog(base::Host& host, project::AudioList& list, std::string folder,
                   std::vector<cd::DriveInfo> choices, cd::TitleSources sources,
                   QWidget* parent = nullptr);
    ~CdTracksDialog() override;

    QComboBox* driveBox() const { return m_drives; }
    // The releases MusicBrainz named; hidden unless there are two or more.
    QComboBox* releaseBox() const { return m_releases; }
    QTreeWidget* trackList() const { return m_tracks; }
    QLabel* noteLabel() const { return m_note; }
    QPushButton* reloadButton() const { return m_reload; }
    QPushButton* addButton() const { return m_add; }
    const cd::DiscRecord& disc() const { return m_disc; }
    // True once the first disc load after showing has run.
    bool loadedOnce() const { return m_loadedOnce; }

    // Opens the chosen drive or image anew and lists its tracks and names.
    void loadDisc();
    void setAllTicked(bool ticked);
    // Adds a .cue image to the drop-down and loads it.
    void chooseImage(const QString& cue);
    // Rips the ticked tracks, adds them to the list and closes the dialog.
    void addToAudioList();
    // Names the tracks after release index of the drop-down.
    void chooseRelease(int index);

    // Ignored while a disc loads or tracks are ripped: the work still needs the dialog.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int addChoice(const cd::DriveInfo& choice);  // its index in the drop-down
    void fillTrackList();
    void trackEdited(QTreeWidgetItem* item, int column);
    void showNote(const QString& text);
    void showLoadNote();
    void fillReleaseBox();

    base::Host& m_host;
    project::AudioList& m_list;
    std::string m_folder;
    cd::TitleSources m_sources;
    std::unique_ptr<cd::CdDisc> m_cd;
    cd::DiscRecord m_disc;
    cd::LoadedDisc m_loaded;
    QComboBox* m_drives = nullptr;
    QLabel* m_releaseLabel = nullptr;
    QComboBox* m_releases = nullptr;
    QTreeWidget* m_tracks = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_add = nullptr;
    bool m_busy = false;
    bool m_loadStarted = false;
    bool m_loadedOnce = false;
};

}  // namespace tavrel::app
