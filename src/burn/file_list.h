// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `BuildFileList`: the files of a VIDEO_TS folder in DVD-Video order, opened for reading and
// kept open until the list goes, so the disc gets the files as they were when checked. Names on
// disc are upper case whatever case the folder uses. Folder texts end with "/"; sizes in bytes;
// nothing throws but std::bad_alloc.
#include <cstdint>
#include <string>
#include <vector>

#include "burn/image_stream.h"

namespace tavrel::burn {

// The size tally's limit in 2048-byte blocks (4,699,998,208 bytes).
inline constexpr std::int64_t kMaxDiscBlocks = 2294921;

enum class FileListResult { Complete = 0, MissingFile = 1, TooLarge = 2 };

class BurnFileList {
public:
    BurnFileList() = default;
    ~BurnFileList();
    BurnFileList(BurnFileList&& other) noexcept;
    BurnFileList& operator=(BurnFileList&& other) noexcept;
    BurnFileList(const BurnFileList&) = delete;
    BurnFileList& operator=(const BurnFileList&) = delete;

    FileListResult result = FileListResult::Complete;
    std::string message;      // set unless Complete
    std::int64_t blocks = 0;  // the size tally
    std::vector<ImageInput> files;

private:
    void closeAll();
};

// Lists folder ("…/VIDEO_TS/" or any folder holding the files): VIDEO_TS.IFO, VIDEO_TS.VOB when
// present, VIDEO_TS.BUP, then per titleset VTS_nn_0.IFO, _0.VOB when present, _1.VOB up to
// _9.VOB while they exist (at least _1), _0.BUP; titlesets end at the first missing IFO or BUP.
BurnFileList BuildFileList(const std::string& folder);

// True when path names one of the listed files (the same file under any name): writing there
// would change the folder being written.
bool listsFile(const BurnFileList& list, const std::string& path);

// BuildFileList on folder and, when a file is missing there, on folder + "VIDEO_TS/" (so the
// parent of a VIDEO_TS folder may be given). The folder listed is returned in listedFolder.
BurnFileList listDiscFolder(const std::string& folder, std::string* listedFolder = nullptr);

}  // namespace tavrel::burn
