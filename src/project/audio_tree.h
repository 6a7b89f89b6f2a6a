// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tree behind the audio list view: nodes carrying entry records, the rows that the view
// shows (depth-first over expanded nodes, row 0 is the disc entry), collapsed flags and the one
// selected row. Nodes are owned by the tree; a Node* stays valid until its node is deleted.
// Listeners hear of every row change, before and after it. Nothing here throws.
#include <memory>
#include <vector>

#include "project/entry_record.h"

namespace tavrel::project {

class AudioTree;

class Node {
public:
    // Whoever changes a record calls AudioTree::UpdateRow so the view redraws it.
    EntryRecord& record() { return m_record; }
    const EntryRecord& record() const { return m_record; }
    Node* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<Node>>& children() const { return m_children; }
    int childCount() const { return static_cast<int>(m_children.size()); }
    Node* child(int index) const { return m_children[static_cast<size_t>(index)].get(); }
    Node* firstChild() const { return m_children.empty() ? nullptr : m_children.front().get(); }
    Node* nextChild(const Node* child) const;  // the sibling after child, or null
    int indexInParent() const;                 // position among the parent's children
    bool collapsed() const { return m_collapsed; }
    int row() const { return m_row; }      // -1 while the node has no row
    int level() const { return m_level; }  // 1 for the disc entry, 2 albums, 3 songs

private:
    friend class AudioTree;
    EntryRecord m_record;
    Node* m_parent = nullptr;
    std::vector<std::unique_ptr<Node>> m_children;
    bool m_collapsed = false;
    int m_row = -1;
    int m_level = 1;
};

// What the view and the menu preview listen to. Row ranges are inclusive. "AboutTo" calls come
// before the rows change (Qt models need both), the others after.
class AudioListListener {
public:
    virtual ~AudioListListener() = default;
    virtual void rowsAboutToBeInserted(int /*first*/, int /*last*/) {}
    virtual void rowsInserted(int /*first*/, int /*last*/) {}
    virtual void rowsAboutToBeRemoved(int /*first*/, int /*last*/) {}
    virtual void rowsRemoved(int /*first*/, int /*last*/) {}
    virtual void rowChanged(int /*row*/) {}
    // Many rows changed at once (opening a project): forget everything and read the rows again.
    virtual void aboutToReset() {}
    virtual void reset() {}
    virtual void selectionChanged(int /*row*/) {}
    virtual void scrollToRow(int /*row*/) {}
    // AudioList only: titles or the order of entries changed (the menu preview redraws).
    virtual void contentChanged() {}
    // AudioList only: UpdateUsedSpace ran; read AudioList::usedSpace().
    virtual void usedSpaceChanged() {}
};

class AudioTree {
public:
    AudioTree() = default;
    AudioTree(const AudioTree&) = delete;
    AudioTree& operator=(const AudioTree&) = delete;

    void addListener(AudioListListener* listener);
    void removeListener(AudioListListener* listener);

    // A new top-level node of level 1 with a row at the end.
    Node* InsertTopNode(EntryRecord record);
    // A new last child of parent. With show set the node gets its row at once (when the parent
    // itself has one); without it the parent is collapsed first, so no half-shown family exists.
    Node* InsertNode(Node* parent, EntryRecord record, bool show);
    // Removes the node's rows, its sub-tree and the records.
    void DeleteNode(Node* node);
    void deleteAll();
    // Returns the last row inserted, or -1 when nothing was inserted.
    int Expand(Node* node);
    // Collapses the node and its whole sub-tree; a selection inside moves to the node.
    void Collapse(Node* node);
    void ExpandAll(Node* node);
    // Expands the ancestors, selects the node's row and asks for it to be scrolled into view.
    void SelectNode(Node* node);
    // Tells the listeners that the node's record changed.
    void UpdateRow(Node* node);

    // Moves node with its sub-tree and collapsed state to position index among newParent's
    // children (index counted after node was taken out; past the end means last).
    void moveNode(Node* node, Node* newParent, int index);

    const std::vector<std::unique_ptr<Node>>& topNodes() const { return m_top; }
    Node* top() const { return m_top.empty() ? nullptr : m_top.front().get(); }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    Node* nodeAt(int row) const;  // null outside the rows
    int selectedRow() const { return m_selectedRow; }
    Node* selectedNode() const { return nodeAt(m_selectedRow); }
    // Selects a row as a click does (no expanding); out of range clears the selection.
    void setSelectedRow(int row);

    // Between these, row notifications are held back and one reset is sent at the end.
    void beginReset();
    void endReset();

    // For AudioList, which shares the listeners.
    void notifyContentChanged();
    void notifyUsedSpaceChanged();

private:
    Node* attach(Node* parent, std::unique_ptr<Node> node, int index);
    void setLevels(Node* node, int level);
    // The row range [first, last] that node and its visible descendants take; first = -1 when
    // the node has no row.
    std::pair<int, int> rowSpan(const Node* node) const;
    void collectRows(Node* node, std::vector<Node*>& rows);
    void insertRows(int at, const std::vector<Node*>& rows);
    void removeRows(int first, int last);
    void renumberFrom(int row);
    bool showsChildren(const Node* node) const;

    template <typename F>
    void notify(F&& call);
    void notifySelection();

    std::vector<std::unique_ptr<Node>> m_top;
    std::vector<Node*> m_rows;
    int m_selectedRow = -1;
    std::vector<AudioListListener*> m_listeners;
    int m_resetDepth = 0;
};

}  // namespace tavrel::project
