// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/design_layout.h"

#include <QWidget>
#include <algorithm>

namespace tavrel::ui {
namespace {

// Tops this close belong to one row: a picture button sits a few pixels off a text beside it.
constexpr int kRowTolerance = 8;

int follow(DesignLayout::Follow how, int start, int extra) {
    return how == DesignLayout::Move ? start + extra : start;
}

int grow(DesignLayout::Follow how, int length, int extra) {
    return how == DesignLayout::Stretch ? std::max(0, length + extra) : length;
}

}  // namespace

DesignLayout::DesignLayout(QSize design, QWidget* parent)
    : QLayout(parent), m_design(design), m_minimum(design) {
    setContentsMargins(0, 0, 0, 0);
}

DesignLayout::~DesignLayout() {
    for (const Item& item : m_items) delete item.item;
}

void DesignLayout::add(QWidget* widget, const QRect& place, Follow horizontal, Follow vertical) {
    addChildWidget(widget);
    m_items.push_back({new QWidgetItem(widget), place, horizontal, vertical});
    invalidate();
}

void DesignLayout::addItem(QLayoutItem* item) { m_items.push_back({item, {}, Stay, Stay}); }

QLayoutItem* DesignLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? m_items[index].item : nullptr;
}

QLayoutItem* DesignLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = m_items[index].item;
    m_items.erase(m_items.begin() + index);
    return item;
}

void DesignLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const int dx = rect.width() - m_design.width();
    const int dy = rect.height() - m_design.height();
    for (const Item& item : m_items) {
        const QRect& p = item.place;
        const QRect place(rect.x() + follow(item.horizontal, p.x(), dx),
                          rect.y() + follow(item.vertical, p.y(), dy),
                          grow(item.horizontal, p.width(), dx),
                          grow(item.vertical, p.height(), dy));
        // Straight to the widget: a layout item would centre a widget of fixed height in the
        // place rather than put it there.
        if (QWidget* widget = item.item->widget())
            widget->setGeometry(place);
        else
            item.item->setGeometry(place);
    }
}

void DesignLayout::orderTabs() {
    QWidget* page = parentWidget();
    setGeometry(QRect(QPoint(0, 0), m_design));
    struct Stop {
        QWidget* widget;
        QPoint at;
    };
    std::vector<Stop> stops;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        // A widget that hands its focus on, or one inside a focusable control (a combo box's
        // line edit, a scroll area's bars), is not a stop of its own.
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy()) continue;
        bool inner = false;
        for (QWidget* up = widget->parentWidget(); up && up != page; up = up->parentWidget())
            inner = inner || (up->focusPolicy() & Qt::TabFocus);
        if (!inner) stops.push_back({widget, widget->mapTo(page, QPoint(0, 0))});
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.at.y() < b.at.y(); });
    // Rows by their first widget's top, then each row from the left.
    auto rowStart = stops.begin();
    for (auto it = stops.begin(); it != stops.end(); ++it) {
        if (it->at.y() - rowStart->at.y() <= kRowTolerance) continue;
        std::stable_sort(rowStart, it,
                         [](const Stop& a, const Stop& b) { return a.at.x() < b.at.x(); });
        rowStart = it;
    }
    std::stable_sort(rowStart, stops.end(),
                     [](const Stop& a, const Stop& b) { return a.at.x() < b.at.x(); });
    for (size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1].widget, stops[i].widget);
}

}  // namespace tavrel::ui
