// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/preview_selection.h"

namespace tavrel::project {
namespace {

// Moves the list's selection for the preview buttons and hands back the new row if it is a song.
// Both moves start from movableSelection and work on row numbers, where row 0 is the disc entry.
// They select the target before returning, so null can also mean that an album is now selected.
Node* songOrNull(Node* node) {
    return node && node->record().kind == EntryKind::Song ? node : nullptr;
}

// The shared preconditions of next and previous: a selection with siblings below the disc.
Node* movableSelection(const AudioList& list) {
    Node* node = list.selectedNode();
    if (list.empty() || !node || node->row() <= 0) return nullptr;
    Node* parent = node->parent();
    if (!parent || parent->childCount() <= 1) return nullptr;
    return node;
}

}  // namespace

Node* playableSelection(const AudioList& list) {
    Node* node = list.selectedNode();
    return node && node->row() > 0 ? songOrNull(node) : nullptr;
}

Node* SelectNextForPlay(AudioList& list) {
    Node* node = movableSelection(list);
    const AudioTree& tree = list.tree();
    if (!node || node->row() == tree.rowCount() - 1) return nullptr;
    Node* next = nullptr;
    if (node->record().kind == EntryKind::Song) {
        // Only the row directly below is tried; an album there, or a song with another parent,
        // means this was the last song.
        Node* below = tree.nodeAt(node->row() + 1);
        if (below && below->record().kind == EntryKind::Song && below->parent() == node->parent())
            next = below;
    } else {
        for (int row = node->row() + 1; row < tree.rowCount() && !next; ++row)
            if (tree.nodeAt(row)->record().kind == node->record().kind) next = tree.nodeAt(row);
    }
    if (!next) return nullptr;
    list.tree().SelectNode(next);
    return songOrNull(next);
}

Node* SelectPreviousForPlay(AudioList& list) {
    Node* node = movableSelection(list);
    const AudioTree& tree = list.tree();
    if (!node || node->row() <= 1) return nullptr;
    // The parent directly above marks the first song of an album, which must not move on into the
    // album before.
    if (tree.nodeAt(node->row() - 1) == node->parent()) return nullptr;
    Node* previous = nullptr;
    // From an album this passes over the songs in between.
    for (int row = node->row() - 1; row > 0 && !previous; --row)
        if (tree.nodeAt(row)->record().kind == node->record().kind) previous = tree.nodeAt(row);
    if (!previous) return nullptr;
    list.tree().SelectNode(previous);
    return songOrNull(previous);
}

}  // namespace tavrel::project
