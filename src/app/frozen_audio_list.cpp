// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frozen_audio_list.h"

namespace tavrel::app {

namespace {

// Gives a build its own audio list, filled node by node in the constructor: the format first, then
// the disc, its albums and their songs. Reads are answered from that copy alone, while the two
// changes a build makes are applied to the copy and then repeated on the page's list.
void copyList(const project::AudioList& from, project::AudioList& to) {
    to.setAudioFormat(from.audioFormat());
    const project::Node* disc = from.disc();
    // Without a disc node only the audio format is carried over.
    if (!disc) return;
    project::AudioTree& tree = to.tree();
    project::Node* top = tree.InsertTopNode(disc->record());
    for (const auto& album : disc->children()) {
        project::Node* copied = tree.InsertNode(top, album->record(), true);
        for (const auto& song : album->children()) tree.InsertNode(copied, song->record(), true);
    }
}

}  // namespace

FrozenAudioList::FrozenAudioList(project::AudioList& list, GuiThreadHost& host)
    : m_list(list), m_host(host), m_copy(host), m_access(m_copy) {
    copyList(list, m_copy);
}

void FrozenAudioList::removeEmptyAlbums() {
    m_access.removeEmptyAlbums();
    // Blocks until the GUI thread has changed the page's list.
    m_host.onGuiThread([this] { m_list.RemoveEmptyAlbums(); });
}

void FrozenAudioList::countLpcmAs(const base::LpcmShape& lpcm) {
    m_access.countLpcmAs(lpcm);
    m_host.onGuiThread([this, lpcm] { m_list.setLpcmShape(lpcm); });
}

}  // namespace tavrel::app
