// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state behind the Settings dialog: the audio format radios, the LPCM quality radios, the
// "Delete temporary files when finished." check box and where added songs take their names
// from, changed at once on click and put back by Cancel. The dialog window
// itself is the program's; this class owns nothing and must not outlive what it edits.
#include "project/audio_list.h"
#include "project/build_settings.h"

namespace tavrel::project {

inline constexpr const char* kSettingsCaption = "Settings";
inline constexpr const char* kAudioFormatLabel = "Output audio format :";
inline constexpr const char* kDeleteTemporaryLabel = "Delete temporary files when finished.";
inline constexpr const char* kDeleteTemporaryNote =
    "(this option is only used when source is audio list and destination is recorder.temporary "
    "DVD files are files like video_ts.ifo,video_ts.vob...)";
inline constexpr const char* kMp2Note =
    "Note:Some DVD Players do not play MP2 Audio.AC3 is recommended.";

class SettingsDialogState {
public:
    // Opens the dialog on settings; list (may be null) holds the estimate that OK refreshes.
    // mode is the build mode the build page computed before opening.
    SettingsDialogState(BuildSettings& settings, AudioList* list, BuildMode mode);

    bool radioChecked(AudioFormat format) const { return m_settings.audioFormat == format; }
    bool qualityChecked(base::LpcmQuality quality) const {
        return m_settings.lpcmQuality == quality;
    }
    // The quality matters only for LPCM.
    bool qualityEnabled() const { return m_settings.audioFormat == AudioFormat::Lpcm; }
    bool deleteChecked() const { return m_settings.deleteTemporaryFiles; }
    // The check box matters only when the audio list goes to a recorder.
    bool deleteEnabled() const { return m_mode == BuildMode::ListToRecorder; }

    NamesFrom namesFrom() const { return m_settings.namesFrom; }
    // Names of songs and albums added from now on; the list's own names stay.
    void chooseNamesFrom(NamesFrom from);

    void clickRadio(AudioFormat format);
    void clickQualityRadio(base::LpcmQuality quality);
    void clickDeleteCheckBox();
    // OK: a changed audio format or LPCM quality refreshes the used-space estimate; standard
    // quality counts 48 kHz 16-bit again (source quality counts what a build finds in the songs).
    void ok();
    // The state behind the Settings dialog: the audio format radios, the LPCM quality radios, the
    // "Delete temporary files when finished." check box and where added songs take their names
    // from, changed at once on click and put back by Cancel. The dialog window
    void cancel();

private:
    BuildSettings& m_settings;
    AudioList* m_list;
    BuildMode m_mode;
    AudioFormat m_openFormat;
    base::LpcmQuality m_openQuality;
    bool m_openDelete;
    NamesFrom m_openNames;
};

}  // namespace tavrel::project
