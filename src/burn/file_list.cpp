// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/file_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <optional>

#include "base/text.h"
#include "burn/disc_fields.h"
#include "burn/replacement_file.h"

namespace tavrel::burn {
namespace {

// Turns a folder into the ordered list of DVD-Video files to burn, each already open.
// listDiscFolder tries the folder itself and then the VIDEO_TS inside it; for each try
// BuildFileList walks the expected names and has a Lister open, check and append them. The first
// failure ends the walk, with its reason in the list's result and message. The list owns the
// descriptors: moving it hands them over, and destroying or overwriting it closes them.
constexpr int kMaxTitlesets = 99;
constexpr int kMaxTitleParts = 9;

std::string upperCase(std::string text) {
    // toupper accepts only unsigned char values and EOF; a plain char may be negative for bytes
    // above 127.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The folder's entries by upper-case name; an upper-case entry wins over other spellings.
std::map<std::string, std::string> entriesByUpperName(const std::string& folder) {
    std::map<std::string, std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be read looks like an empty one, so the first required file is then
    // reported missing.
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::string upper = upperCase(name);
        auto [at, inserted] = names.emplace(upper, name);
        // Entries come in no fixed order, so the upper-case one must be able to displace an
        // earlier spelling. Between two other spellings the first one read stays.
        if (!inserted && name == upper) at->second = name;
    }
    ::closedir(dir);
    return names;
}

// Why an entry that is there is not burned: only regular files are.
std::string notRegularText(const std::string& path) {
    struct stat info {};
    // Empty for a regular file too, for example one that could not be opened: the message then
    // ends after the path.
    if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
    return base::formatText(" (it is %s; only regular files are burned)",
                            fileKindText(info.st_mode));
}

class Lister {
public:
    explicit Lister(const std::string& folder)
        : m_folder(folder), m_names(entriesByUpperName(folder)) {}

    bool exists(const std::string& upperName) const { return m_names.count(upperName) != 0; }

    // The path the messages name: the folder's own spelling when it has the file.
    std::string pathOf(const std::string& upperName) const {
        // A missing file has no spelling of its own, so the message shows the expected upper-case
        // name.
        const auto at = m_names.find(upperName);
        return m_folder + (at != m_names.end() ? at->second : upperName);
    }

    // Opens the file and adds it; false with the list's result and message set on failure.
    bool add(const std::string& upperName, BurnFileList& list) {
        const std::string path = pathOf(upperName);
        // O_NOFOLLOW: a link would put its target, any file of the system, on the disc.
        // O_NONBLOCK: a named pipe in the folder would otherwise hold the open until a writer
        // comes; reads of a regular file do not see the flag.
        const int fd = exists(upperName)
                           ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)
                           : -1;
        struct stat info {};
        // The type is taken from the open descriptor, not the path, so it belongs to the very file
        // that will be read even if the name changes hands meanwhile.
        if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            if (fd >= 0) ::close(fd);
            list.result = FileListResult::MissingFile;
            list.message = "Could not find file " + path + notRegularText(path);
            return false;
        }
        const auto size = static_cast<std::uint64_t>(info.st_size);
        // Added before the size checks: from here the list owns the descriptor and closes it even
        // when the file is refused.
        list.files.push_back({upperName, path, size, fd});
        if (size > kMaxImageFileBytes) {
            list.result = FileListResult::TooLarge;
            list.message = base::formatText(
                "File %s is larger than a DVD-Video file may be (1 GB).", path.c_str());
            return false;
        }
        list.blocks += static_cast<std::int64_t>(size / base::kSectorBytes);
        // blocks is a running total, so the walk stops at the file that crosses the limit and
        // opens no more.
        if (list.blocks > kMaxDiscBlocks) {
            list.result = FileListResult::TooLarge;
            list.message = "DVD source is too large to fit on one disc.";
            return false;
        }
        return true;
    }

private:
    std::string m_folder;
    std::map<std::string, std::string> m_names;
};

}  // namespace

BurnFileList::~BurnFileList() { closeAll(); }

BurnFileList::BurnFileList(BurnFileList&& other) noexcept
    : result(other.result),
      message(std::move(other.message)),
      blocks(other.blocks),
      files(std::move(other.files)) {
    // Leaves the moved-from list nothing to close; otherwise its destructor could close
    // descriptors this one now owns.
    other.files.clear();
}

BurnFileList& BurnFileList::operator=(BurnFileList&& other) noexcept {
    // Assigning a list to itself would otherwise close its own files.
    if (this != &other) {
        closeAll();
        result = other.result;
        message = std::move(other.message);
        blocks = other.blocks;
        files = std::move(other.files);
        other.files.clear();
    }
    return *this;
}

void BurnFileList::closeAll() {
    for (const ImageInput& file : files)
        if (file.fd >= 0) ::close(file.fd);
    files.clear();
}

BurnFileList BuildFileList(const std::string& folder) {
    BurnFileList list;
    Lister lister(folder);
    // The order of these calls is the order of the list. The IFO and BUP are required, the menu
    // VOB is taken when present.
    if (!lister.add("VIDEO_TS.IFO", list)) return list;
    if (lister.exists("VIDEO_TS.VOB") && !lister.add("VIDEO_TS.VOB", list)) return list;
    if (!lister.add("VIDEO_TS.BUP", list)) return list;
    for (int n = 1; n <= kMaxTitlesets; ++n) {
        const std::string base = base::formatText("VTS_%02d_", n);
        // Title sets are expected without gaps: with VTS_01 and VTS_03 in the folder, the walk
        // ends at 02 and lists only the first.
        if (!lister.exists(base + "0.IFO")) break;
        if (!lister.add(base + "0.IFO", list)) return list;
        if (lister.exists(base + "0.VOB") && !lister.add(base + "0.VOB", list)) return list;
        // Part 1 is required; parts 2 to 9 follow until the first one missing.
        if (!lister.add(base + "1.VOB", list)) return list;
        for (int part = 2;
             part <= kMaxTitleParts && lister.exists(base + std::to_string(part) + ".VOB"); ++part)
            if (!lister.add(base + std::to_string(part) + ".VOB", list)) return list;
        if (!lister.exists(base + "0.BUP")) break;
        if (!lister.add(base + "0.BUP", list)) return list;
    }
    return list;
}

bool listsFile(const BurnFileList& list, const std::string& path) {
    struct stat target {};
    // stat follows links, so a link to a source file is matched as well. A path that leads to
    // nothing cannot be one of the sources.
    if (::stat(path.c_str(), &target) != 0) return false;
    for (const ImageInput& file : list.files) {
        struct stat source {};
        // Device and inode together identify a file however its path is spelled.
        if (::fstat(file.fd, &source) == 0 && source.st_dev == target.st_dev &&
            source.st_ino == target.st_ino)
            return true;
    }
    return false;
}

BurnFileList listDiscFolder(const std::string& folder, std::string* listedFolder) {
    std::string listed = folder;
    BurnFileList list = BuildFileList(listed);
    // Only a missing file leads to the second try; a folder that is too large keeps its own
    // message.
    if (list.result == FileListResult::MissingFile) {
        listed = folder + "VIDEO_TS/";
        // The assignment closes what the first try had opened. If this try fails too, the message
        // names the path inside VIDEO_TS/.
        list = BuildFileList(listed);
    }
    if (listedFolder) *listedFolder = listed;
    return list;
}

}  // namespace tavrel::burn
