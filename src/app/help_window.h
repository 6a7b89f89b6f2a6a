// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help window: the pages of the data folder's help/ shown with Qt's text browser, a list of
// the pages beside them. One window for the whole program; a missing page says where it was
// looked for.
#include <QWidget>

class QListWidget;
class QTextBrowser;

namespace tavrel::app {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // The pages in the order of the list: file stem and title.
    static const std::vector<std::pair<QString, QString>>& pages();

    explicit HelpWindow(QWidget* parent = nullptr);
    // Shows (creating when needed) the program's help window on page stem.
    static HelpWindow* showPage(const QString& stem, QWidget* parent);
    void open(const QString& stem);
    QTextBrowser* browser() const { return m_browser; }

private:
    QListWidget* m_contents = nullptr;
    QTextBrowser* m_browser = nullptr;
};

}  // namespace tavrel::app
