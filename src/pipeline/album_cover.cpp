// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/album_cover.h"

#include <algorithm>
#include <filesystem>
#include <span>

#include "base/file.h"
#include "base/text.h"
#include "media/cover_picture.h"
#include "menu/image.h"

namespace tavrel::pipeline {
namespace {

// The whole file, or nothing with error set; never more than media's bound.
std::optional<std::vector<uint8_t>> readPictureFile(const std::string& path, std::string& error) {
    base::File file = base::File::openForReading(path);
    // A failed open and a size that cannot be learnt end in the same message.
    const std::optional<uint64_t> size = file ? file.regularFileSize() : std::nullopt;
    if (!size) {
        error = "cannot be read as a file";
        return std::nullopt;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (*size > media::kMaxCoverBytes) {
        error = base::formatText("%llu bytes, too large for a picture",
                                 static_cast<unsigned long long>(*size));
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(*size));
    // A short read counts as a failure. An empty file passes here with 0 bytes and is left to the
    // decoder.
    if (file.readAt(0, bytes.data(), bytes.size()) != bytes.size()) {
        error = "cannot be read";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

// Compares each lower-cased name in the song's folder with the nine accepted ones and sorts the
// matches by rank. The stem weighs more than the extension: "Folder.PNG" ranks 1 * 3 + 2 = 5,
// after every cover picture and before front.jpg at 6.
std::vector<std::string> coverFilesBeside(const std::string& songPath) {
    const std::filesystem::path folder = std::filesystem::path(songPath).parent_path();
    static const char* const kStems[] = {"cover", "folder", "front"};
    static const char* const kExtensions[] = {".jpg", ".jpeg", ".png"};
    std::vector<std::pair<int, std::string>> found;
    std::error_code ec;
    // A song path without a folder has an empty parent, hence the ".". An error ends the listing
    // without an exception and keeps what was found so far.
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = base::asciiLowerCase(it->path().filename().string());
        for (int s = 0; s < 3; ++s)
            for (int e = 0; e < 3; ++e)
                if (name == std::string(kStems[s]) + kExtensions[e])
                    found.emplace_back(s * 3 + e, it->path().string());
    }
    // Names that differ only in case share a rank; the path then decides, so the order does not
    // depend on the directory listing.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [rank, path] : found) paths.push_back(std::move(path));
    return paths;
}

AlbumCover albumCover(const std::string& firstSongPath, bool ntsc, base::PageShape shape) {
    AlbumCover cover;
    const menu::PageGeometry geometry = menu::pageGeometry(ntsc, shape);
    const double aspect = shape == base::PageShape::Wide ? 16.0 / 9.0 : 4.0 / 3.0;
    // Tries one picture: on success it sets the background and returns true, otherwise it records
    // the reason so that the caller goes on to the next.
    const auto use = [&](std::span<const uint8_t> bytes, const std::string& source) {
        std::string error;
        std::optional<media::BgrPicture> picture = media::decodeCoverToFill(
            bytes, geometry.width, geometry.height, aspect, menu::kMaxImagePixels, error);
        if (!picture) {
            cover.problems.push_back(source + ": " + error);
            return false;
        }
        menu::PageBackground background;
        background.path = "cover:" + source;
        background.width = geometry.width;
        background.height = geometry.height;
        // The renderer's rows run bottom-up.
        const size_t row = size_t(geometry.width) * 3;
        background.pixels.resize(row * size_t(geometry.height));
        // With a height of 480, row 0 of the picture lands in row 479. Rows are tightly packed,
        // three bytes per pixel, in both buffers.
        for (int y = 0; y < geometry.height; ++y)
            std::copy_n(picture->pixels.data() + row * size_t(y), row,
                        background.pixels.data() + row * size_t(geometry.height - 1 - y));
        cover.background = std::move(background);
        return true;
    };
    // A song without an embedded picture and without an error adds no problem; the files beside it
    // are simply tried next.
    const media::CoverBytes embedded = media::embeddedCover(firstSongPath);
    if (!embedded.error.empty())
        cover.problems.push_back(firstSongPath + ": " + embedded.error);
    else if (!embedded.bytes.empty() &&
             use(embedded.bytes, firstSongPath + " (its embedded picture)"))
        return cover;
    for (const std::string& path : coverFilesBeside(firstSongPath)) {
        std::string error;
        const std::optional<std::vector<uint8_t>> bytes = readPictureFile(path, error);
        if (!bytes)
            cover.problems.push_back(path + ": " + error);
        else if (use(*bytes, path))
            return cover;
    }
    return cover;
}

}  // namespace tavrel::pipeline
