// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/disc_walk.h"

#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "verify/disc_navigator.h"
#include "verify/structure_check.h"

namespace tavrel::verify {
namespace {

// Enough to reach the first NAV pack after a jump; a chapter may be as long as the disc.
constexpr int kArrivalBlocks = 20000;
constexpr int kChapterBlocks = 1 << 22;
constexpr int kPlayToEnd = 0;  // a route step that plays the chapter to its end

// How to get somewhere from a freshly opened disc: first play or a chapter, then button presses
// (1-based) and chapter ends.
struct Route {
    int title = 0;  // 0: first play
    int part = 0;
    std::vector<int> steps;
};

struct Arrival {
    NavEvent event = NavEvent::Error;
    NavLocation at;
    std::vector<NavButton> buttons;
    int highlighted = 0;
};

using PageKey = std::tuple<int, int, int, int, int>;

PageKey keyOf(const NavLocation& at) {
    const bool title = at.domain == NavDomain::Title;
    return {static_cast<int>(at.domain), at.titleset, title ? at.title : 0, at.pgc,
            title ? at.program : 0};
}

std::string describe(const NavLocation& at) {
    char text[120];
    switch (at.domain) {
        case NavDomain::Title:
            std::snprintf(text, sizeof text, "title %d, chapter %d", at.title, at.program);
            break;
        case NavDomain::TitlesetMenu:
            std::snprintf(text, sizeof text, "menu %d of titleset %d", at.pgc, at.titleset);
            break;
        case NavDomain::ManagerMenu:
            std::snprintf(text, sizeof text, "manager menu %d", at.pgc);
            break;
        default:
            std::snprintf(text, sizeof text, "%s", toString(at.domain).c_str());
    }
    return text;
}

std::string commandText(const std::array<uint8_t, 8>& c) {
    char text[40];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X %02X %02X", c[0], c[1], c[2],
                  c[3], c[4], c[5], c[6], c[7]);
    return text;
}

Arrival arrive(DvdNavigator& nav) {
    Arrival arrival;
    arrival.event = nav.playToButtons(kArrivalBlocks);
    if (arrival.event != NavEvent::NavPack) return arrival;
    arrival.at = nav.location();
    arrival.buttons = nav.buttons();
    arrival.highlighted = nav.highlightedButton();
    return arrival;
}

struct Page {
    NavLocation at;
    Route route;
    int buttons = 0;
};

class Walk {
public:
    Walk(const std::string& disc, const WalkLimits& limits) : m_disc(disc), m_limits(limits) {}

    WalkReport run() {
        // libdvdnav would read a damaged information file's backup instead and say nothing;
        // players that do not are stopped by it.
        bool damaged = false;
        if (const std::optional<std::string> videoTs = videoTsFolderOf(m_disc))
            for (const StructureProblem& fault : checkStructure(*videoTs)) {
                problem(fault.path, fault.what);
                damaged = damaged || fault.damaged;
            }
        if (damaged) {
            m_report.opened = true;
            return m_report;
        }
        DvdNavigator nav;
        if (!nav.open(m_disc)) {
            m_report.error = nav.error();
            return m_report;
        }
        m_report.opened = true;
        const Arrival first = arrive(nav);
        collectTimeFaults(nav);
        if (first.event != NavEvent::NavPack) {
            problem("first play", "dead end: " + stopText(first.event, nav));
            return m_report;
        }
        reached(first, Route{}, "first play");
        while (!m_queue.empty()) {
            const PageKey key = m_queue.front();
            m_queue.pop_front();
            explore(key);
        }
        return m_report;
    }

private:
    void problem(const std::string& where, const std::string& what) {
        m_report.problems.push_back({where, what});
    }

    static std::string stopText(NavEvent event, const DvdNavigator& nav) {
        switch (event) {
            case NavEvent::Stop:
                return "playback stops";
            case NavEvent::Error:
                return "libdvdnav fails: " + nav.error();
            default:
                return "nothing plays";
        }
    }

    void collectTimeFaults(const DvdNavigator& nav) {
        for (const std::string& fault : nav.timeFaults())
            if (m_timeFaults.insert(fault).second) problem("VOBU times", "backwards: " + fault);
    }

    // Replays a route on a fresh navigator; false (with a problem noted) when it cannot.
    bool replay(DvdNavigator& nav, const Route& route, Arrival& arrival) {
        if (!nav.open(m_disc)) return false;
        if (route.title > 0 && !nav.playChapter(route.title, route.part)) return false;
        arrival = arrive(nav);
        for (int step : route.steps) {
            if (arrival.event != NavEvent::NavPack) return false;
            if (step == kPlayToEnd) {
                if (nav.playToNextProgram(kChapterBlocks) != NavEvent::CellChange) return false;
            } else if (!nav.activateButton(step)) {
                return false;
            }
            arrival = arrive(nav);
        }
        return arrival.event == NavEvent::NavPack;
    }

    void checkHighlight(const Arrival& arrival, const std::string& how) {
        const int count = static_cast<int>(arrival.buttons.size());
        if (count > 0 && (arrival.highlighted < 1 || arrival.highlighted > count)) {
            char text[160];
            std::snprintf(text, sizeof text, "highlighted button %d of %d after %s",
                          arrival.highlighted, count, how.c_str());
            problem(describe(arrival.at), text);
        }
    }

    // A page was reached (by `how`): check its highlight and queue it once.
    void reached(const Arrival& arrival, Route route, const std::string& how) {
        const NavLocation& at = arrival.at;
        const int count = static_cast<int>(arrival.buttons.size());
        checkHighlight(arrival, how);
        const PageKey key = keyOf(at);
        if (m_pages.count(key)) return;
        if (static_cast<int>(m_pages.size()) >= m_limits.maxPages) {
            m_report.truncated = true;
            return;
        }
        // A chapter is reached the short way from now on.
        if (at.domain == NavDomain::Title) route = Route{at.title, at.program, {}};
        m_pages[key] = {at, route, count};
        m_report.pages = static_cast<int>(m_pages.size());
        m_queue.push_back(key);
    }

    // Where a button's command says it leads, checked for the commands this kind of disc uses;
    // empty when it arrived there or the command is not one of them.
    std::string wrongTarget(DvdNavigator& nav, const NavLocation& from,
                            const std::array<uint8_t, 8>& c, const NavLocation& to) {
        char text[120];
        if (c[0] == 0x20 && c[1] == 0x06) {  // LinkPGN
            if (to.domain != from.domain || to.pgc != from.pgc || to.program != c[7]) {
                std::snprintf(text, sizeof text, "program %d", c[7]);
                return text;
            }
        } else if (c[0] == 0x20 && c[1] == 0x04) {  // LinkPGCN
            const int pgc = (c[6] & 0x7F) << 8 | c[7];
            if (to.domain != from.domain || to.pgc != pgc) {
                std::snprintf(text, sizeof text, "PGC %d", pgc);
                return text;
            }
        } else if (c[0] == 0x30 && (c[1] == 0x03 || c[1] == 0x05)) {  // JumpVTS_TT, JumpVTS_PTT
            const int title = nav.discTitle(from.titleset, c[5]);
            const int part = c[1] == 0x05 ? ((c[2] & 3) << 8 | c[3]) : 1;
            if (to.domain != NavDomain::Title || to.title != title || to.program != part) {
                std::snprintf(text, sizeof text, "title %d, chapter %d", title, part);
                return text;
            }
        } else if (c[0] == 0x30 && c[1] == 0x08 && c[5] == 0x83) {  // CallSS root menu
            // The root menu's pre commands may go on to another page of the titleset's menus.
            if (to.domain != NavDomain::TitlesetMenu || to.titleset != from.titleset) {
                std::snprintf(text, sizeof text, "a menu of titleset %d", from.titleset);
                return text;
            }
        }
        return {};
    }

    void explore(const PageKey& key) {
        const Page page = m_pages[key];
        DvdNavigator nav;
        Arrival start;
        if (!replay(nav, page.route, start)) {
            problem(describe(page.at), "the page cannot be reached again");
            return;
        }
        const std::string where = describe(page.at);
        for (int b = 1; b <= page.buttons; ++b) {
            Arrival here;
            if (!replay(nav, page.route, here) || int(here.buttons.size()) < b) continue;
            const NavButton button = here.buttons[b - 1];
            ++m_report.buttons;
            char how[80];
            std::snprintf(how, sizeof how, "button %d of %s", b, where.c_str());
            if (!nav.activateButton(b)) {
                problem(where, std::string("button ") + std::to_string(b) + " cannot be pressed");
                continue;
            }
            const Arrival there = arrive(nav);
            collectTimeFaults(nav);
            const std::string label =
                "button " + std::to_string(b) + " (" + commandText(button.command) + ")";
            if (there.event != NavEvent::NavPack) {
                problem(where, "dead end: " + label + ": " + stopText(there.event, nav));
                continue;
            }
            const std::string expected = wrongTarget(nav, page.at, button.command, there.at);
            if (!expected.empty())
                problem(where, "wrong target: " + label + " leads to " + describe(there.at) +
                                   " instead of " + expected);
            if (there.buttons.empty() && there.at.domain != NavDomain::Title)
                problem(describe(there.at), std::string("dead end: a page without buttons, after ") +
                                                how);
            Route next = page.route;
            next.steps.push_back(b);
            reached(there, next, how);
        }
        if (page.at.domain == NavDomain::Title) {
            playChapterEnd(page, where);
            pressChapterKey(page, where, true);
            pressChapterKey(page, where, false);
        }
    }

    // The chapter keys run no command of the disc; the page's highlight is judged where its
    // buttons begin, as after a button.
    void pressChapterKey(const Page& page, const std::string& where, bool next) {
        DvdNavigator nav;
        Arrival start;
        if (!replay(nav, page.route, start)) return;
        if (page.buttons > 0) nav.selectButton(page.buttons);
        // "previous" on the first chapter of a title without a PGC before it does nothing.
        if (!(next ? nav.nextChapter() : nav.previousChapter())) return;
        ++m_report.chapterKeys;
        const std::string how = std::string(next ? "next" : "previous") + " chapter on " + where;
        const Arrival there = arrive(nav);
        collectTimeFaults(nav);
        if (there.event != NavEvent::NavPack) {
            problem(where, "dead end: " + how + ": " + stopText(there.event, nav));
            return;
        }
        checkHighlight(there, how);
    }

    void playChapterEnd(const Page& page, const std::string& where) {
        DvdNavigator nav;
        Arrival start;
        if (!replay(nav, page.route, start)) return;
        ++m_report.chapters;
        // The remote may rest on any button when the song ends; the highest number is the one the
        // next page is least likely to have.
        if (page.buttons > 0) nav.selectButton(page.buttons);
        const NavEvent end = nav.playToNextProgram(kChapterBlocks);
        collectTimeFaults(nav);
        if (end != NavEvent::CellChange) {
            problem(where, "dead end at the end of the chapter: " + stopText(end, nav));
            return;
        }
        const Arrival there = arrive(nav);
        collectTimeFaults(nav);
        if (there.event != NavEvent::NavPack) {
            problem(where, "dead end at the end of the chapter: " + stopText(there.event, nav));
            return;
        }
        Route next = page.route;
        next.steps.push_back(kPlayToEnd);
        reached(there, next, "the end of " + where);
    }

    std::string m_disc;
    WalkLimits m_limits;
    WalkReport m_report;
    std::map<PageKey, Page> m_pages;
    std::deque<PageKey> m_queue;
    std::set<std::string> m_timeFaults;
};

}  // namespace

WalkReport walkDisc(const std::string& disc, const WalkLimits& limits) {
    return Walk(disc, limits).run();
}

}  // namespace tavrel::verify
