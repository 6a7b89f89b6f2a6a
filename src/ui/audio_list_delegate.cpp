// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/audio_list_delegate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>

#include "ui/audio_list_model.h"
#include "ui/audio_list_view.h"

namespace tavrel::ui {
namespace {

using project::Node;

// Paints the rows of the audio tree by hand and supplies the line edit for renaming. Each level of
// the tree takes one 16-pixel step, and the connector lines, expand box, icon and title are all
// placed from the node's level with the same arithmetic, so a change to one offset has to be
// matched in the others. Selection, focus and drag state are asked of the view at paint time and
// not taken from the style option. For an edit, setEditText has to come before createEditor, and
// updateEditorGeometry then places the editor and records the width it starts from.
constexpr int W = AudioListDelegate::kIconSize;
constexpr int H = AudioListDelegate::kIconSize;
const QColor kBoxOutline(198, 198, 198);
const QColor kConnector(192, 192, 192);
const QColor kFocusedTitle(0, 128, 255);

// Where the in-place editor starts, by level (disc entry, album, song).
int editorOffset(int level) { return level <= 1 ? 34 : level == 2 ? 50 : 65; }

bool hasLaterSibling(const Node* node) {
    return node->parent() && node->parent()->nextChild(node) != nullptr;
}

// The editor is as wide as its place in the titles column, or as its text + 5 pixels, never
// past the view's right edge.
void fitEditor(QLineEdit* editor) {
    // The "place" property is set by updateEditorGeometry and is the width the editor keeps for
    // short text. With place 150, wanted 220 and room 200 the editor becomes 200 wide; with wanted
    // 90 it stays at 150.
    const int place = editor->property("place").toInt();
    QStyleOptionFrame option;
    option.initFrom(editor);
    const QSize text(editor->fontMetrics().horizontalAdvance(editor->text()) + 5, editor->height());
    const int wanted =
        editor->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, editor).width();
    const int room = editor->parentWidget()->width() - editor->x();
    editor->resize(std::max(std::min(std::max(place, wanted), room), 20), editor->height());
}

}  // namespace

AudioListDelegate::AudioListDelegate(AudioListView* view)
    : QStyledItemDelegate(view), m_view(view) {}

QString AudioListDelegate::cutText(const QFontMetrics& metrics, const QString& text, int width,
                                   int margin) {
    // The margin counts only once a cut is needed. With width 100 and margin 4, a text 98 wide
    // stays whole, while one 101 wide is shortened until it and the dots take 96 or less. If
    // nothing fits, the dots alone are returned.
    if (metrics.horizontalAdvance(text) <= width) return text;
    const QString dots = QStringLiteral("...");
    QString cut = text;
    while (!cut.isEmpty() && metrics.horizontalAdvance(cut + dots) + margin > width) cut.chop(1);
    return cut + dots;
}

QRect AudioListDelegate::expandBox(const QRect& cell, int level) {
    const int cx = cell.left() + level * W - W / 2;
    const int cy = cell.top() + cell.height() / 2;
    // Both sides are 11, an odd number, so the box has a true centre pixel for the plus and minus
    // strokes. At level 1 in a cell at 0,0 that is 20 high, the centre is 8,10 and the box starts
    // at 3,5.
    const int width = W / 2 + 3, height = H / 2 + 3;
    return QRect(cx - width / 2, cy - height / 2, width, height);
}

int AudioListDelegate::rowHeight() const {
    const QFontMetrics metrics(m_view->font());
    // The icon height plus 2 is the lower limit, so a small font cannot make rows shorter than 18
    // pixels.
    return std::max(metrics.height() + metrics.leading() + 4, H + 2);
}

QSize AudioListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return QSize(m_view->columnWidth(index.column()), rowHeight());
}

void AudioListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    painter->save();
    // Lines and boxes are placed by level without regard to the column width, so the clip keeps
    // them out of the next column. The save and restore around it keep this cell's clip and pen
    // from reaching other cells.
    painter->setClipRect(option.rect);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (index.column() == 0)
        paintTitle(*painter, option.rect, index);
    else
        paintText(*painter, option.rect, index);
    painter->restore();
}

void AudioListDelegate::paintTitle(QPainter& painter, const QRect& cell,
                                   const QModelIndex& index) const {
    // The cast is unchecked, so the view must use an AudioListModel directly, not a proxy model.
    const auto* model = static_cast<const AudioListModel*>(index.model());
    const Node* node = model->nodeAt(index);
    if (!node) return;
    const QPalette& palette = m_view->palette();
    const int level = node->level();
    const int mid = cell.top() + cell.height() / 2;
    const int left = cell.left();
    const bool selected = m_view->isSelectedRow(index.row());
    const bool target = m_view->dragging() && index.row() == m_view->dropTargetRow();

    // The title starts 2 pixels after the icon: at level 1 the icon covers 16 to 31 and the title
    // begins at 34. QRect::right() is the last pixel inside the cell, hence the + 1 in the widths.
    const int titleLeft = left + (level + 1) * W + 2;
    const QRect titleArea(titleLeft, cell.top(), cell.right() + 1 - titleLeft, cell.height());
    QColor titleText = palette.color(QPalette::Text);
    if (selected || target) {
        // A drop target takes the palette's highlight even when it is also the selected row.
        const bool blue = selected && !target && m_view->focusedColumn() == 0;
        painter.fillRect(titleArea, blue ? kFocusedTitle : palette.color(QPalette::Highlight));
        titleText = palette.color(QPalette::HighlightedText);
    }

    // Connector lines: through the rows of ancestors that have later siblings, then this node's
    // own link to its parent's line.
    painter.setPen(kConnector);
    // The walk ends before the node that has no parent, as it has no sibling line to continue. For
    // a level 3 node whose level 2 parent has a later sibling, the line runs at left + 8, the
    // column of the level 1 entry.
    for (const Node* up = node->parent(); up && up->parent(); up = up->parent()) {
        if (!hasLaterSibling(up)) continue;
        const int x = left + (up->level() - 1) * W - W / 2;
        painter.drawLine(x, cell.top(), x, cell.bottom());
    }
    const int cx = left + level * W - W / 2;
    if (node->parent()) {
        const int px = left + (level - 1) * W - W / 2;
        // The line stops at mid for a last child, which forms the corner, and runs on to the
        // bottom when a sibling follows.
        painter.drawLine(px, cell.top(), px, hasLaterSibling(node) ? cell.bottom() : mid);
        painter.drawLine(px, mid, left + level * W - 1, mid);
    } else {
        painter.drawLine(cx, mid, left + level * W - 1, mid);
    }
    if (node->childCount() > 0) {
        // Starts the line that the first child's row continues from its top edge. It is drawn
        // before the box, which then covers its upper part.
        if (!node->collapsed()) painter.drawLine(cx, mid, cx, cell.bottom());
        const QRect box = expandBox(cell, level);
        painter.fillRect(box, Qt::white);
        painter.setPen(kBoxOutline);
        // With a one-pixel pen drawRect reaches one pixel beyond the rectangle's width and height,
        // so it is shrunk to stay on the filled area.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawLine(cx - 2, mid, cx + 2, mid);
        if (node->collapsed()) painter.drawLine(cx, mid - 2, cx, mid + 2);
    }
    // The icon is drawn whole or not at all: at level 1 a cell 32 pixels wide shows it and one 31
    // wide does not.
    if (left + level * W + W <= cell.right() + 1)
        painter.drawPixmap(QRect(left + level * W, mid - H / 2, W, H), model->iconOf(node));
    painter.setPen(titleText);
    painter.drawText(
        titleArea, Qt::AlignVCenter | Qt::AlignLeft,
        cutText(QFontMetrics(m_view->font()), index.data().toString(), titleArea.width(), 4));
    if (selected && !m_view->dragging() && m_view->focusedColumn() == 0)
        paintFocus(painter, titleArea);
}

void AudioListDelegate::paintText(QPainter& painter, const QRect& cell,
                                  const QModelIndex& index) const {
    painter.setPen(m_view->palette().color(QPalette::Text));
    // The inset leaves 88 pixels of a 100-pixel cell. Text wider than that is cut with margin 12,
    // so it takes at most 76 with its dots.
    const QRect text = cell.adjusted(6, 0, -6, 0);
    const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    painter.drawText(
        text, align,
        cutText(QFontMetrics(m_view->font()), index.data().toString(), text.width(), 12));
    if (m_view->isSelectedRow(index.row()) && !m_view->dragging() &&
        m_view->focusedColumn() == index.column())
        paintFocus(painter, cell);
}

void AudioListDelegate::paintFocus(QPainter& painter, const QRect& rect) const {
    QStyleOptionFocusRect option;
    // initFrom also sets the rectangle to that of the whole view, so the cell's own must be
    // assigned after it.
    option.initFrom(m_view);
    option.rect = rect;
    m_view->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, m_view);
}

QWidget* AudioListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex&) const {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName("RenameEditor");
    editor->setAccessibleName(tr("Title"));
    editor->setFont(m_view->font());
    editor->setFrame(true);
    editor->setText(m_editText);
    editor->selectAll();
    // Connected after setText, so the first fit comes from updateEditorGeometry, when the position
    // and "place" are known. The editor is also the context object, so the connection ends with
    // it.
    connect(editor, &QLineEdit::textChanged, editor, [editor] { fitEditor(editor); });
    m_editor = editor;
    return editor;
}

// The editor keeps the text it started with: a redraw of the row must not undo the typing.
void AudioListDelegate::setEditorData(QWidget*, const QModelIndex&) const {}

// The view hands the text to the list's renaming rule; the model takes no edits itself.
void AudioListDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

void AudioListDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
    const Node* node = static_cast<const AudioListModel*>(index.model())->nodeAt(index);
    const int x = option.rect.left() + editorOffset(node ? node->level() : 1);
    editor->setGeometry(x, option.rect.top(), option.rect.right() + 1 - x, option.rect.height());
    // fitEditor reads both the editor's x and this property, so it has to run last. For a level 2
    // title in a cell from 0 to 199, x is 50 and the place is 150.
    editor->setProperty("place", option.rect.right() + 1 - x);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) fitEditor(line);
}

bool AudioListDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Every key typed into the editor, with Ctrl too, is the editor's, never a shortcut's.
    if (event->type() == QEvent::ShortcutOverride && watched == m_editor) event->accept();
    // Enter ends the edit at once (Qt's own handling waits for the next round of events).
    if (event->type() == QEvent::KeyPress && watched == m_editor) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The commit goes first, while the editor and its text still exist. Returning true
            // keeps the key from being handled a second time by the line edit or the base class.
            emit commitData(m_editor);
            emit closeEditor(m_editor, QAbstractItemDelegate::SubmitModelCache);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace tavrel::ui
