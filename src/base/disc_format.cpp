// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/disc_format.h"

#include <algorithm>
#include <cctype>

namespace tavrel::base {

namespace {

struct FormatWords {
    const char* name;
    const char* extension;
};

// Indexed by the AudioFormat value, so the order must follow the enum: Lpcm 0, Ac3 1, Mp2 2. The
// literal bounds 2 and 3 in the functions below depend on the table's length.
constexpr FormatWords kFormatWords[] = {{"LPCM", ".wav"}, {"AC3", ".ac3"}, {"MP2", ".mp2"}};

// A value that names no format (an int cast from outside) reads as MP2.
const FormatWords& wordsOf(AudioFormat format) {
    const int index = static_cast<int>(format);
    return kFormatWords[index >= 0 && index <= 2 ? index : 2];
}

bool sameWord(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        // tolower on a negative char is undefined, hence the casts.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

const char* audioFormatName(AudioFormat format) { return wordsOf(format).name; }

const char* audioExtension(AudioFormat format) { return wordsOf(format).extension; }

std::optional<AudioFormat> audioFormatFromName(std::string_view name) {
    // Unlike in wordsOf, an unknown name gets nullopt, with no fallback to MP2.
    for (int index = 0; index < 3; ++index)
        if (sameWord(name, kFormatWords[index].name)) return static_cast<AudioFormat>(index);
    return std::nullopt;
}

std::optional<TvMode> tvModeFromName(std::string_view name) {
    if (sameWord(name, "ntsc")) return TvMode::Ntsc;
    if (sameWord(name, "pal")) return TvMode::Pal;
    return std::nullopt;
}

LpcmShape commonLpcmShape(const LpcmShape& a, const LpcmShape& b) {
    // Each field is reduced on its own, so the result may equal neither input: 96000 Hz 16-bit
    // with 48000 Hz 24-bit gives 48000 Hz 16-bit.
    return {std::min(a.rate, b.rate), std::min(a.bits, b.bits)};
}

std::optional<LpcmQuality> lpcmQualityFromName(std::string_view name) {
    if (sameWord(name, "standard")) return LpcmQuality::Standard;
    if (sameWord(name, "source")) return LpcmQuality::Source;
    return std::nullopt;
}

// Any value but Wide reads as 4:3.
const char* pageShapeName(PageShape shape) { return shape == PageShape::Wide ? "16:9" : "4:3"; }

}  // namespace tavrel::base
