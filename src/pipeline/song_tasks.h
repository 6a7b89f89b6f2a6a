// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the numbered tasks of a build step (one per song) on a fixed number of threads, taking
// them in index order. With one thread the tasks run on the calling thread one after another,
// which is exactly the order of a build without workers; with more, on worker threads while the
// calling thread stays in `idle`, called every few milliseconds and at the end, so that whatever
// talks to the user stays on the calling thread. Once `stop` is set no further task starts.
// After every started task has ended, the exception of the lowest-numbered failed task is
// rethrown; a failure also keeps further tasks from starting.
#include <atomic>
#include <cstdint>
#include <functional>

namespace tavrel::pipeline {

// The worker count a build uses when the settings leave it to the machine: one per core.
int defaultJobCount();

// Seconds done across the workers of a step, for its percentages: each song adds its share as
// it goes, so the sum never goes back.
class StepProgress {
public:
    double seconds() const { return static_cast<double>(m_microseconds.load()) / 1e6; }
    void reset() { m_microseconds = 0; }

    // One song's part, at most its duration.
    class Song {
    public:
        Song(StepProgress& step, double duration);
        void reach(double seconds);  // seconds of the song done so far
        void finish() { add(m_total); }

    private:
        void add(int64_t upTo);

        StepProgress& m_step;
        int64_t m_total;        // microseconds
        int64_t m_counted = 0;  // microseconds already added
    };

private:
    std::atomic<int64_t> m_microseconds{0};
};

void runSongTasks(int count, int threads, const std::function<void(int index)>& task,
                  const std::function<void()>& idle, const std::atomic<bool>& stop);

}  // namespace tavrel::pipeline
