// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A look at a DVD-Video information file's own bytes before libdvdread reads it: the reader
// trusts the file's sizes and table addresses, and a truncated or damaged file trips it inside
// (glibc's "double free or corruption"). Checks the identifier, that the file holds the sectors
// its header claims, and that every table it is about to read lies within the file.
#include <optional>
#include <string>

namespace tavrel::cli {

// nullopt when the file at path (VIDEO_TS.IFO or VTS_nn_0.IFO) can be handed to the reader,
// else what is wrong with it, e.g. "cut short: 6144 bytes, its header says 10240".
std::optional<std::string> ifoProblem(const std::string& path);

}  // namespace tavrel::cli
