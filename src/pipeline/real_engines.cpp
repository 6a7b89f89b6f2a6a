// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/real_engines.h"

#include <algorithm>

#include "author/authoring_project.h"
#include "base/file_kind.h"
#include "base/log.h"
#include "base/text.h"
#include "media/probe.h"
#include "media/still_encoder.h"
#include "menu/page_legibility.h"
#include "menu/page_renderer.h"
#include "mux/elementary_stream.h"
#include "mux/multiplexer.h"
#include "pipeline/album_cover.h"
#include "pipeline/converted_audio_source.h"

namespace tavrel::pipeline {

// Copies the project's audio list into the plain disc, album and song records a build works from,
// and carries out the build's engine calls with the media, menu, mux and author modules. For a
// song, makePageStill draws and encodes the page, and convertIntoVob multiplexes that still with
// the converted audio, joined to its neighbours by what measureSong found. Measuring and
// converting share one abort flag, which startBuild resets; page drawing shares cached backgrounds
// guarded by m_drawing. Trouble with a song's audio comes back as text, whereas a failed still or
// menu multiplex goes to base::fatal.
BuildDisc ProjectAudioList::disc() const {
    BuildDisc disc;
    const project::Node* top = m_list.disc();
    if (!top) return disc;
    disc.title = top->record().title;
    for (const auto& albumNode : top->children()) {
        BuildAlbum album;
        album.title = albumNode->record().title;
        for (const auto& songNode : albumNode->children()) {
            const project::EntryRecord& record = songNode->record();
            BuildSong song{record.title, record.path(), record.duration};
            if (record.range) song.range = {record.range->startFrame, record.range->endFrame};
            album.songs.push_back(std::move(song));
        }
        disc.albums.push_back(std::move(album));
    }
    return disc;
}

void ProjectAudioList::removeEmptyAlbums() { m_list.RemoveEmptyAlbums(); }

// The list updates its used space before the figure is read, here and in estimatedSectors, so a
// caller needs no refresh of its own after removeEmptyAlbums or countLpcmAs.
int ProjectAudioList::estimatedSizeMiB() const {
    m_list.UpdateUsedSpace();
    return m_list.estimatedMiB();
}

long long ProjectAudioList::estimatedSectors() const {
    m_list.UpdateUsedSpace();
    return m_list.usedSpace().sectors;
}

namespace {

// Forwards each call unchanged to the one AuthoringProject it owns, so the order of calls and the
// outcomes are that project's. A sink holds the state of one authoring; createAuthoring makes a
// new one each time.
class ProjectAuthoring : public AuthoringSink {
public:
    Outcome setOutputFolder(const std::string& folder) override {
        return m_project.setOutputFolder(folder);
    }
    Outcome beginTitleset() override { return m_project.beginTitleset(); }
    Outcome beginTitle(const Palette* palette, PostKind postKind, int titleNumber) override {
        return m_project.beginTitle(palette, postKind, titleNumber);
    }
    Outcome beginTitleVob(const std::string& vob, const std::string& subpicture) override {
        return m_project.beginTitleVob(vob, subpicture);
    }
    Outcome addTitleButton(TitleButtonKind kind, int x1, int y1, int x2, int y2, int title,
                           int program, int pgc) override {
        return m_project.addTitleButton(kind, x1, y1, x2, y2, title, program, pgc);
    }
    Outcome endTitleVob() override { return m_project.endTitleVob(); }
    Outcome endTitle() override { return m_project.endTitle(); }
    Outcome beginMenu(bool still, const std::string& vob, const Palette* palette) override {
        return m_project.beginMenu(still, vob, palette);
    }
    Outcome addMenuButton(MenuButtonKind kind, int x1, int y1, int x2, int y2, int title,
                          int chapter, int pgc) override {
        return m_project.addMenuButton(kind, x1, y1, x2, y2, title, chapter, pgc);
    }
    Outcome endMenu() override { return m_project.endMenu(); }
    Outcome endMenus() override { return m_project.endMenus(); }
    Outcome run(const std::function<void(int, int)>& progress,
                const std::function<void(const std::string&)>& vobRead) override {
        return m_project.run(progress, vobRead);
    }

private:
    author::AuthoringProject m_project;
};

}  // namespace

RealEngines::RealEngines(const project::AudioList& list, const menu::MenuSettings& settings)
    : m_list(list), m_settings(settings) {}

namespace {

// Must agree with openConvertedStream: the kind chosen here decides what the converter produces,
// and the stream opened there has to parse it. LPCM leaves the switch and pairs Wav with openLpcm.
media::AudioOutputKind outputKindOf(AudioFormat format) {
    switch (format) {
        case AudioFormat::Ac3:
            return media::AudioOutputKind::Ac3;
        case AudioFormat::Mp2:
            return media::AudioOutputKind::Mp2;
        case AudioFormat::Lpcm:
            break;
    }
    return media::AudioOutputKind::Wav;
}

std::unique_ptr<mux::ElementaryStream> openConvertedStream(
    AudioFormat format, std::unique_ptr<ConvertedAudioSource> audio) {
    switch (format) {
        case AudioFormat::Ac3:
            return mux::openAc3(std::move(audio));
        case AudioFormat::Mp2:
            return mux::openMpegAudio(std::move(audio));
        case AudioFormat::Lpcm:
            break;
    }
    return mux::openLpcm(std::move(audio));
}

}  // namespace

// Has three outcomes: a measure, nothing with `error` set, or nothing with `error` left as it was
// when measureSound gives no reason. A caller must not take an untouched `error` for success.
std::optional<media::MeasuredSound> RealEngines::measureSong(const SongSource& song,
                                                             AudioFormat format,
                                                             std::string& error) {
    const std::string& source = song.path;
    const media::AudioOutputKind kind = outputKindOf(format);
    // A format without encoder frames needs no measuring, so an empty measure counts as success.
    // This comes before the file check, so an unusable source is then reported by convertIntoVob.
    if (media::encoderFrameSamples(kind) == 0) return media::MeasuredSound{};
    if (std::optional<std::string> reason = base::notRegularFileReason(source)) {
        error = base::formatText("Could not convert %s: it %s", source.c_str(), reason->c_str());
        return std::nullopt;
    }
    std::string reason;
    std::optional<media::MeasuredSound> sound =
        media::measureSound(source, kind, &m_abort, &reason, song.range);
    if (!sound && !reason.empty())
        error = base::formatText("Could not convert %s: %s", source.c_str(), reason.c_str());
    return sound;
}

// An unusable file gives the default shape without a message; convertIntoVob makes the same check
// and reports it.
LpcmShape RealEngines::lpcmShapeAllowedBy(const std::string& source) {
    if (base::notRegularFileReason(source)) return {};
    return media::lpcmShapeAllowedBy(source);
}

// An empty result stands for a multiplex that ran through and for an aborted one alike, so the
// caller has to know by itself whether it asked for a stop. Exceptions other than
// ConversionStopped pass through to the caller.
std::optional<std::string> RealEngines::convertIntoVob(
    const SongSource& song, AudioFormat format, const LpcmShape& lpcm, const std::string& video,
    const std::string& subpicture, const std::string& vob, const media::AudioJoin& join,
    const ConversionProgress& progress) {
    const std::string& source = song.path;
    // Opening a FIFO would wait for a writer for ever; a song may have changed since it was added.
    if (std::optional<std::string> reason = base::notRegularFileReason(source))
        return base::formatText("Could not convert %s: it %s", source.c_str(), reason->c_str());
    const media::ProbeResult probed = media::probe(source);
    // Progress counts the source's samples from where the song starts.
    int64_t first = 0, total = probed.sampleCount;
    // Range bounds are CD frames, 75 to the second, and become samples of the source. At 44100 Hz
    // a range of 750 to 1500 gives first = 441000 and total = 441000. Multiplying before dividing
    // keeps the rounding to less than one sample. Without a known sample rate the whole file's
    // count stands.
    if (song.range && probed.sampleRate > 0) {
        first = song.range->first * probed.sampleRate / media::kCdFramesPerSecond;
        total = song.range->end * probed.sampleRate / media::kCdFramesPerSecond - first;
    }
    std::string error;
    // The callback gets positions in the source and turns them into positions in the song: with
    // first = 441000, sample 485100 is reported as 44100, and anything before the start as 0. It
    // holds locals by reference, so the audio source must not outlive this call.
    std::unique_ptr<ConvertedAudioSource> audio = ConvertedAudioSource::open(
        song, outputKindOf(format), join, lpcm, m_abort,
        [&](int64_t samples) {
            if (progress) progress(std::max<int64_t>(samples - first, 0), total);
        },
        error);
    if (!audio) return base::formatText("Could not convert %s: %s", source.c_str(), error.c_str());
    // The audio is converted while the multiplexer reads it, so a conversion that fails or is
    // aborted midway surfaces here as ConversionStopped, not from open above.
    try {
        mux::Multiplexer().multiplex(video, openConvertedStream(format, std::move(audio)),
                                     subpicture, vob);
    } catch (const ConversionStopped& stopped) {
        // The multiplexer has removed its half-written VOB on the way out.
        if (stopped.aborted()) return std::nullopt;
        return base::formatText("Could not convert %s: %s", source.c_str(), stopped.what());
    }
    return std::nullopt;
}

void RealEngines::multiplexMenu(const std::string& video, const std::string& subpicture,
                                const std::string& vob) {
    if (mux::Multiplexer().multiplex(video, std::string(), subpicture, vob) != 0)
        base::fatal("ERR:  could not multiplex %s\n", vob.c_str());
}

// Has to run before the first song of a build: an abort flag still set from the build before would
// stop the new conversions too.
void RealEngines::startBuild() {
    m_abort.reset();
    std::lock_guard lock(m_drawing);
    // Covers are remembered by node address, and the list may change between builds, so an old
    // address could stand for another album. Clearing m_coverLookedFor also lets the cover
    // warnings be given again in the new build.
    m_background.reset();
    m_coverAlbum = nullptr;
    m_cover.reset();
    m_coverLookedFor.clear();
}

// The reference returned points into m_cover or m_background and holds only until a later call
// replaces that picture, so the caller keeps m_drawing locked until it has finished drawing. A
// null album, as for the album list, gives the chosen background.
const menu::PageBackground& RealEngines::backgroundFor(const project::Node* album, bool ntsc) {
    const menu::PageGeometry geometry = menu::pageGeometry(ntsc, m_settings.pageShape);
    if (album && m_settings.albumBackgrounds == menu::AlbumBackgrounds::Covers &&
        album->childCount() > 0) {
        if (m_coverAlbum != album || (m_cover && m_cover->height != geometry.height)) {
            // The album's first song stands for the whole album when the cover is looked for.
            AlbumCover cover =
                albumCover(album->child(0)->record().path(), ntsc, m_settings.pageShape);
            // Said once per album, though a cover may be decoded again for its later pages.
            if (m_coverLookedFor.insert(album).second)
                for (const std::string& problem : cover.problems)
                    base::logMessage(base::LogLevel::Warning, "WARN: cover of %s passed over: %s\n",
                                     album->record().title.c_str(), problem.c_str());
            // Set even when no cover was found: the empty m_cover then keeps the album's next
            // pages from searching again, and they fall through to the chosen background. Only the
            // last album is kept, so workers drawing pages of two albums in turn cause repeated
            // decoding.
            m_coverAlbum = album;
            m_cover = std::move(cover.background);
        }
        if (m_cover) return *m_cover;
    }
    // Reused from page to page as long as size and path still match; a change of TV mode or page
    // shape that alters the geometry makes it stretch the picture again.
    if (!m_background || m_background->height != geometry.height ||
        m_background->width != geometry.width || m_background->path != m_settings.backgroundPath)
        m_background =
            menu::stretchedBackground(m_settings.backgroundPath, ntsc, m_settings.pageShape);
    return *m_background;
}

std::unique_ptr<AuthoringSink> RealEngines::createAuthoring() {
    return std::make_unique<ProjectAuthoring>();
}

std::vector<std::string> RealEngines::pageProblems(TvMode tvMode) const {
    return menu::pageLegibilityProblems(m_settings, tvMode == TvMode::Ntsc);
}

// Draws under the lock but encodes outside it, so workers wait for each other only while drawing.
// The button rectangles returned come from the same drawing as the still and its sub-picture.
menu::MenuButtonRects RealEngines::makePageStill(const PageRequest& request,
                                                 const std::string& video) {
    const project::Node* top = m_list.disc();
    const project::Node* parent = top;
    // An index outside the list and a missing disc both end as a null parent and stop the build
    // below. The message counts from 1, so index 2 is named as album 3.
    if (top && !request.albumList)
        parent = request.albumIndex >= 0 && request.albumIndex < top->childCount()
                     ? top->child(request.albumIndex)
                     : nullptr;
    if (!parent) base::fatal("ERR:  album %d is not in the audio list\n", request.albumIndex + 1);
    const bool ntsc = request.tvMode == TvMode::Ntsc;
    menu::DrawnPage page;
    {
        // Covers the lookup and the drawing together, since `background` refers to a picture
        // another worker could otherwise replace in between.
        std::lock_guard lock(m_drawing);
        const menu::PageBackground& background =
            backgroundFor(request.albumList ? nullptr : parent, ntsc);
        // Works on a copy, because m_settings is borrowed and read by other threads; the copy
        // names the background really used, which may be a cover.
        menu::MenuSettings settings = m_settings;
        settings.backgroundPath = background.path;
        // Only the page's first song passes the sub-picture path, so songs sharing a page do not
        // write the same file at once. If first is 6, song 6 passes it and song 7 does not.
        page = menu::drawMenuPageWithSubpicture(
            menu::pageContentOf(*parent), request.flags, request.first, request.current, ntsc,
            settings, request.current == request.first ? request.subpicturePath : std::string(),
            &background);
    }
    // The drawn rows run bottom-up; the encoder takes them top-down.
    media::BgrPicture picture;
    picture.width = menu::kPageWidth;
    picture.height = page.height;
    const size_t row = static_cast<size_t>(menu::kPageWidth) * 3;
    picture.pixels.resize(row * static_cast<size_t>(page.height));
    // Rows are packed, three bytes a pixel without padding. For a height of 480, output row 0 is
    // copied from drawn row 479 and output row 479 from drawn row 0.
    for (int y = 0; y < page.height; ++y)
        std::copy_n(page.pixels.data() + row * static_cast<size_t>(page.height - 1 - y), row,
                    picture.pixels.data() + row * static_cast<size_t>(y));
    media::StillResult result =
        media::encodeStill(picture, video, request.tvMode, m_settings.pageShape);
    if (!result.ok) base::fatal("ERR:  %s\n", result.error.c_str());
    return page.rects;
}

}  // namespace tavrel::pipeline
