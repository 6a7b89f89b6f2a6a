// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thumbnail loader: makes the square thumbnails of a background folder's pictures on a
// thread of its own, one folder at a time. A load asked for while another runs waits for it
// (and makes it stop early when the folder differs); stop() drops what is running or waiting.
// Results go to the receiver's functions ON THE LOADER THREAD, in order; the receiver carries
// them to its own thread. The destructor stops and joins, so once it returns the receiver is
// never called again. Sizes in pixels; nothing here throws except std::bad_alloc and
// std::system_error when no thread can be started.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavrel::menu {

struct Thumbnail {
    int item = 0;       // 0-based among the thumbnails of this load
    int position = 0;   // the file's place among listBackgroundFolder's entries
    std::string path;   // folder, "/" and name
    std::string label;  // the name without its extension (the text from its last ".")
    int size = 0;       // side of the square
    std::vector<std::uint8_t> pixels;  // size x size, blue, green, red, rows top-down
};

struct ThumbnailReceiver {
    std::function<void()> cleared;             // a load began: empty the list
    std::function<void(Thumbnail)> thumbnail;  // one more item, in item order
    std::function<void(int items)> finished;   // the load ended (stopped or complete)
};

// The picture's size inside a side x side cell: the aspect ratio kept, never enlarged.
struct FittedSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const FittedSize&, const FittedSize&) = default;
};
FittedSize fitThumbnail(int width, int height, int side);

// A thumbnail of the picture at path: white, with the picture fitted and centred; nothing
// when the file is not a picture the image services can load.
bool makeThumbnail(const std::string& path, int side, std::vector<std::uint8_t>& pixels);

class ThumbnailLoader {
public:
    ThumbnailLoader(int side, ThumbnailReceiver receiver);
    ~ThumbnailLoader();
    ThumbnailLoader(const ThumbnailLoader&) = delete;
    ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

    // Returns at once; the folder is loaded after any load still running or waiting.
    void load(const std::string& folder);
    // The running load ends before its next file; waiting loads are dropped.
    void stop();
    // Blocks until no load runs or waits (for callers that must know the list is complete).
    void waitUntilIdle();

private:
    void run();
    void loadFolder(const std::string& folder);

    const int m_side;
    const ThumbnailReceiver m_receiver;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::string> m_waiting;
    std::string m_folder;  // the folder asked for last
    bool m_running = false;
    bool m_shutdown = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;  // started by the first load
};

}  // namespace tavrel::menu
