// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the page selector, the three pages (audio list, menu design, build) of
// which one shows, the About, Help and Home page buttons, and the audio list's shortcuts,
// which work whichever page shows. Closing it stops a preview and writes option.ini. makeKit
// gives the build page its burning kit. At its default size everything is where it was drawn;
// the pages take what the window gains or loses, and scroll when they have less room.
#include <QStackedWidget>
#include <QWidget>

#include "app/recorder_list.h"
#include "base/host.h"
#include "project/build_settings.h"

class QMenu;

namespace tavrel::ui {
class MenuDesignPage;
}

namespace tavrel::app {

class AudioListPage;
class BuildPage;
class PageDialogs;
class PageSelector;
class PreviewPlayer;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The size the window is drawn for and opens at when the screen has room, and the least it
    // shrinks to.
    static constexpr QSize kClientSize{800, 560};
    static constexpr QSize kMinimumSize{640, 400};
    // The size to open at with room for the client area on screen: kClientSize, or less
    // where the room is smaller.
    static QSize openingSize(QSize room);

    MainWindow(base::Host& host, PageDialogs& dialogs, PreviewPlayer& player,
               DriveKitFactory makeKit, QWidget* parent = nullptr);

    AudioListPage* audioListPage() const { return m_audioList; }
    ui::MenuDesignPage* menuDesignPage() const { return m_menuDesign; }
    BuildPage* buildPage() const { return m_build; }
    PageSelector* pageSelector() const { return m_selector; }
    QStackedWidget* pages() const { return m_pages; }
    QMenu* helpMenu() const { return m_helpMenu; }
    void showPage(int page);

    void showAbout();
    void showTips();
    void showHelp();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    base::Host& m_host;
    project::BuildSettings m_settings;
    PageSelector* m_selector = nullptr;
    QStackedWidget* m_pages = nullptr;
    AudioListPage* m_audioList = nullptr;
    ui::MenuDesignPage* m_menuDesign = nullptr;
    BuildPage* m_build = nullptr;
    QMenu* m_helpMenu = nullptr;
};

}  // namespace tavrel::app
