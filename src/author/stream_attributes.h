// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Video, audio and sub-picture attributes of a domain and of each VOB channel: 1-based indexes
// into fixed word lists (0 = unset), set once and never overwritten, detected by the scanner from
// stream headers and completed with defaults per domain. Unknown option words throw FatalError.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::author {

struct StreamDescription;

// Domain kinds: titles of a titleset, titleset menus, manager menus.
enum class DomainKind { Titles = 0, TitlesetMenus = 1, ManagerMenus = 2 };
// "VTS", "VTSM", "VMGM".
const char* domainName(DomainKind kind);

// One attribute: the index into its word list and the refused indexes already warned about.
struct Attribute {
    int index = 0;
    std::uint32_t refusedWarned = 0;

    bool isSet() const { return index != 0; }
};

// Index constants of the word lists.
inline constexpr int kMpeg1 = 1, kMpeg2 = 2;
inline constexpr int kRes720Full = 1, kRes704Full = 2, kRes352Full = 3, kRes352Half = 4;
inline constexpr int kNtsc = 1, kPal = 2;
inline constexpr int kAspect4x3 = 1, kAspect16x9 = 2;
inline constexpr int kNoLetterbox = 1, kNoPanscan = 2, kNoBoth = 3;
inline constexpr int kAudioAc3 = 1, kAudioMp2 = 2, kAudioPcm = 3, kAudioDts = 4;
inline constexpr int kQuant16 = 1, kQuant20 = 2, kQuant24 = 3, kQuantDrc = 4;
inline constexpr int kNoLanguage = 1, kLanguage = 2;
inline constexpr int kRate48k = 1, kRate96k = 2;

struct VideoAttributes {
    Attribute mpegFormat;
    Attribute resolution;
    Attribute tvFormat;
    Attribute aspectRatio;
    Attribute disallow;   // 16:9 display modes refused: 1 letterbox, 2 pan-scan, 3 both
    Attribute frameRate;  // the MPEG frame-rate code 1..8
    int line21 = 0;       // bit 1 field 1, bit 0 field 2; always 0 here
};

struct AudioAttributes {
    Attribute format;
    Attribute quantization;
    Attribute surround;
    Attribute channels;  // index = number of channels
    Attribute languageMode;
    std::string language;  // two letters when languageMode is kLanguage
    Attribute samplingRate;
    int streamNumber = 0;  // 1..8 within its format, 0 = unassigned
};

struct SubpictureAttributes {
    Attribute languageMode;
    std::string language;
    int streamId = 0;     // 1..32 = substream 0x20..0x3F
    int letterboxId = 0;  // 16:9 only: the stream of its letterbox picture; 0 = streamId
};

// The attribute slots of one kind, for messages and SetAttribute.
enum class WordList {
    MpegFormat,
    Resolution,
    TvFormat,
    AspectRatio,
    Disallow,
    FrameRate,
    AudioFormat,
    Quantization,
    Surround,
    LanguageMode,
    Channels,
    SamplingRate,
};
// The word for index (1-based) of list, "" when out of range.
const char* attributeWord(WordList list, int index);
// The index of word in list, 0 when it is not one of its words.
int attributeIndex(WordList list, std::string_view word);

// The set-once rule: an unset slot takes index; a different index is refused with a warning
// given once per distinct refused index.
void setAttribute(Attribute& slot, int index, const char* name, WordList list);

enum class VideoOption { MpegFormat, TvFormat, AspectRatio, Resolution };
enum class AudioOption { Format, SamplingRate, Quantization, Channels, Surround };
// Words as the scanner produces them ("mpeg2", "pal", "16:9", "720x576"; "48khz", "16bps",
// "2ch", "surround", "ac3"); an unknown word is fatal.
void setVideoOption(VideoAttributes& video, VideoOption kind, std::string_view word);
void setAudioOption(AudioAttributes& audio, AudioOption kind, std::string_view word);
// Stores an MPEG frame-rate code, warning about codes other than 3 and 4 while none is set.
void setFrameRate(VideoAttributes& video, int code);

// Frame-rate code helpers (no code known = code 4).
int ticksPerSecond(int frameRateCode);   // 90090 for codes 1, 4, 7, else 90000
int framesPerSecond(int frameRateCode);  // 24, 24, 25, 30, 30, 50, 60, 60
int frameDuration(int frameRateCode);    // ticks per frame: 3003 NTSC, 3600 PAL
int frameRateCodeOf(const VideoAttributes& video);

// Detection from stream headers.
void noteSequenceHeader(VideoAttributes& video, int width, int height, int aspectCode,
                        int frameRateCode);
void noteSequenceExtension(VideoAttributes& video);
void noteDisplayExtension(VideoAttributes& video, int videoFormat);
// header points at the AC-3 sync word; size bytes are readable (fewer than 8: nothing noted).
void noteAc3Header(AudioAttributes& audio, const std::uint8_t* header, std::size_t size);
// The LPCM private header byte holding quantisation, sampling rate and channels.
void noteLpcmHeader(AudioAttributes& audio, std::uint8_t format);
void noteMpegAudio(AudioAttributes& audio);

// Completes a scanned domain: video defaults, audio tracks from the VOB channels, sub-picture
// streams, then the INFO report. Warnings only. A 16:9 domain refuses pan-scan unless told
// otherwise (its pictures carry no pan-scan vectors), and its sub-picture channels come in
// pairs: an even channel (0x20, 0x22, ...) is a stream's wide picture, the channel after it,
// when used, its letterbox picture.
void completeAttributes(StreamDescription& streams, DomainKind kind);

// Width and height the report and the attribute block state.
int resolutionWidth(const VideoAttributes& video);
int resolutionHeight(const VideoAttributes& video);

}  // namespace tavrel::author
