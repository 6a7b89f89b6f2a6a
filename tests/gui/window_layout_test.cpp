// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's layout: at its default size every control is where it was drawn; it
// shrinks to its minimum with nothing overlapping and every control reachable by scrolling,
// grows with the preview keeping its shape, opens no larger than the screen has room for, and
// Tab goes through each page in reading order. Windows and dialogs stay on the screen.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "app/audio_list_page.h"
#include "app/build_page.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/page_selector.h"
#include "main_window_fixture.h"
#include "support/scripted_host.h"
#include "ui/audio_list_view.h"
#include "ui/colour_button.h"
#include "ui/design_layout.h"
#include "ui/menu_design_page.h"
#include "ui/menu_preview_widget.h"
#include "ui/picture_button.h"
#include "ui/screen_fit.h"
#include "ui/thumbnail_list.h"

using tavrel::app::AudioListPage;
using tavrel::app::MainWindow;
using namespace tavrel::testing;

// Measures a real main window: a test resizes it through Fixture, lets the events run and then
// compares geometry, scroll ranges and focus. The data-driven tests need no window, as they call
// the functions that place the preview and choose the opening size. Geometry is relative to a
// widget's parent, so places of nested controls go through mapTo() before they are compared with
// the page, the viewport or the window.
class WindowLayoutTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    struct Fixture : ShownMainWindow {
        void resize(QSize size) {
            // A resize only posts the layout work for some widgets; without handling events a test
            // could read the old places.
            window.resize(size);
            QApplication::processEvents();
        }
        QWidget* page(int index) const {
            // The cast relies on each entry of the page stack being a scroll area; the page proper
            // is the widget inside it, while scroller() gives the area around it.
            return static_cast<QScrollArea*>(window.pages()->widget(index))->widget();
        }
        QScrollArea* scroller(int index) const {
            return static_cast<QScrollArea*>(window.pages()->widget(index));
        }
    };

    // The children of parent that show lie inside it and none overlaps another; the same for
    // the children of those that hold controls of their own (group boxes).
    static void verifyNoOverlaps(QWidget* parent) {
        // isHidden() asks about the child itself, so the controls of a page that is not in front
        // still count. Children that are windows have places on the screen and are left out. A
        // failed check returns from this helper only: the test is marked as failed, but its caller
        // goes on.
        QList<QWidget*> shown;
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isHidden() && !child->isWindow()) shown << child;
        for (int i = 0; i < shown.size(); ++i) {
            const QRect place = shown[i]->geometry();
            QVERIFY2(parent->rect().contains(place),
                     qPrintable(QString("%1 leaves %2").arg(describe(shown[i]), describe(parent))));
            // Starting at i + 1 takes each pair once. Neighbours that touch are allowed: a control
            // 10 wide at x 0 covers 0 to 9 and does not intersect one at x 10.
            for (int j = i + 1; j < shown.size(); ++j)
                QVERIFY2(!place.intersects(shown[j]->geometry()),
                         qPrintable(describe(shown[i]) + " overlaps " + describe(shown[j])));
        }
    }

    static QString describe(QWidget* widget) {
        QString text = widget->metaObject()->className();
        // A button without text is named by its tooltip, so that the message still tells which one
        // it is.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text += " \"" + (button->text().isEmpty() ? button->toolTip() : button->text()) + "\"";
        return text + QString(" at (%1, %2)").arg(widget->x()).arg(widget->y());
    }

    // What Tab reaches, starting from the page selector, until it comes back there.
    static QList<QWidget*> tabCircle(MainWindow& window) {
        QList<QWidget*> reached;
        window.pageSelector()->setFocus();
        // The limit ends the walk if focus is caught somewhere and never comes back to the
        // selector. The selector itself is not in the result.
        for (int presses = 0; presses < 60; ++presses) {
            // The key goes to whatever has focus at that moment, as the presses before have moved
            // it on.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == window.pageSelector()) break;
            reached << now;
        }
        return reached;
    }

private slots:
    void initTestCase() { qputenv("TAVREL_CONFIG_DIR", m_config.path().toUtf8()); }

    void atTheDefaultSizeControlsAreWhereTheyWereDrawn() {
        Fixture f;
        f.resize(MainWindow::kClientSize);
        AudioListPage* page = f.window.audioListPage();
        // Gives a control's top left corner in the window's coordinates, while the geometry()
        // checks below are relative to the parent.
        const auto at = [&f](QWidget* widget) { return widget->mapTo(&f.window, QPoint(0, 0)); };
        // The places the program's Xvfb test clicks at.
        QCOMPARE(at(page->button(AudioListPage::ImportCdTracks)), QPoint(555, 72 + 260));
        QCOMPARE(at(page->button(AudioListPage::SaveProject)), QPoint(727, 72 + 60));
        QCOMPARE(page->view()->geometry(), QRect(18, 18, 518, 370));
        f.window.showPage(2);
        QApplication::processEvents();
        QCOMPARE(at(f.window.buildPage()->startButton()), QPoint(675, 72 + 394));
        QCOMPARE(f.window.buildPage()->previewCopy()->geometry(), QRect(18, 18, 513, 360));
        QVERIFY(!f.scroller(0)->horizontalScrollBar()->isVisible());
        QVERIFY(!f.scroller(0)->verticalScrollBar()->isVisible());
    }

    void shrinksToItsMinimumWithEveryControlReachable() {
        Fixture f;
        // Smaller than allowed on purpose: Qt holds the window at its minimum size.
        f.resize(QSize(300, 200));
        QCOMPARE(f.window.size(), MainWindow::kMinimumSize);
        verifyNoOverlaps(&f.window);
        for (int index = 0; index < 3; ++index) {
            f.window.showPage(index);
            QApplication::processEvents();
            QWidget* page = f.page(index);
            verifyNoOverlaps(page);
            for (QWidget* box : page->findChildren<QGroupBox*>()) verifyNoOverlaps(box);
            // The scroll bars reach every part of the page, and every control is on it.
            QScrollArea* scroller = f.scroller(index);
            // The part of the page that does not fit. A page 800 wide in a viewport 600 wide would
            // need a scroll range of 200; one that fits needs 0, hence std::max.
            const QSize beyond = page->size() - scroller->viewport()->size();
            QCOMPARE(scroller->horizontalScrollBar()->maximum(), std::max(0, beyond.width()));
            QCOMPARE(scroller->verticalScrollBar()->maximum(), std::max(0, beyond.height()));
            // At the minimum size both directions have to scroll, or the checks above would have
            // compared 0 with 0.
            QVERIFY(beyond.width() > 0 && beyond.height() > 0);
            // This search goes into the group boxes as well, so mapTo() has to bring each
            // control's corner into page coordinates.
            for (QWidget* control : page->findChildren<QWidget*>()) {
                if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(page))
                    continue;
                const QRect inPage(control->mapTo(page, QPoint(0, 0)), control->size());
                QVERIFY2(page->rect().contains(inPage), qPrintable(describe(control)));
            }
        }
    }

    void growsWithThePreviewKeepingItsShape() {
        Fixture f;
        f.resize(QSize(1200, 900));
        verifyNoOverlaps(f.page(0));
        // 518 is the view's width at the default size, and 513 by 360 further down is the
        // preview's.
        QVERIFY(f.window.audioListPage()->view()->width() > 518);
        for (int index : {1, 2}) {
            f.window.showPage(index);
            QApplication::processEvents();
            verifyNoOverlaps(f.page(index));
        }
        QWidget* preview = f.window.menuDesignPage()->preview();
        QVERIFY(preview->width() > 513 && preview->height() > 360);
        // The build page shows a copy of the preview, and both have to grow alike.
        QCOMPARE(f.window.buildPage()->previewCopy()->size(), preview->size());
    }

    void thePreviewIsScaledWhole_data() {
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QRect>("place");
        QTest::newRow("as drawn") << QSize(513, 360) << QRect(0, 0, 513, 360);
        QTest::newRow("twice") << QSize(1026, 720) << QRect(0, 0, 1026, 720);
        // The smaller of the two scales counts, here 360 / 360 = 1, and the rest is split evenly:
        // (900 - 513) / 2 = 193.5, cut to 193. In the next row (500 - 360) / 2 gives 70 at the
        // top.
        QTest::newRow("wider") << QSize(900, 360) << QRect(193, 0, 513, 360);
        QTest::newRow("taller") << QSize(513, 500) << QRect(0, 70, 513, 360);
    }
    void thePreviewIsScaledWhole() {
        QFETCH(QSize, widget);
        QFETCH(QRect, place);
        QCOMPARE(tavrel::ui::previewPlace(widget), place);
    }

    void opensNoLargerThanTheScreenHasRoomFor_data() {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QSize>("size");
        QTest::newRow("large screen") << QSize(1904, 1032) << MainWindow::kClientSize;
        // At scale 2 the screen has 640 x 400 logical pixels, and the room given here is 16 and 48
        // less. That is below the minimum, which wins over the room.
        QTest::newRow("1280 x 800 at scale 2") << QSize(624, 352) << MainWindow::kMinimumSize;
        QTest::newRow("a little short") << QSize(784, 520) << QSize(784, 520);
        // A default QSize is invalid and not a room of zero, so the window falls back to its drawn
        // size and not to the minimum.
        QTest::newRow("no screen") << QSize() << MainWindow::kClientSize;
    }
    void opensNoLargerThanTheScreenHasRoomFor() {
        QFETCH(QSize, room);
        QFETCH(QSize, size);
        QCOMPARE(MainWindow::openingSize(room), size);
    }

    void opensAtTheScreensRoom() {
        Fixture f;
        const QSize room = tavrel::ui::clientRoom(f.window.screen()).size();
        QCOMPARE(f.window.size(), MainWindow::openingSize(room));
        // The minimum is allowed for, since on a very small screen the window is wider than the
        // room.
        QVERIFY(f.window.width() <= std::max(room.width(), MainWindow::kMinimumSize.width()));
    }

    void windowsAndDialogsStayOnTheScreen() {
        tavrel::ui::ScreenFit fit;
        // On the application the filter sees the events of all widgets, so it has to be installed
        // before the windows open and is taken off again at the end.
        qApp->installEventFilter(&fit);
        QWidget owner;
        auto* help = tavrel::app::HelpWindow::showPage("overview", &owner);
        const QRect screen = help->screen()->availableGeometry();
        QVERIFY2(screen.contains(help->frameGeometry()), "the help window leaves the screen");
        help->close();
        QDialog dialog;
        // 200 larger than the screen each way and starting at its bottom right corner, so moving
        // alone is not enough: the dialog has to shrink as well.
        dialog.resize(screen.size() + QSize(200, 200));
        dialog.move(screen.bottomRight());
        dialog.show();
        QVERIFY(screen.contains(dialog.frameGeometry()));
        qApp->removeEventFilter(&fit);
    }

    void tabGoesThroughEachPageInReadingOrder() {
        Fixture f;
        // Small, so that Tab must scroll the page to what it reaches.
        f.resize(MainWindow::kMinimumSize);
        AudioListPage* list = f.window.audioListPage();
        tavrel::ui::MenuDesignPage* design = f.window.menuDesignPage();
        tavrel::app::BuildPage* build = f.window.buildPage();
        const std::vector<std::vector<QWidget*>> pages = {
            std::vector<QWidget*>{
                list->view(), list->button(AudioListPage::ClearList),
                list->button(AudioListPage::OpenProject), list->button(AudioListPage::SaveProject),
                list->button(AudioListPage::AddAudioFiles), list->button(AudioListPage::AddAlbum),
                list->button(AudioListPage::ImportCdTracks), list->button(AudioListPage::Rename),
                list->button(AudioListPage::PlayPrevious), list->button(AudioListPage::PlayOrStop),
                list->button(AudioListPage::PlayNext), list->button(AudioListPage::DeleteSelected),
                list->button(AudioListPage::MoveUp), list->button(AudioListPage::MoveDown)},
            std::vector<QWidget*>{design->thumbnails(), design->pageShapeBox(),
                                  design->albumBackgroundsBox(),
                                  design->useOtherImage(), design->pathField(),
                                  design->browseButton(), design->colourButton(),
                                  design->changeFontButton()},
            // Of a group of radio buttons Tab reaches the chosen one, the arrow keys the others;
            // fields and buttons that are off wait for their radio.
            std::vector<QWidget*>{
                build->sourceListRadio(), build->recorderRadio(), build->recorderBox(),
                build->temporaryFolderField(), build->temporarySelectButton(), build->ntscRadio(),
                build->labelField(), build->settingButton(), build->startButton()},
        };
        for (int index = 0; index < int(pages.size()); ++index) {
            f.window.showPage(index);
            QApplication::processEvents();
            const QList<QWidget*> reached = tabCircle(f.window);
            const QList<QWidget*> expected(pages[index].begin(), pages[index].end());
            // The page's own controls come first. The total is checked separately, so that an
            // extra stop after them is noticed too: the audio list page has 14 controls and 16
            // stops.
            QCOMPARE(reached.mid(0, expected.size()), expected);
            QCOMPARE(reached.size(), expected.size() + 2);  // About and Help
            QScrollArea* scroller = f.scroller(index);
            for (QWidget* control : pages[index]) {
                // setFocus() alone does not scroll the page. Going back with Shift+Tab and forward
                // with Tab makes the control be reached by key, which is when the scroll area
                // brings it into view.
                control->setFocus(Qt::TabFocusReason);
                QTest::keyClick(control, Qt::Key_Tab, Qt::ShiftModifier);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                const QRect seen(control->mapTo(scroller->viewport(), QPoint(0, 0)),
                                 control->size());
                // Measured in the viewport, where a control that is partly in view is enough.
                QVERIFY2(scroller->viewport()->rect().intersects(seen),
                         qPrintable(describe(control) + " stays out of sight"));
            }
        }
        // The arrow keys go on from a chosen radio to the others of its group.
        f.window.showPage(2);
        build->recorderRadio()->setFocus(Qt::TabFocusReason);
        // Down moves focus within the group, and the second press goes to the radio the first one
        // reached.
        QTest::keyClick(build->recorderRadio(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), build->outputFolderRadio());
        QTest::keyClick(build->outputFolderRadio(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), build->imageFileRadio());
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
