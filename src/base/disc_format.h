// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disc's TV system and audio format, shared by the settings, the encoders and the build.
// The numbers are the ones option.ini stores; nothing here throws.
#include <optional>
#include <string_view>

namespace tavrel::base {

enum class TvMode { Pal = 0, Ntsc = 1 };
enum class AudioFormat { Lpcm = 0, Ac3 = 1, Mp2 = 2 };
// The shape pages are drawn for: a 4:3 picture, or a 16:9 one (720 pixels wide, anamorphic).
enum class PageShape { Standard = 0, Wide = 1 };

const char* pageShapeName(PageShape shape);  // "4:3", "16:9"

// What LPCM discs carry: 48 kHz 16-bit, which every player plays, or as much of the source as
// DVD-Video allows (up to 96 kHz 24-bit, never more than the songs have).
enum class LpcmQuality { Standard = 0, Source = 1 };
// A disc's LPCM stream: 48000 or 96000 Hz, 16 or 24 bits, always stereo.
struct LpcmShape {
    int rate = 48000;
    int bits = 16;
    bool operator==(const LpcmShape&) const = default;
};
// The shape both allow: the lower rate and the fewer bits.
LpcmShape commonLpcmShape(const LpcmShape& a, const LpcmShape& b);
// "standard", "source", in any case.
std::optional<LpcmQuality> lpcmQualityFromName(std::string_view name);

const char* audioFormatName(AudioFormat format);  // "LPCM", "AC3", "MP2"
const char* audioExtension(AudioFormat format);   // ".wav", ".ac3", ".mp2"

// A format or TV system as a user names it: "lpcm", "ac3", "mp2", "ntsc", "pal", in any case.
std::optional<AudioFormat> audioFormatFromName(std::string_view name);
std::optional<TvMode> tvModeFromName(std::string_view name);

}  // namespace tavrel::base
