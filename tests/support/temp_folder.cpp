// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace tavrel::testing {

// Gives a test its own scratch folder and small helpers to write, read and list files in it. The
// constructor makes the folder under a unique name or throws, and the destructor removes it, so
// paths taken from the object are good just while it lives.
TempFolder::TempFolder() {
    std::string base = (std::filesystem::temp_directory_path() / "tavrel-test-XXXXXX").string();
    std::vector<char> name(base.begin(), base.end());
    // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in a null.
    name.push_back('\0');
    if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
    m_path = std::string(name.data()) + "/";
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(m_path, ec);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tavrel::testing
