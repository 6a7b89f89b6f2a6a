// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavrel::app {

using base::LpcmQuality;
using project::AudioFormat;

// Builds the build settings' controls from m_state and reports the user's actions back to it. Each
// control takes its first value and enabled state from m_state, and its handler passes the click
// on without deciding anything itself. Ok and Cancel end in the accept() and reject() overrides,
// which tell m_state the outcome before the dialog closes.
SettingsDialog::SettingsDialog(project::BuildSettings& settings, project::AudioList* list,
                               project::BuildMode mode, QWidget* parent)
    : QDialog(parent), m_state(settings, list, mode) {
    setObjectName("Dialog");
    setWindowTitle(project::kSettingsCaption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(8);
    layout->addWidget(new QLabel(project::kAudioFormatLabel, this));

    auto* radios = new QHBoxLayout;
    radios->setContentsMargins(16, 0, 0, 0);
    radios->setSpacing(24);
    // Both sets of radio buttons have the dialog as parent, where Qt would treat them as one
    // exclusive set. The groups let a format and a quality be checked together.
    auto* group = new QButtonGroup(this);
    const std::pair<AudioFormat, const char*> formats[] = {
        {AudioFormat::Lpcm, "LPCM"}, {AudioFormat::Ac3, "AC3"}, {AudioFormat::Mp2, "MP2"}};
    for (const auto& [format, name] : formats) {
        auto* radio = new QRadioButton(name, this);
        radio->setChecked(m_state.radioChecked(format));
        group->addButton(radio);
        radios->addWidget(radio);
        // Indexed by the enum's value, so a new format needs a place in the array as well as in
        // the list above.
        m_radios[static_cast<int>(format)] = radio;
        // A plain copy, because C++17 does not let a lambda capture a structured binding.
        const AudioFormat chosen = format;
        // clicked comes from the user's action and not from setChecked(), so filling in the first
        // values does not report back to m_state.
        connect(radio, &QRadioButton::clicked, this, [this, chosen] {
            m_state.clickRadio(chosen);
            // The format decides whether the quality choice applies, so it is asked again after
            // each click. The quality buttons are created further down, which is early enough
            // since no click arrives before the constructor ends.
            for (QRadioButton* quality : m_qualities) quality->setEnabled(m_state.qualityEnabled());
        });
    }
    radios->addStretch();
    layout->addLayout(radios);

    layout->addWidget(new QLabel(tr("LPCM quality :"), this));
    auto* qualities = new QVBoxLayout;
    qualities->setContentsMargins(16, 0, 0, 0);
    auto* qualityGroup = new QButtonGroup(this);
    const std::pair<LpcmQuality, QString> qualityNames[] = {
        {LpcmQuality::Standard, tr("48 kHz 16-bit (plays on every player)")},
        {LpcmQuality::Source, tr("As the source, up to 96 kHz 24-bit")}};
    for (const auto& [quality, name] : qualityNames) {
        auto* radio = new QRadioButton(name, this);
        radio->setChecked(m_state.qualityChecked(quality));
        radio->setEnabled(m_state.qualityEnabled());
        qualityGroup->addButton(radio);
        qualities->addWidget(radio);
        m_qualities[static_cast<int>(quality)] = radio;
        const LpcmQuality chosen = quality;
        connect(radio, &QRadioButton::clicked, this,
                [this, chosen] { m_state.clickQualityRadio(chosen); });
    }
    layout->addLayout(qualities);
    auto* mp2Note = new QLabel(project::kMp2Note, this);
    mp2Note->setWordWrap(true);
    layout->addWidget(mp2Note);
    layout->addSpacing(8);

    m_delete = new QCheckBox(project::kDeleteTemporaryLabel, this);
    m_delete->setChecked(m_state.deleteChecked());
    m_delete->setEnabled(m_state.deleteEnabled());
    // m_state learns of the click but not of the new value, so the box must start out in agreement
    // with it, as set above.
    connect(m_delete, &QCheckBox::clicked, this, [this] { m_state.clickDeleteCheckBox(); });
    layout->addWidget(m_delete);
    auto* deleteNote = new QLabel(project::kDeleteTemporaryNote, this);
    deleteNote->setWordWrap(true);
    layout->addWidget(deleteNote);
    layout->addSpacing(8);

    // Index i is NamesFrom i.
    auto* names = new QHBoxLayout;
    names->addWidget(new QLabel(tr("Names from:"), this));
    m_namesFrom = new QComboBox(this);
    m_namesFrom->addItems({tr("tags (else file and folder names)"), tr("file and folder names")});
    m_namesFrom->setCurrentIndex(static_cast<int>(m_state.namesFrom()));
    // activated is sent for a choice by the user, so setCurrentIndex() above does not write back.
    connect(m_namesFrom, &QComboBox::activated, this,
            [this](int index) { m_state.chooseNamesFrom(static_cast<project::NamesFrom>(index)); });
    names->addWidget(m_namesFrom, 1);
    layout->addLayout(names);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept and reject are virtual, so these connections run the overrides below although they
    // name QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addSpacing(4);
    layout->addWidget(buttons);
    // The wrapped notes need a set width to find their height; 440 less the two margins of 18
    // leaves them 404 pixels.
    setFixedWidth(440);
}

// ok() comes first, because QDialog::accept() ends the dialog and its accepted signal would
// otherwise go out before m_state has acted.
void SettingsDialog::accept() {
    m_state.ok();
    QDialog::accept();
}

// QDialog also sends Escape and the close box here, so these count as Cancel.
void SettingsDialog::reject() {
    m_state.cancel();
    QDialog::reject();
}

}  // namespace tavrel::app
