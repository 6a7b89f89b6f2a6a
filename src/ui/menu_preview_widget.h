// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu preview on the menu design page: paints the preview's page buffer (513 x 360 inside
// a light grey cross-hatch) and redraws it whenever the audio list or the settings change. It
// listens to the audio list given to it, which must outlive it or be detached first.
// Messages ("Can not load file ...") go through the host, which must outlive the widget.
#include <QImage>
#include <QWidget>

#include "base/host.h"
#include "menu/menu_preview.h"
#include "menu/menu_settings.h"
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
    void rowsRemoved(int, int) override { redraw(); }
    void rowChanged(int) override { redraw(); }
    void reset() override { redraw(); }
    void contentChanged() override { redraw(); }

    QImage pageImage() const;

    base::Host& m_host;
    project::AudioList* m_list = nullptr;
    menu::MenuSettings m_settings;
    menu::MenuPreview m_preview;
};

}  // namespace tavrel::ui
