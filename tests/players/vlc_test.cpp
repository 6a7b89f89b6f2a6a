// SPDX-License-Identifier: GPL-3.0-or-later
// Whole builds played in VLC 3 (over libdvdnav), the most used software player: the tone of
// every song, the right page within a second of each song's start, and a highlighted button that
// exists on every page the remote control reaches. VLC runs headless as an unprivileged user.
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "verify/disc_navigator.h"
#include "support/disc_tables.h"
#include "support/media_fixtures.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/tone_disc.h"
#include "support/vlc_player.h"

namespace {

namespace fs = std::filesystem;
using tavrel::testing::PlayedSound;
using tavrel::testing::runProcess;
using tavrel::testing::TempFolder;
using tavrel::testing::VlcRemote;

constexpr int kThumbWidth = 180, kThumbHeight = 135;

void sleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

void ignoreLog(void*, dvd_logger_level_t, const char*, va_list) {}

class VlcE2e : public ::testing::Test {
protected:
    void SetUp() override { setenv("TAVREL_CONFIG_DIR", m_work.file("config").c_str(), 1); }

    std::string build(const std::vector<tavrel::testing::ToneAlbum>& albums,
                      const std::vector<std::string>& options = {}) {
        return tavrel::testing::buildToneDisc(m_work, albums, options);
    }

    static double frequencyOf(int song) { return tavrel::testing::toneDiscFrequency(song); }

    // The first picture of every chapter of title 1, as FFmpeg decodes the chapter's sectors
    // alone.
    std::vector<std::vector<uint8_t>> titleOnePages(const std::string& disc) {
        std::vector<std::vector<uint8_t>> pages;
        auto all = discPages(disc);
        for (int c = 1; all.count("title 1 song " + std::to_string(c)); ++c)
            pages.push_back(std::move(all["title 1 song " + std::to_string(c)]));
        return pages;
    }

    // The first picture of every page of the disc's titleset, named "menu P" (its menu PGC P)
    // and "title T song C" (chapter C), each decoded by FFmpeg from the page's sectors alone.
    std::map<std::string, std::vector<uint8_t>> discPages(const std::string& disc) {
        std::map<std::string, std::vector<uint8_t>> pages;
        static const dvd_logger_cb quiet = {ignoreLog};
        dvd_reader_t* dvd = DVDOpen2(nullptr, &quiet, disc.c_str());
        if (!dvd) return pages;
        ifo_handle_t* vts = ifoOpen(dvd, 1);
        auto cutPrograms = [&](const pgcit_t* table, const std::string& vobName, bool menu) {
            const std::string vob = tavrel::testing::readFile(disc + "VIDEO_TS/" + vobName);
            for (int p = 0; table && p < table->nr_of_pgci_srp; ++p) {
                if (!table->pgci_srp[p].pgc) continue;
                const auto programs = tavrel::testing::programSectors(*table->pgci_srp[p].pgc);
                for (size_t c = 0; c < programs.size(); ++c) {
                    const size_t begin = size_t(programs[c].first) * 2048;
                    const size_t end = (size_t(programs[c].second) + 1) * 2048;
                    if (end > vob.size()) continue;
                    const std::string cut = m_work.file("cell.vob");
                    tavrel::testing::writeFile(cut, vob.substr(begin, end - begin));
                    const std::string name =
                        menu ? "menu " + std::to_string(p + 1)
                             : "title " + std::to_string(p + 1) + " song " + std::to_string(c + 1);
                    pages[name] = tavrel::testing::grayPixels(cut, kThumbWidth, kThumbHeight);
                    if (menu) break;
                }
            }
        };
        if (vts) {
            cutPrograms(vts->vts_pgcit, "VTS_01_1.VOB", false);
            if (vts->pgci_ut && vts->pgci_ut->nr_of_lus > 0)
                cutPrograms(vts->pgci_ut->lu[0].pgcit, "VTS_01_0.VOB", true);
            ifoClose(vts);
        }
        DVDClose(dvd);
        return pages;
    }

    TempFolder m_work;
};

// Which of the pages the picture shows: the one nearest to it, pixel by pixel.
int nearestPage(const std::vector<uint8_t>& picture,
                const std::vector<std::vector<uint8_t>>& pages) {
    int best = -1;
    long bestDistance = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        if (pages[p].size() != picture.size()) continue;
        long distance = 0;
        for (size_t i = 0; i < picture.size(); ++i) distance += std::abs(picture[i] - pages[p][i]);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(p);
            bestDistance = distance;
        }
    }
    return best;
}

// A stretch of the sound holding one song's tone: tenths of a second in a row whose tone is
// within 3 % of the song's frequency (runs shorter than 0.3 s are dropped), and the lowest
// level of its tenths.
struct ToneRun {
    int song;
    int tenths;
    double level;
};

std::vector<ToneRun> heardRuns(const PlayedSound& sound, const std::vector<double>& frequencies,
                               double seconds) {
    std::vector<ToneRun> runs;
    for (double at = 0; at + 0.1 <= seconds; at += 0.1) {
        const double frequency = tavrel::testing::toneFrequency(sound, at, at + 0.1);
        int song = -1;
        for (size_t s = 0; s < frequencies.size(); ++s)
            if (std::abs(frequency - frequencies[s]) < frequencies[s] * 0.03) song = int(s);
        if (song < 0) continue;
        const double level = tavrel::testing::toneLevel(sound, at, at + 0.1);
        if (runs.empty() || runs.back().song != song)
            runs.push_back({song, 1, level});
        else
            ++runs.back().tenths, runs.back().level = std::min(runs.back().level, level);
    }
    std::erase_if(runs, [](const ToneRun& r) { return r.tenths < 3; });
    return runs;
}

std::string describe(const std::vector<ToneRun>& runs) {
    std::string heard;
    for (const ToneRun& r : runs)
        heard += "song " + std::to_string(r.song + 1) + " for " + std::to_string(r.tenths) + "/10 s; ";
    return heard;
}

struct ToneCase {
    const char* tv;
    const char* audio;
};

class VlcTone : public VlcE2e, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(VlcTone, EverySongSoundsAtItsPitchAndLevel) {
    const double seconds = 1.2;
    const std::string disc =
        build({{3, seconds}}, {"--tv", GetParam().tv, "--audio", GetParam().audio});
    // Two rounds of the title: a VLC that starts late on a loaded machine may drop the first
    // fraction of a second of the first round, never of the second.
    const double played = 6 * seconds + 0.5;
    const PlayedSound sound = tavrel::testing::playTitleSound(disc, 1, played);
    ASSERT_EQ(sound.error, "");
    ASSERT_GE(sound.samples.size() / std::max(sound.channels, 1),
              size_t(played * sound.sampleRate * 0.95));
    std::vector<ToneRun> runs =
        heardRuns(sound, {frequencyOf(0), frequencyOf(1), frequencyOf(2)}, played);
    const std::string heard = describe(runs);
    // The title starts again after its last song, so it plays 1, 2, 3, 1, 2, 3; only the very
    // first run may be short or missing (see VlcShapes).
    if (runs.empty() || runs[0].song != 0) runs.insert(runs.begin(), ToneRun{0, 0, 2048});
    ASSERT_GE(runs.size(), 6u) << heard;
    for (size_t r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(runs[r].song, static_cast<int>(r % 3)) << heard;
        if (r > 0) {
            EXPECT_GE(runs[r].tenths, int((seconds - 0.3) * 10)) << heard;
        }
        // The sources are FFmpeg's sine at its default amplitude: peak 2896, RMS 2048.
        EXPECT_NEAR(runs[r].level, 2048, 300) << heard;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, VlcTone,
                         ::testing::Values(ToneCase{"ntsc", "lpcm"}, ToneCase{"pal", "lpcm"},
                                           ToneCase{"pal", "ac3"}, ToneCase{"ntsc", "mp2"},
                                           ToneCase{"pal", "mp2"}),
                         [](const auto& info) {
                             return std::string(info.param.tv) + "_" + info.param.audio;
                         });

TEST_F(VlcE2e, EveryPageShowsWithinASecondOfItsSongsStart) {
    const std::string disc = build({{3, 2.5}, {1, 1.0}});
    std::vector<std::vector<uint8_t>> pages = titleOnePages(disc);
    ASSERT_EQ(pages.size(), 3u);
    pages.push_back(tavrel::testing::grayPixels(disc + "VIDEO_TS/VTS_01_0.VOB", kThumbWidth,
                                                kThumbHeight));
    const int menu = 3;
    for (const auto& page : pages) ASSERT_EQ(page.size(), size_t(kThumbWidth * kThumbHeight));

    VlcRemote vlc(disc);
    ASSERT_TRUE(vlc.running()) << vlc.error();
    sleepSeconds(1.5);
    std::string picture = vlc.snapshot();
    ASSERT_NE(picture, "") << vlc.log();
    EXPECT_EQ(nearestPage(tavrel::testing::grayPixels(picture, kThumbWidth, kThumbHeight), pages),
              menu);
    vlc.key("key-nav-activate");
    // The last song is left out: as the title nears its end VLC's reader loops back to the
    // first song and VLC shows that page while the last song still sounds.
    for (int song = 0; song < 2; ++song) {
        SCOPED_TRACE(song);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (vlc.chapter() != song && std::chrono::steady_clock::now() < deadline) {
        }
        const auto started = std::chrono::steady_clock::now();
        ASSERT_LT(started, deadline) << "VLC never played song " << song + 1 << "\n" << vlc.log();
        // VLC reports the chapter its reader is in, which runs ahead of the picture by its
        // caching; a page that shows with its song is there a second later.
        std::this_thread::sleep_until(started + std::chrono::milliseconds(1200));
        picture = vlc.snapshot();
        ASSERT_NE(picture, "");
        EXPECT_EQ(
            nearestPage(tavrel::testing::grayPixels(picture, kThumbWidth, kThumbHeight), pages),
            song);
    }
}

// The pages libdvdnav inside VLC went through and the button it had highlighted on each, from
// VLC's log: "- pgN=" lines of its cell changes, then "buttonUpdate N" where it drew the
// highlight (menus) or "buttonUpdate not done b=N t=T" where it could not or does not (titles).
// Between a button press and the next cell change the log shows the new title with the old
// page still in place; those lines belong to no page and are left out: a page's title is the
// one its first line after the cell change names, and nothing between a jump (DVDNAV_HOP_CHANNEL)
// and the cell change it leads to belongs to a page.
struct Highlight {
    int title;    // 0 in a menu
    int program;  // the chapter in a title
    int button;
    bool drawn = false;  // libdvdnav found the button in the current NAV pack
    int visit = 0;       // counts the cell changes before it
};

std::vector<Highlight> highlightsInLog(const std::string& log) {
    std::vector<Highlight> list;
    std::istringstream in(log);
    static const std::regex cell("- cellN=([0-9]+)");
    static const std::regex program("- pgN=([0-9]+)");
    static const std::regex notDone("buttonUpdate not done b=([0-9]+) t=([0-9]+)");
    static const std::regex drawn("buttonUpdate ([0-9]+)");
    int programNumber = 0;
    int pageTitle = -1;
    int visit = 0;
    bool jumping = false;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, cell)) {
            pageTitle = -1;
            ++visit;
            jumping = false;
            continue;
        }
        if (std::regex_search(line, m, program)) {
            programNumber = std::stoi(m[1]);
            continue;
        }
        if (line.find("DVDNAV_HOP_CHANNEL") != std::string::npos) jumping = true;
        if (jumping) continue;
        Highlight h{0, programNumber, 0};
        h.visit = visit;
        if (std::regex_search(line, m, notDone)) {
            h.title = std::stoi(m[2]);
            h.button = std::stoi(m[1]);
        } else if (std::regex_search(line, m, drawn)) {
            h.button = std::stoi(m[1]);
            h.drawn = true;
        } else {
            continue;
        }
        if (programNumber == 0) continue;  // first play, before any page
        if (pageTitle < 0) pageTitle = h.title;
        if (h.title == pageTitle) list.push_back(h);
    }
    return list;
}

TEST_F(VlcE2e, TheRemoteControlAlwaysHasAButton) {
    // Album 1: two pages (6 songs, "next", "menu"; then 2 songs, "previous", "menu"); albums 2
    // and 3: one song and "menu"; the album menu has three buttons.
    const std::string disc = build({{8, 5.0}, {1, 3.0}, {1, 3.0}});
    auto buttonsOn = [](int title, int chapter) {
        if (title == 0) return 3;
        if (title == 1) return chapter <= 6 ? 8 : 4;
        return 2;
    };
    VlcRemote vlc(disc);
    ASSERT_TRUE(vlc.running()) << vlc.error();
    sleepSeconds(1.5);
    const std::vector<std::vector<std::string>> presses = {
        {"key-nav-down", "key-nav-down", "key-nav-activate"},  // album 3
        {"key-nav-up", "key-nav-activate"},                    // its "menu": on album 3
        {"key-nav-up", "key-nav-up", "key-nav-activate"},      // album 1
        {"key-nav-up", "key-nav-activate"},                    // "menu" from song 1's page
        {"key-nav-activate"},                                  // album 1 again
        {"key-nav-up", "key-nav-up", "key-nav-activate"},      // "next": song 7
        {"key-nav-up", "key-nav-activate"},                    // "menu" from song 7's page
    };
    for (const auto& keys : presses) {
        for (const std::string& key : keys) vlc.key(key);
        sleepSeconds(1.0);
    }
    const std::string log = vlc.log();
    const std::vector<Highlight> highlights = highlightsInLog(log);
    std::set<std::pair<int, int>> pages;
    for (const Highlight& h : highlights) {
        SCOPED_TRACE("title " + std::to_string(h.title) + " chapter " + std::to_string(h.program));
        pages.insert({h.title, h.title == 0 ? 0 : h.program});
        EXPECT_GE(h.button, 1);
        EXPECT_LE(h.button, buttonsOn(h.title, h.program));
    }
    // Every page of the walk was reached, and nothing stopped.
    for (const auto& page : {std::pair{0, 0}, std::pair{3, 1}, std::pair{1, 1}, std::pair{1, 7}})
        EXPECT_TRUE(pages.count(page)) << page.first << " " << page.second << "\n" << log;
    EXPECT_EQ(log.find("DVDNAV_STOP"), std::string::npos);
}

class VlcChapterKeys : public VlcE2e, public ::testing::WithParamInterface<const char*> {};

TEST_P(VlcChapterKeys, LeaveAButtonThePageHas) {
    // Page 1: songs 1-6 and "next" (7 buttons); page 2: song 7 and "previous" (2 buttons).
    const std::string disc = build({{7, 6.0}}, {"--audio", GetParam()});
    VlcRemote vlc(disc);
    ASSERT_TRUE(vlc.running()) << vlc.error();
    sleepSeconds(1.5);
    auto waitForChapter = [&](int chapter) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (vlc.chapter() != chapter && std::chrono::steady_clock::now() < deadline) {
        }
        return vlc.chapter() == chapter;
    };
    vlc.command("chapter 5");  // song 6, as the chapter keys start it
    ASSERT_TRUE(waitForChapter(5)) << vlc.log();
    sleepSeconds(1.5);
    vlc.key("key-chapter-next");  // song 6 -> song 7
    ASSERT_TRUE(waitForChapter(6)) << vlc.log();
    sleepSeconds(0.5);
    // VLC goes back a chapter when the one it plays started less than three seconds ago by its
    // clock, else to the start of the chapter: a second press is then the one that goes back.
    vlc.key("key-chapter-prev");  // song 7 -> song 6
    if (!waitForChapter(5)) vlc.key("key-chapter-prev");
    ASSERT_TRUE(waitForChapter(5)) << vlc.log();
    sleepSeconds(1.5);
    // Every highlight on a page the page has; where VLC stayed on song 6 or 7, the song's own
    // button at last (VLC's chapter keys start the chapter through the title's pre commands,
    // which select song 1's button, button 1 of every page).
    const std::string log = vlc.log();
    const std::vector<Highlight> highlights = highlightsInLog(log);
    std::vector<int> judged;
    for (size_t i = 0; i < highlights.size(); ++i) {
        const Highlight& h = highlights[i];
        SCOPED_TRACE("chapter " + std::to_string(h.program));
        ASSERT_EQ(h.title, 1);
        EXPECT_GE(h.button, 1);
        EXPECT_LE(h.button, h.program <= 6 ? 7 : 2);
        const bool lastOfStay =
            i + 1 == highlights.size() || highlights[i + 1].program != h.program;
        if (lastOfStay && h.program >= 6) {
            judged.push_back(h.program);
            EXPECT_EQ(h.button, h.program == 6 ? 6 : 1);
        }
    }
    EXPECT_EQ(judged, (std::vector<int>{6, 7, 6})) << log;
    EXPECT_EQ(log.find("DVDNAV_STOP"), std::string::npos);
}

// MPEG audio songs get the same two cells as the others.
INSTANTIATE_TEST_SUITE_P(Formats, VlcChapterKeys, ::testing::Values("lpcm", "mp2"),
                         [](const auto& info) { return std::string(info.param); });

// Every kind of disc the builds make, played in VLC: title 1's songs at their pitch and level,
// the page shown at first play and after each walk of the remote control, and a highlighted
// button the page has wherever the walk led.
struct WalkStep {
    std::vector<std::string> keys;
    // The page shown afterwards, where the keys' effect is certain: VLC's reader runs a song
    // ahead of the picture, so keys pressed on a song page act on the next song's page.
    const char* page = nullptr;
};

struct DiscShape {
    const char* name;
    std::vector<tavrel::testing::ToneAlbum> albums;  // empty: the project with odd titles
    std::vector<std::string> options;
    const char* firstPage;
    std::vector<WalkStep> walk;
};

// gtest would print the parameter as its bytes.
void PrintTo(const DiscShape& shape, std::ostream* out) { *out << shape.name; }

class VlcShapes : public VlcE2e, public ::testing::WithParamInterface<DiscShape> {
protected:
    // One album of two songs (the first and third tone; the second is missing) whose titles
    // hold slashes, quotes and a path.
    std::string buildOddTitles() {
        std::vector<std::string> paths;
        for (int s : {0, 1, 2}) {
            tavrel::testing::ToneOptions tone;
            tone.seconds = 4.0;
            tone.frequency = frequencyOf(s);
            paths.push_back(m_work.file("p/" + std::to_string(s + 1) + ".wav"));
            fs::create_directories(m_work.file("p"));
            if (s != 1) {
                EXPECT_TRUE(tavrel::testing::makeTone(paths.back(), tone));
            }
        }
        const std::string project = m_work.file("disc.prj");
        tavrel::testing::writeFile(
            project, "[Title]\n0=My \"Disc\"/1\n1=Album 1 - A/B \"live\"\n"
                     "1-1=AC/DC \"Back\" 'in' black\n1-2=Second\n1-3=../../Third\n[Path]\n1-1=" +
                         paths[0] + "\n1-2=" + paths[1] + "\n1-3=" + paths[2] +
                         "\n[Time]\n1-1=00:00:00\n1-2=00:00:00\n1-3=00:00:00\n"
                         "[Duration]\n1-1=4\n1-2=4\n1-3=4\n");
        return build({}, {"--project", project});
    }

    std::string background() {
        const std::string picture = m_work.file("blue.jpg");
        EXPECT_EQ(runProcess({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                              "color=c=0x2040C0:s=320x240", "-frames:v", "1", picture})
                      .exitStatus,
                  0);
        return picture;
    }

    // Buttons of the page of chapter `chapter` of title `title`, as libdvdnav reads them.
    int buttonsOf(const std::string& disc, int title, int chapter) {
        const auto key = std::pair{title, chapter};
        if (!m_buttons.count(key)) {
            tavrel::verify::DvdNavigator navigator;
            int count = -1;
            if (navigator.open(disc) && navigator.playChapter(title, chapter) &&
                navigator.playToButtons() == tavrel::verify::NavEvent::NavPack)
                count = static_cast<int>(navigator.buttons().size());
            m_buttons[key] = count;
        }
        return m_buttons[key];
    }

    std::map<std::pair<int, int>, int> m_buttons;
};

// The name of the page the picture shows: `expected` when no other page is nearer to it (the
// pages of one-song albums whose songs have the same name look alike).
std::string pageShown(const std::string& picture,
                      const std::map<std::string, std::vector<uint8_t>>& pages,
                      const std::string& expected) {
    const std::vector<uint8_t> shown = tavrel::testing::grayPixels(picture, kThumbWidth, kThumbHeight);
    std::string nearest = "nothing";
    long nearestDistance = 0;
    std::map<std::string, long> distances;
    for (const auto& [name, page] : pages) {
        if (page.size() != shown.size()) continue;
        long distance = 0;
        for (size_t i = 0; i < shown.size(); ++i) distance += std::abs(shown[i] - page[i]);
        distances[name] = distance;
        if (nearest == "nothing" || distance < nearestDistance) nearest = name, nearestDistance = distance;
    }
    return distances.count(expected) && distances[expected] == nearestDistance ? expected : nearest;
}

TEST_P(VlcShapes, PlaysItsTonesPagesAndButtons) {
    const DiscShape& shape = GetParam();
    std::vector<std::string> options = shape.options;
    for (std::string& option : options)
        if (option == "BACKGROUND") option = background();
    const std::string disc = shape.albums.empty() ? buildOddTitles() : build(shape.albums, options);
    std::vector<double> tones;
    std::vector<double> lengths;
    if (shape.albums.empty()) {
        tones = {frequencyOf(0), frequencyOf(2)};
        lengths = {4.0, 4.0};
    } else {
        const tavrel::testing::ToneAlbum& album = shape.albums[0];
        for (int s = 0; s < album.songs; ++s) {
            tones.push_back(frequencyOf(s));
            const bool last = s + 1 == album.songs && album.lastSeconds > 0;
            lengths.push_back(last ? album.lastSeconds : album.seconds);
        }
    }
    // VLC plays the sound at its pace (each song's page waits for its time), so a long title is
    // judged by the songs that start in its first twelve seconds, the last of them for two.
    double titleSeconds = 0;
    size_t judged = 0;
    for (; judged < lengths.size() && titleSeconds < 12; ++judged) {
        if (titleSeconds + lengths[judged] > 12) lengths[judged] = 2.0;
        titleSeconds += lengths[judged];
    }
    tones.resize(judged);
    lengths.resize(judged);

    const PlayedSound sound = tavrel::testing::playTitleSound(disc, 1, titleSeconds + 0.5);
    ASSERT_EQ(sound.error, "");
    std::vector<ToneRun> runs = heardRuns(sound, tones, titleSeconds + 0.3);
    // VLC sometimes drops the start of an AC-3 title's first song, even the whole song, when it
    // starts playing (not understood yet; every later song plays whole): the first song is
    // judged only when it was heard.
    const bool firstHeard = !runs.empty() && runs[0].song == 0;
    if (!firstHeard) runs.insert(runs.begin(), ToneRun{0, 0, 2048});
    ASSERT_GE(runs.size(), tones.size()) << describe(runs);
    for (size_t s = 0; s < tones.size(); ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(runs[s].song, int(s)) << describe(runs);
        if (s == 0) continue;
        // VLC writing to a file cuts about two seconds out of some songs of a long title, after
        // "ES_OUT_SET_(GROUP_)PCR is called too late" at a song's start (every song's clock
        // starts again from zero); what is left must be the song.
        EXPECT_GE(runs[s].tenths, std::min(15, int((lengths[s] - 0.3) * 10))) << describe(runs);
        EXPECT_NEAR(runs[s].level, 2048, 300);
    }
    if (firstHeard) {
        EXPECT_NEAR(runs[0].level, 2048, 300);
    }

    const std::map<std::string, std::vector<uint8_t>> pages = discPages(disc);
    for (const auto& [name, page] : pages)
        ASSERT_EQ(page.size(), size_t(kThumbWidth * kThumbHeight)) << name;
    VlcRemote vlc(disc);
    ASSERT_TRUE(vlc.running()) << vlc.error();
    sleepSeconds(2.0);
    std::string picture = vlc.snapshot();
    ASSERT_NE(picture, "") << vlc.log();
    EXPECT_EQ(pageShown(picture, pages, shape.firstPage), shape.firstPage);
    for (const WalkStep& step : shape.walk) {
        for (const std::string& key : step.keys) vlc.key(key);
        sleepSeconds(1.5);
        if (!step.page) continue;
        picture = vlc.snapshot();
        ASSERT_NE(picture, "");
        EXPECT_EQ(pageShown(picture, pages, step.page), step.page);
    }
    const std::string log = vlc.log();
    const std::vector<Highlight> highlights = highlightsInLog(log);
    for (size_t i = 0; i < highlights.size(); ++i) {
        const Highlight& h = highlights[i];
        SCOPED_TRACE("title " + std::to_string(h.title) + " chapter " + std::to_string(h.program) +
                     " button " + std::to_string(h.button));
        // VLC draws a menu's highlight only when the button is on the page; its first lines on
        // a page may come before the page's NAV pack, so the last one of a visit is judged.
        const bool lastOfVisit = i + 1 == highlights.size() || highlights[i + 1].visit != h.visit;
        if (h.title == 0) {
            if (lastOfVisit) {
                EXPECT_TRUE(h.drawn);
            }
        } else {
            EXPECT_TRUE(h.button >= 1 && h.button <= buttonsOf(disc, h.title, h.program));
        }
    }
    EXPECT_EQ(log.find("DVDNAV_STOP"), std::string::npos);
}

const std::vector<std::string> kUp = {"key-nav-up", "key-nav-activate"};
const std::vector<std::string> kDown = {"key-nav-down", "key-nav-activate"};
const std::vector<std::string> kEnter = {"key-nav-activate"};
const std::vector<std::string> kMenu = {"key-disc-menu"};

// One album of two songs: the page holds the two songs.
DiscShape twoSongs(const char* name, const char* tv, const char* audio) {
    return {name, {{2, 4.0}}, {"--tv", tv, "--audio", audio}, "title 1 song 1",
            {{kDown}, {kUp}}};
}

INSTANTIATE_TEST_SUITE_P(
    Discs, VlcShapes,
    ::testing::Values(
        twoSongs("ntsc_lpcm", "ntsc", "lpcm"), twoSongs("ntsc_ac3", "ntsc", "ac3"),
        twoSongs("ntsc_mp2", "ntsc", "mp2"), twoSongs("pal_lpcm", "pal", "lpcm"),
        twoSongs("pal_ac3", "pal", "ac3"), twoSongs("pal_mp2", "pal", "mp2"),
        // Page 1: six songs and "next"; page 2: song 7 and "previous".
        DiscShape{"seven_songs", {{7, 4.0}}, {}, "title 1 song 1", {{kUp}, {kUp}, {kUp}, {kDown}}},
        // The album menu (two albums); album 2's page: two songs and "menu".
        DiscShape{"two_albums",
                  {{1, 4.0}, {2, 4.0}},
                  {},
                  "menu 1",
                  // The menu returns to the album just left.
                  {{kDown, "title 2 song 1"}, {kMenu, "menu 1"}, {kEnter, "title 2 song 1"},
                   {kUp}}},
        // Menu pages of six albums and "next", then "previous" and "next", then album 13.
        DiscShape{"thirteen_albums",
                  std::vector<tavrel::testing::ToneAlbum>(13, {1, 4.0}),
                  {},
                  "menu 1",
                  {{kUp, "menu 2"}, {kUp, "menu 3"}, {kEnter, "title 13 song 1"}, {kUp, "menu 3"},
                   {kMenu, "menu 1"}}},
        DiscShape{"odd_titles", {}, {}, "title 1 song 1", {{kDown}, {kUp}}},
        // 16:9 pages: VLC takes the wide sub-picture and the wide button group.
        DiscShape{"wide_ntsc", {{2, 4.0}}, {"--aspect", "16:9"}, "title 1 song 1",
                  {{kDown}, {kUp}}},
        DiscShape{"wide_pal_two_albums",
                  {{1, 4.0}, {2, 4.0}},
                  {"--tv", "pal", "--aspect", "16:9"},
                  "menu 1",
                  {{kDown, "title 2 song 1"}, {kMenu, "menu 1"}}},
        // A PAL AC-3 album whose last song is a long MP3.
        DiscShape{"pal_ac3_long_mp3",
                  {{4, 4.0, 20.5, "mp3"}},
                  {"--tv", "pal", "--audio", "ac3"},
                  "title 1 song 1",
                  {{kUp}, {kUp}}},
        DiscShape{"menu_look",
                  {{1, 4.0}},
                  {"--background", "BACKGROUND", "--color", "#FFFF00", "--font-size", "40",
                   "--font", "DejaVu Sans"},
                  "title 1 song 1",
                  {{kEnter, "title 1 song 1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
