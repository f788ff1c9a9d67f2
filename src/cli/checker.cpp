#include "checker.h"

#include "batch.h"
#include "checkreport.h"
#include "displaytext.h"
#include "drops.h"
#include "filemessages.h"
#include "filenames.h"
#include "folderlisting.h"
#include "labdocument.h"
#include "regularfile.h"
#include "schemacatalogue.h"
#include "schemasets.h"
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
        files.append({ folder, QString(), FolderError(folder), 0 });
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
        files.append({ folder, QString(), FolderError(folder), 0 });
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
        files.append({ path, QString(), entry.Dangling ? DanglingLinkMessage(path) : QString(), entry.Size });
    }
    if (!recursive)
        return;
    SortFileNames(folders);
    for (const QString &name : std::as_const(folders))
        ExpandFolder(JoinPath(folder, name), recursive, visited, files, notes);
}

// Whether a folder below `folder` holds an XML file: where the user named a
// folder without -r and it has none of its own, that is what -r is for.
bool XmlFileBelow(const QString &folder, QSet<QPair<quint64, quint64>> &visited)
{
    const TPathInfo info = LookAtPath(folder);
    if (info.Kind != TPathKind::Folder || visited.contains({ info.Device, info.Inode }))
        return false;
    visited.insert({ info.Device, info.Inode });
    QList<TFolderEntry> entries;
    int error = 0;
    if (!ListFolder(folder, entries, error))
        return false;
    for (const TFolderEntry &entry : std::as_const(entries)) {
        if (!entry.Folder && HasXmlExtension(entry.Name))
            return true;
    }
    for (const TFolderEntry &entry : std::as_const(entries)) {
        if (entry.Folder && XmlFileBelow(JoinPath(folder, entry.Name), visited))
            return true;
    }
    return false;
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
            QSet<QPair<quint64, quint64>> below;
            if (files.size() == before && !recursive && XmlFileBelow(argument, below))
                notes.append(QStringLiteral("Im Ordner %1 gibt es keine XML-Dateien, aber in seinen Unterordnern: "
                                            "prüfen Sie sie mit -r (--rekursiv).")
                                 .arg(QDir::toNativeSeparators(argument)));
            else if (files.size() == before)
                notes.append(
                    QStringLiteral("Im Ordner %1 gibt es keine XML-Dateien.").arg(QDir::toNativeSeparators(argument)));
            break;
        }
        case TPathKind::File:
            files.append({ argument, QString(), QString(), info.Size });
            break;
        case TPathKind::DanglingLink:
            files.append({ argument, QString(), DanglingLinkMessage(argument), 0 });
            break;
        case TPathKind::Missing:
            files.append({ argument, QString(),
                QStringLiteral("Datei oder Ordner %1 ist nicht vorhanden.").arg(QDir::toNativeSeparators(argument)),
                0 });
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

QString OtherSchemasNote(const TFileResult &result)
{
    if (result.OtherSchemas.isEmpty())
        return QString();
    QStringList shown;
    for (const QString &schema : result.OtherSchemas)
        shown.append(QDir::toNativeSeparators(DistinctFileName(schema)));
    return QStringLiteral("Nach dem Wurzelelement gewählt; ") + AlsoMatchingNote(shown);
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
        outcome.Status, outcome.OutputLines, std::move(outcome.ErrorLines), FileNameBytes(result.CopyPath));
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

// What the validators of a batch read: each file's copy, sealed in memory
// under a name of Names, or on disk under a random name where the system has
// no such copies. Copies in memory go with their handles, copies on disk
// with this object, however the batch ends.
struct TCopies
{
    explicit TCopies(const QString &folder)
        : Names(folder)
    {
    }
    ~TCopies()
    {
        for (const QString &copy : OnDisk)
            RemoveTemporaryCopy(copy);
    }
    TCopies(const TCopies &) = delete;
    TCopies &operator=(const TCopies &) = delete;

    THandleNames Names;
    std::vector<TMemoryCopy> Memory;
    QStringList OnDisk;

    QList<int> Handles() const
    {
        QList<int> handles;
        handles.reserve(qsizetype(Memory.size()));
        for (const TMemoryCopy &copy : Memory)
            handles.append(copy.Handle());
        return handles;
    }
};

// Reads the file once and writes the copy of the bytes read, by the
// window's rules: what the validator judges is what was read, whatever
// happens to the file meanwhile. Without a schema of the run's, the
// document's root element chooses the schemas to try, in `candidates`. False
// when the file is done with (rejected, unreadable, no schema for it, or no
// copy could be made).
bool PrepareCopy(const TCheckSetup &setup, const TInputFile &file, TFileResult &result, TCopies &copies,
    QByteArray &kept, QStringList &candidates)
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
    if (file.Read) {
        bytes = file.Bytes;
    } else {
        QString message;
        if (!ReadRegularFile(file.Path, bytes, &message)) {
            result.State = TFileState::Unreadable;
            result.Message = message;
            return false;
        }
    }
    if (setup.Digests) {
        result.Size = bytes.size();
        result.Sha256 = Sha256Hex(bytes);
    }
    const TLabCheck check = CheckLabFile(bytes);
    if (check.verdict != TLabVerdict::Accepted) {
        result.State = TFileState::Rejected;
        result.Message = LabVerdictMessage(check.verdict);
        result.Reason = LabRejectionReason(bytes, check);
        if (RejectedBytePosition(bytes, check, result.RejectedLine, result.RejectedColumn) && setup.ByteColumns) {
            qsizetype lineStart = check.invalidOffset;
            while (lineStart > 0 && bytes.at(lineStart - 1) != '\n' && bytes.at(lineStart - 1) != '\r')
                --lineStart;
            result.RejectedColumn = check.invalidOffset - lineStart + 1;
        }
        return false;
    }
    if (setup.SchemaFor) {
        QString message;
        if (!setup.SchemaFor(bytes, candidates, message)) {
            result.State = TFileState::NoSchema;
            result.Message = message;
            result.SchemaPath.clear();
            return false;
        }
        if (!candidates.isEmpty()) {
            result.SchemaPath = candidates.first();
            result.ChosenByRoot = true;
        }
    }
    // The bytes the validator reads are those just judged: a copy no writer can reach.
    QByteArray made;
    QByteArrayView copyBytes = CopyBytesInPlace(bytes, check.textStart);
    if (copyBytes.isNull()) {
        TXmlLines lines;
        lines.SetAcceptedText(std::exchange(bytes, QByteArray()), check.textStart);
        made = CopyBytes(lines);
        copyBytes = made;
    }
    if (setup.ByteColumns)
        kept = copyBytes.toByteArray(); // what the validator's positions count in
    if (copies.Names.Ok()) {
        TMemoryCopy inMemory(copyBytes);
        if (inMemory.Ok()) {
            result.CopyPath = copies.Names.Path(inMemory.Handle());
            copies.Memory.push_back(std::move(inMemory));
            return true;
        }
    }
    const TTempCopy copy
        = WriteTemporaryCopy(setup.CopyFolder, RandomCopyName(QStringLiteral(".xml")), copyBytes.toByteArray());
    if (!copy.Ok) {
        result.State = TFileState::Failed;
        result.Message = CannotCreateFileMessage(copy.Path, copy.Error);
        return false;
    }
    result.CopyPath = copy.Path;
    copies.OnDisk.append(copy.Path);
    return true;
}

// How each validator of a batch runs: with the copies' handles, the
// catalogs, and a file's time limit (a shared run beyond it is repeated file
// by file, each with the whole limit).
TRunOptions ValidatorOptions(const TCheckSetup &setup, const QList<int> &handles, const TCancelFlag &cancel)
{
    TRunOptions options;
    options.Cancel = &cancel;
    options.Limits = setup.Limits;
    options.Inherited = handles;
    options.CatalogFiles = setup.CatalogFiles;
    options.TimeLimitMs = qint64(setup.TimeLimitSeconds) * 1000;
    options.BlockBuffered = true;
    return options;
}

TFileOutcome RunAlone(const TCheckSetup &setup, const QString &schemaPath, const QString &copyPath,
    const QList<int> &handles, const TCancelFlag &cancel)
{
    TFileOutcome outcome;
    RunAndCapture(setup.ValidatorPath, ValidatorArguments(schemaPath, copyPath), outcome.OutputLines,
        outcome.ErrorLines, &outcome.Status, ValidatorOptions(setup, handles, cancel));
    return outcome;
}

// Checks the copies of `members` (indices into `results`), all of one
// schema, in one validator run, and gives each file its outcome. Where the
// run cannot be split with certainty, or the validator called a file
// invalid without a word about it (then the lines before the first file's
// message may be that file's and not the schema's), the files are checked
// one by one. False after a cancel.
bool CheckGroup(const TCheckSetup &setup, const QString &schemaPath, const QList<qsizetype> &members,
    QList<TFileResult> &results, const QList<int> &handles, const TCancelFlag &cancel)
{
    QStringList copies;
    for (const qsizetype index : members)
        copies.append(results.at(index).CopyPath);
    if (copies.size() > 1) {
        QList<QByteArray> output;
        QList<QByteArray> errors;
        TChildStatus status;
        RunAndCapture(setup.ValidatorPath, BatchValidatorArguments(schemaPath, copies), output, errors, &status,
            ValidatorOptions(setup, handles, cancel));
        if (cancel.Cancelled())
            return false;
        QList<TFileOutcome> outcomes;
        if (SplitBatchOutput(copies, status, output, errors, outcomes)) {
            QList<TFileResult> split;
            bool certain = true;
            for (qsizetype c = 0; c < members.size() && certain; ++c) {
                TFileResult result = results.at(members.at(c));
                SetOutcome(result, std::move(outcomes[c]), setup.TimeLimitSeconds);
                certain = !result.Report.Unexplained;
                split.append(std::move(result));
            }
            if (certain) {
                for (qsizetype c = 0; c < members.size(); ++c)
                    results[members.at(c)] = std::move(split[c]);
                return true;
            }
        }
    }
    for (const qsizetype index : members) {
        TFileOutcome outcome = RunAlone(setup, schemaPath, results.at(index).CopyPath, handles, cancel);
        if (cancel.Cancelled())
            return false;
        SetOutcome(results[index], std::move(outcome), setup.TimeLimitSeconds);
    }
    return true;
}

// The files of each schema, in the order the schemas first come.
struct TSchemaGroups
{
    QStringList Schemas;
    QList<QList<qsizetype>> Members;

    void Add(const QString &schema, qsizetype file)
    {
        const qsizetype group = Schemas.indexOf(schema);
        if (group >= 0) {
            Members[group].append(file);
        } else {
            Schemas.append(schema);
            Members.append(QList<qsizetype> { file });
        }
    }
};

bool CheckGroups(const TCheckSetup &setup, const TSchemaGroups &groups, QList<TFileResult> &results,
    const QList<int> &handles, const TCancelFlag &cancel)
{
    for (qsizetype g = 0; g < groups.Schemas.size(); ++g) {
        if (!CheckGroup(setup, groups.Schemas.at(g), groups.Members.at(g), results, handles, cancel))
            return false;
    }
    return true;
}

// Whether a file checked against one of its root element's schemas goes on
// to the next: only a verdict against it, or a schema the validator could
// not use, leaves the next one to decide; a run without a verdict ends the
// trial, its file not checked.
bool TryNext(const TFileResult &result)
{
    return result.State == TFileState::Findings || result.State == TFileState::Schema;
}

} // namespace

QList<TFileResult> CheckBatch(const TCheckSetup &setup, const QList<TInputFile> &files, const TCancelFlag &cancel)
{
    QList<TFileResult> results(files.size());
    QList<QByteArray> kept(files.size());
    QList<QStringList> candidates(files.size());
    TCopies copies(setup.CopyFolder);
    TSchemaGroups groups;
    for (qsizetype i = 0; i < files.size() && !cancel.Cancelled(); ++i) {
        try {
            if (!PrepareCopy(setup, files.at(i), results[i], copies, kept[i], candidates[i]))
                continue;
        } catch (const std::bad_alloc &) {
            results[i].State = TFileState::Failed;
            results[i].Message = QStringLiteral("Nicht genügend Arbeitsspeicher.");
            continue;
        }
        groups.Add(results.at(i).SchemaPath, i);
    }
    if (cancel.Cancelled())
        return {};

    // Each validator gets the handles of the copies in memory.
    const QList<int> handles = copies.Handles();
    if (!CheckGroups(setup, groups, results, handles, cancel))
        return {};

    // Files whose root element chose several schemas: the next one checks the
    // same copy while none has called the file valid. The first result stays
    // for a file that none calls valid.
    QList<TFileResult> first(files.size());
    QList<qsizetype> tried(files.size(), 0);
    for (;;) {
        TSchemaGroups next;
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (tried.at(i) + 1 >= candidates.at(i).size() || !TryNext(results.at(i)))
                continue;
            if (tried.at(i) == 0)
                first[i] = results.at(i);
            ++tried[i];
            TFileResult again;
            again.Path = results.at(i).Path;
            again.Shown = results.at(i).Shown;
            again.CopyPath = results.at(i).CopyPath;
            again.ChosenByRoot = true;
            again.SchemaPath = candidates.at(i).at(tried.at(i));
            results[i] = std::move(again);
            next.Add(results.at(i).SchemaPath, i);
        }
        if (next.Schemas.isEmpty())
            break;
        if (!CheckGroups(setup, next, results, handles, cancel))
            return {};
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (candidates.at(i).size() < 2)
            continue;
        if (tried.at(i) > 0 && TryNext(results.at(i)))
            results[i] = std::move(first[i]);
        for (const QString &schema : std::as_const(candidates.at(i))) {
            if (schema != results.at(i).SchemaPath)
                results[i].OtherSchemas.append(schema);
        }
    }
    if (setup.ByteColumns) {
        for (qsizetype i = 0; i < results.size(); ++i) {
            TFileResult &result = results[i];
            for (const TValidatorMessage &message : std::as_const(result.Report.Document))
                result.ByteColumns.append(ByteColumn(kept.at(i), message.Line, message.Column));
        }
    }
    return results;
}

namespace {

// Handles besides the jobs: standard streams, the folder's lock, the main
// thread's event loop, the libraries' own; with room to spare (17 were seen).
constexpr qint64 KeptHandles = 24;
// Handles of each job besides its copies: the file it reads, its thread's
// event loop, the validator's start and capture files; with room to spare
// (10 were seen).
constexpr qint64 JobHandles = 16;

} // namespace

int JobsThatFit(int jobs, qint64 openFileLimit)
{
    for (int fit = qMax(1, jobs); fit > 0; --fit) {
        if (KeptHandles + fit * (JobHandles + 1) <= openFileLimit)
            return fit;
    }
    return 0;
}

qint64 HandlesNeeded(int jobs)
{
    return KeptHandles + qint64(qMax(1, jobs)) * (JobHandles + 1);
}

int FilesPerRun(int jobs, qint64 openFileLimit, int maxFiles)
{
    const qint64 perRun = (openFileLimit - KeptHandles) / qint64(qMax(1, jobs)) - JobHandles;
    return int(qBound(qint64(1), perRun, qint64(qMax(1, maxFiles))));
}

qint64 HandlesAtOnce(qsizetype files, int jobs, int filesPerRun, qint64 openFileLimit)
{
    jobs = qMax(1, jobs);
    const qint64 atWork = qMin(qint64(files), qint64(jobs) * filesPerRun);
    return qMin(openFileLimit, KeptHandles + jobs * JobHandles + atWork);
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
            while (next < end && next - start < perRun && bytes + files.at(next).Size <= runBytes) {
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
        QList<TFileResult> results = CheckBatch(FSetup, FFiles.mid(first, end - first), FCancel);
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
