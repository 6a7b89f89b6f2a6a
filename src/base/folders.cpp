// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tavrel::base {
namespace {

// Works out where the program reads its data and keeps its settings and temporary files, and
// creates folders on request. Each location is tried in a fixed order: an environment variable
// first, then a place derived from the home folder or the running program. An unset variable and
// an empty one count the same, since both come back from here as empty text. MadeFolders stands
// apart: it records which folders its create call brought into being and removes the empty ones
// when it is destroyed.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Empty when the link cannot be read; dataFolder then skips the installed location.
std::string programFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

// Empty text stays empty because a lone "/" would name the root folder.
std::string withTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool createFolders(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // create_directories reports false for a folder that already existed, so the answer comes from
    // looking at the result instead.
    return std::filesystem::is_directory(folder, ec);
}

std::string homeFolder() {
    std::string home = environment("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir ? pw->pw_dir : "";
    }
    return withTrailingSlash(home.empty() ? std::string("/tmp") : home);
}

std::string dataFolder() {
    std::string fromEnv = environment("TAVREL_DATA_DIR");
    if (!fromEnv.empty()) return withTrailingSlash(fromEnv);
    std::string program = programFolder();
    std::error_code ec;
    if (!program.empty()) {
        // A program in /usr/bin looks in /usr/share/tavrel; weakly_canonical then takes the ".."
        // out of the returned text.
        auto installed = std::filesystem::path(program) / ".." / "share" / "tavrel";
        if (std::filesystem::is_directory(installed, ec))
            return withTrailingSlash(std::filesystem::weakly_canonical(installed, ec).string());
    }
    return withTrailingSlash(TAVREL_SOURCE_RES_DIR);
}

std::string configFolder() {
    std::string folder = environment("TAVREL_CONFIG_DIR");
    if (folder.empty()) {
        std::string xdg = environment("XDG_CONFIG_HOME");
        // homeFolder() already ends with "/", so ".config" is appended directly.
        folder = (xdg.empty() ? homeFolder() + ".config" : xdg) + "/tavrel";
    }
    return withTrailingSlash(folder);
}

std::string defaultTemporaryFolder() {
    // The base directory specification ignores a relative path.
    std::string cache = environment("XDG_CACHE_HOME");
    if (cache.empty() || cache.front() != '/') cache = homeFolder() + ".cache";
    return withTrailingSlash(cache) + "tavrel/";
}

// Goes from the innermost folder outwards: a parent can only be removed once its child is gone.
MadeFolders::~MadeFolders() {
    // rmdir takes only an empty folder, and never follows a link.
    for (auto folder = m_made.rbegin(); folder != m_made.rend(); ++folder) ::rmdir(folder->c_str());
}

bool MadeFolders::create(const std::string& folder) {
    std::vector<std::string> missing;
    std::error_code ec;
    // Climbs from the wanted folder to the nearest existing one. With only /a present, "/a/b/c"
    // collects /a/b and /a/b/c, outermost first.
    for (std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
         !path.empty() && !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
         path = path.parent_path()) {
        // A trailing "/" gives a path without a file name; skipping it keeps the same folder from
        // being listed twice.
        if (path.has_filename()) missing.insert(missing.begin(), path.string());
        // The parent of the root is the root itself, so the climb would not end without this.
        if (path == path.root_path()) break;
    }
    const bool made = createFolders(folder);
    // Runs even when creation failed halfway, so the folders that did get made are still removed
    // later.
    for (const std::string& path : missing)
        if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec)))
            m_made.push_back(path);
    return made;
}

}  // namespace tavrel::base
