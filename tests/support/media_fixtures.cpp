// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/media_fixtures.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "support/process.h"
#include "support/fixture_cache.h"

namespace tavrel::testing {
namespace {

// Makes test media by building ffmpeg command lines around lavfi sources. makeTone and makePicture
// describe the source as text, and this function adds the common options and passes the command to
// runCachedGenerator. A failure is added to the running test and also returned as false.
bool runFfmpeg(std::vector<std::string> arguments, const std::string& extra, const std::string& path) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Split at white space with no regard for quotes, so a single argument cannot contain a space.
    std::istringstream words(extra);
    for (std::string word; words >> word;) argv.push_back(word);
    // Has to stay last: the cache takes the final argument as the output file.
    argv.push_back(path);
    ProcessResult result = runCachedGenerator(argv);
    if (result.exitStatus != 0) {
        ADD_FAILURE() << "ffmpeg could not make " << path << ": " << result.errors;
        return false;
    }
    return true;
}

}  // namespace

bool makeTone(const std::string& path, const ToneOptions& o) {
    std::ostringstream source;
    source << "sine=frequency=" << o.frequency << ":sample_rate=" << o.sampleRate
           << ":duration=" << o.seconds;
    return runFfmpeg({"-f", "lavfi", "-i", source.str(), "-ac", std::to_string(o.channels)},
                     o.codecArguments, path);
}

bool makePicture(const std::string& path, int width, int height) {
    std::ostringstream source;
    source << "testsrc2=size=" << width << "x" << height << ":rate=1";
    // The source has no end of its own, so -frames:v 1 is what stops ffmpeg after one picture.
    return runFfmpeg({"-f", "lavfi", "-i", source.str(), "-frames:v", "1"}, "", path);
}

}  // namespace tavrel::testing
