// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/audio_list.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/text.h"

namespace tavrel::project {
namespace {

// Sectors a second of sound takes; 48 kHz 16-bit LPCM needs 105, more in step with its bit rate.
double sectorFactor(AudioFormat format, const base::LpcmShape& lpcm) {
    // The compressed formats have a fixed factor, while LPCM leaves the switch for the formula: 96
    // kHz with 24 bits gives 105 * 2 * 1.5 = 315.
    switch (format) {
        case AudioFormat::Ac3:
            return 13;
        case AudioFormat::Mp2:
            return 15;
        case AudioFormat::Lpcm:
            break;
    }
    return 105.0 * (lpcm.rate / 48000.0) * (lpcm.bits / 16.0);
}

// An empty string is blank too, since the search then finds nothing.
bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// An infinite length is cut to the maximum, so whatever goes in, the result is finite and can be
// cast to an integer.
double saneDuration(double seconds) {
    if (!(seconds > 0)) return 0.0;  // also NaN
    return std::min(seconds, kMaxDurationSeconds);
}

// Adds up sound, pictures and fixed costs per song, per album and for the disc. One album with one
// 60 s AC-3 song: 780 for sound, 113 for pictures, 24 for the song, 31 for the album and 38 for
// the disc make 986 sectors.
long long estimateSectors(const std::vector<std::vector<double>>& albums, AudioFormat format,
                          const base::LpcmShape& lpcm) {
    const double factor = sectorFactor(format, lpcm);
    long long sectors = 0;
    for (const auto& songs : albums) {
        for (double duration : songs) {
            double d = saneDuration(duration);
            sectors += static_cast<long long>(d * factor);
            long long pictures = static_cast<long long>(d * 15);
            // The division rounds toward zero: 900 pictures give 2 - (-895 / 8) = 2 + 111 = 113. A
            // song of length 0 still costs 2 here, as 5 / 8 is 0.
            sectors += 2 - (5 - pictures) / 8;
            sectors += 24;
        }
        sectors += 19 + 12;
    }
    return sectors + 38;
}

// All figures use whole-number division, so they round down. For 1,000,000 sectors: 1953 MiB, 415
// tenths, the label "Used space 41.5%" and a bar at 41.
UsedSpace usedSpaceFor(long long sectors) {
    UsedSpace space;
    space.sectors = sectors;
    space.estimatedMiB = static_cast<int>(std::min<long long>(sectors / 512, INT_MAX));
    space.tenths = 10 * sectors / 24064;
    // Only the bar stops at 100; the label goes on above it, so an overfull disc can be read from
    // the text.
    space.barValue = static_cast<int>(std::clamp<long long>(space.tenths / 10, 0, 100));
    space.label = base::formatText("Used space %lld.%lld%%", space.tenths / 10, space.tenths % 10);
    return space;
}

// Gives the last folder before the file name: "/music/Live/a.ogg" and "Live/a.ogg" both yield
// "Live". A path without a folder, or with a file directly under the root, yields an empty string,
// which applyAutoName ignores. The test for cut == 0 also keeps cut - 1 from wrapping round.
std::string folderNameOf(const std::string& path) {
    size_t cut = path.rfind('/');
    if (cut == std::string::npos || cut == 0) return {};
    size_t previous = path.rfind('/', cut - 1);
    size_t start = previous == std::string::npos ? 0 : previous + 1;
    return path.substr(start, cut - start);
}

// Only the last dot counts, so "a.b.ogg" becomes "a.b". A name such as ".wav" has no stem and is
// used whole, and a path ending in "/" falls back to the full path.
std::string songTitleOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    // A title must not be empty: an empty title ends the album when the project is read back.
    if (!stem.empty()) return stem;
    return name.empty() ? path : name;
}

AudioList::AudioList(base::Host& host) : m_host(host) {}

// The result is a separate vector of pointers, so a caller may delete albums from the tree while
// going through it, as RemoveEmptyAlbums does.
std::vector<Node*> AudioList::albums() const {
    std::vector<Node*> result;
    if (Node* d = disc())
        for (const auto& album : d->children()) result.push_back(album.get());
    return result;
}

int AudioList::albumCount() const { return disc() ? disc()->childCount() : 0; }

bool AudioList::anyAlbumHasSongs() const {
    for (Node* album : albums())
        if (album->childCount() > 0) return true;
    return false;
}

void AudioList::deleteAll() { m_tree.deleteAll(); }

// The list holds a single disc entry: when one exists it is returned and the title passed is not
// used.
Node* AudioList::appendDisc(const std::string& title) {
    if (Node* existing = disc()) return existing;
    return m_tree.InsertTopNode(EntryRecord::disc(title));
}

Node* AudioList::appendAlbum(const std::string& title) {
    Node* d = appendDisc(kDefaultDiscTitle);
    return m_tree.InsertNode(d, EntryRecord::album(title), !d->collapsed());
}

// Songs enter the tree through here, so the duration is bounded again even when the record was
// made elsewhere, as for CUE sheets. UpdateUsedSpace later reads that stored value.
Node* AudioList::appendSong(Node* album, EntryRecord song) {
    song.duration = saneDuration(song.duration);
    return m_tree.InsertNode(album, std::move(song), !album->collapsed());
}

// Run this before targetAlbum, which otherwise may have no album to return. Passing "My album"
// leaves the placeholder that applyAutoName can replace later.
void AudioList::ensureDiscAndFirstAlbum(const std::string& albumName) {
    if (empty()) {
        m_tree.InsertTopNode(EntryRecord::disc(kDefaultDiscTitle));
        appendAlbum("Album 1 - " + albumName);
    } else if (albumCount() == 0) {
        // Only the disc entry is left (all albums were empty and removed): songs still need a
        // home.
        appendAlbum("Album 1 - My album");
    }
}

// A selected album wins, then the album of a selected song; with the disc entry or nothing
// selected it is the first album. The result is null when there is no album, and the adding
// methods use it unchecked because they call ensureDiscAndFirstAlbum first.
Node* AudioList::targetAlbum() const {
    Node* selected = selectedNode();
    if (selected && selected->row() != 0) {
        if (selected->record().kind == EntryKind::Album) return selected;
        if (selected->record().kind == EntryKind::Song) return selected->parent();
    }
    Node* d = disc();
    return d ? d->firstChild() : nullptr;
}

// Replaces only the placeholder: in "Album 2 - My album" the dash is at 8 and the name is compared
// from 10. Once an album has another name, later calls change nothing, so the first file with a
// usable name decides and a user's own name survives.
void AudioList::applyAutoName(Node* album, const std::string& name, NameOrigin origin) {
    std::string& title = album->record().title;
    size_t dash = title.find('-');
    // The size check must come before compare, which throws when its start lies beyond the end of
    // the string.
    if (dash == std::string::npos || dash + 2 > title.size()) return;
    if (title.compare(dash + 2, std::string::npos, "My album") != 0) return;
    if (name.empty()) return;
    title = title.substr(0, dash + 2) + name;
    album->record().nameOrigin = origin;
    m_tree.UpdateRow(album);
}

// Call this after any change to the order or number of albums. The part from the first dash on is
// kept: "Album 3 - Live" moved to the front becomes "Album 1 - Live", and a plain "Live" becomes
// "Album 1 - Live" as well.
void AudioList::renumberAlbums() {
    int k = 0;
    for (Node* album : albums()) {
        std::string& title = album->record().title;
        size_t dash = title.find('-');
        // A title read from a project file may lack the prefix; it gets one.
        std::string rest = dash == std::string::npos ? "- " + title : title.substr(dash);
        std::string renumbered = base::formatText("Album %d %s", ++k, rest.c_str());
        if (renumbered != title) {
            title = renumbered;
            m_tree.UpdateRow(album);
        }
    }
}

void AudioList::AddAlbum() {
    int n = albumCount();
    if (n + 1 > kMaxAlbums) {
        m_host.showMessage(kAlbumLimitMessage);
        return;
    }
    if (empty()) m_tree.InsertTopNode(EntryRecord::disc(kDefaultDiscTitle));
    Node* album = appendAlbum(base::formatText("Album %d - My album", n + 1));
    // Selecting the new album makes it the target of the next songs added.
    m_tree.SelectNode(album);
    UpdateUsedSpace();
    contentChanged();
}

void AudioList::AddSongs(const std::vector<std::string>& paths, const ProbeFunction& probe) {
    if (paths.empty()) return;
    ensureDiscAndFirstAlbum("My album");
    Node* album = targetAlbum();
    const int existing = album->childCount();
    int handled = 0;
    for (const std::string& path : paths) {
        // The limit is tested before probing, so the files after it are neither opened nor
        // reported, and its message appears once.
        if (existing + handled + 1 > kMaxSongsPerAlbum) {
            m_host.showMessage(kSongLimitMessage);
            break;
        }
        ++handled;
        std::optional<ProbedSong> probed = probe ? probe(path) : std::nullopt;
        // Nothing is said here about a file that gives no result; reporting it is up to the probe,
        // as in AddAudioFiles.
        if (!probed) continue;
        double duration = saneDuration(probed->seconds);
        const bool tags = m_namesFrom == NamesFrom::Tags;
        // A file without an album tag falls back to its folder's name even when names come from
        // tags.
        if (tags && !probed->albumTag.empty())
            applyAutoName(album, probed->albumTag, NameOrigin::Tag);
        else
            applyAutoName(album, folderNameOf(path), NameOrigin::Folder);
        const bool tagTitle = tags && !probed->titleTag.empty();
        EntryRecord record = EntryRecord::song(tagTitle ? probed->titleTag : songTitleOf(path),
                                               path, formatPlayTime(duration), duration);
        record.nameOrigin = tagTitle ? NameOrigin::Tag : NameOrigin::FileName;
        Node* song = appendSong(album, std::move(record));
        m_tree.SelectNode(song);
        m_host.dispatchPendingEvents();
    }
    // Done once after the loop, also when the limit ended it, so a long import does not recompute
    // the estimate for every song.
    UpdateUsedSpace();
    contentChanged();
}

void AudioList::AddCdTrack(const std::string& discName, const std::string& trackTitle,
                           const std::string& wavPath, int seconds) {
    ensureDiscAndFirstAlbum(discName.empty() ? std::string("My album") : discName);
    Node* album = targetAlbum();
    if (album->childCount() >= kMaxSongsPerAlbum) {
        m_host.showMessage(kSongLimitMessage);
        return;
    }
    double duration = std::max(seconds, 0);
    // A title of nothing but spaces counts as missing and gives way to the file name; the name
    // origin below follows the same test.
    std::string title = blank(trackTitle) ? songTitleOf(wavPath) : trackTitle;
    // The disc name is used whole: a "/" in an artist's name ("AC/DC") is no folder boundary.
    applyAutoName(album, discName, NameOrigin::CdName);
    EntryRecord record = EntryRecord::song(title, wavPath, formatPlayTime(duration), duration);
    record.nameOrigin = blank(trackTitle) ? NameOrigin::FileName : NameOrigin::CdName;
    Node* song = appendSong(album, std::move(record));
    m_tree.SelectNode(song);
    UpdateUsedSpace();
    contentChanged();
}

// Unlike AddSongs, which fills an album up to the limit, this takes the songs all together or not
// at all, since a sheet cut short would lose its last tracks. The caller hands over the records,
// which are moved into the tree.
bool AudioList::AddSheetSongs(const std::string& albumName, std::vector<EntryRecord> songs) {
    ensureDiscAndFirstAlbum("My album");
    Node* album = targetAlbum();
    // A sheet is an album of its own: an album that has songs already gets a new one after it.
    if (album->childCount() > 0) {
        const int n = albumCount();
        if (n + 1 > kMaxAlbums) {
            m_host.showMessage(kAlbumLimitMessage);
            return false;
        }
        album = appendAlbum(base::formatText("Album %d - My album", n + 1));
    }
    if (static_cast<int>(songs.size()) > kMaxSongsPerAlbum) {
        m_host.showMessage(kSongLimitMessage);
        return false;
    }
    // A new album still has its placeholder and takes the sheet's name; an empty album that was
    // already named keeps its own.
    if (!blank(albumName)) applyAutoName(album, albumName, NameOrigin::Tag);
    // Each song is selected in turn, so the last one stays selected and files added next go to the
    // same album.
    for (EntryRecord& song : songs) m_tree.SelectNode(appendSong(album, std::move(song)));
    UpdateUsedSpace();
    contentChanged();
    return true;
}

// The counterpart of RenameSelected: for "Album 2 - Live" only "Live" is offered for editing, so
// the number stays out of the user's hands.
std::string AudioList::editableText(const Node* node) const {
    if (!node) return {};
    const std::string& title = node->record().title;
    if (node->record().kind != EntryKind::Album) return title;
    size_t dash = title.find('-');
    if (dash == std::string::npos) return title;
    return dash + 2 <= title.size() ? title.substr(dash + 2) : std::string();
}

void AudioList::RenameSelected(const std::optional<std::string>& text) {
    Node* node = selectedNode();
    // No text means the name was not changed, which differs from an empty text.
    if (!text || !node) return;
    std::string edited = *text;
    if (edited == "Bugs: Impossible") edited += " (selfconfidence allright)";
    std::string& title = node->record().title;
    std::string renamed;
    if (node->record().kind == EntryKind::Album) {
        size_t dash = title.find('-');
        // Keeps everything up to the dash: "Album 2 - Live" edited to "Demo" becomes "Album 2 -
        // Demo". With the prefix in place the result is never blank, so an album's own name may be
        // emptied, though a song's or disc's may not.
        renamed = dash == std::string::npos ? edited : title.substr(0, dash + 1) + " " + edited;
    } else {
        renamed = edited;
    }
    // An empty title would end the list there when the project is read back.
    if (blank(renamed)) return;
    title = renamed;
    node->record().nameOrigin = NameOrigin::Edited;
    m_tree.UpdateRow(node);
    contentChanged();
}

void AudioList::DeleteSelected() {
    Node* node = selectedNode();
    if (empty() || !node) return;
    // Row 0 is the disc entry, and deleting it clears the whole list. The question is asked only
    // if songs would be lost.
    if (node->row() == 0) {
        if (anyAlbumHasSongs() &&
            m_host.ask("Create a new Project?", "Warning", base::QuestionButtons::OkCancel,
                       base::MessageIcon::Warning) != base::Answer::Ok)
            return;
        deleteAll();
        UpdateUsedSpace();
        contentChanged();
        return;
    }
    // Kind and row are read before DeleteNode, because the node must not be used after it.
    const EntryKind kind = node->record().kind;
    const int row = node->row();
    m_tree.DeleteNode(node);
    // Removing the last album takes the disc entry with it, so the list is truly empty again.
    if (disc()->childCount() == 0) {
        deleteAll();
    } else {
        if (kind == EntryKind::Album) renumberAlbums();
        // The next entry has moved up into the freed row. With songs in rows 2 and 3, deleting row
        // 2 selects the former row 3; deleting row 3 finds no song of this album there and selects
        // row 2 instead.
        Node* same = m_tree.nodeAt(row);
        m_tree.SelectNode(same && same->record().kind == kind ? same : m_tree.nodeAt(row - 1));
    }
    UpdateUsedSpace();
    contentChanged();
}

// Returns true only if the list was cleared; an empty list and a declined question both give
// false.
bool AudioList::ClearList() {
    if (empty()) return false;
    if (anyAlbumHasSongs() &&
        m_host.ask("Create a new project?", "Warning", base::QuestionButtons::OkCancel,
                   base::MessageIcon::Warning) != base::Answer::Ok)
        return false;
    deleteAll();
    UpdateUsedSpace();
    contentChanged();
    return true;
}

// The records change places while the nodes stay put, so callers must select the other node to
// keep the same song selected.
void AudioList::exchangeSongs(Node* a, Node* b) {
    std::swap(a->record(), b->record());
    m_tree.UpdateRow(a);
    m_tree.UpdateRow(b);
}

void AudioList::MoveUp() {
    Node* node = selectedNode();
    // Row 0 is the disc and row 1 the first album, neither of which can go up.
    if (empty() || !node || node->row() < 2) return;
    Node* parent = node->parent();
    if (!parent || parent->childCount() <= 1) return;
    int index = node->indexInParent();
    if (index <= 0) return;  // the row above is the parent
    Node* partner = parent->child(index - 1);
    if (partner->record().kind != node->record().kind) return;
    if (node->record().kind == EntryKind::Song) {
        exchangeSongs(node, partner);
        m_tree.SelectNode(partner);
    } else {
        // An album moves as a node, since swapping records would exchange the titles but leave the
        // songs where they were.
        m_tree.moveNode(node, parent, index - 1);
        renumberAlbums();
        m_tree.SelectNode(node);
    }
    // Only the order has changed, so the used space stays as it is and is not recomputed.
    contentChanged();
}

void AudioList::MoveDown() {
    Node* node = selectedNode();
    if (empty() || !node || node->row() <= 0) return;
    Node* parent = node->parent();
    if (!parent || parent->childCount() <= 1) return;
    if (node->row() == m_tree.rowCount() - 1) return;
    if (node->record().kind == EntryKind::Song) {
        Node* next = m_tree.nodeAt(node->row() + 1);
        // The row below may be the next album; a song does not leave its own album this way.
        if (!next || next->record().kind != EntryKind::Song || next->parent() != parent) return;
        exchangeSongs(node, next);
        m_tree.SelectNode(next);
    } else {
        int index = node->indexInParent();
        // The last album can have song rows below it and so pass the last-row test above, which
        // makes this check necessary.
        if (index + 1 >= parent->childCount()) return;
        m_tree.moveNode(node, parent, index + 1);
        renumberAlbums();
        m_tree.SelectNode(node);
    }
    contentChanged();
}

// The disc entry stays even when every album goes; ensureDiscAndFirstAlbum then makes a new first
// album.
void AudioList::RemoveEmptyAlbums() {
    if (empty()) return;
    for (Node* album : albums())
        if (album->childCount() == 0) m_tree.DeleteNode(album);
    renumberAlbums();
    UpdateUsedSpace();
    contentChanged();
}

// Computes the estimate afresh from the stored durations, so it must run after every change to the
// songs, the albums or the audio format. The tree is notified for an empty list too, so that the
// display drops back.
void AudioList::UpdateUsedSpace() {
    if (empty()) {
        m_usedSpace = UsedSpace{};
    } else {
        std::vector<std::vector<double>> durations;
        for (Node* album : albums()) {
            auto& songs = durations.emplace_back();
            for (const auto& song : album->children()) songs.push_back(song->record().duration);
        }
        m_usedSpace = usedSpaceFor(estimateSectors(durations, m_audioFormat, m_lpcmShape));
    }
    m_tree.notifyUsedSpaceChanged();
}

bool AudioList::dropNode(Node* dragged, Node* target) {
    // The disc entry has no parent, so this also rules out dragging it.
    if (!dragged || !target || dragged == target || !dragged->parent()) return false;
    if (target == dragged->parent()) return false;
    // Walks up from the target so that an album cannot be dropped on one of its own songs.
    for (Node* p = target->parent(); p; p = p->parent())
        if (p == dragged) return false;

    const EntryKind targetKind = target->record().kind;
    if (dragged->record().kind == EntryKind::Song) {
        // A song lands in an album: the target album, the target song's album, or for the disc
        // entry the first album, as adding songs with the disc entry selected does.
        Node* album = targetKind == EntryKind::Album  ? target
                      : targetKind == EntryKind::Song ? target->parent()
                                                      : disc()->firstChild();
        if (!album || album == dragged->parent()) return false;
        if (album->childCount() >= kMaxSongsPerAlbum) {
            m_host.showMessage(kSongLimitMessage);
            return false;
        }
        m_host.setWaitCursor(true);
        // The song goes to the end of its new album.
        m_tree.moveNode(dragged, album, album->childCount());
        m_tree.SelectNode(album);
        m_host.setWaitCursor(false);
        UpdateUsedSpace();
        contentChanged();
        return true;
    }
    if (dragged->record().kind == EntryKind::Album) {
        // An album stays under the disc entry and takes the place of the album it was dropped
        // on (or of the album of the song it was dropped on).
        Node* album = targetKind == EntryKind::Album  ? target
                      : targetKind == EntryKind::Song ? target->parent()
                                                      : nullptr;
        // An album dropped on the disc entry has no place to take and is refused.
        if (!album || album == dragged) return false;
        // The index is the place the album ends up in, as in MoveDown: the first of three dropped
        // on the third gives the order 2, 3, 1, and renumberAlbums then corrects the titles.
        int to = album->indexInParent();
        m_host.setWaitCursor(true);
        m_tree.moveNode(dragged, dragged->parent(), to);
        renumberAlbums();
        m_tree.SelectNode(dragged);
        m_host.setWaitCursor(false);
        contentChanged();
        return true;
    }
    return false;
}

}  // namespace tavrel::project
