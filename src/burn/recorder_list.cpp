// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/recorder_list.h"

#include <algorithm>

namespace tavrel::burn {

bool countsAsDvdWriter(const DriveInfo& drive) {
    // MMC-5 profile numbers: 0x11 DVD-R, 0x12 DVD-RAM, 0x13/0x14 DVD-RW, 0x15/0x16 DVD-R DL,
    // 0x1A DVD+RW, 0x1B DVD+R, 0x2A DVD+RW DL, 0x2B DVD+R DL.
    static const int kDvdWriting[] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x1A, 0x1B, 0x2A, 0x2B};
    for (int profile : drive.profiles)
        if (std::find(std::begin(kDvdWriting), std::end(kDvdWriting), profile) !=
            std::end(kDvdWriting))
            return true;
    return false;
}

std::string recorderText(const DriveInfo& drive) {
    if (!drive.vendor.empty() && drive.vendor[0] == ' ') return drive.product;
    return drive.vendor + " " + drive.product;
}

RecorderList RefreshRecorders(DriveKit& kit, int savedSelection) {
    RecorderList list;
    for (DriveInfo& drive : kit.scan())
        if (countsAsDvdWriter(drive)) list.recorders.push_back(std::move(drive));
    const int count = static_cast<int>(list.recorders.size());
    list.selected = savedSelection >= 0 && savedSelection < count ? savedSelection : 0;
    return list;
}

}  // namespace tavrel::burn
