// SPDX-License-Identifier: GPL-3.0-or-later
// MusicBrainz names: the disc id worked out from the table of contents by hand (sha1sum does the
// hash), the web service's JSON read with bounds, and a loopback server standing in for the
// service, alone and beside the CDDB server. No traffic leaves 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>

#include "base/text.h"
#include "cd/disc_loader.h"
#include "cd/musicbrainz_server.h"
#include "cd/outside_text.h"
#include "cd/title_lookup.h"
#include "disc_fixtures.h"
#include "support/fake_cddb_server.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace tavrel::cd {
namespace {

using testing::FakeCddbServer;
using testing::FakeReply;
using testing::httpJson;
using testing::httpOk;
using Outcome = MusicBrainzAnswer::Outcome;

// The id as MusicBrainz defines it: SHA-1 of "%02X" first, "%02X" last, "%08X" of the lead-out
// and of 99 track offsets (0 for tracks the disc lacks), in base64 with "._-" for "+/=".
std::string expectedDiscId(int first, int last, int leadOut, const std::vector<int>& offsets) {
    // The hashed text is made of fixed-width fields, 2 + 2 + 8 + 99 * 8 = 804 characters, so a
    // short disc and a full one hash the same amount of text.
    std::string text = base::formatText("%02X%02X%08X", first, last, leadOut);
    for (int i = 0; i < 99; ++i)
        text += base::formatText("%08X", i < static_cast<int>(offsets.size()) ? offsets[i] : 0);
    testing::TempFolder folder;
    testing::writeFile(folder.file("toc"), text);
    // An outside program does the hash, so this expectation shares no hashing code with the
    // function under test. Its output starts with 40 hex digits, followed by the file name, which
    // is not read.
    const auto sum = testing::runProcess({"sha1sum", folder.file("toc")});
    std::string bytes;
    for (size_t i = 0; i < 40; i += 2)
        bytes.push_back(static_cast<char>(std::stoi(sum.output.substr(i, 2), nullptr, 16)));
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
    std::string id;
    // The 20 hash bytes make six full groups of three and one of two, so the id has 28 characters.
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // A group of n bytes carries n + 1 characters, and the rest is padding. The last group has
        // n = 2, so k = 0 to 2 give characters and k = 3 gives the "-" that ends the id.
        for (size_t k = 0; k < 4; ++k) id += k <= n ? alphabet[group >> (18 - 6 * k) & 63] : '-';
    }
    return id;
}

TEST(MusicBrainzDiscId, IsTheHashOfTheTableOfContents) {
    // Three audio tracks: offsets count the 150-sector pregap.
    EXPECT_EQ(musicBrainzDiscId(threeTrackDisc()),
              expectedDiscId(1, 3, 54150, {150, 18150, 36150}));
    // A data session after the audio is left out; the audio ends 11400 sectors before it.
    DiscRecord enhanced = discWithStarts({0, 18000, 36000, 54000});
    // With the third track marked as data, the last audio track is 2 and the lead-out becomes
    // 36000 - 11400 + 150 = 24750, not the disc's own 54150. The third offset is hashed as 0.
    enhanced.entries[2].flags = kDataTrackFlag;
    EXPECT_EQ(musicBrainzDiscId(enhanced), expectedDiscId(1, 2, 36000 - 11400 + 150, {150, 18150}));
    // A published pair: CDTOC "4+96+2D2B+6256+B327+D84A" (offsets with the pregap, in hex).
    EXPECT_EQ(musicBrainzDiscId(discWithStarts({0, 0x2D2B - 150, 0x6256 - 150, 0xB327 - 150,
                                                0xD84A - 150})),
              "nljDXdC8B_pDwbdY1vZJvdrAZI4-");
    // A disc without an audio track has nothing to look up, which is told by an empty id instead
    // of a hash of zeros.
    DiscRecord data = discWithStarts({0, 300});
    data.entries[0].flags = kDataTrackFlag;
    EXPECT_EQ(musicBrainzDiscId(data), "");
}

// A release as the web service writes it, with one medium of the given track titles.
std::string releaseJson(const std::string& title, const std::string& date,
                        const std::vector<std::string>& tracks, const std::string& discId = "") {
    // The arguments go into the JSON as they are, so a caller has to escape quotes and control
    // characters itself. The artist is split into two credits, which a reader must join with the
    // join phrase to get "Band & Friends".
    std::string json = "{\"id\":\"r\",\"title\":\"" + title + "\",\"date\":\"" + date +
                       "\",\"country\":\"GB\",\"artist-credit\":[{\"name\":\"Band\","
                       "\"joinphrase\":\" & \"},{\"name\":\"Friends\",\"joinphrase\":\"\"}],"
                       "\"media\":[{\"position\":1,\"format\":\"CD\",\"discs\":[{\"id\":\"" +
                       discId + "\"}],\"tracks\":[";
    // Each track has its own title and a recording titled "Rec" and its number, so a test can tell
    // which of the two was used. Positions count from 1.
    for (size_t i = 0; i < tracks.size(); ++i)
        json += std::string(i ? "," : "") + "{\"position\":" + std::to_string(i + 1) +
                ",\"title\":\"" + tracks[i] + "\",\"recording\":{\"title\":\"Rec " +
                std::to_string(i + 1) + "\"}}";
    return json + "]}]}";
}

std::string answerJson(const std::vector<std::string>& releases) {
    // The releases are already JSON text and are joined with commas; an empty list gives a valid
    // answer with no releases.
    std::string json = "{\"id\":\"x\",\"releases\":[";
    for (size_t i = 0; i < releases.size(); ++i) json += (i ? "," : "") + releases[i];
    return json + "]}";
}

// A release is kept when one of its media carries the disc id or has the disc's number of tracks.
// "Reissue" lacks the id but has three tracks and stays, while "Other" has neither and is dropped.
TEST(MusicBrainzReleases, AreReadWithTheirNames) {
    const std::string id = "abc";
    // The doubled backslash leaves a JSON escape in the text, so the control character appears
    // only once the JSON is decoded. It has to be removed after that step, which turns the third
    // title into "Thr[2Jee".
    const ReleaseList list = parseReleases(
        answerJson({releaseJson("Album", "1984-05-01", {"One", "", "Thr\\u001b[2Jee"}, id),
                    releaseJson("Other", "", {"A", "B"}),  // neither the id nor three tracks
                    releaseJson("Reissue", "2001", {"Uno", "Dos", "Tres"})}),
        id, 3);
    ASSERT_TRUE(list.ok) << list.problem;
    ASSERT_EQ(list.releases.size(), 2u);
    const Release& first = list.releases[0];
    EXPECT_EQ(first.artist, "Band & Friends");
    EXPECT_EQ(first.title, "Album");
    EXPECT_EQ(first.year, "1984");
    // The empty second title falls back to the recording's title, "Rec 2".
    EXPECT_EQ(first.trackTitles, (std::vector<std::string>{"One", "Rec 2", "Thr[2Jee"}));
    EXPECT_EQ(releaseLabel(first), "Band & Friends / Album (1984, GB)");
    EXPECT_EQ(list.releases[1].title, "Reissue");

    // Applying a release replaces just the names it has. The album title is empty, the first track
    // title is empty and the third is absent, so those three keep their defaults, while "From
    // CDDB" gives way to "Two".
    DiscRecord disc = threeTrackDisc();
    disc.entries[1].title = "From CDDB";
    Release partial = first;
    partial.title.clear();
    partial.trackTitles = {"", "Two"};
    applyRelease(disc, partial);
    EXPECT_EQ(disc.artist, "Band & Friends");
    EXPECT_EQ(disc.title, "no title");
    EXPECT_EQ(disc.entries[0].title, "AudioTrack 01");
    EXPECT_EQ(disc.entries[1].title, "Two");
    EXPECT_EQ(disc.entries[2].title, "AudioTrack 03");
}

TEST(MusicBrainzReleases, BadAnswersAreToldAndBounded) {
    // The expected problem is a part of the message, so the wording around it may change. The last
    // two cases expect an accepted answer, one with odd values in it and one with more releases
    // than are kept.
    const struct {
        const char* name;
        std::string json;
        const char* problem;  // "" when the answer is fine
        size_t releases;
    } cases[] = {
        {"HTML", "<html><body>Service unavailable</body></html>", "not JSON", 0},
        {"cut short", answerJson({releaseJson("A", "", {"1", "2", "3"})}).substr(0, 40), "not JSON",
         0},
        {"an array", "[1,2,3]", "no object", 0},
        {"an error", "{\"error\":\"Not Found\",\"help\":\"x\"}", "Not Found", 0},
        {"no releases", "{\"id\":\"x\",\"releases\":7}", "without a list", 0},
        {"deep", std::string(100000, '[') + std::string(100000, ']'), "nested", 0},
        {"wrong types", "{\"releases\":[7,{\"title\":9,\"media\":[{\"tracks\":[1,2,3]}]}]}", "", 1},
        {"many releases",
         answerJson(std::vector<std::string>(40, releaseJson("A", "", {"1", "2", "3"}))), "",
         kMaxReleases},
    };
    // An empty expected text is found in any message, so for the accepted answers it is the check
    // of ok that counts. The number of releases is compared in every case, and a refused answer
    // must give none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReleaseList list = parseReleases(c.json, "abc", 3);
        EXPECT_EQ(list.ok, *c.problem == '\0');
        EXPECT_NE(list.problem.find(c.problem), std::string::npos) << list.problem;
        EXPECT_EQ(list.releases.size(), c.releases);
    }
    // Names are cut as all outside names are; tracks past 99 are dropped.
    std::vector<std::string> many(150, std::string(1000, 'x'));
    // The call expects 150 tracks, as many as the medium lists, yet 99 titles come back. The
    // longest name is bounded in the same way: 1000 bytes go in and kMaxNameBytes come out, for
    // the album and for a track.
    const ReleaseList big =
        parseReleases(answerJson({releaseJson(std::string(1000, 'y'), "", many)}), "", 150);
    ASSERT_EQ(big.releases.size(), 1u);
    EXPECT_EQ(big.releases[0].title.size(), kMaxNameBytes);
    EXPECT_EQ(big.releases[0].trackTitles.size(), 99u);
    EXPECT_EQ(big.releases[0].trackTitles[0].size(), kMaxNameBytes);
}

// Limits short enough for a test run. The total is above the idle limit, so a silent server can
// run into the idle limit first, while one that keeps sending has to be stopped in another way.
HttpLimits quickLimits() {
    HttpLimits limits;
    limits.connectTimeoutMs = 1000;
    limits.idleTimeoutMs = 1000;
    limits.totalTimeoutMs = 1500;
    return limits;
}

// The server's port is read here, so the server must already be running. The interval is zero to
// keep tests that make several requests from waiting between them; the interval test sets its own.
MusicBrainzSettings loopback(const FakeCddbServer& server) {
    MusicBrainzSettings settings;
    settings.server = "http://127.0.0.1:" + std::to_string(server.port());
    settings.interval = std::chrono::milliseconds(0);
    return settings;
}

TEST(MusicBrainzServer, AsksForTheDiscIdWithItsUserAgent) {
    const DiscRecord disc = threeTrackDisc();
    const std::string id = musicBrainzDiscId(disc);
    // The handler refers to the id by reference and is called while the request is running, so the
    // id has to be declared before the server and outlive it.
    FakeCddbServer server([&](const std::string&) {
        return httpJson(200, answerJson({releaseJson("Album", "1999", {"1", "2", "3"}, id)}));
    });
    const MusicBrainzAnswer answer = fetchReleases(disc, loopback(server), quickLimits(), {});
    ASSERT_EQ(answer.outcome, Outcome::Found) << answer.note;
    EXPECT_EQ(answer.releases.at(0).year, "1999");
    ASSERT_EQ(server.requests().size(), 1u);
    // The whole request line is compared: the id goes in the path, and the query asks for
    // recordings and artist credits, which the fallback titles and the joined artist are read
    // from.
    EXPECT_EQ(server.requests()[0], "GET /ws/2/discid/" + id +
                                        "?inc=recordings+artist-credits&cdstubs=no&fmt=json "
                                        "HTTP/1.1");
    // The leading line break ties the match to the start of a header line, so the same words
    // inside another header's value would not pass.
    EXPECT_NE(server.requestHeads()[0].find("\r\nUser-Agent: Tavrel/1.0.0 ( "), std::string::npos)
        << server.requestHeads()[0];
}

TEST(MusicBrainzServer, MissesAndFailuresAreTold) {
    FakeReply silent;
    silent.silent = true;
    FakeReply endless;
    // The reply gives no length, so its end can't be known in advance, and the spaces after the
    // opened list are valid JSON filler. A client that waited for the end of the body would not
    // return.
    endless.bytes = "HTTP/1.1 200 OK\r\n\r\n{\"releases\":[";
    endless.repeat = std::string(4096, ' ');
    endless.repeatBytes = SIZE_MAX;
    // A 404 is an answer, meaning the disc is unknown, and so is a list in which no medium fits:
    // both are NoEntry. A server error, unreadable text or a timeout is Failed, because nothing
    // was learned about the disc.
    const struct {
        const char* name;
        FakeReply reply;
        Outcome outcome;
        const char* note;
    } cases[] = {
        {"404", httpJson(404, "{\"error\":\"Not found\"}"), Outcome::NoEntry, "no release"},
        {"503", httpJson(503, "<html>busy</html>"), Outcome::Failed, "HTTP 503"},
        {"HTML", httpJson(200, "<html>busy</html>"), Outcome::Failed, "not JSON"},
        {"no fitting medium", httpJson(200, answerJson({releaseJson("A", "", {"1"})})),
         Outcome::NoEntry, "names no release"},
        {"silence", silent, Outcome::Failed, "no answer in time"},
        {"endless", endless, Outcome::Failed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server, so an endless or silent connection can't hold up the case
        // after it.
        FakeCddbServer server([&](const std::string&) { return c.reply; });
        const auto start = std::chrono::steady_clock::now();
        const MusicBrainzAnswer answer =
            fetchReleases(threeTrackDisc(), loopback(server), quickLimits(), {});
        EXPECT_EQ(answer.outcome, c.outcome);
        EXPECT_NE(answer.note.find(c.note), std::string::npos) << answer.note;
        // The endless case names no text to look for, so this is the check that some reason is
        // given there.
        EXPECT_FALSE(answer.note.empty());
        // The bound is the total limit of 1500 ms plus a second for starting and stopping, and is
        // what shows that the endless reply was cut off.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    }
    // HTTPS is there: against a server that does not speak TLS the handshake waits.
    FakeCddbServer plain([](const std::string&) { return httpJson(200, "{}"); });
    MusicBrainzSettings tls = loopback(plain);
    tls.server.replace(0, 4, "https");
    HttpLimits brief = quickLimits();
    // The total is set below the idle limit of 1000 ms, so the stalled handshake ends after about
    // 300 ms and the test stays short.
    brief.totalTimeoutMs = 300;
    const MusicBrainzAnswer handshake = fetchReleases(threeTrackDisc(), tls, brief, {});
    EXPECT_EQ(handshake.outcome, Outcome::Failed);
    EXPECT_NE(handshake.note.find("no answer in time"), std::string::npos) << handshake.note;

    // NotAsked means that the address was refused before any connection. The first has a scheme
    // other than HTTP or HTTPS; the second holds a line break, which would end the request's line
    // early and turn the rest into a header.
    MusicBrainzSettings bad;
    bad.server = "ftp://example.org";
    EXPECT_EQ(fetchReleases(threeTrackDisc(), bad, quickLimits(), {}).outcome, Outcome::NotAsked);
    bad.server = "https://example.org/\r\nX: y";
    EXPECT_EQ(fetchReleases(threeTrackDisc(), bad, quickLimits(), {}).outcome, Outcome::NotAsked);
}

TEST(MusicBrainzServer, WaitsItsIntervalBetweenRequests) {
    std::vector<std::chrono::steady_clock::time_point> times;
    // The time is taken as the server handles a request, so the gap measured is the one the
    // service would see, not the time between the calls. The 404 makes each call a plain miss,
    // which still has to count for the interval.
    FakeCddbServer server([&](const std::string&) {
        times.push_back(std::chrono::steady_clock::now());
        return httpJson(404, "{}");
    });
    MusicBrainzSettings settings = loopback(server);
    settings.interval = std::chrono::milliseconds(300);
    // The answers are dropped since just the times matter. Two requests give one gap, which must
    // be at least the 300 ms set above.
    for (int i = 0; i < 2; ++i) fetchReleases(threeTrackDisc(), settings, quickLimits(), {});
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(times[1] - times[0], std::chrono::milliseconds(300));
}

// The server's reply to a read: a status line, the fields of the entry and a lone "." as the end
// mark. DTITLE holds the artist and the album with " / " between them, and TTITLE counts from 0.
std::vector<std::string> cddbEntry() {
    return {"210 rock 1802d003 CD database entry follows",
            "# Revision: 1",
            "DTITLE=Cddb Band / Cddb Album",
            "TTITLE0=C1",
            "TTITLE1=C2",
            "TTITLE2=C3",
            "."};
}

// The order in the settings decides who is asked first, and the search stops at the first server
// that knows the disc. A miss or an unreadable answer moves on to the next, and with none left the
// disc keeps the names it had.
TEST(TitleLookup, ServersAreAskedInTheirOrderUntilOneKnowsTheDisc) {
    const std::string id = musicBrainzDiscId(threeTrackDisc());
    const struct {
        const char* name;
        std::vector<NameServer> order;
        FakeReply musicBrainz;
        TitleSource source;
        const char* artist;
        // A CDDB lookup takes two requests, a query for matches and a read of the entry, so the
        // count is 2 when it was asked and 0 when it was not.
        size_t cddbRequests;
    } cases[] = {
        {"MusicBrainz first",
         {NameServer::MusicBrainz, NameServer::Cddb},
         httpJson(200, answerJson({releaseJson("MB", "", {"M1", "M2", "M3"}, id),
                                   releaseJson("MB2", "", {"N1", "N2", "N3"}, id)})),
         TitleSource::MusicBrainz,
         "Band & Friends",
         0},
        {"MusicBrainz has nothing",
         {NameServer::MusicBrainz, NameServer::Cddb},
         httpJson(404, "{}"),
         TitleSource::Server,
         "Cddb Band",
         2},
        {"MusicBrainz sends garbage, CDDB off",
         {NameServer::MusicBrainz},
         httpJson(200, "{\"releases\": [{\"title\": "),
         TitleSource::Defaults,
         "Known",
         0},
        {"CDDB first",
         {NameServer::Cddb, NameServer::MusicBrainz},
         {},
         TitleSource::Server,
         "Cddb Band",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder;
        // The query is answered with one exact match, so the client has no choice to make and goes
        // on to read it. Any request that is not a query gets the entry.
        FakeCddbServer cddb([](const std::string& request) {
            if (request.find("cddb+query") != std::string::npos)
                return httpOk({"200 rock 1802d003 Cddb Band / Cddb Album"});
            return httpOk(cddbEntry());
        });
        FakeCddbServer musicBrainz([&](const std::string&) { return c.musicBrainz; });
        TitleSources sources;
        // The local names also live in the temporary folder, so a lookup can neither find nor
        // change entries outside the test.
        sources.localRoot = folder.path() + "LocalCDDB/";
        sources.cdPlayerFile = folder.file("Cdplayer.ini");
        sources.servers = c.order;
        sources.cddb = {"127.0.0.1", cddb.port(), "me@example.org", {}};
        sources.musicBrainz = loopback(musicBrainz);
        sources.limits = quickLimits();
        DiscRecord disc = threeTrackDisc();
        // A name other than the default shows whether a failed lookup left the disc alone: it must
        // still be "Known" when no server helped.
        disc.artist = "Known";
        const ServerOutcome outcome = QueryServer(disc, sources, {});
        EXPECT_EQ(outcome.source, c.source) << outcome.note;
        EXPECT_EQ(disc.artist, c.artist);
        EXPECT_EQ(cddb.requests().size(), c.cddbRequests);
        // This is the case where the one server asked sent unreadable text: the reason must reach
        // the note, and the track titles must stay at their defaults.
        if (c.source == TitleSource::Defaults) {
            EXPECT_NE(outcome.note.find("not JSON"), std::string::npos) << outcome.note;
            EXPECT_EQ(disc.entries[0].title, "AudioTrack 01");
        }
        // The rest needs the two releases of the MusicBrainz answer, the first of which has been
        // applied to the disc by the lookup.
        if (c.source != TitleSource::MusicBrainz) continue;
        ASSERT_EQ(outcome.releases.size(), 2u);
        EXPECT_EQ(disc.entries[0].title, "M1");
        // Choosing the other release names the disc after it, over the names found before.
        LoadedDisc loaded;
        loaded.releases = outcome.releases;
        // The names from before the lookup are kept apart so that a second choice starts from them
        // and not from the first release, whose names would otherwise stay wherever the new one
        // has none.
        loaded.namesBeforeReleases = threeTrackDisc();
        EXPECT_TRUE(chooseRelease(disc, loaded, 1, sources));
        EXPECT_EQ(disc.title, "MB2");
        EXPECT_EQ(disc.entries[2].title, "N3");
        // Two releases have the indexes 0 and 1, so 2 is one past the end and is refused.
        EXPECT_FALSE(chooseRelease(disc, loaded, 2, sources));
    }
}

TEST(TitleLookup, SourcesComeFromOptionIni) {
    testing::TempFolder folder;
    // A missing key gives the default order, but a key that is present and empty turns every
    // server off. Names match in either case, unknown ones are skipped, and a repeated one counts
    // once. The slash at the end of a server address is removed.
    const struct {
        const char* text;
        std::vector<NameServer> servers;
        const char* musicBrainz;
    } cases[] = {
        {"", {NameServer::Cddb, NameServer::MusicBrainz}, kMusicBrainzServer},
        {"[CD names]\nSources=musicbrainz,CDDB\nMusicBrainz server=http://127.0.0.1:5000/\n",
         {NameServer::MusicBrainz, NameServer::Cddb},
         "http://127.0.0.1:5000"},
        {"[CD names]\nSources=\n", {}, kMusicBrainzServer},
        {"[CD names]\nSources=freedb, MusicBrainz, MusicBrainz\n",
         {NameServer::MusicBrainz},
         kMusicBrainzServer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The same file is written anew for each case, so it has to be read again after this, and
        // no setting of the previous case is left in it.
        testing::writeFile(folder.file("option.ini"), c.text);
        const TitleSources sources = loadTitleSources(base::IniFile(folder.file("option.ini")));
        EXPECT_EQ(sources.servers, c.servers);
        EXPECT_EQ(sources.musicBrainz.server, c.musicBrainz);
        // The CDDB settings remember which file they came from, even when that file is empty.
        EXPECT_EQ(sources.cddb.settingsFile, folder.file("option.ini"));
    }
}

}  // namespace
}  // namespace tavrel::cd
