// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads what media/ wrote back through the ffmpeg and ffprobe command lines: readers we did not
// write, so a test passes only when the output is right for them.
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/fixture_cache.h"

namespace tavrel::testing {

// Decodes the first audio stream to interleaved 16-bit samples; channels and rate 0 keep the
// source's own.
inline std::vector<int16_t> decodeAudio(const std::string& path, int channels = 0, int rate = 0,
                                        const std::string& filter = "") {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v",   "error",
                                     "-i",     path,       "-map", "0:a:0"};
    if (channels) argv.insert(argv.end(), {"-ac", std::to_string(channels)});
    if (rate) argv.insert(argv.end(), {"-ar", std::to_string(rate)});
    if (!filter.empty()) argv.insert(argv.end(), {"-af", filter});
    argv.insert(argv.end(), {"-f", "s16le", "-"});
    ProcessResult result = runProcess(argv);
    std::vector<int16_t> samples(result.output.size() / 2);
    std::memcpy(samples.data(), result.output.data(), samples.size() * 2);
    return samples;
}

// One ffprobe entry of the first audio or video stream ("codec_name", "sample_rate", ...).
inline std::string probeEntry(const std::string& path, const std::string& stream,
                              const std::string& entry) {
    ProcessResult result =
        runProcess({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                    "stream=" + entry, "-of", "default=nw=1:nk=1", path});
    std::string text = result.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Several entries in one run (ffprobe takes a while to start): "codec_name,sample_rate".
inline std::map<std::string, std::string> probeEntries(const std::string& path,
                                                       const std::string& stream,
                                                       const std::string& entries) {
    ProcessResult result =
        runProcess({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                    "stream=" + entries, "-of", "default=nw=1", path});
    std::map<std::string, std::string> values;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// Makes a file with ffmpeg from lavfi sources; arguments go between the inputs and the output.
inline bool makeWithFfmpeg(const std::vector<std::string>& arguments, const std::string& path) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(path);
    return runCachedGenerator(argv).exitStatus == 0;
}

}  // namespace tavrel::testing
