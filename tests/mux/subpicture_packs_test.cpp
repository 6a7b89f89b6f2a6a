// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux/subpicture_packs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mux_fixtures.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

using namespace tavrel::mux;
using namespace tavrel::mux::testing;
using tavrel::testing::LogCapture;
using tavrel::testing::TempFolder;
using tavrel::testing::writeFile;

TEST(SubpicturePacks, KeepsPacksLeavesOutOtherBlocksAndStopsAtTheLimit) {
    LogCapture capture;
    TempFolder folder;
    const std::string packs = subpictureFile(3000);  // two packs
    const std::string junk(tavrel::base::kSectorBytes, '\x47');
    const std::string firstPack = packs.substr(0, tavrel::base::kSectorBytes);
    auto repeat = [](const std::string& block, size_t times) {
        std::string bytes;
        for (size_t i = 0; i < times; ++i) bytes += block;
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        size_t kept;
        size_t leftOut;  // "not a sub-picture pack" warnings
        bool cut;        // "the rest are left out"
    } cases[] = {
        {"junk_between", firstPack + junk + packs.substr(tavrel::base::kSectorBytes), 2, 1, false},
        {"packs_after_junk", repeat(junk, 500) + packs, 0, kMaxSubpicturePacks, true},
        {"exactly_the_limit", junk + repeat(firstPack, kMaxSubpicturePacks - 1),
         kMaxSubpicturePacks - 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        const std::string path = folder.file(c.name);
        writeFile(path, c.bytes);
        const std::vector<Pack> loaded = loadSubpicturePacks(path);
        EXPECT_EQ(loaded.size(), c.kept);
        for (const Pack& pack : loaded)
            EXPECT_TRUE(std::memcmp(pack.data(), packs.data(), tavrel::base::kSectorBytes) == 0 ||
                        std::memcmp(pack.data(), packs.data() + tavrel::base::kSectorBytes,
                                    tavrel::base::kSectorBytes) == 0);
        EXPECT_EQ(capture.count("is not a sub-picture pack; left out"), int(c.leftOut));
        EXPECT_EQ(capture.count("the rest are left out"), c.cut ? 1 : 0) << capture.log();
    }
}
