// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu design page of the main window: the menu preview, the thumbnail list of the built-in
// backgrounds, "Use other image" with the other file's path and "...", the font label, the
// colour button, "Change font" and "Page shape". The rules are menu::MenuDesignState's; the page
// gathers input, applies them and repaints. The host and the audio list must outlive the page.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "base/host.h"
#include "menu/menu_design_state.h"
#include "ui/font_dialog.h"
#include "ui/menu_preview_widget.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrel::project {
class AudioList;
}

namespace tavrel::ui {

class ColourButton;
class MenuPreviewWidget;
class ThumbnailList;

class MenuDesignPage : public QWidget {
    Q_OBJECT
public:
    // backgroundFolder: the folder of the built-in backgrounds, without a final "/".
    MenuDesignPage(base::Host& host, const menu::MenuSettings& settings,
                   const QString& backgroundFolder, QWidget* parent = nullptr);

    const menu::MenuSettings& settings() const { return m_state.settings(); }
    void setAudioList(project::AudioList* list);
    // Where the preview finds the selected album's cover for "Album backgrounds".
    void setCoverSource(MenuPreviewWidget::CoverSource source);

    MenuPreviewWidget* preview() const { return m_preview; }
    ThumbnailList* thumbnails() const { return m_thumbnails; }
    QCheckBox* useOtherImage() const { return m_useOther; }
    QLineEdit* pathField() const { return m_path; }
    QPushButton* browseButton() const { return m_browse; }
    QLabel* fontLabel() const { return m_fontLabel; }
    ColourButton* colourButton() const { return m_colour; }
    QPushButton* changeFontButton() const { return m_changeFont; }
    QComboBox* pageShapeBox() const { return m_pageShape; }
    QComboBox* albumBackgroundsBox() const { return m_albumBackgrounds; }

    // The dialogs, replaceable for tests: the "..." file dialog (empty: cancelled) and the font
    // dialog.
    std::function<QString()> askBackgroundFile;
    std::function<std::optional<FontChoice>(const menu::FontDescription&)> askFont;

signals:
    // Any setting changed; the preview has been redrawn.
    void settingsChanged();

private:
    void apply(menu::PreviewUpdate update);
    void chooseFile();
    void changeFont();
    void showState();

    menu::MenuDesignState m_state;
    MenuPreviewWidget* m_preview;
    ThumbnailList* m_thumbnails;
    QCheckBox* m_useOther;
    QLineEdit* m_path;
    QPushButton* m_browse;
    QLabel* m_fontLabel;
    ColourButton* m_colour;
    QPushButton* m_changeFont;
    QComboBox* m_pageShape;
    QComboBox* m_albumBackgrounds;
};

// The "..." dialog's title and filters.
inline constexpr const char* kChangeBackgroundTitle = "Change DVD menu background";
QString backgroundFileFilters();

}  // namespace tavrel::ui
