// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/audio_list_page.h"

#include <QFileInfo>
#include <QMenu>

#include "app/page_dialogs.h"
#include "app/preview_player.h"
#include "media/audio_formats.h"
#include "pipeline/song_probe.h"
#include "project/audio_import.h"
#include "project/build_settings.h"
#include "project/preview_selection.h"
#include "ui/design_layout.h"

namespace tavrel::app {
namespace {

// Turns what the user does on the audio list page into calls on the list, the importer, the
// project file and the preview player. One action per command is made first; the buttons and the
// context menu then only trigger those actions, and both they and the texts are found by the
// command's number. The list reports changes of used space back to the page as its listener, and
// the view hands over finished renames and drops. Opening a project also records the songs it had
// to leave out, and saving consults that record before it overwrites the same file.
struct CommandText {
    const char* menu;     // context-menu text, empty when the command has no item
    const char* caption;  // button tooltip and text
};

// Indexed by AudioListPage::Command, so the rows must keep the order of that enum: row 10, "Play",
// belongs to PlayOrStop. Qt menus show the part after a tab in the shortcut column; it binds no
// key by itself.
constexpr CommandText kTexts[] = {
    {"Add audio\tA", "Add audio files"},
    {"Add album", "Add album"},
    {"Add CD tracks", "Import CD tracks"},
    {"Rename\tR", "Rename"},
    {"Delete\tD", "Delete selected item"},
    {"Up\tW", "Move up"},
    {"Down\tS", "Move down"},
    {"Open project", "Open project"},
    {"Save project", "Save project"},
    {"", "Clean the audio list"},
    {"", "Play"},
    {"", "Next"},
    {"", "Previous"},
};

// A long list (a whole unmounted drive) names this many and counts the rest.
constexpr size_t kLeftOutListed = 10;

// Gives one line per song, each ended by a newline so that the caller can append its closing
// sentence directly. With 12 songs, ten are listed and the last line says "and 2 more".
QString leftOutLines(const std::vector<project::SkippedSong>& songs) {
    QString lines;
    for (size_t i = 0; i < songs.size() && i < kLeftOutListed; ++i) {
        const project::SkippedSong& s = songs[i];
        lines += QStringLiteral("  %1 \"%2\": %3")
                     .arg(QString::fromStdString(s.key), QString::fromStdString(s.title),
                          QString::fromStdString(s.reason));
        // The path is added only when there is one, so that a line does not end in a bare colon.
        if (!s.path.empty()) lines += ": " + QString::fromStdString(s.path);
        lines += "\n";
    }
    if (songs.size() > kLeftOutListed)
        lines += AudioListPage::tr("  and %1 more\n").arg(songs.size() - kLeftOutListed);
    return lines;
}

// Both name one existing file; a project that is gone has nothing left to lose.
bool sameExistingFile(const std::string& a, const std::string& b) {
    // canonicalFilePath resolves links and relative parts, and is empty for a file that does not
    // exist. Testing the first name is enough, since an empty second one cannot equal it.
    const QString first = QFileInfo(QString::fromStdString(a)).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(QString::fromStdString(b)).canonicalFilePath();
}

}  // namespace

// The order matters: the format is set before the controls read the used space for their label,
// and the page starts listening only once the label and bar that usedSpaceChanged writes to exist.
AudioListPage::AudioListPage(base::Host& host, PageDialogs& dialogs, PreviewPlayer& player,
                             QWidget* parent)
    : QWidget(parent), m_host(host), m_dialogs(dialogs), m_player(player), m_list(host) {
    setObjectName("ChildDialog");
    const project::BuildSettings settings = project::LoadBuildSettings();
    m_list.setAudioFormat(settings.audioFormat);
    m_list.setNamesFrom(settings.namesFrom);
    makeActions();
    makeControls();
    m_list.addListener(this);
    // When a song ends by itself only the button has to change back; the player needs no stop.
    connect(&m_player, &PreviewPlayer::finished, this, [this] { setPlaying(false); });
}

AudioListPage::~AudioListPage() {
    // The view is a child widget, deleted by the QWidget base after the members of this class are
    // gone. It must let go of the tree while m_list still exists.
    m_view->setTree(nullptr);
    m_list.removeListener(this);
}

void AudioListPage::makeActions() {
    for (int c = 0; c < CommandCount; ++c) {
        // A command without a menu text takes its caption, so its action is never nameless.
        auto* action = new QAction(kTexts[c].menu[0] ? kTexts[c].menu : kTexts[c].caption, this);
        action->setObjectName(kTexts[c].caption);
        m_actions[c] = action;
    }
    // Since the page is the context object of each connection, Qt drops the handlers when the page
    // is destroyed.
    auto on = [this](Command command, auto handler) {
        connect(m_actions[command], &QAction::triggered, this, handler);
    };
    on(AddAudioFiles, [this] { addAudioFiles(); });
    on(AddAlbum, [this] { m_list.AddAlbum(); });
    on(ImportCdTracks, [this] { importCdTracks(); });
    on(Rename, [this] { rename(); });
    on(DeleteSelected, [this] { m_list.DeleteSelected(); });
    on(MoveUp, [this] { m_list.MoveUp(); });
    on(MoveDown, [this] { m_list.MoveDown(); });
    on(OpenProject, [this] { openProject(); });
    on(SaveProject, [this] { saveProject(); });
    on(ClearList, [this] { clearList(); });
    on(PlayOrStop, [this] { playOrStop(); });
    on(PlayNext, [this] { playNode(project::SelectNextForPlay(m_list)); });
    on(PlayPrevious, [this] { playNode(project::SelectPreviousForPlay(m_list)); });

    // The menu holds the same action objects as the buttons trigger. Clearing the list and the
    // three playback commands are left out, matching their empty menu texts in the table.
    m_menu = new QMenu(this);
    m_menu->setObjectName("ContextMenu");
    for (Command c : {AddAudioFiles, AddAlbum, ImportCdTracks, Rename})
        m_menu->addAction(m_actions[c]);
    m_menu->addSeparator();
    for (Command c : {DeleteSelected, MoveUp, MoveDown}) m_menu->addAction(m_actions[c]);
    m_menu->addSeparator();
    for (Command c : {OpenProject, SaveProject}) m_menu->addAction(m_actions[c]);
}

void AudioListPage::makeControls() {
    m_view = new ui::AudioListView(this);
    QFont listFont("Arial");
    listFont.setPixelSize(13);  // the cell height of 16
    listFont.setWeight(QFont::Normal);
    m_view->setFont(listFont);
    // The list takes what the page gains; the buttons keep to its right and bottom edges.
    auto* layout = new ui::DesignLayout(ui::kPageSize, this);
    using Follow = ui::DesignLayout::Follow;
    layout->add(m_view, {18, 18, 518, 370}, Follow::Stretch, Follow::Stretch);
    m_view->setTree(&m_list.tree());
    connect(m_view, &ui::AudioListView::contextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(at); });
    // The optional is passed on even when it holds no text; the list's rename rule deals with that
    // case.
    connect(m_view, &ui::AudioListView::renameFinished, this,
            [this](const std::optional<std::string>& text) { m_list.RenameSelected(text); });
    connect(m_view, &ui::AudioListView::nodeDropped, this,
            [this](project::Node* dragged, project::Node* target) {
                m_list.dropNode(dragged, target);
            });
    connect(m_view, &ui::AudioListView::filesDropped, this, &AudioListPage::addPaths);

    struct Place {
        Command command;
        const char* picture;
        QRect geometry;
        bool withText;
        Follow horizontal;
    };
    // Positions are in the coordinates of the page's design size. The playback buttons stay at the
    // left under the list, while the others move with the right edge.
    const Place places[] = {
        {ClearList, "clean", {555, 60, 55, 36}, false, Follow::Move},
        {OpenProject, "open", {641, 60, 55, 36}, false, Follow::Move},
        {SaveProject, "save", {727, 60, 55, 36}, false, Follow::Move},
        {AddAudioFiles, "add-files", {555, 140, 229, 36}, true, Follow::Move},
        {AddAlbum, "add-album", {555, 200, 229, 36}, true, Follow::Move},
        {ImportCdTracks, "import-cd", {555, 260, 229, 36}, true, Follow::Move},
        {Rename, "rename", {555, 320, 229, 36}, true, Follow::Move},
        {DeleteSelected, "delete", {448, 395, 21, 21}, false, Follow::Move},
        {MoveUp, "up", {477, 395, 21, 21}, false, Follow::Move},
        {MoveDown, "down", {505, 395, 21, 21}, false, Follow::Move},
        {PlayPrevious, "previous", {24, 399, 17, 17}, false, Follow::Stay},
        {PlayOrStop, "play", {44, 397, 21, 21}, false, Follow::Stay},
        {PlayNext, "next", {67, 399, 17, 17}, false, Follow::Stay},
    };
    for (const Place& place : places) {
        auto* button = new ui::PictureButton(place.picture, kTexts[place.command].caption, this);
        if (place.withText) button->setText(kTexts[place.command].caption);
        // The list ends at 18 + 370 = 388. A button below that, such as Delete at 395, moves with
        // the bottom edge; one beside the list, such as Rename at 320, keeps its height.
        const bool belowList = place.geometry.top() > 18 + 370;
        layout->add(button, place.geometry, place.horizontal,
                    belowList ? Follow::Move : Follow::Stay);
        button->setEnabled(m_actions[place.command]->isEnabled());
        // The button goes through the action rather than calling the handler, so a click behaves
        // like the menu item.
        connect(button, &QAbstractButton::clicked, m_actions[place.command], &QAction::trigger);
        m_buttons[place.command] = button;
    }
    m_usedSpace = new QLabel(QString::fromStdString(m_list.usedSpace().label), this);
    m_usedSpace->setObjectName("UsedSpace");
    layout->add(m_usedSpace, {90, 398, 116, 16}, Follow::Stay, Follow::Move);
    m_usedBar = new QProgressBar(this);
    m_usedBar->setRange(0, 100);
    m_usedBar->setTextVisible(false);
    layout->add(m_usedBar, {210, 401, 220, 12}, Follow::Stretch, Follow::Move);
    layout->orderTabs();
}

void AudioListPage::usedSpaceChanged() {
    m_usedSpace->setText(QString::fromStdString(m_list.usedSpace().label));
    m_usedBar->setValue(m_list.usedSpace().barValue);
}

// Both the file dialog and files dropped on the view end here, so folders are expanded and songs
// probed in the same way for either.
void AudioListPage::addPaths(const QStringList& paths) {
    std::vector<std::string> chosen;
    for (const QString& path : paths) chosen.push_back(path.toStdString());
    project::AddAudioFiles(m_list, media::expandDroppedPaths(chosen), pipeline::probeSong,
                           media::isAudioFileName, m_host,
                           [this](const std::string&) { m_dialogs.showWindowsMediaNotice(this); });
}

void AudioListPage::addAudioFiles() { addPaths(m_dialogs.chooseAudioFiles(this)); }

void AudioListPage::importCdTracks() {
    // The WAV files go where the build keeps its intermediate files.
    m_dialogs.importCdTracks(this, m_list, m_host, project::LoadBuildSettings().temporaryFolder);
    // Brings the main window back to the front after the import's own windows.
    window()->raise();
    window()->activateWindow();
}

void AudioListPage::rename() {
    const project::Node* node = m_list.selectedNode();
    // Without a selection there is nothing to edit. Otherwise the view only opens the editor here;
    // the new name comes back later through renameFinished.
    if (!node) return;
    m_view->startRename(QString::fromStdString(m_list.editableText(node)));
}

// The name gets the project extension first, so that the messages and the later comparison in
// saveProject use the file really opened.
void AudioListPage::openProjectFile(const QString& path) {
    const std::string name = project::withProjectExtension(path.toStdString());
    // Opening replaces the list, as clearing it does: the song playing goes with it.
    stopPlayback();
    const project::OpenReport report = project::OpenProject(m_list, name, m_host);
    // Replaced on each opening, even by an empty list, so that songs left out of an earlier
    // project no longer cause a question on saving.
    m_leftOut = report.skipped;
    m_leftOutFrom = name;
    if (!m_leftOut.empty()) {
        const QString file = QString::fromStdString(name);
        const QString text =
            (m_leftOut.size() == 1
                 ? tr("1 song of %1 could not be opened and was left out:\n").arg(file)
                 : tr("%1 songs of %2 could not be opened and were left out:\n")
                       .arg(m_leftOut.size())
                       .arg(file)) +
            leftOutLines(m_leftOut) +
            tr("The project file keeps them until you save over it without them.");
        m_host.showMessage(text.toStdString(), "Warning", base::MessageIcon::Warning);
    }
    // The two failures exclude each other: a file that could not be read is reported as such, and
    // only one that was read is said to hold no audio list.
    if (!report.readable)
        m_host.showMessage("Could not read the project file " + name +
                               ": it is missing, not a file, or too large.",
                           "Error", base::MessageIcon::Warning);
    else if (!report.hasDiscTitle)
        m_host.showMessage("The project file " + name + " holds no audio list.", "Error",
                           base::MessageIcon::Warning);
}

void AudioListPage::openProject() {
    const QString path = m_dialogs.chooseProjectToOpen(this);
    if (!path.isEmpty()) openProjectFile(path);
}

// May ask twice before writing: about replacing a file the dialog never saw, and about dropping
// songs. Any answer but Yes to either ends the save with nothing written.
void AudioListPage::saveProject() {
    const QString chosen = m_dialogs.chooseProjectToSave(this);
    if (chosen.isEmpty()) return;
    const std::string name = project::withProjectExtension(chosen.toStdString());
    // The dialog asked about the name it returned; a name that got ".prj" here is asked about
    // again.
    if (name != chosen.toStdString() && QFileInfo::exists(QString::fromStdString(name)) &&
        m_host.ask(name + " already exists.\nDo you want to replace it?", "Save audio DVD project",
                   base::QuestionButtons::YesNo, base::MessageIcon::Warning) != base::Answer::Yes)
        return;
    // Files are compared rather than names, so reaching the opened project through a link or
    // another spelling of its path still brings the question.
    if (!m_leftOut.empty() && sameExistingFile(name, m_leftOutFrom)) {
        const QString file = QString::fromStdString(name);
        const QString question =
            (m_leftOut.size() == 1
                 ? tr("%1 holds 1 song that could not be opened and is not in the audio list:\n")
                       .arg(file)
                 : tr("%1 holds %2 songs that could not be opened and are not in the audio "
                      "list:\n")
                       .arg(file)
                       .arg(m_leftOut.size())) +
            leftOutLines(m_leftOut) +
            tr("Saving over it drops them from the project for good. Save without them?");
        if (m_host.ask(question.toStdString(), project::kSaveProjectTitle,
                       base::QuestionButtons::YesNo,
                       base::MessageIcon::Warning) != base::Answer::Yes)
            return;
    }
    // The record goes only after a successful save over that very project. After a save elsewhere
    // the opened file still holds the songs, so a later save over it must ask again.
    if (project::SaveProject(m_list, name, m_host) && sameExistingFile(name, m_leftOutFrom))
        m_leftOut.clear();
}

void AudioListPage::clearList() {
    // When ClearList returns false, the song playing goes on.
    if (m_list.ClearList()) stopPlayback();
}

// The button is reset here as well, so it does not depend on the player sending finished after a
// stop.
void AudioListPage::stopPlayback() {
    m_player.stop();
    setPlaying(false);
}

void AudioListPage::playOrStop() {
    if (m_playing) {
        stopPlayback();
        return;
    }
    playNode(project::playableSelection(m_list));
}

// A null song, as when the selection finds nothing to play, changes nothing: a song already
// playing goes on and the button keeps its state.
void AudioListPage::playNode(const project::Node* song) {
    if (!song) return;
    // Set before the player starts, so that a finished signal sent during play() still leaves the
    // button showing "Play".
    setPlaying(true);
    // A record with a range plays only those CD frames of its file; one without passes no limits.
    const std::optional<project::SongRange>& range = song->record().range;
    m_player.play(song->record().path(),
                  range ? std::optional(media::CdFrameRange{range->startFrame, range->endFrame})
                        : std::nullopt);
}

// The single place where the flag changes, so that picture, tooltip and flag agree. It does not
// touch the player.
void AudioListPage::setPlaying(bool playing) {
    m_playing = playing;
    m_buttons[PlayOrStop]->setPictureName(playing ? "stop" : "play");
    m_buttons[PlayOrStop]->setToolTip(playing ? "Stop" : "Play");
}

}  // namespace tavrel::app
