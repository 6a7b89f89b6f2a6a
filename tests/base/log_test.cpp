#include "base/log.h"

#include <gtest/gtest.h>

#include "base/fatal_error.h"

namespace {
std::string g_captured;
void capture(const std::string& text) { g_captured += text; }
}  // namespace

using namespace tavrel::base;

TEST(Log, FormatsCutsAndThrowsOnFatal) {
    g_captured.clear();
    setLogSink(capture);
    logMessage(LogLevel::Warning, "WARN: %s %d\n", "value", 7);
    EXPECT_EQ(g_captured, "WARN: value 7\n");

    g_captured.clear();
    logMessage(LogLevel::Error, "%s", std::string(5000, 'a').c_str());
    EXPECT_EQ(g_captured.size(), 1023u);

    g_captured.clear();
    try {
        fatal("ERR:  Limit of up to %d buttons\n", 36);
        FAIL() << "fatal returned";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "ERR:  Limit of up to 36 buttons");
    }
    EXPECT_EQ(g_captured, "ERR:  Limit of up to 36 buttons\n");
    setLogSink(nullptr);
}
