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

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <memory>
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

// What the validator reads for one file: its copy in memory or on disk, or
// the lab file itself, held open, where its bytes are already the copy's.
struct TPrepared
{
    std::vector<TMemoryCopy> Memory;
    QStringList OnDisk;
    struct THeld
    {
        THeldFile File;
        TFileIdentity As; // as it was read
        TOriginalFit Fit;
        QString Folder; // where it lies, as named
        QByteArray Name; // its bare name there, where the validator may take it by that (FitsByName)
        bool Named = false; // handed over by Name, the validator started inside Folder
    };
    std::vector<THeld> Held;
    QHash<qsizetype, qsizetype> HeldOf; // result index -> index in Held

    QList<int> Handles() const
    {
        QList<int> handles;
        handles.reserve(qsizetype(Memory.size() + Held.size()));
        for (const TMemoryCopy &copy : Memory)
            handles.append(copy.Handle());
        for (const THeld &held : Held)
            handles.append(held.File.Handle());
        return handles;
    }
};

qint64 NowNs()
{
    return QDateTime::currentMSecsSinceEpoch() * 1000000;
}

// Reads the file and writes its copy by the window's rules, in memory where
// the system allows, else on disk. With `mayHold`, a file whose bytes are
// already those of its copy (but for a last line break) is not copied: it is
// held open and handed to the validator itself. False when the file is done
// with (rejected, unreadable, or no copy could be made).
bool PrepareCopy(const TCheckSetup &setup, const TInputFile &file, const QString &copyName, int index,
    TFileResult &result, TPrepared &prepared, QByteArray &kept, qsizetype resultIndex, bool mayHold)
{
    result.Path = file.Path;
    result.Shown = file.Shown;
    result.SchemaPath = setup.SchemaPath;
    // Each thread reads file after file into the same memory, up to a bound:
    // fresh memory for every file costs more than reading it.
    constexpr qsizetype keptCapacity = qsizetype(64) * 1024 * 1024;
    thread_local QByteArray buffer;
    struct TRelease
    {
        QByteArray &Buffer;
        ~TRelease()
        {
            if (Buffer.capacity() > keptCapacity)
                Buffer = QByteArray();
        }
    } release { buffer };
    QByteArray &bytes = buffer;
    QString message;
    TFileIdentity identity;
    THeldFile held;
    if (!ReadRegularFile(file.Path, bytes, &message, &identity, mayHold ? &held : nullptr)) {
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
    if (held.Ok()) {
        // A file written in the last moments could change again unseen by its times.
        const TOriginalFit fit = OriginalFit(bytes, check.textStart);
        if (fit != TOriginalFit::Other && !ChangedRecently(identity.ModifiedNs, identity.ChangedNs, NowNs())) {
            TPrepared::THeld entry { std::move(held), identity, fit, QString(), QByteArray(), false };
            const qsizetype slash = file.Path.lastIndexOf(u'/');
            const QByteArray name = FileNameBytes(file.Path.sliced(slash + 1));
            if (FitsByName(name, bytes)) {
                entry.Folder = slash < 0 ? QStringLiteral(".") : file.Path.first(qMax(qsizetype(1), slash));
                entry.Name = name;
            }
            if (setup.ByteColumns)
                kept = std::move(bytes); // its lines are the copy's
            result.CopyPath = entry.File.Path();
            result.ReadInPlace = true;
            prepared.HeldOf.insert(resultIndex, qsizetype(prepared.Held.size()));
            prepared.Held.push_back(std::move(entry));
            return true;
        }
        held = THeldFile();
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
            prepared.Memory.push_back(std::move(inMemory));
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
    prepared.OnDisk.append(copy.Path);
    return true;
}

// Held files that lie in one folder go to the validator by their bare names,
// the validator started inside that folder: it opens a name there at less
// cost than a handle's name. Only the folder most of them lie in is taken,
// and only when no entry of it changed in the last moments (else a change
// during the run could leave its times as they were) and each name is the
// held file itself. Answers the folder, or nothing.
std::unique_ptr<THeldFolder> NameHeldFiles(
    const TCheckSetup &setup, TPrepared &prepared, const QList<qsizetype> &copied, QList<TFileResult> &results)
{
    // The validator and its schema must be the same files from inside another folder.
    if (!QDir::isAbsolutePath(setup.ValidatorPath) || !QDir::isAbsolutePath(setup.SchemaPath))
        return nullptr;
    QHash<QString, int> counts;
    const QString *folderPath = nullptr;
    int most = 0;
    for (const TPrepared::THeld &held : prepared.Held) {
        if (held.Name.isEmpty())
            continue;
        const int count = ++counts[held.Folder];
        if (count > most) {
            most = count;
            folderPath = &held.Folder;
        }
    }
    if (!folderPath)
        return nullptr;
    auto folder = std::make_unique<THeldFolder>(*folderPath);
    if (!folder->Ok() || ChangedRecently(folder->As().ModifiedNs, folder->As().ChangedNs, NowNs()))
        return nullptr;
    for (const qsizetype index : copied) {
        const qsizetype heldIndex = prepared.HeldOf.value(index, -1);
        if (heldIndex < 0)
            continue;
        TPrepared::THeld &held = prepared.Held[size_t(heldIndex)];
        if (!held.Name.isEmpty() && held.Folder == *folderPath && folder->Names(held.Name, held.As)) {
            held.Named = true;
            results[index].CopyPath = QString::fromLatin1(held.Name);
        }
    }
    return folder;
}

// Whether what the validator said about a held file stands for its copy: the
// file did not change meanwhile; where it went by name, that name still leads
// to it (for all names at once: no entry of the folder changed; a name cannot
// leave a file and come back to it without moving the file's change time);
// and its bytes are the copy's, or differ by the last line break only and the
// document was read to its end without a word of the parser (which alone
// sees what follows the root element).
bool HeldVerdictStands(const TPrepared &prepared, qsizetype held, const TFileResult &result, const THeldFolder *folder,
    bool folderUnchanged)
{
    const TPrepared::THeld &file = prepared.Held.at(size_t(held));
    if (!file.File.Unchanged(file.As))
        return false;
    if (file.Named && !folderUnchanged && !(folder && folder->Names(file.Name, file.As)))
        return false;
    if (file.Fit == TOriginalFit::Exact)
        return true;
    if (!result.Validated)
        return false;
    for (const TValidatorMessage &message : result.Report.Document) {
        if (!message.Detail.isEmpty())
            return false;
    }
    return true;
}

TFileOutcome RunAlone(const TCheckSetup &setup, const QString &copyPath, const QList<int> &handles, int workingFolder,
    const TCancelFlag &cancel)
{
    TFileOutcome outcome;
    TRunOptions options;
    options.Cancel = &cancel;
    options.WorkingFolder = workingFolder;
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
    const TCheckSetup &setup, const QList<TInputFile> &files, int firstIndex, const TCancelFlag &cancel, bool mayHold)
{
    QList<TFileResult> results(files.size());
    QList<QByteArray> kept(files.size());
    QStringList copies;
    QList<qsizetype> copied; // which result each copy belongs to
    // Copies in memory and held files go with their handles, copies on disk
    // with the remover, when this function ends, however it ends.
    TPrepared prepared;
    struct TRemover
    {
        QStringList &Copies;
        ~TRemover()
        {
            for (const QString &copy : Copies)
                RemoveTemporaryCopy(copy);
        }
    } remover { prepared.OnDisk };

    // The run's copies are named after the moment it starts; each file's own counter keeps them apart.
    const QString copyName = TimestampedName(QStringLiteral(".XMLRES"));
    for (qsizetype i = 0; i < files.size() && !cancel.Cancelled(); ++i) {
        try {
            if (PrepareCopy(
                    setup, files.at(i), copyName, firstIndex + int(i), results[i], prepared, kept[i], i, mayHold)) {
                copies.append(results.at(i).CopyPath);
                copied.append(i);
            }
        } catch (const std::bad_alloc &) {
            results[i].State = TFileState::Failed;
            results[i].Message = QStringLiteral("Nicht genügend Arbeitsspeicher.");
        }
    }
    if (cancel.Cancelled())
        return {};
    const std::unique_ptr<THeldFolder> folder = NameHeldFiles(setup, prepared, copied, results);
    const int workingFolder = folder ? folder->Handle() : -1;
    if (folder) {
        for (qsizetype c = 0; c < copied.size(); ++c)
            copies[c] = results.at(copied.at(c)).CopyPath;
    }

    // The handles each validator gets: those of the copies in memory and of the held files.
    const QList<int> handles = prepared.Handles();
    QList<TFileOutcome> outcomes;
    if (copies.size() == 1) {
        outcomes.append(RunAlone(setup, copies.first(), handles, workingFolder, cancel));
    } else if (copies.size() > 1) {
        QList<QByteArray> output;
        QList<QByteArray> errors;
        TChildStatus status;
        TRunOptions options;
        options.Cancel = &cancel;
        options.Limits = setup.Limits;
        options.Inherited = handles;
        options.WorkingFolder = workingFolder;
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
                outcomes.append(RunAlone(setup, copy, handles, workingFolder, cancel));
        }
    }
    if (cancel.Cancelled())
        return {};
    const bool folderUnchanged = !folder || folder->Unchanged();
    QList<qsizetype> again; // held files whose verdict does not stand: checked from a copy
    for (qsizetype c = 0; c < copied.size(); ++c) {
        const qsizetype index = copied.at(c);
        TFileResult &result = results[index];
        SetOutcome(result, std::move(outcomes[c]), setup.TimeLimitSeconds);
        const qsizetype held = prepared.HeldOf.value(index, -1);
        if (held >= 0 && result.State != TFileState::TimeLimit
            && !HeldVerdictStands(prepared, held, result, folder.get(), folderUnchanged)) {
            again.append(index);
            continue;
        }
        if (setup.ByteColumns) {
            for (const TValidatorMessage &message : std::as_const(result.Report.Document))
                result.ByteColumns.append(ByteColumn(kept.at(index), message.Line, message.Column));
        }
    }
    if (!again.isEmpty()) {
        QList<TInputFile> copiedFiles;
        for (const qsizetype index : std::as_const(again))
            copiedFiles.append(files.at(index));
        const QList<TFileResult> checked = CheckBatchWith(setup, copiedFiles, firstIndex, cancel, false);
        if (checked.isEmpty())
            return {}; // cancelled
        for (qsizetype k = 0; k < again.size(); ++k)
            results[again.at(k)] = checked.at(k);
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
    return CheckBatchWith(batchSetup, files, firstIndex, cancel, true);
}

namespace {

// Handles besides the runs' files: standard streams, capture files, the folder, the libraries' own.
constexpr qint64 KeptHandles = 64;

} // namespace

int FilesPerRun(int jobs, qint64 openFileLimit, int maxFiles)
{
    const qint64 perRun = (openFileLimit - KeptHandles) / (2 * qint64(qMax(1, jobs)));
    return int(qBound(qint64(1), perRun, qint64(qMax(1, maxFiles))));
}

qint64 HandlesAtOnce(qsizetype files, int jobs, int filesPerRun, qint64 openFileLimit)
{
    const qint64 atWork = qMin(qint64(files), qint64(qMax(1, jobs)) * filesPerRun);
    return qMin(openFileLimit, KeptHandles + 2 * atWork);
}

QList<int> PlanBatches(const QList<TInputFile> &files, int jobs, int maxFiles, qint64 maxBytes, qint64 firstBytes)
{
    QList<int> starts;
    const qsizetype count = files.size();
    jobs = qMax(1, jobs);
    // Up to `runs` runs (-1: as many as it takes) of up to `perRun` files and
    // `runBytes` bytes (a first file beyond them alone) from `start` on; answers where they stop.
    auto plan = [&](qsizetype start, qsizetype end, qsizetype perRun, qint64 runBytes, int runs) {
        while (start < end && runs-- != 0) {
            starts.append(int(start));
            qint64 bytes = files.at(start).Size;
            qsizetype next = start + 1;
            while (next < end && next - start < perRun && bytes + files.at(next).Size <= runBytes
                && files.at(next).SchemaPath == files.at(start).SchemaPath) {
                bytes += files.at(next).Size;
                ++next;
            }
            start = next;
        }
        return start;
    };
    // As many runs as `maxFiles` asks for, rounded up to a multiple of the
    // jobs, all about the same size: every job ends about the same time.
    const auto share = [&](qsizetype files) {
        const qsizetype limit = qMax(1, maxFiles);
        const qsizetype runs = ((files + limit - 1) / limit + jobs - 1) / jobs * jobs;
        return qBound(qsizetype(1), (files + runs - 1) / qMax(qsizetype(1), runs), limit);
    };
    // Where a job's share of the bytes is small, its first run is read in a
    // moment anyway: splitting it would only cost another start of the validator.
    qint64 total = 0;
    for (const TInputFile &file : files)
        total += file.Size;
    const qsizetype afterFirst
        = total / jobs > 2 * firstBytes ? plan(0, count, share(count), qMin(firstBytes, maxBytes), jobs) : 0;
    plan(afterFirst, count, share(count - afterFirst), maxBytes, -1);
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
