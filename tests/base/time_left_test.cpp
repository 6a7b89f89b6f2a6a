// SPDX-License-Identifier: GPL-3.0-or-later
// The time-left estimate, driven by a fake clock as a build's progress display would be.
#include "base/time_left.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace tavrel::base;

namespace {

struct FakeClock {
    int64_t now = 1'000'000;
    TimeLeft estimate{[this] { return now; }};

    void at(int64_t msIntoStep, const std::string& caption, const std::string& status) {
        now = 1'000'000 + msIntoStep;
        estimate.observe(caption, status, 0);
    }
};

}  // namespace

// 10 % in 10 s leaves 90 s; it counts down while the next percent is on its way, and a step
// that stalls at 10 % sees no more than what 11 % would leave.
TEST(TimeLeft, ExtrapolatesThePaceOfTheStep) {
    FakeClock clock;
    clock.at(0, "Step 1 of 4", "Converting audio files to LPCM files...0%");
    clock.at(10'000, "Step 1 of 4", "Converting audio files to LPCM files...10%");
    EXPECT_EQ(clock.estimate.secondsLeft(), 90);
    clock.now += 500;
    EXPECT_EQ(clock.estimate.secondsLeft(), 90);  // 89.5 s, to the nearest second
    clock.now += 500;
    EXPECT_EQ(clock.estimate.secondsLeft(), 89);
    clock.now += 60'000;  // 71 s in, still 10 %: as if at 11 %
    EXPECT_EQ(clock.estimate.secondsLeft(), 574);
    clock.at(100'000, "Step 1 of 4", "Converting audio files to LPCM files...100%");
    EXPECT_EQ(clock.estimate.secondsLeft(), std::nullopt);  // done: nothing to guess
}

TEST(TimeLeft, SaysNothingInAStepsFirstSecondsNorBeforeItMoves) {
    FakeClock clock;
    clock.at(0, "Step 2 of 4", "Converting LPCM files to vob files...0%");
    clock.at(2'000, "Step 2 of 4", "Converting LPCM files to vob files...40%");
    EXPECT_EQ(clock.estimate.secondsLeft(), std::nullopt);  // under the warm-up
    clock.now += kTimeLeftWarmUpMs;
    EXPECT_TRUE(clock.estimate.secondsLeft());
    // A new step starts from nothing, whatever its percentage; a caption's number tells one.
    clock.at(20'000, "Step 3 of 4", "Converting LPCM files to vob files...100%");
    clock.now += 10'000;
    EXPECT_EQ(clock.estimate.secondsLeft(), std::nullopt);
    clock.at(30'000, "Step 3 of 4", "Generating DVD movie...50%");
    clock.now += 60'000;
    EXPECT_EQ(clock.estimate.secondsLeft(), std::nullopt);
    clock.estimate.reset();
    EXPECT_EQ(clock.estimate.secondsLeft(), std::nullopt);
}

// The next track of a rip shows the same texts from 0 % again: a new step. A status without a
// number (a burn's) goes by the bar.
TEST(TimeLeft, APercentageThatFallsBackStartsTheStepAgain) {
    FakeClock clock;
    clock.at(0, "Tavrel", "Ripping...0%");
    clock.at(20'000, "Tavrel", "Ripping...80%");
    clock.at(21'000, "Tavrel", "Ripping...2%");
    clock.now += 10'000;
    EXPECT_EQ(clock.estimate.secondsLeft(), std::nullopt);
    clock.now = 0;
    clock.estimate.observe("Step 5 of 5", "Burning...", 0);
    clock.now = 20'000;
    clock.estimate.observe("Step 5 of 5", "Burning...", 25);
    EXPECT_EQ(clock.estimate.secondsLeft(), 60);
}

TEST(TimeLeft, IsWordedRoughly) {
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "about 5 s left"},     {43, "about 45 s left"},  {80, "about 1 min 20 s left"},
        {124, "about 2 min left"}, {3599, "about 1 h left"}, {5000, "about 1 h 23 min left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(timeLeftText(c.seconds), c.text);
    }
}
