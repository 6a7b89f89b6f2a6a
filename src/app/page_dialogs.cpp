// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/page_dialogs.h"

#include <QFileDialog>
#include <QRegularExpression>

#include "app/cd_tracks_dialog.h"
#include "app/windows_media_notice.h"
#include "base/ini_file.h"
#include "media/audio_formats.h"
#include "project/audio_import.h"
#include "project/build_settings.h"
#include "project/project_file.h"

namespace tavrel::app {

// Turns filter strings split by "|" into Qt name filters and runs the audio list page's modal
// dialogs. Each file chooser takes its dialog from makeDialog, sets the file mode and blocks in
// exec(). The selection is read after acceptance alone, so a cancelled dialog gives an empty
// result. The notice and the CD tracks dialog live on the stack and are gone when their call
// returns.
QStringList nameFilters(const char* resourceFilter) {
    const QStringList parts = QString::fromUtf8(resourceFilter).split('|');
    QStringList filters;
    // Steps over description and pattern pairs; i + 1 < size keeps parts[i + 1] in range when the
    // string ends in an odd part.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // "A|*.a||" splits into "A", "*.a", "", "", so the empty description at i = 2 ends the
        // list.
        if (parts[i].isEmpty()) break;
        // The description may carry its own "(*.a; *.b)"; Qt reads patterns from the last
        // parentheses, so they are rebuilt from the pattern part.
        QString description = parts[i];
        description.remove(QRegularExpression(R"(\s*\([^)]*\)\s*$)"));
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts))
            if (!pattern.trimmed().isEmpty()) patterns << pattern.trimmed();
        // The two-argument arg() fills both places in one pass, so a "%2" inside a description is
        // not taken for a placeholder.
        filters << QStringLiteral("%1 (%2)").arg(description.trimmed(), patterns.join(' '));
    }
    return filters;
}

namespace {

// The caller owns the dialog through a unique_ptr although it has a parent; deleting it first also
// takes it off the parent's child list. Delete-on-close must stay off, or closing would free it a
// second time.
QFileDialog* makeDialog(QWidget* parent, const QString& title, QStringList filters) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setObjectName("Dialog");
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilters(filters);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog;
}

}  // namespace

QStringList audioNameFilters() {
    QStringList filters = nameFilters(project::kAudioFileFilter);
    // "all support files" is every format the probe reads, not only the per-format entries.
    QStringList patterns;
    for (const std::string& extension : media::audioFileExtensions()) {
        // The extension must bring its own dot, as just "*" is put before it: ".mp3" gives "*.mp3"
        // and "*.MP3".
        const QString lower = QStringLiteral("*") + QString::fromStdString(extension);
        patterns << lower << lower.toUpper();
    }
    patterns << QStringLiteral("*.cue") << QStringLiteral("*.CUE");  // an album of its file
    // Replaces the first entry, so the resource filter must have one and it must be the catch-all;
    // a per-format entry in that place would be lost.
    filters.front() = QStringLiteral("all support files (%1)").arg(patterns.join(' '));
    return filters;
}

QStringList QtPageDialogs::chooseAudioFiles(QWidget* parent) {
    std::unique_ptr<QFileDialog> dialog(
        makeDialog(parent, project::kAddAudioFilesTitle, audioNameFilters()));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
}

QString QtPageDialogs::chooseProjectToOpen(QWidget* parent) {
    std::unique_ptr<QFileDialog> dialog(
        makeDialog(parent, project::kOpenProjectTitle, nameFilters(project::kProjectFilter)));
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().front();
}

QString QtPageDialogs::chooseProjectToSave(QWidget* parent) {
    std::unique_ptr<QFileDialog> dialog(
        makeDialog(parent, project::kSaveProjectTitle, nameFilters(project::kProjectFilter)));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // The file need not exist yet. A typed "song" comes back as "song.prj", while a name that
    // already has a suffix keeps it.
    dialog->setFileMode(QFileDialog::AnyFile);
    // With the suffix added by the dialog, its overwrite question names the real file.
    dialog->setDefaultSuffix("prj");
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().front();
}

void QtPageDialogs::showWindowsMediaNotice(QWidget* parent) {
    WindowsMediaNotice notice(parent);
    notice.exec();
}

void QtPageDialogs::importCdTracks(QWidget* parent, project::AudioList& list, base::Host& host,
                                   const std::string& folder) {
    // The title sources are read from the option file at each opening, so a change there counts
    // from the next one. Tracks reach the caller through list; the result of exec() is not used.
    CdTracksDialog dialog(host, list, folder, discChoices(),
                          cd::loadTitleSources(base::IniFile(project::optionIniPath())), parent);
    dialog.exec();
}

}  // namespace tavrel::app
