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

// One file named on the command line, directly or through a folder.
struct TInputFile
{
    QString Path; // in the program's form of names (filenames.h)
    QString Shown; // the name the output gives it, when not its path: "-" for standard input
    QString Error; // set when the name is neither a file nor a readable folder
    qint64 Size = 0;
    QString SchemaPath; // the schema for this file; empty: the run's schema
};

// The files named by `arguments`, in their order: a folder stands for its
// *.xml files (extension in any letter case) in the catalogue's order, with
// `recursive` followed by its subfolders in the same order. Names are read
// as the system gives them, valid UTF-8 or not. `notes` gets a German line
// for every folder skipped because a link leads back into one already
// searched, and for every folder without XML files.
QList<TInputFile> ExpandArguments(const QStringList &arguments, bool recursive, QStringList &notes);

// Schema: the validator could not use the schema, so the file was not really
// checked. Failed: the validator ran but gave no verdict (it crashed, was
// stopped, or its copy could not be written). TimeLimit: the validator ran
// beyond the time limit and was ended, so the file was not checked.
enum class TFileState { Conforming, Findings, Rejected, Unreadable, Schema, Failed, TimeLimit };

// What checking one file gave.
struct TFileResult
{
    QString Path;
    QString Shown; // see TInputFile
    TFileState State = TFileState::Unreadable;
    QString Message; // why a file was rejected, could not be read, or could not be copied
    QString Reason; // for a rejected file: what in it made the rule reject it
    bool Validated = false; // the validator ran on its copy
    QString CopyPath; // the copy's path, as the validator's lines name it
    bool ReadInPlace = false; // the validator read the file itself, held open, for its bytes were the copy's
    QString SchemaPath; // the schema it was checked against
    TChildStatus Status;
    TCheckReport Report; // what the validator said about it
    QList<qint64> ByteColumns; // with byte columns asked for: each of Report.Document's columns in bytes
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

struct TCheckSetup
{
    QString ValidatorPath;
    QString SchemaPath;
    QString CopyFolder; // with a trailing "/": where the copies are written
    QString CatalogFiles; // the XML catalogs the validator resolves addresses through
    int TimeLimitSeconds = 0; // per file; 0: none
    bool ByteColumns = false; // give each finding's column in bytes too (TFileResult::ByteColumns)
    TCaptureLimits Limits;
};

// Checks `files` (none with an Error) as the window would, one copy each,
// all copies in one validator run. A file whose bytes are already its copy's
// (but for a last line break) is handed to the validator itself, held open;
// its verdict stands only if the file did not change meanwhile and, where a
// line break was left out, the parser said nothing about the document: else
// it is checked again from a copy. A file changed in the last few seconds is
// always copied. A run that cannot be split with certainty is repeated file
// by file, and so is a run that goes beyond the time limit (a file's own run
// gets the whole limit). `firstIndex` makes the copies' names unique among
// batches. Every copy is removed before it returns. A cancel gives
// an empty list.
QList<TFileResult> CheckBatch(
    const TCheckSetup &setup, const QList<TInputFile> &files, int firstIndex, const TCancelFlag &cancel);

// How many files one run may hold at most, with `jobs` runs at once and
// `openFileLimit` files open at most: each file of a run is held open (its
// copy or the file itself), and a run's files that are checked again from
// copies add as many; some handles stay for the rest. At least 1, at most
// `maxFiles`.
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
// index of each run. A batch never mixes files of different schemas.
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
