// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the audio list view draws its cells: in the titles column the indentation by level,
// grey connector lines, the expand box (plus or minus), the entry's icon and the title; in the
// other columns the text between margins. Texts too wide for their place are cut and end with
// "...". The selected row's title is filled with the highlight colour (blue when the title is the
// focused cell), the drop target of a drag is highlighted too. The in-place title editor is a
// line edit over the title that widens with its text; every key typed into it, Ctrl keys too,
// stays with it rather than triggering a shortcut.
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

namespace tavrel::ui {

class AudioListView;

class AudioListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIconSize = 16;  // W and H of the tree's geometry

    explicit AudioListDelegate(AudioListView* view);

    // The "..." rule: text cut from its end until text + "..." + margin fits width.
    static QString cutText(const QFontMetrics& metrics, const QString& text, int width, int margin);
    // The expand box of a node of level in a row's cell of the titles column.
    static QRect expandBox(const QRect& cell, int level);
    int rowHeight() const;

    // The text the next editor starts with (for an album only the part after its prefix).
    void setEditText(const QString& text) { m_editText = text; }
    QLineEdit* editor() const { return m_editor; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintTitle(QPainter& painter, const QRect& cell, const QModelIndex& index) const;
    void paintText(QPainter& painter, const QRect& cell, const QModelIndex& index) const;
    void paintFocus(QPainter& painter, const QRect& rect) const;

    AudioListView* m_view;
    QString m_editText;
    mutable QPointer<QLineEdit> m_editor;
};

}  // namespace tavrel::ui
