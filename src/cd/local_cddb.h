// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The local CDDB database: a folder of xmcd entries, one sub-folder per category, each holding
// files named after a range of the disc id's first byte ("00to1f": lo "TO" hi, any case), each
// file any number of entries one after the other. Files are outside input and read with a
// size limit, never through a link; a file is changed by writing a whole new copy beside it and
// renaming it over the old, and only when an entry is new or changed. Nothing here throws; a
// folder that cannot be written, or a file that cannot be read whole, means nothing is stored.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cd/disc_record.h"

namespace tavrel::cd {

inline constexpr int kCategoryCount = 11;
// "rock": where an entry of no known category is kept.
inline constexpr int kRockCategoryIndex = 9;
// Folder and server name of category index i, and the ID3 genre code stored for it.
std::string_view categoryName(int index);
int categoryGenreCode(int index);
// The index of a category name (lower case), or -1.
int categoryIndex(std::string_view name);

// $XDG_DATA_HOME/tavrel/LocalCDDB/ (default ~/.local/share/tavrel/LocalCDDB/).
std::string defaultLocalCddbRoot();

struct LocalEntryLocation {
    std::string file;
    int category = -1;
    size_t position = 0;  // byte offset of the entry's "#FILENAME" line
};

class LocalCddb {
public:
    // A database file larger than this is not read.
    static constexpr size_t kMaxFileBytes = 64u * 1024 * 1024;

    explicit LocalCddb(std::string root);  // root ends with "/" or gets one

    // The entry of the disc's id whose track offsets and length match the disc.
    std::optional<LocalEntryLocation> FindLocalEntry(const DiscRecord& disc) const;
    // Reads the entry at location into disc's texts and sets its category index.
    bool ReadLocalEntry(const LocalEntryLocation& location, DiscRecord& disc) const;
    // Stores the disc's texts as an entry, replacing the disc's old entry when there is one.
    bool StoreLocalEntry(const DiscRecord& disc) const;

private:
    std::optional<size_t> searchFile(const std::string& text, const DiscRecord& disc) const;

    std::string m_root;
};

}  // namespace tavrel::cd
