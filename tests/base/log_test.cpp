// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/fatal_error.h"

using namespace tavrel::base;

// Catches log output through ScopedLogSink to check its formatting, its length limit and what
// fatal() throws, then how sinks nest and how messages from several threads arrive. A sink
// receives messages only while its object lives and no inner one has taken over, so each test
// creates its sink before it logs.
TEST(Log, FormatsCutsAndThrowsOnFatal) {
    std::string captured;
    const ScopedLogSink sink([&](const std::string& text) { captured += text; });
    logMessage(LogLevel::Warning, "WARN: %s %d\n", "value", 7);
    EXPECT_EQ(captured, "WARN: value 7\n");

    captured.clear();
    logMessage(LogLevel::Error, "%s", std::string(5000, 'a').c_str());
    // The sink gets the first 1023 of the 5000 characters.
    EXPECT_EQ(captured.size(), 1023u);

    captured.clear();
    try {
        fatal("ERR:  Limit of up to %d buttons\n", 36);
        FAIL() << "fatal returned";
    } catch (const FatalError& e) {
        // The exception's text has lost the final newline, while the sink still receives it.
        EXPECT_STREQ(e.what(), "ERR:  Limit of up to 36 buttons");
    }
    EXPECT_EQ(captured, "ERR:  Limit of up to 36 buttons\n");
}

TEST(Log, SinksNestAndTheOuterOneComesBack) {
    std::string outer, inner;
    const ScopedLogSink outerSink([&](const std::string& text) { outer += text; });
    logMessage(LogLevel::Warning, "WARN: one\n");
    {
        const ScopedLogSink innerSink([&](const std::string& text) { inner += text; });
        logMessage(LogLevel::Warning, "WARN: two\n");
    }
    logMessage(LogLevel::Warning, "WARN: three\n");
    EXPECT_EQ(outer, "WARN: one\nWARN: three\n");
    EXPECT_EQ(inner, "WARN: two\n");
}

TEST(Log, MessagesFromSeveralThreadsArriveWholeAndOneAtATime) {
    constexpr int kThreads = 8;
    constexpr int kMessages = 500;
    std::vector<std::string> received;  // no lock of its own: the log calls one at a time
    const ScopedLogSink sink([&](const std::string& text) { received.push_back(text); });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kMessages; ++i)
                logMessage(LogLevel::Warning, "WARN: thread %d message %d\n", t, i);
        });
    // Joining first makes it sound to read received without a lock, and keeps the sink alive until
    // the last message is in.
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(received.size(), std::size_t(kThreads * kMessages));
    // Holds the number each thread's next message must carry. Threads may interleave freely, but a
    // lost, repeated or reordered message breaks its own thread's count.
    std::vector<int> next(kThreads, 0);
    for (const std::string& text : received) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(text.c_str(), "WARN: thread %d message %d\n", &t, &i), 2) << text;
        ASSERT_TRUE(t >= 0 && t < kThreads);
        EXPECT_EQ(i, next[t]++) << "each thread's messages keep their order";
    }
}
