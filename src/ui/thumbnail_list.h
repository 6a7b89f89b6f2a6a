// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thumbnail list of the menu design page: one square picture per picture file of a folder,
// labelled with the file name without its extension, in the folder's listing order. The
// pictures are made by a menu::ThumbnailLoader off the GUI thread and arrive here through
// queued calls; the loader is stopped and joined before the list goes, so nothing arrives late.
#include <QListWidget>
#include <memory>

#include "menu/thumbnail_loader.h"

namespace tavrel::ui {

class ThumbnailList : public QListWidget {
    Q_OBJECT
public:
    explicit ThumbnailList(QWidget* parent = nullptr);
    ~ThumbnailList() override;

    // The side of the square thumbnails; a folder already shown is loaded again.
    void setThumbnailSize(int side);
    // Starts loading and returns at once.
    void loadFolder(const QString& folder);
    // True from loadFolder until the last load's thumbnails are all in the list.
    bool loading() const { return m_pendingLoads > 0; }

    static constexpr int kPathRole = Qt::UserRole;
    static constexpr int kPositionRole = Qt::UserRole + 1;

signals:
    // A left click on an item, before the list selects it: the file's place among the
    // folder's counted entries and its full path.
    void thumbnailClicked(int position, const QString& path);
    void loaded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeLoader();
    void add(const menu::Thumbnail& thumbnail);

    int m_side = 140;
    QString m_folder;
    int m_pendingLoads = 0;
    int m_generation = 0;
    std::unique_ptr<menu::ThumbnailLoader> m_loader;
};

}  // namespace tavrel::ui
