// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The titleset information file VTS_nn_0.IFO and its byte-identical backup VTS_nn_0.BUP, written
// after the titleset's domains have been scanned, numbered and completed. Tables start on sector
// boundaries (2048 bytes) in the usual order; sizes come from a first pass. Throws FatalError
// when a file cannot be written.
#include <string>
#include <vector>

#include "author/pgc.h"

namespace tavrel::author {

// The whole file's bytes.
std::vector<std::uint8_t> buildTitlesetInformation(const MenuGroup& menus, const PgcGroup& titles);

// base is "<output>/VIDEO_TS/VTS_nn"; writes base + "_0.IFO", then base + "_0.BUP".
void writeTitlesetInformation(const std::string& base, const MenuGroup& menus,
                              const PgcGroup& titles);

}  // namespace tavrel::author
