// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/audio_list_view.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include "ui/audio_list_delegate.h"
#include "ui/audio_list_model.h"

namespace tavrel::ui {
namespace {

using project::Node;

// Shows a project tree as rows and turns mouse, keyboard and drops into calls on that tree or
// signals to the owner. The tree's selected row is the master copy: currentChanged() and
// selectionChanged() write user moves into it, showTreeSelection() copies it back into Qt's
// selection model, and m_showingTreeSelection breaks the loop between the two. A drag runs from
// startDrag() through dragTo() and the timer to endDrag(), with m_dragged as a raw pointer into
// the tree. A rename runs from startRename() through commitData() to closeEditor().
constexpr int W = AudioListDelegate::kIconSize;
constexpr int H = AudioListDelegate::kIconSize;

// Adds the constant widths, 200 + 230 + 70 = 500 pixels, whatever the width of the viewport.
int contentWidth() {
    int width = 0;
    for (int w : AudioListView::kColumnWidths) width += w;
    return width;
}

}  // namespace

AudioListView::AudioListView(QWidget* parent)
    : QTreeView(parent),
      m_model(new AudioListModel(this)),
      m_delegate(new AudioListDelegate(this)) {
    setObjectName("AudioList");
    setAccessibleName(tr("Audio list"));
    // Comes before the header calls below, as the header has no sections to size until a model is
    // set. It also comes before the connects, so for a shared signal the view's own slot runs
    // first and showTreeSelection() corrects the result.
    setModel(m_model);
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    // scrollToRow() relies on equal heights too: it divides the viewport by a single rowHeight().
    setUniformRowHeights(true);
    setAllColumnsShowFocus(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Makes the vertical scroll bar count rows instead of pixels; topRow(), scrollToRow() and the
    // drag timer all use its value as a row number.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Qt then neither scrolls during a drag nor follows the current cell, so timerEvent() and
    // setFocusedColumn() do their own scrolling.
    setAutoScroll(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    viewport()->setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < AudioListModel::kColumnCount; ++c) setColumnWidth(c, kColumnWidths[c]);
    horizontalScrollBar()->setSingleStep(W);

    connect(m_model, &AudioListModel::selectedRowChanged, this, [this] { showTreeSelection(); });
    connect(m_model, &AudioListModel::scrollRequested, this, &AudioListView::scrollToRow);
    // Qt moves its own selection when rows come and go; the tree's is the one that counts.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { showTreeSelection(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { showTreeSelection(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { showTreeSelection(); });
}

// Runs while this class's overrides still apply, so an edit left open ends through closeEditor()
// and the model lets go of the tree before the members are destroyed.
AudioListView::~AudioListView() { setTree(nullptr); }

void AudioListView::setTree(project::AudioTree* tree) {
    if (m_model->tree() == tree) return;
    // The edit and the drag end while the old tree is still set, so a renameFinished handler sees
    // the tree that the edit belonged to.
    stopEditing();
    if (m_dragged) endDrag(false);
    m_model->setTree(tree);
}

project::AudioTree* AudioListView::tree() const { return m_model->tree(); }

int AudioListView::rowHeight() const { return m_delegate->rowHeight(); }

bool AudioListView::isSelectedRow(int row) const {
    // The row >= 0 test keeps -1 from matching a selectedRow() of -1 when nothing is selected.
    return tree() && row >= 0 && row == tree()->selectedRow();
}

int AudioListView::topRow() const { return verticalScrollBar()->value(); }

int AudioListView::rowAt(const QPoint& point) const {
    if (point.y() < 0) return -1;
    // Only the height of the point matters: the probe is made in column 0, so a point right of the
    // last column still finds its row. With the list scrolled 100 pixels to the right, column 0
    // starts at -100 and the probe moves to x = 0.
    const QModelIndex index = indexAt(QPoint(std::max(0, columnViewportPosition(0)), point.y()));
    return index.isValid() ? index.row() : -1;
}

// Takes the vertical extent from the cell and the horizontal one from the columns, so left is
// negative when the list is scrolled right. The result is empty for a row that the view cannot
// place.
QRect AudioListView::rowRect(int row) const {
    const QRect cell = visualRect(m_model->index(row, 0));
    if (cell.isNull()) return {};
    return QRect(columnViewportPosition(0), cell.top(), contentWidth(), cell.height());
}

QRect AudioListView::expandBoxRect(int row) const {
    const Node* node = tree() ? tree()->nodeAt(row) : nullptr;
    // An empty rectangle contains no point, so the mouse handlers can test contains() without
    // checking for children first.
    if (!node || node->childCount() == 0) return {};
    const QRect r = rowRect(row);
    // The view's own indentation is 0, so the delegate gets the level and works out the offset of
    // the box itself.
    return AudioListDelegate::expandBox(QRect(r.left(), r.top(), kColumnWidths[0], r.height()),
                                        node->level());
}

void AudioListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // The delegate draws every cell itself, selection and focus included.
    for (int c = 0; c < AudioListModel::kColumnCount; ++c) {
        QStyleOptionViewItem cell = option;
        // Only top and height come from the option; left and width come from the header, so the
        // cells follow horizontal scrolling.
        cell.rect = QRect(columnViewportPosition(c), option.rect.top(), columnWidth(c),
                          option.rect.height());
        m_delegate->paint(painter, cell, index.siblingAtColumn(c));
    }
}

void AudioListView::paintEvent(QPaintEvent* event) {
    // The rows are painted first so that the drag image lies on top of them.
    QTreeView::paintEvent(event);
    if (!m_dragged) return;
    // The drag image: the dragged row's icon and title on the window colour.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is as wide as column 0 and sits off the pointer: at pointer (50, 60) its corner is
    // at (58, 64).
    const QRect image(m_pointer.x() + 8, m_pointer.y() + 4, kColumnWidths[0], rowHeight());
    painter.setOpacity(0.75);
    painter.fillRect(image, palette().color(QPalette::Base));
    painter.drawPixmap(QRect(image.left() + 2, image.top() + (image.height() - H) / 2, W, H),
                       m_model->iconOf(m_dragged));
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(
        image.adjusted(W + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
        AudioListDelegate::cutText(fontMetrics(), QString::fromStdString(m_dragged->record().title),
                                   image.width() - W - 6, 4));
}

// Selection

void AudioListView::showTreeSelection() {
    const int row = tree() ? tree()->selectedRow() : -1;
    // The title being edited belongs to the entry that was selected.
    if (editing() && currentIndex().row() != row) stopEditing();
    // The selection model calls currentChanged() and selectionChanged() before it returns; the
    // flag stops them from writing this change back to the tree.
    m_showingTreeSelection = true;
    if (row < 0)
        selectionModel()->clear();
    else
        selectionModel()->setCurrentIndex(
            m_model->index(row, m_focusedColumn),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_showingTreeSelection = false;
    viewport()->update();
}

void AudioListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // Qt moves the current cell itself while rows come and go; only the user's moves count.
    if (m_showingTreeSelection || m_model->changingRows() || !current.isValid() || !tree()) return;
    // A click or a key moved the current cell: its row is the selection, its column the
    // focused cell.
    m_focusedColumn = current.column();
    // m_focusedColumn is stored first because a showTreeSelection() triggered by this call places
    // the current cell in that column.
    tree()->setSelectedRow(current.row());
    viewport()->update();
}

void AudioListView::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    if (m_showingTreeSelection || m_model->changingRows() || !tree()) return;
    if (selected.isEmpty()) {
        // Ctrl+click unselects in Qt; the list always keeps its selected entry.
        if (!selectionModel()->hasSelection() && tree()->selectedRow() >= 0) showTreeSelection();
        // A pure deselection carries no row to store, and first() below needs a list that is not
        // empty.
        return;
    }
    // A screen reader selects a row without moving the current cell.
    const int row = selected.indexes().first().row();
    // The comparison avoids setting the row a second time when currentChanged() has already stored
    // it.
    if (row != tree()->selectedRow()) tree()->setSelectedRow(row);
}

void AudioListView::setFocusedColumn(int column) {
    // Clamped, so Left in the first column and Right in the last one stay put. The column is kept
    // even with no row selected, and the next selection uses it.
    m_focusedColumn = std::clamp(column, 0, AudioListModel::kColumnCount - 1);
    const int row = tree() ? tree()->selectedRow() : -1;
    if (row >= 0) {
        const QModelIndex index = m_model->index(row, m_focusedColumn);
        // NoUpdate moves the current cell along the row and leaves the row selection as it is.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        scrollTo(index);
    }
    viewport()->update();
}

void AudioListView::scrollToRow(int row) {
    if (row < 0) return;
    // Rows just inserted are laid out first, so the scroll range knows them.
    executeDelayedItemsLayout();
    // Counts whole rows, and at least one in a very low viewport. With 5 visible rows and row 0 on
    // top, asking for row 7 sets the bar to 7 - 5 + 1 = 3, which shows rows 3 to 7. A row already
    // in sight moves nothing.
    const int visible = std::max(1, viewport()->height() / rowHeight());
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + visible)
        bar->setValue(row - visible + 1);
    viewport()->update();
}

// Mouse and keys

void AudioListView::toggle(Node* node) {
    if (!node || node->childCount() == 0) return;
    if (node->collapsed()) {
        // Expand() returns the row to bring into sight, or a negative number when there is none.
        const int last = tree()->Expand(node);
        if (last >= 0) scrollToRow(last);
    } else {
        tree()->Collapse(node);
    }
    viewport()->update();
}

void AudioListView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    // Cleared before the early returns, so a press on an expand box or below the last row cannot
    // begin a drag.
    m_pressRow = -1;
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    if (row < 0 || !tree()) return;
    // The box is handled before the base class sees the press, so expanding or collapsing this way
    // does not select the row.
    if (event->button() == Qt::LeftButton && expandBoxRect(row).contains(point)) {
        toggle(tree()->nodeAt(row));
        return;
    }
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_pressRow = row;
        m_pressPoint = point;
    }
}

void AudioListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_dragged) {
        const Qt::MouseButtons buttons = event->buttons();
        // This compares the whole button set: left and right held together keep dragging, while
        // right or middle alone means the left button is up, and the drag ends without a drop.
        if (buttons == Qt::RightButton || buttons == Qt::MiddleButton)
            endDrag(false);
        else
            dragTo(point);
        return;
    }
    // Small jitters stay a click. With a drag distance of 10, a move of 6 across and 4 down adds
    // up to 10 and starts the drag.
    if (m_pressRow >= 0 && (event->buttons() & Qt::LeftButton) &&
        (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
        startDrag(m_pressRow, point);
    // A held button never sweeps the selection along.
    if (event->buttons() == Qt::NoButton) QTreeView::mouseMoveEvent(event);
}

void AudioListView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragged && event->button() == Qt::LeftButton) {
        endDrag(true);
    } else {
        QTreeView::mouseReleaseEvent(event);
    }
    // Disarms the press even when no drag came of it, so a later move cannot start one from an old
    // row.
    m_pressRow = -1;
}

// Qt sends the second press of a double click here instead of to mousePressEvent(). On an expand
// box it is passed on as a press, so two quick clicks toggle twice; elsewhere on a row it toggles
// the entry.
void AudioListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!tree()) return;
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    if (row < 0 || expandBoxRect(row).contains(point)) {
        mousePressEvent(event);
        return;
    }
    toggle(tree()->nodeAt(row));
}

void AudioListView::keyPressEvent(QKeyEvent* event) {
    if (m_dragged && event->key() == Qt::Key_Escape) {
        endDrag(false);
        return;
    }
    Node* node = tree() ? tree()->selectedNode() : nullptr;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Minus:
        case Qt::Key_Asterisk:
            // Plus, minus and asterisk from the main keys skip QTreeView, which has its own use
            // for them, and get the plain item view handling.
            if (!keypad) return QAbstractItemView::keyPressEvent(event);
            if (node && event->key() == Qt::Key_Asterisk) {
                tree()->ExpandAll(node);
                viewport()->update();
            } else if (node && node->collapsed() == (event->key() == Qt::Key_Plus)) {
                // Reached only when the key changes something: plus on a collapsed entry, minus on
                // an open one.
                toggle(node);
            }
            return;
        // Left and Right move the focused cell; QTreeView would use them to collapse and expand.
        case Qt::Key_Left:
            setFocusedColumn(m_focusedColumn - 1);
            return;
        case Qt::Key_Right:
            setFocusedColumn(m_focusedColumn + 1);
            return;
        default:
            QTreeView::keyPressEvent(event);
    }
}

void AudioListView::contextMenuEvent(QContextMenuEvent* event) {
    // There is no row check, so a receiver must cope with a request made over empty space.
    emit contextMenuRequested(event->globalPos());
}

void AudioListView::wheelEvent(QWheelEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QTreeView::wheelEvent(event);
}

// Rows going away end a drag and an edit: neither survives its row.

void AudioListView::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
    // Any removal cancels the drag, even when the dragged row itself stays. This is done before
    // the base call, while the rows still exist.
    if (m_dragged) endDrag(false);
    stopEditing();
    QTreeView::rowsAboutToBeRemoved(parent, first, last);
}

void AudioListView::reset() {
    // The dragged node may already be gone here; endDrag(false) clears the pointer without reading
    // through it.
    if (m_dragged) endDrag(false);
    stopEditing();
    QTreeView::reset();
}

// Title editing

void AudioListView::startRename(const QString& text) {
    if (!tree() || editing()) return;
    Node* node = tree()->selectedNode();
    if (!node) return;
    tree()->SelectNode(node);
    const QModelIndex index = m_model->index(node->row(), 0);
    // The editor starts right of the icon; scroll that into sight first.
    const int start = columnViewportPosition(0) + (node->level() + 1) * W;
    if (start < 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + start);
    // A text left from before must not be reported if this edit is cancelled.
    m_editedText.reset();
    // The delegate needs the text before edit(), which makes the editor.
    m_delegate->setEditText(text);
    // AllEditTriggers forces the edit although the view is set to NoEditTriggers, so clicks and
    // keys do not open an editor by themselves. When edit() refuses, no renameFinished follows.
    if (!edit(index, QAbstractItemView::AllEditTriggers, nullptr)) return;
    if (QLineEdit* line = editor()) line->setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

bool AudioListView::editing() const {
    return state() == QAbstractItemView::EditingState && editor() != nullptr;
}

QLineEdit* AudioListView::editor() const { return m_delegate->editor(); }

void AudioListView::commitData(QWidget* editor) {
    // The base method is not called, so nothing is written to the model; the text waits here until
    // closeEditor() sends it.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) m_editedText = line->text().toStdString();
}

void AudioListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab ends the edit like Enter; it never opens the next row's editor.
    if (hint == QAbstractItemDelegate::EditNextItem ||
        hint == QAbstractItemDelegate::EditPreviousItem)
        hint = QAbstractItemDelegate::NoHint;
    QTreeView::closeEditor(editor, hint);
    // The text is taken out and the editor closed before the signal goes out, so a handler may
    // change rows or start another rename. Without a commitData() call the result holds no text,
    // which is how a cancelled edit is reported.
    const std::optional<std::string> text = std::exchange(m_editedText, std::nullopt);
    viewport()->update();
    emit renameFinished(text);
}

void AudioListView::stopEditing() {
    // Closes without committing, so text typed but not yet committed is dropped. The state check
    // makes the call do nothing when no edit is running.
    if (QLineEdit* line = editor(); line && state() == QAbstractItemView::EditingState)
        closeEditor(line, QAbstractItemDelegate::RevertModelCache);
}

// Dragging

void AudioListView::startDrag(int row, const QPoint& point) {
    m_dragged = tree()->nodeAt(row);
    if (!m_dragged) return;
    // Disarms the press, so the moves that follow go to dragTo() and do not start the drag again.
    m_pressRow = -1;
    // The button held since the press keeps the mouse with this view.
    dragTo(point);
}

bool AudioListView::nearEdge(const QPoint& point) const {
    // The strips are H high at top and bottom, and points outside the viewport count as well,
    // since a held button keeps sending moves from there.
    return point.y() < H || point.y() > viewport()->height() - H;
}

void AudioListView::dragTo(const QPoint& point) {
    m_pointer = point;
    m_dropTarget = rowAt(point);
    const Node* target = tree()->nodeAt(m_dropTarget);
    if (nearEdge(point) || (target && target->childCount() > 0 && target->collapsed())) {
        // A running timer is left alone; restarting it on each move would put off scrolling for as
        // long as the pointer moves.
        if (!m_dragTimer.isActive()) m_dragTimer.start(kDragTimerMs, this);
    }
    viewport()->update();
}

void AudioListView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_dragTimer.timerId()) return QTreeView::timerEvent(event);
    if (!m_dragged) {
        m_dragTimer.stop();
        return;
    }
    // Comparing the top row before and after shows whether the bar really moved or was already at
    // its end.
    const int before = topRow();
    if (m_pointer.y() < H)
        verticalScrollBar()->setValue(before - 1);
    else if (m_pointer.y() > viewport()->height() - H)
        verticalScrollBar()->setValue(before + 1);
    if (topRow() != before) {
        // The rows moved under a pointer that may be still, so the target is looked up again. The
        // timer keeps running for the next step.
        m_dropTarget = rowAt(m_pointer);
        viewport()->update();
        return;
    }
    // With nothing left to scroll the timer stops, and an entry under the pointer may open. At an
    // edge, opening therefore waits until the list has reached its end; a later dragTo() starts
    // the timer again.
    m_dragTimer.stop();
    Node* target = tree()->nodeAt(rowAt(m_pointer));
    if (target && target->childCount() > 0 && target->collapsed()) {
        const int last = tree()->Expand(target);
        if (last >= 0) scrollToRow(last);
        // Expanding and scrolling can put another row under the pointer.
        m_dropTarget = rowAt(m_pointer);
        viewport()->update();
    }
}

void AudioListView::endDrag(bool drop) {
    m_dragTimer.stop();
    // The drag state is copied and cleared before the signal, because a handler that removes rows
    // comes back through rowsAboutToBeRemoved() and must find no drag in progress.
    Node* dragged = m_dragged;
    Node* target = drop && tree() ? tree()->nodeAt(m_dropTarget) : nullptr;
    m_dragged = nullptr;
    m_dropTarget = -1;
    viewport()->update();
    // A cancelled drag has no target, and an entry dropped on itself is ignored.
    if (dragged && target && target != dragged) emit nodeDropped(dragged, target);
}

// Files from outside

void AudioListView::dragEnterEvent(QDragEnterEvent* event) {
    // Any URL is welcome at this stage; dropEvent() sorts out which ones are local files.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void AudioListView::dragMoveEvent(QDragMoveEvent* event) {
    // Without this override the base class would ask the model whether it takes the data.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void AudioListView::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    // A drop made up only of web links emits nothing; in a mixed drop the links are left out.
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    emit filesDropped(paths);
}

}  // namespace tavrel::ui
