// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The NAV pack of a VOBU as the fixer writes it: presentation control (PCI) and data search
// (DSI) information laid out from plain values. Times are 90 kHz ticks, addresses are sectors
// (2048 bytes); the caller computes every value, this module only places bytes. Throws nothing.
#include <array>
#include <cstdint>
#include <vector>

#include "base/disc_layout.h"

namespace tavrel::author {

constexpr int kNavHeaderSize = 38;
constexpr int kMaxNavButtons = 36;
constexpr int kSearchSteps = 19;
constexpr int kMaxAudioSync = 8;
constexpr int kMaxSubpictureSync = 32;

// Half-seconds of the forward search entries, in their on-disc order; the backward entries use
// the same steps in reverse.
constexpr std::array<int, kSearchSteps> kForwardSearchSteps = {
    240, 120, 60, 20, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

// Search table defaults where no target exists.
constexpr uint32_t kNoVideoVobu = 0xBFFFFFFF;
constexpr uint32_t kNoVobu = 0x3FFFFFFF;
constexpr uint16_t kNoAudioSync = 0x3FFF;
constexpr uint32_t kNoSubpictureSync = 0x7FFFFFFF;

struct NavButtonEntry {
    bool autoAction = false;
    int colourGroup = 1;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int up = 0, down = 0, left = 0, right = 0;  // 1-based button numbers
    std::array<uint8_t, 8> command{};
};

struct NavPackValues {
    std::array<uint8_t, kNavHeaderSize> header{};  // pack header and system header
    uint32_t sector = 0;                           // the NAV pack's domain sector

    // PCI
    uint32_t vobuStart = 0;
    uint32_t vobuEnd = 0;
    uint32_t sequenceEnd = 0;  // video end time when the VOBU ends a sequence, else 0
    uint32_t cellElapsed = 0;  // BCD time hh mm ss ff as one big-endian word
    bool highlight = false;    // the VOB has buttons
    uint32_t highlightStart = 0;
    std::array<uint8_t, 24> colourTable{};
    std::vector<NavButtonEntry> buttons;  // at most kMaxNavButtons are written
    // A 16:9 picture's frame height: the buttons then form two groups, the wide one as given
    // and a letterbox one moved to where a 4:3 set shows them (at most 18 buttons each).
    int letterboxHeight = 0;

    // DSI
    uint32_t scr = 0;  // system clock reference base of this pack
    uint32_t lastSectorOffset = 0;
    std::array<uint32_t, 3> referenceOffsets{};
    uint16_t vobId = 0;
    uint8_t cellNumber = 0;
    uint32_t vobStart = 0;
    uint32_t vobEnd = 0;
    uint32_t nextVideo = kNoVideoVobu;
    std::array<uint32_t, kSearchSteps> forward{};  // in kForwardSearchSteps order
    uint32_t next = kNoVobu;
    uint32_t previous = kNoVobu;
    std::array<uint32_t, kSearchSteps> backward{};  // 1, 2, ..., 15, 20, 60, 120, 240
    uint32_t previousVideo = kNoVideoVobu;
    std::vector<uint16_t> audioSync;       // at most kMaxAudioSync
    std::vector<uint32_t> subpictureSync;  // at most kMaxSubpictureSync
};

// Fills the 2048 bytes at out; every byte not named by values is zero.
void writeNavPack(const NavPackValues& values, uint8_t* out);

// Neighbours for n buttons in a ring: up/left the previous button, down/right the next.
void linkButtonsInRing(std::vector<NavButtonEntry>& buttons);

}  // namespace tavrel::author
