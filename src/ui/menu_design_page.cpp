// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/menu_design_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "ui/colour_button.h"
#include "ui/design_layout.h"
#include "ui/menu_preview_widget.h"
#include "ui/thumbnail_list.h"

namespace tavrel::ui {

namespace {

// Builds the menu design page and turns what the user does into calls on m_state, which holds the
// settings. The PreviewUpdate returned by such a call goes to apply(), which copies the state back
// into the controls and, unless the update is None, refreshes the preview and emits
// settingsChanged. The file and font dialogs are reached through replaceable functions, and a
// cancelled dialog leaves the state untouched.
constexpr int kThumbnailSide = 140;

}  // namespace

QString backgroundFileFilters() {
    return QStringLiteral(
        "bmp file (*.bmp *.BMP);;"
        "jpg file (*.jpg *.JPG *.jpeg *.JPEG);;"
        "gif file (*.gif *.GIF *.Gif);;"
        "all support file (*.bmp *.BMP *.jpg *.JPG *.jpeg *.JPEG *.gif *.GIF *.Gif)");
}

MenuDesignPage::MenuDesignPage(base::Host& host, const menu::MenuSettings& settings,
                               const QString& backgroundFolder, QWidget* parent)
    : QWidget(parent), m_state(settings, backgroundFolder.toStdString()) {
    m_preview = new MenuPreviewWidget(host, this);
    // The preview takes what the page gains; the thumbnails' column keeps to its right edge,
    // the row of choices to its bottom.
    auto* layout = new DesignLayout(kPageSize, this);
    // On a page 900 wide, 100 more than the design, the preview grows by 100 pixels and the
    // thumbnails shift from x 551 to 651, so the gap between them stays the same.
    layout->add(m_preview, {18, 18, menu::kPreviewWidth, menu::kPreviewHeight},
                DesignLayout::Stretch, DesignLayout::Stretch);
    m_thumbnails = new ThumbnailList(this);
    layout->add(m_thumbnails, {551, 18, 236, 280}, DesignLayout::Move, DesignLayout::Stretch);
    const auto below = [layout](QWidget* widget, const QRect& place) {
        layout->add(widget, place, DesignLayout::Move, DesignLayout::Move);
    };
    auto* shapeLabel = new QLabel(tr("Page shape :"), this);
    below(shapeLabel, {551, 310, 90, 20});
    m_pageShape = new QComboBox(this);
    // In the order of the shape's number in option.ini.
    m_pageShape->addItems({tr("4:3"), tr("16:9 (wide)")});
    below(m_pageShape, {645, 308, 142, 24});
    shapeLabel->setBuddy(m_pageShape);
    auto* backgroundsLabel = new QLabel(tr("Album backgrounds :"), this);
    below(backgroundsLabel, {551, 346, 128, 20});
    m_albumBackgrounds = new QComboBox(this);
    // In the order of the choice's number in option.ini.
    m_albumBackgrounds->addItems({tr("chosen"), tr("album covers")});
    m_albumBackgrounds->setToolTip(
        tr("Album covers: each album's pages show the picture embedded in its first song, or a "
           "cover.jpg, folder.jpg or front.jpg beside it, cropped to fill the page; the album "
           "menu keeps the chosen background."));
    below(m_albumBackgrounds, {683, 344, 104, 24});
    backgroundsLabel->setBuddy(m_albumBackgrounds);
    m_useOther = new QCheckBox(QStringLiteral("Use other image"), this);
    layout->add(m_useOther, {18, 392, 124, 20}, DesignLayout::Stay, DesignLayout::Move);
    m_path = new QLineEdit(this);
    m_path->setReadOnly(true);
    layout->add(m_path, {145, 390, 333, 24}, DesignLayout::Stretch, DesignLayout::Move);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    below(m_browse, {492, 390, 39, 24});
    // "Change font" as wide as its text needs, the colour beside it, and the rest of the row
    // for the font's name, which is cut short with "..." only when no room is left.
    m_changeFont = new QPushButton(QStringLiteral("Change font"), this);
    m_changeFont->setObjectName("ChangeFont");
    // The row is laid out backwards from 787, the right edge of the thumbnails (551 + 236). A
    // button 90 wide starts at 697, the colour at 669, and the label gets 114 pixels; the cap of
    // 100 guarantees the label at least 104.
    const int changeFontWidth = std::min(m_changeFont->sizeHint().width(), 100);
    const int colourX = 787 - changeFontWidth - 6 - 22;
    m_fontLabel = new QLabel(this);
    below(m_fontLabel, {551, 392, colourX - 4 - 551, 20});
    m_colour = new ColourButton(this);
    below(m_colour, {colourX, 392, 22, 20});
    below(m_changeFont, {787 - changeFontWidth, 390, changeFontWidth, 24});
    // Besides chaining the focus, this sets every widget's geometry at the design size, which
    // gives the font label its real width before showState() shortens the text to fit it.
    layout->orderTabs();

    askBackgroundFile = [this] {
        return QFileDialog::getOpenFileName(this, QString::fromUtf8(kChangeBackgroundTitle),
                                            QString(), backgroundFileFilters());
    };
    askFont = [this](const menu::FontDescription& current) {
        return chooseMenuFont(current, this);
    };

    // The position and path of the clicked thumbnail both go to the state, which decides whether
    // anything has to be redrawn.
    connect(m_thumbnails, &ThumbnailList::thumbnailClicked, this,
            [this](int position, const QString& path) {
                apply(m_state.chooseBuiltIn(position, path.toStdString()));
            });
    // clicked comes from the user's clicks and not from setChecked(), so showState() can set the
    // box without toggling the state again. The same holds for activated and setCurrentIndex() on
    // the combo boxes below.
    connect(m_useOther, &QCheckBox::clicked, this, [this] { apply(m_state.toggleUseOther()); });
    connect(m_browse, &QPushButton::clicked, this, &MenuDesignPage::chooseFile);
    connect(m_changeFont, &QPushButton::clicked, this, &MenuDesignPage::changeFont);
    connect(m_colour, &ColourButton::colourChanged, this,
            [this](std::uint32_t colour) { apply(m_state.setTextColour(colour)); });
    connect(m_pageShape, &QComboBox::activated, this, [this](int index) {
        apply(m_state.setPageShape(index == 1 ? base::PageShape::Wide : base::PageShape::Standard));
    });

    connect(m_albumBackgrounds, &QComboBox::activated, this, [this](int index) {
        // The index is cast straight to the enum, and showState() casts it back, so the order of
        // the entries must match the enum's values.
        apply(m_state.setAlbumBackgrounds(static_cast<menu::AlbumBackgrounds>(index)));
    });

    // The preview is filled directly rather than through apply(), so building the page emits no
    // settingsChanged. The settings go first because a successful loadBackground() redraws with
    // the settings the preview already holds.
    m_preview->setSettings(m_state.settings());
    m_preview->loadBackground(m_state.settings().backgroundPath);
    showState();
    m_thumbnails->setThumbnailSize(kThumbnailSide);
    m_thumbnails->loadFolder(backgroundFolder);
}

void MenuDesignPage::setAudioList(project::AudioList* list) { m_preview->setAudioList(list); }

void MenuDesignPage::setCoverSource(MenuPreviewWidget::CoverSource source) {
    m_preview->setCoverSource(std::move(source));
}

void MenuDesignPage::apply(menu::PreviewUpdate update) {
    // Runs even for None: a clicked check box or combo box has already changed itself, and this
    // puts it back to what the state holds if the state did not follow.
    showState();
    if (update == menu::PreviewUpdate::None) return;
    // A background that cannot be loaded is reported and the old picture stays on show.
    if (update == menu::PreviewUpdate::LoadBackground)
        m_preview->loadBackground(m_state.settings().backgroundPath);
    m_preview->setSettings(m_state.settings());
    emit settingsChanged();
}

void MenuDesignPage::chooseFile() {
    // An unset function counts as a cancelled dialog; calling an empty std::function would throw.
    const QString path = askBackgroundFile ? askBackgroundFile() : QString();
    if (path.isEmpty()) return;
    apply(m_state.chooseOtherFile(path.toStdString()));
}

void MenuDesignPage::changeFont() {
    if (!askFont) return;
    // Only the font is passed in. The default dialog begins with its own starting colour, not the
    // current text colour, and on acceptance hands over font and colour together, so both are
    // applied in one step.
    const std::optional<FontChoice> choice = askFont(m_state.settings().font);
    if (!choice) return;
    apply(m_state.acceptFontDialog(choice->font, choice->colour));
}

void MenuDesignPage::showState() {
    const menu::MenuSettings& s = m_state.settings();
    m_useOther->setChecked(s.useOtherBackground);
    m_path->setText(QString::fromStdString(s.otherBackgroundPath));
    const QString fontText = QString::fromStdString(m_state.fontLabel());
    // The text is shortened to the label's width at this moment. The label moves with the page but
    // never stretches, so the result still fits after a resize; the tool tip keeps the full text.
    m_fontLabel->setText(
        m_fontLabel->fontMetrics().elidedText(fontText, Qt::ElideRight, m_fontLabel->width()));
    m_fontLabel->setToolTip(fontText);
    m_colour->setColour(s.textColour);
    m_pageShape->setCurrentIndex(static_cast<int>(s.pageShape));
    m_albumBackgrounds->setCurrentIndex(static_cast<int>(s.albumBackgrounds));
}

}  // namespace tavrel::ui
