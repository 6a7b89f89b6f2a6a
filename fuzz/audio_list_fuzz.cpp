// SPDX-License-Identifier: GPL-3.0-or-later
// Any sequence of the audio list page's commands keeps the tree's shape: one disc entry, albums
// under it numbered in order, songs under albums, the limits of 99, and rows that match the tree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/host.h"
#include "project/audio_list.h"

namespace {

using namespace tavrel::project;

// Turns the input into a script of list commands, two bytes a step: the first picks the command,
// the second its argument. This host answers the questions the list asks from answerOk, which the
// delete and clear steps set and later steps inherit. After each step checkShape walks the whole
// tree, and countRows works out how many rows it should show. A broken rule aborts, so the step
// just run is the one that broke it.
class ScriptHost : public tavrel::base::Host {
public:
    bool answerOk = true;
    void showMessage(const std::string&, const std::string&, tavrel::base::MessageIcon) override {}
    tavrel::base::Answer ask(const std::string&, const std::string&, tavrel::base::QuestionButtons,
                             tavrel::base::MessageIcon) override {
        return answerOk ? tavrel::base::Answer::Ok : tavrel::base::Answer::Cancel;
    }
};

// Unlike assert, this still checks when NDEBUG is defined.
void check(bool condition) {
    if (!condition) abort();
}

// Returns the rows this subtree should take up. Hidden nodes count 0 but are still visited, since
// they must have a negative row and a correct parent and level. An open disc with two albums, one
// collapsed over three songs and one empty, gives 3.
int countRows(const Node* node, bool shown) {
    int rows = shown ? 1 : 0;
    check(shown == (node->row() >= 0));
    for (const auto& child : node->children()) {
        check(child->parent() == node && child->level() == node->level() + 1);
        // One collapsed ancestor hides everything below, even under albums that are themselves
        // expanded.
        rows += countRows(child.get(), shown && !node->collapsed());
    }
    return rows;
}

void checkShape(const AudioList& list) {
    const AudioTree& tree = list.tree();
    check(tree.topNodes().size() <= 1);
    // -1 stands for no selection, the only value allowed when there are no rows.
    check(tree.selectedRow() >= -1 && tree.selectedRow() < tree.rowCount());
    for (int r = 0; r < tree.rowCount(); ++r) check(tree.nodeAt(r)->row() == r);
    const Node* disc = list.disc();
    if (!disc) {
        check(tree.rowCount() == 0);
        return;
    }
    check(disc->record().kind == EntryKind::Disc && disc->row() == 0);
    check(countRows(disc, true) == tree.rowCount());
    check(disc->childCount() <= kMaxAlbums);
    int k = 0;
    for (const auto& album : disc->children()) {
        check(album->record().kind == EntryKind::Album);
        // The closing " -" keeps "Album 1" from matching the title of album 10.
        std::string prefix = "Album " + std::to_string(++k) + " -";
        check(album->record().title.compare(0, prefix.size(), prefix) == 0);
        check(album->childCount() <= kMaxSongsPerAlbum);
        for (const auto& song : album->children()) {
            check(song->record().kind == EntryKind::Song && song->childCount() == 0);
            // Must hold even after a CD track is added with an empty title or a song is renamed to
            // an empty string.
            check(!song->record().title.empty());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptHost host;
    AudioList list(host);
    ProbeFunction probe = [](const std::string& path) -> std::optional<double> {
        // Makes "/m/Rock/x.mp3" the one path in the table that fails to probe.
        if (path.find('x') != std::string::npos) return std::nullopt;
        return static_cast<double>(path.size()) * 7.5;
    };
    const char* folders[] = {"/m/Jazz/a.mp3", "b.mp3",    "/c.mp3",
                             "/m/Rock/x.mp3", "/m/Live/", "q/r"};
    // An odd last byte is ignored; writing i + 1 < size also avoids the wrap of size - 1 on empty
    // input.
    for (size_t i = 0; i + 1 < size; i += 2) {
        uint8_t op = data[i], arg = data[i + 1];
        // The + 1 avoids a modulo by zero on an empty list and lets the index fall one past the
        // last row.
        Node* any = list.tree().nodeAt(arg % (list.tree().rowCount() + 1));
        switch (op % 16) {
            case 0:
                list.AddAlbum();
                break;
            case 1: {
                // Up to 11 copies of one path, so duplicates are usual: arg 15 gives three of
                // folders[3].
                std::vector<std::string> paths(arg % 12, folders[arg % 6]);
                list.AddSongs(paths, probe);
                break;
            }
            case 2:
                list.AddCdTrack(arg & 1 ? "AC/DC" : "", arg & 2 ? "t" : "", "/t/track.wav", arg);
                break;
            case 3:
                // Covers -2 to 253, so rows outside the list are asked for too.
                list.tree().setSelectedRow(static_cast<int>(arg) - 2);
                break;
            case 4:
                // Odd arguments pass no name; even ones pass "" or "nn", as arg % 4 is then 0 or
                // 2.
                list.RenameSelected(arg & 1 ? std::optional<std::string>()
                                            : std::string(arg % 4, 'n'));
                break;
            case 5:
                host.answerOk = arg & 1;
                list.DeleteSelected();
                break;
            case 6:
                host.answerOk = arg & 1;
                list.ClearList();
                break;
            case 7:
                list.MoveUp();
                break;
            case 8:
                list.MoveDown();
                break;
            case 9:
                list.RemoveEmptyAlbums();
                break;
            case 10:
                // The target may be the moved node itself or one of its own children.
                list.dropNode(list.selectedNode(), any);
                break;
            case 11:
                list.tree().Collapse(any);
                break;
            case 12:
                list.tree().Expand(any);
                break;
            case 13:
                list.tree().ExpandAll(any);
                break;
            case 14:
                if (any) list.tree().SelectNode(any);
                break;
            case 15:
                list.setAudioFormat(static_cast<AudioFormat>(arg % 3));
                list.UpdateUsedSpace();
                break;
        }
        checkShape(list);
    }
    return 0;
}
