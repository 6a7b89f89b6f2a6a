// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What both programs' --version prints under the name and version: the copyright and licence
// lines GNU's coding standards ask for.

namespace tavrel::base {

inline constexpr const char* kLicenceNotice =
    "Copyright (C) 2026 The Tavrel developers\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace tavrel::base
