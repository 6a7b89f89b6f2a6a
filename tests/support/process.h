#pragma once
// Runs a program (no shell) and collects what it prints, for tests that drive tavrel-cli, ffmpeg
// or ffprobe.
#include <functional>
#include <string>
#include <vector>

namespace tavrel::testing {

struct ProcessResult {
    int exitStatus = -1;  // -1 when the program could not be run or was killed
    std::string output;   // stdout
    std::string errors;   // stderr
};

// started, when given, is told the program's process id as soon as it runs (to signal it).
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::function<void(int pid)>& started = {});

}  // namespace tavrel::testing
