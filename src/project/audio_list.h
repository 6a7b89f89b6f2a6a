// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio list: the content of one disc as a tree of one disc entry, its albums (each a title
// of the DVD) and their songs (each a program), with the editing commands of the audio list
// page and the used-space estimate (in 2048-byte sectors). Messages and questions go through the
// Host given at construction, which must outlive the list. Nothing here throws.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/disc_format.h"
#include "base/host.h"
#include "project/audio_tree.h"
#include "project/entry_record.h"

namespace tavrel::project {

using base::AudioFormat;

inline constexpr int kMaxAlbums = 99;
inline constexpr int kMaxSongsPerAlbum = 99;
// Play lengths are kept within [0, this]; anything else from outside (NaN, negative, absurd
// values in a project file) cannot upset the estimate.
inline constexpr double kMaxDurationSeconds = 1e9;

inline constexpr const char* kDefaultDiscTitle = "Audio DVD";
inline constexpr const char* kAlbumLimitMessage =
    "Could not create more than 99 albums in an audio DVD.";
inline constexpr const char* kSongLimitMessage = "Could not add more than 99 files to an album.";

// The result of the last used-space estimate.
struct UsedSpace {
    long long sectors = 0;
    int estimatedMiB = 0;  // sectors / 512, read by the free-space check before a build
    long long tenths = 0;  // tenths of a percent of 2,406,400 sectors
    int barValue = 0;      // 0..100
    std::string label = "Used space 0.0%";
};

// Sectors of the estimate for a list of albums, each a list of song durations; LPCM counts the
// bit rate of the disc's LPCM shape.
long long estimateSectors(const std::vector<std::vector<double>>& albums, AudioFormat format,
                          const base::LpcmShape& lpcm = {});
UsedSpace usedSpaceFor(long long sectors);

// Clamps a play length from outside into [0, kMaxDurationSeconds]; NaN gives 0.
double saneDuration(double seconds);

// Where songs and albums added from files take their names: their tags (a file without a title
// or album tag falls back to the file and folder names) or the file and folder names only.
enum class NamesFrom { Tags = 0, Files = 1 };

// What media's probe tells of a file that can be used: its play length and the names its tags
// give (cleaned, empty when absent), and a problem with its tags worth a word to the user.
struct ProbedSong {
    ProbedSong(double length = 0.0) : seconds(length) {}  // NOLINT: a bare length is a probe
    double seconds;
    std::string titleTag;
    std::string albumTag;
    std::string tagProblem;
};

// Media's probe, or nothing when the file cannot be used (the probe reports that to the user
// itself).
using ProbeFunction = std::function<std::optional<ProbedSong>(const std::string& path)>;

class AudioList {
public:
    explicit AudioList(base::Host& host);
    AudioList(const AudioList&) = delete;
    AudioList& operator=(const AudioList&) = delete;

    // Read access.
    AudioTree& tree() { return m_tree; }
    const AudioTree& tree() const { return m_tree; }
    bool empty() const { return m_tree.top() == nullptr; }
    Node* disc() const { return m_tree.top(); }
    std::vector<Node*> albums() const;
    int albumCount() const;
    int selectedRow() const { return m_tree.selectedRow(); }
    Node* selectedNode() const { return m_tree.selectedNode(); }
    void addListener(AudioListListener* listener) { m_tree.addListener(listener); }
    void removeListener(AudioListListener* listener) { m_tree.removeListener(listener); }

    // The audio format the estimate uses; the caller runs UpdateUsedSpace when it should count.
    AudioFormat audioFormat() const { return m_audioFormat; }
    void setAudioFormat(AudioFormat format) { m_audioFormat = format; }
    // The shape an LPCM disc's stream takes (known once a build has looked at the songs).
    void setLpcmShape(const base::LpcmShape& lpcm) { m_lpcmShape = lpcm; }
    const UsedSpace& usedSpace() const { return m_usedSpace; }
    NamesFrom namesFrom() const { return m_namesFrom; }
    void setNamesFrom(NamesFrom from) { m_namesFrom = from; }
    int estimatedMiB() const { return m_usedSpace.estimatedMiB; }

    // Editing commands of the audio list page.
    void AddAlbum();
    void AddSongs(const std::vector<std::string>& paths, const ProbeFunction& probe);
    void AddCdTrack(const std::string& discName, const std::string& trackTitle,
                    const std::string& wavPath, int seconds);
    // Adds the songs of a CUE sheet as an album of their own: into the target album while it is
    // empty, else into a new album after the last; all of them or, past the limits, none; an
    // unnamed album takes albumName. False when nothing was added.
    bool AddSheetSongs(const std::string& albumName, std::vector<EntryRecord> songs);
    // The text the in-place editor starts with: for an album only the part after its prefix.
    std::string editableText(const Node* node) const;
    // Ends in-place editing of the selected row; nothing means Escape.
    void RenameSelected(const std::optional<std::string>& text);
    void DeleteSelected();
    // True when the list was cleared (the page then stops a preview playback).
    bool ClearList();
    void MoveUp();
    void MoveDown();
    void RemoveEmptyAlbums();
    void UpdateUsedSpace();
    // Drag and drop of the view: moves dragged onto target, keeping albums under the disc entry
    // and songs under albums. True when something moved.
    bool dropNode(Node* dragged, Node* target);

    // Used by the project file: builds the list without any of the interactive rules.
    void deleteAll();
    Node* appendDisc(const std::string& title);
    Node* appendAlbum(const std::string& title);
    Node* appendSong(Node* album, EntryRecord song);
    void beginBulkChange() { m_tree.beginReset(); }
    void endBulkChange() { m_tree.endReset(); }
    void contentChanged() { m_tree.notifyContentChanged(); }

private:
    void ensureDiscAndFirstAlbum(const std::string& albumName);
    Node* targetAlbum() const;
    void applyAutoName(Node* album, const std::string& name, NameOrigin origin);
    void renumberAlbums();
    bool anyAlbumHasSongs() const;
    void exchangeSongs(Node* a, Node* b);

    base::Host& m_host;
    AudioTree m_tree;
    AudioFormat m_audioFormat = AudioFormat::Lpcm;
    NamesFrom m_namesFrom = NamesFrom::Tags;
    base::LpcmShape m_lpcmShape;
    UsedSpace m_usedSpace;
};

// The album-naming rule's folder name of a file path: the folder that holds the file, or empty.
std::string folderNameOf(const std::string& path);
// The song title of a file path: the file name without its last extension.
std::string songTitleOf(const std::string& path);

}  // namespace tavrel::project
