// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu/thumbnail_loader.h"

#include <utility>

#include "menu/background_folder.h"
#include "menu/image.h"

namespace tavrel::menu {

namespace {

// Makes a folder's thumbnails on one worker thread and hands them to the receiver's functions.
// load() queues a folder under m_mutex and starts the thread if there is none; run() takes one
// folder at a time and passes it to loadFolder(), which calls makeThumbnail() for each name until
// m_stop is set. The mutex guards the queue and the flags, and is not held while pictures are
// decoded or the receiver is called.
std::string labelOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

FittedSize fitThumbnail(int width, int height, int side) {
    // 400 x 300 in a side of 100 gives 100 x 75. The 64-bit product keeps height * side from
    // overflowing an int.
    if (height < width && width > side) return {side, int(std::int64_t(height) * side / width)};
    if (height >= width && height > side) return {int(std::int64_t(width) * side / height), side};
    return {width, height};
}

bool makeThumbnail(const std::string& path, int side, std::vector<std::uint8_t>& pixels) {
    Image picture;
    if (!picture.loadImageByExtension(path, side)) return false;
    // Must come before the view below, which points into this storage; a failed load leaves pixels
    // as they were.
    pixels.assign(std::size_t(side) * std::size_t(side) * 3, 0xFF);
    const SurfaceView buffer{pixels.data(), side, side, side * 3, false};
    const FittedSize fitted = fitThumbnail(picture.width(), picture.height(), side);
    picture.drawOnBuffer(buffer, side / 2 - fitted.width / 2, side / 2 - fitted.height / 2,
                         fitted.width, fitted.height, 255);
    return true;
}

ThumbnailLoader::ThumbnailLoader(int side, ThumbnailReceiver receiver)
    : m_side(side), m_receiver(std::move(receiver)) {}

ThumbnailLoader::~ThumbnailLoader() {
    {
        std::lock_guard lock(m_mutex);
        m_shutdown = true;
        m_waiting.clear();
        m_stop = true;
    }
    m_wake.notify_all();
    // Joined outside the lock, because run() needs m_mutex to see m_shutdown and leave.
    if (m_thread.joinable()) m_thread.join();
}

void ThumbnailLoader::load(const std::string& folder) {
    {
        std::lock_guard lock(m_mutex);
        // Asking again for the latest folder lets the running load finish; the repeat is queued
        // behind it.
        if (folder != m_folder) m_stop = true;
        m_folder = folder;
        m_waiting.push_back(folder);
        if (!m_thread.joinable()) m_thread = std::thread(&ThumbnailLoader::run, this);
    }
    m_wake.notify_all();
}

void ThumbnailLoader::stop() {
    std::lock_guard lock(m_mutex);
    m_waiting.clear();
    m_stop = true;
}

void ThumbnailLoader::waitUntilIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_running && m_waiting.empty(); });
}

void ThumbnailLoader::run() {
    for (;;) {
        std::string folder;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_shutdown || !m_waiting.empty(); });
            if (m_shutdown) break;
            folder = std::move(m_waiting.front());
            m_waiting.pop_front();
            // Whatever stop was asked for concerned the loads before this one.
            m_stop = false;
            // Set under the same lock as the pop, so waitUntilIdle() cannot find an empty queue
            // and no running load in between.
            m_running = true;
        }
        loadFolder(folder);
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_idle.notify_all();
    }
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_idle.notify_all();
}

void ThumbnailLoader::loadFolder(const std::string& folder) {
    if (m_receiver.cleared) m_receiver.cleared();
    std::vector<std::string> names;
    if (!folder.empty()) names = listBackgroundFolder(folder);
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    int item = 0;
    for (std::size_t position = 0; position < names.size(); ++position) {
        // Tested between files only, so a picture already being decoded is still delivered.
        if (m_stop) break;
        Thumbnail thumbnail;
        thumbnail.path = prefix + names[position];
        // An unreadable file uses up a position but no item: if the second of three fails, the
        // items are 0 and 1 at positions 0 and 2.
        if (!makeThumbnail(thumbnail.path, m_side, thumbnail.pixels)) continue;
        thumbnail.item = item++;
        thumbnail.position = int(position);
        thumbnail.label = labelOf(names[position]);
        thumbnail.size = m_side;
        if (m_receiver.thumbnail) m_receiver.thumbnail(std::move(thumbnail));
    }
    if (m_receiver.finished) m_receiver.finished(item);
}

}  // namespace tavrel::menu
