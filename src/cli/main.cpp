// dududozid-check: checks any number of lab files with the window's rules,
// from a shell, a script or a build pipeline.

#include "checker.h"
#include "checkfolder.h"
#include "displaytext.h"
#include "filemessages.h"
#include "installationlayout.h"
#include "options.h"
#include "output.h"
#include "schemacatalogue.h"
#include "settings.h"
#include "settingsfile.h"
#include "tempnames.h"
#include "terminationsignals.h"
#include "version.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace {

constexpr int ExitConform = 0;
constexpr int ExitFindings = 1;
constexpr int ExitUsage = 2;
constexpr int ExitInterrupted = 130;

// Files per validator run at most, and bytes of copies beyond a run's first file.
constexpr int MaxBatchFiles = 500;
constexpr qint64 MaxBatchBytes = qint64(64) * 1024 * 1024;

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
    QString shown = text;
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

// -s: a catalogue entry's file name (letter case ignored), else a path as it stands.
// Without -s: the saved schema when it is catalogued, else the catalogue's preselection.
TSchemaChoice ChooseSchema(const QString &appDir, const TSchemaCatalogue &catalogue, const QString &named,
    QStringList &warnings, int *preselected = nullptr)
{
    TSchemaChoice choice;
    if (!named.isEmpty()) {
        const bool bareName = !named.contains(u'/') && !named.contains(QDir::separator());
        const int index = bareName ? SchemaIndex(catalogue.Files, named) : -1;
        choice.Path = index >= 0 ? SchemaDirectory(appDir) + catalogue.Files.at(index) : named;
        return choice;
    }
    QByteArray saved;
    // The file the window reads: the user's own in a system-wide installation.
    const TSettingsRead read = LoadSettingsText(SettingsPaths(appDir, UserSettingsFolder()).Read);
    if (!read.ok)
        warnings.append(read.error);
    else if (read.exists)
        saved = ParseSettings(read.text, QByteArray()).SchemaFile;
    const int index = PreselectedSchema(catalogue, saved);
    if (preselected)
        *preselected = index;
    if (index < 0)
        choice.Error = NoSchemaMessage(SchemaDirectory(appDir));
    else
        choice.Path = SchemaDirectory(appDir) + catalogue.Files.at(index);
    return choice;
}

int ListSchemas(const QString &appDir, const TSchemaCatalogue &catalogue)
{
    QStringList warnings;
    int preselected = -1;
    ChooseSchema(appDir, catalogue, QString(), warnings, &preselected);
    for (const QString &warning : warnings)
        Error(warning);
    QByteArray list;
    for (qsizetype i = 0; i < catalogue.Entries.size(); ++i) {
        QByteArray entry = catalogue.Entries.at(i);
        entry.replace("\r\n", "\n");
        list += (i == preselected ? "* " : "  ") + QFile::encodeName(catalogue.Files.at(i)) + ": " + entry + '\n';
    }
    Out.Write(stdout, list);
    return Finish(ExitConform);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The window's name, so that both find the same settings folder of the user.
    QCoreApplication::setApplicationName(QStringLiteral("dududozid"));
#ifdef Q_OS_UNIX
    // A closed output pipe is a failed write here, not a death that leaves copies behind.
    ::signal(SIGPIPE, SIG_IGN);
#endif

    TCliOptions options;
    QString usageError;
    if (!ParseCliOptions(app.arguments().mid(1), options, usageError)) {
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
        catalogue = ScanSchemaDirectory(SchemaDirectory(appDir));
        if (!catalogue.Error.isEmpty())
            Error(catalogue.Error);
        if (catalogue.Entries.isEmpty())
            problem = TInstallationProblem::NoSchemas;
    }
    if (problem != TInstallationProblem::None) {
        Error(InstallationMessage(problem, appDir));
        return ExitUsage;
    }
    if (options.ListSchemas)
        return ListSchemas(appDir, catalogue);

    QStringList warnings;
    const TSchemaChoice schema = ChooseSchema(appDir, catalogue, options.Schema, warnings);
    for (const QString &warning : warnings)
        Error(warning);
    if (schema.Path.isEmpty()) {
        Error(schema.Error);
        return ExitUsage;
    }

    QStringList notes;
    const QList<TInputFile> files = ExpandArguments(options.Paths, options.Recursive, notes);
    for (const QString &note : notes)
        Error(note);

    // Copies of lab files left behind by a run that was killed; then our own private folder.
    const QString tempDirectory = TempDirectory().isEmpty() ? NamedTempDirectory() : TempDirectory();
    RemoveStaleCheckFolders(tempDirectory);
    std::optional<TCheckFolder> folder;
    folder.emplace(tempDirectory);
    if (!folder->Ok()) {
        Error(CannotCreateFileMessage(tempDirectory + TimestampedName(QStringLiteral(".XMLRES")), folder->Error()));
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
            result.State = TFileState::Unreadable;
            result.Message = files.at(i).Error;
            results[i] = result;
        }
    }

    const int jobs = options.Jobs > 0 ? options.Jobs : qMax(1, QThread::idealThreadCount());
    TCheckSetup setup;
    setup.ValidatorPath = ValidatorPath(appDir);
    setup.SchemaPath = schema.Path;
    setup.CopyFolder = folder->Path();
    setup.CatalogFiles = ValidatorCatalogFiles(appDir);
    TParallelChecker checker(setup, checkable, PlanBatches(checkable, jobs, MaxBatchFiles, MaxBatchBytes), jobs);

    TCheckCounts counts;
    QList<QJsonObject> jsonFiles;
    QList<TFileResult> junitResults;
    TProgress progress(int(files.size()));
    int done = int(files.size() - checkable.size());
    qsizetype nextOut = 0;
    bool interrupted = false;

    // Results are written in the order of the arguments, each as soon as all before it are.
    auto flush = [&] {
        while (nextOut < results.size() && results.at(nextOut)) {
            TFileResult result = std::move(*results[nextOut]);
            results[nextOut].reset();
            ++nextOut;
            counts.Add(result);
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
            case TOutputFormat::Junit:
                junitResults.append(std::move(result));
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
        Out.Write(stderr, SummaryLine(counts).toUtf8() + '\n');
        break;
    case TOutputFormat::Json:
        Out.Write(stdout, JsonDocument(schema.Path, jsonFiles, counts));
        break;
    case TOutputFormat::Junit:
        Out.Write(stdout, JunitDocument(schema.Path, junitResults, setup.ValidatorPath, counts));
        break;
    }
    // A schema the validator could not use checked nothing: that is no finding of the files.
    if (counts.SchemaUnusable > 0)
        return Finish(ExitUsage);
    return Finish(counts.AllConform() ? ExitConform : ExitFindings);
}
