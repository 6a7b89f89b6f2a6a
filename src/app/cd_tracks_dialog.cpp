// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cd_tracks_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/cd_wait_window.h"
#include "base/text.h"
#include "cd/disc_loader.h"
#include "cd/track_ripper.h"
#include "ui/screen_fit.h"

namespace tavrel::app {
namespace {

// Loads an audio CD from a drive or a CUE image, shows its tracks for ticking and renaming, and
// rips the ticked ones into the audio list. The first showing schedules loadDisc, which opens m_cd
// and fills m_disc and m_loaded; the fill methods then rebuild the widgets from these. Row k of
// the track list stands for entry k of m_disc, and both renaming and ripping rely on that. Loading
// lets events through while it runs, so m_busy marks the time when closing the dialog and
// switching release must be ignored.
cd::DriveInfo imageChoice(const QString& cue) {
    return {cue.toStdString(), QFileInfo(cue).fileName().toStdString() + " (image)"};
}

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

std::vector<cd::DriveInfo> discChoices() {
    std::vector<cd::DriveInfo> choices = cd::listDrives();
    // Empty parts are skipped, so an unset variable adds nothing and "/a/x.cue::/b/y.cue" adds two
    // images, shown as "x.cue (image)" and "y.cue (image)".
    for (const QString& cue :
         qEnvironmentVariable(kCdImagesVariable).split(':', Qt::SkipEmptyParts))
        choices.push_back(imageChoice(cue));
    return choices;
}

// Only builds and connects the widgets; no disc is opened until the dialog is shown. The choices
// go into the drop-down and are not kept elsewhere.
CdTracksDialog::CdTracksDialog(base::Host& host, project::AudioList& list, std::string folder,
                               std::vector<cd::DriveInfo> choices, cd::TitleSources sources,
                               QWidget* parent)
    : QDialog(parent),
      m_host(host),
      m_list(list),
      m_folder(std::move(folder)),
      m_sources(std::move(sources)) {
    setObjectName("Dialog");
    setWindowTitle(kCdTracksTitle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("CD-ROM", this));
    m_drives = new QComboBox(this);
    // The width follows the 24 characters set below, not the longest entry, so a long drive
    // description can't widen the dialog.
    m_drives->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_drives->setMinimumContentsLength(24);
    for (const cd::DriveInfo& choice : choices) addChoice(choice);
    top->addWidget(m_drives, 1);
    auto* image = new QPushButton("...", this);
    image->setObjectName("ChooseImage");
    image->setToolTip("Choose a CUE/BIN image (.cue)");
    top->addWidget(image);
    m_reload = new QPushButton("Reload CD", this);
    top->addWidget(m_reload);
    layout->addLayout(top);

    auto* releaseRow = new QHBoxLayout;
    m_releaseLabel = new QLabel(tr("Release"), this);
    releaseRow->addWidget(m_releaseLabel);
    m_releases = new QComboBox(this);
    m_releases->setObjectName("CdReleases");
    m_releases->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_releases->setMinimumContentsLength(24);
    m_releases->setToolTip(tr("MusicBrainz knows several releases of this disc"));
    m_releaseLabel->setBuddy(m_releases);
    releaseRow->addWidget(m_releases, 1);
    layout->addLayout(releaseRow);
    // m_loaded is still empty here, so this hides the release row until a load finds a choice.
    fillReleaseBox();

    m_tracks = new QTreeWidget(this);
    m_tracks->setObjectName("CdTracks");
    m_tracks->setColumnCount(3);
    m_tracks->setHeaderLabels({"Name", "Track", "Play Time"});
    m_tracks->setRootIsDecorated(false);
    m_tracks->setUniformRowHeights(true);
    m_tracks->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tracks->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
    QHeaderView* header = m_tracks->header();
    header->setStretchLastSection(false);
    const int widths[] = {280, 60, 100};
    for (int column = 0; column < 3; ++column) m_tracks->setColumnWidth(column, widths[column]);
    // The name column takes whatever width is left, so its 280 above is only a starting value; the
    // other two columns keep theirs.
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_tracks->headerItem()->setTextAlignment(TrackColumn, Qt::AlignCenter);
    m_tracks->headerItem()->setTextAlignment(PlayTimeColumn, Qt::AlignCenter);
    m_tracks->setMinimumSize(280 + 60 + 100 + 24, 160);
    layout->addWidget(m_tracks, 1);

    m_note = new QLabel(this);
    m_note->setObjectName("CdNote");
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_note);

    auto* bottom = new QHBoxLayout;
    auto* selectAll = new QPushButton("Select all", this);
    auto* unselectAll = new QPushButton("Unselect all", this);
    m_add = new QPushButton("Add to audio list", this);
    m_add->setDefault(true);
    m_add->setEnabled(false);
    auto* cancel = new QPushButton("Cancel", this);
    bottom->addWidget(selectAll);
    bottom->addWidget(unselectAll);
    bottom->addStretch();
    bottom->addWidget(m_add);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    resize(580, 440);

    // activated reports only a choice by the user, also when the same entry is picked again.
    // Filling the box or setting its index in code loads nothing.
    connect(m_drives, &QComboBox::activated, this, &CdTracksDialog::loadDisc);
    connect(image, &QPushButton::clicked, this, [this] {
        QFileDialog files(this, "Choose a CD image");
        files.setObjectName("Dialog");
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setFileMode(QFileDialog::ExistingFile);
        files.setNameFilter("CUE/BIN images (*.cue)");
        if (files.exec() == QDialog::Accepted && !files.selectedFiles().isEmpty())
            chooseImage(files.selectedFiles().front());
    });
    connect(m_reload, &QPushButton::clicked, this, &CdTracksDialog::loadDisc);
    connect(m_releases, &QComboBox::activated, this, &CdTracksDialog::chooseRelease);
    connect(selectAll, &QPushButton::clicked, this, [this] { setAllTicked(true); });
    connect(unselectAll, &QPushButton::clicked, this, [this] { setAllTicked(false); });
    connect(m_add, &QPushButton::clicked, this, &CdTracksDialog::addToAudioList);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // itemChanged covers ticks as well as texts, and changes made by code too, so trackEdited has
    // to sort them out.
    connect(m_tracks, &QTreeWidget::itemChanged, this, &CdTracksDialog::trackEdited);
}

CdTracksDialog::~CdTracksDialog() = default;

// A dialog can be shown more than once; m_loadStarted keeps later showings from loading again and
// losing the user's ticks and names.
void CdTracksDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_loadStarted) return;
    m_loadStarted = true;
    // Loading can wait for a server; the dialog is on the screen first.
    QTimer::singleShot(100, this, [this] {
        loadDisc();
        // Set whether or not the load succeeded; it says the attempt is over, not that there is a
        // disc.
        m_loadedOnce = true;
    });
}

void CdTracksDialog::loadDisc() {
    // The old disc is closed and the widgets are emptied before anything can fail, so each early
    // return below leaves an empty list and a disabled add button.
    m_cd.reset();
    m_disc = {};
    m_loaded = {};
    fillReleaseBox();
    fillTrackList();
    m_reload->setEnabled(m_drives->count() > 0);
    if (m_drives->count() == 0) {
        showNote(kNoDriveText);
        return;
    }
    showNote({});
    // Restores m_busy on every way out, including the early returns.
    const QScopedValueRollback busy(m_busy, true);
    CdWaitWindow wait(this);
    wait.showNow();
    std::string error;
    m_cd = cd::CdDisc::open(m_drives->currentData().toString().toStdString(), &error);
    if (!m_cd) {
        showNote(text(error));
        return;
    }
    // The callback keeps the wait window painted and lets its cancel arrive, then reports whether
    // the user cancelled.
    m_loaded = cd::LoadDisc(*m_cd, m_disc, m_sources, [&wait] {
        QCoreApplication::processEvents();
        return wait.cancelled();
    });
    if (!m_loaded.ok) {
        // Without m_cd, addToAudioList does nothing, whatever the failed load left in m_disc.
        m_cd.reset();
        showNote(text(m_loaded.error));
        return;
    }
    fillReleaseBox();
    fillTrackList();
    showLoadNote();
}

void CdTracksDialog::showLoadNote() {
    QString note = QString("Names from %1.").arg(cd::titleSourceName(m_loaded.source));
    if (!m_loaded.serverNote.empty()) note += "\n" + text(m_loaded.serverNote);
    if (!m_loaded.fileNote.empty()) note += "\n" + text(m_loaded.fileNote);
    showNote(note);
}

// Also run with an empty m_loaded, which clears the box and hides it together with its label.
void CdTracksDialog::fillReleaseBox() {
    m_releases->clear();
    for (const cd::Release& release : m_loaded.releases)
        m_releases->addItem(text(cd::releaseLabel(release)));
    const bool choice = m_loaded.releases.size() > 1;
    m_releaseLabel->setVisible(choice);
    m_releases->setVisible(choice);
}

void CdTracksDialog::chooseRelease(int index) {
    if (index < 0 || m_busy) return;
    // Cleared first, so a note about the former release can't be shown with the new one.
    m_loaded.fileNote.clear();
    if (!cd::chooseRelease(m_disc, m_loaded, static_cast<size_t>(index), m_sources,
                           &m_loaded.fileNote))
        return;
    // The rows are built anew, so all tracks are ticked again after a change of release.
    fillTrackList();
    showLoadNote();
}

void CdTracksDialog::fillTrackList() {
    // Without this, each text and tick set below would reach trackEdited as if the user had made
    // it.
    const QSignalBlocker quiet(m_tracks);
    m_tracks->clear();
    for (int k = 0; k < m_disc.trackCount(); ++k) {
        const cd::TrackEntry& entry = m_disc.entries[static_cast<size_t>(k)];
        auto* item = new QTreeWidgetItem(m_tracks);
        item->setText(NameColumn, text(entry.title));
        // The number is padded to two digits: 7 shows as "07".
        item->setText(TrackColumn, text(base::formatText("%02d", entry.number)));
        item->setText(PlayTimeColumn, text(cd::playTimeText(m_disc.trackLength(k))));
        item->setTextAlignment(TrackColumn, Qt::AlignCenter);
        item->setTextAlignment(PlayTimeColumn, Qt::AlignCenter);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setCheckState(NameColumn, Qt::Checked);
    }
    // Both are needed: an open disc to rip from and at least one track to tick.
    m_add->setEnabled(m_cd != nullptr && m_disc.trackCount() > 0);
}

void CdTracksDialog::trackEdited(QTreeWidgetItem* item, int column) {
    const int k = m_tracks->indexOfTopLevelItem(item);
    if (column != NameColumn || k < 0 || k >= m_disc.trackCount()) return;
    // A reference, not a copy: after RenameTrack it reads the new title, which is then written
    // back to the row.
    const std::string& title = m_disc.entries[static_cast<size_t>(k)].title;
    if (item->text(NameColumn).toStdString() == title) return;  // only ticked or unticked
    cd::RenameTrack(m_disc, k, item->text(NameColumn).toStdString());
    // The row shows what the name became: cleaned, or the old one for a blank text.
    const QSignalBlocker quiet(m_tracks);
    item->setText(NameColumn, text(title));
}

// Each changed tick calls trackEdited, which returns at once because the name is the same.
void CdTracksDialog::setAllTicked(bool ticked) {
    for (int row = 0; row < m_tracks->topLevelItemCount(); ++row)
        m_tracks->topLevelItem(row)->setCheckState(NameColumn,
                                                   ticked ? Qt::Checked : Qt::Unchecked);
}

void CdTracksDialog::chooseImage(const QString& cue) {
    // The absolute path is the key for the search below, so choosing the same file again selects
    // its entry instead of adding a second one.
    const cd::DriveInfo choice = imageChoice(QFileInfo(cue).absoluteFilePath());
    const int index = m_drives->findData(text(choice.device));
    m_drives->setCurrentIndex(index >= 0 ? index : addChoice(choice));
    // Setting the index does not emit activated, so the load is started here.
    loadDisc();
}

void CdTracksDialog::addToAudioList() {
    if (!m_cd) return;
    // Row numbers serve directly as track indexes into m_disc.
    std::vector<int> ticked;
    for (int row = 0; row < m_tracks->topLevelItemCount(); ++row)
        if (m_tracks->topLevelItem(row)->checkState(NameColumn) == Qt::Checked)
            ticked.push_back(row);
    // Disabling the dialog blocks clicks and edits during the rip; m_busy also stops a close
    // request, which arrives through reject.
    setEnabled(false);
    m_busy = true;
    cd::RipOutcome outcome = cd::RipSelectedTracks(*m_cd, m_disc, ticked, m_folder, m_host);
    // Must come before the loop, which adds whatever outcome.ripped holds by then.
    if (outcome.cancelled) cd::removeRippedTracks(outcome);
    for (const cd::RippedTrack& track : outcome.ripped)
        m_list.AddCdTrack(m_disc.artist, track.title, track.path, track.seconds);
    m_busy = false;
    setEnabled(true);
    // The dialog closes as accepted after a cancelled rip too.
    accept();
}

// Cancel, Escape and the window's close button all end up here; the accept in addToAudioList does
// not.
void CdTracksDialog::reject() {
    if (!m_busy) QDialog::reject();
}

// The device is stored as item data, which loadDisc opens and chooseImage searches; the tooltip
// shows it because the visible text is only the description.
int CdTracksDialog::addChoice(const cd::DriveInfo& choice) {
    m_drives->addItem(text(choice.description), text(choice.device));
    const int index = m_drives->count() - 1;
    m_drives->setItemData(index, text(choice.device), Qt::ToolTipRole);
    return index;
}

void CdTracksDialog::showNote(const QString& note) {
    m_note->setText(note);
    // A longer note may need more lines than the window has room for.
    layout()->activate();
    // The wrapped note's height depends on the width, so the need is measured at the present
    // width. The window only grows: at a height of 440, a need of 470 resizes it, while 420 leaves
    // it alone.
    const int needed = layout()->totalHeightForWidth(width());
    if (needed <= height()) return;
    resize(width(), needed);
    ui::keepOnScreen(this);
}

}  // namespace tavrel::app
