#include "app/build_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "app/recorder_list.h"
#include "app/settings_dialog.h"
#include "pipeline/build_driver.h"
#include "pipeline/build_request.h"
#include "pipeline/real_engines.h"
#include "ui/menu_design_page.h"
#include "ui/menu_preview_widget.h"

namespace tavrel::app {
namespace {

using project::DestinationType;
using project::SourceType;
using project::TvMode;

constexpr int kTextLimit = 255;

// The menu preview as the menu design page last drew it, repainted whenever that page redraws.
class PreviewCopy : public QWidget {
public:
    PreviewCopy(const ui::MenuPreviewWidget& preview, QWidget* parent)
        : QWidget(parent), m_preview(preview) {
        setObjectName("PreviewCopy");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), m_preview.pageCopy());
    }

private:
    const ui::MenuPreviewWidget& m_preview;
};

QLineEdit* folderField(const std::string& text, QWidget* parent) {
    auto* field = new QLineEdit(QString::fromStdString(text), parent);
    field->setMaxLength(kTextLimit);
    return field;
}

}  // namespace

BuildPage::BuildPage(base::Host& host, project::BuildSettings& settings, project::AudioList& list,
                     const ui::MenuDesignPage& menuDesign, RecorderList& recorders, QWidget* parent)
    : QWidget(parent), m_host(host), m_settings(settings), m_list(list), m_menuDesign(menuDesign) {
    setObjectName("ChildDialog");
    askFolder = [this](const QString& title, const QString& folder) {
        return QFileDialog::getExistingDirectory(this, title, folder, QFileDialog::ShowDirsOnly);
    };
    runDialog = [](QDialog& dialog) { dialog.exec(); };
    makeEngines = [](const project::AudioList& list, const menu::MenuSettings& menu) {
        return std::make_unique<pipeline::RealEngines>(list, menu);
    };
    makeControls();
    const std::vector<std::string> names = recorders.names();
    m_recorderCount = static_cast<int>(names.size());
    for (const std::string& name : names) m_recorders->addItem(QString::fromStdString(name));
    // With none found the stored choice stays for a later run that finds some.
    const int selected = project::selectedRecorder(m_settings.recorderIndex, m_recorderCount);
    if (selected >= 0) m_recorders->setCurrentIndex(selected);
    connect(m_recorders, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) m_settings.recorderIndex = index;
    });
    showSettings();
}

void BuildPage::makeControls() {
    m_preview = new PreviewCopy(*m_menuDesign.preview(), this);
    m_preview->setGeometry(18, 18, 513, 360);
    connect(m_menuDesign.preview(), &ui::MenuPreviewWidget::redrawn, m_preview,
            qOverload<>(&QWidget::update));

    auto* source = new QGroupBox("Source", this);
    source->setGeometry(548, 8, 239, 104);
    m_sourceList = new QRadioButton("Audio List", source);
    m_sourceList->setGeometry(12, 24, 210, 20);
    m_sourceFolder = new QRadioButton("DVD-Video Folder", source);
    m_sourceFolder->setGeometry(12, 46, 210, 20);
    m_sourcePath = folderField(m_settings.sourceFolder, source);
    m_sourcePath->setGeometry(12, 72, 137, 24);
    m_sourceSelect = new QPushButton("Select...", source);
    m_sourceSelect->setGeometry(155, 72, 74, 24);
    auto* sources = new QButtonGroup(this);
    sources->addButton(m_sourceList);
    sources->addButton(m_sourceFolder);

    auto* destination = new QGroupBox("Destination", this);
    destination->setGeometry(548, 118, 239, 134);
    m_toRecorder = new QRadioButton("Recorder", destination);
    m_toRecorder->setGeometry(12, 24, 210, 20);
    m_recorders = new QComboBox(destination);
    m_recorders->setGeometry(30, 46, 199, 24);
    m_recorders->setPlaceholderText("No DVD writer");
    m_toFolder = new QRadioButton("DVD-Video Folder", destination);
    m_toFolder->setGeometry(12, 76, 210, 20);
    m_outputPath = folderField(m_settings.outputFolder, destination);
    m_outputPath->setGeometry(12, 102, 137, 24);
    m_outputSelect = new QPushButton("Select...", destination);
    m_outputSelect->setGeometry(155, 102, 74, 24);
    auto* destinations = new QButtonGroup(this);
    destinations->addButton(m_toRecorder);
    destinations->addButton(m_toFolder);

    auto* temporary = new QLabel("Temporary Folder", this);
    temporary->setGeometry(548, 260, 239, 20);
    m_temporaryPath = folderField(m_settings.temporaryFolder, this);
    m_temporaryPath->setGeometry(548, 282, 155, 24);
    m_temporarySelect = new QPushButton("Select...", this);
    m_temporarySelect->setGeometry(713, 282, 74, 24);

    m_ntsc = new QRadioButton("NTSC", this);
    m_ntsc->setGeometry(548, 318, 80, 20);
    m_pal = new QRadioButton("PAL", this);
    m_pal->setGeometry(640, 318, 80, 20);
    auto* tvModes = new QButtonGroup(this);
    tvModes->addButton(m_ntsc);
    tvModes->addButton(m_pal);

    auto* label = new QLabel("DVD Label", this);
    label->setGeometry(548, 350, 80, 20);
    m_label = new QLineEdit(QString::fromStdString(m_settings.dvdLabel), this);
    m_label->setMaxLength(kTextLimit);
    m_label->setGeometry(632, 348, 155, 24);

    m_setting = new QPushButton("Setting...", this);
    m_setting->setGeometry(548, 390, 112, 28);
    m_start = new QPushButton("Start", this);
    m_start->setGeometry(675, 390, 112, 28);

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
    connect(m_ntsc, &QRadioButton::clicked, this, [this] { m_settings.tvMode = TvMode::Ntsc; });
    connect(m_pal, &QRadioButton::clicked, this, [this] { m_settings.tvMode = TvMode::Pal; });
    connect(m_sourcePath, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_settings.sourceFolder = text.toStdString(); });
    connect(m_outputPath, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_settings.outputFolder = text.toStdString(); });
    connect(m_temporaryPath, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_settings.temporaryFolder = text.toStdString(); });
    connect(m_label, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_settings.dvdLabel = text.toStdString(); });
    connect(m_sourceSelect, &QPushButton::clicked, this,
            [this] { selectFolder(m_sourcePath, kSelectSourceTitle); });
    connect(m_outputSelect, &QPushButton::clicked, this,
            [this] { selectFolder(m_outputPath, kSelectOutputTitle); });
    connect(m_temporarySelect, &QPushButton::clicked, this,
            [this] { selectFolder(m_temporaryPath, kSelectTemporaryTitle); });
    connect(m_setting, &QPushButton::clicked, this, &BuildPage::openSettings);
    connect(m_start, &QPushButton::clicked, this, &BuildPage::start);
}

void BuildPage::showSettings() {
    (m_settings.sourceType == SourceType::DvdFolder ? m_sourceFolder : m_sourceList)
        ->setChecked(true);
    (m_settings.destinationType == DestinationType::DvdFolder ? m_toFolder : m_toRecorder)
        ->setChecked(true);
    (m_settings.tvMode == TvMode::Pal ? m_pal : m_ntsc)->setChecked(true);
    updateEnabling();
}

void BuildPage::updateEnabling() {
    const bool fromFolder = m_settings.sourceType == SourceType::DvdFolder;
    const bool toFolder = m_settings.destinationType == DestinationType::DvdFolder;
    m_sourcePath->setEnabled(fromFolder);
    m_sourceSelect->setEnabled(fromFolder);
    m_recorders->setEnabled(!toFolder);
    m_outputPath->setEnabled(toFolder);
    m_outputSelect->setEnabled(toFolder);
}

void BuildPage::selectFolder(QLineEdit* field, const char* title) {
    QString folder = askFolder(QString::fromUtf8(title), field->text());
    if (folder.isEmpty()) return;
    if (!folder.endsWith('/')) folder += '/';
    field->setText(folder.left(kTextLimit));
}

void BuildPage::openSettings() {
    SettingsDialog dialog(m_settings, &m_list, m_settings.buildMode(), this);
    runDialog(dialog);
}

bool BuildPage::start() {
    // The window is disabled during a build, but a build dispatches events in every step, and
    // nothing else may start a second one meanwhile.
    if (m_building) return false;
    m_building = true;
    const menu::MenuSettings menuLook = m_menuDesign.settings();
    std::unique_ptr<pipeline::BuildEngines> engines = makeEngines(m_list, menuLook);
    pipeline::ProjectAudioList access(m_list);
    pipeline::BuildDriver driver(m_host, access, *engines);
    driver.start(pipeline::buildRequestFrom(m_settings, m_recorderCount > 0));
    m_building = false;
    m_preview->update();
    return true;
}

}  // namespace tavrel::app
