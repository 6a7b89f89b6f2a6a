// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu preview on the menu design page: paints the preview's page buffer (513 x 360 inside
// a light grey cross-hatch) and redraws it whenever the audio list or the settings change. It
// listens to the audio list given to it, which must outlive it or be detached first.
// Messages ("Can not load file ...") go through the host, which must outlive the widget. With
// "Album backgrounds" on covers it shows the page of the album selected in the list over the
// cover its source finds.
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "base/host.h"
#include "menu/menu_preview.h"
#include "menu/menu_settings.h"
#include "menu/page_renderer.h"
#include "project/audio_tree.h"

namespace tavrel::project {
class AudioList;
}

namespace tavrel::ui {

// Where a preview shown in a widget of this size goes: scaled as large as it fits, keeping its
// shape, and centred; at 513 x 360 it fills the widget.
QRect previewPlace(QSize widget);

class MenuPreviewWidget : public QWidget, private project::AudioListListener {
    Q_OBJECT
public:
    MenuPreviewWidget(base::Host& host, QWidget* parent = nullptr);
    ~MenuPreviewWidget() override;

    // The list whose first entries are shown; null detaches.
    void setAudioList(project::AudioList* list);
    // Loads a background (reporting a failure through the host) and redraws.
    bool loadBackground(const std::string& path);
    // Takes the settings' font and colour and redraws.
    void setSettings(const menu::MenuSettings& settings);
    void redraw();
    QSize sizeHint() const override;
    // Finds an album's cover as a page background, or nothing (the chosen background stays).
    using CoverSource = std::function<std::optional<menu::PageBackground>(
        const project::Node& album, base::PageShape shape)>;
    void setCoverSource(CoverSource source);

    // The top-left 513 x 360 pixels of the page buffer, as the build page copies them.
    QImage pageCopy() const;
    const menu::MenuPreview& preview() const { return m_preview; }

signals:
    // The page buffer changed (the build page repaints its copy when it wants to).
    void redrawn();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rowsInserted(int, int) override { redraw(); }
    void rowsRemoved(int, int) override { forgetCover(); }
    void rowChanged(int) override { redraw(); }
    void reset() override { forgetCover(); }
    void contentChanged() override { redraw(); }
    void selectionChanged(int) override { redraw(); }

    // The album whose page the preview shows, or null for the disc's first page.
    const project::Node* shownAlbum() const;
    void forgetCover();

    QImage pageImage() const;

    base::Host& m_host;
    project::AudioList* m_list = nullptr;
    menu::MenuSettings m_settings;
    menu::MenuPreview m_preview;
    CoverSource m_coverSource;
    // The cover last looked for: whose, in which shape, and the picture (null: none).
    const project::Node* m_coverAlbum = nullptr;
    base::PageShape m_coverShape = base::PageShape::Standard;
    std::unique_ptr<menu::Image> m_cover;
};

}  // namespace tavrel::ui
