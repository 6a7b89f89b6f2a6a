// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/disc_format.h"

namespace tavrel::base {

namespace {

struct FormatWords {
    const char* name;
    const char* extension;
};

constexpr FormatWords kFormatWords[] = {{"LPCM", ".wav"}, {"AC3", ".ac3"}, {"MP2", ".mp2"}};

// A value that names no format (an int cast from outside) reads as MP2.
const FormatWords& wordsOf(AudioFormat format) {
    const int index = static_cast<int>(format);
    return kFormatWords[index >= 0 && index <= 2 ? index : 2];
}

}  // namespace

const char* audioFormatName(AudioFormat format) { return wordsOf(format).name; }

const char* audioExtension(AudioFormat format) { return wordsOf(format).extension; }

const char* pageShapeName(PageShape shape) { return shape == PageShape::Wide ? "16:9" : "4:3"; }

}  // namespace tavrel::base
