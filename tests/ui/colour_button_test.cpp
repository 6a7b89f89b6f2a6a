// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/colour_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "menu/colour_palette.h"
#include "menu/image.h"
#include "menu/menu_design_state.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "ui/colour_palette_popup.h"
#include "ui/menu_preview_widget.h"
#include "widget_wait.h"

namespace tavrel::ui {
namespace {

using menu::colourRef;

// The middle of a grid cell, in popup pixels.
QPoint cellCentre(int column, int row) { return {column * 10 + 4, row * 10 + 4}; }

// Drives a real ColourButton and its palette popup with synthetic mouse and key events, then
// checks the colour the button holds and the colourChanged signals it sent. The fixture shows a
// window with a red button, and open() clicks it and hands back the popup. Hovering and arrow keys
// move the popup's current colour; releasing over a cell or pressing Return commits it, and Escape
// drops it. The last test carries a committed colour on into a menu preview.
class ColourButtonTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test clicks into a window
    // that is not on screen.
    void SetUp() override {
        m_window.resize(400, 300);
        m_button = new ColourButton(&m_window);
        m_button->setGeometry(50, 40, 20, 16);
        m_button->setColour(colourRef(255, 0, 0));
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }
    // Returns null when the click brings up no popup. ASSERT cannot be used in a function that
    // returns a value, so callers must check the result themselves.
    ColourPalettePopup* open() {
        QTest::mouseClick(m_button, Qt::LeftButton);
        EXPECT_TRUE(testing::waitFor([this] { return m_button->popup() != nullptr; }));
        ColourPalettePopup* popup = m_button->popup();
        if (popup) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
        }
        return popup;
    }
    QWidget m_window;
    // Owned by m_window as its child. Deleting the button takes it off its parent, so the window
    // does not delete it twice.
    ColourButton* m_button = nullptr;
};

TEST_F(ColourButtonTest, PopupOpensBelowTheButtonWithItsSize) {
    ColourPalettePopup* popup = open();
    ASSERT_TRUE(popup);
    const QPoint bottomLeft = m_button->mapToGlobal(QPoint(0, m_button->height()));
    const QRect screen = m_button->screen()->geometry();
    // The tolerance below is a sum over both axes: 2 pixels in x plus 2 in y make 4.
    const menu::ScreenPoint at =
        menu::palettePlacement(bottomLeft.x(), bottomLeft.y(), screen.width(), screen.height());
    // The offscreen platform puts every window 2 pixels inside the place asked for.
    EXPECT_LE((popup->pos() - QPoint(at.x, at.y)).manhattanLength(), 4);
    EXPECT_EQ(popup->size(), QSize(191, 150));
    EXPECT_EQ(popup->windowTitle(), "Palatte");
    EXPECT_EQ(popup->currentColour(), colourRef(255, 0, 0));
    QTest::keyClick(popup, Qt::Key_Escape);
    ASSERT_TRUE(testing::waitFor([this] { return m_button->popup() == nullptr; }));

    // In the bottom-right corner of the screen it moves left and goes above.
    m_window.move(screen.width() - 100, screen.height() - 80);
    // The popup is placed from where the button is, so the move must have arrived first. The
    // button then starts about 50 pixels from the right edge and ends about 24 above the bottom,
    // too little room for 191 x 150.
    ASSERT_TRUE(testing::waitFor([&] { return m_window.x() >= screen.width() - 110; }));
    popup = open();
    ASSERT_TRUE(popup);
    const int buttonBottom = m_button->mapToGlobal(QPoint(0, m_button->height())).y();
    EXPECT_LE(std::abs(popup->x() - (screen.width() - 191)), 2);
    EXPECT_LE(std::abs(popup->y() - (buttonBottom - 151)), 2);
    QTest::keyClick(popup, Qt::Key_Escape);
}

TEST_F(ColourButtonTest, ReleasingOverACellCommitsItsColour) {
    QSignalSpy changed(m_button, &ColourButton::colourChanged);
    ColourPalettePopup* popup = open();
    ASSERT_TRUE(popup);
    // Hovering changes the popup's current colour without committing it: the single signal counted
    // below is the one for blue.
    QTest::mouseMove(popup, cellCentre(0, 4));
    EXPECT_EQ(popup->currentColour(), colourRef(163, 163, 163));
    // Blue: column 1, row 5 (red 0, green 0, blue 255).
    QTest::mousePress(popup, Qt::LeftButton, {}, cellCentre(1, 5));
    QTest::mouseRelease(popup, Qt::LeftButton, {}, cellCentre(1, 5));
    ASSERT_TRUE(testing::waitFor([this] { return m_button->popup() == nullptr; }));
    EXPECT_EQ(m_button->colour(), colourRef(0, 0, 255));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<std::uint32_t>(), colourRef(0, 0, 255));
}

TEST_F(ColourButtonTest, TheSameColourOrEscapeChangesNothing) {
    // One spy covers both visits to the popup: first red is committed over red, then another
    // colour is hovered and dropped.
    QSignalSpy changed(m_button, &ColourButton::colourChanged);
    ColourPalettePopup* popup = open();
    ASSERT_TRUE(popup);
    // Red is column 13, row 6.
    QTest::mousePress(popup, Qt::LeftButton, {}, cellCentre(13, 6));
    QTest::mouseRelease(popup, Qt::LeftButton, {}, cellCentre(13, 6));
    ASSERT_TRUE(testing::waitFor([this] { return m_button->popup() == nullptr; }));
    popup = open();
    ASSERT_TRUE(popup);
    QTest::mouseMove(popup, cellCentre(5, 5));
    QTest::keyClick(popup, Qt::Key_Escape);
    ASSERT_TRUE(testing::waitFor([this] { return m_button->popup() == nullptr; }));
    EXPECT_EQ(m_button->colour(), colourRef(255, 0, 0));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ColourButtonTest, TheStripBelowTheGridReturnsToTheOpeningColour) {
    ColourPalettePopup* popup = open();
    ASSERT_TRUE(popup);
    QTest::mouseMove(popup, cellCentre(3, 3));
    EXPECT_NE(popup->currentColour(), colourRef(255, 0, 0));
    // y 135 lies under the last row of cells but still inside the popup's height of 150.
    QTest::mouseMove(popup, QPoint(60, 135));
    EXPECT_EQ(popup->currentColour(), colourRef(255, 0, 0));
    QTest::keyClick(popup, Qt::Key_Escape);
}

TEST_F(ColourButtonTest, ArrowKeysWalkTheGridAndReturnCommits) {
    ColourPalettePopup* popup = open();
    ASSERT_TRUE(popup);
    QTest::keyClick(popup, Qt::Key_Right);  // the first key lands on cell (0, 0)
    QTest::keyClick(popup, Qt::Key_Right);
    // The path is (0, 0), Right to (1, 0), Down to (1, 1), whose colour is blue 51 without red or
    // green.
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(popup->currentColour(), menu::paletteCellColour(1, 1));
    QTest::keyClick(popup, Qt::Key_Return);
    ASSERT_TRUE(testing::waitFor([this] { return m_button->popup() == nullptr; }));
    EXPECT_EQ(m_button->colour(), colourRef(0, 0, 51));
}

TEST_F(ColourButtonTest, MoreColoursOpensTheColourDialogAndCommitsItsChoice) {
    QSignalSpy changed(m_button, &ColourButton::colourChanged);
    ColourPalettePopup* popup = open();
    ASSERT_TRUE(popup);
    bool dialogSeen = false;
    // The dialog runs modally; answer it from the event loop it runs.
    QTimer::singleShot(0, [&] {
        // The dialog may not exist yet when this runs, so a repeating timer looks for it.
        QTimer* poll = new QTimer(m_button);
        // poll is captured by value because the local pointer is gone when the timer fires;
        // dialogSeen lives on in the test body.
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            dialogSeen = true;
            // Stopped before accept() so that a later tick cannot answer a second time.
            poll->stop();
            dialog->setCurrentColor(QColor(10, 20, 30));
            dialog->accept();
        });
        poll->start(5);
    });
    const QPoint more = ColourPalettePopup::moreColoursRect().center();
    QTest::mousePress(popup, Qt::LeftButton, {}, more);
    QTest::mouseRelease(popup, Qt::LeftButton, {}, more);
    ASSERT_TRUE(testing::waitFor([&] { return dialogSeen && changed.count() == 1; }));
    EXPECT_EQ(m_button->colour(), colourRef(10, 20, 30));
    EXPECT_EQ(m_button->popup(), nullptr);
}

TEST_F(ColourButtonTest, ButtonDestroyedWithItsPopupOpen) {
    QSignalSpy changed(m_button, &ColourButton::colourChanged);
    ColourPalettePopup* popup = open();
    ASSERT_TRUE(popup);
    QPointer<ColourPalettePopup> watch(popup);
    QTest::mouseMove(popup, cellCentre(2, 2));
    delete m_button;
    m_button = nullptr;
    // QPointer turns null when its object is destroyed, so the popup must go during the button's
    // deletion, not later from the event loop.
    EXPECT_FALSE(watch);
    QCoreApplication::processEvents();
}

TEST_F(ColourButtonTest, CommittedColourTurnsThePreviewText) {
    testing::TempFolder folder;
    menu::Image grey;
    ASSERT_TRUE(grey.create(518, 360, 24));
    std::fill(grey.pixels(), grey.pixels() + grey.header().imageSize, std::uint8_t(0x40));
    ASSERT_TRUE(grey.saveBmp24(folder.file("grey.bmp")));
    testing::ScriptedHost host;
    MenuPreviewWidget preview(host);
    menu::MenuDesignState state(menu::defaultMenuSettings(), folder.path());
    ASSERT_TRUE(preview.loadBackground(folder.file("grey.bmp")));
    preview.setSettings(state.settings());
    // With the preview as context the connection ends when the preview is destroyed; the button
    // belongs to the fixture and outlives it.
    QObject::connect(m_button, &ColourButton::colourChanged, &preview, [&](std::uint32_t c) {
        if (state.setTextColour(c) != menu::PreviewUpdate::None)
            preview.setSettings(state.settings());
    });
    // Counts exact matches in the rows where text is drawn. The mask drops alpha, and blended
    // letter edges do not count.
    auto count = [&](QRgb colour) {
        const QImage page = preview.pageCopy();
        int n = 0;
        for (int y = 50; y < 70; ++y)
            for (int x = 0; x < page.width(); ++x)
                n += (page.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    };
    EXPECT_GT(count(qRgb(255, 0, 0)), 20);
    ColourPalettePopup* popup = open();
    ASSERT_TRUE(popup);
    QTest::mousePress(popup, Qt::LeftButton, {}, cellCentre(6, 0));  // green 255
    QTest::mouseRelease(popup, Qt::LeftButton, {}, cellCentre(6, 0));
    ASSERT_TRUE(testing::waitFor([this] { return m_button->popup() == nullptr; }));
    EXPECT_EQ(state.settings().textColour, colourRef(0, 255, 0));
    EXPECT_EQ(count(qRgb(255, 0, 0)), 0);
    EXPECT_GT(count(qRgb(0, 255, 0)), 20);
    // What is painted is the page buffer.
    const QImage painted = preview.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(painted.convertToFormat(QImage::Format_RGB32),
              preview.pageCopy().convertToFormat(QImage::Format_RGB32));
}

}  // namespace
}  // namespace tavrel::ui
