// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How long the step in progress has left, worked out from how fast its percentage has grown
// since the step began. Both front ends feed it what their progress display shows (caption,
// status, bar) and show the estimate beside it. A step is its caption and its status without
// numbers: a new one, or a percentage that falls back, starts the count again.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavrel::base {

// Nothing is guessed before a step has run this long: its first seconds say little.
inline constexpr int64_t kTimeLeftWarmUpMs = 5000;

// A time left as people say it: seconds to the nearest 5 under a minute, to the nearest 10
// under an hour, minutes above.
struct RoughTime {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};
RoughTime roughTime(int64_t seconds);

// The number before the last "%" of a progress status, if there is one.
std::optional<int> percentInStatus(const std::string& status);

class TimeLeft {
public:
    // Milliseconds of a monotonic clock; tests give a fake one.
    using Clock = std::function<int64_t()>;
    TimeLeft();
    explicit TimeLeft(Clock clock);

    // What the display shows now. The percentage is the last "N%" of the status when it has
    // one (it is newer than the bar), else the bar's.
    void observe(const std::string& caption, const std::string& status, int barPercent);
    // Forgets the step: the display was hidden.
    void reset();
    // Seconds the step has left; none in its first seconds, before it has moved or once done.
    std::optional<int64_t> secondsLeft() const;

private:
    Clock m_clock;
    std::string m_step;
    int m_percent = -1;
    int64_t m_stepStartMs = 0;
    int64_t m_percentReachedMs = 0;  // since the step's start
};

// "about 1 min 20 s left", for the command line; the program words it through its own texts.
std::string timeLeftText(int64_t seconds);

}  // namespace tavrel::base
