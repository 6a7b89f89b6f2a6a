// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file-system questions a build asks before it starts: which disc files of an earlier build
// lie in a destination's VIDEO_TS folder, and how much room a folder's file system has.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::pipeline {

// The disc files in folder's VIDEO_TS subfolder that exist, in the order they are searched:
// video_ts.ifo, .bup, .vob, then per titleset NN = 01, 02, ...: vts_NN_0.ifo, vts_NN_0.vob,
// vts_NN_1.vob ... vts_NN_100.vob, vts_NN_0.bup, every titleset from 01 to 99 whatever gaps lie
// between. Names match regardless of case (the authoring writes them in capitals); only regular
// files count. Returns full paths as they are on disk.
std::vector<std::string> findOldDiscFiles(const std::string& folder);

struct DiskSpace {
    uint64_t device = 0;  // file-system identity: folders on one device share their room
    int64_t freeMiB = 0;  // room for an unprivileged user, in units of 2^20 bytes
};

// nullopt when the folder cannot be examined.
std::optional<DiskSpace> diskSpace(const std::string& folder);

}  // namespace tavrel::pipeline
