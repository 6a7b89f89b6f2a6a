// SPDX-License-Identifier: GPL-3.0-or-later
// The CDDB client against a loopback server of the test's own: matches, reads, character sets,
// and servers that misbehave. No traffic leaves 127.0.0.1.
#include "cd/cddb_server.h"

#include <gtest/gtest.h>

#include <chrono>

#include "cd/cd_player_file.h"
#include "cd/disc_loader.h"
#include "cd/local_cddb.h"
#include "cd/title_lookup.h"
#include "disc_fixtures.h"
#include "support/cd_image.h"
#include "support/fake_cddb_server.h"
#include "support/temp_folder.h"

namespace tavrel::cd {
namespace {

using testing::FakeCddbServer;
using testing::FakeReply;
using testing::httpOk;
using Outcome = ServerEntry::Outcome;

// Runs the CDDB client against scripted loopback replies and checks the outcome, the note for the
// user and the requests the server received. A look-up has two steps: a query names the disc by
// id, offsets and length, and a read then fetches the entry under the category and id the query
// returned. This helper builds the read answer, which starts with a 210 line and must end with a
// single dot. The later tests go one level up, where the server's entry is stored in the local
// database and the CD player file, and where CD-Text fills gaps. Short time limits keep
// misbehaving servers from holding up the run.
std::vector<std::string> entryLines(const std::string& discId, const std::string& artist) {
    return {"210 rock " + discId + " CD database entry follows (until terminating `.')",
            "# xmcd",
            "#",
            "# Track frame offsets:",
            "#\t150",
            "#\t18150",
            "#\t36150",
            "#",
            "# Disc length: 722 seconds",
            "#",
            "# Revision: 2",
            "#",
            "DISCID=" + discId,
            "DTITLE=" + artist + " / Album",
            "DYEAR=1984",
            "DGENRE=Rock",
            "TTITLE0=One",
            "TTITLE1=Two",
            "TTITLE2=Three",
            "EXTD=",
            "EXTT0=",
            "EXTT1=",
            "EXTT2=",
            "PLAYORDER=",
            "."};
}

// Tells the two steps apart by the command in the request line, where "+" stands for a space. The
// handlers treat a request that is not a query as the read.
bool isQuery(const std::string& request) {
    return request.find("cmd=cddb+query+") != std::string::npos;
}

// The upper bounds in the timing tests depend on these values: 2500 ms leaves 1000 ms beyond the
// total limit, and 290 ms lies just below the idle limit. Change them together.
HttpLimits quickLimits() {
    HttpLimits limits;
    limits.connectTimeoutMs = 1000;
    limits.idleTimeoutMs = 300;
    limits.totalTimeoutMs = 1500;
    return limits;
}

// Files in folder, the server on 127.0.0.1:port.
TitleSources loopbackSources(const testing::TempFolder& folder, int port) {
    TitleSources sources;
    sources.localRoot = folder.path() + "LocalCDDB/";
    sources.cdPlayerFile = folder.file("Cdplayer.ini");
    sources.servers = {NameServer::Cddb};
    // The last field is the settings file that the notes name when the e-mail address is missing.
    sources.cddb = {"127.0.0.1", port, "me@example.org", "option.ini"};
    sources.limits = quickLimits();
    return sources;
}

// gtest builds a new fixture for each test, so changed settings or a changed disc do not carry
// over into the next one.
struct ServerFixture : ::testing::Test {
    CddbServerSettings settings;
    DiscRecord disc = threeTrackDisc();

    // Overwrites host, port and e-mail on each call. Tests that need other values there must call
    // fetchServerEntry themselves, or their settings would be lost.
    ServerEntry fetch(FakeCddbServer& server, const CancelCheck& cancelled = {}) {
        settings.host = "127.0.0.1";
        settings.port = server.port();
        settings.email = "me@example.org";
        return fetchServerEntry(disc, settings, quickLimits(), cancelled);
    }
};

TEST_F(ServerFixture, ExactMatchIsQueriedAndRead) {
    FakeCddbServer server([](const std::string& request) {
        if (isQuery(request)) return httpOk({"200 rock 1802d003 Band / Album"});
        return httpOk(entryLines("1802d003", "Band"));
    });
    const ServerEntry entry = fetch(server);
    ASSERT_EQ(entry.outcome, Outcome::Found) << entry.note;
    EXPECT_EQ(entry.category, "rock");
    EXPECT_NE(entry.entry.find("DTITLE=Band / Album\n"), std::string::npos);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // After the command come the disc id, the track count, the three offsets and the length in
    // seconds. The e-mail address is split at its "@" into the user and host words of the hello
    // field.
    EXPECT_EQ(requests[0],
              "GET /~cddb/cddb.cgi?cmd=cddb+query+1802d003+3+150+18150+36150+722"
              "&hello=me+example.org+tavrel+1.0&proto=6 HTTP/1.0");
    EXPECT_EQ(requests[1],
              "GET /~cddb/cddb.cgi?cmd=cddb+read+rock+1802d003"
              "&hello=me+example.org+tavrel+1.0&proto=6 HTTP/1.0");
}

TEST_F(ServerFixture, AHostNameIsLookedUp) {
    FakeCddbServer server([](const std::string&) { return httpOk({"202 No match found"}); });
    // Set directly because fetch() would put the numeric address back, and that needs no name
    // look-up.
    settings = CddbServerSettings{"localhost", server.port(), "me@example.org", {}};
    const ServerEntry entry = fetchServerEntry(disc, settings, quickLimits(), {});
    EXPECT_EQ(entry.outcome, Outcome::NoEntry) << entry.note;
    EXPECT_EQ(server.requests().size(), 1u);
}

// Exact and inexact lists are handled alike. The first match has another id than the disc and the
// second has the disc's own, so a client that preferred its own id, or read under it, would fail
// here.
TEST_F(ServerFixture, ListsTakeTheFirstMatchUnderItsOwnId) {
    for (const char* code : {"210 Found exact matches, list follows (until terminating `.')",
                             "211 Found inexact matches, list follows (until terminating `.')"}) {
        SCOPED_TRACE(code);
        FakeCddbServer server([&](const std::string& request) {
            if (isQuery(request))
                return httpOk(
                    {code, "Jazz 1802d0ff First / One", "rock 1802d003 Second / Two", "."});
            return httpOk(entryLines("1802d0ff", "First"));
        });
        const ServerEntry entry = fetch(server);
        ASSERT_EQ(entry.outcome, Outcome::Found) << entry.note;
        // The server wrote "Jazz"; the category is turned to lower case before it is used in the
        // read request.
        EXPECT_EQ(entry.category, "jazz");
        ASSERT_EQ(server.requests().size(), 2u);
        EXPECT_NE(server.requests()[1].find("cmd=cddb+read+jazz+1802d0ff&"), std::string::npos);
    }
}

// In these cases the HTTP answer arrives whole but gives no usable entry, which is NoEntry and not
// Failed. The request count shows where the client stopped: 1 means the query's answer was refused
// and no read was sent, 2 means the read itself brought nothing. An entry without its closing dot
// counts as incomplete and is dropped, even though its title line arrived.
TEST_F(ServerFixture, NoMatchAndFailedReadsGiveNoEntry) {
    const struct {
        const char* name;
        std::vector<std::string> query, read;
        size_t requests;
    } cases[] = {
        {"no match", {"202 No match found"}, {}, 1},
        {"an error code", {"500 Command syntax error"}, {}, 1},
        {"a category that is no word", {"200 ../etc 1802d003 Band / Album"}, {}, 1},
        {"a short disc id", {"200 rock 18 Band / Album"}, {}, 1},
        {"an empty list", {"211 Found inexact matches", "."}, {}, 1},
        {"read not found",
         {"200 rock 1802d003 Band / Album"},
         {"401 rock 1802d003 No such CD entry"},
         2},
        {"read without its end",
         {"200 rock 1802d003 Band / Album"},
         {"210 rock 1802d003 CD database entry follows", "DTITLE=Band / Album"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCddbServer server([&](const std::string& request) {
            return httpOk(isQuery(request) ? c.query : c.read);
        });
        const ServerEntry entry = fetch(server);
        EXPECT_EQ(entry.outcome, Outcome::NoEntry) << entry.note;
        // The note must say something here too, since it is the explanation that goes with the
        // missing entry.
        EXPECT_FALSE(entry.note.empty());
        EXPECT_EQ(server.requests().size(), c.requests);
    }
}

TEST_F(ServerFixture, Latin1AnswersBecomeUtf8) {
    // The byte 0xf6 cannot occur in UTF-8, so the first name is taken as Latin-1 and converted.
    // The second is valid UTF-8 already and must pass unchanged; converting it again would garble
    // the letter. Both therefore end as the same bytes.
    for (const std::string& artist : {std::string("Bj\xf6rk"), std::string("Bj\xc3\xb6rk")}) {
        FakeCddbServer server([&](const std::string& request) {
            if (isQuery(request)) return httpOk({"200 misc 1802d003 x"});
            return httpOk(entryLines("1802d003", artist));
        });
        const ServerEntry entry = fetch(server);
        ASSERT_EQ(entry.outcome, Outcome::Found) << entry.note;
        EXPECT_NE(entry.entry.find("DTITLE=Bj\xc3\xb6rk / Album\n"), std::string::npos);
    }
}

TEST_F(ServerFixture, HostileServersEndInTime) {
    const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
    FakeReply garbage;
    // The length is given because the text starts with a zero byte and would otherwise be an empty
    // string: 3 bytes, 7 letters and 4 line-end bytes make 14.
    garbage.bytes = std::string("\x00\xff\x13garbage\r\n\r\n", 14);
    FakeReply endlessLine;
    endlessLine.bytes = head + "200 rock ";
    // There is no newline in the repeated part, so a client that waits for the end of the line
    // would collect bytes without end.
    endlessLine.repeat = std::string(4096, 'x');
    endlessLine.repeatBytes = SIZE_MAX;
    FakeReply hundredMegabytes;
    hundredMegabytes.bytes = head + "211 Found inexact matches\r\n";
    hundredMegabytes.repeat = "rock 1802d003 Band / Album\r\n";
    // This reply is finite and full of well-formed matches, yet the client must give up on it
    // rather than pick a match from the part it has read.
    hundredMegabytes.repeatBytes = 100u * 1024 * 1024;
    FakeReply neverEnding = hundredMegabytes;
    neverEnding.repeatBytes = SIZE_MAX;
    // Here each line is empty, so a limit on the length of a line would not stop it; the client
    // has to bound the answer as a whole.
    neverEnding.repeat = std::string(1000, '\n');
    FakeReply slowDrip = httpOk({"200 rock 1802d003 Band / Album"});
    // At 40 ms a byte the 300 ms idle limit does not run out, so the 1500 ms total limit has to
    // end this one.
    slowDrip.dripMs = 40;  // each byte within the idle time-out, the whole far past the total
    FakeReply silent;
    silent.silent = true;
    FakeReply notFound;
    notFound.bytes = "HTTP/1.0 404 Not Found\r\n\r\n";
    FakeReply headerForever;
    headerForever.bytes = "HTTP/1.0 200 OK\r\n";
    // The blank line that ends a header does not come, so the limits must already hold before the
    // body begins.
    headerForever.repeat = "X-Padding: y\r\n";
    headerForever.repeatBytes = SIZE_MAX;
    const struct {
        const char* name;
        FakeReply reply;
    } cases[] = {{"garbage", garbage},         {"an endless line", endlessLine},
                 {"100 MB", hundredMegabytes}, {"a never-ending list", neverEnding},
                 {"a slow drip", slowDrip},    {"silence", silent},
                 {"HTTP 404", notFound},       {"endless header", headerForever}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCddbServer server([&](const std::string&) { return c.reply; });
        const auto start = std::chrono::steady_clock::now();
        const ServerEntry entry = fetch(server);
        const auto spent = std::chrono::steady_clock::now() - start;
        // Failed, unlike NoEntry, means there was no proper answer to judge, so nothing is known
        // about whether the server has the disc.
        EXPECT_EQ(entry.outcome, Outcome::Failed);
        EXPECT_FALSE(entry.note.empty());
        // The total limit of 1500 ms plus 1000 ms for a slow machine.
        EXPECT_LT(spent, std::chrono::milliseconds(2500));
    }
}

TEST_F(ServerFixture, CancelStopsTheWait) {
    FakeReply silent;
    silent.silent = true;
    FakeCddbServer server([&](const std::string&) { return silent; });
    const auto start = std::chrono::steady_clock::now();
    const ServerEntry entry = fetch(server, [&] {
        // The check turns true after 150 ms, while the client is waiting for an answer. It must
        // therefore be polled during the wait and not just between requests.
        return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(150);
    });
    EXPECT_EQ(entry.outcome, Outcome::Failed);
    // Below the idle limit of 300 ms, so a pass shows that the cancel ended the wait and not the
    // time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
}

TEST_F(ServerFixture, WithoutAnEmailAddressTheServerIsNotAsked) {
    FakeCddbServer server([](const std::string&) { return httpOk({"202 No match found"}); });
    // The three cases share one settings object and each has one fault: no address, then an
    // address without a user part, then, with the address valid again, a host name that contains a
    // line break.
    settings = CddbServerSettings{"127.0.0.1", server.port(), "", "/home/me/option.ini"};
    ServerEntry entry = fetchServerEntry(disc, settings, quickLimits(), {});
    EXPECT_EQ(entry.outcome, Outcome::NotAsked);
    // The note names both the key and the file, so the user can see what to fill in and where.
    EXPECT_NE(entry.note.find("E-mail="), std::string::npos);
    EXPECT_NE(entry.note.find("/home/me/option.ini"), std::string::npos) << entry.note;
    settings.email = "@example.org";
    entry = fetchServerEntry(disc, settings, quickLimits(), {});
    EXPECT_EQ(entry.outcome, Outcome::NotAsked);
    EXPECT_EQ(entry.note, "Invalid e-mail address");
    settings.email = "me@example.org";
    settings.host = "127.0.0.1\r\nX-Injected: yes";
    entry = fetchServerEntry(disc, settings, quickLimits(), {});
    EXPECT_EQ(entry.outcome, Outcome::NotAsked);
    EXPECT_NE(entry.note.find("no host name"), std::string::npos) << entry.note;
    // Checked at the end for all three cases: the settings are judged before a connection is made.
    EXPECT_TRUE(server.requests().empty());
}

TEST(CddbSettings, ReadFromOptionIni) {
    testing::TempFolder folder;
    const base::IniFile none(folder.file("none.ini"));
    // A missing file is no error; host and port then take their defaults.
    EXPECT_EQ(loadCddbServerSettings(none).host, "gnudb.gnudb.org");
    EXPECT_EQ(loadCddbServerSettings(none).port, 80);
    testing::writeFile(folder.file("option.ini"),
                       "[CDDB]\r\nServer=cddb.example.org\r\nPort=8880\r\nE-mail=a@b.c\r\n");
    const CddbServerSettings settings =
        loadCddbServerSettings(base::IniFile(folder.file("option.ini")));
    EXPECT_EQ(settings.host, "cddb.example.org");
    EXPECT_EQ(settings.port, 8880);
    EXPECT_EQ(settings.email, "a@b.c");
}

TEST(TitleLookup, TheServersEntryIsStoredAndWrittenToTheCdPlayerFile) {
    testing::TempFolder folder;
    FakeCddbServer server([](const std::string& request) {
        if (isQuery(request)) return httpOk({"200 jazz 1802d003 Band / Album"});
        return httpOk(entryLines("1802d003", "Band"));
    });
    const TitleSources sources = loopbackSources(folder, server.port());
    DiscRecord disc = threeTrackDisc();
    // With neither a local database nor a CD player file there are just the defaults, although the
    // server is already running: this look-up does not ask it, QueryServer does.
    EXPECT_EQ(LookUpTitles(disc, sources), TitleSource::Defaults);
    const ServerOutcome outcome = QueryServer(disc, sources, {});
    ASSERT_EQ(outcome.source, TitleSource::Server) << outcome.note;
    EXPECT_EQ(disc.artist, "Band");
    EXPECT_EQ(disc.entries[2].title, "Three");
    EXPECT_EQ(disc.year, "1984");
    // The read answer's first line says rock, but the category of the query's match counts, and
    // that was jazz.
    EXPECT_EQ(disc.categoryIndex, 5);
    // 8 is Jazz in the ID3 genre list, so the genre follows the category and not the entry's
    // DGENRE=Rock.
    EXPECT_EQ(disc.genreCode, 8);

    // The next look-up finds it locally, and also in the CD player file.
    DiscRecord again = threeTrackDisc();
    // Both places hold the disc by now, which shows that the local database is asked first.
    EXPECT_EQ(LookUpTitles(again, sources), TitleSource::LocalDatabase);
    EXPECT_EQ(again.entries[1].title, "Two");
    DiscRecord fromPlayer = threeTrackDisc();
    ASSERT_TRUE(ReadCdPlayerFile(sources.cdPlayerFile, fromPlayer));
    EXPECT_EQ(fromPlayer.title, "Album");
}

TEST(TitleLookup, AFailingServerKeepsTheTextsFoundSoFar) {
    testing::TempFolder folder;
    FakeReply garbage;
    garbage.bytes = "nonsense\r\n";
    FakeCddbServer server([&](const std::string&) { return garbage; });
    const TitleSources sources = loopbackSources(folder, server.port());
    DiscRecord disc = threeTrackDisc();
    disc.artist = "Known";
    // Gives the look-up something to find, so that there are texts the failed query could spoil.
    WriteCdPlayerFile(sources.cdPlayerFile, disc);
    EXPECT_EQ(LookUpTitles(disc, sources), TitleSource::CdPlayerFile);
    const ServerOutcome outcome = QueryServer(disc, sources, {});
    EXPECT_FALSE(outcome.answered());
    EXPECT_NE(outcome.note.find("not an HTTP answer"), std::string::npos) << outcome.note;
    // A failed query must leave the record as it was, because the caller goes on with these texts.
    EXPECT_EQ(disc.artist, "Known");
}

TEST(TitleLookup, CdTextFillsWhatTheDatabasesLeft) {
    DiscRecord disc = threeTrackDisc();
    disc.entries[0].title = "From CDDB";
    // The escape character is dropped from the artist. The empty album title is no text, so the
    // placeholder stays, and with two titles for three tracks the last keeps its default. "Disc
    // one" does not replace the title that is already there.
    CdText text{"Band\x1b", "", {"Disc one", "Disc two"}};
    EXPECT_TRUE(applyCdText(disc, text));
    EXPECT_EQ(disc.artist, "Band");
    EXPECT_EQ(disc.title, "no title");
    EXPECT_EQ(disc.entries[0].title, "From CDDB");
    EXPECT_EQ(disc.entries[1].title, "Disc two");
    EXPECT_EQ(disc.entries[2].title, "AudioTrack 03");
}

TEST(TitleLookup, TheCdPlayerFileKeepsTheNamesCdTextGave) {
    testing::TempFolder folder;
    const testing::CdImage image =
        testing::writeCdImage(folder.path(), "disc", {{300, false, "Intro"}}, {"Band", "Live"});
    std::string error;
    std::unique_ptr<CdDisc> cd = CdDisc::open(image.cue, &error);
    ASSERT_TRUE(cd) << error;
    TitleSources sources = loopbackSources(folder, 0);
    // Without a server in the list none is asked, so port 0 does no harm and CD-Text is the source
    // left for the names.
    sources.servers.clear();
    DiscRecord disc;
    const LoadedDisc loaded = LoadDisc(*cd, disc, sources, {});
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.source, TitleSource::CdText);

    // A new record, so the names below can come from nowhere but the CD player file. The order
    // matters: the id is computed from the table of contents, the texts are set to defaults, and
    // the id then selects the section to read.
    DiscRecord again;
    ASSERT_TRUE(cd->readToc(again, &error)) << error;
    ComputeDiscId(again);
    ResetDiscTexts(again);
    ASSERT_TRUE(ReadCdPlayerFile(sources.cdPlayerFile, again));
    EXPECT_EQ(again.artist, "Band");
    EXPECT_EQ(again.title, "Live");
    EXPECT_EQ(again.entries[0].title, "Intro");
}

}  // namespace
}  // namespace tavrel::cd
