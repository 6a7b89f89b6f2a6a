// SPDX-License-Identifier: GPL-3.0-or-later
#include "cd/cd_drive.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <sys/stat.h>

#include <cctype>
#include <mutex>

#include "base/text.h"

namespace tavrel::cd {

namespace {

// libcdio reports through one process-wide log handler; its last warning or error becomes
// part of our message instead of going to stderr.
thread_local std::string t_lastLibraryMessage;
// Paranoia's callback has no user pointer; reads happen on the calling thread only.
thread_local bool t_readError = false;

// Copies the text, since the string object outlives the library's buffer. Being thread-local, it
// holds what was logged on the thread that made the libcdio call.
void keepLibraryMessage(cdio_log_level_t level, const char message[]) {
    if (level >= CDIO_LOG_WARN && message) t_lastLibraryMessage = message;
}

// Both listDrives and CdDisc::open call this, so either may come first, on any thread; call_once
// installs the handler a single time.
void installLogHandler() {
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(keepLibraryMessage); });
}

// Runs inside cdio_paranoia_read_limited. readSector clears the flag before that call and looks at
// it afterwards.
void noteParanoiaEvent(long, paranoia_cb_mode_t mode) {
    if (mode == PARANOIA_CB_READERR) t_readError = true;
}

// Accepts any spelling of the extension, ".Cue" as well as ".CUE". The cast to unsigned char
// matters: tolower is undefined for negative char values, which UTF-8 bytes can give.
bool isImagePath(const std::string& path) {
    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return base::endsWith(lower, ".cue");
}

// stat follows links, so a link to a regular file counts, while a folder does not.
bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The BIN libcdio opens for a CUE: ".CUE" becomes ".BIN", any other spelling ".bin".
std::string binBeside(const std::string& cue) {
    // Needs a path of at least three characters; open calls this after isImagePath has found the
    // ".cue" ending. "DISC.CUE" gives "DISC.BIN", "Disc.Cue" gives "Disc.bin".
    const bool upper = cue.compare(cue.size() - 3, 3, "CUE") == 0;
    return cue.substr(0, cue.size() - 3) + (upper ? "BIN" : "bin");
}

// Building a std::string from a null pointer is undefined, and libcdio returns null for a CD-Text
// field the disc lacks.
std::string textOrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

// Owns the three library objects. open sets cdio; drive and paranoia stay null until the first
// startReading.
struct CdDisc::Handles {
    CdIo_t* cdio = nullptr;
    cdrom_drive_t* drive = nullptr;
    cdrom_paranoia_t* paranoia = nullptr;
    bool image = false;

    // Releases in the reverse order of creation: paranoia reads through drive, and drive reads
    // through cdio.
    ~Handles() {
        if (paranoia) cdio_paranoia_free(paranoia);
        // The drive object would close the CdIo handle too; we own that one ourselves.
        if (drive) cdio_cddap_close_no_free_cdio(drive);
        if (cdio) cdio_destroy(cdio);
    }
};

std::vector<DriveInfo> listDrives() {
    installLogHandler();
    std::vector<DriveInfo> drives;
    char** devices = cdio_get_devices(DRIVER_DEVICE);
    if (!devices) return drives;
    for (char** device = devices; *device; ++device) {
        // Both fields start as the device path, so a drive that cannot be opened or identified is
        // still listed, under its path.
        DriveInfo info{*device, *device};
        if (CdIo_t* cdio = cdio_open(*device, DRIVER_UNKNOWN)) {
            cdio_hwinfo_t hardware{};
            if (cdio_get_hwinfo(cdio, &hardware)) {
                std::string text = std::string(hardware.psz_vendor) + " " + hardware.psz_model;
                info.description = text + " (" + *device + ")";
            }
            cdio_destroy(cdio);
        }
        drives.push_back(std::move(info));
    }
    // The list can go now, because each DriveInfo holds its own copy of the path.
    cdio_free_device_list(devices);
    return drives;
}

CdDisc::CdDisc(std::string source, std::unique_ptr<Handles> handles)
    : m_source(std::move(source)), m_handles(std::move(handles)) {}

// Defined here, where Handles is a complete type; unique_ptr could not delete it from the header.
CdDisc::~CdDisc() = default;

std::unique_ptr<CdDisc> CdDisc::open(const std::string& source, std::string* error) {
    installLogHandler();
    auto fail = [&](const std::string& text) -> std::unique_ptr<CdDisc> {
        if (error) *error = text;
        return nullptr;
    };
    // Held by unique_ptr from the start, so each failing return below releases whatever was
    // opened.
    auto handles = std::make_unique<Handles>();
    handles->image = isImagePath(source);
    if (handles->image) {
        // Checked before libcdio is asked, so that the message can name the missing file.
        if (!fileExists(source)) return fail("The image " + source + " does not exist");
        if (!fileExists(binBeside(source)))
            return fail("The image " + source + " has no BIN file " + binBeside(source) +
                        " (the BIN must have the CUE's name)");
    }
    // Drops text left by earlier calls, so a message appended below belongs to this open.
    t_lastLibraryMessage.clear();
    handles->cdio = cdio_open(source.c_str(), DRIVER_UNKNOWN);
    if (!handles->cdio) {
        std::string text = "Could not open the CD drive or image " + source;
        if (!t_lastLibraryMessage.empty()) text += ": " + t_lastLibraryMessage;
        return fail(text);
    }
    // The constructor is private, out of make_unique's reach.
    return std::unique_ptr<CdDisc>(new CdDisc(source, std::move(handles)));
}

bool CdDisc::readToc(DiscRecord& disc, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = m_source + ": " + text;
        // A failure leaves no half-filled list, even when the entries were complete and just
        // failed the order check.
        disc.entries.clear();
        return false;
    };
    CdIo_t* cdio = m_handles->cdio;
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        return fail("no disc, or a disc without tracks");
    if (count > kMaxTracks) return fail("more than 99 tracks");
    disc.entries.clear();
    for (track_t t = first; t < first + count; ++t) {
        TrackEntry entry;
        entry.number = t;
        // A track without a valid address gets a negative number here, which the check after the
        // loop turns into an error.
        entry.start = cdio_get_track_lsn(cdio, t);
        if (cdio_get_track_format(cdio, t) != TRACK_FORMAT_AUDIO) entry.flags |= kDataTrackFlag;
        disc.entries.push_back(entry);
    }
    // The lead-out goes last, so that each track, the final one too, ends where the next entry
    // starts.
    TrackEntry leadOut;
    leadOut.number = kLeadOutNumber;
    leadOut.start = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    disc.entries.push_back(leadOut);
    // Starts must be non-negative and strictly rising. With starts 0, 15000 and a lead-out at
    // 15000, the second track would have no sectors, and the message names track 2.
    for (size_t i = 0; i + 1 < disc.entries.size(); ++i)
        if (disc.entries[i].start < 0 || disc.entries[i + 1].start <= disc.entries[i].start)
            return fail(
                base::formatText("a damaged table of contents (track %d)", disc.entries[i].number));
    return true;
}

CdText CdDisc::cdText() const {
    CdText text;
    cdtext_t* cdtext = cdio_get_cdtext(m_handles->cdio);
    if (!cdtext) return text;
    // Track number 0 asks for the fields of the whole disc.
    text.artist = textOrEmpty(cdtext_get_const(cdtext, CDTEXT_FIELD_PERFORMER, 0));
    text.title = textOrEmpty(cdtext_get_const(cdtext, CDTEXT_FIELD_TITLE, 0));
    const track_t first = cdio_get_first_track_num(m_handles->cdio);
    const track_t count = cdio_get_num_tracks(m_handles->cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK) return text;
    for (track_t t = first; t < first + count && t <= kMaxTracks; ++t)
        text.trackTitles.push_back(textOrEmpty(cdtext_get_const(cdtext, CDTEXT_FIELD_TITLE, t)));
    return text;
}

bool CdDisc::startReading(int first, int last, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = m_source + ": " + text;
        return false;
    };
    Handles& h = *m_handles;
    // The drive is opened on the first call and kept, so a later range just moves the reading
    // position.
    if (!h.drive) {
        t_lastLibraryMessage.clear();
        h.drive = cdio_cddap_identify_cdio(h.cdio, CDDA_MESSAGE_FORGETIT, nullptr);
        if (!h.drive || cdio_cddap_open(h.drive) != 0) {
            if (h.drive) cdio_cddap_close_no_free_cdio(h.drive);
            // Cleared after closing, so the destructor does not close it again and a later call
            // can retry.
            h.drive = nullptr;
            return fail("cannot read audio" +
                        (t_lastLibraryMessage.empty() ? "" : ": " + t_lastLibraryMessage));
        }
        h.paranoia = cdio_paranoia_init(h.drive);
        if (!h.paranoia) return fail("cannot read audio");
        // An image has no jitter or scratches; verifying overlaps there only doubles the reads.
        cdio_paranoia_modeset(h.paranoia, h.image ? PARANOIA_MODE_DISABLE
                                                  : PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    }
    // The end is inclusive: first equal to last is a valid range of one sector.
    if (first < 0 || last < first) return fail("an empty range of sectors");
    cdio_paranoia_set_range(h.paranoia, first, last);
    cdio_paranoia_seek(h.paranoia, first, SEEK_SET);
    // With first 100 and last 102, readSector delivers three sectors; m_next then is 103, past
    // m_last, and sectorsRead gives 3.
    m_first = m_next = first;
    m_last = last;
    // A failure in an earlier range does not block this one.
    m_failed = false;
    return true;
}

const uint8_t* CdDisc::readSector() {
    // Before any startReading, m_next is 0 and m_last is -1, so this test also covers a disc not
    // yet prepared.
    if (m_failed || m_next > m_last || !m_handles->paranoia) return nullptr;
    constexpr int kRetries = 20;
    t_readError = false;
    const int16_t* samples =
        cdio_paranoia_read_limited(m_handles->paranoia, noteParanoiaEvent, kRetries);
    // Paranoia can report a read error and still return samples; such a sector is refused.
    // m_failed then keeps later calls at null until startReading is called again.
    if (!samples || t_readError) {
        m_failed = true;
        return nullptr;
    }
    // Counted after success, so sectorsRead leaves out the sector that failed.
    ++m_next;
    return reinterpret_cast<const uint8_t*>(samples);
}

}  // namespace tavrel::cd
