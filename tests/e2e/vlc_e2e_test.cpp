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

    // The first picture of every cell of title 1, as FFmpeg decodes the cell's sectors alone.
    std::vector<std::vector<uint8_t>> titleOnePages(const std::string& disc) {
        std::vector<std::vector<uint8_t>> pages;
        static const dvd_logger_cb quiet = {ignoreLog};
        dvd_reader_t* dvd = DVDOpen2(nullptr, &quiet, disc.c_str());
        if (!dvd) return pages;
        ifo_handle_t* vts = ifoOpen(dvd, 1);
        const std::string vob = tavrel::testing::readFile(disc + "VIDEO_TS/VTS_01_1.VOB");
        if (vts && vts->vts_pgcit && vts->vts_pgcit->nr_of_pgci_srp > 0) {
            const pgc_t* pgc = vts->vts_pgcit->pgci_srp[0].pgc;
            for (int c = 0; pgc && pgc->cell_playback && c < pgc->nr_of_cells; ++c) {
                const size_t begin = size_t(pgc->cell_playback[c].first_sector) * 2048;
                const size_t end = (size_t(pgc->cell_playback[c].last_sector) + 1) * 2048;
                const std::string cut = m_work.file("cell.vob");
                tavrel::testing::writeFile(cut, vob.substr(begin, end - begin));
                pages.push_back(tavrel::testing::grayPixels(cut, kThumbWidth, kThumbHeight));
            }
        }
        if (vts) ifoClose(vts);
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

struct ToneCase {
    const char* tv;
    const char* audio;
};

class VlcTone : public VlcE2e, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(VlcTone, EverySongSoundsAtItsPitchAndLevel) {
    const double seconds = 1.2;
    const std::string disc =
        build({{3, seconds}}, {"--tv", GetParam().tv, "--audio", GetParam().audio});
    const PlayedSound sound = tavrel::testing::playTitleSound(disc, 1, 3 * seconds + 0.5);
    ASSERT_EQ(sound.error, "");
    ASSERT_GE(sound.samples.size() / std::max(sound.channels, 1),
              size_t(3 * seconds * sound.sampleRate * 0.95));
    // Tenths of a second, each named by the song whose tone it holds; the runs of one tone must
    // be the songs in order, each about as long as the song.
    struct Run {
        int song;
        int tenths;
        double level;
    };
    std::vector<Run> runs;
    for (double at = 0; at + 0.1 <= 3 * seconds + 0.3; at += 0.1) {
        const double frequency = tavrel::testing::toneFrequency(sound, at, at + 0.1);
        int song = -1;
        for (int s = 0; s < 3; ++s)
            if (std::abs(frequency - frequencyOf(s)) < frequencyOf(s) * 0.03) song = s;
        if (song < 0) continue;
        const double level = tavrel::testing::toneLevel(sound, at, at + 0.1);
        if (runs.empty() || runs.back().song != song)
            runs.push_back({song, 1, level});
        else
            ++runs.back().tenths, runs.back().level = std::min(runs.back().level, level);
    }
    std::erase_if(runs, [](const Run& r) { return r.tenths < 3; });
    std::string heard;
    for (const Run& r : runs)
        heard += "song " + std::to_string(r.song + 1) + " for " + std::to_string(r.tenths) + "/10 s; ";
    // The title starts again after its last song.
    ASSERT_GE(runs.size(), 3u) << heard;
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(runs[s].song, s) << heard;
        EXPECT_GE(runs[s].tenths, int((seconds - 0.3) * 10));
        // The sources are FFmpeg's sine at its default amplitude: peak 2896, RMS 2048.
        EXPECT_NEAR(runs[s].level, 2048, 300);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, VlcTone,
                         ::testing::Values(ToneCase{"ntsc", "lpcm"}, ToneCase{"pal", "lpcm"},
                                           ToneCase{"pal", "ac3"}, ToneCase{"ntsc", "mp2"}),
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
// VLC's log: "- cellN=" lines of its cell changes, then "buttonUpdate N" where it drew the
// highlight (menus) or "buttonUpdate not done b=N t=T" where it could not or does not (titles).
// Between a button press and the next cell change the log shows the new title with the old
// page still in place; those lines belong to no page and are left out: a page's title is the
// one its first line after the cell change names.
struct Highlight {
    int title;  // 0 in a menu
    int cell;
    int button;
};

std::vector<Highlight> highlightsInLog(const std::string& log) {
    std::vector<Highlight> list;
    std::istringstream in(log);
    static const std::regex cell("- cellN=([0-9]+)");
    static const std::regex notDone("buttonUpdate not done b=([0-9]+) t=([0-9]+)");
    static const std::regex drawn("buttonUpdate ([0-9]+)");
    int cellNumber = 0;
    int pageTitle = -1;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, cell)) {
            cellNumber = std::stoi(m[1]);
            pageTitle = -1;
            continue;
        }
        Highlight h{0, cellNumber, 0};
        if (std::regex_search(line, m, notDone)) {
            h.title = std::stoi(m[2]);
            h.button = std::stoi(m[1]);
        } else if (std::regex_search(line, m, drawn)) {
            h.button = std::stoi(m[1]);
        } else {
            continue;
        }
        if (cellNumber == 0) continue;  // first play, before any page
        if (pageTitle < 0) pageTitle = h.title;
        if (h.title == pageTitle) list.push_back(h);
    }
    return list;
}

TEST_F(VlcE2e, TheRemoteControlAlwaysHasAButton) {
    // Album 1: two pages (6 songs, "next", "menu"; then 2 songs, "previous", "menu"); albums 2
    // and 3: one song and "menu"; the album menu has three buttons.
    const std::string disc = build({{8, 5.0}, {1, 3.0}, {1, 3.0}});
    auto buttonsOn = [](int title, int cell) {
        if (title == 0) return 3;
        if (title == 1) return cell <= 6 ? 8 : 4;
        return 2;
    };
    VlcRemote vlc(disc);
    ASSERT_TRUE(vlc.running()) << vlc.error();
    sleepSeconds(1.5);
    const std::vector<std::vector<std::string>> presses = {
        {"key-nav-down", "key-nav-down", "key-nav-activate"},  // album 3
        {"key-nav-up", "key-nav-activate"},                    // its "menu"
        {"key-nav-activate"},                                  // album 1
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
        SCOPED_TRACE("title " + std::to_string(h.title) + " cell " + std::to_string(h.cell));
        pages.insert({h.title, h.title == 0 ? 0 : h.cell});
        EXPECT_GE(h.button, 1);
        EXPECT_LE(h.button, buttonsOn(h.title, h.cell));
    }
    // Every page of the walk was reached, and nothing stopped.
    for (const auto& page : {std::pair{0, 0}, std::pair{3, 1}, std::pair{1, 1}, std::pair{1, 7}})
        EXPECT_TRUE(pages.count(page)) << page.first << " " << page.second << "\n" << log;
    EXPECT_EQ(log.find("DVDNAV_STOP"), std::string::npos);
}

}  // namespace
