// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Generated test media made once per build tree. gtest_discover_tests runs every test in a
// process of its own, so a fixture made in SetUpTestSuite would otherwise be encoded again for
// each test; this cache keeps the file the first run made and copies it for the others.
#include <string>
#include <vector>

#include "support/process.h"

namespace tavrel::testing {

// Runs argv, an ffmpeg command whose last argument is its output file and whose inputs are
// generated (lavfi sources, no input files), unless an identical command ran before in this
// build tree; then copies the kept result to the output. Parallel tests wait for one another.
ProcessResult runCachedGenerator(std::vector<std::string> argv);

}  // namespace tavrel::testing
