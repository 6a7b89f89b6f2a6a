// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux/pack_output.h"

#include <unistd.h>

#include <cstring>

#include "base/byte_order.h"
#include "base/log.h"
#include "mux/program_stream.h"

namespace tavrel::mux {
namespace {

// Packs are gathered in one large buffer, and the newest stays in memory when the rest is written,
// so the end code can still be placed in it. A caller must fill the pack from nextPack before
// asking for another, since that call may flush and move the held pack. finish comes last; without
// it the destructor deletes the file.
constexpr size_t kBufferPacks = 512;  // 1 MiB per write

// Offset of the last packet of a pack, or 0 when the packets do not walk cleanly.
size_t lastPacket(const uint8_t* pack) {
    // Packets start at 14 or later, so 0 is free to mean failure. One padding packet of length
    // 2028 gives 14 + 6 + 2028 = 2048, and 14 is returned.
    size_t at = kPackHeaderSize, last = 0;
    while (at + 6 <= base::kSectorBytes && pack[at] == 0 && pack[at + 1] == 0 &&
           pack[at + 2] == 1) {
        last = at;
        at += 6 + base::readBe16(pack + at + 4);
    }
    return at == base::kSectorBytes ? last : 0;
}

}  // namespace

PackOutput::PackOutput(const std::string& path)
    : m_file(base::File::create(path)), m_buffer(kBufferPacks * base::kSectorBytes) {
    if (!m_file) base::fatal("ERR:  Error opening %s\n", m_file.error().c_str());
}

PackOutput::~PackOutput() {
    m_file.close();
    if (!m_finished) ::unlink(m_file.path().c_str());
}

void PackOutput::flushBuffer() {
    size_t keep = m_holding ? base::kSectorBytes : 0;
    size_t count = m_used - keep;
    if (!m_file.write(m_buffer.data(), count))
        base::fatal("ERR:  Error writing %s\n", m_file.error().c_str());
    // With 512 packs in the buffer, 511 are written and the held one moves to the front; the next
    // goes in at 2048.
    if (keep) std::memmove(m_buffer.data(), m_buffer.data() + count, keep);
    m_used = keep;
}

uint8_t* PackOutput::nextPack() {
    if (m_used + base::kSectorBytes > m_buffer.size()) flushBuffer();
    uint8_t* pack = m_buffer.data() + m_used;
    m_used += base::kSectorBytes;
    m_holding = true;
    ++m_packs;
    return pack;
}

void PackOutput::finish(int64_t scr) {
    static const uint8_t kEndCode[4] = {0, 0, 1, 0xB9};
    uint8_t* last = m_holding ? m_buffer.data() + m_used - base::kSectorBytes : nullptr;
    size_t at = last ? lastPacket(last) : 0;
    // Twelve bytes leave four for the end code and eight for the shortened padding packet, whose
    // header takes six.
    if (at && last[at + 3] == kPaddingStream && base::kSectorBytes - at >= 12) {
        // 13818-1 2.5.3.1: the stream ends with the program end code, here in the padding's
        // last four bytes.
        writePaddingPacket(last + at, base::kSectorBytes - at - 4);
        std::memcpy(last + base::kSectorBytes - 4, kEndCode, 4);
    } else {
        uint8_t* pack = nextPack();
        writePackHeader(pack, scr);
        writePaddingPacket(pack + kPackHeaderSize, base::kSectorBytes - kPackHeaderSize - 4);
        std::memcpy(pack + base::kSectorBytes - 4, kEndCode, 4);
    }
    // Nothing is held any more, so the flush writes the last pack too.
    m_holding = false;
    flushBuffer();
    if (!m_file.close()) base::fatal("ERR:  Error writing %s\n", m_file.error().c_str());
    m_finished = true;
}

}  // namespace tavrel::mux
