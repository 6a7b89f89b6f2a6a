// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/song_tasks.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrel::pipeline {

// Chooses a worker count, runs a step's numbered tasks and adds up the seconds they have done.
// Workers in runSongTasks take indexes from one shared counter, while errors and the count of
// running workers are kept under a mutex. Each Song adds only its increase to the step's atomic
// sum. A machine that does not tell its core count gets one job.
int defaultJobCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

StepProgress::Song::Song(StepProgress& step, double duration)
    : m_step(step),
      // Rounded up, so that the shares of all songs add up to at least the sum of their
      // durations and the step ends at 100 %.
      m_total(duration > 0.0 ? static_cast<int64_t>(std::ceil(std::min(duration, 1e12) * 1e6))
                             : 0) {}

void StepProgress::Song::reach(double seconds) {
    if (!(seconds > 0.0)) return;  // also NaN
    // The cap of 1e12 seconds keeps the product at 1e18, within int64_t. A position past the end
    // counts as the full share: 200 s of a 180 s song gives 180000000.
    add(std::min(static_cast<int64_t>(std::min(seconds, 1e12) * 1e6), m_total));
}

void StepProgress::Song::add(int64_t upTo) {
    // After 3000000, a report of 2000000 adds nothing and one of 5000000 adds 2000000. m_counted
    // is not atomic, so one Song belongs to one thread at a time.
    if (upTo <= m_counted) return;
    m_step.m_microseconds += upTo - m_counted;
    m_counted = upTo;
}

void runSongTasks(int count, int threads, const std::function<void(int index)>& task,
                  const std::function<void()>& idle, const std::atomic<bool>& stop) {
    std::mutex mutex;
    std::condition_variable changed;
    std::exception_ptr firstError;
    int firstErrorIndex = INT_MAX;
    std::atomic<bool> failed{false};
    auto runOne = [&](int index) {
        try {
            task(index);
        } catch (...) {
            std::lock_guard lock(mutex);
            // Tasks already running may fail after the first failure: if 5 fails and then 3, the
            // error of 3 replaces it.
            if (index < firstErrorIndex) {
                firstErrorIndex = index;
                firstError = std::current_exception();
            }
            failed = true;
        }
    };

    if (threads <= 1 || count <= 1) {
        for (int i = 0; i < count && !stop && !failed; ++i) {
            runOne(i);
            if (idle) idle();
        }
    } else {
        std::atomic<int> next{0};
        int working = std::min(threads, count);
        {
            std::vector<std::jthread> workers;
            for (int t = std::min(threads, count); t > 0; --t)
                workers.emplace_back([&] {
                    while (!stop && !failed) {
                        const int index = next++;
                        if (index >= count) break;
                        runOne(index);
                    }
                    std::lock_guard lock(mutex);
                    --working;
                    changed.notify_one();
                });
            std::unique_lock lock(mutex);
            while (working > 0) {
                // The timeout keeps `idle` going while no worker ends; it runs unlocked, so
                // workers can still record errors and finish.
                changed.wait_for(lock, std::chrono::milliseconds(20));
                lock.unlock();
                if (idle) idle();
                lock.lock();
            }
        }
        // The jthreads were joined at the end of the scope above, so this last call sees the work
        // of every task.
        if (idle) idle();
    }
    if (firstError) std::rethrow_exception(firstError);
}

}  // namespace tavrel::pipeline
