// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio list view: the rows of a project::AudioTree, through an AudioListModel, as an
// indented tree in three columns ("DVD Titles", "File Path", "Play Time") drawn by an
// AudioListDelegate, with no header. Selection, expanding and collapsing go through the tree,
// so the list's commands act on what the user sees; the item view gives keyboard handling and
// what screen readers read. What the list's own rules decide (a rename, a drop of one entry
// onto another, files dropped from outside) goes to the owner by signals. An entry is dragged
// with the mouse held (no system drag): a 300 ms timer scrolls at the top and bottom edges and
// opens a collapsed entry under the pointer. The tree must outlive the view or be replaced with
// setTree(nullptr) first.
#include <QBasicTimer>
#include <QTreeView>
#include <optional>
#include <string>

#include "project/audio_tree.h"

class QLineEdit;

namespace tavrel::ui {

class AudioListDelegate;
class AudioListModel;

class AudioListView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kColumnWidths[3] = {200, 230, 70};
    static constexpr int kDragTimerMs = 300;

    explicit AudioListView(QWidget* parent = nullptr);
    ~AudioListView() override;

    void setTree(project::AudioTree* tree);
    project::AudioTree* tree() const;
    AudioListModel* listModel() const { return m_model; }

    // Title editing over column 0 of the selected row, starting with text. Nothing happens
    // without a selected row.
    void startRename(const QString& text);
    bool editing() const;
    QLineEdit* editor() const;

    int rowHeight() const;
    int focusedColumn() const { return m_focusedColumn; }
    bool isSelectedRow(int row) const;
    int topRow() const;
    // Row under a point of the viewport, or -1.
    int rowAt(const QPoint& point) const;
    QRect rowRect(int row) const;        // in viewport coordinates
    QRect expandBoxRect(int row) const;  // empty when the row's node has no children
    bool dragging() const { return m_dragged != nullptr; }
    int dropTargetRow() const { return m_dropTarget; }

signals:
    void contextMenuRequested(const QPoint& globalPosition);
    // End of title editing: the text, or nothing for Escape.
    void renameFinished(const std::optional<std::string>& text);
    // A drag ended on another entry; the list's rules decide whether anything moves.
    void nodeDropped(project::Node* dragged, project::Node* target);
    // Files and folders dropped from outside, as local paths.
    void filesDropped(const QStringList& paths);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) override;
    void reset() override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void showTreeSelection();
    void scrollToRow(int row);
    void toggle(project::Node* node);
    void setFocusedColumn(int column);
    void startDrag(int row, const QPoint& point);
    void dragTo(const QPoint& point);
    void endDrag(bool drop);
    bool nearEdge(const QPoint& point) const;
    void stopEditing();

    AudioListModel* m_model;
    AudioListDelegate* m_delegate;
    int m_focusedColumn = 0;
    bool m_showingTreeSelection = false;
    std::optional<std::string> m_editedText;
    // Dragging
    QPoint m_pressPoint;
    int m_pressRow = -1;
    project::Node* m_dragged = nullptr;
    int m_dropTarget = -1;
    QPoint m_pointer;
    QBasicTimer m_dragTimer;
};

}  // namespace tavrel::ui
