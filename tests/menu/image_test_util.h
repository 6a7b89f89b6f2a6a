// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for the image service tests: little-endian byte building, pictures decoded by the
// ffmpeg command line (an independent reader) as top-down blue-green-red rows.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "menu/image.h"
#include "support/process.h"

namespace tavrel::testing {

// Gives tests two tools: a growing byte buffer whose appending calls return the buffer itself, so
// a header can be written as one chain of calls, and wrappers that start ffmpeg as a child process
// through runProcess. A decode that fails comes back as a picture of width and height 0 with no
// bytes, so a test has to check the width before it asks for a pixel.
struct Bytes {
    std::vector<std::uint8_t> data;

    Bytes& u8(int value) {
        data.push_back(std::uint8_t(value));
        return *this;
    }
    Bytes& u8s(std::initializer_list<int> values) {
        for (int v : values) u8(v);
        return *this;
    }
    // Low byte first: 0x1234 is appended as 34 12. Bits above the sixteenth are dropped.
    Bytes& le16(int value) { return u8(value & 0xff).u8(value >> 8 & 0xff); }
    // Low half first, so 0x12345678 becomes 78 56 34 12.
    Bytes& le32(std::uint32_t value) { return le16(int(value & 0xffff)).le16(int(value >> 16)); }
    Bytes& zeros(std::size_t count) {
        data.insert(data.end(), count, 0);
        return *this;
    }
    Bytes& append(const std::vector<std::uint8_t>& more) {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
    // Overwrites four bytes that are already there, for a field whose value is known only after
    // later bytes were appended. The buffer does not grow, so at + 4 must not exceed size().
    void patch32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) data[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
    }
    std::size_t size() const { return data.size(); }
};

// The picture ffmpeg decodes from path, as width x height top-down bgr24 rows (no padding).
struct Decoded {
    int width = 0;
    int height = 0;
    std::string bgr;
    std::uint32_t colourAt(int x, int y) const {
        // Rows follow each other without padding, so the pixel number is y * width + x, at three
        // bytes each. Both coordinates must lie inside the picture.
        const auto* p = reinterpret_cast<const std::uint8_t*>(bgr.data()) +
                        (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
        return menu::colourRef(p[2], p[1], p[0]);
    }
};

inline Decoded decodeWithFfmpeg(const std::string& path, int width, int height) {
    ProcessResult result = runProcess({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-frames:v",
                                       "1", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    Decoded decoded;
    // Raw video carries no header, so the byte count is the one sign that the picture has the
    // expected size: 720 x 480 must give 1036800 bytes.
    if (result.exitStatus == 0 &&
        result.output.size() == std::size_t(width) * std::size_t(height) * 3) {
        decoded.width = width;
        decoded.height = height;
        decoded.bgr = result.output;
    }
    return decoded;
}

inline bool runFfmpegTool(const std::vector<std::string>& arguments) {
    // -y lets ffmpeg replace an output file that already exists, and -nostdin keeps it from
    // waiting for input.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProcess(argv).exitStatus == 0;
}

}  // namespace tavrel::testing
