// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/burn_routine.h"

#include <sys/stat.h>

#include <cstdio>
#include <optional>

#include "base/text.h"
#include "burn/replacement_file.h"
#include "burn/volume_label.h"

namespace tavrel::burn {
namespace {

// Takes a burn from request to finished disc. prepareBurn lists and checks the folder and settles
// the target file; BurnFolder then runs a Burner, which opens the drive and repeats discLoop for
// as long as a prompt answers Retry. The outcome travels in the Burner's status, not in return
// values of its steps: it starts as kBurnNotDone, may take a system error code from a failed step,
// and becomes 0 once the disc is closed and ejected. CancelCheck and WriteProgressReport tie the
// write to the host's progress window.
enum class Step { Stop, Retry, Written };

// Serves one burn. The status and the cancel check live here rather than in discLoop, so they
// carry over from one try to the next. Request, kit and host are held by reference and must
// outlive the object.
class Burner {
public:
    Burner(const BurnRequest& request, DriveKit& kit, base::Host& host)
        : m_request(request), m_kit(kit), m_host(host) {}

    int run() {
        // A path here makes prepareBurn check the target file and ask about replacing it; the
        // empty string of a real recorder skips both.
        const std::optional<std::string> file = pseudoDriveFile(m_request.recorder);
        std::optional<PreparedBurn> prepared = prepareBurn(m_request, file.value_or(""), m_host);
        if (!prepared) return m_status;
        std::string address = m_request.recorder;
        // libburn would write into the file in place, through a link, without cutting it: it gets
        // a new file instead, which takes the name once the disc is complete.
        std::optional<ReplacementFile> replacement;
        if (file) {
            replacement.emplace(*file);
            if (replacement->descriptor() < 0) {
                m_host.showMessage(replacement->error(), "Error", base::MessageIcon::Error);
                return m_status;
            }
            // The drive writes through the descriptor already open, for example stdio:/dev/fd/7,
            // so replacement has to stay alive until the drive is gone.
            address = "stdio:/dev/fd/" + std::to_string(replacement->descriptor());
        }
        writeDisc(*prepared, address);
        // The drive is released before the commit, so it has finished with the file when the file
        // takes its final name.
        m_drive.reset();
        // Only a status of 0 lets the new file take the name. A failed commit turns a completed
        // write back into a failure.
        if (replacement && m_status == 0 && !replacement->commit(prepared->replacing)) {
            m_host.showMessage(replacement->error(), "Error", base::MessageIcon::Error);
            m_status = kBurnNotDone;
        }
        return m_status;
    }

private:
    // "stdio:/tmp/a.iso" gives "/tmp/a.iso"; "/dev/sr0" gives nullopt. Searching with rfind from
    // position 0 matches the prefix at the start of the text and nowhere else.
    static std::optional<std::string> pseudoDriveFile(const std::string& recorder) {
        const std::string kPseudoDrive = "stdio:";
        // "stdio:" alone is libburn's null drive, which holds no disc.
        if (recorder.rfind(kPseudoDrive, 0) != 0 || recorder == kPseudoDrive) return std::nullopt;
        return recorder.substr(kPseudoDrive.size());
    }

    // Reports its outcome through m_status alone: an early return leaves it non-zero, and run()
    // then skips the commit.
    void writeDisc(PreparedBurn& prepared, const std::string& address) {
        ImageStream image(prepared.list.files,
                          {MakeVolumeLabel(prepared.folder, m_request.label), m_request.created});
        DriveError error;
        m_drive = m_kit.open(address, &error);
        if (!m_drive) {
            report("Construct DVD burner failed, exception %ld, status %ld, text '%s'", error);
            return;
        }
        bool trackAtOnce = false;
        if (failed(m_drive->probeTrackAtOnce(&trackAtOnce),
                   "Probe supported write modes failed, exception %ld, status %ld, text '%s'\n"))
            return;
        if (!trackAtOnce) {
            m_host.showMessage("Track-At-Once is unsupported!!!");
            return;
        }
        // There is no limit on tries; the user ends them by not answering OK. The same image
        // serves each try, since Retry comes before the write has started.
        while (discLoop(image) == Step::Retry) {
        }
    }

    // format must take two longs and a string, in that order: code, status, text.
    void report(const char* format, const DriveError& e) {
        // A failure without a system error leaves the status as it was, normally kBurnNotDone. The
        // message shows the status after this update.
        if (e.systemError) m_status = static_cast<int>(e.systemError);
        m_host.showMessage(
            base::formatText(format, e.code, static_cast<long>(m_status), e.text.c_str()));
    }
    // Shows the failure's message; true when the step failed.
    bool failed(const DriveResult& result, const char* format) {
        if (!result) return false;
        report(format, *result);
        return true;
    }
    Step prompt(const char* text) {
        if (!m_request.canWaitForDisc) {
            m_host.showMessage(text);
            return Step::Stop;
        }
        return m_host.ask(text, {}, base::QuestionButtons::OkCancel, base::MessageIcon::Warning) ==
                       base::Answer::Ok
                   ? Step::Retry
                   : Step::Stop;
    }
    // A cancel before the write stops the job there: nothing is blanked or written after it.
    bool cancelled() { return m_cancel(); }

    // One pass from the ready check to the eject. Retry comes only from the two prompts, both
    // ahead of blanking and writing, so a new pass examines afresh whatever disc is in the drive
    // by then.
    Step discLoop(ImageStream& image) {
        Drive& drive = *m_drive;
        if (!drive.testUnitReady())
            return prompt(
                "No disc in the writer,please insert a blank disc to the writer,and then press "
                "'OK'");
        // Starts at -1 so that an address left unset is not taken for the 0 of an empty disc.
        long long next = -1;
        if (const DriveResult r = drive.nextWritableAddress(&next)) {
            // Also a message: a job that ends without one looks like it never ran.
            std::printf("\n\nGet track information failed, exception %ld, status %ld, text '%s'\n",
                        r->code, static_cast<long>(m_status), r->text.c_str());
            report("\n\nGet track information failed, exception %ld, status %ld, text '%s'\n", *r);
            return Step::Stop;
        }
        bool erasable = false;
        if (failed(drive.discErasable(&erasable),
                   "Get disc information failed, exception %ld, status %ld, text '%s'\n"))
            return Step::Stop;
        // Address 0 goes straight to the write. With any other address an erasable disc is blanked
        // first, and one that is not erasable leads to the prompt.
        const bool empty = next == 0;
        if (!empty && !erasable)
            return prompt(
                "Disc is not empty or rewritable,please insert an empty disc or a rewitable "
                "disc,and then press 'OK'");
        if (!empty && !m_request.refuseBlanking.empty()) {
            m_host.showMessage(m_request.refuseBlanking);
            return Step::Stop;
        }
        bool protection = false;
        if (failed(drive.underrunProtection(&protection),
                   "Getting buffer underrun protection failed, exception %ld, status %ld, text "
                   "'%s'\n"))
            return Step::Stop;
        if (protection &&
            failed(drive.enableUnderrunProtection(),
                   "Setting buffer underrun protection failed, exception %ld, status %ld, text "
                   "'%s'\n"))
            return Step::Stop;
        // The result is not tested: a refused speed shows its message and the burn goes on.
        failed(
            drive.setWriteSpeed(m_request.writeSpeed),
            "Setting maximum supported DVD speed failed, exception %ld, status %ld, text '%s'\n");
        if (cancelled()) return Step::Stop;
        if (!empty) {
            m_host.setProgressStatus("Blanking...");
            if (failed(drive.blankMinimally(),
                       "\n\nBlank disc failed, exception %ld, status %ld, text '%s'\n"))
                return Step::Stop;
            m_host.setProgressStatus("Burning...");
            // Asked again because a cancel may have come during the blanking. The old contents are
            // gone by now, but nothing new is written.
            if (cancelled()) return Step::Stop;
        }

        WriteProgressReport show(m_host);
        // A confirmed cancel stays true, so without this flag drive.cancel() would be sent again
        // at each later progress call.
        bool cancelSent = false;
        const DriveResult written =
            drive.writeTrackAtOnce(image, [&](std::uint64_t done, std::uint64_t total) {
                show(done, total);
                if (!cancelSent && m_cancel()) {
                    cancelSent = true;
                    drive.cancel();
                }
            });
        if (written) {
            // A write stopped by a cancel ends without an error box while the status is still
            // kBurnNotDone.
            if (written->code == kCancelledCode && m_status == kBurnNotDone) return Step::Stop;
            report("Writting failed, exception %ld, status %ld, text '%s'\n", *written);
            return Step::Stop;
        }
        // A disc left open is one players cannot read: the job has failed, although the tray is
        // still opened.
        const bool closed = !failed(drive.closeDisc(),
                                    "Closing disc failed, exception %ld, status %ld, text '%s'\n");
        // A failed eject ends the job before the status is set to 0, even when the disc was
        // closed.
        if (failed(drive.eject(),
                   "Ejecting the disc failed, exception %ld, status %ld, text '%s'\n"))
            return Step::Stop;
        // Also clears a system error code left by a refused write speed, which did not stop the
        // burn.
        if (closed) m_status = 0;
        // Written ends the loop but does not mean success: after a failed close it is returned
        // with a non-zero status.
        return Step::Written;
    }

    const BurnRequest& m_request;
    DriveKit& m_kit;
    base::Host& m_host;
    std::unique_ptr<Drive> m_drive;
    CancelCheck m_cancel{m_host};
    int m_status = kBurnNotDone;
};

}  // namespace

std::optional<PreparedBurn> prepareBurn(const BurnRequest& request, const std::string& targetFile,
                                        base::Host& host) {
    auto refuse = [&](const std::string& text) {
        host.showMessage(text, "Error", base::MessageIcon::Error);
        return std::nullopt;
    };
    // Comes before the listing, so an unsuitable target is refused without opening the source
    // files.
    if (!targetFile.empty())
        if (std::optional<std::string> refusal = notReplaceableReason(targetFile))
            return refuse(*refusal);
    PreparedBurn prepared;
    // prepared.folder receives the folder that was really listed, which may be the VIDEO_TS inside
    // the requested one. The folder check and the volume label work from that.
    prepared.list = listDiscFolder(request.folder, &prepared.folder);
    if (prepared.list.result != FileListResult::Complete) {
        host.showMessage(prepared.list.message);
        return std::nullopt;
    }
    if (request.checkFolder)
        if (std::optional<std::string> problem = request.checkFolder(prepared.folder))
            return refuse(*problem);
    if (targetFile.empty()) return prepared;
    // Has to come before the replace question: an OK there would let the image take the place of
    // one of its own sources.
    if (listsFile(prepared.list, targetFile))
        return refuse(targetFile + " is one of the files the image is made of.");
    struct stat existing {};
    // With nothing at the path no question is asked and replacing stays false; the later commit is
    // told which case it was.
    if (::lstat(targetFile.c_str(), &existing) == 0) {
        if (!confirmReplacing(targetFile, host)) return std::nullopt;
        prepared.replacing = true;
    }
    return prepared;
}

bool confirmReplacing(const std::string& path, base::Host& host) {
    return host.ask(base::formatText("%s already exists, replace it?", path.c_str()), "Warning",
                    base::QuestionButtons::OkCancel,
                    base::MessageIcon::Warning) == base::Answer::Ok;
}

bool CancelCheck::operator()() {
    // Once confirmed, the host is not asked again. Until then each call asks it afresh, so a No
    // does not prevent a later cancel.
    if (!m_confirmed) m_confirmed = base::cancelConfirmed(m_host);
    return m_confirmed;
}

void WriteProgressReport::operator()(std::uint64_t written, std::uint64_t total) {
    // Whole percent, rounded down: 1,500,000,000 of 4,000,000,000 bytes gives 37. A total of 0
    // counts as 0 % instead of dividing by zero.
    const long long percent = total ? static_cast<long long>(written * 100 / total) : 0;
    // m_last starts at 0, so the first text appears at 1 %.
    if (percent != m_last) {
        m_last = percent;
        m_host.setProgressStatus(base::formatText("Writing data,finished %lld%% ", percent));
        if (percent) m_host.setProgressValue(static_cast<int>(percent));
    }
    // Outside the test above, so the window keeps responding while the percentage stands still.
    m_host.dispatchPendingEvents();
}

int BurnFolder(const BurnRequest& request, DriveKit& kit, base::Host& host) {
    return Burner(request, kit, host).run();
}

}  // namespace tavrel::burn
