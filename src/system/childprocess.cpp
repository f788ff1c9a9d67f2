#include "childprocess.h"
#include "filenames.h"
#include "tempnames.h"
#include "textlines.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#endif

namespace {

const LineSplitOptions CaptureSplit { .stopAtNul = false, .trailingBreakAddsEmptyLine = false };

// How often the captured output is looked at while the child runs.
constexpr int CollectIntervalMs = 40;

// Where the child writes one of its streams, and our own handle for reading
// it back. Nobody but this user can open the file, and it is gone once the
// handle is.
struct TCaptureFile
{
    std::unique_ptr<QFile> File;
    QString ChildPath; // the name the child's stream is opened under
    bool InMemory = false;
};

#ifdef Q_OS_LINUX
// An anonymous file in memory. Writing to it costs the child no file-system
// work: into a file on disk each of the validator's many small writes also
// updates the file's time stamp there, which adds a fifth to a long check.
TCaptureFile NewMemoryFile()
{
    const int fd = memfd_create("dududozid-capture", MFD_CLOEXEC);
    if (fd < 0)
        return {};
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    // QProcess opens the child's stream by name, in this process.
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    if (!QFileInfo::exists(path))
        return {}; // no /proc
    return { std::move(file), path, true };
}
#endif

// A file in the temporary directory, created exclusively, readable and
// writable by the user only, removed with its handle.
TCaptureFile NewTemporaryFile()
{
    const QString directory = TempDirectory();
    if (directory.isEmpty())
        return {};
    auto file = std::make_unique<QTemporaryFile>(directory + QStringLiteral("dududozid_XXXXXX.txt"));
    if (!file->open())
        return {};
    const QString path = file->fileName();
    return { std::move(file), path, false };
}

TCaptureFile NewCaptureFile()
{
#ifdef Q_OS_LINUX
    if (TCaptureFile file = NewMemoryFile(); file.File)
        return file;
#endif
    return NewTemporaryFile();
}

// How much is read from a capture file in one piece, and at most in one look
// while the child runs: a child that writes faster than we read must not keep
// us in one read that never reaches the end.
constexpr qint64 ReadPiece = qint64(4) * 1024 * 1024;
constexpr qint64 ReadPerLook = qint64(64) * 1024 * 1024;

// Up to `limit` bytes of what has arrived in a capture file since the last look.
QByteArray ReadFresh(TCaptureFile &capture, qint64 limit)
{
    QByteArray fresh = capture.File->read(limit);
#ifdef Q_OS_LINUX
    // What has been read needs no memory any more: a child that floods its
    // stream would otherwise fill the memory file with all of it.
    if (capture.InMemory && !fresh.isEmpty()) {
        const qint64 done = capture.File->pos() & ~qint64(4095);
        if (done > 0)
            fallocate(capture.File->handle(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, done);
    }
#endif
    return fresh;
}

// What the child has written and we have not read yet.
qint64 Backlog(const TCaptureFile &capture)
{
    return std::max<qint64>(0, capture.File->size() - capture.File->pos());
}

// Bytes that may still be kept, shared by both streams.
struct TCaptureBudget
{
    qsizetype BytesLeft = 0;
};

// One stream's lines, taken while the child still writes, so that splitting
// a long finding list overlaps with the check. Only what ends in LF is split
// early: an LF always ends a line, whatever follows, so the lines come out
// exactly as from splitting the whole stream.
class TStreamCollector
{
public:
    TStreamCollector(TCaptureBudget &budget, qsizetype maxLines)
        : FBudget(budget)
        , FMaxLines(maxLines)
    {
    }

    void Add(QByteArray fresh)
    {
        if (FExceeded || fresh.isEmpty())
            return;
        if (fresh.size() > FBudget.BytesLeft) {
            fresh.truncate(FBudget.BytesLeft);
            FExceeded = true;
        }
        FBudget.BytesLeft -= fresh.size();
        // A NUL hides nothing that follows it: it is kept as a blank.
        fresh.replace('\0', ' ');
        const qsizetype before = FPending.size();
        FPending += fresh;
        const qsizetype lastLf = fresh.lastIndexOf('\n');
        if (lastLf >= 0) {
            const qsizetype cut = before + lastLf + 1;
            FLines += SplitLines(QByteArrayView(FPending).first(cut), CaptureSplit);
            FPending.remove(0, cut);
            KeepWithinLines(!FPending.isEmpty());
        }
    }

    bool Exceeded() const { return FExceeded; }
    void MarkExceeded() { FExceeded = true; }

    QList<QByteArray> Finish()
    {
        if (!FPending.isEmpty()) {
            FLines += SplitLines(FPending, CaptureSplit);
            FPending.clear();
        }
        KeepWithinLines(false);
        return std::move(FLines);
    }

private:
    // More lines than allowed, or as many with more to come, is too much.
    void KeepWithinLines(bool moreToCome)
    {
        if (FLines.size() > FMaxLines || (FLines.size() == FMaxLines && moreToCome)) {
            FLines.resize(FMaxLines);
            FPending.clear();
            FExceeded = true;
        }
    }

    TCaptureBudget &FBudget;
    qsizetype FMaxLines;
    QByteArray FPending;
    QList<QByteArray> FLines;
    bool FExceeded = false;
};

#ifdef Q_OS_UNIX
// A program and its arguments as the bytes the system takes, for a start
// that Qt's own cannot make: Qt turns each argument into UTF-8, so a name
// that is not UTF-8 (a schema "sch\xe9ma.xsd") would reach the child as
// another name. Made before the fork: the child may not allocate.
struct TRawStart
{
    QByteArray Program;
    std::vector<QByteArray> Arguments; // the program first
    std::vector<QByteArray> Environment;
    std::vector<char *> ArgumentPointers;
    std::vector<char *> EnvironmentPointers;
};

std::shared_ptr<TRawStart> RawStart(
    const QString &program, const QStringList &arguments, const QList<QByteArray> &settings)
{
    bool needed = HasForeignBytes(program);
    for (const QString &argument : arguments)
        needed = needed || HasForeignBytes(argument);
    if (!needed)
        return nullptr;
    auto start = std::make_shared<TRawStart>();
    start->Program = FileNameBytes(program);
    start->Arguments.push_back(start->Program);
    for (const QString &argument : arguments)
        start->Arguments.push_back(FileNameBytes(argument));
    // This program's environment as its bytes, with the child's own settings.
    for (char **variable = environ; *variable; ++variable) {
        const QByteArrayView entry(*variable);
        const bool replaced = std::any_of(settings.cbegin(), settings.cend(),
            [entry](const QByteArray &setting) { return entry.startsWith(setting.first(setting.indexOf('=') + 1)); });
        if (!replaced)
            start->Environment.emplace_back(*variable);
    }
    for (const QByteArray &setting : settings)
        start->Environment.push_back(setting);
    for (QByteArray &argument : start->Arguments)
        start->ArgumentPointers.push_back(argument.data());
    start->ArgumentPointers.push_back(nullptr);
    for (QByteArray &variable : start->Environment)
        start->EnvironmentPointers.push_back(variable.data());
    start->EnvironmentPointers.push_back(nullptr);
    return start;
}

#endif

// The variables the child gets besides this program's own, as "NAME=value".
QList<QByteArray> ChildSettings(const TRunOptions &options)
{
    QList<QByteArray> settings;
    if (!options.CatalogFiles.isEmpty())
        settings.append("XML_CATALOG_FILES=" + FileNameBytes(options.CatalogFiles));
#ifdef Q_OS_LINUX
    // Only where the library is there: the loader would complain on the
    // child's standard error, among its messages, about one that is not.
    static const QByteArray bufferLibrary = "/usr/libexec/coreutils/libstdbuf.so";
    if (options.BlockBuffered && ::access(bufferLibrary.constData(), R_OK) == 0) {
        const QByteArray preloaded = qgetenv("LD_PRELOAD");
        settings.append("LD_PRELOAD=" + (preloaded.isEmpty() ? bufferLibrary : preloaded + ':' + bufferLibrary));
        settings.append("_STDBUF_O=65536");
        settings.append("_STDBUF_E=65536");
    }
#endif
    return settings;
}

#ifdef Q_OS_UNIX
// Runs in the child between fork and exec: a process group of its own, so
// that the child and whatever it starts can be ended together, and the end of
// this program ends the child too, however this program ends.
void PrepareChild(pid_t parent, const std::vector<int> &inherited, bool offline, const TRawStart *raw)
{
    ::setsid();
    for (const int handle : inherited)
        ::fcntl(handle, F_SETFD, 0);
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127); // this program ended before the line above took effect
    // A network of its own, without a single interface up. Where this
    // program may make one itself (root), that is all: a user namespace
    // would take root's right to read other users' files. Unprivileged it
    // takes a user namespace too; the child keeps its user for every file it
    // opens. Where the system allows neither, the last XML catalog keeps the
    // validator off the network.
    if (offline && ::unshare(CLONE_NEWNET) != 0)
        ::unshare(CLONE_NEWUSER | CLONE_NEWNET);
#else
    Q_UNUSED(parent);
    Q_UNUSED(offline);
#endif
    if (raw) {
        ::execve(raw->Program.constData(), raw->ArgumentPointers.data(), raw->EnvironmentPointers.data());
        ::_exit(127);
    }
}
#endif

// Ends the child and its process group.
void StopChild(QProcess &process)
{
#ifdef Q_OS_UNIX
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
#endif
    process.kill();
}

// One run. With capture files the child writes straight into them, else
// into pipes that QProcess reads as it goes.
bool Run(const QString &program, const QStringList &arguments, TCaptureFile *outputFile, TCaptureFile *errorFile,
    QList<QByteArray> &outputLines, QList<QByteArray> &errorLines, TChildStatus &status, const TRunOptions &options)
{
    const bool toFiles = outputFile && errorFile;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (toFiles) {
        process.setStandardOutputFile(outputFile->ChildPath);
        process.setStandardErrorFile(errorFile->ChildPath);
    }
    const QList<QByteArray> settings = ChildSettings(options);
    if (!settings.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QByteArray &setting : settings) {
            const qsizetype equals = setting.indexOf('=');
            environment.insert(QString::fromUtf8(setting.first(equals)), FileNameFromBytes(setting.sliced(equals + 1)));
        }
        process.setProcessEnvironment(environment);
    }
#ifdef Q_OS_UNIX
    // Taken apart before the fork: the child may not allocate.
    process.setChildProcessModifier(
        [parent = ::getpid(), inherited = std::vector<int>(options.Inherited.cbegin(), options.Inherited.cend()),
            offline = options.Offline,
            raw = RawStart(program, arguments, settings)]() { PrepareChild(parent, inherited, offline, raw.get()); });
#endif
#ifdef Q_OS_WIN
    // A console program would otherwise flash up its own window.
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NO_WINDOW; });
#endif

    // The local loop keeps the window painted (and, with pipes, QProcess
    // reading both of them, so a child that fills one stream never waits for
    // us to read the other); the state check guards against a quit that came
    // before the loop ran.
    QEventLoop loop;
    auto quitWhenEnded = [&]() {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    };
    QObject::connect(&process, &QProcess::finished, &loop, quitWhenEnded);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, quitWhenEnded);

    QElapsedTimer clock; // started with the child
    TCaptureBudget budget { options.Limits.MaxBytes };
    TStreamCollector output(budget, std::numeric_limits<qsizetype>::max());
    TStreamCollector errors(budget, options.Limits.MaxErrorLines);
    bool stopped = false;
    auto collect = [&]() {
        if (stopped)
            return; // what comes after the stop is not wanted
        bool outOfMemory = false;
        // No exception may pass through the event loop: running out of
        // memory stops the child like a cancel does.
        try {
            // The findings come first when the two streams share what may be kept.
            if (toFiles) {
                const bool ended = process.state() == QProcess::NotRunning;
                // The output is read before the findings but kept after them:
                // whatever the child wrote to its error stream before that
                // output is then among the findings, however fast it floods.
                QList<QByteArray> outputPieces;
                qint64 outputRead = 0;
                while (!output.Exceeded() && (ended || outputRead < ReadPerLook) && outputRead <= budget.BytesLeft) {
                    QByteArray fresh = ReadFresh(*outputFile, ReadPiece);
                    if (fresh.isEmpty())
                        break;
                    outputRead += fresh.size();
                    outputPieces.append(std::move(fresh));
                }
                qint64 errorsRead = 0;
                while (!errors.Exceeded() && (ended || errorsRead < ReadPerLook)) {
                    const QByteArray fresh = ReadFresh(*errorFile, ReadPiece);
                    if (fresh.isEmpty())
                        break;
                    errorsRead += fresh.size();
                    errors.Add(fresh);
                }
                for (QByteArray &piece : outputPieces)
                    output.Add(std::move(piece));
                // Falling ever further behind a child is too much output too.
                for (auto [file, collector] : { std::pair { errorFile, &errors }, std::pair { outputFile, &output } }) {
                    if (!ended && Backlog(*file) > options.Limits.MaxBytes) {
                        // What the budget still takes is kept, however far behind
                        // the reading was when the child was seen to flood.
                        while (!collector->Exceeded()) {
                            QByteArray fresh = ReadFresh(*file, ReadPiece);
                            if (fresh.isEmpty())
                                break;
                            collector->Add(std::move(fresh));
                        }
                        collector->MarkExceeded();
                    }
                }
            } else {
                errors.Add(process.readAllStandardError());
                output.Add(process.readAllStandardOutput());
            }
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
        const bool cancelled = options.Cancel && options.Cancel->Cancelled();
        const bool limited = output.Exceeded() || errors.Exceeded();
        const bool late = options.TimeLimitMs > 0 && process.state() != QProcess::NotRunning && clock.isValid()
            && clock.elapsed() > options.TimeLimitMs;
        if (cancelled || limited || outOfMemory || late) {
            stopped = true;
            status.Cancelled = cancelled;
            status.OutOfMemory = outOfMemory && !cancelled;
            status.Limited = limited && !cancelled && !outOfMemory;
            status.TimedOut = late && !cancelled && !outOfMemory && !limited;
            if (process.state() != QProcess::NotRunning)
                StopChild(process);
        }
    };
    QTimer collectTimer;
    collectTimer.setInterval(CollectIntervalMs);
    QObject::connect(&collectTimer, &QTimer::timeout, &loop, collect);
    if (!toFiles) {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, collect);
        QObject::connect(&process, &QProcess::readyReadStandardError, &loop, collect);
    }

    process.start(QIODevice::ReadOnly);
    clock.start();
    if (process.state() != QProcess::NotRunning) {
        collectTimer.start();
        collect(); // a cancel that came before the start
    }
    const QEventLoop::ProcessEventsFlags flags
        = options.TakeUserInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    while (process.state() != QProcess::NotRunning) {
        if (loop.exec(flags) < 0) {
            // The application is quitting and no event loop runs any more:
            // the child is ended and waited for here.
            if (!stopped) {
                stopped = true;
                status.Cancelled = true;
                StopChild(process);
            }
            process.waitForFinished(-1);
            break;
        }
    }
    collectTimer.stop();

    if (process.error() == QProcess::FailedToStart)
        return false;

    collect(); // whatever arrived with the end of the child
    status.Started = true;
    if (status.OutOfMemory)
        return true; // the lists stay empty: what was kept is incomplete
    // Ended by a signal: QProcess then gives the signal's number as the code.
    status.Signalled = !stopped && process.exitStatus() == QProcess::CrashExit;
    status.Code = process.exitCode();
    outputLines = output.Finish();
    errorLines = errors.Finish();
    if (!status.Limited && !status.Cancelled && (output.Exceeded() || errors.Exceeded()))
        status.Limited = true; // went beyond in the last piece, after the child had ended
    return true;
}

} // namespace

bool RunAndCapture(const QString &program, const QStringList &arguments, QList<QByteArray> &outputLines,
    QList<QByteArray> &errorLines, TChildStatus *status, const TRunOptions &options)
{
    // The validator writes every finding unbuffered in several small pieces.
    // Through a pipe each piece wakes us up for a read, and on some machines
    // that costs the child more time than its own work: into files it writes
    // at its own pace, and we look at them a few times a second. Pipes remain
    // for when no such file can be made.
    TCaptureFile outputFile = NewCaptureFile();
    TCaptureFile errorFile = outputFile.File ? NewCaptureFile() : TCaptureFile();
    QList<QByteArray> output;
    QList<QByteArray> errors;
    TChildStatus ended;
    bool started = false;
    if (outputFile.File && errorFile.File)
        started = Run(program, arguments, &outputFile, &errorFile, output, errors, ended, options);
    // A failed start may have been the capture files' fault (a name that
    // could not be opened again): with pipes only the program itself counts.
    if (!started) {
        ended = TChildStatus();
        started = Run(program, arguments, nullptr, nullptr, output, errors, ended, options);
    }
    if (status)
        *status = ended;
    if (!started)
        return false;
    outputLines = std::move(output);
    errorLines = std::move(errors);
    return true;
}
