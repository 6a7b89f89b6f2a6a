// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/dvdread_handles.h"

namespace tavrel::verify {
namespace {

// Opens a disc through libdvdread with a logger callback that discards each message; a failed open
// yields an empty handle.
void ignoreLog(void*, dvd_logger_level_t, const char*, va_list) {}

}  // namespace

Disc openDiscQuietly(const std::string& path) {
    static const dvd_logger_cb quiet = {ignoreLog};
    return Disc(DVDOpen2(nullptr, &quiet, path.c_str()));
}

}  // namespace tavrel::verify
