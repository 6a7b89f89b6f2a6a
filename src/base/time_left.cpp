// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/time_left.h"

#include <algorithm>
#include <chrono>

#include "base/text.h"

namespace tavrel::base {
namespace {

// Estimates how long a running step will still take from the captions, status texts and
// percentages it reports. observe recognises the step and notes when its latest percentage was
// reached; secondsLeft turns that into a pace, and timeLeftText words the result coarsely. The
// clock is steady, so setting the system time does not disturb an estimate.
int64_t steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Rounds to the nearest multiple for values from 0 up: with step 5, 12 gives 10 and 13 gives 15.
int64_t roundedTo(int64_t value, int64_t step) { return (value + step / 2) / step * step; }

}  // namespace

std::optional<int> percentInStatus(const std::string& status) {
    const size_t sign = status.rfind('%');
    if (sign == std::string::npos) return std::nullopt;
    size_t begin = sign;
    while (begin > 0 && isDigit(status[begin - 1])) --begin;
    // At most three digits are accepted, which also keeps stoi within range.
    if (begin == sign || sign - begin > 3) return std::nullopt;
    return std::stoi(status.substr(begin, sign - begin));
}

// The unit is chosen before rounding, and the split afterwards carries over: 58 seconds round to
// 60 and come out as 1 min 0 s. From an hour up the seconds are always 0.
RoughTime roughTime(int64_t seconds) {
    seconds = std::max<int64_t>(seconds, 0);
    if (seconds < 60)
        seconds = std::max<int64_t>(roundedTo(seconds, 5), 5);
    else if (seconds < 3600)
        seconds = roundedTo(seconds, 10);
    else
        seconds = roundedTo(seconds, 60);
    return {static_cast<int>(seconds / 3600), static_cast<int>(seconds % 3600 / 60),
            static_cast<int>(seconds % 60)};
}

TimeLeft::TimeLeft() : TimeLeft(steadyMilliseconds) {}

TimeLeft::TimeLeft(Clock clock) : m_clock(std::move(clock)) {}

void TimeLeft::observe(const std::string& caption, const std::string& status, int barPercent) {
    // Without its digits, a status counting from "45%" to "46%" still names the same step.
    std::string numberless = status;
    std::erase_if(numberless, isDigit);
    // The caption keeps its numbers: they tell "Step 1 of 4" from "Step 2 of 4".
    std::string step = caption + "\n" + numberless;
    const int percent = std::clamp(percentInStatus(status).value_or(barPercent), 0, 100);
    const int64_t now = m_clock();
    // A percentage that falls also means a new start, even under the same texts.
    if (step != m_step || percent < m_percent) {
        m_step = std::move(step);
        m_percent = percent;
        m_stepStartMs = now;
        // Zero means no pace is known yet: the percentage a step begins with says nothing about
        // its speed, so secondsLeft waits for the first rise.
        m_percentReachedMs = 0;
    } else if (percent > m_percent) {
        m_percent = percent;
        m_percentReachedMs = now - m_stepStartMs;
    }
}

// The next observe always starts a new step, because its text holds at least a line break and so
// differs from the empty one.
void TimeLeft::reset() {
    m_step.clear();
    m_percent = -1;
}

std::optional<int64_t> TimeLeft::secondsLeft() const {
    // Past this check both the pace and done are above zero, so the division below is sound.
    if (m_percent <= 0 || m_percent >= 100 || m_percentReachedMs <= 0) return std::nullopt;
    const double elapsed = static_cast<double>(m_clock() - m_stepStartMs);
    if (elapsed < kTimeLeftWarmUpMs) return std::nullopt;
    // Between two whole percentages the step goes on at the pace it had, but never past the
    // next one: a step that stalls sees its estimate grow rather than run out.
    const double pace = m_percent / static_cast<double>(m_percentReachedMs);
    const double done = std::min(pace * elapsed, m_percent + 1.0);
    // If 25% was reached after 50 s, then at 52 s done is 26 and 148 s are left. Stalled until 78
    // s, done stays at 26 and the estimate grows to 222 s.
    return static_cast<int64_t>(elapsed * (100.0 - done) / done / 1000.0 + 0.5);
}

// Parts that are zero are left out: 95 gives "about 1 min 40 s left", and 3600 gives "about 1 h
// left".
std::string timeLeftText(int64_t seconds) {
    const RoughTime time = roughTime(seconds);
    if (time.hours > 0)
        return time.minutes > 0 ? formatText("about %d h %d min left", time.hours, time.minutes)
                                : formatText("about %d h left", time.hours);
    if (time.minutes > 0)
        return time.seconds > 0 ? formatText("about %d min %d s left", time.minutes, time.seconds)
                                : formatText("about %d min left", time.minutes);
    return formatText("about %d s left", time.seconds);
}

}  // namespace tavrel::base
