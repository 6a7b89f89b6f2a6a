// SPDX-License-Identifier: GPL-3.0-or-later
// Whole discs authored through the authoring project from the multiplexer's VOBs, played back
// through libdvdnav as a viewer would.
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "author/authoring_project.h"
#include "author/commands.h"
#include "disc_media.h"
#include "verify/disc_navigator.h"
#include "support/temp_folder.h"

namespace tavrel::author {
namespace {

using verify::DvdNavigator;
using verify::NavDomain;
using verify::NavEvent;

// For every sector of a VOB file, whether it is a sub-picture pack (private stream 1, substream
// 0x20 to 0x3F).
std::vector<bool> subpicturePacks(const std::string& vob) {
    const std::string bytes = testing::readFile(vob);
    // One flag for each whole 2048-byte sector, all false at first; the loop sets only those it
    // recognises.
    std::vector<bool> packs(bytes.size() / 2048);
    for (size_t s = 0; s < packs.size(); ++s) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + 2048 * s);
        // The pack header is 14 bytes long, and the low three bits of its last byte count the
        // stuffing bytes that follow it.
        const size_t pes = 14 + (p[13] & 7);
        if (pes + 9 >= 2048 || p[pes] != 0 || p[pes + 1] != 0 || p[pes + 2] != 1 ||
            p[pes + 3] != 0xBD)
            continue;
        // The byte at pes + 8 gives the length of the optional PES header fields, and the
        // substream number comes right after them. With pes at 14 and 5 such bytes it is at 14 + 9
        // + 5 = 28.
        const size_t substream = pes + 9 + p[pes + 8];
        packs[s] = substream < 2048 && (p[substream] & 0xE0) == 0x20;
    }
    return packs;
}

// Describes albums of the given song counts as the build pipeline does.
void describeDisc(AuthoringProject& project, const DiscMedia& media,
                  const std::vector<int>& albums) {
    ASSERT_EQ(project.beginTitleset(), Outcome::Done);
    // A single album gets no menu, and so no "menu" button on its song pages either.
    const bool menus = albums.size() > 1;
    for (size_t album = 0; album < albums.size(); ++album) {
        // Titles count from 1, so the post command of each album plays that same album again.
        ASSERT_EQ(
            project.beginTitle(&kPipelinePalette, PostKind::PlayTitle, static_cast<int>(album + 1)),
            Outcome::Done);
        const int songs = albums[album];
        for (int song = 0; song < songs; ++song) {
            // The index of the page's first song, counting from 0: songs 0 to 5 give 0 and song 6
            // gives 6.
            const int g = song / 6 * 6;
            ASSERT_EQ(project.beginTitleVob(media.songVob, media.subpicture), Outcome::Done);
            for (int slot = 0; slot < 9; ++slot) {
                // Slots 0 to 5 are the page's songs, 6 is "previous", 7 "next" and 8 "menu". Of
                // seven songs, the first page has slots 0 to 5 and 7, which makes seven buttons,
                // and the second has slots 0 and 6.
                const bool present = slot < 6    ? g + slot < songs
                                     : slot == 6 ? g > 0
                                     : slot == 7 ? g + 6 < songs
                                                 : menus;
                if (!present) continue;
                const Rect r = slotRect(slot);
                // Programs count from 1. "Previous" goes to the last song of the page before,
                // which is g itself, and "next" to the first song of the page after, g + 7. On the
                // page with g = 6, slot 0 is program 7 and "previous" program 6.
                const int program = slot < 6 ? g + slot + 1 : slot == 6 ? g : g + 7;
                const TitleButtonKind kind =
                    slot == 8 ? TitleButtonKind::CallRootMenu : TitleButtonKind::LinkProgram;
                // The last argument is the menu page that lists the album, counted from 1: albums
                // 0 to 5 give 1, album 6 gives 2.
                ASSERT_EQ(project.addTitleButton(kind, r.x1, r.y1, r.x2, r.y2 + 3, 0, program,
                                                 static_cast<int>(album) / 6 + 1),
                          Outcome::Done);
            }
            ASSERT_EQ(project.endTitleVob(), Outcome::Done);
        }
        ASSERT_EQ(project.endTitle(), Outcome::Done);
    }
    if (menus) {
        const int count = static_cast<int>(albums.size());
        // One menu page for each six albums: 13 albums give a = 0, 6 and 12, so three pages.
        for (int a = 0; a < count; a += 6) {
            ASSERT_EQ(project.beginMenu(true, media.menuVob, &kPipelinePalette), Outcome::Done);
            for (int slot = 0; slot < 8; ++slot) {
                const bool present = slot < 6    ? a + slot < count
                                     : slot == 6 ? a > 0
                                                 : a + 6 < count;
                if (!present) continue;
                const Rect r = slotRect(slot);
                const MenuButtonKind kind =
                    slot < 6 ? MenuButtonKind::PlayTitle : MenuButtonKind::LinkMenu;
                // Menu pages count from 1 while a / 6 counts from 0, so a / 6 is the page before
                // and a / 6 + 2 the page after. On the page with a = 6 these are 1 and 3. The
                // album slots play a title and have no use for it.
                const int pgc = slot == 6 ? a / 6 : a / 6 + 2;
                ASSERT_EQ(
                    project.addMenuButton(kind, r.x1, r.y1, r.x2, r.y2 + 3, a + slot + 1, 0, pgc),
                    Outcome::Done);
            }
            ASSERT_EQ(project.endMenu(), Outcome::Done);
        }
    }
    // Called with or without menus, after the titles and before the run.
    ASSERT_EQ(project.endMenus(), Outcome::Done);
}

// Describes and writes one disc. It returns void because the ASSERT macros need that. Called again
// with the same output folder, it adds a titleset to the disc there, which one test below relies
// on.
void author(const DiscMedia& media, const std::string& output, const std::vector<int>& albums,
            std::vector<std::pair<int, int>>* progress = nullptr) {
    AuthoringProject project;
    ASSERT_EQ(project.setOutputFolder(output), Outcome::Done);
    describeDisc(project, media, albums);
    // The callback is passed even when progress is null, so the pointer is tested inside it.
    ASSERT_EQ(project.run([progress](int phase, int percent) {
        if (progress) progress->emplace_back(phase, percent);
    }),
              Outcome::Done);
}

// The audio of a VOB as FFmpeg decodes it: 16-bit stereo samples at 48 kHz.
std::string decodedAudio(const std::string& vob) {
    // Raw samples without a container header, 4 bytes per stereo sample, so the decoded songs can
    // be searched for as plain byte strings in the decoded disc.
    const testing::ProcessResult result =
        testing::runProcess({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", vob,
                             "-map", "0:a", "-f", "s16le", "-ac", "2", "-ar", "48000", "-"});
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    return result.output;
}

// Plays on until the first NAV pack of the next program (or a still), reporting what it met.
NavEvent toNextProgram(DvdNavigator& nav) {
    // The cell change comes before any buttons are known, so a second step plays on to the NAV
    // pack that carries them. A still, a stop or an error is handed back as it came.
    NavEvent event = nav.playToNextProgram();
    if (event != NavEvent::CellChange) return event;
    return nav.playToButtons();
}

// Kept in button order, so that comparing the whole list checks the number and the order of the
// buttons along with their commands.
std::vector<Command> commandsOf(const DvdNavigator& nav) {
    std::vector<Command> list;
    for (const verify::NavButton& b : nav.buttons()) list.push_back(b.command);
    return list;
}

// Seven songs are one more than a page holds, so this covers the links between pages on a disc
// without menus. It checks the files first, then the sound, then the navigation.
TEST(AuthoringDisc, OneAlbumOfSevenSongsNtscLpcm) {
    testing::TempFolder folder;
    DiscMedia media(folder, false, Audio::Lpcm);
    const std::string output = folder.file("disc");
    std::vector<std::pair<int, int>> progress;
    author(media, output, {7}, &progress);
    EXPECT_EQ(testing::readFile(output + "/VIDEO_TS/VIDEO_TS.IFO"),
              testing::readFile(output + "/VIDEO_TS/VIDEO_TS.BUP"));
    EXPECT_TRUE(std::filesystem::is_directory(output + "/AUDIO_TS"));
    EXPECT_TRUE(std::filesystem::is_empty(output + "/AUDIO_TS"));
    // VTS_01_0.VOB would hold the titleset's menus and VIDEO_TS.VOB the manager's. With one album
    // there are neither.
    EXPECT_FALSE(std::filesystem::exists(output + "/VIDEO_TS/VTS_01_0.VOB"));
    EXPECT_FALSE(std::filesystem::exists(output + "/VIDEO_TS/VIDEO_TS.VOB"));
    const std::string song = decodedAudio(media.songVob);
    const std::string disc = decodedAudio(output + "/VIDEO_TS/VTS_01_1.VOB");
    // One second of 16-bit stereo at 48 kHz is 192000 bytes. A song with hardly any samples could
    // be found almost anywhere and would prove nothing.
    ASSERT_GT(song.size(), 48000u * 4);
    // Every song's samples come back whole and in order (the decoder may pad a sample between
    // two VOBs, where the clock starts again).
    std::size_t at = 0;
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        // The search starts where the last song ended, which makes the order count. The gap may be
        // up to 16 bytes, four stereo samples.
        const std::size_t found = disc.find(song, at);
        ASSERT_NE(found, std::string::npos);
        EXPECT_LE(found - at, 16u);
        at = found + song.size();
    }
    EXPECT_LE(disc.size() - at, 16u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(2, 100));

    DvdNavigator nav;
    ASSERT_TRUE(nav.open(output)) << nav.error();
    ASSERT_EQ(nav.playToButtons(), NavEvent::NavPack) << nav.error() << nav.libraryLog();
    verify::NavLocation where = nav.location();
    EXPECT_EQ(where.domain, NavDomain::Title);
    EXPECT_EQ(where.title, 1);
    EXPECT_EQ(where.program, 1);

    // Song 1's page: six song buttons and "next". A link to a song selects that song's own button
    // on its page (the song's place on it).
    std::vector<verify::NavButton> buttons = nav.buttons();
    ASSERT_EQ(buttons.size(), 7u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // The first argument is the program to play, the second the button to select there. On the
        // first page both are the song's number.
        EXPECT_EQ(buttons[i].command, linkPgn(i + 1, i + 1));
        EXPECT_EQ(buttons[i].x1, 80);
        EXPECT_EQ(buttons[i].y2, 93 + 50 * i);
        EXPECT_EQ(buttons[i].colourGroup, 1);
    }
    // "Next" leads to song 7, which is the first song on its page and so selects button 1, not 7.
    EXPECT_EQ(buttons[6].command, linkPgn(7, 1));
    // Up from the first button wraps round to the last, and down from the last to the first.
    EXPECT_EQ(buttons[0].up, 7);
    EXPECT_EQ(buttons[6].down, 1);
    const pci_t& pci = nav.pci();
    EXPECT_EQ(pci.hli.hl_gi.hli_ss, 1);
    // The buttons take effect at the moment the video of the VOB starts.
    EXPECT_EQ(pci.hli.hl_gi.hli_s_ptm, nav.dsi().sml_pbi.vob_v_s_s_ptm);
    EXPECT_EQ(pci.hli.hl_gi.hli_e_ptm, 0xFFFFFFFFu);
    EXPECT_EQ(pci.hli.btn_colit.btn_coli[0][0], 0xBA98FFF0u);
    EXPECT_EQ(pci.hli.btn_colit.btn_coli[0][1], 0xFEDCFFF0u);

    // A refused button must leave the position alone, because button 3 is pressed on this same
    // page next.
    EXPECT_FALSE(nav.activateButton(8));  // the page has seven
    ASSERT_TRUE(nav.activateButton(3)) << nav.error();
    ASSERT_EQ(toNextProgram(nav), NavEvent::NavPack);
    EXPECT_EQ(nav.location().program, 3);
    // Each song is a chapter as well, so part and program agree.
    EXPECT_EQ(nav.location().part, 3);
    EXPECT_EQ(nav.location().title, 1);

    // Song 3 is on the same page as song 1, so button 7 is still "next".
    ASSERT_TRUE(nav.activateButton(7));
    ASSERT_EQ(toNextProgram(nav), NavEvent::NavPack);
    EXPECT_EQ(nav.location().program, 7);
    // Song 7's page: its own button and "previous" to song 6.
    ASSERT_EQ(commandsOf(nav), (std::vector<Command>{linkPgn(7, 1), linkPgn(6, 6)}));

    // After the last program the title starts again.
    ASSERT_EQ(toNextProgram(nav), NavEvent::NavPack);
    EXPECT_EQ(nav.location().title, 1);
    EXPECT_EQ(nav.location().program, 1);
}

// With two albums there is a menu, so playback starts there instead of in a title. The test
// follows the way from the menu to an album and back.
TEST(AuthoringDisc, TwoAlbumsPalAc3EnterTheRootMenu) {
    testing::TempFolder folder;
    DiscMedia media(folder, true, Audio::Ac3);
    const std::string output = folder.file("disc");
    std::vector<std::pair<int, int>> progress;
    author(media, output, {2, 3}, &progress);
    // The titleset's menu VOB, which a disc with one album does not have.
    EXPECT_TRUE(std::filesystem::exists(output + "/VIDEO_TS/VTS_01_0.VOB"));
    // Scanning reports only for the titles; fixing runs 0..100 for the menus, then the titles.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().first, 0);
    int fixedDomains = 0, started = 0, finished = 0;
    for (const auto& [phase, percent] : progress) {
        // Phase 1 has to start and end once for the menus and once for the titles, hence 2 and 2
        // below, while phase 2 reports a single time at the very end.
        if (phase == 1 && percent == 0) ++started;
        if (phase == 1 && percent == 100) ++fixedDomains;
        if (phase == 2) ++finished;
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
    }
    EXPECT_EQ(started, 2);
    EXPECT_EQ(fixedDomains, 2);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(progress.back(), std::make_pair(2, 100));

    DvdNavigator nav;
    ASSERT_TRUE(nav.open(output)) << nav.error();
    ASSERT_EQ(nav.playToStill(), NavEvent::Still) << nav.libraryLog();
    EXPECT_EQ(nav.location().domain, NavDomain::TitlesetMenu);
    EXPECT_EQ(nav.location().pgc, 1);
    // A still time of 255 means that the menu waits until the viewer acts.
    EXPECT_EQ(nav.stillLength(), 255);
    // Two albums fit on one page, so there is neither "previous" nor "next".
    ASSERT_EQ(commandsOf(nav), (std::vector<Command>{jumpVtsTt(1), jumpVtsTt(2)}));

    ASSERT_TRUE(nav.activateButton(2));
    ASSERT_EQ(nav.playToButtons(), NavEvent::NavPack);
    EXPECT_EQ(nav.location().domain, NavDomain::Title);
    EXPECT_EQ(nav.location().title, 2);
    EXPECT_EQ(nav.location().program, 1);
    // Songs 1-3 and "menu".
    std::vector<Command> expected = {linkPgn(1, 1), linkPgn(2, 2), linkPgn(3, 3),
                                     callSsVtsmRoot(0)};
    ASSERT_EQ(commandsOf(nav), expected);

    // 25-frame timing in the cell elapsed times.
    EXPECT_EQ(nav.pci().pci_gi.e_eltm.frame_u & 0xC0, 0x40);
    // Only the top two bits give the frame rate, 01 for 25 frames a second and 11 for 30; the rest
    // of the byte is the frame count and is masked off.
    EXPECT_EQ(nav.dsi().dsi_gi.c_eltm.frame_u & 0xC0, 0x40);

    // The album has three songs, so "menu" is the fourth button.
    ASSERT_TRUE(nav.activateButton(4));
    ASSERT_EQ(nav.playToStill(), NavEvent::Still);
    EXPECT_EQ(nav.location().domain, NavDomain::TitlesetMenu);
    EXPECT_EQ(nav.location().pgc, 1);
    // The menu page has no post command: leaving its still ends playback.
    ASSERT_TRUE(nav.skipStill());
    EXPECT_EQ(nav.playUntil(NavEvent::CellChange, 10000), NavEvent::Stop);
}

// Thirteen albums fill two menu pages and put one on a third. That gives a page with only "next",
// one with both links and one with only "previous".
TEST(AuthoringDisc, ThirteenAlbumsMp2HaveThreeMenuPages) {
    testing::TempFolder folder;
    DiscMedia media(folder, false, Audio::Mp2);
    const std::string output = folder.file("disc");
    // The parentheses matter: this is thirteen albums of one song each, while braces would make
    // two albums of 13 songs and 1 song.
    author(media, output, std::vector<int>(13, 1));

    DvdNavigator nav;
    ASSERT_TRUE(nav.open(output)) << nav.error();
    ASSERT_EQ(nav.playToStill(), NavEvent::Still) << nav.libraryLog();
    EXPECT_EQ(nav.location().pgc, 1);
    std::vector<Command> page1;
    for (int t = 1; t <= 6; ++t) page1.push_back(jumpVtsTt(t));
    page1.push_back(linkPgcn(2));
    ASSERT_EQ(commandsOf(nav), page1);

    ASSERT_TRUE(nav.activateButton(7));  // next
    ASSERT_EQ(nav.playToStill(), NavEvent::Still);
    EXPECT_EQ(nav.location().pgc, 2);
    std::vector<Command> page2;
    for (int t = 7; t <= 12; ++t) page2.push_back(jumpVtsTt(t));
    // "Previous" comes before "next", so "next" is button 8 here but button 7 on the first page,
    // which has no "previous".
    page2.push_back(linkPgcn(1));
    page2.push_back(linkPgcn(3));
    ASSERT_EQ(commandsOf(nav), page2);

    ASSERT_TRUE(nav.activateButton(8));  // next
    ASSERT_EQ(nav.playToStill(), NavEvent::Still);
    EXPECT_EQ(nav.location().pgc, 3);
    // A single album is left, so "previous" moves up to button 2.
    ASSERT_EQ(commandsOf(nav), (std::vector<Command>{jumpVtsTt(13), linkPgcn(2)}));

    ASSERT_TRUE(nav.activateButton(2));  // previous
    ASSERT_EQ(nav.playToStill(), NavEvent::Still);
    EXPECT_EQ(nav.location().pgc, 2);

    // The second page starts at title 7, so its sixth button is title 12.
    ASSERT_TRUE(nav.activateButton(6));  // album 12
    ASSERT_EQ(nav.playToButtons(), NavEvent::NavPack);
    EXPECT_EQ(nav.location().domain, NavDomain::Title);
    EXPECT_EQ(nav.location().title, 12);
}

// The search entries of every NAV pack of a title against the VOBU address map and cell address
// table that libdvdread reads from the information file.
TEST(AuthoringDisc, NavPacksAgreeWithTheAddressTables) {
    testing::TempFolder folder;
    DiscMedia media(folder, false, Audio::Ac3);
    const std::string output = folder.file("disc");
    author(media, output, {3});

    dvd_reader_t* dvd = DVDOpen(output.c_str());
    ASSERT_NE(dvd, nullptr);
    ifo_handle_t* vts = ifoOpen(dvd, 1);
    ASSERT_NE(vts, nullptr);
    ASSERT_NE(vts->vts_vobu_admap, nullptr);
    ASSERT_NE(vts->vts_c_adt, nullptr);
    // last_byte is the offset of the table's last byte and counts the 4-byte length field in front
    // of the entries, each of 4 bytes. A last_byte of 43 gives (43 + 1 - 4) / 4 = 10 VOBUs.
    const int vobuCount = (vts->vts_vobu_admap->last_byte + 1 - 4) / 4;
    // Copied into vectors because ifoClose frees the tables, and the loop needs them after that.
    std::vector<uint32_t> vobus(vts->vts_vobu_admap->vobu_start_sectors,
                                vts->vts_vobu_admap->vobu_start_sectors + vobuCount);
    std::vector<cell_adr_t> cells(vts->vts_c_adt->cell_adr_table,
                                  vts->vts_c_adt->cell_adr_table + vts->vts_c_adt->nr_of_vobs);
    ifoClose(vts);
    DVDClose(dvd);
    // Each song: its first VOBU, then the rest.
    ASSERT_EQ(cells.size(), 6u);
    const std::vector<bool> subpicture = subpicturePacks(output + "/VIDEO_TS/VTS_01_1.VOB");
    // Scans from the VOBU's first sector up to the start of the next one, or to the end of the
    // file for the last. The address map counts sectors from the start of the titles' VOBs, so its
    // values index this vector directly.
    auto holdsSubpicture = [&](size_t vobu) {
        const size_t end = vobu + 1 < vobus.size() ? vobus[vobu + 1] : subpicture.size();
        for (size_t s = vobus[vobu]; s < end && s < subpicture.size(); ++s)
            if (subpicture[s]) return true;
        return false;
    };

    DvdNavigator nav;
    ASSERT_TRUE(nav.open(output));
    // One pass for each VOBU in the address map, so playback has to deliver at least as many NAV
    // packs as the map lists.
    for (int seen = 0; seen < vobuCount; ++seen) {
        SCOPED_TRACE(seen);
        ASSERT_EQ(nav.playUntil(NavEvent::NavPack), NavEvent::NavPack);
        const dsi_t& dsi = nav.dsi();
        const uint32_t sector = dsi.dsi_gi.nv_pck_lbn;
        // Both halves of the NAV pack have to name the same sector, since everything below is
        // looked up by it.
        ASSERT_EQ(sector, nav.pci().pci_gi.nv_pck_lbn);
        const auto at = std::find(vobus.begin(), vobus.end(), sector);
        ASSERT_NE(at, vobus.end());
        const size_t i = static_cast<size_t>(at - vobus.begin());
        const cell_adr_t* cell = nullptr;
        for (const cell_adr_t& c : cells)
            if (sector >= c.start_sector && sector <= c.last_sector) cell = &c;
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(dsi.dsi_gi.vobu_vob_idn, cell->vob_id);
        EXPECT_EQ(dsi.dsi_gi.vobu_c_idn, cell->cell_id);
        // The links between VOBUs stop at the cell's edge, so a neighbour counts only if it starts
        // inside this cell.
        const bool nextInCell = i + 1 < vobus.size() && vobus[i + 1] <= cell->last_sector;
        const bool previousInCell = i > 0 && vobus[i - 1] >= cell->start_sector;
        if (nextInCell) {
            // The low 30 bits are the distance in sectors and the top two are flags, so those are
            // masked off. For a VOBU at sector 100 with the next at 150 the distance is 50, and
            // the VOBU's own end address on the next line is 49.
            EXPECT_EQ(dsi.vobu_sri.next_vobu & 0x3FFFFFFF, vobus[i + 1] - sector);
            EXPECT_EQ(dsi.dsi_gi.vobu_ea, vobus[i + 1] - sector - 1);
        } else {
            EXPECT_EQ(dsi.vobu_sri.next_vobu, 0x3FFFFFFFu);
            EXPECT_EQ(dsi.vobu_sri.fwda[18], 0x3FFFFFFFu);  // 0.5 s on: beyond the cell
            // The cell's last VOBU has no successor to measure against, so its end is checked
            // against the cell's last sector.
            EXPECT_EQ(sector + dsi.dsi_gi.vobu_ea, cell->last_sector);
        }
        if (previousInCell)
            EXPECT_EQ(dsi.vobu_sri.prev_vobu & 0x3FFFFFFF, sector - vobus[i - 1]);
        else
            EXPECT_EQ(dsi.vobu_sri.prev_vobu, 0x3FFFFFFFu);
        // The still picture is in the first VOBU of each song, a cell of its own; the VOBUs of
        // the song's second cell find no video in their cell.
        EXPECT_EQ(dsi.vobu_sri.prev_video, 0xBFFFFFFFu);
        // The buttons begin with the second cell.
        const bool firstCell = (cell->cell_id & 0xFF) == 1;
        EXPECT_EQ(nav.pci().hli.hl_gi.hli_ss, firstCell ? 0 : 1);
        // Three songs on one page of a single album: three song buttons, without "next" or "menu".
        EXPECT_EQ(nav.pci().hli.hl_gi.btn_ns, firstCell ? 0 : 3);
        if (!firstCell) {
            EXPECT_EQ(nav.pci().hli.hl_gi.hli_s_ptm, dsi.sml_pbi.vob_v_s_s_ptm);
        }
        EXPECT_LE(nav.pci().pci_gi.vobu_s_ptm, nav.pci().pci_gi.vobu_e_ptm);
        // The sub-picture sync address of the buttons' stream: the VOBU holding the unit shown,
        // 0 for this one, bit 31 for one before; 0x7FFFFFFF only when none is shown.
        const uint32_t sync = dsi.synci.sp_synca[0];
        // A VOBU with a sub-picture pack of its own points to itself. One without is followed to
        // its target, unless it is in a song's first cell, which is left unchecked.
        if (holdsSubpicture(i)) {
            EXPECT_EQ(sync, 0u);
        } else if (!firstCell) {
            ASSERT_NE(sync, 0x7FFFFFFFu);
            // The address is relative to this NAV pack. At sector 500, 0x80000064 means 100
            // sectors back, sector 400, while 0x64 would mean sector 600.
            const uint32_t target =
                sync & 0x80000000u ? sector - (sync & 0x7FFFFFFF) : sector + (sync & 0x7FFFFFFF);
            // The target must be the exact start of a VOBU, and that VOBU must hold a sub-picture
            // pack.
            const auto held = std::find(vobus.begin(), vobus.end(), target);
            ASSERT_NE(held, vobus.end());
            EXPECT_TRUE(holdsSubpicture(static_cast<size_t>(held - vobus.begin())));
        }
    }
}

// Authoring twice into one folder must add a second titleset and list both in the manager.
TEST(AuthoringDisc, ExistingTitlesetMakesTheNextOneVts02) {
    testing::TempFolder folder;
    DiscMedia media(folder, false, Audio::Mp2);
    const std::string output = folder.file("disc");
    author(media, output, {1});
    author(media, output, {2});
    EXPECT_TRUE(std::filesystem::exists(output + "/VIDEO_TS/VTS_02_0.IFO"));
    EXPECT_TRUE(std::filesystem::exists(output + "/VIDEO_TS/VTS_02_1.VOB"));
    // The added titleset needs a backup with the same bytes, as the first one does.
    EXPECT_EQ(testing::readFile(output + "/VIDEO_TS/VTS_02_0.IFO"),
              testing::readFile(output + "/VIDEO_TS/VTS_02_0.BUP"));
    // The manager lists both titlesets, so the new titles are reachable.
    dvd_reader_t* dvd = DVDOpen(output.c_str());
    ASSERT_NE(dvd, nullptr);
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    ASSERT_NE(vmg, nullptr);
    ASSERT_EQ(vmg->tt_srpt->nr_of_srpts, 2);
    EXPECT_EQ(vmg->tt_srpt->title[0].title_set_nr, 1);
    EXPECT_EQ(vmg->tt_srpt->title[0].nr_of_ptts, 1);
    EXPECT_EQ(vmg->tt_srpt->title[1].title_set_nr, 2);
    // Title 2 of the disc is title 1 inside its own titleset, because that count starts again in
    // each titleset.
    EXPECT_EQ(vmg->tt_srpt->title[1].vts_ttn, 1);
    // One chapter for each song: the first disc description had one song, the second has two.
    EXPECT_EQ(vmg->tt_srpt->title[1].nr_of_ptts, 2);
    EXPECT_EQ(vmg->vmgi_mat->vmg_nr_of_title_sets, 2);
    ifoClose(vmg);
    DVDClose(dvd);
}

}  // namespace
}  // namespace tavrel::author
