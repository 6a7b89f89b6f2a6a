// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/entry_record.h"

#include <cmath>

#include "base/text.h"

namespace tavrel::project {
namespace {

// Builds the entries of the audio list and turns play times and title origins into text. The three
// factories go through titled, which sets iconIndex from the kind. The accessors return
// references, so for entries without column texts they need this lasting empty string; a temporary
// would dangle.
const std::string kEmpty;

EntryRecord titled(EntryKind kind, std::string title) {
    EntryRecord record;
    record.kind = kind;
    record.title = std::move(title);
    record.iconIndex = static_cast<int>(kind);
    return record;
}

}  // namespace

EntryRecord EntryRecord::disc(std::string title) {
    return titled(EntryKind::Disc, std::move(title));
}

EntryRecord EntryRecord::album(std::string title) {
    return titled(EntryKind::Album, std::move(title));
}

EntryRecord EntryRecord::song(std::string title, std::string path, std::string playTime,
                              double duration) {
    EntryRecord record = titled(EntryKind::Song, std::move(title));
    // The order must match kFilePathColumn and kPlayTimeColumn.
    record.columnTexts = {std::move(path), std::move(playTime)};
    record.duration = duration;
    return record;
}

const std::string& EntryRecord::path() const {
    return columnTexts.size() > kFilePathColumn ? columnTexts[kFilePathColumn] : kEmpty;
}

const std::string& EntryRecord::playTime() const {
    return columnTexts.size() > kPlayTimeColumn ? columnTexts[kPlayTimeColumn] : kEmpty;
}

std::string formatPlayTime(double seconds) {
    // Durations are kept finite and far below the range of long long by their producers; the
    // guard only keeps a stray value from being undefined.
    long long t = std::isfinite(seconds) && seconds > 0 && seconds < 9e15
                      ? static_cast<long long>(seconds)
                      : 0;
    // 3725.9 seconds gives "01:02:05". Two digits are a minimum, so 100 hours print as
    // "100:00:00".
    return base::formatText("%02lld:%02lld:%02lld", t / 3600, t % 3600 / 60, t % 60);
}

const char* nameOriginText(NameOrigin origin) {
    // With no default label, a compiler can warn about an origin that has no case.
    // NameOrigin::Default leaves the switch for the return below.
    switch (origin) {
        case NameOrigin::FileName:
            return "file name";
        case NameOrigin::Folder:
            return "folder";
        case NameOrigin::Tag:
            return "tag";
        case NameOrigin::CdName:
            return "CD";
        case NameOrigin::ProjectFile:
            return "project file";
        case NameOrigin::Edited:
            return "edited";
        case NameOrigin::Default:
            break;
    }
    return "default";
}

}  // namespace tavrel::project
