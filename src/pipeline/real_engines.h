// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The build's interfaces bound to the real modules: the project's audio list, media's audio
// conversion and still encoding, menu's page renderer, the multiplexer and the authoring
// project. The audio list and the menu settings are borrowed, must outlive the engines and must
// not change during a build.
// Engine errors throw base::FatalError (the driver catches them).
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "media/audio_converter.h"
#include "menu/menu_settings.h"
#include "pipeline/build_engines.h"
#include "project/audio_list.h"

namespace tavrel::pipeline {

class ProjectAudioList : public AudioListAccess {
public:
    explicit ProjectAudioList(project::AudioList& list) : m_list(list) {}
    BuildDisc disc() const override;
    void removeEmptyAlbums() override;
    void countLpcmAs(const LpcmShape& lpcm) override { m_list.setLpcmShape(lpcm); }
    int estimatedSizeMiB() const override;
    long long estimatedSectors() const override;

private:
    project::AudioList& m_list;
};

class RealEngines : public BuildEngines {
public:
    RealEngines(const project::AudioList& list, const menu::MenuSettings& settings);

    void startBuild() override;
    std::optional<media::MeasuredSound> measureSong(const SongSource& source, AudioFormat format,
                                                    std::string& error) override;
    LpcmShape lpcmShapeAllowedBy(const std::string& source) override;
    std::optional<std::string> convertIntoVob(const SongSource& source, AudioFormat format,
                                              const LpcmShape& lpcm, const std::string& video,
                                              const std::string& subpicture, const std::string& vob,
                                              const media::AudioJoin& join,
                                              const ConversionProgress& progress) override;
    void abortConversion() override { m_abort.abort(); }
    std::vector<std::string> pageProblems(TvMode tvMode) const override;
    menu::MenuButtonRects makePageStill(const PageRequest& request,
                                        const std::string& video) override;
    void multiplexMenu(const std::string& video, const std::string& subpicture,
                       const std::string& vob) override;
    std::unique_ptr<AuthoringSink> createAuthoring() override;

private:
    const project::AudioList& m_list;
    const menu::MenuSettings& m_settings;
    media::AbortFlag m_abort;
    // The background of an album's pages: its cover when the settings ask for covers and it has
    // one, else the chosen background. Called with m_drawing held.
    const menu::PageBackground& backgroundFor(const project::Node* album, bool ntsc);

    // Pages are drawn one at a time (Qt's fonts), over the background stretched once.
    std::mutex m_drawing;
    std::optional<menu::PageBackground> m_background;
    // The last album's cover (songs come album by album); albums whose cover was looked for.
    const project::Node* m_coverAlbum = nullptr;
    std::optional<menu::PageBackground> m_cover;
    std::set<const project::Node*> m_coverLookedFor;
};

}  // namespace tavrel::pipeline
