// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/thumbnail_list.h"

#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QResizeEvent>

namespace tavrel::ui {

// Shows a folder's pictures in a single column and fills itself while a loader works on another
// thread. The loader's callbacks only queue calls to the list, so the items and counters are
// touched on the GUI thread alone. Each loader has a generation number, and a queued call runs
// only while its number is current. Changing the size therefore replaces the loader and starts the
// folder again.
ThumbnailList::ThumbnailList(QWidget* parent) : QListWidget(parent) {
    setViewMode(QListView::IconMode);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    setIconSize(QSize(m_side, m_side));
    makeLoader();
}

ThumbnailList::~ThumbnailList() {
    // Joins the loader while the list is whole; calls it queued are dropped with the list.
    m_loader.reset();
}

void ThumbnailList::makeLoader() {
    // Calls of an earlier loader still queued carry its generation and are dropped.
    const int generation = ++m_generation;
    // Runs on the loader's side, so it uses only its own copy of the generation; the comparison
    // with m_generation waits until the queued call runs.
    auto later = [this, generation](auto call) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, call] {
                if (generation == m_generation) call();
            },
            Qt::QueuedConnection);
    };
    menu::ThumbnailReceiver receiver;
    receiver.cleared = [this, later] { later([this] { clear(); }); };
    receiver.thumbnail = [this, later](menu::Thumbnail thumbnail) {
        // The queued call gets copied on its way, so it holds a shared pointer and not the pixels
        // themselves.
        auto shared = std::make_shared<const menu::Thumbnail>(std::move(thumbnail));
        later([this, shared] { add(*shared); });
    };
    receiver.finished = [this, later](int) {
        later([this] {
            // Two loads started in a row bring the count to 2, and loaded is emitted when the
            // second finish brings it to 0.
            if (--m_pendingLoads == 0) emit loaded();
        });
    };
    m_loader = std::make_unique<menu::ThumbnailLoader>(m_side, std::move(receiver));
}

void ThumbnailList::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    // One column as wide as the view, so the pictures stand in its middle.
    const int captionHeight = fontMetrics().height() * 2;
    setGridSize(QSize(viewport()->width(), m_side + captionHeight));
}

void ThumbnailList::setThumbnailSize(int side) {
    if (side == m_side) return;
    m_side = side;
    setIconSize(QSize(side, side));
    m_loader.reset();
    // Finishes of the old loader still in the queue will be dropped, so they can no longer count
    // this down.
    m_pendingLoads = 0;
    makeLoader();
    if (!m_folder.isNull()) loadFolder(m_folder);
}

void ThumbnailList::loadFolder(const QString& folder) {
    m_folder = folder;
    ++m_pendingLoads;
    m_loader->load(folder.toStdString());
}

void ThumbnailList::add(const menu::Thumbnail& thumbnail) {
    // The image only borrows the pixels, and the pixmap made from it is the copy that lasts. The
    // line length is given because rows are packed: a side of 150 has 450 bytes a row, where
    // QImage would otherwise assume 452.
    const QImage image(thumbnail.pixels.data(), thumbnail.size, thumbnail.size, thumbnail.size * 3,
                       QImage::Format_BGR888);
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(image)),
                                     QString::fromStdString(thumbnail.label));
    item->setData(kPathRole, QString::fromStdString(thumbnail.path));
    item->setData(kPositionRole, thumbnail.position);
    item->setToolTip(QString::fromStdString(thumbnail.path));
    addItem(item);
}

void ThumbnailList::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        // A click beside the items finds none and emits nothing.
        if (QListWidgetItem* item = itemAt(event->position().toPoint()))
            emit thumbnailClicked(item->data(kPositionRole).toInt(),
                                  item->data(kPathRole).toString());
    }
    QListWidget::mousePressEvent(event);
}

}  // namespace tavrel::ui
