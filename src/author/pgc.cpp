// SPDX-License-Identifier: GPL-3.0-or-later
#include "author/pgc.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <string>

#include "base/fatal_error.h"
#include "base/log.h"

namespace tavrel::author {
namespace {

using base::LogLevel;
using base::logMessage;

// Prepares the PGC records of one domain. Buttons, entries and languages are added first; the
// check pass then validates a group and fills in defaults, and the link pass gives its sources VOB
// descriptions, new or reused, and settles the colour maps. splitFirstVobus comes later, since it
// reads VOBU times that exist only after scanning. The stream description ties the steps together:
// it owns the VOBs that sources point to and lists PGCs by raw pointer, so the groups have to
// outlive its use.
constexpr const char* kEntryNames[] = {"title", "root", "subtitle", "audio", "angle", "ptt"};

// Bit n of the result permits entry n. Titles permit none, so an entry on a title PGC is an error
// in checkPgcGroup.
std::uint32_t allowedEntries(DomainKind kind) {
    switch (kind) {
        case DomainKind::Titles:
            return 0;
        case DomainKind::TitlesetMenus:
            return 0xF8;  // 3..7
        case DomainKind::ManagerMenus:
            return 1u << kEntryTitle;
    }
    return 0;
}

// The returned reference points into the vector, so a further append may invalidate it.
ButtonDescription& appendButton(std::vector<ButtonDescription>& buttons,
                                const ButtonDescription& button) {
    if (buttons.size() >= kMaxButtons) base::fatal("ERR:  Limit of up to 36 buttons\n");
    ButtonDescription& added = buttons.emplace_back(button);
    // size() already counts the new button, so the first unnamed one becomes "1".
    if (added.name.empty()) added.name = std::to_string(buttons.size());
    // Replaces the group in the caller's description; another group has to be set through the
    // returned reference.
    added.colourGroup = 1;
    return added;
}

// Compares addresses, so two VOBs made from the same file are still different here.
bool usesVob(const Pgc& pgc, const VobDescription* vob) {
    for (const auto& source : pgc.sources)
        if (source->vob == vob) return true;
    return false;
}

bool sharesVob(const Pgc& a, const Pgc& b) {
    // Without the null test, two sources not yet linked would count as sharing a VOB.
    for (const auto& source : a.sources)
        if (source->vob && usesVob(b, source->vob)) return true;
    return false;
}

// A PGC takes the map of the first PGC in the list that has one and shares a VOB with it. The
// pointer is shared, so a colour changed through one PGC changes for the others too.
void shareColourMaps(const std::vector<Pgc*>& pgcs) {
    for (Pgc* pgc : pgcs) {
        if (pgc->colourMap) continue;
        for (Pgc* other : pgcs) {
            if (other != pgc && other->colourMap && sharesVob(*pgc, *other)) {
                pgc->colourMap = other->colourMap;
                break;
            }
        }
    }
}

}  // namespace

const char* entryName(int entry) {
    if (entry < kEntryTitle || entry > kEntryPtt) return "";
    return kEntryNames[entry - kEntryTitle];
}

// upper_bound finds the first packet starting after time, and the one before it is the answer:
// starts 0, 100, 200 with time 100 give index 1.
std::size_t lastPacketAtOrBefore(const std::vector<PacketTime>& packets, std::int64_t time) {
    auto after = std::upper_bound(packets.begin(), packets.end(), time,
                                  [](std::int64_t t, const PacketTime& p) { return t < p.start; });
    // An empty list also gives 0, so callers check for packets before using the index.
    if (after == packets.begin()) return 0;
    return static_cast<std::size_t>(after - packets.begin()) - 1;
}

// Walks backwards because the last VOBs may have no VOBUs. Sectors count across the domain, so a
// last sector of 499 means 500 sectors.
int domainSectorCount(const StreamDescription& streams) {
    for (auto vob = streams.vobs.rbegin(); vob != streams.vobs.rend(); ++vob)
        if (!(*vob)->vobus.empty()) return (*vob)->vobus.back().lastSector + 1;
    return 0;
}

bool MenuGroup::hasMenus() const {
    return !languages.empty() && languages.front().group && !languages.front().group->pgcs.empty();
}

ButtonDescription& addButton(Source& source, const ButtonDescription& button) {
    return appendButton(source.buttons, button);
}

ButtonDescription& addButton(Pgc& pgc, const ButtonDescription& button) {
    return appendButton(pgc.buttons, button);
}

void addLanguage(MenuGroup& menus, const std::string& code, std::unique_ptr<PgcGroup> group) {
    if (code.size() != 2)
        base::fatal("ERR:  Menu language '%s' is not two letters.\n", code.c_str());
    std::string lower = code;
    // tolower is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    menus.languages.push_back(MenuLanguage{lower, std::move(group)});
}

void addEntry(Pgc& pgc, const std::string& name) {
    for (int entry = kEntryTitle; entry <= kEntryPtt; ++entry) {
        if (name != entryName(entry)) continue;
        if (pgc.entries & (1u << entry))
            base::fatal("ERR:  Defined entry '%s' multiple times for the same PGC\n", name.c_str());
        pgc.entries |= 1u << entry;
        return;
    }
    base::fatal("ERR:  Unknown entry '%s'\n", name.c_str());
}

// Besides checking, this edits the group: the final still, the chapter flag and the entry union.
// The union is kept in the group, so a second check of the same group would report its entries as
// duplicates.
void checkPgcGroup(PgcGroup& group) {
    std::string errors;
    auto error = [&errors](const std::string& text) {
        logMessage(LogLevel::Error, "%s", text.c_str());
        errors += text;
    };
    const std::uint32_t allowed = allowedEntries(group.kind);
    for (std::size_t index = 0; index < group.pgcs.size(); ++index) {
        Pgc& pgc = *group.pgcs[index];
        const int number = static_cast<int>(index);
        // With no post commands nothing says what follows the last cell, so it is held for ever,
        // replacing any still time it had.
        if (pgc.postCommands.empty() && !pgc.sources.empty() && !pgc.sources.back()->cells.empty())
            pgc.sources.back()->cells.back().stillTime = 255;

        // Goes over all 32 bits, so that bits outside the named entries are rejected too.
        for (int entry = 0; entry < 32; ++entry) {
            const std::uint32_t bit = 1u << entry;
            if (!(pgc.entries & bit)) continue;
            char line[160];
            if (group.entries & bit) {
                std::snprintf(line, sizeof line,
                              "ERR:  Multiple definitions for entry %s, 2nd occurance in PGC #%d\n",
                              entryName(entry), number);
                error(line);
            }
            if (!(allowed & bit)) {
                std::snprintf(line, sizeof line, "ERR:  Entry %s is not allowed for menu type %s\n",
                              entryName(entry), domainName(group.kind));
                error(line);
            }
            // Set after the tests above, so that the duplicate test sees only entries of earlier
            // PGCs.
            group.entries |= bit;
        }

        bool firstWithCells = true;
        for (const auto& source : pgc.sources) {
            if (source->cells.empty()) {
                logMessage(LogLevel::Warning, "WARN: Source has no cells (%s) in PGC %d\n",
                           source->fileName.c_str(), number);
                continue;
            }
            // firstWithCells survives empty sources, so the flag lands on the first cell that is
            // really there. A program cell is changed as well.
            if (firstWithCells && source->cells.front().chapterKind != kChapterCell) {
                logMessage(LogLevel::Warning,
                           "WARN: First cell is not marked as a chapter in PGC %d, setting "
                           "chapter flag\n",
                           number);
                source->cells.front().chapterKind = kChapterCell;
            }
            firstWithCells = false;
        }
    }
    group.distinctEntries = std::popcount(group.entries);
    // Thrown after the loop, so one run reports the errors of every PGC.
    if (!errors.empty()) throw base::FatalError(errors);
}

// Appends to streams, so the groups of several languages can be linked into one description and
// share VOBs.
void linkPgcGroup(PgcGroup& group, StreamDescription& streams) {
    for (const auto& pgc : group.pgcs) streams.pgcs.push_back(pgc.get());

    for (const auto& pgc : group.pgcs) {
        for (const auto& source : pgc->sources) {
            // A VOB with buttons (on its PGC or, for titles, on the source) is never shared: its
            // NAV packs carry those buttons.
            const bool withButtons = !pgc->buttons.empty() || !source->buttons.empty();
            VobDescription* found = nullptr;
            if (!withButtons) {
                for (const auto& vob : streams.vobs) {
                    // The buttons of the PGC that created the VOB are looked up through firstPgc,
                    // as the VOB itself holds only the source's buttons.
                    if (vob->fileName == source->fileName && vob->firstPgc &&
                        vob->firstPgc->buttons.empty() && vob->buttons.empty()) {
                        found = vob.get();
                        break;
                    }
                }
            }
            if (!found) {
                auto vob = std::make_unique<VobDescription>();
                vob->fileName = source->fileName;
                vob->firstPgc = pgc.get();
                vob->buttonColourTable = pgc->buttonColourTable;
                vob->buttons = source->buttons;
                vob->subpictureFileName = source->subpictureFileName;
                // Taken before the move; the heap object stays where it is, so the pointer remains
                // valid.
                found = vob.get();
                streams.vobs.push_back(std::move(vob));
            }
            source->vob = found;
        }
    }

    // Maps already given spread first. After that each new map is spread at once, so a following
    // PGC on the same VOB joins it instead of getting its own.
    shareColourMaps(streams.pgcs);
    for (Pgc* pgc : streams.pgcs) {
        if (pgc->colourMap) continue;
        pgc->colourMap = std::make_shared<ColourMap>();
        // A fresh map holds zeros, which would read as set colours.
        pgc->colourMap->fill(kUnsetColour);
        shareColourMaps(streams.pgcs);
    }
    // Compares map pointers, so two separate maps with equal colours are reported too.
    for (std::size_t i = 0; i < streams.pgcs.size(); ++i)
        for (std::size_t k = i + 1; k < streams.pgcs.size(); ++k)
            if (streams.pgcs[i]->colourMap != streams.pgcs[k]->colourMap &&
                sharesVob(*streams.pgcs[i], *streams.pgcs[k]))
                logMessage(LogLevel::Warning, "WARN: Conflict in colormap between PGC %d and %d\n",
                           static_cast<int>(i), static_cast<int>(k));
}

void splitFirstVobus(StreamDescription& streams) {
    for (Pgc* pgc : streams.pgcs) {
        for (const auto& source : pgc->sources) {
            if (source->firstVobuCommand == 0 || !source->vob || source->cells.size() != 1)
                continue;
            const auto& vobus = source->vob->vobus;
            const CellDescription whole = source->cells.front();
            // Cell times count from the VOB's first VOBU; the boundary is the second one's start.
            if (vobus.size() < 2 || whole.startTime != 0 || whole.endTime >= 0 ||
                vobus[1].startTime <= vobus[0].startTime)
                continue;
            CellDescription first = whole;
            // With VOBUs starting at 45000 and 81000 the first cell runs from 0 to 36000 and the
            // rest begins at 36000.
            first.endTime = vobus[1].startTime - vobus[0].startTime;
            // The still time and command of the whole cell stay with the rest, so playback runs
            // straight on from the first cell.
            first.stillTime = 0;
            first.command = source->firstVobuCommand;
            CellDescription rest = whole;
            rest.startTime = first.endTime;
            rest.chapterKind = kPlainCell;
            source->cells = {first, rest};
            source->vob->buttonsFromSecondCell = true;
        }
    }
}

}  // namespace tavrel::author
