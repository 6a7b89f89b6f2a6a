// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/libburn_kit.h"

#include <libburn/libburn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/disc_layout.h"

namespace tavrel::burn {
namespace {

namespace lb = ::burn;

// Runs optical drives through libburn: the kit starts the library and lists or opens drives, and
// an opened drive carries out the steps of a burn. Blanking and writing run on libburn's own
// threads, so those methods start the work and then poll the drive until it is idle. Outcomes are
// read afterwards from the disc status or the drive. Explanations come from libburn's message
// queue, which is emptied before such an operation and read after a failure. A drive object has to
// go before its kit, because its destructor still calls the library that the kit's destructor
// shuts down.
constexpr auto kPoll = std::chrono::milliseconds(100);
// Progress is reported at polls 0, 5, 10 and so on, about twice a second at 100 ms a poll.
constexpr int kProgressEveryPolls = 5;
constexpr int kReadyWaitPolls = 100;  // a drive that is still loading a disc: 10 s

// The latest complaint libburn queued, as the kit's code, errno and text.
DriveError lastError(const char* fallback) {
    // Stands as it is, with code 1 and errno 0, when nothing of severity SORRY or above is queued.
    DriveError error{1, 0, fallback};
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    int code = 0, osErrno = 0;
    // Each call takes one message off the queue, oldest first, so the loop overwrites the error
    // until the newest one is left.
    while (lb::burn_msgs_obtain(const_cast<char*>("SORRY"), &code, text, &osErrno, severity) == 1) {
        error.code = code;
        error.systemError = osErrno;
        error.text = text;
    }
    return error;
}

// Asking for severity NEVER matches no message but makes libburn drop what is pending. Blanking
// and writing call this first, so that a later lastError cannot pick up a complaint from an
// earlier step.
void discardMessages() {
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    int code = 0, osErrno = 0;
    lb::burn_msgs_obtain(const_cast<char*>("NEVER"), &code, text, &osErrno, severity);
}

// Blocks the calling thread until the drive is idle. poll may be empty, and it is not called at
// all if the drive is idle at the first look.
void waitUntilIdle(lb::burn_drive* drive,
                   const std::function<void(const lb::burn_progress&)>& poll) {
    lb::burn_progress progress{};
    for (int n = 0; lb::burn_drive_get_status(drive, &progress) != lb::BURN_DRIVE_IDLE; ++n) {
        if (poll && n % kProgressEveryPolls == 0) poll(progress);
        std::this_thread::sleep_for(kPoll);
    }
}

// ImageStream as libburn's track source; libburn reads it from its writer thread.
lb::burn_source* imageSource(ImageStream& image) {
    // libburn frees the struct itself (burn_source_free), with free().
    auto* source = static_cast<lb::burn_source*>(std::calloc(1, sizeof(lb::burn_source)));
    // This one reference belongs to the caller, who gives it up with burn_source_free.
    source->refcount = 1;
    // Version 1, with the read member left null by calloc, makes libburn use read_xt.
    source->version = 1;
    // Borrowed, not owned: the image has to outlive the source, and free_data below therefore does
    // nothing.
    source->data = &image;
    source->get_size = [](lb::burn_source* s) {
        return static_cast<off_t>(static_cast<ImageStream*>(s->data)->size());
    };
    source->set_size = [](lb::burn_source*, off_t) { return 1; };
    source->read_xt = [](lb::burn_source* s, unsigned char* buffer, int size) {
        const long long n =
            static_cast<ImageStream*>(s->data)->read(buffer, static_cast<std::size_t>(size));
        return static_cast<int>(n);
    };
    source->cancel = [](lb::burn_source*) { return 1; };
    source->free_data = [](lb::burn_source*) {};
    return source;
}

// One grabbed drive. enableUnderrunProtection has to come before writeTrackAtOnce, which reads its
// flag; closeDisc belongs after the write; eject comes last, since it gives up the handle the burn
// steps pass to libburn.
class LibburnDrive : public Drive {
public:
    explicit LibburnDrive(lb::burn_drive_info* info) : m_info(info), m_drive(info[0].drive) {}
    ~LibburnDrive() override {
        // The release comes before the free, because the handle was taken out of that info array.
        if (m_drive) lb::burn_drive_release(m_drive, 0);
        lb::burn_drive_info_free(m_info);
    }

    DriveResult probeTrackAtOnce(bool* supported) override {
        *supported = m_info[0].tao_block_types & lb::BURN_BLOCK_MODE1;
        return {};
    }

    bool testUnitReady() override {
        // The first call relies on what the grab has just found out. Later calls make libburn look
        // again, as the disc may have been changed in between.
        if (m_checked) lb::burn_drive_re_assess(m_drive, 0);
        m_checked = true;
        lb::burn_disc_status status = lb::burn_disc_get_status(m_drive);
        for (int n = 0; status == lb::BURN_DISC_UNREADY && n < kReadyWaitPolls; ++n) {
            std::this_thread::sleep_for(kPoll);
            status = lb::burn_disc_get_status(m_drive);
        }
        // A full or unsuitable disc still counts as ready here; no disc, or a drive still unready
        // after the wait, gives false.
        return status != lb::BURN_DISC_EMPTY && status != lb::BURN_DISC_UNREADY;
    }

    DriveResult nextWritableAddress(long long* address) override {
        const lb::burn_disc_status status = lb::burn_disc_get_status(m_drive);
        if (status == lb::BURN_DISC_BLANK) {
            *address = 0;
            return {};
        }
        int lba = 0, nwa = 0;
        // Track number 0 asks for the next track to be written. The call gives 1 for a valid
        // address, 0 for none and a negative number for an error. An appendable disc with nwa 5000
        // thus yields 5000, and a full one yields 1.
        const int valid = status == lb::BURN_DISC_APPENDABLE
                              ? lb::burn_disc_track_lba_nwa(m_drive, nullptr, 0, &lba, &nwa)
                              : 0;
        if (valid < 0) return lastError("the next writable address could not be read");
        // A full or unsuitable disc has no writable address; any value but 0 says "not empty".
        *address = valid == 1 && nwa > 0 ? nwa : 1;
        return {};
    }

    DriveResult discErasable(bool* erasable) override {
        *erasable = lb::burn_disc_erasable(m_drive) == 1;
        return {};
    }

    DriveResult underrunProtection(bool* supported) override {
        // The answer comes from trying the setting on throwaway write options. Nothing carries
        // over to the burn, which makes options of its own.
        lb::burn_write_opts* options = lb::burn_write_opts_new(m_drive);
        *supported = lb::burn_write_opts_set_underrun_proof(options, 1) == 1;
        lb::burn_write_opts_free(options);
        return {};
    }

    DriveResult enableUnderrunProtection() override {
        // Nothing is sent to the drive yet; writeTrackAtOnce puts the flag into its write options.
        m_underrunProof = true;
        return {};
    }

    DriveResult setWriteSpeed(int kilobytesPerSecond) override {
        lb::burn_drive_set_speed(m_drive, 0, kilobytesPerSecond);
        return {};
    }

    DriveResult blankMinimally() override {
        discardMessages();
        // The 1 asks for the fast erase. The call returns while the erase is running and gives no
        // result, which is why the disc status decides afterwards.
        lb::burn_disc_erase(m_drive, 1);
        waitUntilIdle(m_drive, {});
        if (lb::burn_disc_get_status(m_drive) != lb::BURN_DISC_BLANK)
            return lastError("the disc is not blank afterwards");
        return {};
    }

    // Wraps the image in a track, session and disc, finds a write type the disc accepts, starts
    // the burn and polls it to its end on the calling thread. The failures handled here run on to
    // the common cleanup at the bottom instead of returning early.
    DriveResult writeTrackAtOnce(ImageStream& image, const WriteProgress& progress) override {
        discardMessages();
        lb::burn_source* source = imageSource(image);
        // Buffers up to 4096 sectors between the image and the drive, so that a short stall in
        // reading does not reach the laser.
        lb::burn_source* fifo = lb::burn_fifo_source_new(source, base::kSectorBytes, 4096, 1);
        lb::burn_disc* disc = lb::burn_disc_create();
        lb::burn_session* session = lb::burn_session_create();
        lb::burn_track* track = lb::burn_track_create();
        lb::burn_disc_add_session(disc, session, BURN_POS_END);
        // No offset and no tail; the 1 has a last partial sector padded with zeros.
        lb::burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
        DriveResult result;
        if (!fifo || lb::burn_track_set_source(track, fifo) != lb::BURN_SOURCE_OK ||
            !lb::burn_session_add_track(session, track, BURN_POS_END)) {
            result = lastError("the image could not be set up as a track");
        } else {
            lb::burn_write_opts* options = lb::burn_write_opts_new(m_drive);
            lb::burn_write_opts_set_write_type(options, lb::BURN_WRITE_TAO, lb::BURN_BLOCK_MODE1);
            lb::burn_write_opts_set_underrun_proof(options, m_underrunProof ? 1 : 0);
            lb::burn_write_opts_set_multi(options, 0);  // closes the disc
            // Track-at-once where the disc takes it; a fast-blanked DVD-RW takes only
            // disc-at-once, which libburn then chooses.
            char reasons[BURN_REASONS_LEN] = {};
            // Flag 1 checks the track-at-once type set above without changing it. Flag 0, tried
            // when that fails, lets libburn choose. The objections land in reasons for the error
            // text.
            const bool writable = lb::burn_write_opts_auto_write_type(options, disc, reasons, 1) !=
                                      lb::BURN_WRITE_NONE ||
                                  lb::burn_write_opts_auto_write_type(options, disc, reasons, 0) !=
                                      lb::BURN_WRITE_NONE;
            if (writable) {
                // Cleared just before the start, so that a cancel of an earlier burn does not
                // count for this one.
                m_cancelled = false;
                // Returns while libburn goes on writing in its own thread, so the objects built
                // above have to stay alive until waitUntilIdle is done.
                lb::burn_disc_write(options, disc);
                waitUntilIdle(m_drive, [&](const lb::burn_progress& p) {
                    // A cancel while the writer thread is still starting goes unheard: repeat it.
                    if (m_cancelled) lb::burn_drive_cancel(m_drive);
                    const std::uint64_t done =
                        p.sector > 0 ? std::uint64_t(p.sector) * base::kSectorBytes : 0;
                    // Clamped because whole sectors are counted: an image that ends inside a
                    // sector would otherwise show more bytes than it has.
                    progress(std::min(done, image.size()), image.size());
                });
            }
            lb::burn_write_opts_free(options);
            // The cancel is tested before the failure, since an aborted write would otherwise be
            // reported as an error. The drive's own verdict is not enough for success: a stream
            // that stopped early leaves a short track, so its position must have reached the
            // image's size. The last progress call reports completion, which the periodic polls
            // may have missed.
            if (!writable)
                result = DriveError{1, 0, std::string("the disc cannot be written: ") + reasons};
            else if (m_cancelled)
                result = DriveError{kCancelledCode, 0, "cancelled"};
            else if (!lb::burn_drive_wrote_well(m_drive) || image.position() != image.size())
                result =
                    lastError(image.error().empty() ? "the write failed" : image.error().c_str());
            else
                progress(image.size(), image.size());
        }
        // Each free drops the reference held here. The track holds the fifo and the fifo holds the
        // source, so they are let go from the outside in.
        lb::burn_track_free(track);
        lb::burn_session_free(session);
        lb::burn_disc_free(disc);
        if (fifo) lb::burn_source_free(fifo);
        lb::burn_source_free(source);
        return result;
    }

    // The write closed the disc already (no multi-session); what is left is to check that a
    // sequential disc took it.
    DriveResult closeDisc() override {
        int profile = 0;
        char name[80];
        lb::burn_disc_get_profile(m_drive, &profile, name);
        // Write-once DVD kinds and DVD-RW in sequential mode (0x14). Discs that are overwritten in
        // place, such as 0x13 and 0x1A, are not listed and pass unchecked.
        static const int kSequential[] = {0x11, 0x14, 0x15, 0x16, 0x1B, 0x2B};
        const bool sequential = std::find(std::begin(kSequential), std::end(kSequential),
                                          profile) != std::end(kSequential);
        if (sequential && lb::burn_disc_get_status(m_drive) == lb::BURN_DISC_APPENDABLE)
            return DriveError{1, 0, std::string(name) + " disc was left open"};
        return {};
    }

    DriveResult eject() override {
        lb::burn_drive_release(m_drive, 1);
        // Keeps the destructor from releasing the drive a second time and cancel from using the
        // old handle.
        m_drive = nullptr;
        return {};
    }

    void cancel() override {
        // Set before libburn is told, so that the polling loop can repeat the request and the
        // result can be told apart from a failure.
        m_cancelled = true;
        if (m_drive) lb::burn_drive_cancel(m_drive);
    }

private:
    lb::burn_drive_info* m_info;
    lb::burn_drive* m_drive;
    bool m_checked = false;
    bool m_underrunProof = false;
    // Atomic because a cancel may come from another thread while writeTrackAtOnce is blocked in
    // its polling.
    std::atomic<bool> m_cancelled{false};
};

class LibburnKit : public DriveKit {
public:
    // If the library does not start, the kit still exists: scan gives an empty list and open an
    // error, without calling libburn.
    LibburnKit() : m_started(lb::burn_initialize() == 1) {
        // Messages are collected for the explanations, never printed by libburn itself.
        if (m_started)
            lb::burn_msgs_set_severities(const_cast<char*>("SORRY"), const_cast<char*>("NEVER"),
                                         const_cast<char*>("libburn: "));
    }
    ~LibburnKit() override {
        if (m_started) lb::burn_finish();
    }

    std::vector<DriveInfo> scan() override {
        std::vector<DriveInfo> drives;
        lb::burn_drive_info* infos = nullptr;
        unsigned int count = 0;
        if (!m_started) return drives;
        // libburn scans on a thread of its own that fills infos and count when it is done: a
        // 0 means "not yet", and returning then would leave that thread writing into this
        // frame after it is gone.
        int scanned = 0;
        while ((scanned = lb::burn_drive_scan(&infos, &count)) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // To the caller a failed scan looks the same as a machine without drives.
        if (scanned < 0) return drives;
        for (unsigned int i = 0; i < count; ++i) {
            DriveInfo drive;
            char address[BURN_DRIVE_ADR_LEN] = {};
            lb::burn_drive_get_adr(&infos[i], address);
            drive.address = address;
            drive.vendor = infos[i].vendor;
            drive.product = infos[i].product;
            int n = 0, profiles[64];
            char current[64];
            lb::burn_drive_get_all_profiles(infos[i].drive, &n, profiles, current);
            drive.profiles.assign(profiles, profiles + n);
            // The capability flags are added without looking at the list, so a profile may appear
            // twice. countsAsDvdWriter is not disturbed by that, as one match is enough for it.
            if (infos[i].write_dvdr) drive.profiles.push_back(0x11);
            if (infos[i].write_dvdram) drive.profiles.push_back(0x12);
            drives.push_back(std::move(drive));
        }
        lb::burn_drive_info_free(infos);
        return drives;
    }

    std::unique_ptr<Drive> open(const std::string& address, DriveError* error) override {
        if (!m_started) {
            *error = DriveError{1, 0, "libburn could not be started"};
            return nullptr;
        }
        lb::burn_drive_info* info = nullptr;
        // Looks for this one address and grabs the drive, loading the tray because of the 1. On
        // success the info array passes to the LibburnDrive, which frees it.
        if (lb::burn_drive_scan_and_grab(&info, const_cast<char*>(address.c_str()), 1) != 1 ||
            !info) {
            *error = lastError(("no drive at " + address).c_str());
            return nullptr;
        }
        return std::make_unique<LibburnDrive>(info);
    }

private:
    bool m_started;
};

}  // namespace

std::unique_ptr<DriveKit> makeLibburnKit() { return std::make_unique<LibburnKit>(); }

}  // namespace tavrel::burn
