#pragma once

#include "checkrules.h"
#include "childprocess.h"
#include "validatoroutput.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// The checker's exit statuses.
constexpr int ExitConform = 0;
constexpr int ExitFindings = 1;
constexpr int ExitUsage = 2;
constexpr int ExitInterrupted = 130;

// Files per validator run at most, and bytes of copies beyond a run's first file.
constexpr int MaxBatchFiles = 2000;
constexpr qint64 MaxBatchBytes = qint64(64) * 1024 * 1024;
// Bytes beyond the first file in each job's first run: its validator starts
// at once, while the next run's files are read. Runs of small files stay whole.
constexpr qint64 FirstRunBytes = qint64(4) * 1024 * 1024;

// One file named on the command line, directly or through a folder.
struct TInputFile
{
    TInputFile() = default;
    TInputFile(QString path, QString shown, QString error, qint64 size)
        : Path(std::move(path))
        , Shown(std::move(shown))
        , Error(std::move(error))
        , Size(size)
    {
    }

    QString Path; // in the program's form of names (filenames.h)
    QString Shown; // the name the output gives it, when not its path: "-" for standard input
    QString Error; // set when the name is neither a file nor a readable folder
    qint64 Size = 0;
    // Read: the file's bytes are Bytes, read already (standard input), and
    // Path is not opened.
    bool Read = false;
    QByteArray Bytes;
};

// The files named by `arguments`, in their order: a folder stands for its
// *.xml files (extension in any letter case) in the catalogue's order, with
// `recursive` followed by its subfolders in the same order. Names are read
// as the system gives them, valid UTF-8 or not. `notes` gets a German line
// for every folder skipped because a link leads back into one already
// searched, and for every folder without XML files.
QList<TInputFile> ExpandArguments(const QStringList &arguments, bool recursive, QStringList &notes);

// Schema: the validator could not use the schema, so the file was not really
// checked. NoSchema: no schema declares the file's root element, so it has
// none to be checked against. Failed: the validator ran but gave no verdict
// (it crashed, was stopped, or its copy could not be written). TimeLimit: the
// validator ran beyond the time limit and was ended, so the file was not checked.
enum class TFileState { Conforming, Findings, Rejected, Unreadable, Schema, NoSchema, Failed, TimeLimit };

// What checking one file gave.
struct TFileResult
{
    QString Path;
    QString Shown; // see TInputFile
    TFileState State = TFileState::Unreadable;
    QString Message; // why a file was rejected, could not be read, or could not be copied
    QString Reason; // for a rejected file: what in it made the rule reject it
    // For a file rejected as no UTF-8: where its first such byte stands (the
    // column in characters, and in bytes where asked for); 0 where not known.
    qint64 RejectedLine = 0;
    qint64 RejectedColumn = 0;
    bool Validated = false; // the validator ran on its copy
    QString CopyPath; // the copy's name for this check, as the validator's lines name it
    QString SchemaPath; // the schema it was checked against
    bool ChosenByRoot = false; // its root element chose SchemaPath
    QStringList OtherSchemas; // the other schemas its root element chose, in catalogue order
    TChildStatus Status;
    TCheckReport Report; // what the validator said about it
    QList<qint64> ByteColumns; // with byte columns asked for: each of Report.Document's columns in bytes
    // With digests asked for: the size and SHA-256 (hexadecimal) of the bytes read and judged.
    qint64 Size = -1;
    QByteArray Sha256;
};

// The name the output gives the file: its path, or what stands for it.
inline const QString &ShownPath(const TFileResult &result)
{
    return result.Shown.isEmpty() ? result.Path : result.Shown;
}

// The German message for a file whose check ran beyond `seconds`.
QString TimeLimitMessage(int seconds);

// The lines the window lists for a validated file after its note.
QList<TCheckLine> ResultLines(const TFileResult &result, const QString &validatorPath);

// The lasting note of a file whose root element chose other schemas too:
// "Nach dem Wurzelelement gewählt; passt auch zu: A, B"; empty without such schemas.
QString OtherSchemasNote(const TFileResult &result);

struct TCheckSetup
{
    QString ValidatorPath;
    QString SchemaPath; // the run's schema, or where SchemaFor finds none to choose
    // Where set: the schemas the root element of an accepted `document`
    // chooses, in the order they are tried (left empty where the root element
    // cannot be read: SchemaPath then), or false with the German reason why
    // no schema can be chosen. Called from the checking threads at once.
    std::function<bool(QByteArrayView document, QStringList &schemas, QString &message)> SchemaFor;
    QString CopyFolder; // with a trailing "/": where the copies are written
    QString CatalogFiles; // the XML catalogs the validator resolves addresses through
    int TimeLimitSeconds = 0; // per file; 0: none
    bool ByteColumns = false; // give each finding's column in bytes too (TFileResult::ByteColumns)
    bool Digests = false; // give each file's size and SHA-256 (TFileResult::Size, Sha256)
    TCaptureLimits Limits;
};

// Checks `files` (none with an Error) as the window would: each file is
// opened and read once, judged by the loading rules, and its bytes go to a
// copy (sealed in memory where the system allows) under a name that only
// this batch knows, so that no lab file can write a line that passes for
// another file's message, nor change what is judged. The copies of one
// schema go to one validator run; a run that cannot be split with certainty
// is repeated file by file, and so is a run that goes beyond the time limit
// (a file's own run gets the whole limit). A file whose root element chose
// several schemas is checked against the next while the one before did not
// call it valid; where none does, its result is that of the first. Every
// copy is removed before it returns. A cancel gives an empty list.
QList<TFileResult> CheckBatch(const TCheckSetup &setup, const QList<TInputFile> &files, const TCancelFlag &cancel);

// How many jobs (validator runs at once, each in a thread of its own) of
// the `jobs` wanted fit within `openFileLimit` open files, each with one copy
// at least; 0 when not even one does.
int JobsThatFit(int jobs, qint64 openFileLimit);
// How many open files `jobs` jobs need at least.
qint64 HandlesNeeded(int jobs);
// How many files one run may hold at most, with `jobs` runs at once and
// `openFileLimit` files open at most: each file of a run holds its copy open
// while the run lasts, and each job and the program need some handles of
// their own. At least 1, at most `maxFiles`.
int FilesPerRun(int jobs, qint64 openFileLimit, int maxFiles);
// How many handles the checker holds at most while it checks `files` files,
// `jobs` runs of up to `filesPerRun` files at a time (see FilesPerRun).
qint64 HandlesAtOnce(qsizetype files, int jobs, int filesPerRun, qint64 openFileLimit);

// Splits `files` into runs: `jobs` runs when they are few, more when they
// are many, so that no run holds more than `maxFiles` files or `maxBytes`
// bytes (a larger file runs alone). Where each job's share holds
// more than twice `firstBytes`, the first `jobs` runs hold no more than
// `firstBytes` (or their one file): their validators start after little
// reading, and the next runs are read while they work. Answers the start
// index of each run.
QList<int> PlanBatches(const QList<TInputFile> &files, int jobs, int maxFiles, qint64 maxBytes, qint64 firstBytes);

// Runs the checks in `jobs` threads. Each thread checks one batch at a time
// and waits for its validator before it takes the next, so it outlives every
// child it started. Results arrive on the thread that made the object, in
// any order, through `onResults`; `onFinished` follows the last of them.
class TParallelChecker : public QObject
{
    Q_OBJECT

public:
    TParallelChecker(const TCheckSetup &setup, QList<TInputFile> files, const QList<int> &batchStarts, int jobs,
        QObject *parent = nullptr);
    ~TParallelChecker() override;

    std::function<void(int firstIndex, const QList<TFileResult> &results)> OnResults;
    std::function<void()> OnFinished;

    void Start();
    // Stops every running validator; the threads end once their copies are removed.
    void Cancel() { FCancel.Cancel(); }
    bool Cancelled() const { return FCancel.Cancelled(); }

private:
    void Work();
    void ThreadDone();

    TCheckSetup FSetup;
    QList<TInputFile> FFiles;
    QList<int> FBatchStarts;
    int FJobs = 1;
    TCancelFlag FCancel;
    std::atomic<int> FNextBatch { 0 };
    QList<QThread *> FThreads;
    int FRunning = 0;
};
