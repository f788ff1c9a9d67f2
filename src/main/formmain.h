#pragma once

#include "resultlist.h"
#include "settings.h"
#include "xmllines.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QLabel;
class QUrl;

namespace Ui {
class TformMain;
}

enum TReportKind { rkPlain = 0, rkError = 1, rkNote = 2 };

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
    bool LoadDocument(const QString &path);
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

    // Validation and findings
    void ValidateDocument();
    // The check against the given schema; ValidateDocument names the chosen one.
    void RunCheck(const QString &schemaPath);
    void ReportFindings(const QList<QByteArray> &errorLines);
    void GoToFinding(int index);

    // Schema catalogue
    bool ScanSchemas();
    QString SchemaFilePath() const;

    // Settings
    QString SettingsFilePath() const;
    void RestoreSettings();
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

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormResize();
    void ApplyXmlPanelHeight();
    void LoadPictures();
    int CurrentResultRow() const;

    Ui::TformMain *ui;
    QLabel *FStatusPanel0 = nullptr;
    QLabel *FStatusPanel1 = nullptr;
    QList<QPixmap> FImageList;
    int FXmlPanelHeight = 268; // the splitter's top edge within panelMain
    bool FValidating = false; // a check is running: no drops, no closing
    TXmlLines FLines; // the shown document, in step with the view
    TResultList FResultList; // the lines of listBoxVALRESULT

    bool FReady = false;
    QString FAppDir;
    QString FDocumentPath;
    bool FSplitterMoved = false;
    QStringList FSchemaFiles;
    TAppConf FConf;
    QList<QByteArray> FSettings;
};
