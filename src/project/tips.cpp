// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/tips.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/folders.h"
#include "base/text.h"

namespace tavrel::project {
namespace {

// Loads the tips file into memory once, then hands out tips by byte offset into that text. The
// constructor takes the offset from the profile, nextTip moves it forward, and only storePosition
// writes it back, so a caller that wants the place kept must call that after the last tip. A file
// that could not be loaded leaves the text unset; nextTip then returns an empty string and
// storePosition does nothing.
constexpr const char* kTip = "Tip";

std::optional<std::string> readBounded(const std::string& path) {
    std::error_code ec;
    // The error_code overloads report failure without throwing. The regular-file test comes before
    // the open, which could block on a FIFO.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxTipsFileSize) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string modificationTime(const std::string& path) {
    std::error_code ec;
    auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return {};
    return std::to_string(time.time_since_epoch().count());
}

bool isTipLine(const std::string& text, size_t start) {
    if (start >= text.size()) return false;
    const char c = text[start];
    return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ';';
}

}  // namespace

std::string tipsFilePath() { return base::dataFolder() + "tips.txt"; }
std::string tipsProfilePath() { return base::configFolder() + "tavrel.ini"; }

bool showTipsAtStartup(const std::string& profilePath) {
    return base::IniFile(profilePath).readInt(kTip, "StartUp", 0) == 0;
}

TipsFile::TipsFile(base::Host& host, const std::string& tipsPath, const std::string& profilePath)
    : m_text(readBounded(tipsPath)), m_profile(profilePath) {
    if (!m_text) return;
    const std::string time = modificationTime(tipsPath);
    // A differing time stamp leaves the offset at 0, since an old offset could land in the middle
    // of a line of the new text.
    if (time != m_profile.readString(kTip, "TimeStamp")) {
        m_profile.writeString(kTip, "TimeStamp", time);
        m_profile.save();
        return;
    }
    const int stored = m_profile.readInt(kTip, "FilePos", 0);
    // An offset equal to the size is valid: it is what the last line leaves behind, and nextTip
    // wraps it to 0.
    if (stored < 0 || static_cast<size_t>(stored) > m_text->size()) {
        host.showMessage(kTipsTroubleText);
        return;
    }
    m_position = static_cast<size_t>(stored);
}

std::string TipsFile::nextTip() {
    if (!m_text) return {};
    const std::string& text = *m_text;
    // One lap over the file at most: a file without a tip line gives an empty tip.
    size_t start = m_position;
    for (size_t visited = 0; visited <= text.size();) {
        if (start >= text.size()) start = 0;
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const size_t next = end < text.size() ? end + 1 : end;
        // Adds the bytes passed, or 1 when there were none, so that an empty file still ends the
        // loop. From offset 0, a 3-byte comment line and a 4-byte tip line bring visited to 3,
        // then 7, and leave the position at 7.
        visited += next - start + (next == start);
        if (isTipLine(text, start)) {
            // The length limit shortens only the returned text; the position still moves past the
            // whole line.
            std::string tip = text.substr(start, std::min(end - start, kMaxTipLength));
            if (!tip.empty() && tip.back() == '\r') tip.pop_back();
            m_position = next;
            return tip;
        }
        start = next;
    }
    return {};
}

void TipsFile::storeShowAtStartup(bool show) {
    m_profile.writeInt(kTip, "StartUp", show ? 0 : 1);
    m_profile.save();
}

void TipsFile::storePosition() {
    if (!m_text) return;
    m_profile.writeInt(kTip, "FilePos", static_cast<int>(m_position));
    m_profile.save();
}

}  // namespace tavrel::project
