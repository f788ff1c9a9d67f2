// The window's check report: kept when a check has ended, saved as PDF or
// HTML, or printed.

#include "formmain.h"

#include "checkreport.h"
#include "displaytext.h"
#include "drops.h"
#include "filenames.h"
#include "messagebox.h"
#include "regularfile.h"
#include "reportprinter.h"
#include "version.h"

#include "ui_formmain.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStyle>
#include <QToolButton>

namespace {

// Keeps the report of the last finished check and saves or prints it on demand. The size and hash
// noted for the loaded bytes are joined with the check's outcome in FCheckReport, and each save or
// print renders its HTML anew from that stored data. The stored report and the enabled state of
// the actions change together, and a reset of the result list ends both. CreateReportActions has
// to run before a report is kept, because EnableReport uses the actions and the button without
// testing them.
TformMain::TDialogRunner &ReportDialogRunner()
{
    static TformMain::TDialogRunner runner;
    return runner;
}

const QString PdfFilter = QStringLiteral("PDF-Dokument (*.pdf)");
// The save dialog hands the chosen filter back as text, and SaveReportClick compares it with this
// string to pick the suffix.
const QString HtmlFilter = QStringLiteral("HTML-Seite (*.html *.htm)");

// Only the last suffix counts, in either case: "a.HTM" is written as HTML, while "a.html.pdf" and
// a name without a suffix go to the PDF branch of SaveReport.
bool IsHtmlName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"html" || suffix == u"htm";
}

} // namespace

// The runner is shared by all windows. While it is empty, SaveReportClick runs the dialog itself.
void TformMain::SetReportDialogRunner(TDialogRunner runner)
{
    ReportDialogRunner() = std::move(runner);
}

void TformMain::CreateReportActions()
{
    FSaveReportAction = new QAction(QStringLiteral("Prüfbericht speichern…"), this);
    FSaveReportAction->setObjectName(QStringLiteral("actionSAVEREPORT"));
    FSaveReportAction->setIcon(
        QIcon::fromTheme(QStringLiteral("document-save-as"), style()->standardIcon(QStyle::SP_DialogSaveButton)));
    FSaveReportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    FSaveReportAction->setToolTip(
        QStringLiteral("Prüfbericht der letzten Prüfung als PDF oder HTML speichern (Strg+S)."));
    FPrintReportAction = new QAction(QStringLiteral("Drucken…"), this);
    FPrintReportAction->setObjectName(QStringLiteral("actionPRINTREPORT"));
    FPrintReportAction->setIcon(
        QIcon::fromTheme(QStringLiteral("document-print"), style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    FPrintReportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    FPrintReportAction->setToolTip(QStringLiteral("Prüfbericht der letzten Prüfung drucken (Strg+P)."));
    for (QAction *action : { FSaveReportAction, FPrintReportAction }) {
        // The actions belong to the window as well as to the menu, so their shortcuts work while
        // the menu is closed, but only when this window is the active one.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(FSaveReportAction, &QAction::triggered, this, &TformMain::SaveReportClick);
    connect(FPrintReportAction, &QAction::triggered, this, &TformMain::PrintReportClick);
    // One button for both, under the copy button: the other ways to take the
    // result along. The button column keeps its height for small screens.
    FReportButton = new QToolButton(ui->panelCtrl);
    FReportButton->setObjectName(QStringLiteral("speedButtonREPORT"));
    FReportButton->setIcon(FPrintReportAction->icon());
    FReportButton->setToolTip(QStringLiteral("Prüfbericht speichern (Strg+S) oder drucken (Strg+P)."));
    FReportButton->setAccessibleName(QStringLiteral("Prüfbericht"));
    FReportButton->setFixedSize(41, 40);
    FReportButton->setIconSize(QSize(32, 32));
    FReportButton->setAutoRaise(true);
    FReportButton->setFocusPolicy(Qt::NoFocus);
    FReportButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(FReportButton);
    menu->addAction(FSaveReportAction);
    menu->addAction(FPrintReportAction);
    FReportButton->setMenu(menu);
    ui->layoutCtrl->insertWidget(ui->layoutCtrl->indexOf(ui->speedButtonCOPYTOCLIPBOARD) + 1, FReportButton);
    EnableReport(false);
    // The report belongs to the lines of its check: when they go (a new
    // check, another file), the report goes with them.
    connect(&FResultList, &QAbstractItemModel::modelReset, this, [this] {
        FCheckReport.reset();
        EnableReport(false);
    });
}

void TformMain::EnableReport(bool enabled)
{
    FSaveReportAction->setEnabled(enabled);
    FPrintReportAction->setEnabled(enabled);
    FReportButton->setEnabled(enabled);
}

// KeepCheckReport copies these values instead of reading the document again, so they have to come
// from the same bytes as the text being checked.
void TformMain::NoteLoadedBytes(QByteArrayView bytes)
{
    FDocumentSize = bytes.size();
    FDocumentSha256 = Sha256Hex(bytes);
}

// Called after the check's lines are in the list: a model reset that came later would discard the
// report again.
void TformMain::KeepCheckReport(const TCheckReport &report, const QList<TCheckLine> &lines, const QString &schema)
{
    TReportFile file;
    file.Name = FileNamePart(FDocumentPath);
    file.Path = QDir::toNativeSeparators(FDocumentPath);
    file.Size = FDocumentSize;
    file.Sha256 = FDocumentSha256;
    // RunCheckSteps has already selected the schema that gave the verdict, so this label and the
    // path below name the same one.
    file.SchemaLabel = OneLine(ui->comboBoxXSDList->currentText());
    file.SchemaPath = QDir::toNativeSeparators(schema);
    QByteArray schemaBytes;
    QString unused;
    // A schema that can't be read only leaves its hash unset; the report is kept all the same.
    if (ReadRegularFile(schema, schemaBytes, &unused))
        file.SchemaSha256 = Sha256Hex(schemaBytes);
    SetReportOutcome(file, GlanceOf(report), report, lines);
    // Prepended after the outcome is set, so that the schema note stands ahead of whatever notes
    // that step added.
    if (!SchemaNote().isEmpty())
        file.Notes.prepend(SchemaNote());
    TReportData data;
    data.Version = GetFileVersionString(RunningExecutablePath());
    // The time is fixed here, so a report saved twice or printed later still shows when its check
    // ended.
    data.Checked = QDateTime::currentDateTime();
    data.Files.append(std::move(file));
    FCheckReport = std::move(data);
    EnableReport(true);
}

QString TformMain::CheckReportHtmlText() const
{
    return FCheckReport ? CheckReportHtml(*FCheckReport) : QString();
}

// Returns false without a box when no report is kept; a failed write is shown to the user first.
bool TformMain::SaveReport(const QString &path)
{
    if (!FCheckReport)
        return false;
    const QString html = CheckReportHtml(*FCheckReport);
    QString error;
    bool written = false;
    if (IsHtmlName(path)) {
        // QSaveFile replaces the target only on commit, so a failed write leaves an earlier report
        // of that name as it was. The chain stops at the first step that fails, and errorString
        // then tells of that step.
        QSaveFile file(path);
        written = file.open(QIODevice::WriteOnly) && file.write(html.toUtf8()) >= 0 && file.commit();
        if (!written)
            error = file.errorString();
    } else {
        written = WriteReportPdf(html, path, &error);
    }
    // Both arguments go into one arg call, so a "%2" within the file name isn't taken for the
    // place of the error text.
    if (!written)
        ShowErrorBox(QStringLiteral("Fehler"),
            QStringLiteral(
                "Der Prüfbericht konnte nicht gespeichert werden:\n%1\n%2\n\nWählen Sie einen anderen Ordner "
                "oder Dateinamen.")
                .arg(QDir::toNativeSeparators(ShownFileName(path)), error));
    return written;
}

void TformMain::SaveReportClick()
{
    if (!FCheckReport || FValidating)
        return;
    const QFileInfo document(FDocumentPath);
    QFileDialog dialog(this, QStringLiteral("Prüfbericht speichern"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({ PdfFilter, HtmlFilter });
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setDirectory(document.absolutePath());
    // Only the last suffix is dropped: "a.b.xml" suggests "a.b_Prüfbericht.pdf".
    dialog.selectFile(document.completeBaseName() + QStringLiteral("_Prüfbericht.pdf"));
    // The suffix follows the chosen kind, so that the name says what the file holds.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        // The default suffix is added only to a name typed without one: "x" under the HTML filter
        // becomes "x.html", and SaveReport then picks the format from that name.
        dialog.setDefaultSuffix(filter == HtmlFilter ? QStringLiteral("html") : QStringLiteral("pdf"));
    });
    const int result = ReportDialogRunner() ? ReportDialogRunner()(dialog) : dialog.exec();
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SaveReport(dialog.selectedFiles().constFirst());
}

void TformMain::PrintReportClick()
{
    if (!FCheckReport || FValidating)
        return;
    QPrinter printer(QPrinter::HighResolution);
    SetUpReportPrinter(printer);
    // The dialog works on the printer set up above, so it starts from those settings, and the
    // user's choices reach PrintReport through the same object.
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Prüfbericht drucken"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!PrintReport(CheckReportHtml(*FCheckReport), printer))
        ShowErrorBox(QStringLiteral("Fehler"),
            QStringLiteral("Der Prüfbericht konnte nicht gedruckt werden. Prüfen Sie, ob der Drucker bereit ist, "
                           "und versuchen Sie es erneut."));
}
