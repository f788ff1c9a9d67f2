#include "childprocess.h"
#include "textlines.h"

#include <QEventLoop>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

bool RunAndCapture(
    const QString &program, const QStringList &arguments, QList<QByteArray> &outputLines, QList<QByteArray> &errorLines)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    // A console program would otherwise flash up its own window.
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NO_WINDOW; });
#endif

    // QProcess reads both pipes into its own buffers whenever they have data,
    // so a child that fills one stream never waits for us to read the other.
    // The local loop keeps those reads going and the window painted; the
    // state check guards against a quit that came before the loop ran.
    QEventLoop loop;
    auto quitWhenEnded = [&]() {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    };
    QObject::connect(&process, &QProcess::finished, &loop, quitWhenEnded);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, quitWhenEnded);

    process.start(QIODevice::ReadOnly);
    while (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (process.error() == QProcess::FailedToStart)
        return false;

    // Whatever arrived with the end of the child is still in the buffers.
    const QByteArray output = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();
    const LineSplitOptions options { .stopAtNul = true, .trailingBreakAddsEmptyLine = false };
    outputLines = SplitLines(output, options);
    errorLines = SplitLines(errors, options);
    return true;
}
