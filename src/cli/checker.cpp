#include "checker.h"

#include "batch.h"
#include "displaytext.h"
#include "drops.h"
#include "filemessages.h"
#include "filenames.h"
#include "folderlisting.h"
#include "labdocument.h"
#include "regularfile.h"
#include "schemacatalogue.h"
#include "tempcopy.h"
#include "tempnames.h"
#include "xmllines.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <new>
#include <vector>

namespace {

QString JoinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Longest path the system takes, its closing zero byte included.
constexpr qsizetype PathLimit = 4096;

QString FolderError(const QString &folder)
{
    QString text = QStringLiteral("Der Ordner %1 kann nicht gelesen werden.").arg(QDir::toNativeSeparators(folder));
    if (FileNameBytes(folder).size() >= PathLimit)
        text += u' ' + SystemErrorText(ENAMETOOLONG);
    return text;
}

QString DanglingLinkMessage(const QString &path)
{
    return QStringLiteral("Die Verknüpfung %1 führt zu keiner Datei.").arg(QDir::toNativeSeparators(path));
}

bool HasXmlExtension(const QString &name)
{
    return name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) && name.size() > 4;
}

void ExpandFolder(const QString &folder, bool recursive, QSet<QPair<quint64, quint64>> &visited,
    QList<TInputFile> &files, QStringList &notes)
{
    const TPathInfo info = LookAtPath(folder);
    if (info.Kind != TPathKind::Folder) {
        files.append({ folder, QString(), FolderError(folder), 0, QString() });
        return;
    }
    if (visited.contains({ info.Device, info.Inode })) {
        notes.append(QStringLiteral("Der Ordner %1 führt über eine Verknüpfung in einen schon durchsuchten Ordner "
                                    "zurück und wird übersprungen.")
                         .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    visited.insert({ info.Device, info.Inode });
    QList<TFolderEntry> entries;
    int error = 0;
    if (!ListFolder(folder, entries, error)) {
        files.append({ folder, QString(), FolderError(folder), 0, QString() });
        return;
    }
    QHash<QString, const TFolderEntry *> byName;
    QStringList names;
    QStringList folders;
    for (const TFolderEntry &entry : std::as_const(entries)) {
        if (entry.Folder) {
            folders.append(entry.Name);
        } else if (HasXmlExtension(entry.Name)) {
            names.append(entry.Name);
            byName.insert(entry.Name, &entry);
        } else if (entry.Unknown && recursive) {
            folders.append(entry.Name); // listed, but the system cannot look at it: said when it is searched
        }
    }
    SortFileNames(names);
    for (const QString &name : std::as_const(names)) {
        const TFolderEntry &entry = *byName.value(name);
        const QString path = JoinPath(folder, name);
        files.append(
            { path, QString(), entry.Dangling ? DanglingLinkMessage(path) : QString(), entry.Size, QString() });
    }
    if (!recursive)
        return;
    SortFileNames(folders);
    for (const QString &name : std::as_const(folders))
        ExpandFolder(JoinPath(folder, name), recursive, visited, files, notes);
}

} // namespace

QString TimeLimitMessage(int seconds)
{
    return QStringLiteral("Die Prüfung dauerte länger als %1 %2 und wurde beendet: die Datei ist nicht geprüft.")
        .arg(seconds)
        .arg(seconds == 1 ? QStringLiteral("Sekunde") : QStringLiteral("Sekunden"));
}

QList<TInputFile> ExpandArguments(const QStringList &arguments, bool recursive, QStringList &notes)
{
    QList<TInputFile> files;
    for (const QString &argument : arguments) {
        const TPathInfo info = LookAtPath(argument);
        switch (info.Kind) {
        case TPathKind::Folder: {
            QSet<QPair<quint64, quint64>> visited;
            const qsizetype before = files.size();
            ExpandFolder(argument, recursive, visited, files, notes);
            if (files.size() == before)
                notes.append(
                    QStringLiteral("Im Ordner %1 gibt es keine XML-Dateien.").arg(QDir::toNativeSeparators(argument)));
            break;
        }
        case TPathKind::File:
            files.append({ argument, QString(), QString(), info.Size, QString() });
            break;
        case TPathKind::DanglingLink:
            files.append({ argument, QString(), DanglingLinkMessage(argument), 0, QString() });
            break;
        case TPathKind::Missing:
            files.append({ argument, QString(),
                QStringLiteral("Datei oder Ordner %1 ist nicht vorhanden.").arg(QDir::toNativeSeparators(argument)), 0,
                QString() });
            break;
        }
    }
    return files;
}

QList<TCheckLine> ResultLines(const TFileResult &result, const QString &validatorPath)
{
    if (!result.Validated) {
        QList<TCheckLine> lines { { rkError, result.Message } };
        if (!result.Reason.isEmpty())
            lines.append({ rkError, result.Reason });
        return lines;
    }
    return CheckResultLines(
        result.Status, result.Report, FileNamePart(ShownPath(result)), validatorPath, result.SchemaPath);
}

namespace {

void SetOutcome(TFileResult &result, TFileOutcome &&outcome, int timeLimitSeconds)
{
    if (outcome.Status.TimedOut) {
        result.State = TFileState::TimeLimit;
        result.Message = TimeLimitMessage(timeLimitSeconds);
        return;
    }
    result.Validated = true;
    result.Status = outcome.Status;
    result.Report = ReadCheckReport(
        outcome.Status, outcome.OutputLines, std::move(outcome.ErrorLines), QFile::encodeName(result.CopyPath));
    switch (result.Report.Verdict) {
    case TVerdict::Valid:
        result.State = TFileState::Conforming;
        break;
    case TVerdict::Invalid:
        result.State = TFileState::Findings;
        break;
    case TVerdict::None:
        result.State = result.Report.SchemaUnusable() ? TFileState::Schema : TFileState::Failed;
        break;
    }
}

// Reads the file and writes its copy by the window's rules, in memory where
// the system allows (then it joins `memory`), else on disk; false when the
// file is done with (rejected, unreadable, or no copy could be made).
bool PrepareCopy(const TCheckSetup &setup, const TInputFile &file, const QString &copyName, int index,
    TFileResult &result, std::vector<TMemoryCopy> &memory, QByteArray &kept)
{
    result.Path = file.Path;
    result.Shown = file.Shown;
    result.SchemaPath = setup.SchemaPath;
    QByteArray bytes;
    QString message;
    if (!ReadRegularFile(file.Path, bytes, &message)) {
        result.State = TFileState::Unreadable;
        result.Message = message;
        return false;
    }
    const TLabCheck check = CheckLabFile(bytes);
    if (check.verdict != TLabVerdict::Accepted) {
        result.State = TFileState::Rejected;
        result.Message = LabVerdictMessage(check.verdict);
        result.Reason = LabRejectionReason(bytes, check);
        return false;
    }
    TTempCopy copy;
    {
        TXmlLines lines;
        lines.SetAcceptedText(std::move(bytes), check.textStart);
        const QByteArray copyBytes = CopyBytes(lines);
        if (setup.ByteColumns)
            kept = copyBytes; // what the validator's positions count in
        TMemoryCopy inMemory(copyBytes);
        if (inMemory.Ok()) {
            result.CopyPath = inMemory.Path();
            memory.push_back(std::move(inMemory));
            return true;
        }
        // Each file's own counter: copies made in the same second get different names at once.
        copy = WriteTemporaryCopy(setup.CopyFolder, copyName, copyBytes, index + 1);
    }
    if (!copy.Ok) {
        result.State = TFileState::Failed;
        result.Message = CannotCreateFileMessage(copy.Path, copy.Error);
        return false;
    }
    result.CopyPath = copy.Path;
    return true;
}

TFileOutcome RunAlone(
    const TCheckSetup &setup, const QString &copyPath, const QList<int> &handles, const TCancelFlag &cancel)
{
    TFileOutcome outcome;
    TRunOptions options;
    options.Cancel = &cancel;
    options.Limits = setup.Limits;
    options.Inherited = handles;
    options.CatalogFiles = setup.CatalogFiles;
    options.TimeLimitMs = qint64(setup.TimeLimitSeconds) * 1000;
    RunAndCapture(setup.ValidatorPath, ValidatorArguments(setup.SchemaPath, copyPath), outcome.OutputLines,
        outcome.ErrorLines, &outcome.Status, options);
    return outcome;
}

} // namespace

namespace {

QList<TFileResult> CheckBatchWith(
    const TCheckSetup &setup, const QList<TInputFile> &files, int firstIndex, const TCancelFlag &cancel)
{
    QList<TFileResult> results(files.size());
    QList<QByteArray> kept(files.size());
    QStringList copies;
    QList<qsizetype> copied; // which result each copy belongs to
    // Copies in memory go with their handles, copies on disk with the remover,
    // when this function ends, however it ends.
    std::vector<TMemoryCopy> memory;
    QStringList onDisk;
    struct TRemover
    {
        QStringList &Copies;
        ~TRemover()
        {
            for (const QString &copy : Copies)
                RemoveTemporaryCopy(copy);
        }
    } remover { onDisk };

    // The run's copies are named after the moment it starts; each file's own counter keeps them apart.
    const QString copyName = TimestampedName(QStringLiteral(".XMLRES"));
    for (qsizetype i = 0; i < files.size() && !cancel.Cancelled(); ++i) {
        try {
            const size_t inMemory = memory.size();
            if (PrepareCopy(setup, files.at(i), copyName, firstIndex + int(i), results[i], memory, kept[i])) {
                copies.append(results.at(i).CopyPath);
                copied.append(i);
                if (memory.size() == inMemory)
                    onDisk.append(results.at(i).CopyPath);
            }
        } catch (const std::bad_alloc &) {
            results[i].State = TFileState::Failed;
            results[i].Message = QStringLiteral("Nicht genügend Arbeitsspeicher.");
        }
    }
    if (cancel.Cancelled())
        return {};

    // The handles each validator gets: those of the copies in memory.
    QList<int> handles;
    handles.reserve(qsizetype(memory.size()));
    for (const TMemoryCopy &copy : memory)
        handles.append(copy.Handle());
    QList<TFileOutcome> outcomes;
    if (copies.size() == 1) {
        outcomes.append(RunAlone(setup, copies.first(), handles, cancel));
    } else if (copies.size() > 1) {
        QList<QByteArray> output;
        QList<QByteArray> errors;
        TChildStatus status;
        TRunOptions options;
        options.Cancel = &cancel;
        options.Limits = setup.Limits;
        options.Inherited = handles;
        options.CatalogFiles = setup.CatalogFiles;
        // Beyond a file's limit, the run is repeated file by file below, each with the whole limit.
        options.TimeLimitMs = qint64(setup.TimeLimitSeconds) * 1000;
        RunAndCapture(
            setup.ValidatorPath, BatchValidatorArguments(setup.SchemaPath, copies), output, errors, &status, options);
        if (!cancel.Cancelled() && !SplitBatchOutput(copies, status, output, errors, outcomes)) {
            output.clear();
            errors.clear();
            outcomes.clear();
            for (const QString &copy : copies)
                outcomes.append(RunAlone(setup, copy, handles, cancel));
        }
    }
    if (cancel.Cancelled())
        return {};
    for (qsizetype c = 0; c < copied.size(); ++c) {
        TFileResult &result = results[copied.at(c)];
        SetOutcome(result, std::move(outcomes[c]), setup.TimeLimitSeconds);
        if (setup.ByteColumns) {
            for (const TValidatorMessage &message : std::as_const(result.Report.Document))
                result.ByteColumns.append(ByteColumn(kept.at(copied.at(c)), message.Line, message.Column));
        }
    }
    return results;
}

} // namespace

QList<TFileResult> CheckBatch(
    const TCheckSetup &setup, const QList<TInputFile> &files, int firstIndex, const TCancelFlag &cancel)
{
    // The batch's schema: its files' own, all the same (PlanBatches), or the run's.
    TCheckSetup batchSetup = setup;
    if (!files.isEmpty() && !files.first().SchemaPath.isEmpty())
        batchSetup.SchemaPath = files.first().SchemaPath;
    return CheckBatchWith(batchSetup, files, firstIndex, cancel);
}

QList<int> PlanBatches(const QList<TInputFile> &files, int jobs, int maxFiles, qint64 maxBytes)
{
    QList<int> starts;
    const qsizetype count = files.size();
    if (count == 0)
        return starts;
    const qsizetype share = (count + qMax(1, jobs) - 1) / qMax(1, jobs);
    const qsizetype perRun = qBound(qsizetype(1), share, qsizetype(qMax(1, maxFiles)));
    qsizetype start = 0;
    while (start < count) {
        starts.append(int(start));
        qint64 bytes = files.at(start).Size;
        qsizetype end = start + 1;
        while (end < count && end - start < perRun && bytes + files.at(end).Size <= maxBytes
            && files.at(end).SchemaPath == files.at(start).SchemaPath) {
            bytes += files.at(end).Size;
            ++end;
        }
        start = end;
    }
    return starts;
}

TParallelChecker::TParallelChecker(
    const TCheckSetup &setup, QList<TInputFile> files, const QList<int> &batchStarts, int jobs, QObject *parent)
    : QObject(parent)
    , FSetup(setup)
    , FFiles(std::move(files))
    , FBatchStarts(batchStarts)
    , FJobs(qMax(1, jobs))
{
}

TParallelChecker::~TParallelChecker()
{
    FCancel.Cancel();
    for (QThread *thread : std::as_const(FThreads)) {
        thread->wait();
        delete thread;
    }
}

void TParallelChecker::Start()
{
    const int threads = int(qMin<qsizetype>(FJobs, FBatchStarts.size()));
    if (threads == 0) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (OnFinished)
                    OnFinished();
            },
            Qt::QueuedConnection);
        return;
    }
    FRunning = threads;
    for (int i = 0; i < threads; ++i) {
        QThread *thread = QThread::create([this] { Work(); });
        FThreads.append(thread);
        connect(thread, &QThread::finished, this, &TParallelChecker::ThreadDone, Qt::QueuedConnection);
        thread->start();
    }
}

void TParallelChecker::Work()
{
    while (!FCancel.Cancelled()) {
        const int batch = FNextBatch.fetch_add(1);
        if (batch >= FBatchStarts.size())
            return;
        const int first = FBatchStarts.at(batch);
        const int end = batch + 1 < FBatchStarts.size() ? FBatchStarts.at(batch + 1) : int(FFiles.size());
        QList<TFileResult> results = CheckBatch(FSetup, FFiles.mid(first, end - first), first, FCancel);
        if (results.isEmpty())
            return; // cancelled
        QMetaObject::invokeMethod(
            this,
            [this, first, results = std::move(results)] {
                if (OnResults)
                    OnResults(first, results);
            },
            Qt::QueuedConnection);
    }
}

void TParallelChecker::ThreadDone()
{
    if (--FRunning == 0 && OnFinished)
        OnFinished();
}
