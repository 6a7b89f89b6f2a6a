// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/song_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tavrel::pipeline {
namespace {

TEST(SongTasks, OneThreadRunsEveryTaskInOrderOnTheCallingThread) {
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> order;
    int idles = 0;
    std::atomic<bool> stop{false};
    runSongTasks(
        5, 1,
        [&](int i) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            order.push_back(i);
        },
        [&] { ++idles; }, stop);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(idles, 5);  // after each task
}

TEST(SongTasks, WorkersRunEachTaskOnceAwayFromTheCallingThreadWhichStaysInIdle) {
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<int> runs(40, 0);
    std::atomic<int> onCaller{0};
    std::atomic<int> idleElsewhere{0};
    std::atomic<bool> stop{false};
    runSongTasks(
        40, 6,
        [&](int i) {
            if (std::this_thread::get_id() == caller) ++onCaller;
            std::lock_guard lock(mutex);
            ++runs[static_cast<size_t>(i)];
        },
        [&] {
            if (std::this_thread::get_id() != caller) ++idleElsewhere;
        },
        stop);
    EXPECT_EQ(runs, std::vector<int>(40, 1));
    EXPECT_EQ(onCaller.load(), 0);
    EXPECT_EQ(idleElsewhere.load(), 0);
}

// Later tasks wait (a while at most) for the event, so the workers cannot race past it.
void waitFor(const std::atomic<bool>& event) {
    for (int i = 0; i < 2000 && !event; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(SongTasks, StopAndFailuresKeepFurtherTasksFromStarting) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        std::atomic<bool> stop{false};
        std::atomic<int> started{0};
        runSongTasks(
            100, threads,
            [&](int i) {
                ++started;
                if (i == 2) stop = true;
                if (i > 2) waitFor(stop);
            },
            {}, stop);
        EXPECT_GE(started.load(), 3);
        EXPECT_LE(started.load(), 3 + threads - 1);  // only those already taken

        // Of two failures, the one of the lower-numbered task comes out, after every started
        // task has ended.
        std::atomic<bool> never{false};
        std::atomic<bool> failing{false};
        std::atomic<int> running{0};
        started = 0;
        try {
            runSongTasks(
                100, threads,
                [&](int i) {
                    ++started;
                    ++running;
                    if (i == 1 || i == 3) {
                        if (i == 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        failing = true;
                        --running;
                        throw std::runtime_error("song " + std::to_string(i));
                    }
                    if (i > 3) {
                        waitFor(failing);
                        // Time for the runner to take note of the failure thrown just after.
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
                    --running;
                },
                {}, never);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "song 1");
        }
        EXPECT_EQ(running.load(), 0);
        EXPECT_LT(started.load(), 50);
    }
}

TEST(StepProgress, SongSharesNeverGoBackNorPassTheirDurations) {
    StepProgress step;
    StepProgress::Song a(step, 10.0);
    StepProgress::Song b(step, 0.1);
    a.reach(4.0);
    a.reach(3.0);  // a late, smaller report
    EXPECT_DOUBLE_EQ(step.seconds(), 4.0);
    b.reach(5.0);  // more than the song lasts
    EXPECT_NEAR(step.seconds(), 4.1, 1e-6);
    a.finish();
    b.finish();
    EXPECT_GE(step.seconds(), 10.1);  // at least the sum of the durations: the step ends at 100 %
    EXPECT_NEAR(step.seconds(), 10.1, 1e-5);
    step.reset();
    EXPECT_EQ(step.seconds(), 0.0);
}

}  // namespace
}  // namespace tavrel::pipeline
