#pragma once

#include "checkreport.h"
#include "checkrules.h"
#include "childprocess.h"
#include "documentstamp.h"
#include "reportkind.h"
#include "resultlist.h"
#include "settings.h"
#include "xmllines.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QFileDialog;
class QLabel;
class QTimer;
class QToolButton;
class QUrl;
class TFindBar;
class TResultPanel;
class TSchemaChooser;

namespace Ui {
class TformMain;
}

// The main window. It owns the program's state for the whole run; each method
// reads its controls, asks a plain rule and shows the answer.
class TformMain : public QMainWindow
{
    Q_OBJECT

public:
    // `appDir` is the installation folder with a trailing "/"; empty means the
    // folder of the running executable.
    explicit TformMain(const QString &appDir = QString(), QWidget *parent = nullptr);
    ~TformMain() override;

    // Start-up
    void FormCreate();
    void InitMainWindow();
    bool CheckInstallation();
    QString ValidatorExePath() const;
    QString HelpFilePath() const;
    QString LicenseFilePath() const;

    // Result list and status lines
    void Report(const QString &message, TReportKind kind);
    void AddResultLine(const QString &message);
    void xmlShowStatus();
    void ShowDocumentName(const QString &path);
    static QString ApplicationTitle();
    static void SetApplicationTitle(const QString &title);
    QString StatusPanelText(int panel) const;
    const TResultList &ResultList() const { return FResultList; }

    // Loading a lab file. LoadDocument answers false when the file could not be read.
    void OpenDocumentDialog();
    void OpenRecentFile(const QString &path);
    bool LoadDocument(const QString &path);
    // Selects the schema the loaded file's root element asks for (see ChooseSchemaByRoot).
    void ChooseSchemaForRoot();
    // The status bar's note on a check whose schema the root element chose
    // among several; empty: none, and the panel is hidden.
    void ShowSchemaNote(const QString &note);
    QString SchemaNote() const;
    // The verdict beside the status bar's texts, in words, sign and colour,
    // and told to screen readers.
    void ShowGlance(TGlance glance, qsizetype errors = 0);
    const TXmlLines &Lines() const { return FLines; }
    // Tests answer the file-open dialog here instead of a person; it returns the dialog's result.
    using TDialogRunner = std::function<int(QFileDialog &dialog)>;
    static void SetDialogRunner(TDialogRunner runner);
    // Tests give the memory left here instead of the system (empty: the system's figure).
    using TMemoryProbe = std::function<qint64()>;
    static void SetMemoryProbe(TMemoryProbe probe);

    // Dropped files
    void AllowDropMessages(WId window);
    void HandleDroppedFiles(const QList<QUrl> &urls);
    // Files named on the command line are taken as a drop of those files.
    void HandleCommandLine(const QStringList &arguments);

    // Validation and findings
    void ValidateDocument();
    bool Validating() const { return FValidating; }
    // Stops a running check as Esc does; the window stays open.
    void CancelCheck();
    // Ends the program normally, as a request from outside (a signal) asks:
    // a running check is stopped first, open boxes and dialogs are closed.
    void Terminate();
    // The check against the given schema; ValidateDocument names the chosen one.
    // `note`, when given, is listed before the check's own lines.
    void RunCheck(const QString &schemaPath, const QString &note = QString());
    void ReportFindings(const TCheckReport &report);
    // Copies the document, runs the validator on the copy and reads what it
    // said; false when no copy could be made (the user has been told).
    bool RunValidator(const QString &schema, TChildStatus &status, TCheckReport &report);
    void ReportCheckLines(const QList<TCheckLine> &lines, const TCheckReport &report);
    // Moves the caret to the finding of line `index`; with `focusView` the
    // view takes the keys, otherwise they stay where they are.
    void GoToFinding(int index, bool focusView = true);
    // Selects the next (step 1) or previous (step -1) finding line and goes
    // there as a click would; past the last (first) one it goes round to the
    // first (last) and says so in the status bar, as it says "Keine Fehler"
    // when the list holds none.
    void GoToNeighbourFinding(int step);

    // The check report of the last finished check (formmainreport.cpp).
    bool HasCheckReport() const { return FCheckReport.has_value(); }
    QString CheckReportHtmlText() const;
    // Writes it to `path`: HTML for a name ending in .html or .htm, else PDF.
    // False, after telling the user, when it cannot be written.
    bool SaveReport(const QString &path);
    // Tests answer the report's save dialog here instead of a person.
    static void SetReportDialogRunner(TDialogRunner runner);

    // Schema catalogue
    bool ScanSchemas();
    QString SchemaFilePath() const;
    // "Andere Schemadatei…": a schema file from anywhere on disk for the
    // check; one that cannot serve is reported and changes nothing.
    void ChooseOtherSchemaFile();
    bool UseOtherSchemaFile(const QString &path);

    // Settings. The file in use is the one written at exit, shown in the status bar.
    QString SettingsFilePath() const;
    const TSettingsPaths &SettingsFiles() const { return FSettingsPaths; }
    void RestoreSettings();
    // Gives the window the bounds it should open with (the saved ones, or the
    // design's), moved and cut so that its whole frame lies on a screen.
    void PlaceWindow();
    // False when the file exists but cannot be read; the user has been told.
    bool ReadSettings(TAppConf &conf);
    void FormDestroy();

    // The program's state, read by the tests.
    bool Ready() const { return FReady; }
    const QString &AppDir() const { return FAppDir; }
    const QString &DocumentPath() const { return FDocumentPath; }
    const QStringList &SchemaFiles() const { return FSchemaFiles; }
    const TAppConf &Conf() const { return FConf; }
    bool SplitterMoved() const { return FSplitterMoved; }
    const QPixmap &Picture(int index) const;

public slots:
    void speedButtonLOADClick();
    void speedButtonVALIDATEClick();
    void speedButtonCOPYTOCLIPBOARDClick();
    void speedButtonINFOClick();
    void speedButtonHELPClick();
    void speedButtonEXITClick();
    void splitterXML_VALIDATEMoved();
    void SaveReportClick();
    void PrintReportClick();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int MinClientWidth = 400;
    static constexpr int MinClientHeight = 300;
    void FormResize();
    void SetAccessibleTexts();
    void SettlePlacement();
    void ApplyXmlPanelHeight();
    void LoadPictures();
    // Runs a file dialog, or lets a test answer it (SetDialogRunner).
    static int RunDialog(QFileDialog &dialog);
    int CurrentResultRow() const;
    void RunCheckSteps(const QString &schema);
    struct TButtonKey
    {
        const char *Button;
        QKeySequence Sequence;
        QString Name;
    };
    static const QList<TButtonKey> &ButtonKeys();
    void CreateShortcuts();
    void CreateRecentFilesMenu();
    void ShowKeysInHints();
    bool FilterInputDuringCheck(QObject *watched, QEvent *event);
    void ShowCheckProgress();
    void CreateReportActions();
    void EnableReport(bool enabled);
    void NoteLoadedBytes(QByteArrayView bytes);
    void KeepCheckReport(const TCheckReport &report, const QList<TCheckLine> &lines, const QString &schema);

    Ui::TformMain *ui;
    QLabel *FStatusPanel0 = nullptr;
    QLabel *FStatusPanel1 = nullptr;
    QLabel *FVerdictPanel = nullptr; // the last check's verdict at a glance
    QLabel *FSchemaPanel = nullptr; // the schema the root element chose, and the others it would
    TFindBar *FFindBar = nullptr;
    QList<QPixmap> FImageList;
    int FXmlPanelHeight = 268; // the splitter's top edge within panelMain
    bool FValidating = false; // a check is running: no input but Esc, close and exit
    bool FCloseAfterCheck = false; // the window was asked to close while a check ran
    TCancelFlag FCheckCancel;
    QElapsedTimer FCheckClock;
    QObject *FExitShortcut = nullptr;
    TXmlLines FLines; // the shown document, in step with the view
    TDocumentStamp FDocumentStamp; // the file as it was read, to notice changes
    bool FDocumentAccepted = false;
    TResultList FResultList; // the lines of listBoxVALRESULT
    bool FSchemaReadFailed = false; // the last catalogue scan stopped at a file it could not read
    TResultPanel *FResultPanel = nullptr; // the list's keys, menu and the selected line in full

    QString FCaption; // the caption with the version, without the document's name
    bool FReady = false;
    QString FAppDir;
    QString FDocumentPath;
    bool FSplitterMoved = false;
    QStringList FSchemaFiles;
    TSchemaChooser *FSchemaChooser = nullptr; // the list's groups, search and other schema file
    // The entries whose elements hold the loaded file's root element, in
    // catalogue order: a check with one of them selected tries the others
    // while none calls the file valid.
    QList<int> FRootCandidates;
    TAppConf FConf;
    QList<QByteArray> FSettings;
    TSettingsPaths FSettingsPaths; // chosen once at start-up
    bool FSettingsUnreadable = false; // the settings file stood there but could not be read
    TBounds FWantedBounds; // the bounds read (or designed): saved again unless the user moves or resizes
    QRect FPlacedGeometry; // where PlaceWindow put the window; anything else is the user's doing
    QTimer *FPlacementTimer = nullptr; // waits for the desktop's frame after the first show
    int FPlacementTicks = 0;
    int FFramedTick = -1; // the tick on which the frame was first known
    // The loaded file as read, for the check report; the report itself, kept until the list is cleared.
    qint64 FDocumentSize = -1;
    QByteArray FDocumentSha256;
    std::optional<TReportData> FCheckReport;
    QAction *FSaveReportAction = nullptr;
    QAction *FPrintReportAction = nullptr;
    QToolButton *FReportButton = nullptr;
};
