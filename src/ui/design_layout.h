// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A layout that places widgets where a drawing at a design size puts them, and lets each one
// follow the room its parent has beyond (or short of) that size: on each axis it stays, moves
// with the far edge, or stretches. At the design size every widget is exactly where it was
// drawn. The layout asks for no less than its minimum size, the design size unless set, so a
// page inside a scroll area scrolls rather than squeezing its widgets together.
#include <QLayout>
#include <QRect>
#include <vector>

namespace tavrel::ui {

// The size each page of the main window is drawn for.
inline constexpr QSize kPageSize{800, 427};

class DesignLayout : public QLayout {
public:
    enum Follow { Stay, Move, Stretch };

    DesignLayout(QSize design, QWidget* parent);
    ~DesignLayout() override;

    // place is in the parent's coordinates at the design size.
    void add(QWidget* widget, const QRect& place, Follow horizontal = Stay, Follow vertical = Stay);
    void setMinimum(QSize minimum) { m_minimum = minimum; }
    QSize designSize() const { return m_design; }
    // Chains the keyboard focus through the focusable widgets of the parent in reading order
    // at the design size: rows from the top (widgets whose tops lie within a few pixels share
    // a row), each row from the left. Call it when every widget is in place.
    void orderTabs();

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QSize sizeHint() const override { return m_design; }
    QSize minimumSize() const override { return m_minimum; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }
    void setGeometry(const QRect& rect) override;

private:
    struct Item {
        QLayoutItem* item;
        QRect place;
        Follow horizontal;
        Follow vertical;
    };

    QSize m_design;
    QSize m_minimum;
    std::vector<Item> m_items;
};

}  // namespace tavrel::ui
