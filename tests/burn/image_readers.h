// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What readers we did not write find in a disc image: isoinfo (the ISO 9660 side), 7-Zip,
// udfinfo and libdvdread (the UDF side, as a DVD player's software reads it).
#include <dvdread/dvd_reader.h>
#include <dvdread/dvd_udf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace tavrel::burn {

// Runs outside tools and libdvdread on a disc image and turns what they report into maps that can
// be compared. Three of the functions give a Listing keyed by absolute path, folders with a
// trailing slash, so that the same file has the same key whichever reader found it. The udfinfo
// function gives the volume's properties as text instead. A failed tool is recorded as a test
// failure or handed back as a status, and the function still returns what it could parse.
struct ListedFile {
    std::uint64_t size = 0;
    std::uint32_t sector = 0;
    bool operator==(const ListedFile&) const = default;
};
using Listing = std::map<std::string, ListedFile>;  // by "DIR/NAME"

// isoinfo -l: "----------   0    0    0     18432 Dec 18 2026 [    283 02]  VIDEO_TS.IFO;1".
inline Listing isoinfoListing(const std::string& image) {
    const testing::ProcessResult r = testing::runProcess({"isoinfo", "-l", "-i", image});
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    Listing files;
    std::istringstream lines(r.output);
    std::string line, dir;
    while (std::getline(lines, line)) {
        if (line.rfind("Directory listing of ", 0) == 0) {
            // Cuts off the 21 characters of the heading; the path left over is put before every
            // name until the next heading.
            dir = line.substr(21);
            continue;
        }
        const std::size_t open = line.find('['), close = line.find(']');
        // Skips headings and blank lines. The length check also keeps substr(10) below from
        // throwing on a short line.
        if (open == std::string::npos || close == std::string::npos || line.size() < 11) continue;
        std::string name = line.substr(close + 1);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (name == "." || name == ".." || line[0] == 'd') {
            // Folders keep size and sector 0, as in the 7-Zip listing, so that the two can be
            // compared.
            if (line[0] == 'd' && name != "." && name != "..") files[dir + name + "/"] = {};
            continue;
        }
        // Starts after the ten mode characters and stops at the bracket. In the sample line above,
        // the fields are 0, 0, 0 and then the size, 18432.
        std::istringstream fields(line.substr(10, open - 10));
        std::string links, user, group;
        ListedFile file;
        fields >> links >> user >> group >> file.size;
        // stoul skips the leading blanks and stops at the next one, so "[    283 02]" gives 283.
        file.sector = static_cast<std::uint32_t>(std::stoul(line.substr(open + 1)));
        // Drops the ISO 9660 version number, which the other readers' names do not have.
        if (name.size() > 2 && name.compare(name.size() - 2, 2, ";1") == 0)
            name.resize(name.size() - 2);
        files[dir + name] = file;
    }
    return files;
}

// 7z l -slt: "Path = VIDEO_TS/VIDEO_TS.IFO", "Size = 18432", "Folder = -". Sectors unknown.
inline Listing sevenZipListing(const std::string& image, std::string* type = nullptr) {
    const testing::ProcessResult r = testing::runProcess({"7z", "l", "-slt", image});
    EXPECT_EQ(r.exitStatus, 0) << r.output << r.errors;
    Listing files;
    std::istringstream lines(r.output);
    std::string line, path;
    bool folder = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Type = ", 0) == 0 && type) *type = line.substr(7);
        if (line.rfind("Path = ", 0) == 0) path = line.substr(7);
        if (line.rfind("Folder = ", 0) == 0) folder = line.substr(9) == "+";
        // An entry is stored when its Size line comes, so Path and Folder must have been read
        // before it. The path that equals the image is the archive itself, not an entry.
        if (line.rfind("Size = ", 0) == 0 && !path.empty() && path != image) {
            if (folder)
                files["/" + path + "/"] = {};
            else
                files["/" + path] = {std::stoull(line.substr(7)), 0};
        }
    }
    return files;
}

// udfinfo's "key=value" lines; exit status in "status".
inline std::map<std::string, std::string> udfinfo(const std::string& image) {
    const testing::ProcessResult r = testing::runProcess({"udfinfo", image});
    std::map<std::string, std::string> values = {{"status", std::to_string(r.exitStatus)},
                                                 {"errors", r.errors}};
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t eq = line.find('=');
        // Split at the first equals sign, so a value may contain more of them.
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// The files of /VIDEO_TS as libdvdread's UDF reader finds them (absolute sectors).
inline Listing udfListing(const std::string& image, const std::vector<std::string>& names) {
    Listing files;
    dvd_reader_t* dvd = DVDOpen(image.c_str());
    EXPECT_NE(dvd, nullptr);
    if (!dvd) return files;
    for (const std::string& name : names) {
        std::uint32_t size = 0;
        const std::uint32_t sector = UDFFindFile(dvd, ("/VIDEO_TS/" + name).c_str(), &size);
        // Sector 0 means not found. Such a name is left out, so a caller has to compare the number
        // of entries with the number of names.
        if (sector) files["/VIDEO_TS/" + name] = {size, sector};
    }
    DVDClose(dvd);
    return files;
}

}  // namespace tavrel::burn
