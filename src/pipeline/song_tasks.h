#pragma once
// Runs the numbered tasks of a build step (one per song) on a fixed number of threads, taking
// them in index order. With one thread the tasks run on the calling thread one after another,
// which is exactly the order of a build without workers; with more, on worker threads while the
// calling thread stays in `idle`, called every few milliseconds and at the end, so that whatever
// talks to the user stays on the calling thread. Once `stop` is set no further task starts.
// After every started task has ended, the exception of the lowest-numbered failed task is
// rethrown; a failure also keeps further tasks from starting.
#include <atomic>
#include <functional>

namespace tavrel::pipeline {

// The worker count a build uses when the settings leave it to the machine: one per core.
int defaultJobCount();

void runSongTasks(int count, int threads, const std::function<void(int index)>& task,
                  const std::function<void()>& idle, const std::atomic<bool>& stop);

}  // namespace tavrel::pipeline
