#include "pipeline/real_engines.h"

#include "author/authoring_project.h"
#include "base/file_kind.h"
#include "base/log.h"
#include "base/text.h"
#include "media/probe.h"
#include "media/still_encoder.h"
#include "menu/page_renderer.h"
#include "mux/multiplexer.h"

namespace tavrel::pipeline {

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
            album.songs.push_back({record.title, record.path(), record.duration});
        }
        disc.albums.push_back(std::move(album));
    }
    return disc;
}

void ProjectAudioList::removeEmptyAlbums() { m_list.RemoveEmptyAlbums(); }

int ProjectAudioList::estimatedSizeMiB() const {
    m_list.UpdateUsedSpace();
    return m_list.estimatedMiB();
}

long long ProjectAudioList::estimatedSectors() const {
    m_list.UpdateUsedSpace();
    return m_list.usedSpace().sectors;
}

namespace {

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
    Outcome run(const std::function<void(int, int)>& progress) override {
        return m_project.run(progress);
    }

private:
    author::AuthoringProject m_project;
};

}  // namespace

RealEngines::RealEngines(const project::AudioList& list, const menu::MenuSettings& settings)
    : m_list(list), m_settings(settings) {}

std::optional<std::string> RealEngines::convertAudio(const std::string& source,
                                                     const std::string& output, AudioFormat,
                                                     const ConversionProgress& progress) {
    // Opening a FIFO would wait for a writer for ever; a song may have changed since it was added.
    if (std::optional<std::string> reason = base::notRegularFileReason(source))
        return base::formatText("Could not convert %s: it %s", source.c_str(), reason->c_str());
    const int64_t total = media::probe(source).sampleCount;
    media::ConvertResult result = media::convertAudio(
        source, output,
        [&](int64_t samples) {
            if (progress) progress(samples, total);
        },
        &m_abort);
    if (result.status == media::ConvertStatus::Failed)
        return base::formatText("Could not convert %s: %s", source.c_str(), result.error.c_str());
    return std::nullopt;
}

void RealEngines::encodeStill(const std::string& picture, const std::string& video, TvMode tvMode) {
    media::StillResult result = media::encodeStill(picture, video, tvMode);
    if (!result.ok) base::fatal("ERR:  %s\n", result.error.c_str());
}

void RealEngines::multiplex(const std::string& video, const std::string& audio,
                            const std::string& subpicture, const std::string& vob,
                            const std::function<void(double seconds)>& progress) {
    mux::Multiplexer multiplexer;
    if (multiplexer.multiplex(video, audio, subpicture, vob, progress) != 0)
        base::fatal("ERR:  could not multiplex %s\n", vob.c_str());
}

void RealEngines::startBuild() {
    m_abort.reset();
    std::lock_guard lock(m_drawing);
    m_background.reset();
}

std::unique_ptr<AuthoringSink> RealEngines::createAuthoring() {
    return std::make_unique<ProjectAuthoring>();
}

menu::MenuButtonRects RealEngines::renderPage(const PageRequest& request) {
    const project::Node* top = m_list.disc();
    const project::Node* parent = top;
    if (top && !request.albumList)
        parent = request.albumIndex >= 0 && request.albumIndex < top->childCount()
                     ? top->child(request.albumIndex)
                     : nullptr;
    if (!parent) base::fatal("ERR:  album %d is not in the audio list\n", request.albumIndex + 1);
    const bool ntsc = request.tvMode == TvMode::Ntsc;
    std::lock_guard lock(m_drawing);
    if (!m_background || m_background->height != menu::pageGeometry(ntsc).height ||
        m_background->path != m_settings.backgroundPath)
        m_background = menu::stretchedBackground(m_settings.backgroundPath, ntsc);
    return menu::renderMenuPageTo(
        menu::pageContentOf(*parent), request.flags, request.first, request.current, ntsc,
        m_settings, request.picturePath,
        request.current == request.first ? request.subpicturePath : std::string(), &*m_background);
}

}  // namespace tavrel::pipeline
