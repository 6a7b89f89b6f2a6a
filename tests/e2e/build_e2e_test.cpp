// SPDX-License-Identifier: GPL-3.0-or-later
// Whole builds through tavrel-cli on generated songs, judged by readers we did not write:
// libdvdread for the tables, libdvdnav (through the navigation harness) for what a player does,
// FFmpeg for the sound in the VOBs.
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/nav_read.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "support/disc_tables.h"
#include "support/media_fixtures.h"
#include "support/process.h"
#include "support/subpicture_decoder.h"
#include "support/temp_folder.h"
#include "support/tone_joins.h"
#include "verify/disc_navigator.h"

namespace {

namespace fs = std::filesystem;
using tavrel::testing::DiscTables;
using tavrel::verify::DvdNavigator;
using tavrel::verify::NavDomain;
using tavrel::verify::NavEvent;
using tavrel::testing::ProcessResult;
using tavrel::testing::readTables;
using tavrel::testing::runProcess;
using tavrel::testing::TempFolder;

// Handed to libdvdread as its log callback so that the library's messages stay out of the test
// output. The parameter list has to match the callback type in dvd_logger_cb.
void ignoreLog(void*, dvd_logger_level_t, const char*, va_list) {}

// What decode() hands back. A caller can tell a failed decode from an empty but successful one by
// seconds alone: the first leaves -1, the second gives 0.
struct DecodedSound {
    // Stays negative when FFmpeg fails on a file, so a comparison with an expected length cannot
    // pass by accident.
    double seconds = -1;
    double rms = 0;                // of all samples, full scale 32768
    std::vector<int16_t> samples;  // interleaved stereo
};

// The sound FFmpeg decodes from files (the title VOBs of a disc, or source songs), one after
// the other, as 48 kHz stereo.
DecodedSound decode(const std::vector<std::string>& files) {
    // Returned with its defaults when a file cannot be decoded; the fields are filled only once
    // all files have come through.
    DecodedSound sound;
    std::string pcm;
    for (const std::string& file : files) {
        // The map option picks the first audio stream alone, so the video and sub-pictures of a
        // VOB play no part. The raw samples come back on standard output without a header, which
        // lets the output of several files simply be appended.
        ProcessResult decoded = runProcess({"ffmpeg", "-v", "error", "-i", file, "-map", "0:a:0",
                                            "-f", "s16le", "-ac", "2", "-ar", "48000", "-"});
        // One failing file discards the sound of the files before it too, so a partial result is
        // not mistaken for a short disc.
        if (decoded.exitStatus != 0) return sound;
        pcm += decoded.output;
    }
    // Two bytes make one sample, and both channels are counted: one second of 48 kHz stereo is
    // 96000 samples here.
    const size_t samples = pcm.size() / 2;
    double sum = 0;
    sound.samples.resize(samples);
    for (size_t i = 0; i < samples; ++i) {
        // Each byte passes through uint8_t first, because a plain char may be signed and would
        // spread its sign over the other byte. The low byte comes first: 0x34 0x12 becomes 0x1234,
        // and 0xFF 0xFF becomes -1.
        const int16_t value = static_cast<int16_t>(static_cast<uint8_t>(pcm[2 * i]) |
                                                   static_cast<uint8_t>(pcm[2 * i + 1]) << 8);
        sound.samples[i] = value;
        // Summed as double, since the squares of even a few loud samples would overflow an int.
        sum += double(value) * value;
    }
    // Divided by the two channels and then by the rate: 192000 samples are 2 seconds.
    sound.seconds = static_cast<double>(samples) / 2.0 / 48000.0;
    // The test for zero avoids dividing by it when the files hold no sound.
    sound.rms = samples ? std::sqrt(sum / samples) : 0;
    return sound;
}

// Decodes the title VOBs of titleset 1 as one stretch of sound. Numbering starts at 1 because
// VTS_01_0.VOB holds the menus. With no title VOB at all the list is empty and the length comes
// back as 0, not -1.
DecodedSound decodeTitles(const std::string& videoTs) {
    std::vector<std::string> vobs;
    // The parts of a titleset are numbered without gaps up to 9, so the first absent number ends
    // the list.
    for (int n = 1; n <= 9 && fs::exists(videoTs + "VTS_01_" + std::to_string(n) + ".VOB"); ++n)
        vobs.push_back(videoTs + "VTS_01_" + std::to_string(n) + ".VOB");
    return decode(vobs);
}

double decodedSeconds(const std::string& videoTs) { return decodeTitles(videoTs).seconds; }

// The sector ranges (first, last) of the chapters of title 1, as libdvdread reads them.
std::vector<std::pair<uint32_t, uint32_t>> titleOneChapters(const std::string& folder) {
    std::vector<std::pair<uint32_t, uint32_t>> chapters;
    // Static, so the callback table outlives the reader handle whatever the library keeps of it.
    static const dvd_logger_cb quiet = {ignoreLog};
    dvd_reader_t* dvd = DVDOpen2(nullptr, &quiet, folder.c_str());
    // An unreadable disc gives an empty list, which the callers catch by checking the number of
    // chapters before they index it.
    if (!dvd) return chapters;
    // Number 1 opens the first titleset's tables; 0 would open the video manager's.
    if (ifo_handle_t* vts = ifoOpen(dvd, 1)) {
        // Each pointer and the count are tested in order before entry 0, the program chain of
        // title 1, is followed.
        if (vts->vts_pgcit && vts->vts_pgcit->nr_of_pgci_srp > 0 && vts->vts_pgcit->pgci_srp[0].pgc)
            chapters = tavrel::testing::programSectors(*vts->vts_pgcit->pgci_srp[0].pgc);
        ifoClose(vts);
    }
    // The reader is closed after the IFO handle that was opened from it.
    DVDClose(dvd);
    return chapters;
}

// The VOBUs (start and end time, 90 kHz) of every cell of title 1, from their NAV packs as
// libdvdread reads them, walking each cell from its first sector by the VOBUs' end addresses.
std::vector<std::vector<std::pair<uint32_t, uint32_t>>> titleOneVobus(const std::string& folder) {
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> cells;
    static const dvd_logger_cb quiet = {ignoreLog};
    dvd_reader_t* dvd = DVDOpen2(nullptr, &quiet, folder.c_str());
    if (!dvd) return cells;
    ifo_handle_t* vts = ifoOpen(dvd, 1);
    // Opens the title VOBs of titleset 1 as one run of sectors, so the sector numbers in the cell
    // table can be used as they are even where the title spans several files.
    dvd_file_t* vob = DVDOpenFile(dvd, 1, DVD_READ_TITLE_VOBS);
    if (vts && vob && vts->vts_pgcit && vts->vts_pgcit->nr_of_pgci_srp > 0) {
        const pgc_t& pgc = *vts->vts_pgcit->pgci_srp[0].pgc;
        for (int c = 0; c < pgc.nr_of_cells; ++c) {
            const cell_playback_t& cell = pgc.cell_playback[c];
            std::vector<std::pair<uint32_t, uint32_t>> vobus;
            // The loop has no step of its own: the body moves sector on by the length of the VOBU
            // just read. The bound is the start of the cell's last VOBU, so that one is still
            // visited.
            for (uint32_t sector = cell.first_sector; sector <= cell.last_vobu_start_sector;) {
                unsigned char block[2048];
                // A failed read ends this cell but keeps the VOBUs found so far.
                if (DVDReadBlocks(vob, int(sector), 1, block) != 1) break;
                pci_t pci;
                dsi_t dsi;
                // A NAV pack carries two packets in its 2048 bytes. The PCI data begins at byte 45
                // and the DSI data at byte 1031, each just past its packet header and the one-byte
                // substream number.
                navRead_PCI(&pci, block + 0x2d);
                navRead_DSI(&dsi, block + 0x407);
                const uint32_t start = pci.pci_gi.vobu_s_ptm, end = pci.pci_gi.vobu_e_ptm;
                vobus.emplace_back(start, end);
                // A VOBU that claims no sectors beyond its NAV pack gives no usable distance to
                // the next one, so the walk of this cell ends.
                if (dsi.dsi_gi.vobu_ea == 0) break;
                // vobu_ea is the VOBU's last sector counted from its NAV pack, so the next one
                // starts one further: from sector 100 with a vobu_ea of 49 the walk goes to 150.
                sector += dsi.dsi_gi.vobu_ea + 1;
            }
            // Added even when no VOBU could be read, which keeps the index in the result equal to
            // the cell's index on the disc.
            cells.push_back(std::move(vobus));
        }
    }
    // The two handles were opened independently and either may be null, so each is tested alone.
    // The reader they came from is closed last.
    if (vob) DVDCloseFile(vob);
    if (vts) ifoClose(vts);
    DVDClose(dvd);
    return cells;
}

// Lists regular files only, at any depth and in no fixed order. The error code overload keeps a
// folder that does not exist from throwing: the list is then empty, so an absent folder and an
// empty one look the same to the callers.
std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    return files;
}

// Fixture for tests that run the command line program on songs they generate. googletest makes a
// new object for each test, so each has its own work folder with the disc under out, temporary
// files under tmp and settings under config. Tests write songs with song(), run build() and then
// read the disc back through videoTs() or output().
class E2eBuild : public ::testing::Test {
protected:
    // Points the program at a settings folder inside the work folder, so the settings of whoever
    // runs the tests do not change the result. It has to be set before a child process starts, as
    // children take a copy of the environment at that moment.
    void SetUp() override { setenv("TAVREL_CONFIG_DIR", m_work.file("config").c_str(), 1); }

    // The slash at the end matters: callers append file names directly, and one test uses this
    // string as a path prefix.
    std::string output() const { return m_work.file("out/"); }
    std::string temp() const { return m_work.file("tmp/"); }
    std::string videoTs() const { return output() + "VIDEO_TS/"; }

    // Writes a tone and returns its path. The name may contain folders, which are created first,
    // and its extension is all that tells the generator which format is wanted, since only length
    // and frequency are set.
    std::string song(const std::string& name, double seconds, double frequency = 440) {
        fs::create_directories(fs::path(m_work.file(name)).parent_path());
        tavrel::testing::ToneOptions tone;
        tone.seconds = seconds;
        tone.frequency = frequency;
        const std::string path = m_work.file(name);
        // EXPECT rather than ASSERT, because the fatal form can only be used in functions that
        // return nothing.
        EXPECT_TRUE(tavrel::testing::makeTone(path, tone));
        return path;
    }

    // Runs a build into the fixture's folders with the caller's options and inputs after the fixed
    // ones. A non-zero exit is recorded as a failure along with the program's messages, but the
    // test goes on, so callers that need the disc must still assert on the status. Tests that
    // expect a refusal call runProcess themselves.
    ProcessResult build(std::vector<std::string> arguments) {
        std::vector<std::string> argv = {TAVREL_CLI_PATH, "build",  "--output",
                                         output(),        "--temp", temp()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ProcessResult result = runProcess(argv);
        if (result.exitStatus != 0) ADD_FAILURE() << "stderr:\n" << result.errors;
        return result;
    }

    // Folders of albums of one short song each.
    std::vector<std::string> oneSongAlbums(int count) {
        std::vector<std::string> folders;
        for (int a = 1; a <= count; ++a) {
            const std::string folder = "albums/a" + std::to_string(a);
            // Each album gets its own pitch, from 240 Hz for the first to 720 Hz for the
            // thirteenth.
            song(folder + "/s.wav", 0.5, 200 + 40 * a);
            // The list keeps numeric order. Sorting by name would put a10 before a2 and move the
            // albums to other titles and menu buttons.
            folders.push_back(m_work.file(folder));
        }
        return folders;
    }

    // Compared with an empty list instead of tested for emptiness, so a failure prints the names
    // of the files left behind. Empty subfolders do not count.
    void expectTemporaryFolderEmpty() { EXPECT_EQ(filesBelow(temp()), std::vector<std::string>{}); }

    // Root of every path the fixture hands out.
    TempFolder m_work;
};

// Builds the same two songs in four pairings of TV standard and audio format and checks the
// tables, the sound of the whole title and the sound of each chapter. The songs are decoded once
// beforehand as the reference for loudness.
TEST_F(E2eBuild, EveryTvModeAndAudioFormatPlaysBackItsSongs) {
    // The last two numbers are the codes of the disc's tables: video 0 is NTSC and 1 is PAL; audio
    // 0 is AC-3, 2 is MPEG audio and 4 is LPCM.
    struct Case {
        const char* tv;
        const char* audio;
        int videoFormat;
        int audioFormat;
    } cases[] = {
        {"ntsc", "lpcm", 0, 4}, {"pal", "ac3", 1, 0}, {"ntsc", "mp2", 0, 2}, {"pal", "lpcm", 1, 4}};
    const std::string first = song("album/first.mp3", 1.5, 440);
    const std::string second = song("album/second.ogg", 2.5, 660);
    const DecodedSound source = decode({first, second});
    // A reference close to silence would let a silent disc pass the loudness comparison below.
    ASSERT_GT(source.rms, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tv) + " " + c.audio);
        // The previous case left a disc here, and a build without --yes refuses a folder that
        // already holds one.
        fs::remove_all(output());
        ProcessResult result = build({"--tv", c.tv, "--audio", c.audio, first, second});
        ASSERT_EQ(result.exitStatus, 0);
        // The match stops before the seconds, so only hours and minutes are fixed at zero.
        EXPECT_NE(result.errors.find("Mission accomplished! Total Time:00:00:"), std::string::npos);
        DiscTables tables = readTables(output());
        ASSERT_TRUE(tables.readable);
        EXPECT_EQ(tables.titlesets, 1);
        // Both songs were given as single files, and they become two chapters of one title.
        EXPECT_EQ(tables.chaptersPerTitle, std::vector<int>{2});
        EXPECT_EQ(tables.videoFormat, c.videoFormat);
        EXPECT_EQ(tables.audioStreams, 1);
        EXPECT_EQ(tables.audioFormat, c.audioFormat);
        // A single album has nothing to choose between, so no album menu is expected.
        EXPECT_EQ(tables.menuPgcs, 0);
        // The songs come back at their length and loudness, not as silence.
        DecodedSound sound = decodeTitles(videoTs());
        // 1.5 and 2.5 seconds make 4.0; the tolerance leaves room for the padding that lossy
        // codecs add.
        EXPECT_NEAR(sound.seconds, 4.0, 0.15);
        // Each chapter holds its own song: cut the chapter's sectors out of the VOB and decode
        // them alone.
        const auto cells = titleOneChapters(output());
        ASSERT_EQ(cells.size(), 2u);
        const std::string vob = tavrel::testing::readFile(videoTs() + "VTS_01_1.VOB");
        const double expected[] = {1.5, 2.5};
        // This c counts chapters and hides the case of the same name until the loop ends.
        for (size_t c = 0; c < cells.size(); ++c) {
            SCOPED_TRACE(c);
            // Sector numbers turn into byte offsets at 2048 bytes each. The last sector belongs to
            // the chapter, hence the one added: sectors 10 to 19 are bytes 20480 up to, but not
            // including, 40960.
            const size_t begin = size_t(cells[c].first) * 2048;
            const size_t end = (size_t(cells[c].second) + 1) * 2048;
            // The cut is taken from the first title VOB alone, so the chapter must end within it.
            ASSERT_LE(end, vob.size());
            const std::string cut = m_work.file("cell.vob");
            tavrel::testing::writeFile(cut, vob.substr(begin, end - begin));
            EXPECT_NEAR(decode({cut}).seconds, expected[c], 0.1);
        }
        // Loudness may differ by five percent, enough for encoding but not for a lost or halved
        // song.
        EXPECT_NEAR(sound.rms, source.rms, source.rms * 0.05);
        expectTemporaryFolderEmpty();
        EXPECT_TRUE(fs::is_directory(output() + "AUDIO_TS"));
    }
}

// Song pages belong to the title itself, not to a menu, so the whole walk stays in the title
// domain and the program number tells which song's page is showing.
TEST_F(E2eBuild, SevenSongsGetASecondPageReachedByNext) {
    std::vector<std::string> songs;
    for (int s = 1; s <= 7; ++s)
        songs.push_back(song("seven/song" + std::to_string(s) + ".wav", 0.6, 300 + 50 * s));
    ASSERT_EQ(build({m_work.file("seven")}).exitStatus, 0);
    DiscTables tables = readTables(output());
    EXPECT_EQ(tables.chaptersPerTitle, std::vector<int>{7});
    EXPECT_EQ(tables.menuPgcs, 0);

    DvdNavigator navigator;
    ASSERT_TRUE(navigator.open(output())) << navigator.error();
    // Buttons arrive with a NAV pack while the song plays; the song page does not wait on a still.
    ASSERT_EQ(navigator.playToButtons(), NavEvent::NavPack);
    EXPECT_EQ(navigator.location().domain, NavDomain::Title);
    EXPECT_EQ(navigator.location().program, 1);
    // Six songs and "next".
    ASSERT_EQ(navigator.buttons().size(), 7u);
    // The buttons are numbered with the six songs first, so "next" is number 7.
    ASSERT_TRUE(navigator.activateButton(7));
    navigator.playToButtons();
    EXPECT_EQ(navigator.location().program, 7);
    // The last page: its song and "previous", which leads back to song 6.
    ASSERT_EQ(navigator.buttons().size(), 2u);
    // The second page lists song 7 as button 1, which leaves "previous" as button 2.
    ASSERT_TRUE(navigator.activateButton(2));
    navigator.playToButtons();
    EXPECT_EQ(navigator.location().program, 6);
    expectTemporaryFolderEmpty();
}

// Two albums become two titles in the order of the arguments, with an album menu in front. The
// test goes from the menu into the second title and back again.
TEST_F(E2eBuild, TwoAlbumsStartAtTheAlbumMenu) {
    const std::string a = song("Rock/a.wav", 0.8);
    const std::string b = song("Jazz/b.wav", 0.8);
    const std::string c = song("Jazz/c.wav", 0.8);
    ASSERT_EQ(build({m_work.file("Rock"), m_work.file("Jazz")}).exitStatus, 0);
    DiscTables tables = readTables(output());
    // Rock was given first and has one song, Jazz second with two.
    EXPECT_EQ(tables.chaptersPerTitle, (std::vector<int>{1, 2}));
    EXPECT_EQ(tables.menuPgcs, 1);

    DvdNavigator navigator;
    ASSERT_TRUE(navigator.open(output())) << navigator.error();
    // Unlike a song page, the album menu holds on a still and waits for a choice.
    ASSERT_EQ(navigator.playToStill(), NavEvent::Still);
    EXPECT_EQ(navigator.location().domain, NavDomain::TitlesetMenu);
    ASSERT_EQ(navigator.buttons().size(), 2u);
    ASSERT_TRUE(navigator.activateButton(2));
    navigator.playToButtons();
    EXPECT_EQ(navigator.location().domain, NavDomain::Title);
    EXPECT_EQ(navigator.location().title, 2);
    // A title page carries its songs and "menu", which returns to the album menu.
    std::vector<tavrel::verify::NavButton> buttons = navigator.buttons();
    // Two songs and "menu", which comes last and is therefore button 3.
    ASSERT_EQ(buttons.size(), 3u);
    ASSERT_TRUE(navigator.activateButton(3));
    navigator.playToStill();
    EXPECT_EQ(navigator.location().domain, NavDomain::TitlesetMenu);
    expectTemporaryFolderEmpty();
}

// Thirteen albums at six to a page give 6, 6 and 1. Each page is a program chain of its own, so
// the pgc number doubles as the page number while walking forward.
TEST_F(E2eBuild, ThirteenAlbumsGetThreeMenuPages) {
    ASSERT_EQ(build(oneSongAlbums(13)).exitStatus, 0);
    DiscTables tables = readTables(output());
    EXPECT_EQ(tables.chaptersPerTitle.size(), 13u);
    EXPECT_EQ(tables.menuPgcs, 3);

    DvdNavigator navigator;
    ASSERT_TRUE(navigator.open(output())) << navigator.error();
    ASSERT_EQ(navigator.playToStill(), NavEvent::Still);
    // Page 1: six albums and "next".
    ASSERT_EQ(navigator.buttons().size(), 7u);
    ASSERT_TRUE(navigator.activateButton(7));
    navigator.playToStill();
    EXPECT_EQ(navigator.location().pgc, 2);
    // Page 2: six albums, "previous" and "next".
    ASSERT_EQ(navigator.buttons().size(), 8u);
    // "Next" comes after "previous", which makes it the eighth button on a middle page.
    ASSERT_TRUE(navigator.activateButton(8));
    navigator.playToStill();
    EXPECT_EQ(navigator.location().pgc, 3);
    // Page 3 holds album 13 and "previous".
    ASSERT_EQ(navigator.buttons().size(), 2u);
    // Buttons count from 1 on each page, so the only album of page 3 is button 1 although its
    // title is 13.
    ASSERT_TRUE(navigator.activateButton(1));
    navigator.playToButtons();
    EXPECT_EQ(navigator.location().title, 13);
    expectTemporaryFolderEmpty();
}

// Checks that the menu remembers where the viewer came from: leaving a song page must show the
// page of that album with its button highlighted, while turning to another page must highlight the
// first button.
TEST_F(E2eBuild, MenuOnASongPageReturnsToTheAlbumJustLeft) {
    ASSERT_EQ(build(oneSongAlbums(13)).exitStatus, 0);
    // Menu pages: albums 1-6 and "next"; 7-12, "previous" and "next"; 13 and "previous". A song
    // page of a one-song album: the song and "menu".
    struct Case {
        int album;
        int page;
        int button;
    } cases[] = {{1, 1, 1}, {3, 1, 3}, {8, 2, 2}, {12, 2, 6}, {13, 3, 1}};
    // Page and button follow from six albums a page. For album 8, (8 - 1) / 6 + 1 is page 2 and (8
    // - 1) % 6 + 1 is button 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.album);
        // A new navigator for each case, so that nothing the player remembered from the previous
        // album can produce the right highlight.
        DvdNavigator navigator;
        ASSERT_TRUE(navigator.open(output())) << navigator.error();
        ASSERT_TRUE(navigator.playChapter(c.album, 1));
        ASSERT_EQ(navigator.playToButtons(), NavEvent::NavPack);
        ASSERT_EQ(navigator.buttons().size(), 2u);
        ASSERT_TRUE(navigator.activateButton(2));
        ASSERT_EQ(navigator.playToStill(), NavEvent::Still);
        EXPECT_EQ(navigator.location().domain, NavDomain::TitlesetMenu);
        EXPECT_EQ(navigator.location().pgc, c.page);
        EXPECT_EQ(navigator.highlightedButton(), c.button);
        // Moving to another page starts on its first button.
        const int next = c.page == 3 ? 2 : int(navigator.buttons().size());
        ASSERT_TRUE(navigator.activateButton(next));
        navigator.playToStill();
        EXPECT_NE(navigator.location().pgc, c.page);
        EXPECT_EQ(navigator.highlightedButton(), 1);
    }
    // From first play the album menu starts on album 1.
    DvdNavigator navigator;
    ASSERT_TRUE(navigator.open(output())) << navigator.error();
    ASSERT_EQ(navigator.playToStill(), NavEvent::Still);
    EXPECT_EQ(navigator.location().pgc, 1);
    EXPECT_EQ(navigator.highlightedButton(), 1);
}

// Titles in the project hold slashes, quotes and a path that climbs out of its folder, and one
// listed song is gone. The disc must be built from the rest without any title text being used as a
// file location.
TEST_F(E2eBuild, ProjectTitlesWithSlashesAndQuotesAndAMissingSong) {
    const std::string one = song("p/one.wav", 0.7);
    const std::string two = song("p/two.wav", 0.7);
    const std::string three = song("p/three.wav", 0.9);
    const std::string project = m_work.file("disc.prj");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the build reads it.
    std::ofstream(project) << "[Title]\n0=My \"Disc\"/1\n1=Album 1 - A/B \"live\"\n"
                           << "1-1=AC/DC \"Back\" 'in' black\n1-2=Second\n1-3=../../Third\n"
                           << "[Path]\n1-1=" << one << "\n1-2=" << two << "\n1-3=" << three
                           << "\n[Time]\n1-1=00:00:00\n1-2=00:00:00\n1-3=00:00:00\n"
                           << "[Duration]\n1-1=0.700000\n1-2=0.700000\n1-3=0.900000\n";
    // Removed only after the project was written, so the project still lists a file that no longer
    // exists.
    fs::remove(two);
    ProcessResult result = build({"--project", project});
    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.errors.find(two), std::string::npos) << "the left-out song is named";
    DiscTables tables = readTables(output());
    EXPECT_EQ(tables.chaptersPerTitle, std::vector<int>{2});
    // The two songs left are 0.7 and 0.9 seconds long.
    EXPECT_NEAR(decodedSeconds(videoTs()), 1.6, 0.15);
    expectTemporaryFolderEmpty();
    // Nothing was written outside the two folders.
    for (const std::string& file : filesBelow(m_work.path())) {
        SCOPED_TRACE(file);
        // rfind with position 0 succeeds only where the text starts with the given prefix. The
        // temporary folder is not in the list because it was just found empty.
        EXPECT_TRUE(file.rfind(output(), 0) == 0 || file.rfind(m_work.file("p/"), 0) == 0 ||
                    file == project || file.rfind(m_work.file("config"), 0) == 0);
    }
}

// Builds three times into one folder: the first makes the disc, the second is refused for lack of
// --yes, and the third replaces it.
TEST_F(E2eBuild, AnOldDiscIsReplacedWithYesAndPercentagesRunAgain) {
    const std::string a = song("a.wav", 0.8);
    ASSERT_EQ(build({a}).exitStatus, 0);
    // Called directly because build() would record the expected refusal as a failure.
    ProcessResult refused =
        runProcess({TAVREL_CLI_PATH, "build", "--output", output(), "--temp", temp(), a});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.errors.find("Found VOB or IFO files in output folder"), std::string::npos);
    ProcessResult again = build({"--yes", a});
    ASSERT_EQ(again.exitStatus, 0);
    // Not a titleset 2 beside the old one: the old files went.
    EXPECT_FALSE(fs::exists(videoTs() + "VTS_02_0.IFO"));
    EXPECT_EQ(readTables(output()).chaptersPerTitle, std::vector<int>{1});
    // The progress lines must all appear in the output of the third run, which shows that its
    // steps started from the beginning instead of reusing the old disc.
    for (const char* line : {"Step 1 of 4: Converting audio files to LPCM files...0%",
                             "Step 1 of 4: Converting audio files to LPCM files...100%",
                             "Step 4 of 4: Fixing DVD movie...100%"}) {
        EXPECT_NE(again.errors.find(line), std::string::npos) << line << "\n" << again.errors;
    }
    expectTemporaryFolderEmpty();
}

// One good song and one file that is no audio at all. The build must fail as a whole, name the
// file, and leave neither temporary files nor a disc.
TEST_F(E2eBuild, AnUnreadableSongFailsNamingItAndLeavesNothing) {
    const std::string good = song("good.wav", 0.5);
    const std::string bad = m_work.file("bad.mp3");
    std::ofstream(bad) << std::string(20000, 'Q');
    const std::string project = m_work.file("bad.prj");
    std::ofstream(project) << "[Title]\n0=Audio DVD\n1=Album 1 - X\n1-1=Good\n1-2=Bad\n"
                           << "[Path]\n1-1=" << good << "\n1-2=" << bad
                           << "\n[Time]\n1-1=00:00:00\n1-2=00:00:03\n"
                           << "[Duration]\n1-1=0.500000\n1-2=3.000000\n";
    // Run directly, since the exit status of 1 is the expected outcome here.
    ProcessResult result = runProcess(
        {TAVREL_CLI_PATH, "build", "--output", output(), "--temp", temp(), "--project", project});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find(bad), std::string::npos) << result.errors;
    expectTemporaryFolderEmpty();
    // Without this table the folder cannot pass for a finished disc.
    EXPECT_FALSE(fs::exists(videoTs() + "VIDEO_TS.IFO"));
}

// Runs the build, sends SIGINT `interrupts` times once the conversion reports progress.
ProcessResult interruptedBuild(const std::vector<std::string>& argv, int interrupts) {
    // The child is started by hand because its process id and its messages are both needed while
    // it is still running.
    ProcessResult result;
    int errors[2];
    if (pipe(errors) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        // The write end of the pipe becomes the child's standard error, which is where the program
        // reports its progress.
        dup2(errors[1], 2);
        close(errors[0]);
        // execv wants an array of non-const pointers closed by a null pointer. The pointers refer
        // to the strings in argv, which stay alive in the child until the new program replaces it.
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv fails. _exit leaves without running the exit handlers or flushing
        // the buffers copied from the test process; 127 is the shell's status for a command that
        // could not be run.
        _exit(127);
    }
    // The parent has to give up its own copy of the write end, or the read below would wait
    // forever instead of seeing the end of the output when the child finishes.
    close(errors[1]);
    bool sent = false;
    char buffer[4096];
    ssize_t n;
    // Reads until the child closes its end, also after the signals are sent: this keeps the pipe
    // from filling up and blocking the child, and collects its last messages.
    while ((n = read(errors[0], buffer, sizeof buffer)) > 0) {
        result.errors.append(buffer, static_cast<size_t>(n));
        // The whole text so far is searched, so a message split over two reads is still found. The
        // trailing 1 matches the first percentage that begins with that digit, such as 1% or 12%,
        // and so not the 0% at the start.
        if (!sent &&
            result.errors.find("Converting audio files to AC3 files...1") != std::string::npos) {
            for (int i = 0; i < interrupts; ++i) {
                kill(pid, SIGINT);
                // A second SIGINT sent while the first is still pending would merge with it,
                // because ordinary signals are not queued. The pause gives the program time to
                // take each one.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            sent = true;
        }
    }
    close(errors[0]);
    int status = 0;
    // Collects the status and keeps the finished child from lingering as a zombie.
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status; -1 keeps that apart from the orderly exit
    // that the caller expects.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Interrupts a conversion once and then, in a fresh run, twice. Both must end with status 1 before
// step 2 and leave no disc; the stricter demands, the message and an empty temporary folder, are
// made for the single interrupt only.
TEST_F(E2eBuild, CtrlCDuringConversionCancelsAfterTheSongInProgress) {
    const std::string long1 = song("long.mp3", 20.0);
    std::vector<std::string> argv = {TAVREL_CLI_PATH, "build",  "--audio", "ac3", "--jobs", "2",
                                     "--output",      output(), "--temp",  temp()};
    // The same 20 second song eight times, with two jobs, makes the conversion long enough for the
    // signal to arrive in the middle of it.
    for (int i = 0; i < 8; ++i) argv.push_back(long1);
    for (int interrupts : {1, 2}) {
        SCOPED_TRACE(interrupts);
        // The run with two interrupts must not be judged by files from the run before it.
        fs::remove_all(temp());
        ProcessResult result = interruptedBuild(argv, interrupts);
        EXPECT_EQ(result.exitStatus, 1) << result.errors;
        EXPECT_EQ(result.errors.find("Step 2 of 4"), std::string::npos) << result.errors;
        EXPECT_FALSE(fs::exists(videoTs()));
        for (const std::string& file : filesBelow(temp()))
            EXPECT_FALSE(file.ends_with(".vob")) << file;
        // After a second interrupt temporary files may remain, so only the check above, that no
        // .vob file is among them, covers that run.
        if (interrupts == 1) {
            EXPECT_NE(result.errors.find("Cancelled."), std::string::npos) << result.errors;
            // The conversion stopped before its end and nothing of the build is left behind.
            EXPECT_EQ(result.errors.find("...100%"), std::string::npos) << result.errors;
            expectTemporaryFolderEmpty();
        }
    }
}

// Gives the program nothing but a song, so the folders, TV standard, audio format and page shape
// can come only from the settings file.
TEST_F(E2eBuild, DefaultsComeFromTheProgramsSettings) {
    const std::string a = song("a.wav", 0.6);
    fs::create_directories(m_work.file("config"));
    // The numbers in the settings are not those of the disc's tables: TV mode 0 has to come out as
    // 1, PAL, and page shape 1 as aspect code 3, 16:9. Audio format 2 happens to be 2, MPEG audio,
    // in both.
    std::ofstream(m_work.file("config/option.ini"))
        << "[Destinate]\nDestinate folder=" << output() << "\nTemporary folder=" << temp()
        << "\nTV mode=0\nAudio format=2\n[Menu]\nPage shape=1\n";
    // Neither --output nor --temp is passed, which is why build() cannot be used.
    ProcessResult result = runProcess({TAVREL_CLI_PATH, "build", a});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    DiscTables tables = readTables(output());
    EXPECT_EQ(tables.videoFormat, 1);
    EXPECT_EQ(tables.videoAspect, 3);
    EXPECT_EQ(tables.audioFormat, 2);
    expectTemporaryFolderEmpty();
}

// A song page is the video of the title, so the first picture of the title VOB shows what the
// background, colour and font options did.
TEST_F(E2eBuild, MenuLookOptionsReachThePages) {
    const std::string a = song("a.wav", 0.6);
    const std::string background = m_work.file("blue.jpg");
    ASSERT_EQ(runProcess({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                          "color=c=0x2040C0:s=320x240", "-frames:v", "1", "-q:v", "2", background})
                  .exitStatus,
              0);
    ASSERT_EQ(build({"--background", background, "--color", "#FFFF00", "--font-size", "40",
                     "--font", "DejaVu Sans", a})
                  .exitStatus,
              0);
    ProcessResult frame =
        runProcess({"ffmpeg", "-v", "error", "-i", videoTs() + "VTS_01_1.VOB", "-frames:v", "1",
                    "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    // Checked before any pixel is read, because the lambda below indexes the bytes without a
    // bounds test. Three bytes a pixel at the NTSC size.
    ASSERT_EQ(frame.output.size(), 720u * 480u * 3u);
    // Rows follow one another from the top, so pixel (20, 440) starts at byte (440 * 720 + 20) * 3
    // = 950460.
    auto pixel = [&](int x, int y) {
        const size_t at = (static_cast<size_t>(y) * 720 + static_cast<size_t>(x)) * 3;
        return std::array<int, 3>{static_cast<uint8_t>(frame.output[at]),
                                  static_cast<uint8_t>(frame.output[at + 1]),
                                  static_cast<uint8_t>(frame.output[at + 2])};
    };
    // The background fills the page (MPEG coding moves colours a little).
    std::array<int, 3> corner = pixel(20, 440);
    EXPECT_NEAR(corner[0], 0x20, 16);
    EXPECT_NEAR(corner[1], 0x40, 16);
    EXPECT_NEAR(corner[2], 0xC0, 16);
    // The song's name is drawn in yellow on the first entry line (top 50, 40 pixels high).
    int yellow = 0;
    for (int y = 50; y < 100; ++y)
        for (int x = 0; x < 720; ++x) {
            std::array<int, 3> p = pixel(x, y);
            // Strong red and green with little blue. The background's blue of about 0xC0 is far
            // above the limit, so it cannot be counted.
            if (p[0] > 200 && p[1] > 200 && p[2] < 90) ++yellow;
        }
    // Enough pixels for drawn letters, more than a few stray ones from the encoding.
    EXPECT_GT(yellow, 100);
}

// Each album's pages show its cover: the first song's embedded PNG, a FOLDER.JPG beside the
// songs (any case), or, without a usable one, the chosen background; the album menu keeps it.
TEST_F(E2eBuild, AlbumCoversBecomeTheirPagesBackgrounds) {
    // Runs FFmpeg with the options each call here needs: no reading from the terminal and
    // overwriting without a question. A failure is reported at once with FFmpeg's own message.
    const auto ffmpeg = [](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
        const ProcessResult made = runProcess(arguments);
        EXPECT_EQ(made.exitStatus, 0) << made.errors;
    };
    const std::string picture = m_work.file("red.png"), chosen = m_work.file("green.jpg");
    ffmpeg({"-f", "lavfi", "-i", "color=c=0xE01010:s=300x300", "-frames:v", "1", picture});
    ffmpeg({"-f", "lavfi", "-i", "color=c=0x10C010:s=320x240", "-frames:v", "1", chosen});
    const std::string embedded = m_work.file("Red/a.mp3");
    // This song is not written by song(), so its folder has to be made here.
    fs::create_directories(m_work.file("Red"));
    // The attached_pic disposition marks the picture stream as the cover of the MP3 instead of a
    // video track.
    ffmpeg({"-f", "lavfi", "-i", "sine=duration=0.6", "-i", picture, "-map", "0", "-map", "1",
            "-c:v", "png", "-disposition:v", "attached_pic", embedded});
    song("Blue/b.wav", 0.6);
    // The name is in capitals and the picture is tall, unlike the page it has to fill.
    ffmpeg({"-f", "lavfi", "-i", "color=c=0x1010E0:s=200x500", "-frames:v", "1",
            m_work.file("Blue/FOLDER.JPG")});
    song("Plain/c.wav", 0.6);
    // Named like a cover but holding plain text. The build has to mention it and fall back to the
    // chosen background instead of failing.
    tavrel::testing::writeFile(m_work.file("Plain/cover.png"), "not a picture at all");

    // White text, which stands out from the chosen green as the readability check wants.
    ProcessResult result = build({"--backgrounds", "covers", "--background", chosen, "--color",
                                  "#FFFFFF", embedded, m_work.file("Blue"), m_work.file("Plain")});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_NE(result.errors.find(m_work.file("Plain/cover.png") + ": not a JPEG or PNG picture"),
              std::string::npos)
        << result.errors;
    // The first pixel of every decoded picture, far from the texts (MPEG moves colours a little).
    const auto corners = [](const std::string& vob) {
        const ProcessResult frames =
            runProcess({"ffmpeg", "-v", "error", "-i", vob, "-f", "rawvideo", "-pix_fmt", "rgb24",
                        "-s", "720x480", "-"});
        std::vector<std::array<int, 3>> found;
        const size_t frame = 720u * 480u * 3u, at = (440u * 720u + 20u) * 3u;
        // Steps through the raw output one whole picture at a time; an incomplete one at the end
        // is left out.
        for (size_t f = 0; f + frame <= frames.output.size(); f += frame)
            found.push_back({static_cast<uint8_t>(frames.output[f + at]),
                             static_cast<uint8_t>(frames.output[f + at + 1]),
                             static_cast<uint8_t>(frames.output[f + at + 2])});
        return found;
    };
    // Allows 24 steps in each channel. The test colours differ by far more than that in at least
    // two channels, so no picture can match two of them.
    const auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > 24) return false;
        return true;
    };
    const std::array<int, 3> red{0xE0, 0x10, 0x10}, blue{0x10, 0x10, 0xE0}, green{0x10, 0xC0, 0x10};
    const std::vector<std::array<int, 3>> titles = corners(videoTs() + "VTS_01_1.VOB");
    ASSERT_FALSE(titles.empty());
    EXPECT_TRUE(near(titles.front(), red));
    EXPECT_TRUE(near(titles.back(), green));
    // Blue belongs to the middle album, whose place among the pictures depends on how many each
    // album has, so any match will do.
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [&](auto p) { return near(p, blue); }));
    const std::vector<std::array<int, 3>> menus = corners(videoTs() + "VTS_01_0.VOB");
    ASSERT_FALSE(menus.empty());
    for (const auto& p : menus) EXPECT_TRUE(near(p, green));

    // "chosen" gives every page the chosen background again.
    ASSERT_EQ(
        build({"--yes", "--backgrounds", "chosen", "--background", chosen, embedded}).exitStatus,
        0);
    for (const auto& p : corners(videoTs() + "VTS_01_1.VOB")) EXPECT_TRUE(near(p, green));
}

// Two albums of one song each: the menu then has one button per album, and each chapter has two,
// its song and "menu".
TEST_F(E2eBuild, InfoDescribesTheFinishedDisc) {
    // 1.6 s: a chapter time cut to whole seconds would say 00:00:01.
    song("Rock/a.wav", 1.6);
    song("Jazz/b.wav", 1.6);
    ASSERT_EQ(build({"--audio", "ac3", m_work.file("Rock"), m_work.file("Jazz")}).exitStatus, 0);
    ProcessResult info = runProcess({TAVREL_CLI_PATH, "info", output()});
    ASSERT_EQ(info.exitStatus, 0) << info.errors;
    // Each text is looked for on its own, so other lines and their order are free to change.
    for (const char* line :
         {"Titlesets: 1, titles: 2", "NTSC 720x480, audio AC-3 48000 Hz 2 channels",
          "Menu 1 (root): 1 cell, still, 2 buttons", "Title 1: 1 chapter", "Title 2: 1 chapter",
          "Chapter 1: 00:00:02, 2 buttons"}) {
        EXPECT_NE(info.output.find(line), std::string::npos) << line << "\n" << info.output;
    }
}

// (red, green, blue) of a DVD palette entry 0x00YYCrCb, ITU-R BT.601 studio range.
std::array<int, 3> paletteRgb(uint32_t entry) {
    // Studio range puts black at 16 and white at 235: for the entry 0x00EB8080 the luma gives
    // 1.164 * 219, which rounds to 255, and both colour differences are zero, so the result is
    // white.
    const double y = 1.164 * (int((entry >> 16) & 0xFF) - 16);
    const int cr = int((entry >> 8) & 0xFF) - 128, cb = int(entry & 0xFF) - 128;
    // Saturated colours land slightly outside 0 to 255 after the conversion, so each channel is
    // rounded and then limited.
    auto clamp = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
    return {clamp(y + 1.596 * cr), clamp(y - 0.813 * cr - 0.391 * cb), clamp(y + 2.018 * cb)};
}

// Every bar pixel (value 2) of the decoded sub-picture lies in a button (ends inclusive), and
// every button has bar pixels.
void expectBarsInButtons(const tavrel::testing::DecodedPage& page, int height,
                         const std::vector<std::array<int, 4>>& buttons) {
    // A fatal failure here leaves only this helper; the calling test carries on with its next
    // statement.
    ASSERT_EQ(page.error, "");
    std::vector<int> barPixels(buttons.size(), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < tavrel::testing::kPageWidth; ++x) {
            // Only the bar is judged, so text, pattern and background values are passed over.
            if (page.pixels[size_t(y) * tavrel::testing::kPageWidth + x] != 2) continue;
            bool inside = false;
            for (size_t b = 0; b < buttons.size(); ++b)
                if (x >= buttons[b][0] && x <= buttons[b][2] && y >= buttons[b][1] &&
                    y <= buttons[b][3]) {
                    inside = true;
                    ++barPixels[b];
                }
            // Stops at the first stray pixel, as a misplaced bar would otherwise report thousands
            // of them.
            ASSERT_TRUE(inside) << "bar pixel outside every button at x " << x << ", y " << y;
        }
    for (int count : barPixels) EXPECT_GT(count, 0);
}

// Compares three sources that have to agree: the bars drawn in the sub-picture, the button areas
// in the NAV pack and the palette in the program chain.
TEST_F(E2eBuild, TheHighlightBarLiesInItsButtonInTheColoursOfThePalette) {
    song("album/a.wav", 0.6);
    song("album/b.wav", 0.6);
    for (const char* tv : {"ntsc", "pal"}) {
        SCOPED_TRACE(tv);
        fs::remove_all(output());
        ASSERT_EQ(build({"--tv", tv, m_work.file("album")}).exitStatus, 0);
        const int height = std::string(tv) == "ntsc" ? 480 : 576;
        DvdNavigator navigator;
        ASSERT_TRUE(navigator.open(output())) << navigator.error();
        ASSERT_EQ(navigator.playToButtons(), NavEvent::NavPack);
        const std::vector<tavrel::verify::NavButton> buttons = navigator.buttons();
        ASSERT_EQ(buttons.size(), 2u);
        // The bars as FFmpeg decodes the sub-picture, inside the NAV pack's button areas.
        std::vector<std::array<int, 4>> areas;
        for (const tavrel::verify::NavButton& b : buttons) areas.push_back({b.x1, b.y1, b.x2, b.y2});
        expectBarsInButtons(tavrel::testing::decodeSubpictures(videoTs() + "VTS_01_1.VOB", height),
                            height, areas);
        // The selection colours of group 1 name palette entries for pixel values 3, 2, 1 (bar
        // emphasis 2, emphasis 1, pattern): the project's blue, green and red.
        static const dvd_logger_cb quiet = {ignoreLog};
        dvd_reader_t* dvd = DVDOpen2(nullptr, &quiet, output().c_str());
        ASSERT_TRUE(dvd);
        ifo_handle_t* vts = ifoOpen(dvd, 1);
        ASSERT_TRUE(vts && vts->vts_pgcit);
        const pgc_t* pgc = vts->vts_pgcit->pgci_srp[0].pgc;
        // The first index picks colour group 1, the second the selected state as opposed to the
        // activated one.
        const uint32_t selection = navigator.pci().hli.btn_colit.btn_coli[0][0];
        const std::array<int, 3> expected[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
        for (int pixel = 3; pixel >= 1; --pixel) {
            SCOPED_TRACE(pixel);
            // The upper half of the word holds four palette indexes of four bits, the lower half
            // the contrasts. Pixel value 3 sits highest, at bit 16 + 12 = 28, and pixel value 1 at
            // bit 20.
            const int index = (selection >> (16 + 4 * pixel)) & 0x0F;
            const std::array<int, 3> rgb = paletteRgb(pgc->palette[index]);
            // The expected colours are listed from pixel value 3 downwards, so value 3 is compared
            // with entry 0, blue.
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], expected[3 - pixel][c], 8);
        }
        ifoClose(vts);
        DVDClose(dvd);
    }
}

// The bounding box of the green current-song arrow in the first picture of a VOB, in frame
// pixels: {left, top, width, height}, all 0 when it is missing.
std::array<int, 4> arrowBox(const std::string& vob, int height) {
    const ProcessResult frame = runProcess({"ffmpeg", "-v", "error", "-i", vob, "-frames:v", "1",
                                            "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    // A failed decode or a picture of another size gives the same all-zero box as a missing arrow.
    if (frame.output.size() != 720u * size_t(height) * 3u) return {};
    // The edges start beyond the opposite sides, so the first green pixel sets all four. A right
    // edge still at -1 means that none was found.
    int left = 720, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 720; ++x) {
            const auto* p =
                reinterpret_cast<const uint8_t*>(frame.output.data()) + (size_t(y) * 720 + x) * 3;
            // Keeps pixels with strong green and weak red and blue; the limits are wide enough for
            // the shift in colour that encoding brings.
            if (p[1] < 140 || p[0] > 110 || p[2] > 110) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < 0) return {};
    // Both edges are part of the box, hence the one added: columns 100 to 109 are 10 wide.
    return {left, top, right - left + 1, bottom - top + 1};
}

// The aspect ratio as ffprobe names it, for example "16:9". Only the first value is kept, up to a
// comma or line end, in case the stream is listed again.
std::string displayAspect(const std::string& vob) {
    const std::string out =
        runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                    "stream=display_aspect_ratio", "-of", "csv=p=0", vob})
            .output;
    return out.substr(0, out.find_first_of(",\n"));
}

// Builds every combination of TV standard and page shape and checks each by several readers. The
// arrow boxes of both shapes are kept until the inner loop ends, because only the pair shows
// whether the wide page is distorted.
TEST_F(E2eBuild, WidePagesShowUndistortedWithTheirButtonsOnWideAndLetterboxedSets) {
    song("album/a.wav", 0.6);
    song("album/b.wav", 0.6);
    // A black background leaves the arrow as the green that arrowBox() can find.
    const std::string black = m_work.file("black.bmp");
    ASSERT_EQ(runProcess({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=black:s=64x48",
                          "-frames:v", "1", black})
                  .exitStatus,
              0);
    for (const char* tv : {"ntsc", "pal"}) {
        SCOPED_TRACE(tv);
        const int height = std::string(tv) == "ntsc" ? 480 : 576;
        // Index 0 is the 4:3 page and index 1 the 16:9 page.
        std::array<int, 4> arrows[2];
        for (const char* aspect : {"4:3", "16:9"}) {
            SCOPED_TRACE(aspect);
            const bool wide = std::string(aspect) == "16:9";
            fs::remove_all(output());
            ASSERT_EQ(
                build({"--tv", tv, "--aspect", aspect, "--background", black, m_work.file("album")})
                    .exitStatus,
                0);
            const std::string vob = videoTs() + "VTS_01_1.VOB";
            EXPECT_EQ(displayAspect(vob), aspect);
            const std::string resolution = height == 576 ? "720x576" : "720x480";
            // The program adds the shape only for wide pages: "720x480 16:9," against plain
            // "720x480,".
            EXPECT_NE(runProcess({TAVREL_CLI_PATH, "info", output()})
                          .output.find(resolution + (wide ? " 16:9," : ",")),
                      std::string::npos);
            arrows[wide] = arrowBox(vob, height);
            ASSERT_GT(arrows[wide][2], 0);
            if (wide) {
                // mpv shows the picture at 16:9 ("VO: [null] 720x480 => 853x480").
                const ProcessResult mpv =
                    runProcess({"timeout", "60", "mpv", "--no-config", "--vo=null", "--ao=null",
                                "--frames=1", "dvd://", "--dvd-device=" + output()});
                const size_t shown = mpv.output.find(resolution + " => ");
                ASSERT_NE(shown, std::string::npos) << mpv.output;
                int shownWidth = 0, shownHeight = 0;
                // The 4 skips the " => " after the resolution, leaving the scan at the two numbers
                // mpv reports.
                ASSERT_EQ(std::sscanf(mpv.output.c_str() + shown + resolution.size() + 4, "%dx%d",
                                      &shownWidth, &shownHeight),
                          2);
                EXPECT_NEAR(double(shownWidth) / shownHeight, 16.0 / 9, 0.01);
            }

            // Every video attribute block, the manager's and the titleset menus' without
            // menus too, names the standard, MPEG-2 and the shape; 16:9 is letterboxed only.
            static const dvd_logger_cb quiet = {ignoreLog};
            dvd_reader_t* dvd = DVDOpen2(nullptr, &quiet, output().c_str());
            ASSERT_TRUE(dvd);
            ifo_handle_t* vmg = ifoOpen(dvd, 0);
            ifo_handle_t* vts = ifoOpen(dvd, 1);
            ASSERT_TRUE(vmg && vts && vts->vts_pgcit);
            for (const video_attr_t& attr :
                 {vmg->vmgi_mat->vmgm_video_attr, vts->vtsi_mat->vtsm_video_attr,
                  vts->vtsi_mat->vts_video_attr}) {
                // In these attribute blocks version 1 stands for MPEG-2.
                EXPECT_EQ(attr.mpeg_version, 1);
                EXPECT_EQ(attr.video_format, height == 576 ? 1 : 0);
                EXPECT_EQ(attr.picture_size, 0);
                // Aspect code 3 is 16:9 and 0 is 4:3. The permitted conversion below is 2 for
                // letterbox only and 3 where none is named, as on a 4:3 page.
                EXPECT_EQ(attr.display_aspect_ratio, wide ? 3 : 0);
                EXPECT_EQ(attr.permitted_df, wide ? 2 : 3);
            }
            // One sub-picture stream: the wide picture is stream 0, the letterboxed one 1.
            EXPECT_EQ(vts->vtsi_mat->nr_of_vts_subp_streams, 1);
            const uint32_t control = vts->vts_pgcit->pgci_srp[0].pgc->subp_control[0];
            // The control word of a sub-picture stream packs a flag and stream numbers: the top
            // bit says that the stream exists, bits 16 to 20 give the stream for wide sets and
            // bits 8 to 12 the one for letterboxed sets.
            EXPECT_EQ(control >> 31, 1u);
            EXPECT_EQ(control >> 16 & 0x1F, 0u);
            EXPECT_EQ(control >> 8 & 0x1F, wide ? 1u : 0u);
            ifoClose(vts);
            ifoClose(vmg);
            DVDClose(dvd);

            DvdNavigator navigator;
            ASSERT_TRUE(navigator.open(output())) << navigator.error();
            ASSERT_EQ(navigator.playToButtons(), NavEvent::NavPack);
            const hl_gi_t& groups = navigator.pci().hli.hl_gi;
            EXPECT_EQ(groups.btngr_ns, wide ? 2 : 1);
            // Display type 1 marks the group for wide sets and 2 the group for letterboxed sets; 0
            // is the ordinary group of a 4:3 page.
            EXPECT_EQ(groups.btngr1_dsp_ty, wide ? 1 : 0);
            EXPECT_EQ(groups.btngr2_dsp_ty, wide ? 2 : 0);
            std::vector<std::array<int, 4>> buttons;
            for (const tavrel::verify::NavButton& b : navigator.buttons())
                buttons.push_back({b.x1, b.y1, b.x2, b.y2});
            ASSERT_EQ(buttons.size(), 2u);
            // 0x20 is the id of sub-picture stream 0 and 0x21 that of stream 1, the letterboxed
            // picture used further down.
            expectBarsInButtons(tavrel::testing::decodeSubpictures(vob, height, 0x20), height,
                                buttons);
            // A 4:3 page has one group of buttons and one sub-picture, so the letterbox checks do
            // not apply.
            if (!wide) continue;
            // The letterbox group (buttons 19 on) over the letterbox sub-picture: the same
            // buttons in the middle three quarters of the frame.
            std::vector<std::array<int, 4>> letterboxed;
            for (size_t b = 0; b < buttons.size(); ++b) {
                // The NAV pack has 36 button entries. Two groups share them at 18 each, so the
                // second group starts at index 18.
                const btni_t& entry = navigator.pci().hli.btnit[18 + b];
                letterboxed.push_back(
                    {int(entry.x_start), int(entry.y_start), int(entry.x_end), int(entry.y_end)});
                EXPECT_EQ(letterboxed[b][0], buttons[b][0]);
                EXPECT_EQ(letterboxed[b][2], buttons[b][2]);
                // The letterboxed picture leaves an eighth of the height black above it and
                // shrinks the rest to three quarters: on an NTSC page y 200 moves to 60 + 150 =
                // 210. One line of difference is allowed for rounding; x stays as it is.
                EXPECT_NEAR(letterboxed[b][1], height / 8 + buttons[b][1] * 3 / 4, 1);
                EXPECT_NEAR(letterboxed[b][3], height / 8 + buttons[b][3] * 3 / 4, 1);
            }
            expectBarsInButtons(tavrel::testing::decodeSubpictures(vob, height, 0x21), height,
                                letterboxed);
        }
        // The arrow keeps its height and is squeezed into the 720 pixels by the frame's
        // widening at 16:9, so both pages show it alike.
        const double widening = (height * 16.0 / 9.0) / 720.0;
        SCOPED_TRACE(::testing::Message() << "4:3 " << arrows[0][2] << "x" << arrows[0][3]
                                          << ", 16:9 " << arrows[1][2] << "x" << arrows[1][3]);
        EXPECT_NEAR(arrows[1][3], arrows[0][3], 2);
        EXPECT_NEAR(arrows[1][2] * widening, arrows[0][2], 2);
    }
}

// The same wide and letterboxed pairing as on song pages, here for the album menu, whose tables
// and VOB are separate from those of the title.
TEST_F(E2eBuild, WideAlbumMenusHaveOneStreamWithItsLetterboxPicture) {
    song("Rock/a.wav", 0.6);
    song("Jazz/b.wav", 0.6);
    ASSERT_EQ(build({"--aspect", "16:9", m_work.file("Rock"), m_work.file("Jazz")}).exitStatus, 0);
    static const dvd_logger_cb quiet = {ignoreLog};
    dvd_reader_t* dvd = DVDOpen2(nullptr, &quiet, output().c_str());
    ASSERT_TRUE(dvd);
    ifo_handle_t* vts = ifoOpen(dvd, 1);
    // The menu's program chains hang below a language unit, so the table, its first unit and that
    // unit's chain list must all be there before they are followed.
    ASSERT_TRUE(vts && vts->pgci_ut && vts->pgci_ut->lu[0].pgcit);
    EXPECT_EQ(vts->vtsi_mat->vtsm_video_attr.display_aspect_ratio, 3);
    EXPECT_EQ(vts->vtsi_mat->nr_of_vtsm_subp_streams, 1);  // a menu domain holds one at most
    const uint32_t control = vts->pgci_ut->lu[0].pgcit->pgci_srp[0].pgc->subp_control[0];
    EXPECT_EQ(control >> 16 & 0x1F, 0u);
    EXPECT_EQ(control >> 8 & 0x1F, 1u);
    ifoClose(vts);
    DVDClose(dvd);

    DvdNavigator navigator;
    ASSERT_TRUE(navigator.open(output())) << navigator.error();
    ASSERT_EQ(navigator.playToStill(), NavEvent::Still);
    EXPECT_EQ(navigator.location().domain, NavDomain::TitlesetMenu);
    EXPECT_EQ(navigator.pci().hli.hl_gi.btngr_ns, 2);
    const std::vector<tavrel::verify::NavButton> buttons = navigator.buttons();
    ASSERT_EQ(buttons.size(), 2u);
    for (size_t b = 0; b < buttons.size(); ++b) {
        const btni_t& letterboxed = navigator.pci().hli.btnit[18 + b];
        EXPECT_EQ(int(letterboxed.x_start), buttons[b].x1);
        // 60 is an eighth of the 480 lines, the black bar above the letterboxed picture.
        EXPECT_NEAR(int(letterboxed.y_start), 60 + buttons[b].y1 * 3 / 4, 1);
    }
    const std::string vob = videoTs() + "VTS_01_0.VOB";
    std::vector<std::array<int, 4>> rects;
    for (size_t b = 0; b < buttons.size(); ++b) {
        const btni_t& e = navigator.pci().hli.btnit[18 + b];
        rects.push_back({int(e.x_start), int(e.y_start), int(e.x_end), int(e.y_end)});
    }
    // Reads stream 1 of the menu VOB, the letterboxed picture, against the button areas of the
    // second group.
    expectBarsInButtons(tavrel::testing::decodeSubpictures(vob, 480, 0x21), 480, rects);
    // The extra group must not disturb the choice itself: button 2 still leads to the second
    // album.
    ASSERT_TRUE(navigator.activateButton(2));
    navigator.playToButtons();
    EXPECT_EQ(navigator.location().title, 2);
}

TEST_F(E2eBuild, VobuTimesNeverRunBackwardsOnAPalAc3Disc) {
    // A 20.5 s MP3 fourth on a PAL AC-3 disc ended with a VOBU holding one AC-3 packet without a
    // time stamp, which the scanner timed from its clock, before the VOBU it follows.
    for (int s = 1; s <= 3; ++s) song("album/s" + std::to_string(s) + ".wav", 2.0, 200 + 100 * s);
    song("album/s4.mp3", 20.5, 600);
    ProcessResult built = build({"--tv", "pal", "--audio", "ac3", m_work.file("album")});
    ASSERT_EQ(built.exitStatus, 0);
    // This message would mean that a time was taken from the pack clock instead of from a time
    // stamp.
    EXPECT_EQ(built.errors.find("Using SCR instead"), std::string::npos) << built.errors;
    // The finished disc is also walked by the program's own verify command, which must find no
    // time that goes back.
    ProcessResult verified = runProcess({TAVREL_CLI_PATH, "verify", output()});
    EXPECT_EQ(verified.exitStatus, 0) << verified.output;
    EXPECT_EQ(verified.output.find("backwards"), std::string::npos) << verified.output;
}

TEST_F(E2eBuild, EveryVobuLastsFromFourTenthsToOneSecondUnlessItIsAWholeCell) {
    // Song lengths whose ends fall anywhere between two of the NAV packs that come every half
    // second.
    const double lengths[] = {1.02, 1.55, 2.1, 0.75, 1.3};
    for (size_t s = 0; s < std::size(lengths); ++s)
        song("album/s" + std::to_string(s + 1) + ".wav", lengths[s], 300 + 50 * double(s));
    // Only the first pair spells out its type; the braces after it take the same one.
    for (const auto& [tv, audio] : {std::pair{"pal", "ac3"}, {"ntsc", "mp2"}, {"pal", "lpcm"}}) {
        SCOPED_TRACE(std::string(tv) + " " + audio);
        fs::remove_all(output());
        ASSERT_EQ(build({"--tv", tv, "--audio", audio, m_work.file("album")}).exitStatus, 0);
        const auto cells = titleOneVobus(output());
        // Two cells for each song, so 10 for the five songs. The count also makes sure that the
        // walk over the cells did find them all.
        ASSERT_EQ(cells.size(), 2 * std::size(lengths));
        for (size_t c = 0; c < cells.size(); ++c) {
            SCOPED_TRACE("cell " + std::to_string(c + 1));
            ASSERT_FALSE(cells[c].empty());
            for (size_t v = 0; v < cells[c].size(); ++v) {
                const auto [start, end] = cells[c][v];
                // Times run at 90000 ticks a second, so 45000 ticks are the usual half second.
                const double seconds = (double(end) - double(start)) / 90000;
                EXPECT_LE(seconds, 1.0) << "VOBU " << v + 1;
                // A cell with a single VOBU can be no longer than the song leaves it, so only the
                // upper limit applies there.
                if (cells[c].size() > 1) {
                    EXPECT_GE(seconds, 0.4) << "VOBU " << v + 1 << " of " << cells[c].size();
                }
            }
        }
    }
}

// A continuous tone split into three songs has to sound continuous on the disc, as a gap or a jump
// at a join would show up in single cycles of the tone.
TEST_F(E2eBuild, SongsCutFromOneRecordingJoinWithoutAGapOrAClickInEveryFormat) {
    // One 48 kHz tone cut where no format's frames end (AC-3 1536 samples, MP2 1152, LPCM 80).
    const std::vector<int> cut = {48181, 47873, 30011};
    ASSERT_TRUE(tavrel::testing::writeCutTone(m_work.file("live"), 440, cut));
    for (const char* audio : {"ac3", "mp2", "lpcm"}) {
        SCOPED_TRACE(audio);
        fs::remove_all(output());
        ASSERT_EQ(build({"--tv", "pal", "--audio", audio, m_work.file("live")}).exitStatus, 0);
        const DecodedSound sound = decodeTitles(videoTs());
        // The three pieces add up to 126065 samples, about 2.626 seconds.
        ASSERT_NEAR(sound.seconds, (cut[0] + cut[1] + cut[2]) / 48000.0, 0.05);
        // The whole title but its very start (the encoder's first samples) and end (padding).
        const auto title =
            tavrel::testing::inspectTone(sound.samples, 2, 48000, 440, 0.02, sound.seconds - 0.06);
        EXPECT_LT(title.longestSilence, 0.005);
        // What the codec does to the tone inside a song.
        const auto inside = tavrel::testing::inspectTone(sound.samples, 2, 48000, 440, 0.1, 0.9);
        // A join may be at most twice as bad as the codec is elsewhere. The floor of 0.01 matters
        // for LPCM, where the tone inside a song is nearly perfect and twice its error would leave
        // no room at all.
        EXPECT_LE(title.worstCycle, std::max(2 * inside.worstCycle, 0.01))
            << "a cycle at " << title.worstCycleAt << " s";
        // Each chapter begins within one frame of its song's true start.
        const auto chapters = titleOneChapters(output());
        ASSERT_EQ(chapters.size(), 3u);
        const std::string vob = tavrel::testing::readFile(videoTs() + "VTS_01_1.VOB");
        // The last chapter is left out because the padding at the end of the title makes it longer
        // than its song.
        for (size_t c = 0; c + 1 < chapters.size(); ++c) {
            SCOPED_TRACE(c);
            const std::string chapter = m_work.file("chapter.vob");
            tavrel::testing::writeFile(
                chapter, vob.substr(size_t(chapters[c].first) * 2048,
                                    size_t(chapters[c].second - chapters[c].first + 1) * 2048));
            // The longest frame is that of AC-3, 1536 samples or 0.032 seconds, and the limit lies
            // just above it.
            EXPECT_NEAR(decode({chapter}).seconds, cut[c] / 48000.0, 0.033);
        }
    }
}

// Source and disc are both lossless at 48 kHz, so the decoded samples can be compared for
// equality, length included. The chapters are then cut out and timed against the sheet.
TEST_F(E2eBuild, ACueSheetsTracksAreTheExactSamplesOfItsFileWithChaptersAtItsTimes) {
    // 48 kHz: a CD frame (1/75 s) is exactly 640 samples.
    tavrel::testing::ToneOptions tone;
    tone.seconds = 6.0;
    tone.sampleRate = 48000;
    const std::string flac = m_work.file("album/whole.flac");
    fs::create_directories(m_work.file("album"));
    ASSERT_TRUE(tavrel::testing::makeTone(flac, tone));
    // Track 2's pregap (INDEX 00) plays at the end of track 1.
    tavrel::testing::writeFile(m_work.file("album/album.cue"),
                               "PERFORMER \"Band\"\nTITLE \"Tones\"\nFILE \"whole.flac\" WAVE\n"
                               "TRACK 01 AUDIO\nTITLE \"One\"\nINDEX 01 00:00:00\n"
                               "TRACK 02 AUDIO\nINDEX 00 00:01:50\nINDEX 01 00:02:01\n"
                               "TRACK 03 AUDIO\nINDEX 01 00:04:37\n");
    // Cue times are minutes, seconds and frames of 1/75 second, so 00:02:01 is 2 + 1/75. The
    // pregap of track 2 at 00:01:50 does not appear, since it moves no chapter.
    const std::vector<double> starts = {0.0, 2 + 1 / 75.0, 4 + 37 / 75.0};
    ASSERT_EQ(build({"--tv", "pal", "--audio", "lpcm", m_work.file("album/album.cue")}).exitStatus,
              0);
    EXPECT_EQ(decodeTitles(videoTs()).samples, decode({flac}).samples);
    const auto chapters = titleOneChapters(output());
    ASSERT_EQ(chapters.size(), 3u);
    const std::string vob = tavrel::testing::readFile(videoTs() + "VTS_01_1.VOB");
    for (size_t c = 0; c < chapters.size(); ++c) {
        SCOPED_TRACE(c);
        const std::string chapter = m_work.file("chapter.vob");
        tavrel::testing::writeFile(
            chapter, vob.substr(size_t(chapters[c].first) * 2048,
                                size_t(chapters[c].second - chapters[c].first + 1) * 2048));
        // A track lasts until the next one starts and the last until the end of the file: track 2
        // runs from 2.013 to 4.493, which is 2.48 seconds.
        const double end = c + 1 < starts.size() ? starts[c + 1] : 6.0;
        EXPECT_NEAR(decode({chapter}).seconds, end - starts[c], 1 / 75.0);
    }
    // The folder that holds the sheet beside its one audio file is the same album.
    fs::remove_all(output());
    ASSERT_EQ(build({"--tv", "pal", "--audio", "lpcm", "--yes", m_work.file("album")}).exitStatus,
              0);
    EXPECT_EQ(titleOneChapters(output()).size(), 3u);
}

// The second track is set to start at 5 seconds in a file that lasts one. The refusal has to come
// before any output is created.
TEST_F(E2eBuild, AWrongCueSheetIsRefusedNamingItsLineAndNothingIsBuilt) {
    song("album/whole.wav", 1.0);
    const std::string sheet = m_work.file("album/album.cue");
    tavrel::testing::writeFile(sheet,
                               "FILE whole.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                               "TRACK 02 AUDIO\nINDEX 01 00:05:00\n");
    ProcessResult result =
        runProcess({TAVREL_CLI_PATH, "build", "--output", output(), "--temp", temp(), sheet});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find(sheet + " line 4: track 2 starts at or past the end of whole.wav"),
              std::string::npos)
        << result.errors;
    EXPECT_FALSE(fs::exists(output()));
}

// The verify command has to give the same account of the folder and of a disc image made from it,
// to the last character.
TEST_F(E2eBuild, VerifyWalksTheFolderAndItsImage) {
    song("Rock/a.wav", 0.6);
    song("Rock/b.wav", 0.6);
    song("Jazz/c.wav", 0.6);
    ASSERT_EQ(build({m_work.file("Rock"), m_work.file("Jazz")}).exitStatus, 0);
    // One menu page (2 albums) and three song pages (songs of the album and "menu": 3, 3, 2):
    // every button pressed, every chapter played to its end, "next chapter" on each chapter and
    // "previous chapter" on the second.
    const std::string summary =
        "4 pages, 10 buttons pressed, 3 chapter ends played, 4 chapter keys pressed: "
        "0 problems\n";
    ProcessResult folder = runProcess({TAVREL_CLI_PATH, "verify", output()});
    EXPECT_EQ(folder.exitStatus, 0) << folder.output << folder.errors;
    EXPECT_EQ(folder.output, summary);
    const std::string iso = m_work.file("disc.iso");
    ASSERT_EQ(runProcess({"genisoimage", "-quiet", "-dvd-video", "-V", "DISC", "-o", iso, output()})
                  .exitStatus,
              0);
    ProcessResult image = runProcess({TAVREL_CLI_PATH, "verify", iso});
    EXPECT_EQ(image.exitStatus, 0) << image.output << image.errors;
    EXPECT_EQ(image.output, summary);
    ProcessResult missing = runProcess({TAVREL_CLI_PATH, "verify", m_work.file("none")});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.errors.find("does not exist"), std::string::npos) << missing.errors;
    // A call without a folder is an error of usage and ends with 2, apart from the 1 for a disc
    // that cannot be read.
    EXPECT_EQ(runProcess({TAVREL_CLI_PATH, "verify"}).exitStatus, 2);
}

// Overwrites random bytes in the tables of a good disc sixty times. The info command may describe
// the result or refuse it with a message, but it must end in an orderly way.
TEST_F(E2eBuild, InfoSurvivesDamagedInformationFiles) {
    song("Rock/a.wav", 0.5);
    song("Jazz/b.wav", 0.5);
    ASSERT_EQ(build({m_work.file("Rock"), m_work.file("Jazz")}).exitStatus, 0);
    const std::string damaged = m_work.file("damaged/");
    // A fixed seed gives the same damage on every run, so the round named in a failure can be
    // repeated.
    uint32_t seed = 12345;
    // Advances the seed, then returns it without its lowest 8 bits, which repeat with short
    // periods in a generator of this kind. The multiplication wraps around at 32 bits, as unsigned
    // arithmetic does.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    int refused = 0;
    for (int round = 0; round < 60; ++round) {
        // Every round starts from an undamaged copy, so the damage does not pile up.
        fs::remove_all(damaged);
        fs::copy(output(), damaged, fs::copy_options::recursive);
        // The BUP files are the backups of the IFO files and are damaged as well, or a reader
        // could fall back on an intact copy.
        for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP"}) {
            const std::string path = damaged + "VIDEO_TS/" + name;
            std::string bytes = tavrel::testing::readFile(path);
            ASSERT_FALSE(bytes.empty());
            // From 1 to 40 bytes a file. A byte may be hit twice or receive the value it already
            // had. Both draws share one generator, so their order is part of what the seed
            // reproduces.
            for (int flips = 1 + next() % 40; flips > 0; --flips)
                bytes[next() % bytes.size()] = static_cast<char>(next() & 0xFF);
            tavrel::testing::writeFile(path, bytes);
        }
        ProcessResult info = runProcess({TAVREL_CLI_PATH, "info", damaged});
        SCOPED_TRACE(round);
        // A process that ended in a crash would not report either of these two values.
        ASSERT_TRUE(info.exitStatus == 0 || info.exitStatus == 1)
            << "status " << info.exitStatus << "\n"
            << info.errors;
        if (info.exitStatus == 1) {
            ++refused;
            EXPECT_FALSE(info.errors.empty());
        }
    }
    // At least one round must have been refused, which shows that the damage reaches what the
    // command reads.
    EXPECT_GT(refused, 0);
}

}  // namespace

// Builds the same inputs with one worker and with eight and compares every file byte for byte,
// once for LPCM and once for AC-3. Progress must also look orderly with many workers.
TEST_F(E2eBuild, TheDiscIsTheSameWhateverTheNumberOfWorkers) {
    // Songs of every kind the workers treat differently: resampled 44.1 kHz WAV and MP3, 48 kHz
    // WAV, pages of six and a second page, two albums so album menus exist; a background picture
    // shared by every page.
    std::vector<std::string> inputs;
    for (int s = 0; s < 8; ++s)
        song("First/" + std::to_string(s) + (s % 3 == 0 ? ".mp3" : ".wav"), 0.4 + 0.1 * s,
             300 + 40 * s);
    {
        // song() has no way to set the sample rate, so this one is made by hand.
        tavrel::testing::ToneOptions tone;
        tone.seconds = 0.5;
        tone.sampleRate = 48000;
        fs::create_directories(m_work.file("Second"));
        EXPECT_TRUE(tavrel::testing::makeTone(m_work.file("Second/a.wav"), tone));
    }
    song("Second/b.mp3", 0.7, 880);
    const std::string background = m_work.file("background.jpg");
    ASSERT_TRUE(tavrel::testing::makePicture(background, 640, 480));
    // LPCM, and AC-3, whose songs take the sound of the songs before them at their joins.
    for (const std::string audio : {"lpcm", "ac3"})
        for (std::map<std::string, std::string> firstDisc; const char* jobs : {"1", "8"}) {
            SCOPED_TRACE(audio + " " + jobs);
            fs::remove_all(output());
            const ProcessResult result =
                build({"--jobs", jobs, "--audio", audio, "--background", background,
                       m_work.file("First"), m_work.file("Second")});
            ASSERT_EQ(result.exitStatus, 0);
            const std::string format = audio == "lpcm" ? "LPCM" : "AC3";
            // The percentages rise from 0 to 100 in both steps, however the workers interleave.
            for (const std::string& prefix : {"Converting audio files to " + format + " files...",
                                              "Converting " + format + " files to vob files..."}) {
                std::vector<int> shown;
                for (size_t at = result.errors.find(prefix); at != std::string::npos;
                     at = result.errors.find(prefix, at + 1))
                    shown.push_back(std::stoi(result.errors.substr(at + prefix.size())));
                ASSERT_FALSE(shown.empty()) << prefix << "\n" << result.errors;
                EXPECT_EQ(shown.front(), 0) << result.errors;
                EXPECT_EQ(shown.back(), 100) << result.errors;
                // Repeated values are fine; only a step back would fail.
                EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << result.errors;
            }
            std::map<std::string, std::string> disc;
            for (const auto& entry : fs::recursive_directory_iterator(output()))
                if (entry.is_regular_file())
                    disc[fs::relative(entry.path(), output()).string()] =
                        tavrel::testing::readFile(entry.path().string());
            // Guards against two nearly empty folders being found equal.
            ASSERT_GE(disc.size(), 6u);
            // The build with one worker comes first and becomes the reference. The map is declared
            // in the head of the jobs loop, so it lasts over both worker counts and starts empty
            // again for the next audio format.
            if (firstDisc.empty()) {
                firstDisc = disc;
                continue;
            }
            // With equal counts, finding every name of the reference on this disc means that
            // neither has a file the other lacks.
            ASSERT_EQ(disc.size(), firstDisc.size());
            for (const auto& [name, bytes] : firstDisc) {
                ASSERT_TRUE(disc.count(name)) << name;
                // Compared inside EXPECT_TRUE so that a difference prints the file's name and not
                // the contents of whole VOBs.
                EXPECT_TRUE(disc[name] == bytes) << name << " differs";
            }
            expectTemporaryFolderEmpty();
        }
}

// A song of two different tones at full 24-bit resolution (FLAC), or 16-bit (WAV).
std::string makeDeepSong(const std::string& path, int rate, int bits, double seconds) {
    // The bar in the expression separates the channels. The left one adds a weak 7 Hz tone to its
    // 440 Hz, the right one is 660 Hz, so swapped or mixed channels would not go unnoticed in an
    // exact comparison.
    std::vector<std::string> argv = {
        "ffmpeg",
        "-v",
        "error",
        "-y",
        "-f",
        "lavfi",
        "-i",
        "aevalsrc=0.4*sin(2*PI*440*t)+0.001*sin(2*PI*7*t)|0.3*sin(2*PI*660*t):s=" +
            std::to_string(rate) + ":d=" + std::to_string(seconds)};
    // FLAC takes 24-bit sound in 32-bit samples, so the true depth has to be named as well. A
    // value other than 24 gives 16-bit PCM.
    if (bits == 24)
        argv.insert(argv.end(),
                    {"-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"});
    else
        argv.insert(argv.end(), {"-c:a", "pcm_s16le"});
    argv.push_back(path);
    EXPECT_EQ(runProcess(argv).exitStatus, 0) << path;
    return path;
}

// The samples FFmpeg decodes from files one after the other, as 32-bit stereo at their rate.
std::string decodeExactly(const std::vector<std::string>& files) {
    // No rate is asked for, so FFmpeg does not resample and the result can be compared byte for
    // byte. Its exit status is not looked at here; a failed decode shows up as missing bytes in
    // the caller's comparison.
    std::string pcm;
    for (const std::string& file : files)
        pcm += runProcess({"ffmpeg", "-v", "error", "-i", file, "-map", "0:a:0", "-f", "s32le",
                           "-c:a", "pcm_s32le", "-"})
                   .output;
    return pcm;
}

// With source quality nothing may be resampled or shortened, so song and disc must decode to
// identical bytes. The two lengths give an even and an odd number of frames.
TEST_F(E2eBuild, A96kHz24BitSongGoesOnTheDiscSampleForSampleWithSourceQuality) {
    // 24-bit DVD LPCM stores frames in pairs: an odd last frame is held for one more.
    for (const double seconds : {1.5, 0.50001}) {
        SCOPED_TRACE(seconds);
        fs::remove_all(output());
        const std::string flac = makeDeepSong(m_work.file("deep.flac"), 96000, 24, seconds);
        ASSERT_EQ(build({"--lpcm", "source", flac}).exitStatus, 0);
        const DiscTables tables = readTables(output());
        ASSERT_TRUE(tables.readable);
        EXPECT_EQ(tables.audioFormat, 4);
        // Code 2 stands for 24-bit samples and frequency code 1 for 96 kHz.
        EXPECT_EQ(tables.audioQuantization, 2);
        EXPECT_EQ(tables.audioFrequency, 1);
        EXPECT_NE(runProcess({TAVREL_CLI_PATH, "info", output()})
                      .output.find("audio LPCM 96000 Hz 24-bit 2 channels"),
                  std::string::npos);
        std::string expected = decodeExactly({flac});
        // One frame is two channels of four bytes.
        const size_t frames = expected.size() / 8;
        // 1.5 seconds are 144000 frames, an even number; 0.50001 seconds round to 48001, an odd
        // one.
        ASSERT_EQ(frames, size_t(std::lround(seconds * 96000)));
        // The frame that completes the last pair repeats the one before it, so the final 8 bytes
        // are expected twice.
        if (frames % 2) expected += expected.substr(expected.size() - 8);
        EXPECT_TRUE(decodeExactly({videoTs() + "VTS_01_1.VOB"}) == expected);
    }
}

// One title has one LPCM shape, so the songs have to agree on it. 88.2 kHz goes up to 96 kHz, a
// single 44.1 kHz 16-bit song brings a 96 kHz 24-bit one down to 48 kHz and 16 bits, and
// "standard" gives that shape whatever the source.
TEST_F(E2eBuild, TheDiscTakesTheLpcmShapeThatAllItsSongsAllow) {
    struct Case {
        const char* quality;
        std::vector<std::pair<int, int>> songs;  // rate, bits
        int frequency;                           // 0 48 kHz, 1 96 kHz
        int quantization;                        // 0 16-bit, 2 24-bit
        const char* rate;
    } cases[] = {
        {"source", {{44100, 16}}, 0, 0, "48000"},
        {"source", {{88200, 24}}, 1, 2, "96000"},
        {"source", {{48000, 24}}, 0, 2, "48000"},
        {"source", {{96000, 24}, {44100, 16}}, 0, 0, "48000"},
        {"standard", {{96000, 24}}, 0, 0, "48000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quality) + " " + std::to_string(c.songs.size()) + " songs, " +
                     std::to_string(c.songs[0].first));
        fs::remove_all(output());
        std::vector<std::string> arguments = {"--lpcm", c.quality};
        for (size_t i = 0; i < c.songs.size(); ++i) {
            const auto [rate, bits] = c.songs[i];
            std::string name = std::to_string(i);
            // The extension has to suit the codec that makeDeepSong() picks from the bit depth.
            name += bits == 24 ? ".flac" : ".wav";
            arguments.push_back(makeDeepSong(m_work.file(name), rate, bits, 0.5));
        }
        ASSERT_EQ(build(arguments).exitStatus, 0);
        const DiscTables tables = readTables(output());
        EXPECT_EQ(tables.audioFrequency, c.frequency);
        EXPECT_EQ(tables.audioQuantization, c.quantization);
        const ProcessResult probe =
            runProcess({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                        "stream=sample_rate,bits_per_raw_sample", "-of", "csv=p=0",
                        videoTs() + "VTS_01_1.VOB"});
        // The rate is the first field of the line, so the text is cut at the comma before the bit
        // depth.
        EXPECT_EQ(probe.output.substr(0, probe.output.find(',')), c.rate) << probe.output;
        // Every song is there at its length, resampled or not.
        EXPECT_NEAR(decodedSeconds(videoTs()), 0.5 * double(c.songs.size()), 0.05);
    }
}
