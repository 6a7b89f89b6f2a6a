// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QScrollArea>
#include <QShortcut>
#include <QUrl>

#include "app/about_dialog.h"
#include "app/audio_list_page.h"
#include "app/build_page.h"
#include "app/help_window.h"
#include "app/page_selector.h"
#include "app/tips_dialog.h"
#include "base/folders.h"
#include "base/ini_file.h"
#include "menu/menu_settings.h"
#include "pipeline/album_cover.h"
#include "ui/design_layout.h"
#include "ui/menu_design_page.h"
#include "ui/picture_button.h"
#include "ui/pictures.h"
#include "ui/screen_fit.h"

namespace tavrel::app {
// Builds the main window around a stack of three pages and wires the controls that switch between
// them. The audio list page comes first, because the menu design page reads its list and the build
// page takes both. Selector clicks and page shortcuts all end in showPage(), which works by the
// index a page got when it was added. The settings loaded here are written back in closeEvent(),
// which refuses to close while a build runs.
MainWindow::MainWindow(base::Host& host, PageDialogs& dialogs, PreviewPlayer& player,
                       DriveKitFactory makeKit, QWidget* parent)
    : QWidget(parent), m_host(host), m_settings(project::LoadBuildSettings()) {
    setObjectName("MainDialog");
    setWindowTitle("Tavrel");
    setWindowIcon(QIcon(ui::loadPicture("icon-256")));
    // The pages take what the window gains or loses; where a page has less room than it was
    // drawn for, it scrolls.
    auto* layout = new ui::DesignLayout(kClientSize, this);
    layout->setMinimum(kMinimumSize);
    using Follow = ui::DesignLayout::Follow;

    m_selector = new PageSelector(this);
    layout->add(m_selector, {30, 7, 520, 65});
    m_pages = new QStackedWidget(this);
    layout->add(m_pages, {0, 72, 800, 427}, Follow::Stretch, Follow::Stretch);
    // The order of the addPage calls fixes the indexes showPage() uses: audio list 0, menu design
    // 1, build 2. Each scroll area takes ownership of its page.
    const auto addPage = [this](QWidget* page) {
        auto* scroller = new QScrollArea(m_pages);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setFocusPolicy(Qt::NoFocus);
        // The page grows with the scroll area, and scroll bars appear only when the room falls
        // below the page's minimum size.
        scroller->setWidgetResizable(true);
        scroller->setWidget(page);
        m_pages->addWidget(scroller);
    };
    m_audioList = new AudioListPage(host, dialogs, player);
    addPage(m_audioList);
    m_menuDesign = new ui::MenuDesignPage(
        host, menu::loadMenuSettings(base::IniFile(project::optionIniPath())),
        QString::fromStdString(base::dataFolder() + "background"));
    m_menuDesign->setAudioList(&m_audioList->list());
    m_menuDesign->setCoverSource([](const project::Node& album, base::PageShape shape) {
        // The cover comes from the album's first song alone; an album without songs has none.
        return album.childCount() > 0
                   ? pipeline::albumCover(album.child(0)->record().path(), true, shape).background
                   : std::nullopt;
    });
    addPage(m_menuDesign);
    m_build =
        new BuildPage(host, m_settings, m_audioList->list(), *m_menuDesign, std::move(makeKit));
    addPage(m_build);
    connect(m_selector, &PageSelector::pageChosen, this, &MainWindow::showPage);

    auto* about = new ui::PictureButton("about", "About", this);
    // These buttons keep their size and distance from the left edge, and move down with the
    // window's lower edge.
    layout->add(about, {15, 505, 44, 44}, Follow::Stay, Follow::Move);
    connect(about, &QAbstractButton::clicked, this, &MainWindow::showAbout);
    m_helpMenu = new QMenu(this);
    m_helpMenu->addAction("Tip of the Day...", this, &MainWindow::showTips);
    m_helpMenu->addSeparator();
    m_helpMenu->addAction("Content", this, &MainWindow::showHelp);
    auto* help = new ui::PictureButton("help", "Help", this);
    layout->add(help, {75, 505, 44, 44}, Follow::Stay, Follow::Move);
    connect(help, &QAbstractButton::clicked, this, [this] { m_helpMenu->popup(QCursor::pos()); });
    auto* home = new ui::PictureButton("home", "Home page", this);
    home->setObjectName("HomePage");
    layout->add(home, {135, 505, 44, 44}, Follow::Stay, Follow::Move);
    // The link is looked up once here for showing the button, and read again on each click, which
    // does nothing when no link comes back.
    if (!linkOffered("Home page", project::linkIniPath())) home->hide();
    connect(home, &QAbstractButton::clicked, this, [this] {
        if (auto link = project::ReadLink("Home page", m_host))
            QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(*link)));
    });

    // Plain keys: a text field that has the focus (the rename editor, the other pages' fields)
    // takes its letters before a shortcut sees them.
    const std::pair<Qt::Key, AudioListPage::Command> keys[] = {
        {Qt::Key_A, AudioListPage::AddAudioFiles}, {Qt::Key_D, AudioListPage::DeleteSelected},
        {Qt::Key_R, AudioListPage::Rename},        {Qt::Key_S, AudioListPage::MoveDown},
        {Qt::Key_W, AudioListPage::MoveUp},
    };
    for (const auto& [key, command] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        // The key triggers the page's own action, so it runs the same code as that action does
        // elsewhere.
        connect(shortcut, &QShortcut::activated, m_audioList->action(command), &QAction::trigger);
    }
    // The pages by keyboard, as tabs of a desktop program go: Ctrl+Tab and Ctrl+Page Down
    // forward, with Shift or Page Up back, Alt+1..3 straight to one.
    const auto addPageKey = [this](const QKeySequence& sequence, auto choosePage) {
        auto* shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this,
                [this, choosePage] { showPage(choosePage(m_pages->currentIndex())); });
    };
    // Both directions wrap round. With three pages, next from 2 gives 3 % 3 = 0, and previous from
    // 0 gives (0 + 3 - 1) % 3 = 2; adding kPages first keeps the left side of % from going
    // negative.
    const auto next = [](int page) { return (page + 1) % PageSelector::kPages; };
    const auto previous = [](int page) {
        return (page + PageSelector::kPages - 1) % PageSelector::kPages;
    };
    addPageKey(QKeySequence(Qt::CTRL | Qt::Key_Tab), next);
    addPageKey(QKeySequence(Qt::CTRL | Qt::Key_PageDown), next);
    // Shift+Tab can arrive as Backtab or as Tab with Shift, so both forms are registered.
    addPageKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), previous);
    addPageKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), previous);
    addPageKey(QKeySequence(Qt::CTRL | Qt::Key_PageUp), previous);
    // The page number is captured by value, so each key keeps its own target: Alt+1 goes to 0,
    // Alt+2 to 1.
    for (int page = 0; page < PageSelector::kPages; ++page)
        addPageKey(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + page)), [page](int) { return page; });
    // The desktop's usual Quit key closes the window as its close button does.
    auto* quit = new QShortcut(QKeySequence::Quit, this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    // Has to come after all pages are added, since it selects by index.
    showPage(0);
    resize(openingSize(ui::clientRoom(screen()).size()));
}

QSize MainWindow::openingSize(QSize room) {
    if (room.isEmpty()) return kClientSize;
    // The upper limit is applied before the lower one, so the minimum wins on a tiny screen: room
    // of 1920x1080 gives 800x560, 700x500 gives 700x500, and 600x380 gives 640x400.
    return kClientSize.boundedTo(room).expandedTo(kMinimumSize);
}

void MainWindow::showPage(int page) {
    // Selector and stack change together here, so a page reached by keyboard is also marked in the
    // selector.
    m_selector->setCurrent(page);
    m_pages->setCurrentIndex(page);
}

void MainWindow::showAbout() {
    AboutDialog about(m_host, this);
    about.exec();
}

void MainWindow::showTips() {
    TipsDialog tips(m_host, this);
    tips.exec();
}

void MainWindow::showHelp() { HelpWindow::showPage("overview", this); }

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_build->building()) {
        event->ignore();  // the build ends first, as its window says
        return;
    }
    m_audioList->stopPlayback();
    // The menu look first: saving the build settings keeps the other sections of option.ini.
    base::IniFile options(project::optionIniPath());
    menu::saveMenuSettings(m_menuDesign->settings(), options);
    // A failed save is reported but does not stop the closing; the build settings are still tried,
    // and the event is accepted either way.
    if (!options.save())
        m_host.showMessage("Could not save the menu settings: " + project::optionIniPath(), "Error",
                           base::MessageIcon::Warning);
    std::string error;
    if (!project::SaveBuildSettings(m_settings, project::optionIniPath(), &error))
        m_host.showMessage(error, "Error", base::MessageIcon::Warning);
    event->accept();
}

}  // namespace tavrel::app
