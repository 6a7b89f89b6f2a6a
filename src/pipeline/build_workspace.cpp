// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/build_workspace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/file.h"
#include "base/folders.h"
#include "base/text.h"

namespace tavrel::pipeline {

namespace {

// Paths a signal handler removes: fixed storage, since the handler may not allocate.
constexpr int kSlots = 8;
constexpr size_t kSlotBytes = 4096;
struct Slot {
    std::atomic<bool> used{false};
    char path[kSlotBytes] = {};
};
Slot g_slots[kSlots];

int registerForSignal(const std::string& path) {
    if (path.size() >= kSlotBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (g_slots[i].used.load()) continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].used.store(true);
        return i;
    }
    return -1;
}

void unregisterForSignal(int slot) {
    if (slot >= 0) g_slots[slot].used.store(false);
}

// Async-signal-safe removal of a folder tree, never following a link. Entries are read again
// from the start after each pass, since removing while reading may skip some.
void removeTreeAt(int parent, const char* name, int depth) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    constexpr int kMaxDepth = 4;  // the staging folder holds VIDEO_TS and AUDIO_TS, no deeper
    alignas(8) char buffer[8192];
    for (int pass = 0; pass < 64 && depth < kMaxDepth; ++pass) {
        ::lseek(fd, 0, SEEK_SET);
        bool removed = false;
        for (;;) {
            const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t offset = 0; offset < n;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
                offset += entry->d_reclen;
                const char* entryName = entry->d_name;
                if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) continue;
                if (entry->d_type == DT_DIR)
                    removeTreeAt(fd, entryName, depth + 1);
                else
                    ::unlinkat(fd, entryName, 0);
                removed = true;
            }
        }
        if (!removed) break;
    }
    ::close(fd);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

void removeTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A folder of ours: a real folder (not a link) of this user.
bool ownFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

std::vector<std::string> entriesStartingWith(const std::string& folder, const char* prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (startsWith(name, prefix)) names.push_back(std::move(name));
    }
    return names;
}

// Work folders of builds that died: a live build holds a lock on its own.
void removeDeadWorkFolders(const std::string& temporary) {
    for (const std::string& name : entriesStartingWith(temporary, kWorkFolderPrefix)) {
        const std::string path = temporary + name;
        if (!ownFolder(path)) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) removeTree(path);
        ::close(fd);
    }
}

// Staging folders are only ever written under the destination's lock, which we now hold.
void removeDeadStagingFolders(const std::string& destination) {
    for (const std::string& name : entriesStartingWith(destination, kStagingFolderPrefix)) {
        const std::string path = destination + name;
        if (ownFolder(path)) removeTree(path);
    }
}

bool isDiscFileName(const std::string& name) {
    const std::string lower = lowerCase(name);
    return startsWith(lower, "video_ts.") || startsWith(lower, "vts_");
}

// The disc folders and disc file names must be plain folders and files: the new disc is moved
// in beside them, and nothing may be written through a link or into a FIFO.
std::optional<std::string> checkDiscPlaces(const std::string& destination) {
    for (const char* folder : {"VIDEO_TS", "AUDIO_TS"}) {
        const std::string path = destination + folder;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) continue;
        if (!S_ISDIR(info.st_mode))
            return base::formatText("%s is not a folder (%s); move it away and start again.",
                                    path.c_str(), S_ISLNK(info.st_mode) ? "a link" : "a file");
    }
    const std::string videoTs = destination + "VIDEO_TS/";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(videoTs, ec)) {
        const std::string name = entry.path().filename().string();
        if (!isDiscFileName(name)) continue;
        struct stat info {};
        if (::lstat((videoTs + name).c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            return base::formatText("%s%s is not a regular file; move it away and start again.",
                                    videoTs.c_str(), name.c_str());
    }
    return std::nullopt;
}

constexpr const char* kUnbornWorkFolderPrefix = ".tavrel-new-";
constexpr size_t kUniqueLength = 6;  // mkdtemp's XXXXXX

std::optional<std::string> makePrivateFolder(const std::string& parent, const char* prefix,
                                             std::string& made) {
    std::string pattern = parent + prefix + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return base::formatText("Cannot write in the folder %s: %s", parent.c_str(),
                                std::strerror(errno));
    made = pattern + "/";
    return std::nullopt;
}

// The order files are moved into an existing VIDEO_TS: the information files last, so a disc
// reader never meets the tables before the data they point to.
int moveOrder(const std::string& name) {
    const std::string lower = lowerCase(name);
    if (lower == "video_ts.ifo") return 3;
    if (base::endsWith(lower, ".ifo")) return 2;
    if (base::endsWith(lower, ".bup")) return 1;
    return 0;
}

std::optional<std::string> syncStagedDisc(const std::string& videoTs) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(videoTs, ec)) {
        base::File file = base::File::openForReading(entry.path().string());
        if (!file || !file.sync()) return file.error();
    }
    if (ec) return base::systemErrorText(videoTs, ec.value());
    return base::syncFolder(videoTs);
}

class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &m_previous);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

private:
    sigset_t m_previous;
};

}  // namespace

std::unique_ptr<BuildWorkspace> BuildWorkspace::open(const std::string& destinationFolder,
                                                     const std::string& temporaryFolder,
                                                     std::string& error) {
    std::unique_ptr<BuildWorkspace> space(new BuildWorkspace);
    space->m_destination = base::withTrailingSlash(destinationFolder);
    const std::string temporary = base::withTrailingSlash(temporaryFolder);

    space->m_destinationLock =
        ::open(space->m_destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (space->m_destinationLock < 0) {
        error = base::systemErrorText(space->m_destination, errno);
        return nullptr;
    }
    if (::flock(space->m_destinationLock, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? base::formatText("%s is being written by another build.",
                                                        space->m_destination.c_str())
                                     : base::systemErrorText(space->m_destination, errno);
        return nullptr;
    }
    if (std::optional<std::string> problem = checkDiscPlaces(space->m_destination)) {
        error = *problem;
        return nullptr;
    }
    removeDeadStagingFolders(space->m_destination);
    if (std::optional<std::string> problem =
            makePrivateFolder(space->m_destination, kStagingFolderPrefix, space->m_staging)) {
        error = *problem;
        return nullptr;
    }
    space->m_stagingSlot = registerForSignal(space->m_staging);

    removeDeadWorkFolders(temporary);
    // Made under another name and locked before it takes its own, so another build's look for
    // dead work folders never finds it unlocked.
    std::string unborn;
    if (std::optional<std::string> problem =
            makePrivateFolder(temporary, kUnbornWorkFolderPrefix, unborn)) {
        error = *problem;
        return nullptr;
    }
    unborn.pop_back();
    space->m_workLock = ::open(unborn.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const std::string work =
        temporary + kWorkFolderPrefix + unborn.substr(unborn.size() - kUniqueLength);
    if (space->m_workLock < 0 || ::flock(space->m_workLock, LOCK_EX | LOCK_NB) != 0 ||
        ::renameat2(AT_FDCWD, unborn.c_str(), AT_FDCWD, work.c_str(), RENAME_NOREPLACE) != 0) {
        error = base::systemErrorText(work, errno);
        ::rmdir(unborn.c_str());
        return nullptr;
    }
    space->m_work = work + "/";
    space->m_workSlot = registerForSignal(space->m_work);
    return space;
}

BuildWorkspace::~BuildWorkspace() {
    unregisterForSignal(m_workSlot);
    unregisterForSignal(m_stagingSlot);
    if (!m_work.empty()) removeTree(m_work);
    if (!m_staging.empty()) removeTree(m_staging);
    if (m_workLock >= 0) ::close(m_workLock);
    if (m_destinationLock >= 0) ::close(m_destinationLock);
}

std::optional<std::string> BuildWorkspace::commit(const std::vector<std::string>& oldDiscFiles) {
    const std::string staged = m_staging + "VIDEO_TS";
    // On the disk before the old disc goes, so that a power cut leaves the one or the other
    // whole. Outside the held signals: with a large disc this takes a while.
    if (std::optional<std::string> problem = syncStagedDisc(staged)) return problem;
    const SignalsHeld held;
    for (const std::string& file : oldDiscFiles)
        if (::unlink(file.c_str()) != 0 && errno != ENOENT)
            return base::systemErrorText(file, errno);

    // AUDIO_TS stays empty; one that is there already serves as it is.
    const std::string audioTs = m_destination + "AUDIO_TS";
    auto addAudioTs = [&]() -> std::optional<std::string> {
        if (::mkdir(audioTs.c_str(), 0777) != 0 && errno != EEXIST)
            return base::systemErrorText(audioTs, errno);
        return std::nullopt;
    };

    const std::string target = m_destination + "VIDEO_TS";
    ::rmdir(target.c_str());  // an empty one (the old disc just deleted) gives way whole
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        if (std::optional<std::string> problem = addAudioTs()) return problem;
        return base::syncFolder(m_destination);
    }
    if (errno != EEXIST && errno != ENOTEMPTY) return base::systemErrorText(target, errno);

    // VIDEO_TS holds files of the user's own: the disc files join them one by one.
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(staged, ec))
        names.push_back(entry.path().filename().string());
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return moveOrder(a) < moveOrder(b);
    });
    std::vector<std::string> moved;
    for (const std::string& name : names) {
        const std::string from = staged + "/" + name;
        const std::string to = target + "/" + name;
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            const std::string problem = base::systemErrorText(to, errno);
            // Half a disc is worse than none.
            for (const std::string& done : moved) ::unlink(done.c_str());
            return problem;
        }
        moved.push_back(to);
    }
    if (std::optional<std::string> problem = addAudioTs()) return problem;
    if (std::optional<std::string> problem = base::syncFolder(target)) return problem;
    return base::syncFolder(m_destination);
}

void removeOpenWorkspacesFromSignal() {
    for (Slot& slot : g_slots)
        if (slot.used.load()) removeTreeAt(AT_FDCWD, slot.path, 0);
}

}  // namespace tavrel::pipeline
