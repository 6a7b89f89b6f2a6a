// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The times of a scanned VOB's VOBUs, worked out once the whole VOB has been read: from the
// video fields each VOBU shows, else from the first audio or sub-picture packet it holds, else
// from its clock. Times are 90 kHz ticks; a VOB whose first VOBU has none of them is a fatal
// condition (base::FatalError).
#include <cstdint>

#include "author/pgc.h"

namespace tavrel::author {

// Sets every VOBU's start and end times (and video times); frame is the ticks of one frame.
// Logs the VOB's video and channel time ranges as INFO lines.
void setVobuTimes(VobDescription& vob, std::int64_t frame);

// Drops the channel packets nothing looks up once the VOBU times are set: LPCM has a packet in
// nearly every sector, so whole lists would grow with the disc's length.
void keepLookedUpPackets(VobDescription& vob);

}  // namespace tavrel::author
