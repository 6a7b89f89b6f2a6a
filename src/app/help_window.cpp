// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/help_window.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include "base/folders.h"

namespace tavrel::app {

// Shows HTML help pages from the data folder beside a list of their titles. The table here fills
// the list, each item carrying its file stem, and choosing an item opens that stem in the browser.
// Callers go through showPage(), which keeps one window alive and reuses it, and both routes end
// in open().
const std::vector<std::pair<QString, QString>>& HelpWindow::pages() {
    static const std::vector<std::pair<QString, QString>> list = {
        {"overview", "Overview"},         {"audio-list", "Audio list"},
        {"menu-design", "Menu design"},   {"build", "Build"},
        {"cd-import", "CD import"},       {"burning", "Burning"},
        {"command-line", "Command line"},
    };
    return list;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("HelpWindow");
    setWindowTitle("Tavrel Help");
    resize(820, 560);
    auto* layout = new QHBoxLayout(this);
    m_contents = new QListWidget(this);
    m_contents->setObjectName("HelpContents");
    m_contents->setFixedWidth(170);
    for (const auto& [stem, title] : pages()) {
        auto* item = new QListWidgetItem(title, m_contents);
        item->setData(Qt::UserRole, stem);
    }
    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(true);
    layout->addWidget(m_contents);
    layout->addWidget(m_browser, 1);
    connect(m_contents, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // The item is null when the list is left without a current one.
        if (item) open(item->data(Qt::UserRole).toString());
    });
}

HelpWindow* HelpWindow::showPage(const QString& stem, QWidget* parent) {
    // The pointer clears itself when closing deletes the window, so the next call makes a new one.
    // The parent given counts only on a call that creates the window.
    static QPointer<HelpWindow> window;
    if (!window) {
        window = new HelpWindow(parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->open(stem);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void HelpWindow::open(const QString& stem) {
    const QString folder = QString::fromStdString(base::dataFolder()) + "help/";
    const QString file = folder + stem + ".html";
    // A stem that is not in the list leaves the selection as it was, and its page is still looked
    // for.
    for (int i = 0; i < m_contents->count(); ++i) {
        if (m_contents->item(i)->data(Qt::UserRole).toString() != stem) continue;
        // Without the blocker, selecting the row would emit currentItemChanged and call open()
        // again for the same page.
        const QSignalBlocker quiet(m_contents);
        m_contents->setCurrentRow(i);
    }
    if (!QFileInfo(file).isFile()) {
        m_browser->setHtml(QStringLiteral("<h2>Help page missing</h2><p>The help page <b>%1</b> "
                                          "is not in the data folder <b>%2</b>.</p>")
                               .arg((stem + ".html").toHtmlEscaped(), folder.toHtmlEscaped()));
        return;
    }
    m_browser->setSearchPaths({folder});
    m_browser->setSource(QUrl::fromLocalFile(file));
}

}  // namespace tavrel::app
