#include "childprocess.h"
#include "tempnames.h"
#include "textlines.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

const LineSplitOptions CaptureSplit { .stopAtNul = true, .trailingBreakAddsEmptyLine = false };

// How often the capture files are looked at while the child runs.
constexpr int CollectIntervalMs = 40;

// Where the child writes one of its streams, and our own handle for reading
// it back. Nobody but this user can open the file, and it is gone once the
// handle is.
struct TCaptureFile
{
    std::unique_ptr<QFile> File;
    QString ChildPath; // the name the child's stream is opened under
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
    return { std::move(file), path };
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
    return { std::move(file), path };
}

TCaptureFile NewCaptureFile()
{
#ifdef Q_OS_LINUX
    if (TCaptureFile file = NewMemoryFile(); file.File)
        return file;
#endif
    return NewTemporaryFile();
}

// One stream's lines, taken from its capture file while the child still
// writes, so that splitting a long finding list overlaps with the check.
// Only what ends in LF is split early: an LF always ends a line, whatever
// follows, so the lines come out exactly as from splitting the whole stream.
class TStreamCollector
{
public:
    explicit TStreamCollector(QFile &file)
        : FFile(file)
    {
    }

    void Collect()
    {
        if (FEnded)
            return;
        // The child writes through a descriptor of its own; ours reads on from where it stopped.
        const QByteArray fresh = FFile.readAll();
        if (fresh.isEmpty())
            return;
        const qsizetype before = FPending.size();
        FPending += fresh;
        const qsizetype nul = fresh.indexOf('\0');
        if (nul >= 0) {
            FPending.truncate(before + nul); // the stream ends at its first NUL
            FEnded = true;
            return;
        }
        const qsizetype lastLf = fresh.lastIndexOf('\n');
        if (lastLf < 0)
            return;
        const qsizetype cut = before + lastLf + 1;
        FLines += SplitLines(QByteArrayView(FPending).first(cut), CaptureSplit);
        FPending.remove(0, cut);
    }

    QList<QByteArray> Finish()
    {
        Collect();
        FLines += SplitLines(FPending, CaptureSplit);
        FPending.clear();
        return std::move(FLines);
    }

private:
    QFile &FFile;
    QByteArray FPending;
    QList<QByteArray> FLines;
    bool FEnded = false;
};

// One run. With capture files the child writes straight into them, else
// into pipes that QProcess reads as it goes.
bool Run(const QString &program, const QStringList &arguments, TCaptureFile *outputFile, TCaptureFile *errorFile,
    QList<QByteArray> &outputLines, QList<QByteArray> &errorLines)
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

    std::unique_ptr<TStreamCollector> output;
    std::unique_ptr<TStreamCollector> errors;
    QTimer collectTimer;
    if (toFiles) {
        output = std::make_unique<TStreamCollector>(*outputFile->File);
        errors = std::make_unique<TStreamCollector>(*errorFile->File);
        collectTimer.setInterval(CollectIntervalMs);
        QObject::connect(&collectTimer, &QTimer::timeout, &loop, [&]() {
            output->Collect();
            errors->Collect();
        });
    }

    process.start(QIODevice::ReadOnly);
    if (toFiles && process.state() != QProcess::NotRunning)
        collectTimer.start();
    while (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    collectTimer.stop();

    if (process.error() == QProcess::FailedToStart)
        return false;

    if (toFiles) {
        outputLines = output->Finish();
        errorLines = errors->Finish();
    } else {
        // Whatever arrived with the end of the child is still in the buffers.
        outputLines = SplitLines(process.readAllStandardOutput(), CaptureSplit);
        errorLines = SplitLines(process.readAllStandardError(), CaptureSplit);
    }
    return true;
}

} // namespace

bool RunAndCapture(
    const QString &program, const QStringList &arguments, QList<QByteArray> &outputLines, QList<QByteArray> &errorLines)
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
    bool started = false;
    if (outputFile.File && errorFile.File)
        started = Run(program, arguments, &outputFile, &errorFile, output, errors);
    // A failed start may have been the capture files' fault (a name that
    // could not be opened again): with pipes only the program itself counts.
    if (!started)
        started = Run(program, arguments, nullptr, nullptr, output, errors);
    if (!started)
        return false;
    outputLines = std::move(output);
    errorLines = std::move(errors);
    return true;
}
