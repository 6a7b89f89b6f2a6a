// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which song the preview buttons under the audio list play: play takes the selected song,
// next and previous first move the selection by the page's rules and then play what they
// landed on when it is a song. Playing itself is the caller's; nothing here throws.
#include "project/audio_list.h"

namespace tavrel::project {

// The selected row when it is a song (never the disc entry's row 0), else null.
Node* playableSelection(const AudioList& list);

// PlayNext: a song moves to the next song of its album, an album to the next album. Returns the
// new selection when it is a song, else null (also when nothing moved).
Node* SelectNextForPlay(AudioList& list);
// PlayPrevious: moves to the nearest row above of the same kind, never onto the parent.
Node* SelectPreviousForPlay(AudioList& list);

}  // namespace tavrel::project
