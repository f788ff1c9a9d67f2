// The window's part of a check: the request, the copy and the validator run
// under the check's own input rules, and the result in the list and the view.

#include "formmain.h"

#include "checkfolder.h"
#include "checkrules.h"
#include "childprocess.h"
#include "documentstamp.h"
#include "drops.h"
#include "filemessages.h"
#include "filenames.h"
#include "findings.h"
#include "installationlayout.h"
#include "messagebox.h"
#include "schemachooser.h"
#include "schemasets.h"
#include "tempcopy.h"
#include "tempnames.h"
#include "validatoroutput.h"
#include "xmlview.h"

#include "ui_formmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <optional>

// ---- Validation

void TformMain::speedButtonVALIDATEClick()
{
    ValidateDocument();
}

void TformMain::ValidateDocument()
{
    if (FValidating)
        return;
    // With no lab file accepted in the view there is nothing to check.
    if (!FDocumentAccepted) {
        ShowGlance(TGlance::NotChecked);
        Report(QStringLiteral("Keine XML-Datei geladen."), rkError);
        return;
    }
    // A file changed on disk since it was loaded is loaded again first: a
    // check never reports on text the file no longer holds.
    QString note;
    if (FDocumentStamp.Valid) {
        QString error;
        switch (DocumentChange(FDocumentPath, FDocumentStamp, &error)) {
        case TDocumentChange::Unchanged:
            break;
        case TDocumentChange::Gone:
            // Nothing is checked and the view keeps what it shows, marked as
            // no longer the file on disk; the stamp stays, so that the file
            // is taken up again as soon as it is back.
            FResultList.Clear();
            ui->synEditXML->ClearFindingMarks();
            ShowGlance(TGlance::NotChecked);
            Report(CannotOpenFileMessage(FDocumentPath, error), rkError);
            Report(DocumentGoneText(), rkPlain);
            ui->staticTextXML->setText(
                QStringLiteral(" XML: ") + ShownFileName(FileNamePart(FDocumentPath)) + DocumentGoneMark());
            return;
        case TDocumentChange::Changed:
            if (!LoadDocument(FDocumentPath) || !FDocumentAccepted)
                return; // the loading message has been given
            note = QStringLiteral("Die Datei wurde seit dem Laden geändert und wurde neu geladen.");
            break;
        }
    }
    RunCheck(SchemaFilePath(), note);
}

void TformMain::RunCheck(const QString &schema, const QString &note)
{
    if (FValidating)
        return;
    FResultList.Clear();
    ui->synEditXML->ClearFindingMarks();
    ShowGlance(TGlance::None);
    if (!note.isEmpty())
        Report(note, rkNote);
    if (schema.isEmpty()) {
        ShowGlance(TGlance::NotChecked);
        Report(NoSchemaMessage(SchemaDirectory(FAppDir)), rkError);
        return;
    }
    // Running out of memory ends the check here, not the program; the copy
    // has gone with the steps' scope.
    try {
        RunCheckSteps(schema);
    } catch (const std::bad_alloc &) {
        ShowGlance(TGlance::NotChecked);
        ReportCheckLines(OutOfMemoryLines(), TCheckReport());
    }
    if (FCloseAfterCheck) {
        FCloseAfterCheck = false;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

namespace {

// Whether a check against one of the root element's schemas leaves the next
// to decide: a verdict against it, or a schema the validator could not use.
bool TryNextSchema(const TChildStatus &status, const TCheckReport &report)
{
    return !status.Cancelled && (report.Verdict == TVerdict::Invalid || report.SchemaUnusable());
}

} // namespace

void TformMain::RunCheckSteps(const QString &schema)
{
    // With one of the schemas the root element chose selected, the others
    // follow in catalogue order while none calls the file valid.
    const int selected = ui->comboBoxXSDList->currentIndex();
    QList<int> order;
    if (FRootCandidates.size() > 1 && FRootCandidates.contains(selected)) {
        order.append(selected);
        for (const int candidate : std::as_const(FRootCandidates)) {
            if (candidate != selected)
                order.append(candidate);
        }
    }
    ShowSchemaNote(QString());
    TChildStatus status;
    TCheckReport report;
    if (!RunValidator(schema, status, report)) {
        ShowGlance(TGlance::NotChecked); // stopped, or no copy could be made
        return;
    }
    QString used = schema;
    int usedIndex = selected;
    for (qsizetype k = 1; k < order.size() && TryNextSchema(status, report); ++k) {
        const QString next = FSchemaChooser->SchemaPath(order.at(k), SchemaDirectory(FAppDir));
        TChildStatus nextStatus;
        TCheckReport nextReport;
        if (!RunValidator(next, nextStatus, nextReport))
            break; // no copy could be made: the first verdict stands
        if (nextStatus.Cancelled || nextReport.Verdict == TVerdict::Valid) {
            status = nextStatus;
            report = std::move(nextReport);
            used = next;
            usedIndex = order.at(k);
            break;
        }
    }
    if (usedIndex != selected && !status.Cancelled)
        ui->comboBoxXSDList->setCurrentIndex(usedIndex); // the next check starts with it
    if (!order.isEmpty() && !status.Cancelled) {
        QStringList others;
        for (const int candidate : std::as_const(order)) {
            if (candidate != usedIndex)
                others.append(FSchemaFiles.at(candidate));
        }
        const QString note = QStringLiteral("Nach dem Wurzelelement gewählt: %1; %2")
                                 .arg(FSchemaFiles.at(usedIndex), AlsoMatchingNote(others));
        ShowSchemaNote(note);
        Report(note, rkNote);
    }
    ShowGlance(GlanceOf(report), report.Errors());
    // The copy is gone and the check has ended before a line is reported: an
    // error box of the result takes its keys, and no copy waits for its answer.
    const QList<TCheckLine> lines
        = CheckResultLines(status, report, ShownFileName(FileNamePart(FDocumentPath)), ValidatorExePath(), used);
    ReportCheckLines(lines, report);
    if (!status.Cancelled)
        KeepCheckReport(report, lines, used);
}

bool TformMain::RunValidator(const QString &schema, TChildStatus &status, TCheckReport &report)
{
    // The copy lives in memory where the system allows, so that it goes with
    // the program however that ends; else in a folder of this program's own.
    // Either way the validator gets it under a name no lab file can know,
    // and either goes on every way out of this function (the folder takes
    // whatever is in it).
    const QString tempDirectory = TempDirectory().isEmpty() ? NamedTempDirectory() : TempDirectory();
    TCheckFolder folder(tempDirectory);
    if (!folder.Ok()) {
        // A temporary directory that does not exist is named in the
        // message; the copy never goes anywhere else.
        ShowFileError(
            CannotCreateFileMessage(tempDirectory + TimestampedName(QStringLiteral(".XMLRES")), folder.Error()));
        return false;
    }
    std::optional<TMemoryCopy> memory;
    std::optional<THandleNames> names;
    TTempCopy copy;
    {
        // The copy's bytes live only while they are written.
        const QByteArray bytes = CopyBytes(FLines);
        names.emplace(folder.Path());
        if (names->Ok())
            memory.emplace(bytes);
        if (memory && memory->Ok()) {
            copy.Ok = true;
            copy.Path = names->Path(memory->Handle());
        } else {
            memory.reset();
            copy = WriteTemporaryCopy(folder.Path(), RandomCopyName(QStringLiteral(".XMLRES")), bytes);
            if (!copy.Ok) {
                ShowFileError(CannotCreateFileMessage(copy.Path, copy.Error));
                return false;
            }
        }
    }
    ui->synEditXML->SetCaret(1, 1);
    ui->synEditXML->SendScintilla(QsciScintilla::SCI_SETXOFFSET, 0UL);

    Report(CheckNoteLine(schema), rkNote);

    // While the validator runs, the window repaints and takes Esc, its close
    // command and the exit button; other input is dropped, not kept for later.
    FValidating = true;
    FCheckCancel.Reset();
    FCheckClock.start();
    qApp->installEventFilter(this);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    QTimer progress;
    connect(&progress, &QTimer::timeout, this, &TformMain::ShowCheckProgress);
    progress.start(1000);
    ShowCheckProgress();
    const auto done = qScopeGuard([this] {
        QGuiApplication::restoreOverrideCursor();
        qApp->removeEventFilter(this);
        statusBar()->clearMessage();
        FValidating = false;
    });

    QList<QByteArray> outputLines;
    QList<QByteArray> errorLines;
    TRunOptions options;
    options.Cancel = &FCheckCancel;
    options.TakeUserInput = true;
    options.CatalogFiles = ValidatorCatalogFiles(FAppDir);
    options.BlockBuffered = true;
    if (memory)
        options.Inherited.append(memory->Handle());
    RunAndCapture(ValidatorExePath(), ValidatorArguments(schema, copy.Path), outputLines, errorLines, &status, options);
    report = ReadCheckReport(status, outputLines, std::move(errorLines), FileNameBytes(copy.Path));
    return true;
}

void TformMain::ReportCheckLines(const QList<TCheckLine> &lines, const TCheckReport &report)
{
    for (const TCheckLine &line : lines) {
        if (line.Findings) {
            ReportFindings(report);
            ui->synEditXML->SetFindingMarks(FindingMarks(report));
        } else
            Report(line.Text, line.Kind);
    }
}

void TformMain::ShowCheckProgress()
{
    statusBar()->showMessage(
        QStringLiteral("Validierung läuft seit %1 s – Abbrechen mit Esc").arg(FCheckClock.elapsed() / 1000));
}

void TformMain::CancelCheck()
{
    if (FValidating)
        FCheckCancel.Cancel();
}

void TformMain::Terminate()
{
    CancelCheck();
    // An open box or dialog would keep its own loop running.
    for (int i = 0; i < 16; ++i) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == this)
            break;
        modal->close();
    }
    close();
}

bool TformMain::FilterInputDuringCheck(QObject *watched, QEvent *event)
{
    // Of the keys, only the exit button's stops the check (and then ends the program).
    if (event->type() == QEvent::Shortcut)
        return watched != FExitShortcut;
    if (!watched->isWidgetType())
        return false; // input reaches the widgets through their window; decided there
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            CancelCheck();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The exit button stops the check and then ends the program.
        return watched != ui->speedButtonEXIT;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

void TformMain::ReportFindings(const TCheckReport &report)
{
    // One line per finding, as Report with a plain line adds it; added
    // together, so that a hundred thousand findings appear at once.
    FResultList.AppendFindings(report);
    ui->speedButtonCOPYTOCLIPBOARD->setEnabled(FResultList.Count() > 0);
}

int TformMain::CurrentResultRow() const
{
    const QModelIndex current = ui->listBoxVALRESULT->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TformMain::GoToFinding(int index, bool focusView)
{
    if (index <= 0 || index >= FResultList.Count())
        return;
    // An explanation goes where the finding above it goes.
    if (FResultList.IsExplanation(index))
        --index;
    // Line and column stand at the start: nine characters up to 9999, more
    // beyond (two numbers of at most 19 digits each, "-" and ":").
    const TFindingPosition position = ReadFindingPosition(FResultList.LineStart(index, 40));
    if (position.HasLine) {
        // Setting only the line keeps the caret's column.
        const int column = position.HasColumn ? position.Column : ui->synEditXML->CaretColumn();
        const TCaretTarget target = CaretTarget(position.Line, column, ui->synEditXML->LineCount());
        ui->synEditXML->SetCaret(target.Line, target.Column);
    }
    xmlShowStatus();
    if (focusView)
        ui->synEditXML->setFocus();
}

void TformMain::closeEvent(QCloseEvent *event)
{
    // Closing during a check stops the check; the window closes once it has unwound.
    if (FValidating) {
        event->ignore();
        FCloseAfterCheck = true;
        CancelCheck();
    } else {
        QMainWindow::closeEvent(event);
    }
}
