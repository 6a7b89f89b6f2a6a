// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/build_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <tuple>

#include "app/disc_check.h"
#include "app/frozen_audio_list.h"
#include "app/gui_thread_host.h"
#include "app/settings_dialog.h"
#include "pipeline/build_driver.h"
#include "pipeline/build_request.h"
#include "pipeline/real_engines.h"
#include "ui/design_layout.h"
#include "ui/menu_design_page.h"
#include "ui/menu_preview_widget.h"

namespace tavrel::app {
namespace {

using project::DestinationType;
using project::SourceType;
using project::TvMode;

// Shows the choices for a build, writes each change straight into the shared settings, and runs
// the build from them. The constructor makes the controls, scans for recorders and then shows the
// stored settings; from there the radios and fields write back as the user acts. Starting turns
// the settings into a request, takes copies of the list and the menu look, and lets a driver work
// on another thread while the window stays alive. The recorders found by the scan at construction
// are the ones a build can aim at.
constexpr int kTextLimit = 255;

// The menu preview as the menu design page last drew it, repainted whenever that page redraws.
class PreviewCopy : public QWidget {
public:
    // Only a reference to the preview is kept, so the menu design page that owns it must outlive
    // this widget.
    PreviewCopy(const ui::MenuPreviewWidget& preview, QWidget* parent)
        : QWidget(parent), m_preview(preview) {
        setObjectName("PreviewCopy");
    }

protected:
    // Scales the finished page image into the place computed from the current size, so stretching
    // the page needs no new drawing of the menu. Smoothing matters because the two sizes seldom
    // match.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(ui::previewPlace(size()), m_preview.pageCopy());
    }

private:
    const ui::MenuPreviewWidget& m_preview;
};

QLineEdit* folderField(const std::string& text, QWidget* parent) {
    auto* field = new QLineEdit(QString::fromStdString(text), parent);
    // Also cuts a longer text already in the field, so a stored path over the limit is shown
    // shortened.
    field->setMaxLength(kTextLimit);
    return field;
}

// A radio at y in its group box with a path field and "Select..." under it.
std::tuple<QRadioButton*, QLineEdit*, QPushButton*> pathChoice(const char* text,
                                                               const std::string& path,
                                                               QWidget* box, int y) {
    // Places are relative to the group box. With y = 44 the radio is at 44 and the field and
    // button at 66, ending at 90 within the source box of height 96.
    auto* radio = new QRadioButton(text, box);
    radio->setGeometry(12, y, 210, 20);
    QLineEdit* field = folderField(path, box);
    field->setGeometry(12, y + 22, 137, 24);
    auto* select = new QPushButton("Select...", box);
    select->setGeometry(155, y + 22, 74, 24);
    return {radio, field, select};
}

}  // namespace

// The host, settings, list and menu design are held by reference and must outlive the page.
// Controls come first, because the scan results go into the recorder box they create.
BuildPage::BuildPage(base::Host& host, project::BuildSettings& settings, project::AudioList& list,
                     const ui::MenuDesignPage& menuDesign, DriveKitFactory makeKit, QWidget* parent)
    : QWidget(parent),
      m_host(host),
      m_settings(settings),
      m_list(list),
      m_menuDesign(menuDesign),
      m_makeKit(std::move(makeKit)) {
    setObjectName("ChildDialog");
    // The lambdas assigned here run only on a click or a start, so no dialog opens and no engine
    // is made during construction.
    askFolder = [this](const QString& title, const QString& folder) {
        return QFileDialog::getExistingDirectory(this, title, folder, QFileDialog::ShowDirsOnly);
    };
    askImageFile = [this](const QString& title, const QString& file) {
        // The image writer asks before it replaces a file; once is enough.
        return QFileDialog::getSaveFileName(this, title, file, "ISO images (*.iso)", nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    runDialog = [](QDialog& dialog) { dialog.exec(); };
    makeEngines = [](const project::AudioList& list, const menu::MenuSettings& menu) {
        return std::make_unique<pipeline::RealEngines>(list, menu);
    };
    makeControls();
    // The kit is started for the scan and shut down after it; devices attached later are not
    // seen until the next run.
    m_found = burn::RefreshRecorders(*m_makeKit(), m_settings.recorderIndex);
    for (const burn::DriveInfo& drive : m_found.recorders)
        m_recorders->addItem(QString::fromStdString(burn::recorderText(drive)));
    // With none found the stored choice stays for a later run that finds some.
    const int selected = project::selectedRecorder(m_settings.recorderIndex,
                                                   static_cast<int>(m_found.recorders.size()));
    if (selected >= 0) m_recorders->setCurrentIndex(selected);
    // Connected after the box is filled and the stored recorder selected, so that neither step is
    // taken for a choice of the user and written to the settings. Index -1, meaning no selection,
    // is never stored.
    connect(m_recorders, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) m_settings.recorderIndex = index;
    });
    showSettings();
}

// Paths and the label are put into their fields at creation, before their change signals are
// connected; the radios are left unset until showSettings.
void BuildPage::makeControls() {
    m_preview = new PreviewCopy(*m_menuDesign.preview(), this);
    // The preview takes what the page gains; the column of choices keeps to its right edge.
    auto* layout = new ui::DesignLayout(ui::kPageSize, this);
    using Follow = ui::DesignLayout::Follow;
    // For the column of choices: it moves with the right edge and keeps its distance from the top.
    const auto right = [layout](QWidget* widget, const QRect& place) {
        layout->add(widget, place, Follow::Move, Follow::Stay);
    };
    layout->add(m_preview, {18, 18, 513, 360}, Follow::Stretch, Follow::Stretch);
    // QWidget::update has several overloads; qOverload<>() picks the one without arguments to
    // match the signal.
    connect(m_menuDesign.preview(), &ui::MenuPreviewWidget::redrawn, m_preview,
            qOverload<>(&QWidget::update));

    auto* source = new QGroupBox("Source", this);
    right(source, {548, 4, 239, 96});
    m_sourceList = new QRadioButton("Audio List", source);
    m_sourceList->setGeometry(12, 22, 210, 20);
    std::tie(m_sourceFolder, m_sourcePath, m_sourceSelect) =
        pathChoice("DVD-Video Folder", m_settings.sourceFolder, source, 44);
    auto* sources = new QButtonGroup(this);
    sources->addButton(m_sourceList);
    sources->addButton(m_sourceFolder);

    auto* destination = new QGroupBox("Destination", this);
    right(destination, {548, 104, 239, 174});
    m_toRecorder = new QRadioButton("Recorder", destination);
    m_toRecorder->setGeometry(12, 22, 210, 20);
    m_recorders = new QComboBox(destination);
    m_recorders->setGeometry(12, 44, 217, 24);
    m_recorders->setPlaceholderText("No DVD writer");
    std::tie(m_toFolder, m_outputPath, m_outputSelect) =
        pathChoice("DVD-Video Folder", m_settings.outputFolder, destination, 72);
    std::tie(m_toImage, m_imagePath, m_imageSelect) =
        pathChoice("Image file", m_settings.imageFile, destination, 122);
    auto* destinations = new QButtonGroup(this);
    destinations->addButton(m_toRecorder);
    destinations->addButton(m_toFolder);
    destinations->addButton(m_toImage);

    auto* temporary = new QLabel("Temporary Folder", this);
    right(temporary, {548, 282, 239, 20});
    m_temporaryPath = folderField(m_settings.temporaryFolder, this);
    right(m_temporaryPath, {548, 302, 155, 24});
    m_temporarySelect = new QPushButton("Select...", this);
    right(m_temporarySelect, {713, 302, 74, 24});

    m_ntsc = new QRadioButton("NTSC", this);
    right(m_ntsc, {548, 332, 80, 20});
    m_pal = new QRadioButton("PAL", this);
    right(m_pal, {640, 332, 80, 20});
    // These two radios are direct children of the page, without a group box, so the button group
    // states which ones exclude each other.
    auto* tvModes = new QButtonGroup(this);
    tvModes->addButton(m_ntsc);
    tvModes->addButton(m_pal);

    auto* label = new QLabel("DVD Label", this);
    right(label, {548, 362, 80, 20});
    m_label = new QLineEdit(QString::fromStdString(m_settings.dvdLabel), this);
    m_label->setMaxLength(kTextLimit);
    right(m_label, {632, 360, 155, 24});

    m_setting = new QPushButton("Setting...", this);
    // The buttons keep to the bottom edge, under the preview's lower edge.
    layout->add(m_setting, {548, 394, 112, 28}, Follow::Move, Follow::Move);
    m_start = new QPushButton("Start", this);
    layout->add(m_start, {675, 394, 112, 28}, Follow::Move, Follow::Move);
    layout->orderTabs();

    // clicked comes only from the user, not from setChecked, so showing the settings never writes
    // them back. Each handler stores its choice before it calls updateEnabling, which reads the
    // settings and not the radios.
    connect(m_sourceList, &QRadioButton::clicked, this, [this] {
        m_settings.sourceType = SourceType::AudioList;
        updateEnabling();
    });
    connect(m_sourceFolder, &QRadioButton::clicked, this, [this] {
        m_settings.sourceType = SourceType::DvdFolder;
        updateEnabling();
    });
    connect(m_toRecorder, &QRadioButton::clicked, this, [this] {
        m_settings.destinationType = DestinationType::Recorder;
        updateEnabling();
    });
    connect(m_toFolder, &QRadioButton::clicked, this, [this] {
        m_settings.destinationType = DestinationType::DvdFolder;
        updateEnabling();
    });
    connect(m_toImage, &QRadioButton::clicked, this, [this] {
        m_settings.destinationType = DestinationType::ImageFile;
        updateEnabling();
    });
    connect(m_ntsc, &QRadioButton::clicked, this, [this] { m_settings.tvMode = TvMode::Ntsc; });
    connect(m_pal, &QRadioButton::clicked, this, [this] { m_settings.tvMode = TvMode::Pal; });
    // textChanged also fires on setText, so a path put in by a "Select..." button reaches the
    // settings this way without further code.
    connect(m_sourcePath, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_settings.sourceFolder = text.toStdString(); });
    connect(m_outputPath, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_settings.outputFolder = text.toStdString(); });
    connect(m_imagePath, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_settings.imageFile = text.toStdString(); });
    connect(m_temporaryPath, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_settings.temporaryFolder = text.toStdString(); });
    connect(m_label, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_settings.dvdLabel = text.toStdString(); });
    connect(m_sourceSelect, &QPushButton::clicked, this,
            [this] { selectFolder(m_sourcePath, kSelectSourceTitle); });
    connect(m_outputSelect, &QPushButton::clicked, this,
            [this] { selectFolder(m_outputPath, kSelectOutputTitle); });
    connect(m_imageSelect, &QPushButton::clicked, this, &BuildPage::selectImageFile);
    connect(m_temporarySelect, &QPushButton::clicked, this,
            [this] { selectFolder(m_temporaryPath, kSelectTemporaryTitle); });
    connect(m_setting, &QPushButton::clicked, this, &BuildPage::openSettings);
    connect(m_start, &QPushButton::clicked, this, &BuildPage::start);
}

// Checks one radio in each group, which unchecks the others there. A type that is neither folder
// nor image falls to the recorder, and likewise the audio list and NTSC are what remains.
void BuildPage::showSettings() {
    (m_settings.sourceType == SourceType::DvdFolder ? m_sourceFolder : m_sourceList)
        ->setChecked(true);
    (m_settings.destinationType == DestinationType::DvdFolder   ? m_toFolder
     : m_settings.destinationType == DestinationType::ImageFile ? m_toImage
                                                                : m_toRecorder)
        ->setChecked(true);
    (m_settings.tvMode == TvMode::Pal ? m_pal : m_ntsc)->setChecked(true);
    // Needed here because setChecked sends no clicked, so the handlers that otherwise do this have
    // not run.
    updateEnabling();
}

// Only the fields of the chosen source and destination can be edited. Disabled ones keep their
// text, so switching back finds the earlier path again.
void BuildPage::updateEnabling() {
    const bool fromFolder = m_settings.sourceType == SourceType::DvdFolder;
    const bool toFolder = m_settings.destinationType == DestinationType::DvdFolder;
    const bool toImage = m_settings.destinationType == DestinationType::ImageFile;
    m_sourcePath->setEnabled(fromFolder);
    m_sourceSelect->setEnabled(fromFolder);
    m_recorders->setEnabled(!toFolder && !toImage);
    m_outputPath->setEnabled(toFolder);
    m_outputSelect->setEnabled(toFolder);
    m_imagePath->setEnabled(toImage);
    m_imageSelect->setEnabled(toImage);
}

void BuildPage::selectFolder(QLineEdit* field, const char* title) {
    QString folder = askFolder(QString::fromUtf8(title), field->text());
    // An empty answer means the dialog was cancelled; the field keeps its path.
    if (folder.isEmpty()) return;
    // Folder paths are kept with a closing slash: "/music/out" becomes "/music/out/", and "/"
    // stays as it is.
    if (!folder.endsWith('/')) folder += '/';
    field->setText(folder.left(kTextLimit));
}

void BuildPage::selectImageFile() {
    QString file = askImageFile(QString::fromUtf8(kSelectImageTitle), m_imagePath->text());
    if (file.isEmpty()) return;
    // Only a name without a suffix gets one: "disc" becomes "disc.iso", while "disc.img" stays.
    if (QFileInfo(file).suffix().isEmpty()) file += ".iso";
    m_imagePath->setText(file.left(kTextLimit));
}

void BuildPage::openSettings() {
    SettingsDialog dialog(m_settings, &m_list, m_settings.buildMode(), this);
    // The dialog is a local object, so runDialog must not return before the dialog is done; exec,
    // set in the constructor, meets that.
    runDialog(dialog);
}

// Returns false only when a build is already running. True means this call was handled, even if
// the build was refused for want of an image name or failed.
bool BuildPage::start() {
    // The window is disabled during a build, but its events are handled throughout, and nothing
    // else may start a second one meanwhile.
    if (m_building) return false;
    m_building = true;
    pipeline::BuildRequest request =
        pipeline::buildRequestFrom(m_settings, !m_found.recorders.empty());
    if (m_settings.destinationType == DestinationType::ImageFile &&
        request.burn.imagePath.empty()) {
        // Found before the build rather than after an hour of it.
        m_host.showMessage(kNoImageFileMessage);
        // Each way out has to clear the flag; left set, it would make every later start return
        // false.
        m_building = false;
        return true;
    }
    // A Cancel pressed in an earlier job (a rip, a burn) is not this build's; one pressed from
    // here on is, whenever it comes.
    m_host.resetProgressCancelled();
    // The request holds only a plain pointer to the kit, so this owner must live until the driver
    // has finished. It is null when no recorder is used.
    const std::unique_ptr<burn::DriveKit> kit = aimAtRecorder(request);
    const menu::MenuSettings menuLook = m_menuDesign.settings();
    // The build runs on a thread of its own, from copies of the list and the settings taken
    // now, so the windows keep painting; it reaches them only through the host.
    GuiThreadHost host(m_host);
    FrozenAudioList list(m_list, host);
    // The engines work from the frozen copy too, not from m_list, which belongs to the GUI thread.
    // They are declared before the driver, which refers to them, and so are destroyed after it.
    std::unique_ptr<pipeline::BuildEngines> engines = makeEngines(list.copy(), menuLook);
    pipeline::BuildDriver driver(host, list, *engines);
    pipeline::BuildOutcome outcome = pipeline::BuildOutcome::Failed;
    // The lambda refers to locals of this function and writes the outcome, so the call must last
    // until the build thread is done; only then is the outcome read below.
    runOffGuiThread([&] { outcome = driver.start(request); });
    m_preview->update();
    // A disc in a recorder was ejected; a folder or an image can be played through here.
    if (outcome == pipeline::BuildOutcome::Completed) {
        // The image is tested first because a request with an image path can carry a recorder mode
        // as well. Otherwise only a list built into a folder is offered.
        if (!request.burn.imagePath.empty())
            offerDiscCheck(request.burn.imagePath, m_host);
        else if (request.mode == project::BuildMode::ListToFolder)
            offerDiscCheck(request.outputFolder, m_host);
    }
    // Cleared after the offer, so a start arriving while its window is open is still turned away.
    m_building = false;
    return true;
}

// Fills in the kit and the drive address for a run that burns a disc. It returns null and leaves
// the request as it was when the mode does not burn, an image path is set, or no recorder is
// selected.
std::unique_ptr<burn::DriveKit> BuildPage::aimAtRecorder(pipeline::BuildRequest& request) {
    const bool burns = request.mode == project::BuildMode::FolderToRecorder ||
                       request.mode == project::BuildMode::ListToRecorder;
    // The box was filled in the order of m_found.recorders, so its index is valid for that list.
    // It is -1 when nothing is selected.
    const int selected = m_recorders->currentIndex();
    if (!burns || !request.burn.imagePath.empty() || selected < 0 ||
        selected >= static_cast<int>(m_found.recorders.size()))
        return nullptr;
    // The request carries the kit into the driver, so it is started here and lives through the
    // whole build, not just its burn step.
    std::unique_ptr<burn::DriveKit> kit = m_makeKit();
    // Returning the owner below does not move the kit itself, so this pointer stays valid for as
    // long as the caller keeps the result.
    request.burn.kit = kit.get();
    request.burn.recorder = m_found.recorders[selected].address;
    return kit;
}

}  // namespace tavrel::app
