// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page selector above the pages: three equal areas side by side; a click in area k shows
// page k. Its picture is the one of the page shown ("selector-<k>"). It takes the keyboard
// focus like a tab bar: Left and Right (Home, End) choose the page, a frame shows the focus.
#include <QPixmap>
#include <QWidget>

namespace tavrel::app {

class PageSelector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPages = 3;
    explicit PageSelector(QWidget* parent = nullptr);

    int current() const { return m_current; }
    void setCurrent(int page);
    // The page a click at x selects: x / (width / 3), so 400 of 520 is page 2.
    int pageAt(int x) const;

signals:
    void pageChosen(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int page);

    QPixmap m_pictures[kPages];
    int m_current = 0;
};

}  // namespace tavrel::app
