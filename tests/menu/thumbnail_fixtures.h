// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the thumbnail loader tests: a receiver that collects what a list would show, and
// JPEG pictures of one colour made by the ffmpeg command line.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "image_test_util.h"
#include "menu/thumbnail_loader.h"

namespace tavrel::testing {

// What a list would show: the thumbnails since the last "cleared", and how many loads ended.
class CollectingList {
public:
    menu::ThumbnailReceiver receiver() {
        return {[this] {
                    std::lock_guard lock(m_mutex);
                    m_items.clear();
                    ++m_clears;
                },
                [this](menu::Thumbnail t) {
                    std::lock_guard lock(m_mutex);
                    EXPECT_EQ(t.item, int(m_items.size()));
                    m_items.push_back(std::move(t));
                },
                [this](int items) {
                    std::lock_guard lock(m_mutex);
                    EXPECT_EQ(items, int(m_items.size()));
                    ++m_finished;
                }};
    }
    std::vector<menu::Thumbnail> items() {
        std::lock_guard lock(m_mutex);
        return m_items;
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const menu::Thumbnail& t : items()) out.push_back(t.label);
        return out;
    }
    int clears() {
        std::lock_guard lock(m_mutex);
        return m_clears;
    }
    int finished() {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }

private:
    std::mutex m_mutex;
    std::vector<menu::Thumbnail> m_items;
    int m_clears = 0;
    int m_finished = 0;
};

inline void makeJpeg(const std::string& path, int width, int height, const char* colour) {
    ASSERT_TRUE(runFfmpegTool({"-f", "lavfi", "-i",
                               std::string("color=c=") + colour + ":s=" + std::to_string(width) +
                                   "x" + std::to_string(height),
                               "-frames:v", "1", "-q:v", "2", path}));
}

}  // namespace tavrel::testing
