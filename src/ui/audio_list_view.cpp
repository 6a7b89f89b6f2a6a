// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/audio_list_view.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>
#include <QUrl>

#include "ui/pictures.h"

namespace tavrel::ui {
namespace {

using project::Node;

constexpr int W = AudioListView::kIconSize;
constexpr int H = AudioListView::kIconSize;
const QColor kBoxOutline(198, 198, 198);
const QColor kConnector(192, 192, 192);
const QColor kFocusedTitle(0, 128, 255);

// Where the in-place editor starts, by level (disc entry, album, song).
int editorOffset(int level) { return level <= 1 ? 34 : level == 2 ? 50 : 65; }

int columnLeft(int column) {
    int x = 0;
    for (int c = 0; c < column; ++c) x += AudioListView::kColumnWidths[c];
    return x;
}

bool hasLaterSibling(const Node* node) {
    return node->parent() && node->parent()->nextChild(node) != nullptr;
}

QString cellText(const Node* node, int column) {
    const auto& record = node->record();
    if (column == 0) return QString::fromStdString(record.title);
    const size_t index = static_cast<size_t>(column - 1);
    return index < record.columnTexts.size() ? QString::fromStdString(record.columnTexts[index])
                                             : QString();
}

}  // namespace

AudioListView::AudioListView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("AudioList");
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_icons[0] = loadPicture("tree-disc");
    m_icons[1] = loadPicture("tree-album");
    m_icons[2] = loadPicture("tree-song");
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        moveEditor();
        viewport()->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        moveEditor();
        viewport()->update();
    });
}

AudioListView::~AudioListView() { setTree(nullptr); }

void AudioListView::setTree(project::AudioTree* tree) {
    if (m_tree == tree) return;
    if (m_editor) finishRename(std::nullopt);
    if (m_dragged) endDrag(false);
    if (m_tree) m_tree->removeListener(this);
    m_tree = tree;
    if (m_tree) m_tree->addListener(this);
    updateScrollBars();
    viewport()->update();
}

int AudioListView::rowHeight() const {
    const QFontMetrics metrics(font());
    return std::max(metrics.height() + metrics.leading() + 4, H + 2);
}

int AudioListView::topRow() const { return verticalScrollBar()->value(); }

int AudioListView::contentWidth() const { return columnLeft(3); }

int AudioListView::rowAt(const QPoint& point) const {
    if (!m_tree || point.y() < 0) return -1;
    const int row = topRow() + point.y() / rowHeight();
    return row < m_tree->rowCount() ? row : -1;
}

QRect AudioListView::rowRect(int row) const {
    return QRect(-horizontalScrollBar()->value(), (row - topRow()) * rowHeight(), contentWidth(),
                 rowHeight());
}

QRect AudioListView::expandBoxRect(int row) const {
    const Node* node = m_tree ? m_tree->nodeAt(row) : nullptr;
    if (!node || node->childCount() == 0) return {};
    const QRect r = rowRect(row);
    const int cx = r.left() + node->level() * W - W / 2;
    const int cy = r.top() + r.height() / 2;
    const int width = W / 2 + 3, height = H / 2 + 3;
    return QRect(cx - width / 2, cy - height / 2, width, height);
}

int AudioListView::columnAt(int x) const {
    x += horizontalScrollBar()->value();
    for (int c = 0; c < 3; ++c)
        if (x < columnLeft(c + 1)) return c;
    return 2;
}

QString AudioListView::cutText(const QFontMetrics& metrics, const QString& text, int width,
                               int margin) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    const QString dots = QStringLiteral("...");
    QString cut = text;
    while (!cut.isEmpty() && metrics.horizontalAdvance(cut + dots) + margin > width) cut.chop(1);
    return cut + dots;
}

void AudioListView::updateScrollBars() {
    const int rows = m_tree ? m_tree->rowCount() : 0;
    const int visible = std::max(1, viewport()->height() / rowHeight());
    verticalScrollBar()->setRange(0, std::max(0, rows - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(W);
}

void AudioListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    moveEditor();
}

void AudioListView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_tree) return;
    const int visible = viewport()->height() / rowHeight() + 1;
    for (int row = topRow(); row < m_tree->rowCount() && row <= topRow() + visible; ++row)
        paintRow(painter, row, rowRect(row));
    if (m_dragged) {
        // The drag image: the dragged row's icon and title on the window colour.
        QRect image(m_pointer.x() + 8, m_pointer.y() + 4, kColumnWidths[0], rowHeight());
        painter.setOpacity(0.75);
        painter.fillRect(image, palette().color(QPalette::Base));
        painter.drawPixmap(QRect(image.left() + 2, image.top() + (image.height() - H) / 2, W, H),
                           m_icons[std::clamp(m_dragged->record().iconIndex, 0, 2)]);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(image.adjusted(W + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         cutText(fontMetrics(), cellText(m_dragged, 0), image.width() - W - 6, 4));
        painter.setOpacity(1.0);
    }
}

void AudioListView::paintRow(QPainter& painter, int row, const QRect& rect) {
    const Node* node = m_tree->nodeAt(row);
    if (!node) return;
    const QFontMetrics metrics(font());
    const int level = node->level();
    const int mid = rect.top() + rect.height() / 2;
    const int left = rect.left();
    const int column0End = left + kColumnWidths[0];
    const bool selected = row == m_tree->selectedRow();
    const bool target = row == m_dropTarget && m_dragged;
    painter.setClipRect(QRect(left, rect.top(), kColumnWidths[0], rect.height()));

    // Title area.
    const int titleLeft = left + (level + 1) * W + 2;
    const QRect titleArea(titleLeft, rect.top(), column0End - titleLeft, rect.height());
    QColor titleText = palette().color(QPalette::Text);
    if (selected || target) {
        const bool blue = selected && m_focusedColumn == 0 && !target;
        painter.fillRect(titleArea, blue ? kFocusedTitle : palette().color(QPalette::Highlight));
        titleText = palette().color(QPalette::HighlightedText);
    }

    // Connector lines: through the rows of ancestors that have later siblings, then this node's
    // own link to its parent's line.
    painter.setPen(kConnector);
    for (const Node* up = node->parent(); up && up->parent(); up = up->parent()) {
        if (!hasLaterSibling(up)) continue;
        const int x = left + (up->level() - 1) * W - W / 2;
        painter.drawLine(x, rect.top(), x, rect.bottom());
    }
    const int cx = left + level * W - W / 2;
    if (node->parent()) {
        const int px = left + (level - 1) * W - W / 2;
        painter.drawLine(px, rect.top(), px, hasLaterSibling(node) ? rect.bottom() : mid);
        painter.drawLine(px, mid, left + level * W - 1, mid);
    } else {
        painter.drawLine(cx, mid, left + level * W - 1, mid);
    }
    if (node->childCount() > 0) {
        if (!node->collapsed()) painter.drawLine(cx, mid, cx, rect.bottom());
        const QRect box = expandBoxRect(row);
        painter.fillRect(box, Qt::white);
        painter.setPen(kBoxOutline);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawLine(cx - 2, mid, cx + 2, mid);
        if (node->collapsed()) painter.drawLine(cx, mid - 2, cx, mid + 2);
    }
    if (left + level * W + W <= column0End) {
        const int icon = std::clamp(node->record().iconIndex, 0, 2);
        painter.drawPixmap(QRect(left + level * W, mid - H / 2, W, H), m_icons[icon]);
    }
    painter.setPen(titleText);
    painter.drawText(titleArea, Qt::AlignVCenter | Qt::AlignLeft,
                     cutText(metrics, cellText(node, 0), titleArea.width(), 4));
    if (selected && !m_dragged && m_focusedColumn == 0) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = titleArea;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }

    // Columns 1 and 2.
    for (int column = 1; column < 3; ++column) {
        const QRect cell(left + columnLeft(column), rect.top(), kColumnWidths[column],
                         rect.height());
        painter.setClipRect(cell);
        painter.setPen(palette().color(QPalette::Text));
        const QRect text = cell.adjusted(6, 0, -6, 0);
        const Qt::Alignment align = column == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        painter.drawText(text, Qt::AlignVCenter | align,
                         cutText(metrics, cellText(node, column), text.width(), 12));
        if (selected && !m_dragged && m_focusedColumn == column) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = cell;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }
    painter.setClipping(false);
}

void AudioListView::toggle(Node* node) {
    if (!node || node->childCount() == 0) return;
    if (node->collapsed()) {
        const int last = m_tree->Expand(node);
        if (last >= 0) scrollToRow(last);
    } else {
        m_tree->Collapse(node);
    }
    viewport()->update();
}

void AudioListView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (!m_tree) return;
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    m_pressRow = -1;
    if (row < 0) return;
    if (event->button() == Qt::LeftButton && expandBoxRect(row).contains(point)) {
        toggle(m_tree->nodeAt(row));
        return;
    }
    m_focusedColumn = columnAt(point.x());
    m_tree->setSelectedRow(row);
    if (event->button() == Qt::LeftButton) {
        m_pressRow = row;
        m_pressPoint = point;
    }
    viewport()->update();
}

void AudioListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_dragged) {
        const Qt::MouseButtons buttons = event->buttons();
        if (buttons == Qt::RightButton || buttons == Qt::MiddleButton) {
            endDrag(false);
            return;
        }
        dragTo(point);
        return;
    }
    if (m_pressRow >= 0 && (event->buttons() & Qt::LeftButton) &&
        (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
        startDrag(m_pressRow, point);
}

void AudioListView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragged && event->button() == Qt::LeftButton) endDrag(true);
    m_pressRow = -1;
}

void AudioListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_tree) return;
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    if (row < 0 || expandBoxRect(row).contains(point)) {
        mousePressEvent(event);
        return;
    }
    toggle(m_tree->nodeAt(row));
}

void AudioListView::keyPressEvent(QKeyEvent* event) {
    if (m_dragged && event->key() == Qt::Key_Escape) {
        endDrag(false);
        return;
    }
    if (!m_tree) return QAbstractScrollArea::keyPressEvent(event);
    Node* node = m_tree->selectedNode();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
        case Qt::Key_Plus:
            if (!keypad) break;
            if (node && node->collapsed()) toggle(node);
            return;
        case Qt::Key_Minus:
            if (!keypad) break;
            if (node && !node->collapsed()) toggle(node);
            return;
        case Qt::Key_Asterisk:
            if (!keypad) break;
            if (node) m_tree->ExpandAll(node);
            viewport()->update();
            return;
        case Qt::Key_Left:
            m_focusedColumn = std::max(0, m_focusedColumn - 1);
            horizontalScrollBar()->setValue(
                std::min(horizontalScrollBar()->value(), columnLeft(m_focusedColumn)));
            viewport()->update();
            return;
        case Qt::Key_Right:
            m_focusedColumn = std::min(2, m_focusedColumn + 1);
            horizontalScrollBar()->setValue(
                std::max(horizontalScrollBar()->value(),
                         columnLeft(m_focusedColumn + 1) - viewport()->width()));
            viewport()->update();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int step = event->key() == Qt::Key_Up ? -1 : 1;
            const int row = std::clamp(m_tree->selectedRow() + step, 0, m_tree->rowCount() - 1);
            if (m_tree->rowCount() > 0) {
                m_tree->setSelectedRow(row);
                scrollToRow(row);
            }
            return;
        }
        default:
            break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void AudioListView::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuRequested(event->globalPos());
}

void AudioListView::wheelEvent(QWheelEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QAbstractScrollArea::wheelEvent(event);
}

// Rows

void AudioListView::rowsInserted(int, int) {
    updateScrollBars();
    viewport()->update();
}

void AudioListView::rowsAboutToBeRemoved(int, int) {
    // The dragged node or the edited row may be going; neither survives a removal.
    if (m_dragged) endDrag(false);
    if (m_editor) finishRename(std::nullopt);
}

void AudioListView::rowsRemoved(int, int) {
    updateScrollBars();
    viewport()->update();
}

void AudioListView::rowChanged(int) { viewport()->update(); }

void AudioListView::aboutToReset() { rowsAboutToBeRemoved(0, 0); }

void AudioListView::reset() {
    updateScrollBars();
    viewport()->update();
}

void AudioListView::selectionChanged(int) { viewport()->update(); }

void AudioListView::scrollToRow(int row) {
    if (row < 0) return;
    const int visible = std::max(1, viewport()->height() / rowHeight());
    QScrollBar* bar = verticalScrollBar();
    updateScrollBars();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + visible)
        bar->setValue(row - visible + 1);
    viewport()->update();
}

// Title editing

void AudioListView::startRename(const QString& text) {
    if (!m_tree || m_editor) return;
    Node* node = m_tree->selectedNode();
    if (!node) return;
    m_tree->SelectNode(node);
    m_editor = new QLineEdit(viewport());
    m_editor->setObjectName("RenameEditor");
    m_editor->setFont(font());
    m_editor->setFrame(true);
    m_editor->setText(text);
    m_editor->selectAll();
    m_editor->installEventFilter(this);
    connect(m_editor, &QLineEdit::textChanged, this, [this] { moveEditor(); });
    moveEditor();
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void AudioListView::moveEditor() {
    if (!m_editor || !m_tree) return;
    Node* node = m_tree->selectedNode();
    if (!node) return;
    const QRect r = rowRect(node->row());
    int x = r.left() + editorOffset(node->level());
    if (x < 0) {
        // Scroll the start of the box into sight.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x);
        return;  // the scroll bar's signal places the box again
    }
    int width = r.left() + kColumnWidths[0] - x;
    // Text width + 5, plus what the box's frame and margins take.
    QStyleOptionFrame option;
    option.initFrom(m_editor);
    const QSize text(m_editor->fontMetrics().horizontalAdvance(m_editor->text()) + 5, r.height());
    const int wanted =
        m_editor->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, m_editor).width();
    width = std::min(std::max(width, wanted), viewport()->width() - x);
    m_editor->setGeometry(x, r.top(), std::max(width, 20), r.height());
}

bool AudioListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (event->type() == QEvent::KeyPress) finishRename(m_editor->text().toStdString());
                event->accept();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                if (event->type() == QEvent::KeyPress) finishRename(std::nullopt);
                event->accept();
                return true;
            }
            // Every other key, with Ctrl too, belongs to the editor, never to a shortcut.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return false;
            }
        } else if (event->type() == QEvent::FocusOut) {
            finishRename(m_editor->text().toStdString());
            return false;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void AudioListView::finishRename(std::optional<std::string> text) {
    if (!m_editor || m_finishing) return;
    m_finishing = true;
    QLineEdit* editor = m_editor;
    m_editor = nullptr;
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
    setFocus(Qt::OtherFocusReason);
    m_finishing = false;
    viewport()->update();
    emit renameFinished(text);
}

// Dragging

void AudioListView::startDrag(int row, const QPoint& point) {
    m_dragged = m_tree->nodeAt(row);
    if (!m_dragged) return;
    m_pressRow = -1;
    // The button held since the press keeps the mouse with this view.
    dragTo(point);
}

bool AudioListView::nearEdge(const QPoint& point) const {
    return point.y() < H || point.y() > viewport()->height() - H;
}

void AudioListView::dragTo(const QPoint& point) {
    m_pointer = point;
    m_dropTarget = rowAt(point);
    const Node* target = m_tree->nodeAt(m_dropTarget);
    if (nearEdge(point) || (target && target->childCount() > 0 && target->collapsed())) {
        if (!m_dragTimer.isActive()) m_dragTimer.start(kDragTimerMs, this);
    }
    viewport()->update();
}

void AudioListView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_dragTimer.timerId()) return QAbstractScrollArea::timerEvent(event);
    if (!m_dragged) {
        m_dragTimer.stop();
        return;
    }
    const int before = topRow();
    if (m_pointer.y() < H)
        verticalScrollBar()->setValue(before - 1);
    else if (m_pointer.y() > viewport()->height() - H)
        verticalScrollBar()->setValue(before + 1);
    if (topRow() != before) {
        m_dropTarget = rowAt(m_pointer);
        viewport()->update();
        return;
    }
    m_dragTimer.stop();
    Node* target = m_tree->nodeAt(rowAt(m_pointer));
    if (target && target->childCount() > 0 && target->collapsed()) {
        const int last = m_tree->Expand(target);
        if (last >= 0) scrollToRow(last);
        m_dropTarget = rowAt(m_pointer);
        viewport()->update();
    }
}

void AudioListView::endDrag(bool drop) {
    m_dragTimer.stop();
    Node* dragged = m_dragged;
    Node* target = drop && m_tree ? m_tree->nodeAt(m_dropTarget) : nullptr;
    m_dragged = nullptr;
    m_dropTarget = -1;
    viewport()->update();
    if (dragged && target && target != dragged) emit nodeDropped(dragged, target);
}

// Files from outside

void AudioListView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void AudioListView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void AudioListView::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    emit filesDropped(paths);
}

}  // namespace tavrel::ui
