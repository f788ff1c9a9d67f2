/*
 * Runs the main window: it loads a lab file, has an external validator check it against the chosen
 * schema and leads from a finding to its place in the text. The dialog and a drop both end in
 * LoadDocument, which fills FLines and the view. RunCheck writes those lines to a temporary copy,
 * runs the validator on it and puts its error lines into FResultList, whose rows GoToFinding reads
 * for a position. FValidating spans the run and holds off drops and closing. Startup checks the
 * installation before it restores the settings; the destructor saves them.
 */
#include "formmain.h"
#include "trimming.h"

#include "childprocess.h"
#include "drops.h"
#include "findings.h"
#include "forminfo.h"
#include "freememory.h"
#include "labdocument.h"
#include "messagebox.h"
#include "opendialog.h"
#include "schemacatalogue.h"
#include "shell.h"
#include "tempnames.h"
#include "textlines.h"
#include "uifonts.h"
#include "validation.h"
#include "version.h"
#include "vistatools.h"
#include "xmlview.h"

#include "ui_formmain.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares a function that has to be
// found in the global one.
static void InitPictureResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

// The static inside the function is built at first use, so SetDialogRunner may be called before
// any window exists. While no runner is set, OpenDocumentDialog runs the dialog itself.
TformMain::TDialogRunner &DialogRunner()
{
    static TformMain::TDialogRunner runner;
    return runner;
}

// Kept like DialogRunner, for the whole process and not per window. While no probe is set,
// LoadDocument asks AvailableMemory.
TformMain::TMemoryProbe &MemoryProbe()
{
    static TformMain::TMemoryProbe probe;
    return probe;
}

const QString ProgramName = QStringLiteral("KELB-XML-Dududozid");

constexpr int MinClientWidth = 400;
constexpr int MinClientHeight = 300;

bool DirectoryExists(const QString &path)
{
    return QFileInfo(path).isDir();
}

// QFileInfo follows links: one that points nowhere counts as missing, one to a directory as a
// directory.
bool FileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

// The order matters towards the end: FormCreate may already report installation errors, so the
// result list needs its model before, and every path it checks starts with FAppDir. The design
// bounds come before it too, since RestoreSettings replaces them with the saved ones.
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
    // Panel 0 is the XML view, panel 1 the result list. When the splitter grows by itself, the
    // list takes the added height; ApplyXmlPanelHeight then sets both sizes explicitly.
    ui->splitterXML_VALIDATE->setStretchFactor(0, 0);
    ui->splitterXML_VALIDATE->setStretchFactor(1, 1);
    ui->splitterXML_VALIDATE->installEventFilter(this);
    ui->synEditXML->installEventFilter(this);
    // The view is a scroll area: its keys arrive at the widget itself but its mouse events at the
    // viewport, so the filter sits on both.
    ui->synEditXML->viewport()->installEventFilter(this);
    ui->listBoxVALRESULT->setModel(&FResultList);
    const QFontMetrics listMetrics(ui->listBoxVALRESULT->font());
    // The cell is as wide as "0" and as high as the font, but at least 14 pixels: a font height of
    // 12 gives 14, one of 17 stays 17.
    FResultList.SetCellSize(listMetrics.horizontalAdvance(QLatin1Char('0')), std::max(14, listMetrics.height()));
    ui->listBoxVALRESULT->setTextElideMode(Qt::ElideNone);
    ui->listBoxVALRESULT->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->listBoxVALRESULT->installEventFilter(this);
    connect(ui->listBoxVALRESULT, &QListView::clicked, this, [this] { GoToFinding(CurrentResultRow()); });

    FStatusPanel0 = new QLabel(this);
    FStatusPanel0->setObjectName(QStringLiteral("statusBarPanel0"));
    FStatusPanel0->setFixedWidth(50);
    FStatusPanel1 = new QLabel(this);
    FStatusPanel1->setObjectName(QStringLiteral("statusBarPanel1"));
    FStatusPanel1->setMinimumWidth(50);
    ui->statusBar->addWidget(FStatusPanel0);
    // The stretch of 1 gives this panel all the width that the first one, fixed at 50 pixels,
    // leaves over.
    ui->statusBar->addWidget(FStatusPanel1, 1);
    ui->statusBar->setFixedHeight(19);

    connect(ui->speedButtonLOAD, &QToolButton::clicked, this, &TformMain::speedButtonLOADClick);
    connect(ui->speedButtonVALIDATE, &QToolButton::clicked, this, &TformMain::speedButtonVALIDATEClick);
    connect(ui->speedButtonCOPYTOCLIPBOARD, &QToolButton::clicked, this, &TformMain::speedButtonCOPYTOCLIPBOARDClick);
    connect(ui->speedButtonINFO, &QToolButton::clicked, this, &TformMain::speedButtonINFOClick);
    connect(ui->speedButtonHELP, &QToolButton::clicked, this, &TformMain::speedButtonHELPClick);
    connect(ui->speedButtonEXIT, &QToolButton::clicked, this, &TformMain::speedButtonEXITClick);
    connect(ui->splitterXML_VALIDATE, &QSplitter::splitterMoved, this, &TformMain::splitterXML_VALIDATEMoved);

    // Paths are made by plain joining, so FAppDir must end in a slash: the default gets one here,
    // a given appDir has to bring its own.
    FAppDir = appDir.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') : appDir;
    // Design bounds: client area 880 x 450 at the screen's origin.
    setGeometry(0, 0, 880, 450);
    FormCreate();
}

TformMain::~TformMain()
{
    // Has to come before the delete, because it reads the selected schema through ui.
    FormDestroy();
    delete ui;
}

void TformMain::FormCreate()
{
    setAcceptDrops(true);
    // winId() creates the native window if there is none yet; the message filter needs its handle.
    AllowDropMessages(winId());
    InitMainWindow();
}

// The tooltips are set before CheckInstallation, which replaces the help button's one if the help
// file is missing. RestoreSettings comes last because it searches the schema list that the check
// fills, and it is left out when the check fails.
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

// Each step is tried only if the one before succeeded: TOOLS, XSD, the validator, then at least
// one schema. So the first gap is reported and later ones are not looked at. A missing help file
// only changes a tooltip and does not count against the result.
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
                // More than a check: this also fills the schema box and FSchemaFiles.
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

// The number in the name is padded to two digits, so index 7 loads ":/pictures/07.png". Adding
// them in order makes the list index equal to that number, which the calls of Picture rely on.
void TformMain::LoadPictures()
{
    FImageList.clear();
    for (int i = 0; i < 15; ++i)
        FImageList.append(QPixmap(QStringLiteral(":/pictures/%1.png").arg(i, 2, 10, QLatin1Char('0'))));
}

const QPixmap &TformMain::Picture(int index) const
{
    // The method returns a reference, so an index out of range needs an object that outlives the
    // call.
    static const QPixmap none;
    return index >= 0 && index < FImageList.size() ? FImageList.at(index) : none;
}

// ---- Result list and status lines

void TformMain::Report(const QString &message, TReportKind kind)
{
    // Only rkError does more than add this line; rkNote and rkPlain are treated alike here. The
    // line is added first, so it is in the list before the box opens.
    AddResultLine(message);
    if (kind == rkError) {
        QString shown = message;
        // Works on a copy, so the list was given the message with its CR LF unchanged.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        ShowErrorBox(QStringLiteral("Fehler"), shown);
    }
}

void TformMain::AddResultLine(const QString &message)
{
    FResultList.Append(message);
    ui->speedButtonCOPYTOCLIPBOARD->setEnabled(FResultList.Count() > 0);
}

void TformMain::speedButtonCOPYTOCLIPBOARDClick()
{
    QString text;
    // The last line gets a CR LF too: three results give three line breaks.
    for (int i = 0; i < FResultList.Count(); ++i) {
        text += FResultList.Line(i);
        text += QStringLiteral("\r\n");
    }
    QGuiApplication::clipboard()->setText(text);
}

void TformMain::xmlShowStatus()
{
    // The path is filled in last: with chained arg calls, a "%2" inside a path put in earlier
    // would be taken for a place still to fill.
    ui->panelXMLSTATUSBAR->setText(QStringLiteral(" Z: %1 / S: %2 - %3")
                                       .arg(ui->synEditXML->CaretLine())
                                       .arg(ui->synEditXML->CaretColumn())
                                       .arg(FDocumentPath));
}

// Sets FDocumentPath, which xmlShowStatus displays, so a caller that wants both refreshed calls
// this one first.
void TformMain::ShowDocumentName(const QString &path)
{
    FDocumentPath = path;
    const QString fileName = FileNamePart(FDocumentPath);
    if (!TrimmedControl(path).isEmpty())
        SetApplicationTitle(fileName + QStringLiteral(" - ") + ProgramName);
    else
        SetApplicationTitle(ProgramName);
    // The desktop shows the application title after the caption; Qt joins the
    // two only when the caption is set, so set it once more.
    const QString caption = windowTitle();
    // Qt ignores a caption equal to the current one; the added blank makes it differ, and the next
    // call puts the real one back.
    setWindowTitle(caption + QLatin1Char(' '));
    setWindowTitle(caption);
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
    // Any number other than 0 means the second panel.
    return panel == 0 ? FStatusPanel0->text() : FStatusPanel1->text();
}

// ---- Schema catalogue

bool TformMain::ScanSchemas()
{
    ui->comboBoxXSDList->clear();
    FSchemaFiles.clear();
    const TSchemaCatalogue catalogue = ScanSchemaDirectory(FAppDir + QStringLiteral("XSD/"));
    // Entry i of the box and FSchemaFiles[i] belong together: SchemaFilePath, RestoreSettings and
    // FormDestroy use one index for both. Whoever adds, sorts or removes entries has to change
    // both alike.
    for (qsizetype i = 0; i < catalogue.Entries.size(); ++i) {
        ui->comboBoxXSDList->addItem(QString::fromUtf8(catalogue.Entries.at(i)));
        FSchemaFiles.append(catalogue.Files.at(i));
    }
    ui->comboBoxXSDList->setCurrentIndex(catalogue.Selected);
    // An error is shown but does not decide the result: with at least one entry in the box the
    // scan still counts as successful.
    if (!catalogue.Error.isEmpty())
        ShowFileError(catalogue.Error);
    return ui->comboBoxXSDList->count() > 0;
}

// Without a selection the index is -1 and the path comes back empty, which RunCheck answers with a
// message instead of a run.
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
    // The leading :: is needed: without it the name would mean this method, which takes no
    // argument.
    return ::SettingsFilePath(FAppDir);
}

// Writes `conf` only on success. A settings file that does not exist is no failure: FSettings then
// stays as it was, empty after InitMainWindow, and ParseSettings works from no lines and the path
// of the schema now selected.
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
    // If no installed schema has the saved name, the selection made by ScanSchemas stays.
    for (qsizetype i = 0; i < FSchemaFiles.size(); ++i) {
        if (FSchemaFiles.at(i).compare(saved, Qt::CaseInsensitive) == 0) {
            ui->comboBoxXSDList->setCurrentIndex(int(i));
            break;
        }
    }
    const TBounds &b = FConf.Bounds;
    // The bounds hold edges, not sizes: Left 100 and Right 980 give a width of 880. The difference
    // is taken in qint64 so that edges far apart do not overflow it.
    setGeometry(b.Left, b.Top, qint64(b.Right) - b.Left, qint64(b.Bottom) - b.Top);
}

void TformMain::FormDestroy()
{
    FSettings.clear();
    const QRect r = geometry();
    // Right and bottom are one past the last pixel, unlike QRect::right(), so that the subtraction
    // in RestoreSettings returns the same size: left 0 and width 880 store 880, where r.right()
    // would give 879.
    const TBounds bounds { r.left(), r.top(), r.left() + r.width(), r.top() + r.height() };
    const int index = ui->comboBoxXSDList->currentIndex();
    QByteArray schema;
    if (index >= 0 && index < FSchemaFiles.size())
        schema = QFile::encodeName(FSchemaFiles.at(index));
    // Without a selected schema, FormatSettings gets a null pointer rather than a pointer to an
    // empty name.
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
    // May lead back into this method through resizeEvent; the inner run finds the minimum met and
    // does not resize again.
    if (clientWidth != width() || clientHeight != height())
        resize(clientWidth, clientHeight);
    // Two thirds, divided first: a height of 450 gives 300, one of 500 gives 332. A height set
    // with the splitter is kept as long as the window is at least that high. If it was dragged to
    // 350 and the window shrinks to 340, the panel falls back to 226 and keeps that when the
    // window grows again.
    if (!(FSplitterMoved && clientHeight >= FXmlPanelHeight))
        FXmlPanelHeight = (clientHeight / 3) * 2;
    ApplyXmlPanelHeight();
}

void TformMain::ApplyXmlPanelHeight()
{
    QSplitter *splitter = ui->splitterXML_VALIDATE;
    // Before the first layout there may be no height to share out; the splitter's resize event,
    // caught in eventFilter, calls this again.
    const int available = splitter->height() - splitter->handleWidth();
    if (available <= 0)
        return;
    // FXmlPanelHeight itself is not cut: with 300 wanted and 250 available the view gets all 250,
    // and the 300 return once there is room.
    const int xml = std::min(FXmlPanelHeight, available);
    splitter->setSizes({ xml, available - xml });
}

void TformMain::splitterXML_VALIDATEMoved()
{
    // This flag lets FormResize put the user's height above its two-thirds rule.
    FSplitterMoved = true;
    FXmlPanelHeight = ui->splitterXML_VALIDATE->sizes().value(0);
}

// Watches the splitter, the view and the result list. Events go on to their widget as usual,
// except list keys that carry no printable character: those are delivered here and end here.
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
    } else if (watched == ui->listBoxVALRESULT && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Arrow keys carry no text and Enter an unprintable character, so both take the other
        // branch.
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            // A character key acts like a click on the selected line, before the list sees it.
            GoToFinding(CurrentResultRow());
        } else {
            // Moving the selection with the keyboard selects a finding as a click does.
            const int before = CurrentResultRow();
            // Delivered by hand so that the row can be compared before and after; returning true
            // then keeps the list from getting the key a second time. The cast is needed because
            // event() is public in QObject but protected in the list view.
            static_cast<QObject *>(ui->listBoxVALRESULT)->event(event);
            if (CurrentResultRow() != before)
                GoToFinding(CurrentResultRow());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Loading a lab file

void TformMain::SetDialogRunner(TDialogRunner runner)
{
    DialogRunner() = std::move(runner);
}

void TformMain::SetMemoryProbe(TMemoryProbe probe)
{
    MemoryProbe() = std::move(probe);
}

void TformMain::speedButtonLOADClick()
{
    OpenDocumentDialog();
}

void TformMain::OpenDocumentDialog()
{
    std::unique_ptr<QFileDialog> dialog(CreateOpenDocumentDialog());
    const int result = DialogRunner() ? DialogRunner()(*dialog) : dialog->exec();
    if (result == QDialog::Accepted) {
        const QString path = OpenDialogFileName(dialog.get());
        // The dialog is gone before loading starts, which can take a while and open message boxes
        // of its own.
        dialog.reset();
        if (!LoadDocument(path))
            return; // the file could not be read: the button keeps the state the load gave it
    }
    // A file whose content was refused also arrives here, with FLines cleared, so the button goes
    // off. After a cancelled dialog it follows the lines still loaded.
    ui->speedButtonVALIDATE->setEnabled(FLines.Count() > 0);
}

// False means only that the file could not be read or does not fit in memory; FLines, the view and
// the shown name are then still those of the document before, while the results are already
// cleared. A path that names no file and refused content both return true.
bool TformMain::LoadDocument(const QString &path)
{
    if (!FileExists(path))
        return true;
    ui->speedButtonVALIDATE->setEnabled(true);
    FResultList.Clear();

    // A file the memory cannot hold is not read at all: reading it first
    // could end the program before any message is shown.
    const qint64 available = MemoryProbe() ? MemoryProbe()() : AvailableMemory();
    if (!LabFileFitsInMemory(QFileInfo(path).size(), available)) {
        ShowFileError(CannotOpenFileMessage(path, QStringLiteral("Nicht genügend Arbeitsspeicher.")));
        return false;
    }

    QByteArray bytes;
    QFile file(path);
    // The estimate above can be overtaken by what other programs use meanwhile, so a failed
    // allocation is caught as well.
    try {
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    } catch (const std::bad_alloc &) {
        ShowFileError(CannotOpenFileMessage(path, QStringLiteral("Nicht genügend Arbeitsspeicher.")));
        return false;
    }
    // Covers both failures: isOpen is false if the open failed, and the error state shows a read
    // that broke off.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        ShowFileError(CannotOpenFileMessage(path, file.errorString()));
        return false;
    }
    file.close();

    FStatusPanel0->setText(QStringLiteral("ANSI"));
    const TLabCheck check = CheckLabFile(bytes);
    if (check.verdict == TLabVerdict::Accepted) {
        FStatusPanel0->setText(QStringLiteral("UTF-8"));
        // `bytes` is given away here and must not be used afterwards. The view takes its text from
        // FLines, the same lines RunCheck writes out, so line numbers in findings fit what is
        // shown.
        FLines.SetAcceptedText(std::move(bytes), check.textStart);
        ui->synEditXML->SetDocumentText(FLines.LfText());
    } else {
        // Frees the file's bytes before the error box opens, so they do not take up memory while
        // it waits for the user.
        bytes.clear();
        Report(LabVerdictMessage(check.verdict), rkError);
        FLines.Clear();
        ui->synEditXML->ClearDocument();
    }
    ShowDocumentName(path);
    xmlShowStatus();
    return true;
}

// ---- Dropped files

void TformMain::AllowDropMessages(WId window)
{
    using namespace VistaTools;
    // Windows holds these messages back when a program with lower rights, such as the file
    // manager, sends them to an elevated window. The filter for a single window is preferred; the
    // older call opens the whole process to them.
    if (CanChangeMessageFilterEx()) {
        for (quint32 message : { WM_DROPFILES_, WM_COPYDATA_, WM_COPYGLOBALDATA_ })
            CallChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW_);
    } else if (CanChangeMessageFilter()) {
        for (quint32 message : { WM_DROPFILES_, WM_COPYDATA_, WM_COPYGLOBALDATA_ })
            CallChangeWindowMessageFilter(message, MSGFLT_ALLOW_);
    }
}

void TformMain::dragEnterEvent(QDragEnterEvent *event)
{
    // Refusing the drag is not enough, since a check can start before the drop is handled; the two
    // later steps therefore test FValidating again.
    if (!FValidating && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TformMain::dropEvent(QDropEvent *event)
{
    if (FValidating || !event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    // Handled once the drop is complete, so the file manager is not kept
    // waiting while a message box is open.
    const QList<QUrl> urls = event->mimeData()->urls();
    // The list is captured by value because the event and its data are gone when the queued call
    // runs. With `this` as context the call is dropped if the window is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, urls] { HandleDroppedFiles(urls); }, Qt::QueuedConnection);
}

void TformMain::HandleDroppedFiles(const QList<QUrl> &urls)
{
    if (FValidating)
        return; // a drop that arrives while a check runs is refused, as its drag already was
    const TDropDecision decision = DecideDrop(urls);
    switch (decision.action) {
    case TDropAction::TooMany:
    case TDropAction::NotXml:
        Report(DropMessage(decision.action), rkError);
        break;
    case TDropAction::Load:
        LoadDocument(decision.path);
        break;
    case TDropAction::Nothing:
        break;
    }
}

// ---- Validation

void TformMain::speedButtonVALIDATEClick()
{
    ValidateDocument();
}

void TformMain::ValidateDocument()
{
    RunCheck(SchemaFilePath());
}

// Sets FValidating only once the temporary copy exists, so the early returns leave it false.
// RunAndCapture processes events while it waits, which is why drops and closing have to ask for
// the flag.
void TformMain::RunCheck(const QString &schema)
{
    FResultList.Clear();
    if (schema.isEmpty()) {
        Report(QStringLiteral("Es ist kein XML-Schema ausgewählt. Bitte installieren Sie die XML-Schemas im "
                              "Verzeichnis %1 und starten Sie das Programm erneut.")
                   .arg(QDir::toNativeSeparators(FAppDir + QStringLiteral("XSD/"))),
            rkError);
        return;
    }

    // The validator counts lines at LF only: lines that end in CR alone go to the copy with LF,
    // so that every finding lands on the line the view shows.
    const TLineBreak lineBreak = FLines.LineBreak() == lbCr ? lbLf : FLines.LineBreak();
    // The copy is made from FLines and not from the file on disk, which may have changed since
    // loading; findings thus refer to the text in the view.
    const TTempCopy copy
        = WriteTemporaryCopy(TempDirectory(), TimestampedName(QStringLiteral(".XMLRES")), FLines.ToBytes(lineBreak));
    if (!copy.Ok) {
        ShowFileError(CannotCreateFileMessage(copy.Path, copy.Error));
        return;
    }
    ui->synEditXML->SetCaret(1, 1);
    ui->synEditXML->SendScintilla(QsciScintilla::SCI_SETXOFFSET, 0UL);

    FValidating = true;
    Report(QStringLiteral("Validiere gegen XSD: ") + QDir::toNativeSeparators(schema), rkNote);
    QList<QByteArray> outputLines;
    QList<QByteArray> errorLines;
    // Only the error stream decides the report below: no line there means conforming, otherwise
    // each line counts as one finding, so three lines report 3 errors. Standard output is
    // collected but not shown.
    const bool started
        = RunAndCapture(ValidatorExePath(), ValidatorArguments(schema, copy.Path), outputLines, errorLines);
    if (!started) {
        Report(QStringLiteral("Der Validator %1 konnte nicht gestartet werden.")
                   .arg(QDir::toNativeSeparators(ValidatorExePath())),
            rkError);
    } else if (errorLines.isEmpty()) {
        Report(QStringLiteral("Die XML-Datei ist technisch konform zum XML-Schema."), rkNote);
    } else {
        Report(QStringLiteral("Die Validierung von %1 ergab %2 Fehler.")
                   .arg(FileNamePart(FDocumentPath))
                   .arg(errorLines.size()),
            rkPlain);
        ReportFindings(errorLines);
    }
    Report(QStringLiteral("Validierung beendet"), rkNote);
    Report(QString(), rkNote);
    Report(QString(), rkNote);
    // Reached whether or not the validator started, so the copy does not stay behind after a
    // failed start.
    QFile::remove(copy.Path);
    FValidating = false;
}

void TformMain::ReportFindings(const QList<QByteArray> &errorLines)
{
    // One line per finding, as Report with a plain line adds it; added
    // together, so that a hundred thousand findings appear at once.
    FResultList.AppendFindings(errorLines);
    // AppendFindings goes past AddResultLine, so the copy button is updated here as well.
    ui->speedButtonCOPYTOCLIPBOARD->setEnabled(FResultList.Count() > 0);
}

int TformMain::CurrentResultRow() const
{
    const QModelIndex current = ui->listBoxVALRESULT->currentIndex();
    // Without a current row this gives -1, which GoToFinding ignores.
    return current.isValid() ? current.row() : -1;
}

void TformMain::GoToFinding(int index)
{
    // Besides -1 this leaves out row 0, where a check puts the line naming the schema.
    if (index <= 0 || index >= FResultList.Count())
        return;
    const TFindingPosition position = ReadFindingPosition(FResultList.Line(index));
    // Lines without a position, such as the closing note, leave the caret alone; the focus still
    // moves to the view.
    if (position.HasLine) {
        // Setting only the line keeps the caret's column.
        const int column = position.HasColumn ? position.Column : ui->synEditXML->CaretColumn();
        const TCaretTarget target = CaretTarget(position.Line, column, ui->synEditXML->LineCount());
        ui->synEditXML->SetCaret(target.Line, target.Column);
    }
    xmlShowStatus();
    // From here the keyboard belongs to the view: the next arrow key moves the caret, not the row
    // in the list.
    ui->synEditXML->setFocus();
}

void TformMain::closeEvent(QCloseEvent *event)
{
    // The check's result belongs to the window; it closes once the validator has ended.
    if (FValidating)
        event->ignore();
    else
        QMainWindow::closeEvent(event);
}

// ---- Information and help

void TformMain::speedButtonINFOClick()
{
    ShowInfoDialog(this, LicenseFilePath(), Picture(6));
}

void TformMain::speedButtonHELPClick()
{
    OpenHelpFile(HelpFilePath());
}

// ---- Exit

void TformMain::speedButtonEXITClick()
{
    // close() goes through closeEvent, so this button obeys the same rule as the window's own one.
    close();
}
