// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a build drives: the audio list it reads, and the engines of its steps (audio conversion,
// page rendering, still encoding, multiplexing, authoring). The driver and the structure plan
// see only these interfaces; real_engines.h binds them to project/, media/, menu/, mux/ and
// author/, and tests bind them to fakes. Engine calls may throw base::FatalError. A build runs
// the song calls (makePageStill, convertIntoVob) on several threads at once;
// the others come from the thread that started the build.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "author/authoring_project.h"
#include "media/audio_joins.h"
#include "menu/page_renderer.h"
#include "pipeline/build_types.h"

namespace tavrel::pipeline {

// The audio list as the build sees it.
class AudioListAccess {
public:
    virtual ~AudioListAccess() = default;
    virtual BuildDisc disc() const = 0;
    virtual void removeEmptyAlbums() = 0;
    // The estimates below count LPCM in this shape from now on.
    virtual void countLpcmAs(const LpcmShape& lpcm) = 0;
    virtual int estimatedSizeMiB() const = 0;
    virtual long long estimatedSectors() const = 0;  // 2048-byte sectors
};

// Six (red, green, blue) triples, as the authoring project takes them.
using author::Palette;

// The kinds the authoring calls take, and what they return.
using author::MenuButtonKind;
using author::Outcome;
using author::PostKind;
using author::TitleButtonKind;

// The authoring project of one build. Every call is Refused when a precondition fails.
class AuthoringSink {
public:
    virtual ~AuthoringSink() = default;
    virtual Outcome setOutputFolder(const std::string& folder) = 0;
    virtual Outcome beginTitleset() = 0;
    virtual Outcome beginTitle(const Palette* palette, PostKind postKind, int titleNumber) = 0;
    virtual Outcome beginTitleVob(const std::string& vob, const std::string& subpicture) = 0;
    virtual Outcome addTitleButton(TitleButtonKind kind, int x1, int y1, int x2, int y2, int title,
                                   int program, int pgc) = 0;
    virtual Outcome endTitleVob() = 0;
    virtual Outcome endTitle() = 0;
    virtual Outcome beginMenu(bool still, const std::string& vob, const Palette* palette) = 0;
    virtual Outcome addMenuButton(MenuButtonKind kind, int x1, int y1, int x2, int y2, int title,
                                  int chapter, int pgc) = 0;
    virtual Outcome endMenu() = 0;
    virtual Outcome endMenus() = 0;
    // progress(phase, percent): phase 0 generating, 1 fixing, 2 finished. vobRead is told each
    // VOB added here once the authoring has read it whole.
    virtual Outcome run(const std::function<void(int phase, int percent)>& progress,
                        const std::function<void(const std::string& vob)>& vobRead) = 0;
};

// One page to draw. Title pages list songs of album `albumIndex`; album-list pages list albums.
struct PageRequest {
    bool albumList = false;
    int albumIndex = 0;  // 0 for album-list pages
    int flags = 0;       // menu::kPagePrevious | kPageNext | kPageMenu
    int first = 0;       // index of the page's first entry, a multiple of 6
    int current = 0;     // entry this page is drawn for (marked on title pages)
    TvMode tvMode = TvMode::Ntsc;
    std::string subpicturePath;  // written when current == first
};

class BuildEngines {
public:
    virtual ~BuildEngines() = default;

    // A build begins: no abort is pending, and nothing from an earlier build (such as a decoded
    // background, whose file may have changed since) is reused.
    virtual void startBuild() {}

    // progress(position, total) counts samples of the source.
    using ConversionProgress = std::function<void(int64_t position, int64_t total)>;
    // The song's sound decoded whole, for joining it to the songs around it in its title; a
    // format whose songs need no joins measures nothing (frameSamples 0), as here. Nothing, with
    // an error text naming the source, when the song cannot be decoded; nothing and no error
    // when the conversion was aborted.
    virtual std::optional<media::MeasuredSound> measureSong(const SongSource& source,
                                                            AudioFormat format,
                                                            std::string& error) {
        (void)source, (void)format, (void)error;
        return media::MeasuredSound{};
    }
    // The most of DVD LPCM the song's own sound fills (48 kHz 16-bit when unknown).
    virtual LpcmShape lpcmShapeAllowedBy(const std::string& source) {
        (void)source;
        return {};
    }
    // Converts a song's audio to the format (LPCM in the shape lpcm) and multiplexes it, as it
    // comes, with the page's still video and sub-picture file into the song VOB: the converted
    // audio is never written out on its own. Returns an error text naming the source when the
    // song could not be converted (no VOB is left then); an aborted conversion leaves no VOB and
    // no error.
    virtual std::optional<std::string> convertIntoVob(
        const SongSource& source, AudioFormat format, const LpcmShape& lpcm,
        const std::string& video, const std::string& subpicture, const std::string& vob,
        const media::AudioJoin& join, const ConversionProgress& progress) = 0;
    // Every conversion in progress, and any started before the next startBuild, stops soon.
    virtual void abortConversion() = 0;

    // What would make the pages of this TV mode unreadable (a background that cannot be read,
    // text that hardly stands out), one sentence each; asked about before step 1.
    virtual std::vector<std::string> pageProblems(TvMode) const { return {}; }
    // Draws the page (writing its sub-picture file when current == first) and encodes it into
    // the still video; the drawn picture itself is never written out. Returns the buttons.
    virtual menu::MenuButtonRects makePageStill(const PageRequest& request,
                                                const std::string& video) = 0;
    // An album-menu page: the still and its sub-picture, no audio.
    virtual void multiplexMenu(const std::string& video, const std::string& subpicture,
                               const std::string& vob) = 0;
    virtual std::unique_ptr<AuthoringSink> createAuthoring() = 0;
};

}  // namespace tavrel::pipeline
