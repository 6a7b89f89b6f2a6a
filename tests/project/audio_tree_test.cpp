// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/audio_tree.h"

#include <gtest/gtest.h>

#include <random>

using tavrel::project::AudioListListener;
using tavrel::project::AudioTree;
using tavrel::project::EntryRecord;
using tavrel::project::Node;

namespace {

// Keeps its own copy of the rows from the notifications alone, as a view would.
class MirrorListener : public AudioListListener {
public:
    explicit MirrorListener(const AudioTree& tree) : m_tree(tree) {}
    void rowsAboutToBeInserted(int first, int last) override {
        ASSERT_LE(first, static_cast<int>(rows.size()));
        pendingFirst = first;
        pendingCount = last - first + 1;
    }
    // Nodes are fetched here, not at the announcement, because nodeAt(r) has to answer with the
    // new rows in place. Going upwards puts each node straight at its final index.
    void rowsInserted(int first, int last) override {
        ASSERT_EQ(first, pendingFirst);
        ASSERT_EQ(last - first + 1, pendingCount);
        for (int r = first; r <= last; ++r) rows.insert(rows.begin() + r, m_tree.nodeAt(r));
    }
    // The copy drops its rows at the announcement already; last is inclusive, hence the + 1 for
    // the end of the erased range.
    void rowsAboutToBeRemoved(int first, int last) override {
        ASSERT_LT(last, static_cast<int>(rows.size()));
        rows.erase(rows.begin() + first, rows.begin() + last + 1);
    }
    void selectionChanged(int row) override { selected = row; }

    std::vector<Node*> rows;
    int selected = -1;

private:
    const AudioTree& m_tree;
    int pendingFirst = -1, pendingCount = 0;
};

// Walks a sub-tree, parent before children, and collects what should have a row. Once shown turns
// false it stays false further down, so a node below a collapsed ancestor must report row -1 even
// if its own parent is expanded.
void visitShown(const Node* node, bool shown, std::vector<const Node*>& expected) {
    if (shown) {
        expected.push_back(node);
    } else {
        EXPECT_EQ(node->row(), -1) << node->record().title;
    }
    for (const auto& child : node->children()) {
        EXPECT_EQ(child->parent(), node);
        EXPECT_EQ(child->level(), node->level() + 1);
        visitShown(child.get(), shown && !node->collapsed(), expected);
    }
}

// Rows are exactly the nodes whose ancestors are all expanded, depth-first, numbered in order.
void expectConsistent(const AudioTree& tree, const MirrorListener* mirror = nullptr) {
    std::vector<const Node*> expected;
    for (const auto& top : tree.topNodes()) visitShown(top.get(), true, expected);
    // Fatal, because the loop below indexes expected by row number. It leaves this function but
    // not the calling test.
    ASSERT_EQ(tree.rowCount(), static_cast<int>(expected.size()));
    for (int r = 0; r < tree.rowCount(); ++r) {
        EXPECT_EQ(tree.nodeAt(r), expected[static_cast<size_t>(r)]) << "row " << r;
        EXPECT_EQ(tree.nodeAt(r)->row(), r);
    }
    EXPECT_GE(tree.selectedRow(), -1);
    EXPECT_LT(tree.selectedRow(), tree.rowCount());
    if (mirror) {
        ASSERT_EQ(mirror->rows.size(), expected.size());
        for (size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(mirror->rows[r], expected[r]);
        EXPECT_EQ(mirror->selected, tree.selectedRow());
    }
}

// One disc with two albums of two songs, fully expanded: disc in row 0, first album 1 with songs 2
// and 3, second album 4 with songs 5 and 6. The tree owns the nodes, so a pointer kept here is
// good until its node is deleted.
struct SmallDisc {
    AudioTree tree;
    Node* disc;
    Node* albums[2];
    Node* songs[2][2];
    SmallDisc() {
        disc = tree.InsertTopNode(EntryRecord::disc("Audio DVD"));
        for (int a = 0; a < 2; ++a) {
            albums[a] = tree.InsertNode(disc, EntryRecord::album("Album"), true);
            for (int s = 0; s < 2; ++s)
                songs[a][s] = tree.InsertNode(albums[a], EntryRecord::song("s", "/x", "", 1), true);
        }
    }
};

}  // namespace

TEST(AudioTree, RowsFollowTheTreeDepthFirst) {
    SmallDisc d;
    expectConsistent(d.tree);
    EXPECT_EQ(d.tree.rowCount(), 7);
    EXPECT_EQ(d.albums[1]->row(), 4);
    EXPECT_EQ(d.songs[1][1]->row(), 6);
    EXPECT_EQ(d.songs[1][1]->level(), 3);
}

TEST(AudioTree, CollapsingTheDiscCollapsesEverythingBelowIt) {
    SmallDisc d;
    d.tree.Collapse(d.disc);
    EXPECT_EQ(d.tree.rowCount(), 1);
    // Expand returns the last row it brought into view. The albums were closed along with the
    // disc, so just rows 1 and 2 appear.
    int last = d.tree.Expand(d.disc);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(d.tree.rowCount(), 3);
    EXPECT_TRUE(d.albums[0]->collapsed());
    EXPECT_TRUE(d.albums[1]->collapsed());
    expectConsistent(d.tree);
    d.tree.ExpandAll(d.disc);
    EXPECT_EQ(d.tree.rowCount(), 7);
    expectConsistent(d.tree);
}

TEST(AudioTree, SelectingAHiddenNodeExpandsItsAncestors) {
    SmallDisc d;
    d.tree.Collapse(d.disc);
    // The song lies below two closed nodes, the disc and its second album; both must open before
    // it has a row to select.
    d.tree.SelectNode(d.songs[1][0]);
    EXPECT_EQ(d.tree.selectedRow(), d.songs[1][0]->row());
    EXPECT_GE(d.songs[1][0]->row(), 0);
    expectConsistent(d.tree);
}

TEST(AudioTree, CollapseMovesAHiddenSelectionToTheCollapsedNode) {
    SmallDisc d;
    d.tree.SelectNode(d.songs[0][1]);
    d.tree.Collapse(d.albums[0]);
    EXPECT_EQ(d.tree.selectedNode(), d.albums[0]);
    d.tree.SelectNode(d.songs[1][1]);
    d.tree.Collapse(d.albums[0]);  // already collapsed: nothing happens
    // Deleting a row above the selection keeps the selected node but shifts its row, here from 4
    // to 3.
    d.tree.DeleteNode(d.albums[0]);
    EXPECT_EQ(d.tree.selectedNode(), d.songs[1][1]);
    d.tree.DeleteNode(d.songs[1][1]);
    EXPECT_EQ(d.tree.selectedRow(), -1);
    expectConsistent(d.tree);
}

TEST(AudioTree, HiddenInsertUnderAnExpandedParentCollapsesItFirst) {
    SmallDisc d;
    // With false the new song gets no row. An open album showing two of its three songs would
    // break the row rule, so the album closes.
    d.tree.InsertNode(d.albums[0], EntryRecord::song("t", "/y", "", 1), false);
    EXPECT_TRUE(d.albums[0]->collapsed());
    EXPECT_EQ(d.albums[0]->childCount(), 3);
    expectConsistent(d.tree);
}

TEST(AudioTree, MovingANodeKeepsItsCollapsedSubTree) {
    SmallDisc d;
    d.tree.Collapse(d.albums[0]);
    // Index 1 is the place among the disc's children after the move: the second album and its
    // songs take rows 1 to 3, and the moved album follows at row 4.
    d.tree.moveNode(d.albums[0], d.disc, 1);
    EXPECT_EQ(d.disc->child(1), d.albums[0]);
    EXPECT_TRUE(d.albums[0]->collapsed());
    EXPECT_EQ(d.albums[0]->row(), 4);
    expectConsistent(d.tree);
    d.tree.moveNode(d.disc, d.albums[0], 0);  // into its own sub-tree: refused
    EXPECT_EQ(d.disc->parent(), nullptr);
    expectConsistent(d.tree);
}

TEST(AudioTree, NotificationsDescribeEveryChange) {
    // Random edits; a listener that only sees notifications must end with the same rows.
    std::mt19937 random(12345);
    AudioTree tree;
    MirrorListener mirror(tree);
    // Registered before the first insert, so that the mirror and the tree both start empty.
    tree.addListener(&mirror);
    Node* disc = tree.InsertTopNode(EntryRecord::disc("Audio DVD"));
    std::vector<Node*> nodes{disc};
    for (int step = 0; step < 2000; ++step) {
        SCOPED_TRACE(step);
        Node* node = nodes[random() % nodes.size()];
        switch (random() % 8) {
            case 0:
            case 1:
                // Depth stops at level 3. The new node asks for a row just when its parent has one
                // and is open, so the insert itself does not collapse the parent.
                if (node->level() < 3)
                    nodes.push_back(tree.InsertNode(node, EntryRecord::album("n"),
                                                    node->row() >= 0 && !node->collapsed()));
                break;
            case 2:
                // The disc is kept, so nodes is never empty and the modulo above has no zero
                // divisor.
                if (node != disc) {
                    std::vector<Node*> gone{node};
                    // Collects the sub-tree before the delete, while the children can still be
                    // read. The loop goes by index because push_back may move the vector's
                    // storage.
                    for (size_t i = 0; i < gone.size(); ++i)
                        for (const auto& c : gone[i]->children()) gone.push_back(c.get());
                    tree.DeleteNode(node);
                    // Compares pointer values without following them, as the nodes are gone by
                    // now.
                    std::erase_if(nodes, [&](Node* n) {
                        return std::find(gone.begin(), gone.end(), n) != gone.end();
                    });
                }
                break;
            case 3:
                tree.Collapse(node);
                break;
            case 4:
                tree.Expand(node);
                break;
            case 5:
                tree.SelectNode(node);
                break;
            case 6:
                if (node->parent())
                    tree.moveNode(node, node->parent(), static_cast<int>(random() % 3));
                break;
            case 7:
                // Gives -1 to 8, so both no selection and rows past the end of a short list are
                // tried.
                tree.setSelectedRow(static_cast<int>(random() % 10) - 1);
                break;
        }
        expectConsistent(tree, &mirror);
        // The fatal checks leave only expectConsistent, so the loop has to stop itself; otherwise
        // one wrong step would be reported again in those after it.
        if (::testing::Test::HasFailure()) return;
    }
}
