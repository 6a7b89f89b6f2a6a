// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tavrel::testing {

// Starts a program with fork and exec and gathers its stdout and stderr until both are closed,
// then reaps it. This short form uses default options and keeps just the ProcessResult part of the
// outcome. The full form prepares the streams and environment, forks, and runs a poll loop that
// also handles the time limit and the signal sent when a text appears.
ProcessResult runProcess(const std::vector<std::string>& argv) { return runProcess(argv, {}); }

ProcessOutcome runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    ProcessOutcome result;
    int out[2], err[2];
    if (argv.empty() || pipe(out) != 0) return result;
    // openpty fills err like pipe does, the side to read first and the side to write second, so
    // the rest of the code treats both alike.
    if (options.stderrOnTerminal ? openpty(&err[0], &err[1], nullptr, nullptr, nullptr) != 0
                                 : pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    // Made before the fork: the child may only exec.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        const std::string name = text.substr(0, text.find('='));
        bool changed = false;
        // An inherited variable that is to change is dropped here and added again below only if it
        // has a value; this is how a name without one gets unset.
        for (const auto& change : options.environment) changed = changed || change.first == name;
        if (!changed) variables.push_back(text);
    }
    for (const auto& [name, value] : options.environment)
        if (value) variables.push_back(name + "=" + *value);
    std::vector<char*> environment;
    // These pointers lead into the strings of variables, which must not change or go away before
    // the exec.
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        if (options.fileSizeLimit > 0) {
            // Ignored signals stay ignored across exec, so the write fails instead.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // The program is looked up in the PATH of the calling process; a PATH set in
        // options.environment reaches the program but does not affect this search.
        execvpe(args[0], args.data(), environment.data());
        // Reached only if exec failed; the caller then sees exit status 127. _exit skips the exit
        // handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // While the parent held the write ends open, its reads would never see the end of the streams.
    close(out[1]);
    close(err[1]);
    if (pid > 0 && options.started) options.started(pid);
    auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errors};
    int open = 2;
    while (open > 0) {
        int wait = -1;
        if (options.timeoutSeconds > 0) {
            const double left = options.timeoutSeconds - elapsed();
            if (left <= 0) {
                kill(pid, SIGKILL);
                result.timedOut = true;
                break;
            }
            // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning with a wait of 0.
            wait = static_cast<int>(left * 1000) + 1;
        }
        const int ready = poll(fds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // A pseudo-terminal whose other side has closed reads as EIO.
                close(fds[i].fd);
                // poll passes over negative descriptors, so the other stream can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
        // Searches all of stderr so far, so a text split over two reads is found as well.
        // signalSent keeps later output from setting it off again.
        if (options.signal && !result.signalSent && !options.signalWhenSeen.empty() &&
            result.errors.find(options.signalWhenSeen) != std::string::npos) {
            for (int k = 0; k < options.signalCount; ++k) {
                if (k > 0) usleep(50000);
                kill(pid, options.signal);
            }
            result.signalSent = true;
        }
    }
    for (int i = 0; i < 2; ++i)
        if (fds[i].fd >= 0) close(fds[i].fd);
    int status = 0;
    // A program ended by a signal keeps exitStatus -1. waitpid also runs after a timeout, so the
    // killed child does not stay behind as a zombie.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && !result.timedOut)
        result.exitStatus = WEXITSTATUS(status);
    result.seconds = elapsed();
    return result;
}

}  // namespace tavrel::testing
