// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Tip of the Day": tips.txt in the data folder, one tip per line (lines beginning with a blank,
// a tab, a line end or ";" are not tips), read round and round; the profile's Tip section
// remembers whether to show tips at start-up, where the next tip starts (a byte offset) and the
// file's modification time, so a changed file starts again from its first tip. Reads are
// bounded; nothing here throws.
#include <cstdint>
#include <optional>
#include <string>

#include "base/host.h"
#include "base/ini_file.h"

namespace tavrel::project {

inline constexpr const char* kTipsMissingText =
    "Tips file does not exist in the prescribed directory";
inline constexpr const char* kTipsTroubleText = "Trouble reading the tips file";
inline constexpr size_t kMaxTipLength = 1000;
// A tips file larger than this is not one; it reads as missing.
inline constexpr uintmax_t kMaxTipsFileSize = 4u * 1024 * 1024;

std::string tipsFilePath();     // data folder + "tips.txt"
std::string tipsProfilePath();  // config folder + "tavrel.ini"

// The Tip section's StartUp key: 0 (the default) shows tips at start-up.
bool showTipsAtStartup(const std::string& profilePath = tipsProfilePath());

class TipsFile {
public:
    // Reads the file and picks the starting offset; a failing seek is reported through host.
    TipsFile(base::Host& host, const std::string& tipsPath = tipsFilePath(),
             const std::string& profilePath = tipsProfilePath());

    bool exists() const { return m_text.has_value(); }
    // The next tip line, wrapping at the end; empty when the file holds none (or is missing).
    std::string nextTip();
    // Stores StartUp (0 when shown at start-up) and FilePos in the profile.
    void storeShowAtStartup(bool show);
    void storePosition();

private:
    std::optional<std::string> m_text;
    size_t m_position = 0;
    base::IniFile m_profile;
};

}  // namespace tavrel::project
