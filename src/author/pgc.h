// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The authoring engine's description of one domain: programme chains (PGCs) with their sources,
// cells and buttons, PGC groups and menu groups, and the stream and VOB descriptions the scanner
// fills. Times are 90 kHz ticks, positions 2048-byte sectors. Groups own their PGCs, PGCs their
// sources, stream descriptions their VOB descriptions (by unique_ptr, so raw pointers between the
// records stay valid). The add, check and link functions throw FatalError on the engine's limits.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "author/stream_attributes.h"

namespace tavrel::author {

struct Pgc;
struct VobDescription;

using CommandBytes = std::array<std::uint8_t, 8>;
using ButtonColourTable = std::array<std::uint8_t, 24>;
// Sixteen palette entries 0x00YYCrCb; kUnsetColour or above means unset.
using ColourMap = std::array<std::uint32_t, 16>;

inline constexpr std::uint32_t kUnsetColour = 0x1000000;
inline constexpr int kMaxButtons = 36;
inline constexpr std::int64_t kUnsetTime = -1;

// Entry numbers (also the DVD menu ids).
inline constexpr int kEntryTitle = 2, kEntryRoot = 3, kEntrySubtitle = 4, kEntryAudio = 5,
                     kEntryAngle = 6, kEntryPtt = 7;
// "title", "root", ... for entry numbers 2..7; "" otherwise.
const char* entryName(int entry);

// Chapter kinds of a cell.
inline constexpr int kPlainCell = 0, kChapterCell = 1, kProgramCell = 2;

struct CellDescription {
    std::int64_t startTime = 0;
    std::int64_t endTime = -1;  // negative: the end of the VOB
    int chapterKind = kChapterCell;
    int stillTime = 0;  // 255 = infinite
    int command = 0;    // 1-based entry of the PGC's cell commands run at the cell's end; 0 none
    // After cell numbering: DVD cell numbers inside the VOB, [firstCell, lastCellPlusOne).
    int firstCell = 0;
    int lastCellPlusOne = 0;
};

struct ButtonDescription {
    std::string name;
    bool autoAction = false;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string up, down, left, right;
    int colourGroup = 1;
    std::vector<CommandBytes> commands;
};

struct Source {
    std::string fileName;
    std::vector<CellDescription> cells;
    VobDescription* vob = nullptr;  // set by the link pass
    std::vector<ButtonDescription> buttons;
    std::string subpictureFileName;  // recorded, not read by the engine
    int firstButton = 0;  // 1-based button selected when the page starts; 0: button 1
    // 1-based entry of the PGC's cell commands run once the VOB's first VOBU has played, which
    // then makes a cell of its own; 0: the VOB stays one cell.
    int firstVobuCommand = 0;
};

struct Pgc {
    std::vector<std::unique_ptr<Source>> sources;
    std::vector<ButtonDescription> buttons;
    int chapterCount = 0;  // set by cell numbering
    int programCount = 0;
    int cellCount = 0;
    std::uint32_t entries = 0;  // bit n = entry number n
    int stillTime = 0;
    std::vector<CommandBytes> preCommands;
    std::vector<CommandBytes> postCommands;
    std::vector<CommandBytes> cellCommands;
    std::shared_ptr<ColourMap> colourMap;  // shared between PGCs that use the same VOB
    ButtonColourTable buttonColourTable{};
};

// One VOBU of a scanned VOB; sectors count over all VOBs of the domain from 0.
struct VobuRecord {
    int sector = 0;           // the NAV pack
    int lastSector = 0;       // the VOBU's last pack
    int fileSector = 0;       // the NAV pack inside its output file
    int fileNumber = -1;      // output file number, -1 = the unnumbered VIDEO_TS.VOB
    bool cellStart = false;   // marked by cell numbering before the cells are counted
    int cellId = 0;           // VOB id * 256 + DVD cell number
    int firstVobuInCell = 0;  // indexes into the VOB's vobus
    int lastVobuInCell = 0;
    bool hasSequenceEnd = false;
    bool hasVideo = false;
    std::int64_t videoStart = kUnsetTime;
    std::int64_t videoEnd = kUnsetTime;
    std::int64_t startTime = 0;
    std::int64_t endTime = 0;
    std::vector<int> referenceSectors;  // at most 3 domain sectors
    std::int64_t firstVideoTime = kUnsetTime;
    int leadingFields = 0;
    int fieldCount = 0;
    std::int64_t scr = 0;  // clock reference of the NAV pack after re-timing (90 kHz)
    std::array<std::uint8_t, 38> headerCopy{};  // pack header and system header of the NAV pack
};

struct PacketTime {
    std::int64_t start = 0;
    std::int64_t end = 0;
    int sector = 0;  // domain sector of the packet
};

// Index of the last packet starting at or before time, 0 when none does; packets in time order.
std::size_t lastPacketAtOrBefore(const std::vector<PacketTime>& packets, std::int64_t time);

// Channels: 0-7 AC-3 0x80-0x87, 8-15 MPEG audio 0xC0-0xC7, 16-23 LPCM 0xA0-0xA7, 24-31 DTS
// 0x88-0x8F, 32-63 sub-picture 0x20-0x3F.
inline constexpr int kChannelCount = 64;
inline constexpr int kFirstSubpictureChannel = 32;

struct VobDescription {
    std::string fileName;
    std::vector<VobuRecord> vobus;
    int vobId = 0;  // 1-based scanning order in the domain
    int cellCount = 0;
    Pgc* firstPgc = nullptr;
    // Once the VOB is scanned a channel keeps only its first and last packets and, for each
    // VOBU, the last packet starting at or before the VOBU's start time and the one after it.
    std::array<std::vector<PacketTime>, kChannelCount> channels;
    std::array<AudioAttributes, kChannelCount> channelAttributes;
    ButtonColourTable buttonColourTable{};
    std::vector<ButtonDescription> buttons;  // the source's buttons (titles)
    std::string subpictureFileName;
    // The first cell (the still's VOBU) carries no highlight information: a player that waits
    // for its output to drain at the end of a cell with buttons (VLC) would drop the still.
    bool buttonsFromSecondCell = false;
};

// One per domain.
struct StreamDescription {
    std::vector<std::unique_ptr<VobDescription>> vobs;  // in order of first use
    std::vector<Pgc*> pgcs;                             // all PGCs of the domain in order
    VideoAttributes video;
    std::vector<AudioAttributes> audio;             // at most 8
    std::vector<SubpictureAttributes> subpictures;  // at most 32
};

// Sectors of the domain's VOBs: the last VOBU's last sector + 1, 0 when empty.
int domainSectorCount(const StreamDescription& streams);

struct PgcGroup {
    explicit PgcGroup(DomainKind domain) : kind(domain) {}

    DomainKind kind;
    std::vector<std::unique_ptr<Pgc>> pgcs;  // PGC numbers are 1-based in this order
    std::uint32_t entries = 0;               // union of the PGCs' entries
    int distinctEntries = 0;
    StreamDescription streams;  // used for a titles group only
};

struct MenuLanguage {
    std::string code;  // two letters, lower case
    std::unique_ptr<PgcGroup> group;
};

struct MenuGroup {
    std::vector<MenuLanguage> languages;
    StreamDescription streams;  // shared by all languages of the domain

    // At least one language whose first group has a PGC.
    bool hasMenus() const;
};

// Adding buttons: at most 36 each; a button without a name is named by its 1-based position.
ButtonDescription& addButton(Source& source, const ButtonDescription& button);
ButtonDescription& addButton(Pgc& pgc, const ButtonDescription& button);
// code must be two characters; stored lower case.
void addLanguage(MenuGroup& menus, const std::string& code, std::unique_ptr<PgcGroup> group);
// name is one of the entry names and not yet set on pgc.
void addEntry(Pgc& pgc, const std::string& name);

// Check pass over one group (fatal after the whole group when any error was found), then the
// link pass into the domain's stream description.
void checkPgcGroup(PgcGroup& group);
void linkPgcGroup(PgcGroup& group, StreamDescription& streams);
inline void checkAndLink(PgcGroup& group, StreamDescription& streams) {
    checkPgcGroup(group);
    linkPgcGroup(group, streams);
}

// After scanning, before cell numbering: the whole-VOB cell of every source with a first-VOBU
// command becomes its first VOBU (the chapter, running that command, without buttons) and the
// rest. A VOB of one VOBU keeps its one cell.
void splitFirstVobus(StreamDescription& streams);

}  // namespace tavrel::author
