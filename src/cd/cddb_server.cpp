// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/cddb_server.h"

#include <cctype>
#include <optional>

#include "base/text.h"
#include "cd/outside_text.h"

namespace tavrel::cd {

namespace {

using Outcome = ServerEntry::Outcome;

// The section of the settings file that loadCddbServerSettings reads.
constexpr const char* kSection = "CDDB";
// An xmcd entry of 99 tracks has some 250 lines of at most 80 characters.
constexpr size_t kMaxLineBytes = 4096;
// Together with kMaxLineBytes this bounds what splitLines will store from a server's answer.
constexpr size_t kMaxLines = 10000;

// Query values: letters, digits and "-._~" as they are, a space as "+", the rest as %XX.
std::string formEncoded(std::string_view text) {
    std::string out;
    for (char c : text) {
        // isalnum needs a non-negative value, and %02X must see one byte: "é" in UTF-8 becomes
        // %C3%A9, not a sign-extended number.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~')
            out.push_back(c);
        else if (c == ' ')
            out.push_back('+');
        else
            out += base::formatText("%%%02X", byte);
    }
    return out;
}

// Takes the three leading digits, so "210 OK" gives 210. A shorter line or one starting otherwise
// gives 0, which no caller accepts as a success.
int replyCode(const std::string& line) {
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) ||
        !std::isdigit(static_cast<unsigned char>(line[2])))
        return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// x1x answers are lists that end with a line holding only ".".
bool isListCode(int code) { return code / 10 % 10 == 1; }

// The server may keep the connection open after the answer.
bool cddbAnswerComplete(std::string_view body) {
    const size_t end = body.find('\n');
    // The code decides how the answer ends, so nothing can be said until the first line is whole.
    if (end == std::string_view::npos) return false;
    // A 200 answer is done after its first line. For 210, 210 / 10 % 10 is 1, so reading goes on
    // until the closing "." line.
    if (!isListCode(replyCode(std::string(body.substr(0, end))))) return true;
    return body.ends_with("\n.\n") || body.ends_with("\n.\r\n");
}

// The body's lines, carriage returns and line feeds removed; false when a line or their number
// is beyond any CDDB answer.
bool splitLines(const std::string& body, std::vector<std::string>& lines, std::string& problem) {
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        // A last line without a line feed still counts as a line.
        if (end == std::string::npos) end = body.size();
        std::string line = body.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxLineBytes) {
            problem = base::formatText("a line longer than %zu bytes", kMaxLineBytes);
            return false;
        }
        if (lines.size() == kMaxLines) {
            problem = "too many lines in the answer";
            return false;
        }
        lines.push_back(std::move(line));
        // Stepping past the line feed means a final one adds no empty line: "210 x\r\n.\r\n" gives
        // "210 x" and ".". fetchServerEntry relies on this when it looks for "." at the back.
        start = end + 1;
    }
    return true;
}

// The outcome of one command: ok with lines, or not ok with the error. Lines gathered before
// splitLines gave up may remain when ok is false.
struct CddbReply {
    bool ok = false;
    std::vector<std::string> lines;
    std::string error;
};

// A category or disc id goes back into a request; only a plain word is taken.
bool isPlainWord(const std::string& word, size_t maxLength) {
    // An empty word is refused too, since it would leave a gap in the "cddb read" command.
    if (word.empty() || word.size() > maxLength) return false;
    for (char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

struct Match {
    std::string category;
    std::string discId;
};

// "categ discid dtitle" of a 200 line (after its code) or of a list line.
std::optional<Match> matchOf(const std::string& text) {
    // "Rock 940a070c Artist / Title" gives category "rock" and id "940a070c"; the title is
    // dropped. Without a second space, the rest of the text is taken as the id.
    const size_t first = text.find(' ');
    if (first == std::string::npos) return std::nullopt;
    const size_t second = text.find(' ', first + 1);
    Match match{text.substr(0, first),
                text.substr(first + 1,
                            second == std::string::npos ? std::string::npos : second - first - 1)};
    for (char& c : match.category)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The id must be exactly eight letters or digits, and the category one to 32; anything else
    // counts as no match.
    if (!isPlainWord(match.category, 32) || match.discId.size() != 8 ||
        !isPlainWord(match.discId, 8))
        return std::nullopt;
    return match;
}

}  // namespace

CddbServerSettings loadCddbServerSettings(const base::IniFile& file) {
    CddbServerSettings settings;
    settings.host = file.readString(kSection, "Server", settings.host);
    const int port = file.readInt(kSection, "Port", settings.port);
    // A port outside 1 to 65535 is ignored, and the default from CddbServerSettings stays.
    if (port > 0 && port < 65536) settings.port = port;
    settings.email = file.readString(kSection, "E-mail");
    settings.settingsFile = file.path();
    return settings;
}

std::string serverDisabledText(const std::string& settingsFile) {
    return "The CDDB server is not asked: it wants your e-mail address. Set it as \"E-mail=\" "
           "in section [CDDB] of " +
           settingsFile + " (\"Server=\" and \"Port=\" choose another server)";
}

ServerEntry fetchServerEntry(const DiscRecord& disc, const CddbServerSettings& settings,
                             const HttpLimits& limits, const CancelCheck& cancelled) {
    ServerEntry result;
    // The three checks up to the host name come before any request, so NotAsked means that nothing
    // was sent.
    if (settings.email.empty()) {
        result.outcome = Outcome::NotAsked;
        result.note = serverDisabledText(settings.settingsFile);
        return result;
    }
    const size_t at = settings.email.find('@');
    // Both sides of the first "@" must have text, because they are sent as separate words. In
    // "a@", at is 1 and at + 1 equals the size, so it is refused.
    if (at == std::string::npos || at == 0 || at + 1 == settings.email.size()) {
        result.outcome = Outcome::NotAsked;
        result.note = kInvalidEmailText;
        return result;
    }
    // The name goes into the request's Host line as it is.
    if (settings.host.empty() ||
        settings.host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                        "0123456789.-") != std::string::npos) {
        result.outcome = Outcome::NotAsked;
        result.note = "The CDDB server name \"" + cleanOutsideText(settings.host, 80) +
                      "\" in option.ini is no host name";
        return result;
    }
    // Four words: user, host, program and version. The joining "+" signs are added after encoding,
    // as formEncoded would turn them into %2B.
    const std::string hello = formEncoded(settings.email.substr(0, at)) + "+" +
                              formEncoded(settings.email.substr(at + 1)) + "+tavrel+1.0";
    // Sends one command and reduces the transport, HTTP status and line-splitting errors to one
    // CddbReply. Spaces in the command become "+" in the URL.
    auto ask = [&](const std::string& command) {
        HttpRequest request;
        request.url = "http://" + settings.host + ":" + std::to_string(settings.port) +
                      "/~cddb/cddb.cgi?cmd=" + formEncoded(command) + "&hello=" + hello +
                      "&proto=6";
        request.userAgent = "Tavrel/1.0";
        request.http10 = true;
        const HttpReply http = httpGet(request, limits, cancelled, cddbAnswerComplete);
        CddbReply reply;
        if (!http.ok)
            reply.error = http.error;
        else if (http.status != 200)
            reply.error = base::formatText("the server answered HTTP %d", http.status);
        else
            reply.ok = splitLines(http.body, reply.lines, reply.error);
        return reply;
    };
    auto failed = [&](const std::string& note) {
        result.outcome = Outcome::Failed;
        result.note = "The CDDB server " + settings.host + ": " + note;
        return result;
    };

    // The query lists the disc id, the track count, each track's start and the disc length, in
    // that order. Starts are shifted by kPregapSectors, so a track at sector 0 is sent as
    // kPregapSectors itself.
    std::string query = "cddb query " + disc.discIdText() + " " + std::to_string(disc.trackCount());
    for (int k = 0; k < disc.trackCount(); ++k)
        query +=
            base::formatText(" %d", disc.entries[static_cast<size_t>(k)].start + kPregapSectors);
    query += base::formatText(" %d", disc.discLength);
    CddbReply reply = ask(query);
    if (!reply.ok) return failed(reply.error);
    // Needed before front() is used, here and in the no-entry note below.
    if (reply.lines.empty()) return failed("an empty answer");
    // 200 carries its match on the same line, after the four characters "200 "; 210 and 211 list
    // matches from the second line on, and the first is taken. A list holding just "." gives none.
    const int code = replyCode(reply.lines.front());
    std::optional<Match> match;
    if (code == 200)
        match =
            matchOf(reply.lines.front().substr(std::min<size_t>(4, reply.lines.front().size())));
    else if ((code == 210 || code == 211) && reply.lines.size() > 1 && reply.lines[1] != ".")
        match = matchOf(reply.lines[1]);
    if (!match) {
        result.outcome = Outcome::NoEntry;
        result.note = "The CDDB server " + settings.host + " has no entry for this disc (" +
                      cleanOutsideText(reply.lines.front(), 80) + ")";
        return result;
    }

    // An inexact match is read under its own id.
    reply = ask("cddb read " + match->category + " " + match->discId);
    if (!reply.ok) return failed(reply.error);
    // The closing "." shows that the entry arrived whole; a list cut off before it is not used.
    if (reply.lines.empty() || replyCode(reply.lines.front()) != 210 || reply.lines.back() != ".") {
        result.outcome = Outcome::NoEntry;
        result.note = "The CDDB server " + settings.host + " could not read the entry (" +
                      (reply.lines.empty() ? std::string() : cleanOutsideText(reply.lines[0], 80)) +
                      ")";
        return result;
    }
    std::string entry;
    // Skips the status line at the front and the "." at the back: of three lines, just index 1 is
    // kept. Line ends become plain line feeds.
    for (size_t i = 1; i + 1 < reply.lines.size(); ++i) entry += reply.lines[i] + "\n";
    result.outcome = Outcome::Found;
    result.category = match->category;
    // Converted after joining, so the encoding is judged on the whole entry and not line by line.
    result.entry = utf8FromUtf8OrLatin1(entry);
    return result;
}

}  // namespace tavrel::cd
