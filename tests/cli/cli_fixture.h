// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the built tavrel-cli as a user would, with a config folder of its own (the user's
// option.ini must not change what a command does) and a work folder for inputs and outputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/media_fixtures.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace tavrel::testing {

class CliTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("TAVREL_CONFIG_DIR", m_config.path().c_str(), 1); }
    ProcessResult cli(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), TAVREL_CLI_PATH);
        return runProcess(arguments);
    }
    ProcessOutcome cli(std::vector<std::string> arguments, const ProcessOptions& options) {
        arguments.insert(arguments.begin(), TAVREL_CLI_PATH);
        return runProcess(arguments, options);
    }
    // A build into out/ with tmp/ for the intermediates.
    std::vector<std::string> build(std::vector<std::string> inputs) {
        std::vector<std::string> arguments = {"build", "--output", out(), "--temp", tmp()};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        return arguments;
    }
    std::string out() const { return m_work.file("out/"); }
    std::string tmp() const { return m_work.file("tmp/"); }
    std::string tone(const std::string& name, double seconds = 0.5) {
        const std::string path = m_work.file(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ToneOptions options;
        options.seconds = seconds;
        EXPECT_TRUE(makeTone(path, options));
        return path;
    }
    TempFolder m_config;
    TempFolder m_work;
};

// A project file: per album the paths of its songs, each song `seconds` long.
inline std::string projectText(const std::vector<std::vector<std::string>>& albums,
                               double seconds) {
    std::string title = "[Title]\n0=Audio DVD\n", path = "[Path]\n", time = "[Time]\n",
                duration = "[Duration]\n";
    for (size_t a = 0; a < albums.size(); ++a) {
        title += std::to_string(a + 1) + "=Album " + std::to_string(a + 1) + "\n";
        for (size_t s = 0; s < albums[a].size(); ++s) {
            const std::string key = std::to_string(a + 1) + "-" + std::to_string(s + 1);
            title += key + "=song" + std::to_string(s + 1) + "\n";
            path += key + "=" + albums[a][s] + "\n";
            time += key + "=00:00:01\n";
            duration += key + "=" + std::to_string(seconds) + "\n";
        }
    }
    return title + path + time + duration;
}

// `albums` albums of `songs` songs, every song the same file.
inline std::string projectText(int albums, int songs, const std::string& song, double seconds) {
    return projectText(std::vector<std::vector<std::string>>(
                           size_t(albums), std::vector<std::string>(size_t(songs), song)),
                       seconds);
}

inline ProcessOptions timeLimit(double seconds) {
    ProcessOptions options;
    options.timeoutSeconds = seconds;
    return options;
}

// Names in a folder that a build may have left: its private work and staging folders.
inline std::vector<std::string> buildLeftovers(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.find("tavrel-") != std::string::npos) found.push_back(name);
    }
    return found;
}

}  // namespace tavrel::testing
