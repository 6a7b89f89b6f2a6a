// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Settings dialog opened by "Setting..." on the build page: the audio format radios, the
// LPCM quality radios (enabled for LPCM only) and the "Delete temporary files when finished."
// check box over project::SettingsDialogState, whose
// rules it follows (a click changes the setting at once, Cancel or Escape puts both back, OK
// refreshes the used space when the format changed). settings and list must outlive it.
#include <QDialog>
#include <array>

#include "project/settings_dialog_state.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace tavrel::app {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // list may be null; mode is the build mode of the build page's radios.
    SettingsDialog(project::BuildSettings& settings, project::AudioList* list,
                   project::BuildMode mode, QWidget* parent = nullptr);

    QRadioButton* formatRadio(project::AudioFormat format) const {
        return m_radios[static_cast<int>(format)];
    }
    QRadioButton* qualityRadio(base::LpcmQuality quality) const {
        return m_qualities[static_cast<int>(quality)];
    }
    QCheckBox* deleteCheckBox() const { return m_delete; }
    QComboBox* namesFromBox() const { return m_namesFrom; }

    void accept() override;
    void reject() override;

private:
    project::SettingsDialogState m_state;
    std::array<QRadioButton*, 3> m_radios{};
    std::array<QRadioButton*, 2> m_qualities{};
    QCheckBox* m_delete = nullptr;
    QComboBox* m_namesFrom = nullptr;
};

}  // namespace tavrel::app
