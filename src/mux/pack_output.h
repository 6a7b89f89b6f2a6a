// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The VOB being written: whole packs through a large buffer, the last pack held back so the
// program end code can go into its padding. A file that cannot be written logs "ERR:  " and
// throws base::FatalError; a file not finished is removed when the object goes.
#include <cstdint>
#include <string>
#include <vector>

#include "base/file.h"
#include "mux/subpicture_packs.h"

namespace tavrel::mux {

class PackOutput {
public:
    explicit PackOutput(const std::string& path);
    ~PackOutput();
    PackOutput(const PackOutput&) = delete;
    PackOutput& operator=(const PackOutput&) = delete;

    // The pack to fill next; valid until the next call.
    uint8_t* nextPack();
    // Ends the stream with the program end code (clock value for a pack of its own, if the
    // last pack has no room), writes everything and closes the file.
    void finish(int64_t scr);
    uint64_t packsWritten() const { return m_packs; }

private:
    void flushBuffer();

    base::File m_file;
    std::vector<uint8_t> m_buffer;
    size_t m_used = 0;       // bytes in m_buffer, the held-back pack included
    bool m_holding = false;  // the last sector of m_buffer is the held-back pack
    uint64_t m_packs = 0;
    bool m_finished = false;
};

}  // namespace tavrel::mux
