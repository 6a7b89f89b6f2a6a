// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio list as a build on another thread sees it (see gui_thread_host.h).
#include "app/gui_thread_host.h"
#include "pipeline/build_engines.h"
#include "pipeline/real_engines.h"
#include "project/audio_list.h"

namespace tavrel::app {

// A copy of the audio list for a build on another thread, made before it starts: the page's
// list may be drawn meanwhile, but the build reads only the copy. Removing the empty albums
// removes them from both, the page's list on the GUI thread; so does counting LPCM in the disc's
// shape, which the page's used space then shows.
class FrozenAudioList : public pipeline::AudioListAccess {
public:
    // Made on the GUI thread; list and host must outlive it.
    FrozenAudioList(project::AudioList& list, GuiThreadHost& host);
    const project::AudioList& copy() const { return m_copy; }

    pipeline::BuildDisc disc() const override { return m_access.disc(); }
    void removeEmptyAlbums() override;
    void countLpcmAs(const base::LpcmShape& lpcm) override;
    int estimatedSizeMiB() const override { return m_access.estimatedSizeMiB(); }
    long long estimatedSectors() const override { return m_access.estimatedSectors(); }

private:
    project::AudioList& m_list;
    GuiThreadHost& m_host;
    project::AudioList m_copy;
    pipeline::ProjectAudioList m_access;
};

}  // namespace tavrel::app
