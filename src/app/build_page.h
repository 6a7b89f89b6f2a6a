// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The build page: source and destination radios with their folder fields and "Select...", the
// recorder drop-down (the DVD writers the kit found when the page was made), the "Image file"
// destination, the temporary folder, TV mode, "DVD Label", a copy of the menu preview,
// "Setting..." and "Start". Every field writes the build settings at once (the main window
// saves them on close); "Start" turns them into a request and runs the build driver, which
// talks to the user through the host, then offers to check the disc or image it wrote. One
// build at a time, whatever step it is in. The settings, the list and the menu design page
// must outlive the page.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/recorder_list.h"
#include "base/host.h"
#include "burn/recorder_list.h"
#include "menu/menu_settings.h"
#include "pipeline/build_engines.h"
#include "project/audio_list.h"
#include "project/build_settings.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavrel::ui {
class MenuDesignPage;
}

namespace tavrel::app {

class BuildPage : public QWidget {
    Q_OBJECT
public:
    BuildPage(base::Host& host, project::BuildSettings& settings, project::AudioList& list,
              const ui::MenuDesignPage& menuDesign, DriveKitFactory makeKit,
              QWidget* parent = nullptr);

    // Runs a build with the page's choices; false at once when one is running already.
    bool start();
    bool building() const { return m_building; }
    // "Setting...": the Settings dialog for the page's build mode.
    void openSettings();

    QRadioButton* sourceListRadio() const { return m_sourceList; }
    QRadioButton* sourceFolderRadio() const { return m_sourceFolder; }
    QRadioButton* recorderRadio() const { return m_toRecorder; }
    QRadioButton* outputFolderRadio() const { return m_toFolder; }
    QRadioButton* imageFileRadio() const { return m_toImage; }
    QRadioButton* ntscRadio() const { return m_ntsc; }
    QRadioButton* palRadio() const { return m_pal; }
    QComboBox* recorderBox() const { return m_recorders; }
    QLineEdit* sourceFolderField() const { return m_sourcePath; }
    QLineEdit* outputFolderField() const { return m_outputPath; }
    QLineEdit* imageFileField() const { return m_imagePath; }
    QLineEdit* temporaryFolderField() const { return m_temporaryPath; }
    QLineEdit* labelField() const { return m_label; }
    QPushButton* sourceSelectButton() const { return m_sourceSelect; }
    QPushButton* outputSelectButton() const { return m_outputSelect; }
    QPushButton* imageSelectButton() const { return m_imageSelect; }
    QPushButton* temporarySelectButton() const { return m_temporarySelect; }
    QPushButton* settingButton() const { return m_setting; }
    QPushButton* startButton() const { return m_start; }
    QWidget* previewCopy() const { return m_preview; }

    // Replaceable for tests: the folder browser (title, folder shown first; empty: cancelled),
    // the image file's save dialog (title, file shown first; empty: cancelled), the Settings
    // dialog (runs it modally) and the engines a build drives.
    std::function<QString(const QString& title, const QString& folder)> askFolder;
    std::function<QString(const QString& title, const QString& file)> askImageFile;
    std::function<void(QDialog& dialog)> runDialog;
    using EnginesFactory = std::function<std::unique_ptr<pipeline::BuildEngines>(
        const project::AudioList& list, const menu::MenuSettings& menu)>;
    EnginesFactory makeEngines;

private:
    void makeControls();
    void showSettings();
    void updateEnabling();
    void selectFolder(QLineEdit* field, const char* title);
    void selectImageFile();
    // The recorder's address and a kit to burn through, when the build burns a disc.
    std::unique_ptr<burn::DriveKit> aimAtRecorder(pipeline::BuildRequest& request);

    base::Host& m_host;
    project::BuildSettings& m_settings;
    project::AudioList& m_list;
    const ui::MenuDesignPage& m_menuDesign;
    DriveKitFactory m_makeKit;
    burn::RecorderList m_found;
    bool m_building = false;

    QRadioButton* m_sourceList = nullptr;
    QRadioButton* m_sourceFolder = nullptr;
    QLineEdit* m_sourcePath = nullptr;
    QPushButton* m_sourceSelect = nullptr;
    QRadioButton* m_toRecorder = nullptr;
    QComboBox* m_recorders = nullptr;
    QRadioButton* m_toFolder = nullptr;
    QLineEdit* m_outputPath = nullptr;
    QPushButton* m_outputSelect = nullptr;
    QRadioButton* m_toImage = nullptr;
    QLineEdit* m_imagePath = nullptr;
    QPushButton* m_imageSelect = nullptr;
    QLineEdit* m_temporaryPath = nullptr;
    QPushButton* m_temporarySelect = nullptr;
    QRadioButton* m_ntsc = nullptr;
    QRadioButton* m_pal = nullptr;
    QLineEdit* m_label = nullptr;
    QPushButton* m_setting = nullptr;
    QPushButton* m_start = nullptr;
    QWidget* m_preview = nullptr;
};

// The folder browser's titles.
inline constexpr const char* kSelectSourceTitle = "Select source DVD-video folder";
inline constexpr const char* kSelectOutputTitle = "Select output folder";
inline constexpr const char* kSelectTemporaryTitle = "Select a temporary folder";
inline constexpr const char* kSelectImageTitle = "Select an image file";

inline constexpr const char* kNoImageFileMessage =
    "Please select an image file and press \"Start\".";

}  // namespace tavrel::app
