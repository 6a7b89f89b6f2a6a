// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cell numbering of one scanned domain: the PGCs' cells (times within their sources) become DVD
// cells (VOBU ranges with cell ids) and the PGCs' programs and chapters are counted. A VOB or
// PGC with more cells or programs than the disc's one-byte fields hold is a fatal condition
// (base::FatalError).
#include "author/pgc.h"

namespace tavrel::author {

// The cell-numbering pass over the domain's PGCs, after scanDomain.
void numberCells(StreamDescription& streams);

}  // namespace tavrel::author
