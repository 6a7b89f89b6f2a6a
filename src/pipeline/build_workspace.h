// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where one build writes, so that it never loses, overwrites or follows what is not its own:
// a private work folder for the intermediates (a fresh name inside the temporary folder, mode
// 0700), a staging folder beside the destination's VIDEO_TS into which the disc is authored,
// and an advisory lock on the destination folder for as long as the object lives. commit()
// moves the finished disc into place; the destructor removes the work and staging folders with
// whatever is left in them, so a failed or cancelled build leaves no half disc. Leftovers of a
// killed build (folders of these names that no live build holds) go when the next build opens
// its workspace in the same folders. Nothing here throws.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::pipeline {

inline constexpr const char* kWorkFolderPrefix = "tavrel-work-";
inline constexpr const char* kStagingFolderPrefix = ".tavrel-staging-";

class BuildWorkspace {
public:
    // destination and temporary must exist. nullptr and a message naming the folder and the
    // reason when the destination is locked by another build, holds a VIDEO_TS or disc file
    // that is not what it should be (a link, a FIFO), or a folder cannot be created.
    static std::unique_ptr<BuildWorkspace> open(const std::string& destination,
                                                const std::string& temporary, std::string& error);
    ~BuildWorkspace();
    BuildWorkspace(const BuildWorkspace&) = delete;
    BuildWorkspace& operator=(const BuildWorkspace&) = delete;

    const std::string& workFolder() const { return m_work; }        // ends with "/"
    const std::string& stagingFolder() const { return m_staging; }  // ends with "/"

    // Waits until the staged disc is on the disk (fsync of every file), then deletes
    // oldDiscFiles (the earlier disc the user agreed to lose) and moves the staged VIDEO_TS and
    // AUDIO_TS into the destination, never over an existing file. Signals that end the program
    // wait for the deleting and moving. Returns an error text, or nullopt.
    std::optional<std::string> commit(const std::vector<std::string>& oldDiscFiles);

private:
    BuildWorkspace() = default;

    std::string m_destination;  // ends with "/"
    std::string m_work;
    std::string m_staging;
    int m_destinationLock = -1;
    int m_workLock = -1;
    int m_workSlot = -1;
    int m_stagingSlot = -1;
};

// Removes the folders of every workspace still open, with calls that are safe in a signal
// handler; for a signal that ends the program in the middle of a build.
void removeOpenWorkspacesFromSignal();

}  // namespace tavrel::pipeline
