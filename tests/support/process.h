// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a program (no shell) and collects what it prints, for tests that drive tavrel-cli, ffmpeg
// or ffprobe.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::testing {

struct ProcessResult {
    int exitStatus = -1;  // -1 when the program could not be run or was killed
    std::string output;   // stdout
    std::string errors;   // stderr
};

ProcessResult runProcess(const std::vector<std::string>& argv);

struct ProcessOptions {
    double timeoutSeconds = 0.0;    // > 0: killed after this long; exitStatus is -1 then
    bool stderrOnTerminal = false;  // stderr on a pseudo-terminal instead of a pipe
    // Once stderr holds this text, `signal` is sent (`signalCount` times, 50 ms apart).
    std::string signalWhenSeen;
    int signal = 0;
    int signalCount = 1;
    // > 0: no file the program writes may grow past this many bytes (writes fail with EFBIG,
    // as on a full disc).
    long fileSizeLimit = 0;
    // Told the program's process id as soon as it runs (to signal it from a test).
    std::function<void(int pid)> started;
    // Changes to the program's environment: a name with a value sets it, without one unsets it.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

struct ProcessOutcome : ProcessResult {
    bool timedOut = false;
    bool signalSent = false;
    double seconds = 0.0;  // how long the program ran
};

ProcessOutcome runProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

}  // namespace tavrel::testing
