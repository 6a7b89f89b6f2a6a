// SPDX-License-Identifier: GPL-3.0-or-later
#include "project/settings_dialog_state.h"

namespace tavrel::project {

// Edits the build settings directly through a reference, so accepted clicks are already in effect
// when the dialog closes. The values found at opening are copied here: ok compares the format and
// quality with them to decide whether the estimate needs refreshing, and cancel writes them back.
// Clicks on the quality radios or the check box change nothing while that control is disabled.
SettingsDialogState::SettingsDialogState(BuildSettings& settings, AudioList* list, BuildMode mode)
    : m_settings(settings),
      m_list(list),
      m_mode(mode),
      m_openFormat(settings.audioFormat),
      m_openQuality(settings.lpcmQuality),
      m_openDelete(settings.deleteTemporaryFiles),
      m_openNames(settings.namesFrom) {}

void SettingsDialogState::chooseNamesFrom(NamesFrom from) {
    m_settings.namesFrom = from;
    if (m_list) m_list->setNamesFrom(from);
}

void SettingsDialogState::clickRadio(AudioFormat format) {
    m_settings.audioFormat = format;
    if (m_list) m_list->setAudioFormat(format);
}

void SettingsDialogState::clickQualityRadio(base::LpcmQuality quality) {
    if (qualityEnabled()) m_settings.lpcmQuality = quality;
}

void SettingsDialogState::clickDeleteCheckBox() {
    if (deleteEnabled()) m_settings.deleteTemporaryFiles = !m_settings.deleteTemporaryFiles;
}

void SettingsDialogState::ok() {
    if (!m_list) return;
    const bool qualityChanged = m_settings.lpcmQuality != m_openQuality;
    // The shape is reset before the update below, so that the estimate is counted with it. A
    // change away from Standard skips the reset but still updates.
    if (qualityChanged && m_settings.lpcmQuality == base::LpcmQuality::Standard)
        m_list->setLpcmShape({});
    if (m_settings.audioFormat != m_openFormat || qualityChanged) m_list->UpdateUsedSpace();
}

void SettingsDialogState::cancel() {
    m_settings.audioFormat = m_openFormat;
    m_settings.lpcmQuality = m_openQuality;
    m_settings.deleteTemporaryFiles = m_openDelete;
    if (m_list) m_list->setAudioFormat(m_openFormat);
    chooseNamesFrom(m_openNames);
}

}  // namespace tavrel::project
