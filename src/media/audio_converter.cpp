// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/audio_converter.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "base/file.h"
#include "base/log.h"
#include "base/wav_header.h"
#include "media/audio_conversion.h"
#include "media/audio_decoder.h"

namespace tavrel::media {
namespace {

// Writes the sizes the streamed header left 0 (RIFF size at offset 4, data size at 40).
bool completeWavHeader(base::File& file, int64_t frames) {
    // Rate and 2 bytes per sample match the default LPCM shape that convertAudio() opens with:
    // 48000 frames give a data size of 192000. step() has already refused data above
    // base::kMaxWavDataSize.
    const auto header = base::wavHeader(kOutputRate, uint32_t(frames * kOutputChannels * 2));
    return file.writeAt(4, header.data() + 4, 4) && file.writeAt(40, header.data() + 40, 4);
}

}  // namespace

ConvertResult convertAudio(const std::string& source, const std::string& output,
                           const ConvertProgress& progress, const AbortFlag* abort) {
    ConvertResult result;
    std::string error;
    base::File file;
    std::string writeError;
    // Captures the file by reference, so the conversion can be opened before the output exists;
    // the first bytes arrive with the first step().
    const auto writeToFile = [&](const uint8_t* bytes, size_t count) {
        if (file.write(bytes, count)) return true;
        writeError = file.error();
        return false;
    };
    const std::optional<AudioOutputKind> kind = audioOutputKindOf(output);
    std::unique_ptr<AudioConversion> conversion;
    if (!kind)
        error = "unknown output kind " + output + " (use .wav, .ac3 or .mp2)";
    else
        conversion = AudioConversion::open(source, *kind, writeToFile, &error);
    // The output usually does not exist yet; this overload then gives false instead of throwing.
    std::error_code ignored;
    if (conversion && std::filesystem::equivalent(source, output, ignored)) {
        // Opening the output would truncate the very file being read.
        error = "the output is the source file itself";
        conversion.reset();
    }
    if (conversion) {
        // Created only after the source has opened, so a failure above leaves an existing output
        // untouched.
        file = base::File::create(output);
        if (!file) {
            error = file.error();
            conversion.reset();
        }
    }
    if (!conversion) {
        result.error = error;
        base::logMessage(base::LogLevel::Warning, "WARN: cannot convert %s: %s\n", source.c_str(),
                         error.c_str());
        return result;
    }
    bool aborted = false;
    for (;;) {
        if (abort && abort->aborted()) {
            aborted = true;
            break;
        }
        if (!conversion->step()) break;
        if (progress) progress(conversion->sourcePosition());
    }
    result.framesWritten = conversion->framesConverted();
    // step() returns false for the end and for a failure alike; finished() tells them apart.
    bool ok = !aborted && conversion->finished();
    if (ok && *kind == AudioOutputKind::Wav && !completeWavHeader(file, result.framesWritten)) {
        ok = false;
        writeError = file.error();
    }
    // Closes in every case, ahead of the removal below. Its error counts only if all went well
    // before, so it does not replace an earlier reason.
    if (!file.close() && ok) {
        ok = false;
        writeError = file.error();
    }
    if (!ok) std::remove(output.c_str());
    if (aborted) {
        result.status = ConvertStatus::Aborted;
        return result;
    }
    if (!ok) {
        // A refused write makes step() fail with a general message, so the file's own error is
        // preferred.
        result.error = writeError.empty() ? conversion->error() : writeError;
        base::logMessage(base::LogLevel::Warning, "WARN: cannot convert %s: %s\n", source.c_str(),
                         result.error.c_str());
        return result;
    }
    result.status = ConvertStatus::Done;
    return result;
}

}  // namespace tavrel::media
