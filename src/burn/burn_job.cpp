// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/burn_job.h"

#include "base/folders.h"
#include "burn/image_file.h"
#include "burn/volume_label.h"

namespace tavrel::burn {
namespace {

// The image file in place of the disc: same file list, label and progress texts.
int writeImage(const BurnRequest& request, const std::string& imagePath, base::Host& host) {
    // Listing, checks and the replace question all come before the image is opened. prepared also
    // owns the open source files, so it has to outlive the stream made from them.
    std::optional<PreparedBurn> prepared = prepareBurn(request, imagePath, host);
    if (!prepared) return kBurnNotDone;
    ImageStream image(prepared->list.files,
                      {MakeVolumeLabel(prepared->folder, request.label), request.created});
    WriteProgressReport show(host);
    CancelCheck cancelled(host);
    const ImageWriteResult result = writeImageFile(image, imagePath, prepared->replacing,
                                                   [&](std::uint64_t done, std::uint64_t total) {
                                                       show(done, total);
                                                       // False asks the writer to stop, once the user has
                                                       // confirmed the cancel.
                                                       return !cancelled();
                                                   });
    // A cancel was the user's own choice, so it ends without an error box but still returns
    // kBurnNotDone.
    if (!result.written && !result.cancelled)
        host.showMessage(result.message, "Error", base::MessageIcon::Error);
    return result.written ? 0 : kBurnNotDone;
}

}  // namespace

int StartBurnJob(const BurnJob& job, DriveKit* kit, base::Host& host) {
    BurnRequest request = job.request;
    // Refused before the progress window is touched, so there is nothing to put back.
    if (request.folder.empty()) {
        host.showMessage(kNoSourceFolderMessage);
        return -1;
    }
    // File names are later appended straight to the folder.
    request.folder = base::withTrailingSlash(request.folder);
    host.resetProgressCancelled();
    host.setProgressCaption(job.afterBuild ? "Step 5 of 5" : base::kApplicationTitle);
    host.setProgressStatus("Burning DVD...");
    host.setProgressValue(0);
    host.enableProgressCancel(true);
    host.enableMainWindow(false);
    host.showProgress(true);

    // An image path wins even when a kit is given; with neither, the job fails without a message.
    const int status = !job.imagePath.empty() ? writeImage(request, job.imagePath, host)
                       : kit                  ? BurnFolder(request, *kit, host)
                                              : kBurnNotDone;

    host.enableProgressCancel(false);
    if (!job.afterBuild) {
        host.showProgress(false);
        host.enableMainWindow(true);
    }
    // Callers see two results only: a status such as 31 becomes -1.
    return status == 0 ? 0 : -1;
}

}  // namespace tavrel::burn
