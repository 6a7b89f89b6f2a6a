// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/audio_tree.h"

#include <algorithm>

namespace tavrel::project {

// Keeps two pictures of the same nodes in step: the tree that owns them through unique_ptr, and a
// flat vector of raw pointers with one entry per visible row, whose index each node caches.
// Structural edits reach that vector through insertRows and removeRows, which renumber the cached
// rows, carry the selection along and bracket the change with listener calls. rowSpan turns a node
// into its row range and works only while tree and rows still agree, so it is read before an edit.
// During a reset the rows still change at once; only the notifications are withheld.
Node* Node::nextChild(const Node* child) const {
    // A null child gives -1 and so a null result, not the first child; walks start with
    // firstChild.
    int index = child ? child->indexInParent() : -1;
    if (index < 0 || index + 1 >= childCount()) return nullptr;
    return m_children[static_cast<size_t>(index) + 1].get();
}

int Node::indexInParent() const {
    if (!m_parent) return 0;
    const auto& siblings = m_parent->m_children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

void AudioTree::addListener(AudioListListener* listener) {
    // A listener is kept once however often it is added, so it hears each event a single time.
    if (listener &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void AudioTree::removeListener(AudioListListener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                      m_listeners.end());
}

template <typename F>
void AudioTree::notify(F&& call) {
    // The reset calls bypass this function, because at a nonzero depth it would swallow
    // aboutToReset as well.
    if (m_resetDepth > 0) return;
    for (AudioListListener* listener : m_listeners) call(*listener);
}

void AudioTree::notifySelection() {
    int row = m_selectedRow;
    notify([row](AudioListListener& l) { l.selectionChanged(row); });
}

void AudioTree::notifyContentChanged() {
    notify([](AudioListListener& l) { l.contentChanged(); });
}

void AudioTree::notifyUsedSpaceChanged() {
    notify([](AudioListListener& l) { l.usedSpaceChanged(); });
}

void AudioTree::beginReset() {
    // Only the outermost begin is announced; nested ones just raise the depth.
    if (m_resetDepth++ == 0)
        for (AudioListListener* listener : m_listeners) listener->aboutToReset();
}

void AudioTree::endReset() {
    // With two begins, the first end lowers the depth from 2 to 1 and returns, and the second
    // reaches 0 and sends the reset. An end without a begin is ignored.
    if (m_resetDepth == 0 || --m_resetDepth > 0) return;
    for (AudioListListener* listener : m_listeners) listener->reset();
    // Selection changes made during the reset were held back, so the current row is sent now, even
    // when it is -1 or the same as before.
    notifySelection();
    if (m_selectedRow >= 0) {
        int row = m_selectedRow;
        notify([row](AudioListListener& l) { l.scrollToRow(row); });
    }
}

Node* AudioTree::nodeAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    return m_rows[static_cast<size_t>(row)];
}

void AudioTree::setSelectedRow(int row) {
    if (row < 0 || row >= rowCount()) row = -1;
    if (row == m_selectedRow) return;
    m_selectedRow = row;
    notifySelection();
}

bool AudioTree::showsChildren(const Node* node) const {
    return node && node->m_row >= 0 && !node->m_collapsed;
}

std::pair<int, int> AudioTree::rowSpan(const Node* node) const {
    if (!node || node->m_row < 0) return {-1, -1};
    // Follows the last child downwards while nodes are open. An open album at row 1 with songs at
    // rows 2 and 3 gives {1, 3}; collapsed, it gives {1, 1}.
    const Node* last = node;
    while (showsChildren(last) && !last->m_children.empty()) last = last->m_children.back().get();
    return {node->m_row, last->m_row};
}

void AudioTree::collectRows(Node* node, std::vector<Node*>& rows) {
    rows.push_back(node);
    if (node->m_collapsed) return;
    for (auto& child : node->m_children) collectRows(child.get(), rows);
}

void AudioTree::renumberFrom(int row) {
    for (size_t i = static_cast<size_t>(std::max(row, 0)); i < m_rows.size(); ++i)
        m_rows[i]->m_row = static_cast<int>(i);
}

// Callers have already linked the nodes into the tree, so only the row vector is still in its old
// state when the first notification goes out.
void AudioTree::insertRows(int at, const std::vector<Node*>& rows) {
    if (rows.empty()) return;
    int first = at, last = at + static_cast<int>(rows.size()) - 1;
    notify([=](AudioListListener& l) { l.rowsAboutToBeInserted(first, last); });
    m_rows.insert(m_rows.begin() + at, rows.begin(), rows.end());
    renumberFrom(at);
    // The selection stays with its node: with row 3 selected, inserting two rows at 2 makes it 5.
    // No selection (-1) is below any insert position and stays as it is.
    bool moved = m_selectedRow >= at;
    if (moved) m_selectedRow += static_cast<int>(rows.size());
    notify([=](AudioListListener& l) { l.rowsInserted(first, last); });
    if (moved) notifySelection();
}

// The nodes must still exist here, since their cached rows are written. The {-1, -1} span of a
// node without a row falls out at the first test.
void AudioTree::removeRows(int first, int last) {
    if (first < 0 || last < first) return;
    notify([=](AudioListListener& l) { l.rowsAboutToBeRemoved(first, last); });
    for (int i = first; i <= last; ++i) m_rows[static_cast<size_t>(i)]->m_row = -1;
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    renumberFrom(first);
    // When rows 2 to 4 go, a selection at 6 becomes 3, one at 3 is cleared, and one at 1 stays
    // without a notification.
    bool changed = m_selectedRow >= first;
    if (m_selectedRow > last)
        m_selectedRow -= last - first + 1;
    else if (m_selectedRow >= first)
        m_selectedRow = -1;
    notify([=](AudioListListener& l) { l.rowsRemoved(first, last); });
    if (changed) notifySelection();
}

void AudioTree::setLevels(Node* node, int level) {
    node->m_level = level;
    for (auto& child : node->m_children) setLevels(child.get(), level + 1);
}

// Changes the tree only; giving the node its rows is left to the caller. Levels are recomputed for
// the whole sub-tree because a move can change its depth.
Node* AudioTree::attach(Node* parent, std::unique_ptr<Node> node, int index) {
    auto& list = parent ? parent->m_children : m_top;
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    node->m_parent = parent;
    setLevels(node.get(), parent ? parent->m_level + 1 : 1);
    Node* raw = node.get();
    list.insert(list.begin() + index, std::move(node));
    return raw;
}

Node* AudioTree::InsertTopNode(EntryRecord record) {
    auto node = std::make_unique<Node>();
    node->m_record = std::move(record);
    Node* raw = attach(nullptr, std::move(node), static_cast<int>(m_top.size()));
    insertRows(rowCount(), {raw});
    return raw;
}

Node* AudioTree::InsertNode(Node* parent, EntryRecord record, bool show) {
    if (!parent) return InsertTopNode(std::move(record));
    if (!show) {
        Collapse(parent);
        // Collapse leaves a childless parent alone, so the flag is set here too; otherwise its
        // first child would be without a row under an open parent.
        parent->m_collapsed = true;
    }
    // Must be worked out before attach: afterwards the new child is the last one, and the span
    // would end on its row of -1.
    int at = showsChildren(parent) ? rowSpan(parent).second + 1 : -1;
    auto node = std::make_unique<Node>();
    node->m_record = std::move(record);
    Node* raw = attach(parent, std::move(node), parent->childCount());
    if (at >= 0) insertRows(at, {raw});
    return raw;
}

void AudioTree::DeleteNode(Node* node) {
    if (!node) return;
    auto [first, last] = rowSpan(node);
    // Rows go before the node is destroyed, because m_rows holds plain pointers into the tree.
    removeRows(first, last);
    auto& list = node->m_parent ? node->m_parent->m_children : m_top;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [node](const std::unique_ptr<Node>& n) { return n.get() == node; }),
               list.end());
}

void AudioTree::deleteAll() {
    removeRows(0, rowCount() - 1);
    m_top.clear();
    if (m_selectedRow != -1) setSelectedRow(-1);
}

int AudioTree::Expand(Node* node) {
    if (!node || node->m_children.empty() || !node->m_collapsed) return -1;
    // Cleared even when the node has no row itself, so its children appear once its ancestors are
    // opened.
    node->m_collapsed = false;
    if (node->m_row < 0) return -1;
    // A child that was left expanded brings its own rows along, so every ancestor-expanded
    // node keeps its row.
    std::vector<Node*> rows;
    for (auto& child : node->m_children) collectRows(child.get(), rows);
    int at = node->m_row + 1;
    insertRows(at, rows);
    return at + static_cast<int>(rows.size()) - 1;
}

void AudioTree::Collapse(Node* node) {
    if (!node || node->m_children.empty() || node->m_collapsed) return;
    // Measured before the flags change, since rowSpan descends only through open nodes.
    auto [first, last] = rowSpan(node);
    bool selectedInside = m_selectedRow > first && m_selectedRow <= last && first >= 0;
    std::vector<Node*> pending{node};
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        // Every descendant with children is closed too, so a later Expand reveals one level only.
        if (!n->m_children.empty()) n->m_collapsed = true;
        for (auto& child : n->m_children) pending.push_back(child.get());
    }
    if (first >= 0 && last > first) {
        // Moving the selection to the node first keeps removeRows from clearing it and announcing
        // -1; listeners hear of the new row once the rows are gone.
        if (selectedInside) m_selectedRow = first;
        removeRows(first + 1, last);
        if (selectedInside) notifySelection();
    }
}

void AudioTree::ExpandAll(Node* node) {
    if (!node || node->m_children.empty()) return;
    Expand(node);
    for (auto& child : node->m_children) ExpandAll(child.get());
}

void AudioTree::SelectNode(Node* node) {
    if (!node) return;
    std::vector<Node*> ancestors;
    for (Node* p = node->m_parent; p; p = p->m_parent) ancestors.push_back(p);
    // Outermost ancestor first, so that each node already has a row when its own children are
    // inserted.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        if ((*it)->m_collapsed) Expand(*it);
    if (node->m_row != m_selectedRow) {
        m_selectedRow = node->m_row;
        notifySelection();
    }
    // Read after the expansions, which may have given the node its row. The scroll request goes
    // out even if the selection did not change.
    int row = node->m_row;
    notify([row](AudioListListener& l) { l.scrollToRow(row); });
}

void AudioTree::UpdateRow(Node* node) {
    if (!node || node->m_row < 0) return;
    int row = node->m_row;
    notify([row](AudioListListener& l) { l.rowChanged(row); });
}

void AudioTree::moveNode(Node* node, Node* newParent, int index) {
    if (!node) return;
    for (Node* p = newParent; p; p = p->m_parent)
        if (p == node) return;  // into its own sub-tree
    auto [first, last] = rowSpan(node);
    bool wasSelected = first >= 0 && m_selectedRow >= first && m_selectedRow <= last;
    // Remembered as a node, because removeRows clears the selection and the row numbers shift.
    Node* selected = wasSelected ? nodeAt(m_selectedRow) : nullptr;
    removeRows(first, last);

    auto& from = node->m_parent ? node->m_parent->m_children : m_top;
    auto it = std::find_if(from.begin(), from.end(),
                           [node](const std::unique_ptr<Node>& n) { return n.get() == node; });
    if (it == from.end()) return;
    // Ownership is taken out first; erasing the entry would otherwise destroy the node.
    std::unique_ptr<Node> owned = std::move(*it);
    from.erase(it);
    // The old entry is already erased, so index counts without the node: moving A to index 1 in A,
    // B, C gives B, A, C.
    attach(newParent, std::move(owned), index);

    bool shown = newParent ? showsChildren(newParent) : true;
    if (shown) {
        // The node's rows start right after those of its previous sibling, sub-tree included: if
        // that sibling spans rows 1 to 3, they start at 4. A first child starts just below its
        // parent.
        int position = node->indexInParent();
        int at;
        if (position == 0)
            at = newParent ? newParent->m_row + 1 : 0;
        else
            at = rowSpan(
                     (newParent ? newParent->m_children : m_top)[static_cast<size_t>(position) - 1]
                         .get())
                     .second +
                 1;
        std::vector<Node*> rows;
        collectRows(node, rows);
        insertRows(at, rows);
    }
    // Under a collapsed parent the node has no row, and the selection stays cleared.
    if (selected && selected->m_row >= 0) {
        m_selectedRow = selected->m_row;
        notifySelection();
    }
}

}  // namespace tavrel::project
