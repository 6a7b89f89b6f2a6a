// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Owning handles of libdvdread's disc, information file and VOB file, closed as they go, and the
// disc opened without libdvdread's notes on stderr.
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <memory>
#include <string>

namespace tavrel::verify {

struct DiscCloser {
    void operator()(dvd_reader_t* dvd) const { DVDClose(dvd); }
};
struct IfoCloser {
    void operator()(ifo_handle_t* ifo) const { ifoClose(ifo); }
};
struct FileCloser {
    void operator()(dvd_file_t* file) const { DVDCloseFile(file); }
};
using Disc = std::unique_ptr<dvd_reader_t, DiscCloser>;
using Ifo = std::unique_ptr<ifo_handle_t, IfoCloser>;
using VobFile = std::unique_ptr<dvd_file_t, FileCloser>;

// libdvdread's notes about encryption and devices say nothing about a folder or an image.
Disc openDiscQuietly(const std::string& path);

}  // namespace tavrel::verify
