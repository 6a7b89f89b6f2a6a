// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Engines that do no media work: each writes a small file where the real one would, records
// what it was asked, and lays out buttons the way the page renderer's contract says (entries
// 50 lines apart, labels on the label row). The song calls may come from several threads at
// once, as a build with workers makes them; what they record is kept under a lock.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pipeline/build_engines.h"

namespace tavrel::pipeline::testing {

struct ButtonCall {
    bool menu = false;
    std::string vob;  // the VOB it belongs to
    int kind;         // the TitleButtonKind or MenuButtonKind value
    int x1, y1, x2, y2, title, program, pgc;
};

struct AuthoringLog {
    std::string outputFolder;
    int titlesets = 0;
    std::vector<int> titleNumbers;
    std::vector<PostKind> postKinds;
    std::vector<std::pair<std::string, std::string>> titleVobs;  // VOB, sub-picture
    std::vector<std::string> menuVobs;
    std::vector<ButtonCall> buttons;
    int endMenusCalls = 0;
    int runs = 0;
    // Files that existed when each VOB was added (to see intermediates were already gone).
    std::vector<std::vector<std::string>> filesAtVob;
    std::function<void()> onRun;  // e.g. throw FatalError
};

inline void touch(const std::string& path, const std::string& bytes = "x") {
    std::ofstream(path, std::ios::binary) << bytes;
}

class RecordingAuthoring : public AuthoringSink {
public:
    RecordingAuthoring(AuthoringLog& log, std::function<std::vector<std::string>()> listTemp)
        : m_log(log), m_listTemp(std::move(listTemp)) {}
    Outcome setOutputFolder(const std::string& folder) override {
        m_log.outputFolder = folder;
        return Outcome::Done;
    }
    Outcome beginTitleset() override {
        ++m_log.titlesets;
        return Outcome::Done;
    }
    Outcome beginTitle(const Palette*, PostKind postKind, int titleNumber) override {
        m_log.titleNumbers.push_back(titleNumber);
        m_log.postKinds.push_back(postKind);
        return Outcome::Done;
    }
    Outcome beginTitleVob(const std::string& vob, const std::string& sub) override {
        m_log.titleVobs.emplace_back(vob, sub);
        m_log.filesAtVob.push_back(m_listTemp());
        m_vob = vob;
        return Outcome::Done;
    }
    Outcome addTitleButton(TitleButtonKind kind, int x1, int y1, int x2, int y2, int title,
                           int program, int pgc) override {
        m_log.buttons.push_back(
            {false, m_vob, static_cast<int>(kind), x1, y1, x2, y2, title, program, pgc});
        return Outcome::Done;
    }
    Outcome endTitleVob() override { return Outcome::Done; }
    Outcome endTitle() override { return Outcome::Done; }
    Outcome beginMenu(bool, const std::string& vob, const Palette*) override {
        m_log.menuVobs.push_back(vob);
        m_vob = vob;
        return Outcome::Done;
    }
    Outcome addMenuButton(MenuButtonKind kind, int x1, int y1, int x2, int y2, int title,
                          int chapter, int pgc) override {
        m_log.buttons.push_back(
            {true, m_vob, static_cast<int>(kind), x1, y1, x2, y2, title, chapter, pgc});
        return Outcome::Done;
    }
    Outcome endMenu() override { return Outcome::Done; }
    Outcome endMenus() override {
        ++m_log.endMenusCalls;
        return Outcome::Done;
    }
    Outcome run(const std::function<void(int, int)>& progress,
                const std::function<void(const std::string&)>& vobRead) override {
        ++m_log.runs;
        // Written before any failure, as a real run leaves files when the disc fills up.
        const bool writes = !m_log.outputFolder.empty();
        if (writes) {
            std::filesystem::create_directories(m_log.outputFolder + "/VIDEO_TS");
            std::filesystem::create_directories(m_log.outputFolder + "/AUDIO_TS");
            touch(m_log.outputFolder + "/VIDEO_TS/VTS_01_1.VOB");
        }
        if (m_log.onRun) m_log.onRun();
        if (writes) touch(m_log.outputFolder + "/VIDEO_TS/VIDEO_TS.IFO");
        for (const auto& [vob, sub] : m_log.titleVobs) vobRead(vob);
        for (const std::string& vob : m_log.menuVobs) vobRead(vob);
        for (int p = 0; p <= 100; p += 10) progress(0, p);
        for (int p = 0; p <= 100; p += 25) progress(1, p);
        for (int p = 0; p <= 100; p += 50) progress(1, p);
        progress(2, 100);
        return Outcome::Done;
    }

private:
    AuthoringLog& m_log;
    std::function<std::vector<std::string>()> m_listTemp;
    std::string m_vob;
};

class FakeEngines : public BuildEngines {
public:
    std::vector<std::string> converted;  // source paths in the order conversions began
    std::vector<PageRequest> pages;
    std::vector<std::string> multiplexedVobs;  // song and menu VOBs, as each was completed
    AuthoringLog authoring;
    std::atomic<int> aborts{0};
    int progressCallsPerSong = 20;
    std::function<void(const std::string& source)> onConvert;  // called before converting
    std::function<std::vector<std::string>()> listTemp = [] { return std::vector<std::string>{}; };
    // The album count per page request (title pages: songs of the album); set by the test.
    std::function<int(const PageRequest&)> entryCount = [](const PageRequest&) { return 6; };

    std::map<std::string, LpcmShape> lpcmShapes;  // what lpcmShapeAllowedBy says, by source
    std::vector<LpcmShape> convertedLpcm;         // the shape of each conversion
    std::vector<std::string> unreadablePages;     // what pageProblems says
    mutable TvMode pagesCheckedFor = TvMode::Pal;

    void startBuild() override { m_aborted = false; }
    std::vector<std::string> pageProblems(TvMode tvMode) const override {
        pagesCheckedFor = tvMode;
        return unreadablePages;
    }
    LpcmShape lpcmShapeAllowedBy(const std::string& source) override {
        const auto found = lpcmShapes.find(source);
        return found == lpcmShapes.end() ? LpcmShape{} : found->second;
    }
    std::optional<std::string> convertIntoVob(const SongSource& song, AudioFormat,
                                              const LpcmShape& lpcm, const std::string& video,
                                              const std::string&, const std::string& vob,
                                              const media::AudioJoin&,
                                              const ConversionProgress& progress) override {
        const std::string& source = song.path;
        if (onConvert) onConvert(source);
        {
            std::lock_guard lock(m_mutex);
            converted.push_back(source);
            convertedLpcm.push_back(lpcm);
        }
        if (source.find("unreadable") != std::string::npos)
            return source + ": Invalid data found when processing input";
        for (int i = 0; i <= progressCallsPerSong && !m_aborted; ++i)
            progress(int64_t(i) * 1000, int64_t(progressCallsPerSong) * 1000);
        if (m_aborted) return std::nullopt;  // no VOB, as a real aborted conversion leaves
        writeVob(video, vob);
        return std::nullopt;
    }
    void abortConversion() override {
        ++aborts;
        m_aborted = true;
    }
    menu::MenuButtonRects makePageStill(const PageRequest& request,
                                        const std::string& video) override {
        {
            std::lock_guard lock(m_mutex);
            pages.push_back(request);
        }
        touch(video);
        if (request.current == request.first) touch(request.subpicturePath);
        menu::MenuButtonRects rects{};
        const int shown = std::min(6, entryCount(request) - request.first);
        for (int k = 0; k < shown; ++k) rects[k] = {300, 50 + 50 * k, 420, 70 + 50 * k};
        const bool withMenu = request.flags & menu::kPageMenu;
        if (request.flags & menu::kPagePrevious)
            rects[menu::kSlotPrevious] = {withMenu ? 100 : 200, 380, 180, 400};
        if (request.flags & menu::kPageNext)
            rects[menu::kSlotNext] = {withMenu ? 350 : 425, 380, 470, 400};
        if (withMenu) rects[menu::kSlotMenu] = {550, 380, 610, 400};
        return rects;
    }
    void multiplexMenu(const std::string& video, const std::string&,
                       const std::string& vob) override {
        writeVob(video, vob);
    }
    std::unique_ptr<AuthoringSink> createAuthoring() override {
        return std::make_unique<RecordingAuthoring>(authoring, listTemp);
    }

private:
    void writeVob(const std::string& video, const std::string& vob) {
        {
            std::lock_guard lock(m_mutex);
            multiplexedVobs.push_back(vob);
        }
        std::ifstream in(video);
        if (in) touch(vob);
    }

    std::mutex m_mutex;
    std::atomic<bool> m_aborted{false};
};

}  // namespace tavrel::pipeline::testing
