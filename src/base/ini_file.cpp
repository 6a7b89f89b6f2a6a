// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ini_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/folders.h"
#include "base/text.h"

namespace tavrel::base {
namespace {

// Holds settings text in memory as sections of key and value entries and writes it back whole. The
// constructor reads the file and parse fills the sections; reads and writes then touch memory
// alone until saveAs. Vectors keep the file's order while maps from lower-case names give
// positions in them, so an insertion has to update both. Comment lines and lines that fit no key
// are not stored, so a file that is loaded and saved loses them.
std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // The carriage return of a CRLF line ending is dropped here, since parse splits at the line
    // feed alone.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

IniFile::IniFile(std::string path) : m_path(std::move(path)) {
    std::error_code ec;
    auto size = std::filesystem::file_size(m_path, ec);
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (ec || size > kMaxFileSize) return;
    std::ifstream in(m_path, std::ios::binary);
    if (!in) return;
    std::string text(size, '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    // The file may have shrunk since its size was taken; only the bytes actually read are parsed.
    text.resize(static_cast<size_t>(in.gcount()));
    if (!parse(text)) {
        // parse may have stored many entries before giving up; a refused file must read as empty,
        // not as its first part.
        clear();
        return;
    }
    m_loaded = true;
}

bool IniFile::parse(std::string_view text) {
    // Points into m_sections, which may move when a section is added. That happens only in
    // sectionFor below, whose result replaces this pointer at once.
    Section* current = nullptr;
    size_t entries = 0;
    while (!text.empty()) {
        // Exactly kMaxEntries is still accepted. The check comes before a line is read, so the
        // return at the end repeats it for the last line.
        if (entries > kMaxEntries) return false;
        size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // A missing "]" ends the name at the end of the line; substr clamps the count.
            current = &sectionFor(trim(line.substr(1, line.find(']') - 1)));
            // A repeated heading counts again although it adds no section; a repeated key does not
            // count.
            ++entries;
            continue;
        }
        size_t equals = line.find('=');
        // Keys ahead of the first heading belong to no section and are ignored.
        if (!current || equals == std::string_view::npos) continue;
        std::string_view key = trim(line.substr(0, equals));
        if (key.empty()) continue;
        // As the profile functions do: the first occurrence of a key wins.
        std::string lowered = lower(key);
        // A section that appears twice is merged into one, so a key in its second block also loses
        // to the same key in the first.
        if (current->index.count(lowered)) continue;
        current->index.emplace(std::move(lowered), current->entries.size());
        // Only the first "=" separates: "a=b=c" gives key "a" and value "b=c".
        current->entries.push_back({std::string(key), std::string(trim(line.substr(equals + 1)))});
        ++entries;
    }
    return entries <= kMaxEntries;
}

// Finds the section in any letter case or appends a new one, keeping the spelling it was first
// given. The reference holds only until another section is added.
IniFile::Section& IniFile::sectionFor(std::string_view name) {
    std::string lowered = lower(name);
    auto it = m_sectionIndex.find(lowered);
    if (it != m_sectionIndex.end()) return m_sections[it->second];
    m_sectionIndex.emplace(std::move(lowered), m_sections.size());
    m_sections.push_back({std::string(name), {}, {}});
    return m_sections.back();
}

// The pointer leads into the stored entries, so it must not be kept across a write or a clear.
const IniFile::Entry* IniFile::find(std::string_view section, std::string_view key) const {
    auto s = m_sectionIndex.find(lower(section));
    if (s == m_sectionIndex.end()) return nullptr;
    const Section& sec = m_sections[s->second];
    auto k = sec.index.find(lower(key));
    return k == sec.index.end() ? nullptr : &sec.entries[k->second];
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    const Entry* entry = find(section, key);
    std::string_view value = entry ? std::string_view(entry->value) : fallback;
    // Values pass through a 256-character buffer; NUL ends them as it would there.
    value = value.substr(0, std::min(value.find('\0'), value.size()));
    return std::string(value.substr(0, kMaxValueLength));
}

// The fallback stands in for an absent key only: a key that is present with an empty value gives
// 0.
int IniFile::readInt(std::string_view section, std::string_view key, int fallback) const {
    const Entry* entry = find(section, key);
    if (!entry) return fallback;
    return parseLeadingInt(entry->value);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    // A line break inside a value would start another key or section when the file is read.
    std::string flat(value);
    for (char& c : flat)
        if (c == '\n' || c == '\r') c = ' ';
    // value now views flat, which lives until the function returns; what gets stored below are
    // copies.
    value = flat;
    Section& sec = sectionFor(section);
    std::string lowered = lower(key);
    auto it = sec.index.find(lowered);
    if (it != sec.index.end()) {
        // An existing key keeps its place and its first spelling; only the value changes. The
        // value is stored at full length, and the 255-character cut applies when it is read.
        sec.entries[it->second].value = std::string(value);
        return;
    }
    sec.index.emplace(std::move(lowered), sec.entries.size());
    sec.entries.push_back({std::string(key), std::string(value)});
}

void IniFile::writeInt(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::clear() {
    m_sections.clear();
    m_sectionIndex.clear();
}

std::vector<std::string> IniFile::sectionNames() const {
    std::vector<std::string> names;
    for (const Section& s : m_sections) names.push_back(s.name);
    return names;
}

std::vector<std::string> IniFile::keyNames(std::string_view section) const {
    std::vector<std::string> names;
    auto s = m_sectionIndex.find(lower(section));
    if (s == m_sectionIndex.end()) return names;
    for (const Entry& e : m_sections[s->second].entries) names.push_back(e.key);
    return names;
}

bool IniFile::saveAs(const std::string& path) {
    std::string text;
    for (const Section& s : m_sections) {
        text += '[' + s.name + "]\n";
        for (const Entry& e : s.entries) text += e.key + '=' + e.value + "\n";
    }
    // The config folder is made by the first file written into it; any other folder must be
    // there already.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // parent_path drops the trailing "/", which configFolder() has, so it is put back before
    // comparing. A failed creation needs no check here, as the write that follows then fails and
    // fills m_error.
    if (withTrailingSlash(folder) == configFolder()) createFolders(folder);
    if (!writeFileAtomically(path, text, &m_error)) return false;
    // The object moves to the new path only after the write succeeded; a failed saveAs leaves
    // path() as it was.
    m_path = path;
    m_loaded = true;
    return true;
}

}  // namespace tavrel::base
