#include "formmain.h"

#include "messagebox.h"
#include "schemacatalogue.h"
#include "textlines.h"
#include "uifonts.h"
#include "version.h"
#include "xmlview.h"

#include "ui_formmain.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>

static void InitPictureResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

const QString ProgramName = QStringLiteral("KELB-XML-Dududozid");

constexpr int MinClientWidth = 400;
constexpr int MinClientHeight = 300;

bool DirectoryExists(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool FileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// What follows the last separator of a path.
QString FileNamePart(const QString &path)
{
    const qsizetype cut = std::max({ path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')),
        path.lastIndexOf(QLatin1Char(':')) });
    return path.mid(cut + 1);
}

QString TrimmedControl(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

} // namespace

TformMain::TformMain(const QString &appDir, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::TformMain)
{
    InitPictureResources();
    ui->setupUi(this);

    // Settings of the design that the .ui file cannot express.
    setFont(SansFont(11));
    ui->listBoxVALRESULT->setFont(MonoFont(11));
    // The two-thirds rule decides the split; the panels' own wishes must not.
    ui->listBoxVALRESULT->setMinimumHeight(1);
    ui->synEditXML->setMinimumHeight(1);
    ui->speedButtonVALIDATE->setEnabled(false);
    ui->speedButtonCOPYTOCLIPBOARD->setEnabled(false);
    ui->splitterXML_VALIDATE->setStretchFactor(0, 0);
    ui->splitterXML_VALIDATE->setStretchFactor(1, 1);
    ui->splitterXML_VALIDATE->installEventFilter(this);
    ui->synEditXML->installEventFilter(this);
    ui->synEditXML->viewport()->installEventFilter(this);

    FStatusPanel0 = new QLabel(this);
    FStatusPanel0->setObjectName(QStringLiteral("statusBarPanel0"));
    FStatusPanel0->setFixedWidth(50);
    FStatusPanel1 = new QLabel(this);
    FStatusPanel1->setObjectName(QStringLiteral("statusBarPanel1"));
    FStatusPanel1->setMinimumWidth(50);
    ui->statusBar->addWidget(FStatusPanel0);
    ui->statusBar->addWidget(FStatusPanel1, 1);
    ui->statusBar->setFixedHeight(19 + 4);

    connect(ui->speedButtonLOAD, &QToolButton::clicked, this, &TformMain::speedButtonLOADClick);
    connect(ui->speedButtonVALIDATE, &QToolButton::clicked, this, &TformMain::speedButtonVALIDATEClick);
    connect(ui->speedButtonCOPYTOCLIPBOARD, &QToolButton::clicked, this, &TformMain::speedButtonCOPYTOCLIPBOARDClick);
    connect(ui->speedButtonINFO, &QToolButton::clicked, this, &TformMain::speedButtonINFOClick);
    connect(ui->speedButtonHELP, &QToolButton::clicked, this, &TformMain::speedButtonHELPClick);
    connect(ui->speedButtonEXIT, &QToolButton::clicked, this, &TformMain::speedButtonEXITClick);
    connect(ui->splitterXML_VALIDATE, &QSplitter::splitterMoved, this, &TformMain::splitterXML_VALIDATEMoved);

    FAppDir = appDir.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') : appDir;
    // Design bounds: client area 880 x 450 at the screen's origin.
    setGeometry(0, 0, 880, 450);
    FormCreate();
}

TformMain::~TformMain()
{
    FormDestroy();
    delete ui;
}

void TformMain::FormCreate()
{
    setAcceptDrops(true);
    InitMainWindow();
}

void TformMain::InitMainWindow()
{
    setWindowTitle(ProgramName + QLatin1Char(' ') + GetFileVersionString(RunningExecutablePath()));
    FSplitterMoved = false;
    FSchemaFiles.clear();

    LoadPictures();
    ui->speedButtonLOAD->setIcon(Picture(7));
    ui->speedButtonVALIDATE->setIcon(Picture(9));
    ui->speedButtonEXIT->setIcon(Picture(2));
    ui->speedButtonINFO->setIcon(Picture(3));
    ui->speedButtonCOPYTOCLIPBOARD->setIcon(Picture(11));
    ui->speedButtonHELP->setIcon(Picture(FileExists(HelpFilePath()) ? 13 : 14));

    ui->speedButtonLOAD->setToolTip(QStringLiteral("XML-Datei laden."));
    ui->speedButtonVALIDATE->setToolTip(QStringLiteral("XML-Datei validieren."));
    ui->speedButtonCOPYTOCLIPBOARD->setToolTip(QStringLiteral("Ergebnisse in Zwischenablage kopieren."));
    ui->speedButtonINFO->setToolTip(QStringLiteral("Programminformationen."));
    ui->speedButtonEXIT->setToolTip(QStringLiteral("Dududozid beenden."));
    ui->listBoxVALRESULT->setToolTip(QStringLiteral("Validierungsergebnisse"));
    ui->speedButtonHELP->setToolTip(QStringLiteral("Programmhilfe."));

    FSettings.clear();
    FStatusPanel1->setText(QDir::toNativeSeparators(SettingsFilePath()));

    FReady = CheckInstallation();
    if (FReady) {
        RestoreSettings();
        ui->speedButtonLOAD->setEnabled(FReady);
        ShowDocumentName(QString());
    }
}

bool TformMain::CheckInstallation()
{
    const QString appDir = QDir::toNativeSeparators(FAppDir);
    const QString reinstall = QStringLiteral("\r\n\r\nBitte installieren Sie das Programm erneut.");
    const QString sep = QDir::separator();

    FReady = DirectoryExists(FAppDir + QStringLiteral("TOOLS/"));
    if (!FReady) {
        Report(QStringLiteral("Das Verzeichnis %1TOOLS%2 ist nicht vorhanden.").arg(appDir, sep) + reinstall, rkError);
    } else {
        FReady = DirectoryExists(FAppDir + QStringLiteral("XSD/"));
        if (!FReady) {
            Report(
                QStringLiteral("Das Verzeichnis %1XSD%2 ist nicht vorhanden.").arg(appDir, sep) + reinstall, rkError);
        } else {
            FReady = FileExists(ValidatorExePath());
            if (!FReady) {
                Report(QStringLiteral("XML.EXE im Verzeichnis %1TOOLS%2 ist nicht vorhanden.").arg(appDir, sep)
                        + reinstall,
                    rkError);
            } else {
                FReady = ScanSchemas();
                if (!FReady)
                    Report(QStringLiteral("SCHEMA.XSD im Verzeichnis %1XSD%2 ist nicht vorhanden.").arg(appDir, sep)
                            + reinstall,
                        rkError);
            }
        }
    }

    if (!FileExists(HelpFilePath()))
        ui->speedButtonHELP->setToolTip(
            QStringLiteral("Die Programmhilfe ist im Verzeichnis TOOLS%1 nicht vorhanden.").arg(sep));
    return FReady;
}

QString TformMain::ValidatorExePath() const
{
    return FAppDir + QStringLiteral("TOOLS/") + QStringLiteral("XML.EXE");
}

QString TformMain::HelpFilePath() const
{
    return FAppDir + QStringLiteral("TOOLS/") + QStringLiteral("ZIDEZEROrezavere.CHM");
}

QString TformMain::LicenseFilePath() const
{
    return FAppDir + QStringLiteral("TOOLS/") + QStringLiteral("License.txt");
}

void TformMain::LoadPictures()
{
    FImageList.clear();
    for (int i = 0; i < 15; ++i)
        FImageList.append(QPixmap(QStringLiteral(":/pictures/%1.png").arg(i, 2, 10, QLatin1Char('0'))));
}

const QPixmap &TformMain::Picture(int index) const
{
    static const QPixmap none;
    return index >= 0 && index < FImageList.size() ? FImageList.at(index) : none;
}

// ---- Result list and status lines

void TformMain::Report(const QString &message, TReportKind kind)
{
    AddResultLine(message);
    if (kind == rkError) {
        QString shown = message;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        ShowErrorBox(QStringLiteral("Fehler"), shown);
    }
}

void TformMain::AddResultLine(const QString &message)
{
    ui->listBoxVALRESULT->addItem(message);
    ui->speedButtonCOPYTOCLIPBOARD->setEnabled(ui->listBoxVALRESULT->count() > 0);
}

void TformMain::speedButtonCOPYTOCLIPBOARDClick()
{
    QString text;
    for (int i = 0; i < ui->listBoxVALRESULT->count(); ++i) {
        text += ui->listBoxVALRESULT->item(i)->text();
        text += QStringLiteral("\r\n");
    }
    QGuiApplication::clipboard()->setText(text);
}

void TformMain::xmlShowStatus()
{
    ui->panelXMLSTATUSBAR->setText(QStringLiteral(" Z: %1 / S: %2 - %3")
                                       .arg(ui->synEditXML->CaretLine())
                                       .arg(ui->synEditXML->CaretColumn())
                                       .arg(FDocumentPath));
}

void TformMain::ShowDocumentName(const QString &path)
{
    FDocumentPath = path;
    const QString fileName = FileNamePart(FDocumentPath);
    if (!TrimmedControl(path).isEmpty())
        SetApplicationTitle(fileName + QStringLiteral(" - ") + ProgramName);
    else
        SetApplicationTitle(ProgramName);
    ui->staticTextXML->setText(QStringLiteral(" XML: ") + fileName);
}

QString TformMain::ApplicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

void TformMain::SetApplicationTitle(const QString &title)
{
    // The desktop shows the application's title after the window's caption.
    QGuiApplication::setApplicationDisplayName(title);
}

QString TformMain::StatusPanelText(int panel) const
{
    return panel == 0 ? FStatusPanel0->text() : FStatusPanel1->text();
}

// ---- Schema catalogue

bool TformMain::ScanSchemas()
{
    ui->comboBoxXSDList->clear();
    FSchemaFiles.clear();
    const TSchemaCatalogue catalogue = ScanSchemaDirectory(FAppDir + QStringLiteral("XSD/"));
    for (qsizetype i = 0; i < catalogue.Entries.size(); ++i) {
        ui->comboBoxXSDList->addItem(QString::fromUtf8(catalogue.Entries.at(i)));
        FSchemaFiles.append(catalogue.Files.at(i));
    }
    ui->comboBoxXSDList->setCurrentIndex(catalogue.Selected);
    if (!catalogue.Error.isEmpty())
        ShowFileError(catalogue.Error);
    return ui->comboBoxXSDList->count() > 0;
}

QString TformMain::SchemaFilePath() const
{
    const int index = ui->comboBoxXSDList->currentIndex();
    if (index < 0 || index >= FSchemaFiles.size())
        return QString();
    return FAppDir + QStringLiteral("XSD/") + FSchemaFiles.at(index);
}

// ---- Settings

QString TformMain::SettingsFilePath() const
{
    return ::SettingsFilePath(FAppDir);
}

bool TformMain::ReadSettings(TAppConf &conf)
{
    const TSettingsRead read = LoadSettingsText(SettingsFilePath());
    if (!read.ok) {
        ShowFileError(read.error);
        return false;
    }
    if (read.exists)
        FSettings = SplitLines(read.text);
    conf = ParseSettings(JoinLinesCrLf(FSettings), QFile::encodeName(SchemaFilePath()));
    return true;
}

void TformMain::RestoreSettings()
{
    TAppConf conf;
    if (!ReadSettings(conf))
        return; // bounds and schema stay as they are
    FConf = conf;

    const QString saved = QFile::decodeName(FConf.SchemaFile);
    for (qsizetype i = 0; i < FSchemaFiles.size(); ++i) {
        if (FSchemaFiles.at(i).compare(saved, Qt::CaseInsensitive) == 0) {
            ui->comboBoxXSDList->setCurrentIndex(int(i));
            break;
        }
    }
    const TBounds &b = FConf.Bounds;
    setGeometry(b.Left, b.Top, qint64(b.Right) - b.Left, qint64(b.Bottom) - b.Top);
}

void TformMain::FormDestroy()
{
    FSettings.clear();
    const QRect r = geometry();
    const TBounds bounds { r.left(), r.top(), r.left() + r.width(), r.top() + r.height() };
    const int index = ui->comboBoxXSDList->currentIndex();
    QByteArray schema;
    if (index >= 0 && index < FSchemaFiles.size())
        schema = QFile::encodeName(FSchemaFiles.at(index));
    const QByteArray content = FormatSettings(bounds, schema.isEmpty() ? nullptr : &schema);
    FSettings = SplitLines(content);
    QString error;
    if (!SaveSettingsText(SettingsFilePath(), content, &error))
        ShowFileError(error);
    FSettings.clear();
    FSchemaFiles.clear();
}

// ---- Window size and splitter

void TformMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TformMain::FormResize()
{
    // The minimum client size is enforced in reaction to each change, as the
    // user drags the window's edge; the rest works with the enforced size.
    const int clientWidth = std::max(width(), MinClientWidth);
    const int clientHeight = std::max(height(), MinClientHeight);
    if (clientWidth != width() || clientHeight != height())
        resize(clientWidth, clientHeight);
    if (!(FSplitterMoved && clientHeight >= FXmlPanelHeight))
        FXmlPanelHeight = (clientHeight / 3) * 2;
    ApplyXmlPanelHeight();
}

void TformMain::ApplyXmlPanelHeight()
{
    QSplitter *splitter = ui->splitterXML_VALIDATE;
    const int available = splitter->height() - splitter->handleWidth();
    if (available <= 0)
        return;
    const int xml = std::min(FXmlPanelHeight, available);
    splitter->setSizes({ xml, available - xml });
}

void TformMain::splitterXML_VALIDATEMoved()
{
    FSplitterMoved = true;
    FXmlPanelHeight = ui->splitterXML_VALIDATE->sizes().value(0);
}

bool TformMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->splitterXML_VALIDATE && event->type() == QEvent::Resize) {
        ApplyXmlPanelHeight();
    } else if (watched == ui->synEditXML) {
        // The position line shows the caret before a key acts and after it is released.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            xmlShowStatus();
    } else if (watched == ui->synEditXML->viewport() && event->type() == QEvent::MouseButtonRelease) {
        xmlShowStatus();
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Buttons

void TformMain::speedButtonLOADClick() { }

void TformMain::speedButtonVALIDATEClick() { }

void TformMain::speedButtonINFOClick() { }

void TformMain::speedButtonHELPClick() { }

void TformMain::speedButtonEXITClick()
{
    close();
}
