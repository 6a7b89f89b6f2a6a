// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rewrites the NAV pack of every VOBU of a scanned, cell-numbered domain in place in its output
// VOB files: PCI (times, cell elapsed time, button highlights) and DSI (addresses, reference
// pictures, VOB times, search table, audio and sub-picture synchronisation). Times are 90 kHz
// ticks, addresses sectors. Files that cannot be opened or written throw base::FatalError.
#include <cstdint>
#include <string>

#include "author/authoring_run.h"
#include "author/nav_pack.h"
#include "author/pgc.h"

namespace tavrel::author {

// The NAV pack values of VOBU index v of vob, ready for writeNavPack().
NavPackValues navPackValues(const StreamDescription& streams, const VobDescription& vob, int v);

// Fixes every VOBU of the domain in the files outputVobName(base, fileNumber) names; reports
// phase 1 through progress.
void fixVobus(const StreamDescription& streams, const std::string& base,
              const AuthoringProgress& progress);

}  // namespace tavrel::author
