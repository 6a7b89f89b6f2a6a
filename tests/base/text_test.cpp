// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/text.h"

#include <gtest/gtest.h>

using namespace tavrel::base;

TEST(Text, SanitizedTitlesCannotLeaveTheFolder) {
    EXPECT_EQ(sanitizeFileNamePart("../../etc/passwd"), ".._.._etc_passwd");
    EXPECT_EQ(sanitizeFileNamePart(std::string("a\0b", 3)), "a_b");
    EXPECT_EQ(sanitizeFileNamePart("AC/DC \"Live\""), "AC_DC \"Live\"");
}

TEST(Text, FormatText) { EXPECT_EQ(formatText("%02d:%02d", 1, 5), "01:05"); }
