// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/menu_design_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "base/folders.h"
#include "menu/background_folder.h"
#include "menu/image.h"
#include "project/audio_list.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "ui/colour_button.h"
#include "ui/menu_preview_widget.h"
#include "ui/thumbnail_list.h"
#include "widget_wait.h"

namespace tavrel::ui {
namespace {

// Clicks through the menu design page as a user would and checks that its controls, its settings
// and its preview agree. The fixture shows a page with the default settings over the installed
// background folder; plain one-colour bitmaps written here make the preview's background easy to
// recognise by a single pixel. The askBackgroundFile and askFont hooks stand in for the modal
// dialogs, an empty answer meaning cancel. Thumbnails load after the page is shown, so tests that
// use them first wait for loading() to end.
std::string writePlain(const testing::TempFolder& folder, const std::string& name,
                       std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    menu::Image picture;
    EXPECT_TRUE(picture.create(518, 360, 24));
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 518; ++x) {
            std::uint8_t* p = picture.rowFromTop(y) + 3 * x;
            p[0] = blue, p[1] = green, p[2] = red;
        }
    EXPECT_TRUE(picture.saveBmp24(folder.file(name)));
    return folder.file(name);
}

class MenuDesignPageTest : public ::testing::Test {
protected:
    MenuDesignPageTest()
        : m_backgrounds(QString::fromStdString(base::dataFolder() + "background")),
          m_page(m_host, menu::defaultMenuSettings(), m_backgrounds) {
        m_page.show();
    }
    // Reads the preview's own page buffer, so the result does not depend on what has reached the
    // screen.
    QRgb previewPixel(int x, int y) const { return m_page.preview()->pageCopy().pixel(x, y); }

    testing::TempFolder m_folder;
    testing::ScriptedHost m_host;
    QString m_backgrounds;
    // Declared last because it is built from m_host and m_backgrounds; members are destroyed in
    // reverse order, so the page goes before the host it was given.
    MenuDesignPage m_page;
};

TEST_F(MenuDesignPageTest, FirstRunShowsTheDefaults) {
    EXPECT_FALSE(m_page.useOtherImage()->isChecked());
    EXPECT_EQ(m_page.pathField()->text(), "");
    EXPECT_EQ(m_page.fontLabel()->text(), "Font : Arial");
    // Red sits in the lowest byte of a colour value, so 255 is pure red.
    EXPECT_EQ(m_page.colourButton()->colour(), 255u);
    EXPECT_TRUE(m_page.preview()->preview().hasBackground());  // sky.jpg
    EXPECT_TRUE(m_host.messages.empty());
    ASSERT_TRUE(testing::waitFor([&] { return !m_page.thumbnails()->loading(); }));
    // The number of pictures in the installed background folder; adding or removing one there
    // changes it.
    EXPECT_EQ(m_page.thumbnails()->count(), 7);
}

TEST_F(MenuDesignPageTest, OtherFileToggleAndThumbnailChooseTheBackground) {
    const std::string green = writePlain(m_folder, "green.bmp", 0, 200, 0);
    m_page.askBackgroundFile = [&] { return QString::fromStdString(green); };
    QTest::mouseClick(m_page.browseButton(), Qt::LeftButton);
    EXPECT_TRUE(m_page.useOtherImage()->isChecked());
    EXPECT_EQ(m_page.pathField()->text().toStdString(), green);
    EXPECT_EQ(m_page.settings().backgroundPath, green);
    // A pixel in the corner, clear of the text, shows the background itself.
    EXPECT_EQ(previewPixel(2, 2), qRgb(0, 200, 0));

    // Off: the built-in background by index, -1 meaning the folder's last entry.
    QTest::mouseClick(m_page.useOtherImage(), Qt::LeftButton);
    EXPECT_FALSE(m_page.useOtherImage()->isChecked());
    const std::vector<std::string> names = menu::listBackgroundFolder(m_backgrounds.toStdString());
    // The first-run settings hold index -1, so the expected path is that of the last listed name.
    EXPECT_EQ(m_page.settings().backgroundPath, m_backgrounds.toStdString() + "/" + names.back());

    // A thumbnail.
    ASSERT_TRUE(testing::waitFor([&] { return !m_page.thumbnails()->loading(); }));
    QListWidgetItem* item = m_page.thumbnails()->item(2);
    // The click below needs the item's rectangle inside the visible part of the list.
    m_page.thumbnails()->scrollToItem(item);
    // Item views take their mouse events on the viewport, and visualItemRect() is in its
    // coordinates.
    QTest::mouseClick(m_page.thumbnails()->viewport(), Qt::LeftButton, {},
                      m_page.thumbnails()->visualItemRect(item).center());
    const std::string path = item->data(ThumbnailList::kPathRole).toString().toStdString();
    EXPECT_EQ(m_page.settings().backgroundPath, path);
    EXPECT_EQ(m_page.settings().backgroundIndex, item->data(ThumbnailList::kPositionRole).toInt());

    // On again: the other file comes back.
    QTest::mouseClick(m_page.useOtherImage(), Qt::LeftButton);
    // The page kept the path of the other file while a thumbnail was in use, so no second file
    // question is needed.
    EXPECT_EQ(m_page.settings().backgroundPath, green);
    EXPECT_EQ(previewPixel(2, 2), qRgb(0, 200, 0));
}

TEST_F(MenuDesignPageTest, UnloadableFileIsReportedAndTheOldPictureStays) {
    const std::string blue = writePlain(m_folder, "blue.bmp", 220, 0, 0);
    testing::writeFile(m_folder.file("broken.gif"), "GIF89a?");
    std::string next = blue;
    // Captured by reference, so changing next changes what the following click on the browse
    // button gets.
    m_page.askBackgroundFile = [&] { return QString::fromStdString(next); };
    QTest::mouseClick(m_page.browseButton(), Qt::LeftButton);
    next = m_folder.file("broken.gif");
    QTest::mouseClick(m_page.browseButton(), Qt::LeftButton);
    // A single message shows that the blue picture loaded without one and the broken file was
    // reported once.
    ASSERT_EQ(m_host.messages.size(), 1u);
    EXPECT_EQ(m_host.messages[0].text, "Can not load file " + next);
    EXPECT_EQ(m_page.settings().backgroundPath, next);  // the disc will use black
    // Settings and preview differ on purpose here: the path is the broken file's, the picture
    // still the blue one.
    EXPECT_EQ(previewPixel(2, 2), qRgb(0, 0, 220));
    // Cancel changes nothing.
    next.clear();
    QTest::mouseClick(m_page.browseButton(), Qt::LeftButton);
    EXPECT_EQ(m_page.settings().backgroundPath, m_folder.file("broken.gif"));
}

TEST_F(MenuDesignPageTest, FontDialogSetsFontLabelAndColour) {
    menu::FontDescription chosen;
    chosen.faceName = "Liberation Serif";
    chosen.height = -28;
    // The hook is handed the page's present font, which is still the default on this first call.
    m_page.askFont = [&](const menu::FontDescription& current) -> std::optional<FontChoice> {
        EXPECT_EQ(current.faceName, "Arial");
        return FontChoice{chosen, 0};
    };
    QTest::mouseClick(m_page.changeFontButton(), Qt::LeftButton);
    EXPECT_EQ(m_page.fontLabel()->toolTip(), "Font : Liberation Serif");
    EXPECT_EQ(m_page.settings().font, chosen);
    // The dialog's colour is taken along with its font: black replaces the default red.
    EXPECT_EQ(m_page.settings().textColour, 0u);
    EXPECT_EQ(m_page.colourButton()->colour(), 0u);
    // Cancelling must leave the font as it was. The new hook also replaces the one that expects
    // Arial, which is no longer the current font.
    m_page.askFont = [](const menu::FontDescription&) { return std::optional<FontChoice>(); };
    QTest::mouseClick(m_page.changeFontButton(), Qt::LeftButton);
    EXPECT_EQ(m_page.settings().font, chosen);
}

// The row beside the colour button has room for a usual face name; a longer one ends in "..."
// and shows whole in the tooltip.
TEST_F(MenuDesignPageTest, FontLabelShowsTheNameWholeOrCutWithDots) {
    QLabel* label = m_page.fontLabel();
    for (const std::string name : {"DejaVu Serif", "Noto Sans Mono CJK JP Regular"}) {
        menu::FontDescription chosen;
        chosen.faceName = name;
        m_page.askFont = [&](const menu::FontDescription&) -> std::optional<FontChoice> {
            return FontChoice{chosen, 0};
        };
        QTest::mouseClick(m_page.changeFontButton(), Qt::LeftButton);
        const QString whole = QString::fromStdString("Font : " + name);
        EXPECT_EQ(label->toolTip(), whole);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        // The label must end before the colour button starts, however long the name is.
        EXPECT_LE(label->geometry().right(), m_page.colourButton()->x());
        // Whether a name fits depends on the fonts installed, so the expected form is chosen by
        // measuring the whole text.
        if (label->fontMetrics().horizontalAdvance(whole) <= label->width())
            EXPECT_EQ(label->text(), whole);
        else
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    }
    // The cut comes at the end, so the seven characters of the prefix survive it.
    EXPECT_EQ(label->text().left(7), "Font : ");
    EXPECT_NE(label->text(), label->toolTip());  // the long name did not fit
}

TEST_F(MenuDesignPageTest, PageShapeChoosesTheShapeAndThePreviewShowsIt) {
    QComboBox* box = m_page.pageShapeBox();
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_NE(previewPixel(100, 10), qRgb(0, 0, 0));  // sky.jpg to the top
    QSignalSpy changed(&m_page, &MenuDesignPage::settingsChanged);
    // Key Down steps the box from entry 0 to 1 as a user would, so the page's own handling is what
    // changes the settings.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(m_page.settings().pageShape, base::PageShape::Wide);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(previewPixel(100, 10), qRgb(0, 0, 0));  // the bar above the 16:9 page
    EXPECT_NE(previewPixel(100, 180), qRgb(0, 0, 0));
}

// With "Album backgrounds" on covers the preview shows the selected album's page over the cover
// its source gives; the disc entry selected, or an album without a cover, keeps sky.jpg.
TEST_F(MenuDesignPageTest, AlbumCoversFollowTheSelectedAlbum) {
    project::AudioList list(m_host);
    project::Node* red = list.appendAlbum("Album 1 - Red");
    list.appendSong(red, project::EntryRecord::song("r", "/m/red/r.mp3", "00:00:01", 1));
    project::Node* plain = list.appendAlbum("Album 2 - Plain");
    list.appendSong(plain, project::EntryRecord::song("p", "/m/plain/p.mp3", "00:00:01", 1));
    m_page.setAudioList(&list);
    // Counts the calls to the cover source, to show below that a cover is not fetched again for
    // the same album.
    int looked = 0;
    m_page.setCoverSource([&](const project::Node& album,
                              base::PageShape shape) -> std::optional<menu::PageBackground> {
        ++looked;
        if (album.record().title != "Album 1 - Red") return std::nullopt;
        const menu::PageGeometry geometry = menu::pageGeometry(true, shape);
        menu::PageBackground cover;
        cover.width = geometry.width;
        cover.height = geometry.height;
        cover.pixels.resize(size_t(cover.width) * 3 * size_t(cover.height));
        // Pixels are blue, green, red, and resize() filled them with zero, so setting the third
        // byte makes a plain red of 220.
        for (size_t i = 0; i < cover.pixels.size(); i += 3) cover.pixels[i + 2] = 220;
        return cover;
    });
    const QRgb sky = previewPixel(20, 340);
    // If the sky were already 220 in red here, the later check for the cover would prove nothing.
    EXPECT_NE(qRed(sky), 220);

    // A song is selected, not the album itself; the page has to find the album it belongs to.
    list.tree().SelectNode(red->child(0));
    EXPECT_EQ(previewPixel(20, 340), sky);  // "chosen" is still the choice
    QComboBox* box = m_page.albumBackgroundsBox();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(m_page.settings().albumBackgrounds, menu::AlbumBackgrounds::Covers);
    EXPECT_EQ(qRed(previewPixel(20, 340)), 220);
    EXPECT_LT(qGreen(previewPixel(20, 340)), 30);
    list.tree().SelectNode(red);
    // Going from the song to its own album keeps the album, so the count stays at 1.
    EXPECT_EQ(looked, 1);  // the same album: its cover is kept
    list.tree().SelectNode(plain);
    EXPECT_EQ(previewPixel(20, 340), sky);
    list.tree().SelectNode(list.disc());
    EXPECT_EQ(previewPixel(20, 340), sky);
    // The list is local and is destroyed before the fixture's page, so the page has to let go of
    // it first.
    m_page.setAudioList(nullptr);
}

}  // namespace
}  // namespace tavrel::ui
