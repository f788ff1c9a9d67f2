#include "formmain.h"
#include "trimming.h"

#include "checkrules.h"
#include "childprocess.h"
#include "desktopshell.h"
#include "documentstamp.h"
#include "dropmessagefilter.h"
#include "drops.h"
#include "elidedlabel.h"
#include "filenames.h"
#include "findbar.h"
#include "findings.h"
#include "folderlisting.h"
#include "forminfo.h"
#include "freememory.h"
#include "installationlayout.h"
#include "labdocument.h"
#include "messagebox.h"
#include "opendialog.h"
#include "regularfile.h"
#include "resultpanel.h"
#include "schemacatalogue.h"
#include "schemachooser.h"
#include "schemasets.h"
#include "settingsfile.h"
#include "tempnames.h"
#include "textlines.h"
#include "uifonts.h"
#include "version.h"
#include "xmlview.h"

#include "ui_formmain.h"

#include <QAccessible>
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
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <optional>

static void InitPictureResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

TformMain::TDialogRunner &DialogRunner()
{
    static TformMain::TDialogRunner runner;
    return runner;
}

TformMain::TMemoryProbe &MemoryProbe()
{
    static TformMain::TMemoryProbe probe;
    return probe;
}

const QString ProgramName = QStringLiteral("KELB-XML-Dududozid");

// How long the status bar tells where a step through the findings went.
constexpr int StepMessageMs = 6000;

// What the result list holds and how it is used.
QString ResultListTip()
{
    return QStringLiteral("Validierungsergebnisse: was die letzte Prüfung gemeldet hat, jeder Fehler mit Zeile und "
                          "Spalte.\n"
                          "Eine Fehlerzeile auswählen (Klick oder Pfeiltasten) zeigt im XML die Stelle, "
                          "Eingabe springt dorthin.\n"
                          "F8 / Umschalt+F8: nächster / vorheriger Fehler.\n"
                          "Strg+C kopiert die ausgewählte Meldung mit Erklärung, Strg+Umschalt+C alle Zeilen.\n"
                          "Rechte Maustaste: Menü.");
}

// A status panel's text, also for screen readers, which read the panel's
// name (what it shows) and description (what it shows now).
void ShowPanelText(QLabel *panel, const QString &text)
{
    panel->setText(text);
    panel->setAccessibleDescription(text.trimmed());
    if (QAccessible::isActive()) {
        QAccessibleEvent event(panel, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

bool FileExists(const QString &path)
{
    return LookAtPath(path).Kind == TPathKind::File;
}

} // namespace

TformMain::TformMain(const QString &appDir, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::TformMain)
{
    InitPictureResources();
    ui->setupUi(this);
    // The program's icon for every window and box, also where no icon theme knows it.
    QIcon icon;
    for (int size : { 16, 32, 48, 64, 256 })
        icon.addFile(QStringLiteral(":/icons/dududozid_%1.png").arg(size));
    QApplication::setWindowIcon(icon);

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
    // The read-only view takes no drops of its own: files dropped on it go
    // to the window like drops anywhere else.
    ui->synEditXML->setAcceptDrops(false);
    ui->synEditXML->viewport()->setAcceptDrops(false);
    ui->synEditXML->viewport()->installEventFilter(this);
    ui->listBoxVALRESULT->setModel(&FResultList);
    const QFontMetrics listMetrics(ui->listBoxVALRESULT->font());
    FResultList.SetCellSize(listMetrics.horizontalAdvance(QLatin1Char('0')), std::max(14, listMetrics.height()),
        [listMetrics](const QString &text) { return listMetrics.horizontalAdvance(text); });
    ui->listBoxVALRESULT->setTextElideMode(Qt::ElideNone);
    ui->listBoxVALRESULT->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FSchemaChooser = new TSchemaChooser(ui->comboBoxXSDList, FSchemaFiles);
    connect(FSchemaChooser, &TSchemaChooser::OtherFileWanted, this, &TformMain::ChooseOtherSchemaFile);
    FResultPanel = new TResultPanel(ui->listBoxVALRESULT, FResultList);
    FResultPanel->SetDocumentSource([this] { return FLines.LfText(); });
    connect(FResultPanel, &TResultPanel::RowChosen, this, &TformMain::GoToFinding);
    connect(FResultPanel, &TResultPanel::CopyAllWanted, this, &TformMain::speedButtonCOPYTOCLIPBOARDClick);

    FStatusPanel0 = new QLabel(this);
    FStatusPanel0->setObjectName(QStringLiteral("statusBarPanel0"));
    FStatusPanel0->setFixedWidth(50);
    FStatusPanel1 = new TElidedLabel(this);
    FStatusPanel1->setObjectName(QStringLiteral("statusBarPanel1"));
    FStatusPanel1->setMinimumWidth(50);
    ui->statusBar->addWidget(FStatusPanel0);
    ui->statusBar->addWidget(FStatusPanel1, 1);
    FSchemaPanel = new TElidedLabel(this);
    FSchemaPanel->setObjectName(QStringLiteral("statusBarSchema"));
    FSchemaPanel->setMinimumWidth(50);
    FSchemaPanel->setAccessibleName(QStringLiteral("Schema nach dem Wurzelelement"));
    FSchemaPanel->hide();
    ui->statusBar->addWidget(FSchemaPanel, 1);
    FVerdictPanel = new QLabel(this);
    FVerdictPanel->setObjectName(QStringLiteral("statusBarVerdict"));
    FVerdictPanel->setAccessibleName(QStringLiteral("Prüfergebnis"));
    ui->statusBar->addPermanentWidget(FVerdictPanel);
    ui->statusBar->setFixedHeight(19);

    connect(ui->speedButtonLOAD, &QToolButton::clicked, this, &TformMain::speedButtonLOADClick);
    connect(ui->speedButtonVALIDATE, &QToolButton::clicked, this, &TformMain::speedButtonVALIDATEClick);
    connect(ui->speedButtonCOPYTOCLIPBOARD, &QToolButton::clicked, this, &TformMain::speedButtonCOPYTOCLIPBOARDClick);
    connect(ui->speedButtonINFO, &QToolButton::clicked, this, &TformMain::speedButtonINFOClick);
    connect(ui->speedButtonHELP, &QToolButton::clicked, this, &TformMain::speedButtonHELPClick);
    connect(ui->speedButtonEXIT, &QToolButton::clicked, this, &TformMain::speedButtonEXITClick);
    connect(ui->splitterXML_VALIDATE, &QSplitter::splitterMoved, this, &TformMain::splitterXML_VALIDATEMoved);

    // Finding a text: a bar under the view, hidden until asked for.
    FFindBar = new TFindBar(ui->synEditXML, ui->panelXML);
    ui->layoutXML->insertWidget(ui->layoutXML->indexOf(ui->panelXMLSTATUSBAR), FFindBar);
    connect(FFindBar, &TFindBar::MatchSelected, this, &TformMain::xmlShowStatus);

    CreateShortcuts();
    CreateRecentFilesMenu();
    CreateReportActions();

    FAppDir = appDir.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') : appDir;
    // Design bounds: client area 880 x 450 at the screen's origin.
    setGeometry(0, 0, 880, 450);
    FWantedBounds = { 0, 0, 880, 450 };
    SetAccessibleTexts();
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
#ifdef Q_OS_WIN
    AllowDropMessages(winId());
#else
    // No message filter to lift here. The native window is made when it is
    // first shown, so that bounds moved onto a screen place its frame.
    AllowDropMessages(internalWinId());
#endif
    InitMainWindow();
}

void TformMain::InitMainWindow()
{
    FCaption = ProgramName + QLatin1Char(' ') + GetFileVersionString(RunningExecutablePath());
    setWindowTitle(FCaption);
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
    ui->listBoxVALRESULT->setToolTip(ResultListTip());
    ui->speedButtonHELP->setToolTip(QStringLiteral("Programmhilfe."));

    FSettings.clear();
    FSettingsPaths = ::SettingsPaths(FAppDir, UserSettingsFolder());
    ShowPanelText(FStatusPanel1, QDir::toNativeSeparators(SettingsFilePath()));
    FStatusPanel1->setToolTip(FStatusPanel1->text());

    FReady = CheckInstallation();
    ShowKeysInHints();
    if (FReady) {
        RestoreSettings();
        ui->speedButtonLOAD->setEnabled(FReady);
        ShowDocumentName(QString());
    }
    PlaceWindow();
}

// Every button has its key; a key does exactly what a click does, and does
// nothing while its button is disabled.
void TformMain::CreateShortcuts()
{
    for (const TButtonKey &key : ButtonKeys()) {
        auto *shortcut = new QShortcut(key.Sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        QToolButton *button = findChild<QToolButton *>(key.Button);
        connect(shortcut, &QShortcut::activated, button, &QToolButton::click);
        if (button == ui->speedButtonEXIT)
            FExitShortcut = shortcut;
    }
    auto *next = new QShortcut(QKeySequence(Qt::Key_F8), this);
    connect(next, &QShortcut::activated, this, [this] { GoToNeighbourFinding(+1); });
    auto *previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8), this);
    connect(previous, &QShortcut::activated, this, [this] { GoToNeighbourFinding(-1); });
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, FFindBar, &TFindBar::Open);
    auto *findNext = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(findNext, &QShortcut::activated, FFindBar, &TFindBar::FindNext);
    auto *findPrevious = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(findPrevious, &QShortcut::activated, FFindBar, &TFindBar::FindPrevious);
}

const QList<TformMain::TButtonKey> &TformMain::ButtonKeys()
{
    // The German key names as the desktop shows them, whatever language Qt speaks.
    static const QList<TButtonKey> keys {
        { "speedButtonLOAD", QKeySequence(Qt::CTRL | Qt::Key_O), QStringLiteral("Strg+O") },
        { "speedButtonVALIDATE", QKeySequence(Qt::Key_F5), QStringLiteral("F5") },
        { "speedButtonCOPYTOCLIPBOARD", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
            QStringLiteral("Strg+Umschalt+C") },
        { "speedButtonHELP", QKeySequence(Qt::Key_F1), QStringLiteral("F1") },
        { "speedButtonINFO", QKeySequence(Qt::CTRL | Qt::Key_I), QStringLiteral("Strg+I") },
        { "speedButtonEXIT", QKeySequence(Qt::CTRL | Qt::Key_Q), QStringLiteral("Strg+Q") },
    };
    return keys;
}

void TformMain::ShowKeysInHints()
{
    for (const TButtonKey &key : ButtonKeys()) {
        QToolButton *button = findChild<QToolButton *>(key.Button);
        button->setToolTip(button->toolTip() + QStringLiteral(" (") + key.Name + u')');
        button->setAccessibleName(button->toolTip());
    }
}

// What a screen reader says of each control: its German name, and where the
// name alone does not tell how to use it, a description. The Tab key goes
// through the controls that take keys in the order they stand: the view, the
// schema list with its search and other file, the result list and its detail. The buttons stay out of it; each has its
// key, which its name says (ShowKeysInHints).
void TformMain::SetAccessibleTexts()
{
    ui->panelCtrl->setAccessibleName(QStringLiteral("Schaltflächen"));
    ui->synEditXML->setAccessibleName(QStringLiteral("XML-Datei"));
    ui->synEditXML->setAccessibleDescription(
        QStringLiteral("Inhalt der geladenen XML-Datei, nur zum Lesen. Strg+C kopiert die Auswahl."));
    ui->panelXMLSTATUSBAR->setAccessibleName(QStringLiteral("Position"));
    ui->panelXMLSTATUSBAR->setAccessibleDescription(ui->panelXMLSTATUSBAR->text().trimmed());
    ui->labelXSDFile->setBuddy(ui->comboBoxXSDList);
    ui->comboBoxXSDList->setAccessibleName(QStringLiteral("Schema"));
    ui->comboBoxXSDList->setAccessibleDescription(QStringLiteral("Das Schema, gegen das die XML-Datei geprüft wird."));
    ui->listBoxVALRESULT->setAccessibleName(QStringLiteral("Validierungsergebnisse"));
    ui->listBoxVALRESULT->setAccessibleDescription(QStringLiteral(
        "Meldungen der Prüfung. Eine gewählte Fehlerzeile zeigt ihre Stelle in der XML-Datei; F8 und Umschalt+F8 "
        "gehen zum nächsten und vorigen Fehler, Strg+C kopiert die Meldung mit Erklärung."));
    ui->statusBar->setAccessibleName(QStringLiteral("Statusleiste"));
    FStatusPanel0->setAccessibleName(QStringLiteral("Zeichenkodierung"));
    FStatusPanel1->setAccessibleName(QStringLiteral("Einstellungsdatei"));
    const QList<QWidget *> order { ui->synEditXML, ui->comboBoxXSDList, FSchemaChooser->FilterField(),
        FSchemaChooser->OtherButton(), ui->listBoxVALRESULT, FResultPanel->Detail() };
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void TformMain::GoToNeighbourFinding(int step)
{
    bool wrapped = false;
    const int row = FResultList.NeighbourFinding(CurrentResultRow(), step, &wrapped);
    if (row < 0) {
        statusBar()->showMessage(QStringLiteral("Keine Fehler"), StepMessageMs);
        return;
    }
    if (wrapped)
        statusBar()->showMessage(step > 0 ? QStringLiteral("Ende der Liste erreicht, weiter beim ersten Fehler.")
                                          : QStringLiteral("Anfang der Liste erreicht, weiter beim letzten Fehler."),
            StepMessageMs);
    else
        statusBar()->clearMessage();
    QListView *list = ui->listBoxVALRESULT;
    list->setCurrentIndex(FResultList.index(row));
    list->scrollTo(FResultList.index(row));
    GoToFinding(row);
}

bool TformMain::CheckInstallation()
{
    TInstallationProblem problem = CheckInstallationFolder(FAppDir);
    if (problem == TInstallationProblem::None && !ScanSchemas())
        problem = TInstallationProblem::NoSchemas;
    FReady = problem == TInstallationProblem::None;
    if (!FReady) {
        const QString message = InstallationMessage(problem, FAppDir);
        // One box at start-up: when a schema could not be read, its file
        // error was that box, and the list keeps the reason.
        if (problem == TInstallationProblem::NoSchemas && FSchemaReadFailed)
            AddResultLine(message);
        else
            Report(message, rkError);
    }

    if (!FileExists(HelpFilePath()))
        ui->speedButtonHELP->setToolTip(MissingHelpText());
    return FReady;
}

QString TformMain::ValidatorExePath() const
{
    return ValidatorPath(FAppDir);
}

QString TformMain::HelpFilePath() const
{
    return ::HelpFilePath(FAppDir);
}

QString TformMain::LicenseFilePath() const
{
    return ::LicenseFilePath(FAppDir);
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
    // A name that is no UTF-8 is shown with its foreign bytes as \xHH.
    AddResultLine(ShownFileName(message));
    if (kind == rkError) {
        QString shown = ShownFileName(message);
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
    for (int i = 0; i < FResultList.Count(); ++i) {
        text += FResultList.Line(i);
        text += QStringLiteral("\r\n");
    }
    QGuiApplication::clipboard()->setText(text);
}

void TformMain::xmlShowStatus()
{
    ShowPanelText(ui->panelXMLSTATUSBAR,
        QStringLiteral(" Z: %1 / S: %2 - %3")
            .arg(ui->synEditXML->CaretLine())
            .arg(ui->synEditXML->CaretColumn())
            .arg(ShownFileName(FDocumentPath)));
}

void TformMain::ShowDocumentName(const QString &path)
{
    FDocumentPath = path;
    const QString fileName = ShownFileName(FileNamePart(FDocumentPath));
    const bool named = !TrimmedControl(path).isEmpty();
    SetApplicationTitle(named ? fileName + QStringLiteral(" - ") + ProgramName : ProgramName);
    // A Linux desktop has no task-bar title apart from the window's: the
    // document's name leads the caption there, as in other programs.
    setWindowTitle(named ? fileName + QStringLiteral(" \u2014 ") + FCaption : FCaption);
    ui->staticTextXML->setText(QStringLiteral(" XML: ") + fileName);
    // A long path is shown cut; its whole text is the tool tip.
    const QString tip = QDir::toNativeSeparators(ShownFileName(FDocumentPath));
    ui->staticTextXML->setToolTip(tip);
    ui->panelXMLSTATUSBAR->setToolTip(tip);
}

namespace {

QString &ApplicationTitleText()
{
    static QString title;
    return title;
}

} // namespace

QString TformMain::ApplicationTitle()
{
    return ApplicationTitleText();
}

void TformMain::SetApplicationTitle(const QString &title)
{
    // Kept as the program's own value: Qt's application display name would
    // be appended to the title of every window and box.
    ApplicationTitleText() = title;
}

QString TformMain::StatusPanelText(int panel) const
{
    return panel == 0 ? FStatusPanel0->text() : FStatusPanel1->text();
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
    if (FValidating && FilterInputDuringCheck(watched, event))
        return true;
    if (watched == ui->splitterXML_VALIDATE && event->type() == QEvent::Resize) {
        ApplyXmlPanelHeight();
    } else if (watched == ui->synEditXML) {
        // Esc in the view closes the find bar as it does in the bar.
        if (event->type() == QEvent::KeyPress && FFindBar->isVisible()
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
            && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
            FFindBar->Close();
            return true;
        }
        // The position line shows the caret before a key acts and after it is released.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            xmlShowStatus();
    } else if (watched == ui->synEditXML->viewport() && event->type() == QEvent::MouseButtonRelease) {
        xmlShowStatus();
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

int TformMain::RunDialog(QFileDialog &dialog)
{
    return DialogRunner() ? DialogRunner()(dialog) : dialog.exec();
}

void TformMain::speedButtonLOADClick()
{
    OpenDocumentDialog();
}

void TformMain::OpenDocumentDialog()
{
    std::unique_ptr<QFileDialog> dialog(CreateOpenDocumentDialog(QFile::decodeName(FConf.LastFolder)));
    const int result = RunDialog(*dialog);
    if (result == QDialog::Accepted) {
        // The dialog cannot spell a name that is no UTF-8: the file it means is looked up.
        const QString path = ResolveLossyPath(OpenDialogFileName(dialog.get()));
        dialog.reset();
        if (!LoadDocument(path))
            return; // the file could not be read: the button keeps the state the load gave it
    }
    ui->speedButtonVALIDATE->setEnabled(FLines.Count() > 0);
}

bool TformMain::LoadDocument(const QString &path)
{
    if (!FileExists(path))
        return true;
    ui->speedButtonVALIDATE->setEnabled(true);
    FResultList.Clear();
    ShowGlance(TGlance::None);

    // A file the memory cannot hold is not read at all: reading it first
    // could end the program before any message is shown.
    const qint64 available = MemoryProbe() ? MemoryProbe()() : AvailableMemory();
    if (!LabFileFitsInMemory(LookAtPath(path).Size, available)) {
        ShowFileError(CannotOpenFileMessage(path, QStringLiteral("Nicht genügend Arbeitsspeicher.")));
        return false;
    }

    QByteArray bytes;
    QString readError;
    TFileIdentity identity;
    if (!ReadRegularFile(path, bytes, &readError, &identity)) {
        ShowFileError(readError);
        return false;
    }
    FDocumentStamp = StampDocument(identity, bytes);
    NoteLoadedBytes(bytes);
    // The file dialog opens here next time, also after the next start.
    FConf.LastFolder = QFile::encodeName(QFileInfo(path).absolutePath());
    FConf.RecentFiles = RememberRecentFile(FConf.RecentFiles, FileNameBytes(QFileInfo(path).absoluteFilePath()));

    ShowPanelText(FStatusPanel0, QStringLiteral("ANSI"));
    FFindBar->ClearState();
    const TLabCheck check = CheckLabFile(bytes);
    FDocumentAccepted = check.verdict == TLabVerdict::Accepted;
    if (check.verdict == TLabVerdict::Accepted) {
        ShowPanelText(FStatusPanel0, QStringLiteral("UTF-8"));
        FLines.SetAcceptedText(std::move(bytes), check.textStart);
        ui->synEditXML->SetDocumentText(FLines.LfText());
        ChooseSchemaForRoot();
    } else {
        FRootCandidates.clear();
        ShowSchemaNote(QString());
        // The list keeps the message and, under it, why; the box says both.
        const QString reason = LabRejectionReason(bytes, check);
        const QString boxText = LabRejectionBoxText(bytes, check);
        bytes.clear();
        AddResultLine(ShownFileName(LabVerdictMessage(check.verdict)));
        if (!reason.isEmpty())
            AddResultLine(ShownFileName(reason));
        ShowErrorBox(QStringLiteral("Fehler"), ShownFileName(boxText));
        FLines.Clear();
        ui->synEditXML->ClearDocument();
    }
    ShowDocumentName(path);
    xmlShowStatus();
    return true;
}

void TformMain::ShowSchemaNote(const QString &note)
{
    // Cut where the bar is short; the whole note is the tool tip.
    ShowPanelText(FSchemaPanel, note);
    FSchemaPanel->setToolTip(note);
    FSchemaPanel->setVisible(!note.isEmpty());
}

QString TformMain::SchemaNote() const
{
    return FSchemaPanel->text();
}

void TformMain::ShowGlance(TGlance glance, qsizetype errors)
{
    static const char *const colours[]
        = { "", "color: #555555;", "color: #1a7f37; font-weight: bold;", "color: #c62828; font-weight: bold;" };
    const QString text = GlanceText(glance, errors);
    FVerdictPanel->setText(text.isEmpty() ? QString() : text + u' ');
    FVerdictPanel->setStyleSheet(QString::fromLatin1(colours[int(glance)]));
    FVerdictPanel->setAccessibleDescription(text);
    if (!text.isEmpty() && QAccessible::isActive()) {
        QAccessibleEvent event(FVerdictPanel, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// ---- Dropped files

void TformMain::AllowDropMessages(WId window)
{
    using namespace VistaTools;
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

void TformMain::HandleCommandLine(const QStringList &arguments)
{
    HandleDroppedFiles(CommandLineDrop(arguments, QDir::currentPath()));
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
    close();
}
