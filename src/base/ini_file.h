// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Initialisation files with private-profile semantics: "[Section]" lines and "key=value" lines,
// sections and keys found case-insensitively and kept in file order, CRLF or LF, values read
// with at most 255 characters, numbers as decimal text. A missing or unreadable file reads as
// empty. save() writes a temporary file beside the target and renames it over the target, so a
// crash never leaves half a file.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrel::base {

class IniFile {
public:
    static constexpr size_t kMaxValueLength = 255;
    // Files larger than this are not settings or projects; they read as empty.
    static constexpr uintmax_t kMaxFileSize = 64u * 1024 * 1024;
    // Nor are files with more sections and keys than this (a full project has about 40,000);
    // without the bound a file of short lines costs some twenty times its size in memory.
    static constexpr size_t kMaxEntries = 1'000'000;

    IniFile() = default;
    explicit IniFile(std::string path);  // loads path; a missing file gives an empty one

    const std::string& path() const { return m_path; }
    bool loaded() const { return m_loaded; }  // false when the file was missing or unreadable

    // The value cut to 255 characters, or fallback when the section or key is absent.
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback = {}) const;
    // Leading decimal number of the value ("12ab" is 12, "ab" is 0), or fallback when absent.
    int readInt(std::string_view section, std::string_view key, int fallback) const;

    // Creates the section and the key as needed; a new key goes to the end of its section.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInt(std::string_view section, std::string_view key, int value);

    // Writes path() (or another path) atomically; false with errorText() set on failure.
    bool save() { return saveAs(m_path); }
    bool saveAs(const std::string& path);
    const std::string& errorText() const { return m_error; }

    std::vector<std::string> sectionNames() const;
    std::vector<std::string> keyNames(std::string_view section) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::unordered_map<std::string, size_t> index;  // lower-case key -> entry
    };

    // False when the text holds more than kMaxEntries sections and keys.
    bool parse(std::string_view text);
    void clear();
    const Entry* find(std::string_view section, std::string_view key) const;
    Section& sectionFor(std::string_view name);

    std::string m_path;
    bool m_loaded = false;
    std::vector<Section> m_sections;
    std::unordered_map<std::string, size_t> m_sectionIndex;  // lower-case name -> section
    std::string m_error;
};

}  // namespace tavrel::base
