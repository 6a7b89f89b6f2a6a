// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/stream_attributes.h"

#include <charconv>
#include <string>

#include "author/pgc.h"
#include "base/log.h"

namespace tavrel::author {
namespace {

using base::LogLevel;
using base::logMessage;

// Holds video and audio attributes as 1-based indexes into word lists, 0 meaning no value. Values
// come from options and from stream headers (the note functions) and mostly pass through
// setAttribute, where the first value stays and a later different one is refused with a warning,
// so the order of calls decides which source wins. completeAttributes comes last, once the VOBs'
// packet lists and channel attributes are filled: it supplies defaults, binds scanned channels to
// audio tracks, lists the sub-pictures and logs the outcome.
struct Words {
    const char* const* words;
    int count;
};

// In these lists a word's position plus one is its stored index, so reordering a list changes what
// stored values mean.
constexpr const char* kMpegWords[] = {"mpeg1", "mpeg2"};
constexpr const char* kResolutionWords[] = {"720xfull", "704xfull", "352xfull", "352xhalf"};
constexpr const char* kTvWords[] = {"ntsc", "pal"};
constexpr const char* kAspectWords[] = {"4:3", "16:9"};
constexpr const char* kDisallowWords[] = {"noletterbox", "nopanscan", "noletterbox,nopanscan"};
// Ordered by the frame rate code of the MPEG sequence header, which lets setFrameRate store the
// code itself: 3 is the 25.0 entry.
constexpr const char* kFrameRateWords[] = {
    "24000.0/1001.0 (NTSC 3:2 pulldown converted FILM)",
    "24.0 (NATIVE FILM)",
    "25.0 (PAL/SECAM VIDEO / converted FILM)",
    "30000.0/1001.0 (NTSC VIDEO)",
    "30.0",
    "50.0 (PAL FIELD RATE)",
    "60000.0/1001.0 (NTSC FIELD RATE)",
    "60.0",
};
constexpr const char* kAudioFormatWords[] = {"ac3", "mp2", "pcm", "dts"};
constexpr const char* kQuantizationWords[] = {"16bps", "20bps", "24bps", "drc"};
constexpr const char* kSurroundWords[] = {"surround"};
constexpr const char* kLanguageWords[] = {"nolang", "lang"};
// The index equals the number of channels, so the header readers store their count directly.
constexpr const char* kChannelWords[] = {"1ch", "2ch", "3ch", "4ch", "5ch", "6ch", "7ch", "8ch"};
constexpr const char* kRateWords[] = {"48khz", "96khz"};

// Takes the length from the array type, so the count follows when a word is added.
template <std::size_t N>
constexpr Words words(const char* const (&list)[N]) {
    return {list, static_cast<int>(N)};
}

Words wordsOf(WordList list) {
    switch (list) {
        case WordList::MpegFormat:
            return words(kMpegWords);
        case WordList::Resolution:
            return words(kResolutionWords);
        case WordList::TvFormat:
            return words(kTvWords);
        case WordList::AspectRatio:
            return words(kAspectWords);
        case WordList::Disallow:
            return words(kDisallowWords);
        case WordList::FrameRate:
            return words(kFrameRateWords);
        case WordList::AudioFormat:
            return words(kAudioFormatWords);
        case WordList::Quantization:
            return words(kQuantizationWords);
        case WordList::Surround:
            return words(kSurroundWords);
        case WordList::LanguageMode:
            return words(kLanguageWords);
        case WordList::Channels:
            return words(kChannelWords);
        case WordList::SamplingRate:
            return words(kRateWords);
    }
    // An empty list makes attributeWord return "" and attributeIndex return 0.
    return {nullptr, 0};
}

// These labels appear in setAttribute's warning about a refused change.
const char* slotName(WordList list) {
    switch (list) {
        case WordList::MpegFormat:
            return "mpeg format";
        case WordList::Resolution:
            return "resolution";
        case WordList::TvFormat:
            return "tv format";
        case WordList::AspectRatio:
            return "aspect ratio";
        case WordList::Disallow:
            return "16:9 disallow";
        case WordList::FrameRate:
            return "frame rate";
        case WordList::AudioFormat:
            return "audio format";
        case WordList::Quantization:
            return "audio quantization";
        case WordList::Surround:
            return "surround";
        case WordList::LanguageMode:
            return "audio language";
        case WordList::Channels:
            return "number of channels";
        case WordList::SamplingRate:
            return "sampling rate";
    }
    return "";
}

// Has setAttribute's rules: index 0 changes nothing, and a slot that is set keeps its value.
void set(Attribute& slot, int index, WordList list) {
    setAttribute(slot, index, slotName(list), list);
}

// "%dx%d" with nothing else around it.
bool parseSize(std::string_view word, int& width, int& height) {
    const char* begin = word.data();
    const char* end = begin + word.size();
    auto first = std::from_chars(begin, end, width);
    // The end test has to precede the dereference: for "720" parsing stops exactly at the end of
    // the word.
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != 'x') return false;
    auto second = std::from_chars(first.ptr + 1, end, height);
    // from_chars accepts a minus sign, hence the test for positive sizes; trailing text and
    // numbers too large for int fail as well.
    return second.ec == std::errc() && second.ptr == end && width > 0 && height > 0;
}

void wordOption(Attribute& slot, WordList list, std::string_view word, const char* message) {
    const int index = attributeIndex(list, word);
    // Index 0 means the word is not in the list. The view need not end in a null character, so a
    // string is made for the message.
    if (!index) base::fatal(message, std::string(word).c_str());
    set(slot, index, list);
}

// First channel of each format's block of eight, matching the channel layout of VobDescription;
// DTS takes the default.
int channelBase(int format) {
    switch (format) {
        case kAudioAc3:
            return 0;
        case kAudioMp2:
            return 8;
        case kAudioPcm:
            return 16;
        default:
            return 24;
    }
}

// True when every attribute set on both has the same value; counts the equal ones.
bool agrees(const AudioAttributes& track, const AudioAttributes& channel, int& equal) {
    equal = 0;
    const Attribute AudioAttributes::*fields[] = {
        &AudioAttributes::format,   &AudioAttributes::quantization, &AudioAttributes::surround,
        &AudioAttributes::channels, &AudioAttributes::languageMode, &AudioAttributes::samplingRate,
    };
    for (auto field : fields) {
        const Attribute& a = track.*field;
        const Attribute& b = channel.*field;
        // An attribute missing on either side neither conflicts nor counts, so a track with
        // nothing set agrees with any channel, with equal at 0.
        if (a.isSet() && b.isSet()) {
            // equal holds a partial count at this point and means something only when the result
            // is true.
            if (a.index != b.index) return false;
            ++equal;
        }
    }
    return true;
}

// Fills gaps only: what the track already has stays, with a warning if the channel differs, and a
// value unset on the channel is passed as 0 and ignored. The format is left to completeAttributes.
void takeAttributes(AudioAttributes& track, const AudioAttributes& channel) {
    set(track.quantization, channel.quantization.index, WordList::Quantization);
    set(track.surround, channel.surround.index, WordList::Surround);
    set(track.channels, channel.channels.index, WordList::Channels);
    set(track.languageMode, channel.languageMode.index, WordList::LanguageMode);
    if (track.language.empty()) track.language = channel.language;
    set(track.samplingRate, channel.samplingRate.index, WordList::SamplingRate);
}

// Meant for defaults: a value already present is kept without the warning that set would log.
void fillUnset(Attribute& slot, int index) {
    if (!slot.isSet()) slot.index = index;
}

}  // namespace

const char* domainName(DomainKind kind) {
    switch (kind) {
        case DomainKind::Titles:
            return "VTS";
        case DomainKind::TitlesetMenus:
            return "VTSM";
        case DomainKind::ManagerMenus:
            return "VMGM";
    }
    return "";
}

const char* attributeWord(WordList list, int index) {
    const Words w = wordsOf(list);
    // The range test lets callers pass the index of an unset slot and get "".
    if (index < 1 || index > w.count) return "";
    return w.words[index - 1];
}

// The match is exact, including case.
int attributeIndex(WordList list, std::string_view word) {
    const Words w = wordsOf(list);
    for (int i = 0; i < w.count; ++i)
        if (word == w.words[i]) return i + 1;
    return 0;
}

// The first value wins. Setting the same value again is silent, while a different one leaves the
// slot alone and logs a warning.
void setAttribute(Attribute& slot, int index, const char* name, WordList list) {
    if (index == 0 || slot.index == index) return;
    if (!slot.isSet()) {
        slot.index = index;
        return;
    }
    // One bit per refused index, so a header repeated through a stream warns once per differing
    // value. Indexes from 32 up have no bit, which keeps the shift defined, and warn each time.
    const std::uint32_t bit = index < 32 ? 1u << index : 0;
    if (slot.refusedWarned & bit) return;
    slot.refusedWarned |= bit;
    logMessage(LogLevel::Warning, "WARN: attempt to update %s from %s to %s; skipping\n", name,
               attributeWord(list, slot.index), attributeWord(list, index));
}

void setVideoOption(VideoAttributes& video, VideoOption kind, std::string_view word) {
    static constexpr const char* kError = "ERR:  Cannot parse video option '%s'\n";
    switch (kind) {
        case VideoOption::MpegFormat:
            wordOption(video.mpegFormat, WordList::MpegFormat, word, kError);
            break;
        case VideoOption::TvFormat:
            wordOption(video.tvFormat, WordList::TvFormat, word, kError);
            break;
        case VideoOption::AspectRatio:
            wordOption(video.aspectRatio, WordList::AspectRatio, word, kError);
            break;
        case VideoOption::Resolution: {
            int width = 0, height = 0;
            if (!parseSize(word, width, height)) base::fatal(kError, std::string(word).c_str());
            // Sizes are sorted into classes, not matched exactly: 704x480 becomes 704xfull,
            // 352x480 becomes 352xfull, and 352x240 and 352x288 become 352xhalf.
            int index = width > 704    ? kRes720Full
                        : width > 352  ? kRes704Full
                        : height < 384 ? kRes352Half
                                       : kRes352Full;
            set(video.resolution, index, WordList::Resolution);
            // The height suggests the TV standard only if nothing has set it: 480 and 240 divide
            // by 5, giving NTSC; 576 and 288 do not, but divide by 9, giving PAL. Other heights
            // may leave it unset.
            if (!video.tvFormat.isSet()) {
                if (height % 5 == 0)
                    set(video.tvFormat, kNtsc, WordList::TvFormat);
                else if (height % 9 == 0)
                    set(video.tvFormat, kPal, WordList::TvFormat);
            }
            break;
        }
    }
}

void setAudioOption(AudioAttributes& audio, AudioOption kind, std::string_view word) {
    static constexpr const char* kError = "ERR:  Cannot parse audio option '%s'\n";
    switch (kind) {
        case AudioOption::Format:
            wordOption(audio.format, WordList::AudioFormat, word, kError);
            break;
        case AudioOption::SamplingRate:
            wordOption(audio.samplingRate, WordList::SamplingRate, word, kError);
            break;
        case AudioOption::Quantization:
            wordOption(audio.quantization, WordList::Quantization, word, kError);
            break;
        case AudioOption::Channels:
            wordOption(audio.channels, WordList::Channels, word, kError);
            break;
        case AudioOption::Surround:
            wordOption(audio.surround, WordList::Surround, word, kError);
            break;
    }
}

void setFrameRate(VideoAttributes& video, int code) {
    if (code < 1 || code > 8) return;
    // Tested before the slot is set, so the warning comes only with the first rate; codes 3 and 4
    // are the two DVD rates.
    if (code != 3 && code != 4 && !video.frameRate.isSet())
        logMessage(LogLevel::Warning, "WARN: not a valid DVD frame rate: %s\n",
                   attributeWord(WordList::FrameRate, code));
    set(video.frameRate, code, WordList::FrameRate);
}

// Codes 1, 4 and 7 are the 1000/1001 rates. Their nominal number of frames lasts 1.001 seconds,
// which is 90090 ticks.
int ticksPerSecond(int code) { return code == 1 || code == 4 || code == 7 ? 90090 : 90000; }

// Nominal whole rates, to be paired with ticksPerSecond; a code out of range counts as 4.
int framesPerSecond(int code) {
    static constexpr int kFrames[] = {24, 24, 25, 30, 30, 50, 60, 60};
    if (code < 1 || code > 8) code = 4;
    return kFrames[code - 1];
}

int frameDuration(int code) {
    // Clamped here because ticksPerSecond would give 90000 for an unknown code. Code 4 gives 90090
    // / 30 = 3003 ticks and code 3 gives 90000 / 25 = 3600; code 1 is cut from 3753.75 to 3753.
    if (code < 1 || code > 8) code = 4;
    return ticksPerSecond(code) / framesPerSecond(code);
}

// Falls back to 29.97 frames per second while no rate is known.
int frameRateCodeOf(const VideoAttributes& video) {
    return video.frameRate.isSet() ? video.frameRate.index : 4;
}

// Reads aspectCode by the MPEG version known at the time of the call, so noteSequenceExtension has
// to come first for an MPEG-2 stream unless the version was set as an option.
void noteSequenceHeader(VideoAttributes& video, int width, int height, int aspectCode,
                        int frameRateCode) {
    if (frameRateCode >= 1 && frameRateCode <= 8) setFrameRate(video, frameRateCode);
    // Done before the size, so the frame rate has precedence over the height in choosing the TV
    // standard. Codes 2, 5 and 8 name none and leave it to the steps below.
    if (frameRateCode == 1 || frameRateCode == 4 || frameRateCode == 7)
        set(video.tvFormat, kNtsc, WordList::TvFormat);
    else if (frameRateCode == 3 || frameRateCode == 6)
        set(video.tvFormat, kPal, WordList::TvFormat);
    else
        logMessage(LogLevel::Warning, "WARN: unknown frame rate %d\n", frameRateCode);

    // Goes through the text option so that header sizes are classed like given ones. Sizes of zero
    // are skipped because the parser treats them as a fatal error.
    if (width > 0 && height > 0)
        setVideoOption(video, VideoOption::Resolution,
                       std::to_string(width) + "x" + std::to_string(height));

    if (video.mpegFormat.index == kMpeg2) {
        if (aspectCode == 2)
            set(video.aspectRatio, kAspect4x3, WordList::AspectRatio);
        else if (aspectCode == 3)
            set(video.aspectRatio, kAspect16x9, WordList::AspectRatio);
        else
            logMessage(LogLevel::Warning, "WARN: unknown mpeg2 aspect ratio %d\n", aspectCode);
        return;
    }
    // The MPEG-1 code describes the shape of a pixel, which differs between the TV standards, so
    // one known code yields both aspect and standard. An unknown code leaves both at 0 and sets
    // nothing.
    int aspect = 0, tv = 0;
    switch (aspectCode) {
        case 3:
            aspect = kAspect16x9;
            tv = kPal;
            break;
        case 6:
            aspect = kAspect16x9;
            tv = kNtsc;
            break;
        case 8:
            aspect = kAspect4x3;
            tv = kPal;
            break;
        case 12:
            aspect = kAspect4x3;
            tv = kNtsc;
            break;
        default:
            logMessage(LogLevel::Warning, "WARN: unknown mpeg1 aspect ratio %d\n", aspectCode);
    }
    if (aspect) {
        set(video.aspectRatio, aspect, WordList::AspectRatio);
        set(video.tvFormat, tv, WordList::TvFormat);
    }
}

// Only MPEG-2 streams carry a sequence extension, so its presence settles the version.
void noteSequenceExtension(VideoAttributes& video) {
    set(video.mpegFormat, kMpeg2, WordList::MpegFormat);
}

// Other format values leave the TV standard as it is.
void noteDisplayExtension(VideoAttributes& video, int videoFormat) {
    if (videoFormat == 1) set(video.tvFormat, kPal, WordList::TvFormat);
    if (videoFormat == 2) set(video.tvFormat, kNtsc, WordList::TvFormat);
}

void noteAc3Header(AudioAttributes& audio, const std::uint8_t* header, std::size_t size) {
    // Bytes up to header[7] are read below, and a frame starts with the sync word 0x0B77.
    if (size < 8 || header[0] != 0x0B || header[1] != 0x77) return;
    // A rate code other than 0 only draws the warning; 48 kHz is recorded in either case.
    const int sampleRateCode = header[4] >> 6;
    if (sampleRateCode != 0)
        logMessage(LogLevel::Warning, "WARN: Unknown AC3 sample rate: %d\n", sampleRateCode);
    set(audio.samplingRate, kRate48k, WordList::SamplingRate);
    const int bitStreamId = header[5] >> 3;
    // The bit layout read below is applied to these two ids alone. For others the sampling rate is
    // kept and the channels stay open for completeAttributes.
    if (bitStreamId != 6 && bitStreamId != 8) return;
    // Bits from byte 6: acmod(3), then cmixlev(2) / surmixlev(2) / dsurmod(2) when present, lfeon.
    const std::uint32_t bits = static_cast<std::uint32_t>(header[6]) << 8 | header[7];
    const int codingMode = static_cast<int>(bits >> 13);
    // Counts the bits consumed after acmod, as the optional fields shift the lfeon bit. Coding
    // mode 7 has both mix levels, so position reaches 7 and lfeon is the lowest bit of header[6];
    // with it set the result is 5 + 1 = 6 channels.
    int position = 3;
    if ((codingMode & 1) && codingMode != 1) position += 2;
    if (codingMode & 4) position += 2;
    int surroundMode = 0;
    if (codingMode == 2) {
        surroundMode = static_cast<int>(bits >> (16 - position - 2)) & 3;
        position += 2;
    }
    const bool lowFrequency = (bits >> (16 - position - 1)) & 1;
    // Indexed by acmod, not counting the low frequency channel; mode 0 is two separate mono
    // channels.
    static constexpr int kChannels[] = {2, 1, 2, 3, 3, 4, 4, 5};
    const int channels = kChannels[codingMode] + (lowFrequency ? 1 : 0);
    set(audio.channels, channels, WordList::Channels);
    if (codingMode == 2 && surroundMode == 2) set(audio.surround, 1, WordList::Surround);
}

// Unpacks one format byte: 0x51 has top bits 01 for 20bps, bit 0x10 for 96 kHz and low bits 1 for
// two channels. The top value 3 has no word and leaves the quantization unset.
void noteLpcmHeader(AudioAttributes& audio, std::uint8_t format) {
    const int quantization = format >> 6;
    if (quantization < 3) set(audio.quantization, quantization + 1, WordList::Quantization);
    set(audio.samplingRate, (format & 0x10) ? kRate96k : kRate48k, WordList::SamplingRate);
    set(audio.channels, (format & 7) + 1, WordList::Channels);
}

// Nothing else is recorded here; completeAttributes later fills in two channels if none were
// given.
void noteMpegAudio(AudioAttributes& audio) {
    set(audio.samplingRate, kRate48k, WordList::SamplingRate);
}

int resolutionWidth(const VideoAttributes& video) {
    switch (video.resolution.index) {
        case kRes704Full:
            return 704;
        case kRes352Full:
        case kRes352Half:
            return 352;
        // An unset resolution counts as full width, the same default that completeAttributes uses.
        default:
            return 720;
    }
}

int resolutionHeight(const VideoAttributes& video) {
    // Anything but PAL, including an unset standard, counts as 480 lines. The half class then
    // gives 240, or 288 for PAL.
    const int full = video.tvFormat.index == kPal ? 576 : 480;
    return video.resolution.index == kRes352Half ? full / 2 : full;
}

// Video is settled first because the aspect ratio decides both the disallow value and how
// sub-picture channels are paired. After that, audio channels are bound to tracks, the gaps left
// in the tracks are filled, and the result is logged.
void completeAttributes(StreamDescription& streams, DomainKind kind) {
    VideoAttributes& video = streams.video;
    if (!video.mpegFormat.isSet()) {
        logMessage(LogLevel::Warning, "WARN: video mpeg version was not autodetected\n");
        video.mpegFormat.index = kMpeg2;
    }
    if (!video.resolution.isSet()) {
        logMessage(LogLevel::Warning, "WARN: video resolution was not autodetected\n");
        video.resolution.index = kRes720Full;
    }
    if (!video.tvFormat.isSet()) {
        logMessage(LogLevel::Warning, "WARN: video format was not autodetected\n");
        video.tvFormat.index = kNtsc;
    }
    if (!video.aspectRatio.isSet()) {
        logMessage(LogLevel::Warning, "WARN: aspect ratio was not autodetected\n");
        video.aspectRatio.index = kAspect4x3;
    }
    // A 4:3 picture needs no conversion for a 4:3 screen, so this overrides a disallow value set
    // earlier; the default below is therefore reached only for 16:9.
    if (video.aspectRatio.index == kAspect4x3) video.disallow.index = kNoBoth;
    if (!video.disallow.isSet()) video.disallow.index = kNoPanscan;

    // The stream number is the outer loop, so new tracks come in the order of stream 1 of each
    // format, then stream 2, and so on.
    for (int stream = 1; stream <= 8; ++stream) {
        for (int format = kAudioAc3; format <= kAudioDts; ++format) {
            // The second MPEG audio stream, for example, is channel 8 + 2 - 1 = 9.
            const int channel = channelBase(format) + stream - 1;
            const VobDescription* first = nullptr;
            // The first VOB with packets on the channel supplies the attributes; later VOBs are
            // not compared.
            for (const auto& vob : streams.vobs)
                if (!vob->channels[channel].empty()) {
                    first = vob.get();
                    break;
                }
            if (!first) continue;
            bool exists = false;
            for (const auto& track : streams.audio)
                if (track.format.index == format && track.streamNumber == stream) exists = true;
            // A track already bound to this format and number stays as it is, which prevents a
            // duplicate.
            if (exists) continue;
            const AudioAttributes& found = first->channelAttributes[channel];
            AudioAttributes* target = nullptr;
            // Starts below zero so that a track with no attribute in common, but no conflict
            // either, can still be chosen.
            int bestEqual = -1;
            for (auto& track : streams.audio) {
                int equal = 0;
                // Only tracks without a stream number are candidates. The one with most equal
                // attributes wins, and on a tie the earlier one, as the comparison is strict.
                if (track.streamNumber == 0 && agrees(track, found, equal) && equal > bestEqual) {
                    target = &track;
                    bestEqual = equal;
                }
            }
            if (!target) {
                // The limit stops new tracks only; a later channel can still be bound to a free
                // track that agrees with it.
                if (streams.audio.size() >= 8) {
                    logMessage(LogLevel::Warning,
                               "WARN: more than 8 audio streams; ignoring %s stream %d\n",
                               attributeWord(WordList::AudioFormat, format), stream);
                    continue;
                }
                target = &streams.audio.emplace_back();
            }
            set(target->format, format, WordList::AudioFormat);
            // Marks the track as taken for the channels that follow.
            target->streamNumber = stream;
            takeAttributes(*target, found);
        }
    }

    for (std::size_t i = 0; i < streams.audio.size(); ++i) {
        AudioAttributes& track = streams.audio[i];
        // Reached by a track that was declared without a format and matched no channel.
        if (!track.format.isSet()) {
            logMessage(LogLevel::Warning, "WARN: audio stream %d was not autodetected\n",
                       static_cast<int>(i + 1));
            track.format.index = kAudioMp2;
        }
        // Runs after binding, so these defaults never compete with values found in the stream.
        switch (track.format.index) {
            case kAudioMp2:
                fillUnset(track.quantization, 2);
                fillUnset(track.channels, 2);
                break;
            case kAudioPcm:
                fillUnset(track.channels, 2);
                fillUnset(track.quantization, kQuant16);
                break;
            default:
                fillUnset(track.quantization, kQuantDrc);
                fillUnset(track.channels, 6);
                break;
        }
        fillUnset(track.samplingRate, kRate48k);
    }

    const auto used = [&streams](int channel) {
        for (const auto& vob : streams.vobs)
            if (!vob->channels[channel].empty()) return true;
        return false;
    };
    const bool wide = video.aspectRatio.index == kAspect16x9;
    // With 16:9 video the channels go in pairs, the even one for the wide picture and the odd one
    // for letterbox, so the step is 2 and odd channels are looked at only as partners.
    for (int channel = kFirstSubpictureChannel; channel < kChannelCount; channel += wide ? 2 : 1) {
        if (!used(channel)) continue;
        const int id = channel - kFirstSubpictureChannel + 1;
        bool present = false;
        // Entries already in the list are kept, so an id is not added twice.
        for (const auto& sub : streams.subpictures)
            if (sub.streamId == id) present = true;
        if (present || streams.subpictures.size() >= 32) continue;
        SubpictureAttributes& sub = streams.subpictures.emplace_back();
        sub.streamId = id;
        // With channels 32 and 33 both in use, one entry results, with streamId 1 and letterboxId
        // 2.
        if (wide && channel + 1 < kChannelCount && used(channel + 1)) sub.letterboxId = id + 1;
    }

    logMessage(LogLevel::Warning, "INFO: Generating %s with the following video attributes:\n",
               domainName(kind));
    logMessage(LogLevel::Warning, "INFO: MPEG version: %s\n",
               attributeWord(WordList::MpegFormat, video.mpegFormat.index));
    logMessage(LogLevel::Warning, "INFO: TV standard: %s\n",
               attributeWord(WordList::TvFormat, video.tvFormat.index));
    logMessage(LogLevel::Warning, "INFO: Aspect ratio: %s\n",
               attributeWord(WordList::AspectRatio, video.aspectRatio.index));
    logMessage(LogLevel::Warning, "INFO: Resolution: %dx%d\n", resolutionWidth(video),
               resolutionHeight(video));
    for (std::size_t i = 0; i < streams.audio.size(); ++i) {
        const AudioAttributes& track = streams.audio[i];
        // Still 0 when no scanned channel was bound to the track; it stays in the list and is only
        // reported.
        if (track.streamNumber == 0) {
            logMessage(LogLevel::Warning, "WARN: Audio ch %d is not used!\n", static_cast<int>(i));
            continue;
        }
        std::string line = "INFO: Audio ch " + std::to_string(i) +
                           " format: " + attributeWord(WordList::AudioFormat, track.format.index) +
                           "/" + attributeWord(WordList::Channels, track.channels.index) + ", " +
                           attributeWord(WordList::SamplingRate, track.samplingRate.index) + " " +
                           attributeWord(WordList::Quantization, track.quantization.index);
        if (track.surround.isSet()) line += ", surround";
        // The language is printed only when the mode says there is one and the code has two
        // characters.
        if (track.languageMode.index == kLanguage && track.language.size() == 2)
            line += ", '" + track.language + "'";
        logMessage(LogLevel::Warning, "%s\n", line.c_str());
    }
}

}  // namespace tavrel::author
