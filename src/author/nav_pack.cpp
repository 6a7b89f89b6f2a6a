// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/nav_pack.h"

#include <algorithm>
#include <cstring>

#include "author/byte_writer.h"
#include "author/letterbox.h"

namespace tavrel::author {
namespace {

// Offsets inside the pack (ISO/IEC 13818-1 private stream 2 packets holding PCI and DSI).
constexpr int kPciPacket = 38;
// Packet data begins 7 bytes into the packet, after 6 header bytes and the substream number: 38 +
// 7 = 45 here and 1024 + 7 = 1031 for DSI.
constexpr int kPciData = 45;
constexpr int kHighlight = 141;
constexpr int kColourTable = 163;
constexpr int kButtonTable = 187;
constexpr int kButtonSize = 18;
// Button groups and their display types: one group of 4:3 buttons, or a wide group and a
// letterbox group of 18 buttons each.
constexpr uint16_t kOneGroup = 0x1000;
// Gives 0x2120: two groups, type 1 for the wide one and type 2 for the letterbox one.
constexpr uint16_t kWideAndLetterbox = 0x2000 | 1 << 8 | 2 << 4;
constexpr int kGroupSize = kMaxNavButtons / 2;
constexpr int kDsiPacket = 1024;
constexpr int kDsiData = 1031;
constexpr int kSearchTable = 1265;
constexpr int kAudioSync = 1433;
constexpr int kSubpictureSync = 1449;

// Expects the entry's 18 bytes to be zero already, as it leaves some untouched. An auto action
// button gets its flag and command, with no rectangle or neighbours.
void writeButton(const NavButtonEntry& button, uint8_t* at) {
    if (button.autoAction) {
        at[3] = 0x40;
    } else {
        // Coordinates are 10 bits wide and split across bytes. Colour group 1 with x1 = 100
        // (0x064) and x2 = 619 (0x26B) gives 0x46, 0x42, 0x6B.
        at[0] = static_cast<uint8_t>((button.colourGroup << 6) | ((button.x1 >> 4) & 0x3F));
        at[1] = static_cast<uint8_t>((button.x1 << 4) | ((button.x2 >> 8) & 0x03));
        at[2] = static_cast<uint8_t>(button.x2);
        at[3] = static_cast<uint8_t>((button.y1 >> 4) & 0x3F);
        at[4] = static_cast<uint8_t>((button.y1 << 4) | ((button.y2 >> 8) & 0x03));
        at[5] = static_cast<uint8_t>(button.y2);
        at[6] = static_cast<uint8_t>(button.up & 0x3F);
        at[7] = static_cast<uint8_t>(button.down & 0x3F);
        at[8] = static_cast<uint8_t>(button.left & 0x3F);
        at[9] = static_cast<uint8_t>(button.right & 0x3F);
    }
    std::memcpy(at + 10, button.command.data(), 8);
}

}  // namespace

void writeNavPack(const NavPackValues& values, uint8_t* out) {
    // Clearing first is what makes reserved fields, unused buttons and short sync lists read as
    // zero.
    std::memset(out, 0, base::kSectorBytes);
    std::memcpy(out, values.header.data(), kNavHeaderSize);

    // The length 0x3D4 = 980 ends the packet at 38 + 6 + 980 = 1024, where the DSI packet starts.
    // That one's 0x3FA = 1018 ends it at 2048, the end of the pack.
    static const uint8_t pciHeader[] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
    std::memcpy(out + kPciPacket, pciHeader, sizeof pciHeader);
    writeBe32(out + kPciData, values.sector);
    writeBe32(out + kPciData + 12, values.vobuStart);
    writeBe32(out + kPciData + 16, values.vobuEnd);
    writeBe32(out + kPciData + 20, values.sequenceEnd);
    writeBe32(out + kPciData + 24, values.cellElapsed);

    if (values.highlight) {
        const int height = values.letterboxHeight;
        const int count = std::min<int>(static_cast<int>(values.buttons.size()),
                                        height > 0 ? kGroupSize : kMaxNavButtons);
        writeBe16(out + kHighlight, 1);
        writeBe32(out + kHighlight + 2, values.highlightStart);
        writeBe32(out + kHighlight + 6, 0xFFFFFFFF);
        writeBe32(out + kHighlight + 10, 0xFFFFFFFF);
        writeBe16(out + kHighlight + 14, height > 0 ? kWideAndLetterbox : kOneGroup);
        out[kHighlight + 17] = static_cast<uint8_t>(count);
        out[kHighlight + 18] = static_cast<uint8_t>(count);
        std::memcpy(out + kColourTable, values.colourTable.data(), values.colourTable.size());
        // Both groups use the same numbering, so the neighbour links hold unchanged in the
        // letterbox copy, which starts 18 entries further on.
        for (int j = 0; j < count; ++j) {
            writeButton(values.buttons[j], out + kButtonTable + kButtonSize * j);
            if (height <= 0) continue;
            NavButtonEntry letterboxed = values.buttons[j];
            letterboxed.y1 = letterboxFirstLine(letterboxed.y1, height);
            letterboxed.y2 = letterboxLastLine(letterboxed.y2, height);
            writeButton(letterboxed, out + kButtonTable + kButtonSize * (kGroupSize + j));
        }
    }

    static const uint8_t dsiHeader[] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01};
    std::memcpy(out + kDsiPacket, dsiHeader, sizeof dsiHeader);
    writeBe32(out + kDsiData, values.scr);
    writeBe32(out + kDsiData + 4, values.sector);
    writeBe32(out + kDsiData + 8, values.lastSectorOffset);
    for (int i = 0; i < 3; ++i) writeBe32(out + kDsiData + 12 + 4 * i, values.referenceOffsets[i]);
    writeBe16(out + kDsiData + 24, values.vobId);
    out[kDsiData + 27] = values.cellNumber;
    writeBe32(out + kDsiData + 28, values.cellElapsed);
    writeBe32(out + kDsiData + 44, values.vobStart);
    writeBe32(out + kDsiData + 48, values.vobEnd);

    uint8_t* search = out + kSearchTable;
    writeBe32(search, values.nextVideo);
    // The 19 entries fill bytes 4 to 79, up to next at 80; the backward ones fill 88 to 163. The
    // table's 168 bytes then end at 1265 + 168 = 1433, where the audio sync list begins.
    for (int k = 0; k < kSearchSteps; ++k) writeBe32(search + 4 + 4 * k, values.forward[k]);
    writeBe32(search + 80, values.next);
    writeBe32(search + 84, values.previous);
    for (int k = 0; k < kSearchSteps; ++k) writeBe32(search + 88 + 4 * k, values.backward[k]);
    writeBe32(search + 164, values.previousVideo);

    // Surplus entries are dropped and absent ones stay zero, so a caller who wants kNoAudioSync in
    // a slot has to pass it.
    const int audio = std::min<int>(static_cast<int>(values.audioSync.size()), kMaxAudioSync);
    for (int i = 0; i < audio; ++i) writeBe16(out + kAudioSync + 2 * i, values.audioSync[i]);
    const int pictures =
        std::min<int>(static_cast<int>(values.subpictureSync.size()), kMaxSubpictureSync);
    for (int i = 0; i < pictures; ++i)
        writeBe32(out + kSubpictureSync + 4 * i, values.subpictureSync[i]);
}

void linkButtonsInRing(std::vector<NavButtonEntry>& buttons) {
    const int count = static_cast<int>(buttons.size());
    for (int j = 0; j < count; ++j) {
        NavButtonEntry& button = buttons[j];
        if (button.autoAction) continue;
        // Numbers are 1-based while j is 0-based, so j itself names the previous button. Of three
        // buttons, the first gets 3 and 2, the last 2 and 1; a single button points to itself.
        const int previous = j > 0 ? j : count;
        const int next = j + 1 < count ? j + 2 : 1;
        button.up = button.left = previous;
        button.down = button.right = next;
    }
}

}  // namespace tavrel::author
