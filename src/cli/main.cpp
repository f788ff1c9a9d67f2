// dududozid-check: checks any number of lab files with the window's rules,
// from a shell, a script or a build pipeline.

#include "checker.h"
#include "checkfolder.h"
#include "displaytext.h"
#include "drops.h"
#include "filemessages.h"
#include "filenames.h"
#include "folderlisting.h"
#include "installationlayout.h"
#include "labdocument.h"
#include "options.h"
#include "output.h"
#include "regularfile.h"
#include "sarif.h"
#include "schemacatalogue.h"
#include "schemasets.h"
#include "tempcopy.h"
#include "tempnames.h"
#include "terminationsignals.h"
#include "version.h"
#include "watch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <numeric>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool StandardErrorIsTerminal()
{
#ifdef Q_OS_UNIX
    return ::isatty(STDERR_FILENO) == 1;
#else
    return false;
#endif
}

// Everything goes out as UTF-8 bytes; the first failed write or flush of
// standard output (a full disk, a closed pipe) is remembered with its cause.
class TOutput
{
public:
    bool Write(FILE *stream, const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return !Broken(stream);
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) != size_t(bytes.size()))
            Fail(stream);
        return !Broken(stream);
    }
    bool Flush(FILE *stream)
    {
        if (std::fflush(stream) != 0 || std::ferror(stream))
            Fail(stream);
        return !Broken(stream);
    }
    bool Broken() const { return FBroken; }
    // The cause, as the system gave it: EPIPE for a reader that went away.
    int Cause() const { return FCause; }

private:
    bool Broken(FILE *stream) const { return stream == stdout && FBroken; }
    void Fail(FILE *stream)
    {
        if (stream != stdout || FBroken)
            return; // what cannot be said on standard error cannot be said anywhere
        FBroken = true;
        FCause = errno != 0 ? errno : EIO;
    }

    bool FBroken = false;
    int FCause = 0;
};

TOutput Out;

void Error(const QString &text)
{
    QString shown = ShownFileName(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Lines of the message stay lines; what a name brings along is escaped.
    QList<QByteArray> lines = shown.toUtf8().split('\n');
    for (QByteArray &line : lines)
        line = TerminalSafe(line);
    Out.Write(stderr, "dududozid-check: " + lines.join('\n') + '\n');
    std::fflush(stderr);
}

// The exit status once everything is written: a failed write of standard
// output ends with 2, with its German cause unless the reader went away (a
// closed pipe wants no message).
int Finish(int status)
{
    Out.Flush(stdout);
    if (!Out.Broken())
        return status;
    if (Out.Cause() != EPIPE)
        Error(QStringLiteral("Schreibfehler: %1").arg(SystemErrorText(Out.Cause())));
    return ExitUsage;
}

// The progress line, on a terminal only; cleared before anything else is written there.
class TProgress
{
public:
    explicit TProgress(int total)
        : FTotal(total)
        , FShown(StandardErrorIsTerminal())
    {
        FClock.start();
    }

    void Update(int done)
    {
        if (!FShown || (done < FTotal && FClock.elapsed() < 100 && FDrawn))
            return;
        FClock.restart();
        FDrawn = true;
        std::fprintf(stderr, "\r\x1b[KGeprüft: %d von %d Dateien", done, FTotal);
        std::fflush(stderr);
    }

    void Clear()
    {
        if (FShown && FDrawn) {
            std::fputs("\r\x1b[K", stderr);
            std::fflush(stderr);
            FDrawn = false;
        }
    }

private:
    int FTotal;
    bool FShown;
    bool FDrawn = false;
    QElapsedTimer FClock;
};

struct TSchemaChoice
{
    QString Path;
    QString Error;
};

// -s: a catalogue entry by its path within the schema folder, its label or a
// file name no other entry bears (letter case ignored), else a path as it
// stands. Without -s: the catalogue's preselection, for the files whose root
// element cannot be read; the others choose by it (SchemaForDocument). The
// window's saved choice is never read: a pipeline's result must not depend on
// what someone last picked in the window.
TSchemaChoice ChooseSchema(const QString &appDir, const TSchemaCatalogue &catalogue, const QString &named)
{
    TSchemaChoice choice;
    if (!named.isEmpty()) {
        const TNamedEntry entry = FindNamedEntry(catalogue, QDir::fromNativeSeparators(named));
        if (entry.Index >= 0) {
            choice.Path = SchemaDirectory(appDir) + catalogue.Files.at(entry.Index);
        } else if (!entry.Matches.isEmpty()) {
            // Any one of them would be a guess.
            QStringList shown;
            for (const QString &match : entry.Matches)
                shown.append(QDir::toNativeSeparators(match));
            choice.Error = QStringLiteral("Den Dateinamen „%1“ tragen mehrere Schemas des Katalogs: %2. Nennen Sie "
                                          "eines mit seinem Pfad im Ordner XSD, etwa -s „%3“%4.")
                               .arg(named, shown.join(QStringLiteral(", ")), shown.first(),
                                   LookAtPath(named).Kind == TPathKind::File
                                       ? QStringLiteral(", oder die Datei im aktuellen Ordner als „.%1%2“")
                                             .arg(QDir::separator())
                                             .arg(named)
                                       : QString());
        } else if (LookAtPath(named).Kind == TPathKind::File) {
            choice.Path = named;
        } else {
            // A mistyped name would otherwise give every file the same findings about the schema.
            choice.Error = QStringLiteral("Das Schema „%1“ steht nicht im Katalog und ist keine Datei. Am nächsten "
                                          "kommen: %2. Alle Schemas zeigt: dududozid-check --schemas")
                               .arg(named, NearestSchemaNames(catalogue.Files, named).join(QStringLiteral(", ")));
        }
        return choice;
    }
    const int index = catalogue.Selected >= 0 ? catalogue.Selected : (catalogue.Files.isEmpty() ? -1 : 0);
    if (index < 0)
        choice.Error = NoSchemaMessage(SchemaDirectory(appDir));
    else
        choice.Path = SchemaDirectory(appDir) + catalogue.Files.at(index);
    return choice;
}

// The schemas a document's root element chooses, in catalogue order; false
// with the reason in `message` when no entry declares it. A document whose
// root element cannot be read gets none: the run's schema checks it and says why.
bool SchemaForDocument(const QString &appDir, const TSchemaCatalogue &catalogue, QByteArrayView document,
    QStringList &schemas, QString &message)
{
    QString ns;
    QString name;
    if (!ReadRootElement(document, ns, name))
        return true;
    const QList<int> candidates = RootCandidates(catalogue.Roots, catalogue.IncludedRoots, ns, name);
    if (candidates.isEmpty()) {
        message = NoRootCandidateMessage(catalogue.Roots, catalogue.IncludedRoots, ns, name);
        return false;
    }
    for (const int index : candidates)
        schemas.append(SchemaDirectory(appDir) + catalogue.Files.at(index));
    return true;
}

// The arguments as the system gave them: a name that is not valid UTF-8
// keeps its bytes (filenames.h).
QStringList RawArguments(const QCoreApplication &app, int argc, char **argv)
{
#ifdef Q_OS_UNIX
    Q_UNUSED(app);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(FileNameFromBytes(QByteArrayView(argv[i])));
    return arguments;
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return app.arguments().mid(1);
#endif
}

// All of standard input; false with the system's text in `error`.
bool ReadStandardInput(QByteArray &bytes, QString &error)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        error = input.errorString();
        return false;
    }
    bytes = input.readAll();
    if (input.error() != QFileDevice::NoError) {
        error = input.errorString();
        return false;
    }
    return true;
}

// The names of a file list (--files-from): one a line (a CR before the line
// break is no part of the name), or each ended by a NUL byte; empty entries
// are skipped. A "-" in the list is the file of that name: only on the
// command line does it stand for standard input. False with a German message
// when the list cannot be read.
bool ReadFileList(const QString &list, bool nullSeparated, QStringList &names, QString &message)
{
    QByteArray bytes;
    if (list == QLatin1String("-")) {
        QString error;
        if (!ReadStandardInput(bytes, error)) {
            message
                = QStringLiteral("Die Namensliste kann nicht von der Standardeingabe gelesen werden. %1").arg(error);
            return false;
        }
    } else {
        // Any file that can be read to its end: a pipe too, as "--files-from <(find ...)" gives one.
        QFile file;
        const int fd = ::open(FileNameBytes(list).constData(), O_RDONLY | O_CLOEXEC);
        struct stat info
        {
        };
        QString error;
        if (fd < 0)
            error = SystemErrorText(errno);
        else if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
            error = QStringLiteral("Das ist ein Ordner.");
        else if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            error = file.errorString();
        if (error.isEmpty()) {
            bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                error = file.errorString();
        } else if (fd >= 0 && !file.isOpen()) {
            ::close(fd);
        }
        if (!error.isEmpty()) {
            message = QStringLiteral("Die Namensliste %1 kann nicht gelesen werden: %2")
                          .arg(QDir::toNativeSeparators(list), error);
            return false;
        }
    }
    const char separator = nullSeparated ? '\0' : '\n';
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf(separator, start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView entry = QByteArrayView(bytes).sliced(start, end - start);
        if (!nullSeparated && entry.endsWith('\r'))
            entry.chop(1);
        if (entry == "-")
            names.append(QStringLiteral("./-"));
        else if (!entry.isEmpty())
            names.append(FileNameFromBytes(entry));
        start = end + 1;
    }
    return true;
}

int ListSchemas(const TSchemaCatalogue &catalogue)
{
    for (const QString &note : catalogue.Notes)
        Error(note);
    // "*": the catalogue's preselection, which files without a readable root element get.
    // Names and texts come from the schema folder: what could steer the terminal
    // is escaped; only the line breaks of a documentation stay lines (a set's
    // entry holds the names of its folder and file).
    QByteArray list;
    for (qsizetype i = 0; i < catalogue.Entries.size(); ++i) {
        QByteArray entry = catalogue.Entries.at(i);
        entry.replace("\r\n", "\n");
        QList<QByteArray> lines = catalogue.Sets.value(i).isEmpty() ? entry.split('\n') : QList<QByteArray> { entry };
        for (QByteArray &line : lines)
            line = TerminalSafe(line);
        list += (i == catalogue.Selected ? "* " : "  ") + TerminalSafe(DistinctFileName(catalogue.Files.at(i)).toUtf8())
            + ": " + lines.join('\n');
        if (!catalogue.Roots.value(i).isEmpty())
            list
                += " [Wurzelelemente: " + TerminalSafe(catalogue.Roots.at(i).join(QStringLiteral(", ")).toUtf8()) + ']';
        list += '\n';
    }
    Out.Write(stdout, list);
    return Finish(ExitConform);
}

// What the schema list calls the schema at `path`: its catalogue entry, or
// the file's name for a schema from outside the catalogue.
QString SchemaLabel(const QString &appDir, const TSchemaCatalogue &catalogue, const QString &path)
{
    const QString folder = SchemaDirectory(appDir);
    const qsizetype index = path.startsWith(folder) ? catalogue.Files.indexOf(path.mid(folder.size())) : -1;
    if (index >= 0 && index < catalogue.Entries.size())
        return OneLine(QString::fromUtf8(catalogue.Entries.at(index)));
    return FileNamePart(path);
}

} // namespace

int main(int argc, char *argv[])
{
    // The checker and its validators hold lab files.
    WriteNoMemoryImages();
    QCoreApplication app(argc, argv);
    // The window's name, so that both find the same settings folder of the user.
    QCoreApplication::setApplicationName(QStringLiteral("dududozid"));
#ifdef Q_OS_UNIX
    // A closed output pipe is a failed write here, not a death that leaves copies behind.
    ::signal(SIGPIPE, SIG_IGN);
#endif

    TCliOptions options;
    QString usageError;
    if (!ParseCliOptions(RawArguments(app, argc, argv), options, usageError)) {
        Error(usageError);
        Out.Write(stderr, UsageText().toUtf8());
        return ExitUsage;
    }
    if (options.Help) {
        Out.Write(stdout, HelpText().toUtf8());
        return Finish(ExitConform);
    }
    if (options.Version) {
        Out.Write(stdout,
            QStringLiteral("dududozid-check (KELB-XML-Dududozid) %1\n")
                .arg(GetFileVersionString(RunningExecutablePath()))
                .toUtf8());
        return Finish(ExitConform);
    }

    // The installation folder is the one the program lies in, as for the window.
    const QString appDir = QCoreApplication::applicationDirPath() + u'/';
    TInstallationProblem problem = CheckInstallationFolder(appDir);
    TSchemaCatalogue catalogue;
    if (problem == TInstallationProblem::None) {
        // With -s only the named schema is read; the whole catalogue is for
        // the list, the choice by root element, and a name it does not hold
        // (the message names the nearest). A label or a bare file name needs
        // the whole catalogue to tell which entry it is; that entry's set is
        // then read alone, as for its path, so that only its notes are told.
        const QString named = QDir::fromNativeSeparators(options.Schema);
        bool read = false;
        if (!options.ListSchemas && !named.isEmpty()) {
            catalogue = ScanNamedSchema(SchemaDirectory(appDir), named, ListFolderNames);
            read = !catalogue.Files.isEmpty()
                || (named.contains(u'/') && LookAtPath(options.Schema).Kind == TPathKind::File);
        }
        if (!read) {
            catalogue = ScanSchemaDirectory(SchemaDirectory(appDir), ListFolderNames);
            if (!catalogue.Error.isEmpty())
                Error(catalogue.Error);
            const bool namedFile = !named.isEmpty() && LookAtPath(options.Schema).Kind == TPathKind::File;
            if (catalogue.Entries.isEmpty() && !namedFile)
                problem = TInstallationProblem::NoSchemas;
            const int found = named.isEmpty() || options.ListSchemas ? -1 : FindNamedEntry(catalogue, named).Index;
            if (found >= 0) {
                const QString file = catalogue.Files.at(found);
                catalogue = ScanNamedSchema(SchemaDirectory(appDir), file, ListFolderNames);
                if (catalogue.Files.isEmpty())
                    problem = TInstallationProblem::NoSchemas; // gone since the first look
                else
                    options.Schema = file;
            } else if (namedFile) {
                catalogue.Notes.clear(); // a file of its own: nothing of the catalogue is used
            }
        }
    }
    if (problem != TInstallationProblem::None) {
        // Why schemas that are there were not offered, before it says there are none.
        for (const QString &note : catalogue.Notes)
            Error(note);
        Error(InstallationMessage(problem, appDir));
        return ExitUsage;
    }
    if (options.ListSchemas)
        return ListSchemas(catalogue);

    for (const QString &note : catalogue.Notes)
        Error(note);
    const TSchemaChoice schema = ChooseSchema(appDir, catalogue, options.Schema);
    if (schema.Path.isEmpty()) {
        Error(schema.Error);
        return ExitUsage;
    }

    QStringList names = options.Paths;
    if (!options.FilesFrom.isEmpty()) {
        QString message;
        if (!ReadFileList(options.FilesFrom, options.NullSeparated, names, message)) {
            Error(message);
            return ExitUsage;
        }
    }

    // Copies of lab files left behind by a run that was killed; then our own private folder.
    const QString tempDirectory = TempDirectory().isEmpty() ? NamedTempDirectory() : TempDirectory();
    RemoveStaleCheckFolders(tempDirectory);
    std::optional<TCheckFolder> folder;
    folder.emplace(tempDirectory);
    if (!folder->Ok()) {
        Error(CannotCreateFileMessage(tempDirectory + TimestampedName(QStringLiteral(".XMLRES")), folder->Error()));
        return ExitUsage;
    }
    if (!folder->InParent())
        RemoveStaleCheckFoldersBeside(tempDirectory);

    if (options.Watch.Enabled) {
        TWatchContext context;
        context.Setup.ValidatorPath = ValidatorPath(appDir);
        context.Setup.SchemaPath = schema.Path;
        context.Setup.CopyFolder = folder->Path();
        if (options.Schema.isEmpty()) {
            context.Setup.SchemaFor
                = [&appDir, &catalogue](QByteArrayView document, QStringList &schemas, QString &message) {
                      return SchemaForDocument(appDir, catalogue, document, schemas, message);
                  };
        }
        context.Setup.CatalogFiles = ValidatorCatalogFiles(appDir);
        context.Setup.TimeLimitSeconds = options.TimeLimitSeconds;
        context.Setup.ByteColumns = options.Format == TOutputFormat::Gnu && options.Columns == TColumnKind::Bytes;
        context.Options = options;
        context.Message = [](const QString &text) { Error(text); };
        context.Write = [](const QByteArray &bytes) { return Out.Write(stdout, bytes) && Out.Flush(stdout); };
        const int status = RunWatch(std::move(context));
        folder.reset();
        return Finish(status);
    }

    // "-" is the lab file on standard input, held in memory while it is checked.
    QStringList notes;
    QList<TInputFile> files;
    for (const QString &name : std::as_const(names)) {
        if (name != QLatin1String("-")) {
            files += ExpandArguments({ name }, options.Recursive, notes);
            continue;
        }
        TInputFile input;
        input.Path = name;
        input.Shown = name;
        QString error;
        if (!ReadStandardInput(input.Bytes, error)) {
            input.Bytes.clear();
            input.Error = QStringLiteral("Die Standardeingabe kann nicht gelesen werden. %1").arg(error);
        } else {
            input.Read = true;
            input.Size = input.Bytes.size();
        }
        files.append(input);
    }
    for (const QString &note : notes)
        Error(note);
    if (files.isEmpty() && !options.EmptyOk) {
        folder.reset();
        Error(QStringLiteral("Keine XML-Datei gefunden. Nennen Sie Dateien oder Ordner mit *.xml-Dateien; "
                             "mit --leer-ok gilt eine leere Prüfung als bestanden."));
        return ExitUsage;
    }

    // The files to check go to the checker; names that are neither file nor folder are results at once.
    QList<std::optional<TFileResult>> results(files.size());
    QList<TInputFile> checkable;
    QList<int> checkableIndex;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (files.at(i).Error.isEmpty()) {
            checkable.append(files.at(i));
            checkableIndex.append(int(i));
        } else {
            TFileResult result;
            result.Path = files.at(i).Path;
            result.Shown = files.at(i).Shown;
            result.State = TFileState::Unreadable;
            result.Message = files.at(i).Error;
            results[i] = result;
        }
    }
    const qsizetype total = files.size();
    files.clear(); // standard input's bytes live on in `checkable` alone

    // As many jobs as the open files allowed take: a job short of handles would
    // fail files it could read, and the event loop of a thread aborts without one.
    const qint64 openFileLimit = RaiseOpenFileLimit();
    const int wanted = options.Jobs > 0 ? options.Jobs : qMax(1, QThread::idealThreadCount());
    const int jobs = JobsThatFit(wanted, openFileLimit);
    if (jobs == 0) {
        folder.reset();
        Error(QStringLiteral("Das Programm darf nur %1 Dateien zugleich offen halten (ulimit -n); es braucht "
                             "mindestens %2. Erhöhen Sie die Grenze, etwa mit „ulimit -n 1024“.")
                  .arg(openFileLimit)
                  .arg(HandlesNeeded(1)));
        return ExitUsage;
    }
    TCheckSetup setup;
    setup.ValidatorPath = ValidatorPath(appDir);
    setup.SchemaPath = schema.Path;
    setup.CopyFolder = folder->Path();
    if (options.Schema.isEmpty()) {
        setup.SchemaFor = [&appDir, &catalogue](QByteArrayView document, QStringList &schemas, QString &message) {
            return SchemaForDocument(appDir, catalogue, document, schemas, message);
        };
    }
    setup.CatalogFiles = ValidatorCatalogFiles(appDir);
    setup.TimeLimitSeconds = options.TimeLimitSeconds;
    setup.ByteColumns = options.Format == TOutputFormat::Gnu && options.Columns == TColumnKind::Bytes;
    setup.Digests = options.Format == TOutputFormat::Html;
    const int filesPerRun = FilesPerRun(jobs, openFileLimit, MaxBatchFiles);
    // Room for the handles the runs hold, made while this program is alone.
    ReserveHandles(HandlesAtOnce(checkable.size(), jobs, filesPerRun, openFileLimit));
    TParallelChecker checker(
        setup, checkable, PlanBatches(checkable, jobs, filesPerRun, MaxBatchBytes, FirstRunBytes), jobs);

    TCheckCounts counts;
    QList<QJsonObject> jsonFiles;
    QList<TFileResult> junitResults;
    QList<TReportFile> reportFiles;
    TSarifLog sarif(GetFileVersionString(RunningExecutablePath()));
    TProgress progress { int(total) };
    int done = int(total - checkable.size());
    // The schema the report names: the one every checked file was checked against, if there is one.
    QString reportedSchema = options.Schema.isEmpty() ? QString() : schema.Path;
    bool oneSchema = true;
    qsizetype nextOut = 0;
    bool interrupted = false;

    // Results are written in the order of the arguments, each as soon as all before it are.
    auto flush = [&] {
        while (nextOut < results.size() && results.at(nextOut)) {
            TFileResult result = std::move(*results[nextOut]);
            results[nextOut].reset();
            ++nextOut;
            counts.Add(result);
            if (options.Schema.isEmpty() && result.Validated && oneSchema) {
                if (reportedSchema.isEmpty())
                    reportedSchema = result.SchemaPath;
                else if (reportedSchema != result.SchemaPath)
                    oneSchema = false;
            }
            switch (options.Format) {
            case TOutputFormat::Text:
                progress.Clear();
                Out.Write(stdout, TextBlock(result, setup.ValidatorPath));
                break;
            case TOutputFormat::Gnu:
                progress.Clear();
                Out.Write(stdout, GnuLines(result, setup.ValidatorPath));
                break;
            case TOutputFormat::Json:
                jsonFiles.append(JsonFile(result, setup.ValidatorPath));
                break;
            case TOutputFormat::Jsonl:
                // Written as each file is done: joined outputs of several runs are one list.
                Out.Write(
                    stdout, QJsonDocument(JsonFile(result, setup.ValidatorPath)).toJson(QJsonDocument::Compact) + '\n');
                break;
            case TOutputFormat::Junit:
                junitResults.append(std::move(result));
                break;
            case TOutputFormat::Sarif:
                sarif.Add(result, setup.ValidatorPath);
                break;
            case TOutputFormat::Html:
                reportFiles.append(ReportFile(result, setup.ValidatorPath));
                break;
            }
        }
        Out.Flush(stdout);
        if (Out.Broken() && !checker.Cancelled())
            checker.Cancel();
    };
    checker.OnResults = [&](int first, const QList<TFileResult> &batch) {
        for (qsizetype i = 0; i < batch.size(); ++i)
            results[checkableIndex.at(first + i)] = batch.at(i);
        done += int(batch.size());
        flush();
        progress.Update(done);
    };
    checker.OnFinished = [&] { QCoreApplication::quit(); };

    // Ctrl+C, SIGTERM, SIGHUP: the validators are ended and the copies removed before the program ends.
    const TTerminationSignals termination([&](int) {
        interrupted = true;
        checker.Cancel();
    });
    flush();
    progress.Update(done);
    checker.Start();
    app.exec();

    progress.Clear();
    folder.reset();
    if (interrupted) {
        Error(QStringLiteral("Abgebrochen."));
        return ExitInterrupted;
    }
    if (Out.Broken())
        return Finish(ExitUsage);
    switch (options.Format) {
    case TOutputFormat::Text:
    case TOutputFormat::Gnu:
    case TOutputFormat::Jsonl:
        Out.Write(stderr, SummaryLine(counts).toUtf8() + '\n');
        break;
    case TOutputFormat::Json:
        Out.Write(stdout, JsonDocument(oneSchema ? reportedSchema : QString(), jsonFiles, counts, catalogue.Notes));
        break;
    case TOutputFormat::Junit:
        Out.Write(stdout,
            JunitDocument(
                options.Schema.isEmpty() ? QString() : schema.Path, junitResults, setup.ValidatorPath, counts));
        break;
    case TOutputFormat::Sarif:
        Out.Write(stdout, sarif.Document(counts));
        break;
    case TOutputFormat::Html:
        Out.Write(stdout, HtmlReport(std::move(reportFiles), counts, catalogue.Notes, [&](const QString &path) {
            return SchemaLabel(appDir, catalogue, path);
        }));
        break;
    }
    // The schema named with -s, which the validator could not use, checked
    // nothing: that is no finding of the files. A schema a file's root element
    // chose is that file's outcome.
    if (counts.SchemaUnusable > 0 && !options.Schema.isEmpty()) {
        Error(QStringLiteral("Das Schema ist unbrauchbar, %1 %2 nicht geprüft. Beheben Sie die Meldungen zum Schema "
                             "oder wählen Sie mit -s ein anderes.")
                  .arg(counts.SchemaUnusable)
                  .arg(counts.SchemaUnusable == 1 ? QStringLiteral("Datei ist") : QStringLiteral("Dateien sind")));
        return Finish(ExitUsage);
    }
    return Finish(counts.AllConform() ? ExitConform : ExitFindings);
}
