// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio list view: the rows of a project::AudioTree drawn as an indented tree in three
// columns ("DVD Titles", "File Path", "Play Time") with connector lines, expand boxes, icons
// and texts cut with "...". It listens to the tree and redraws itself; it expands, collapses
// and selects through the tree, and hands what the list's own rules decide (a rename, a drop
// of one entry onto another, files dropped from outside) to its owner by signals. The tree
// must outlive the view or be replaced with setTree(nullptr) first.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPixmap>
#include <optional>
#include <string>

#include "project/audio_tree.h"

class QLineEdit;

namespace tavrel::ui {

class AudioListView : public QAbstractScrollArea, public project::AudioListListener {
    Q_OBJECT
public:
    static constexpr int kIconSize = 16;  // W and H of the tree's geometry
    static constexpr int kColumnWidths[3] = {200, 230, 70};
    static constexpr int kDragTimerMs = 300;

    explicit AudioListView(QWidget* parent = nullptr);
    ~AudioListView() override;

    void setTree(project::AudioTree* tree);
    project::AudioTree* tree() const { return m_tree; }

    // Title editing over column 0 of the selected row, starting with text. Nothing happens
    // without a selected row.
    void startRename(const QString& text);
    bool editing() const { return m_editor != nullptr; }
    QLineEdit* editor() const { return m_editor; }

    int rowHeight() const;
    int focusedColumn() const { return m_focusedColumn; }
    int topRow() const;
    // Row under a point of the viewport, or -1.
    int rowAt(const QPoint& point) const;
    QRect rowRect(int row) const;        // in viewport coordinates
    QRect expandBoxRect(int row) const;  // empty when the row's node has no children
    bool dragging() const { return m_dragged != nullptr; }
    int dropTargetRow() const { return m_dropTarget; }

    // The "..." rule: text cut from its end until text + "..." + margin fits width.
    static QString cutText(const QFontMetrics& metrics, const QString& text, int width, int margin);

    // AudioListListener
    void rowsInserted(int first, int last) override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved(int first, int last) override;
    void rowChanged(int row) override;
    void aboutToReset() override;
    void reset() override;
    void selectionChanged(int row) override;
    void scrollToRow(int row) override;

signals:
    void contextMenuRequested(const QPoint& globalPosition);
    // End of title editing: the text, or nothing for Escape.
    void renameFinished(const std::optional<std::string>& text);
    // A drag ended on another entry; the list's rules decide whether anything moves.
    void nodeDropped(project::Node* dragged, project::Node* target);
    // Files and folders dropped from outside, as local paths.
    void filesDropped(const QStringList& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintRow(QPainter& painter, int row, const QRect& rect);
    void updateScrollBars();
    void toggle(project::Node* node);
    void finishRename(std::optional<std::string> text);
    void moveEditor();
    void startDrag(int row, const QPoint& point);
    void dragTo(const QPoint& point);
    void endDrag(bool drop);
    bool nearEdge(const QPoint& point) const;
    int columnAt(int x) const;
    int contentWidth() const;

    project::AudioTree* m_tree = nullptr;
    QPixmap m_icons[3];
    int m_focusedColumn = 0;
    QLineEdit* m_editor = nullptr;
    bool m_finishing = false;
    // Dragging
    QPoint m_pressPoint;
    int m_pressRow = -1;
    project::Node* m_dragged = nullptr;
    int m_dropTarget = -1;
    QPoint m_pointer;
    QBasicTimer m_dragTimer;
};

}  // namespace tavrel::ui
