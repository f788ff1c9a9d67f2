/*
 * Starts xdg-open with posix_spawn and follows the child from a timer instead of waiting for it.
 * The timer polls quickly during the watch and slowly afterwards, until the child has ended and is
 * reaped. The polling and the callback need a running event loop in the calling thread. On systems
 * other than Unix nothing is started and the answer is false.
 */
#include "desktopopener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;
#endif

namespace {

constexpr int WatchIntervalMs = 100;
// After the watch the opener is only reaped, so that it leaves no zombie.
constexpr int ReapIntervalMs = 2000;

} // namespace

bool StartDesktopOpener(const QString &target, std::function<void(bool succeeded)> ended, int watchMs)
{
#ifdef Q_OS_UNIX
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty() || target.isEmpty())
        return false;
    // Both byte arrays must live until posix_spawn returns, since the argument list points into
    // them.
    QByteArray path = QFile::encodeName(program);
    QByteArray argument = QFile::encodeName(target);
    char *arguments[] = { path.data(), argument.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Closes everything from descriptor 3 up in the child; standard output and error remain those
    // of this program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    // Every signal as a new program has it, none blocked; a session of its
    // own, so that a Ctrl+C meant for this program does not reach it.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid = 0;
    // Gives the error number as its result, 0 for success, so errno plays no part. Attributes and
    // actions are released either way.
    const int started = posix_spawn(&pid, path.constData(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;

    // Owned by the application object, so the watch does not depend on the lifetime of whatever
    // asked for the opener.
    auto *timer = new QTimer(QCoreApplication::instance());
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(WatchIntervalMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pid, clock, watchMs, ended = std::move(ended)] {
        int status = 0;
        // With WNOHANG, 0 means still running, the pid means ended and now reaped, and -1 means
        // there is no such child to wait for; the last ends the timer without a report.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0) {
            if (clock->elapsed() >= watchMs)
                timer->setInterval(ReapIntervalMs);
            return;
        }
        // Stopped before the callback, so that no further tick asks for a pid that is already
        // reaped and may be given to another process.
        timer->stop();
        timer->deleteLater();
        // The time counts when the end is noticed, not when it happened: with 10000 ms, an opener
        // that ends at 9950 and is seen at 10000 is not reported. One killed by a signal counts as
        // failed.
        if (done == pid && clock->elapsed() < watchMs && ended)
            ended(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    });
    timer->start();
    return true;
#else
    Q_UNUSED(target);
    Q_UNUSED(ended);
    Q_UNUSED(watchMs);
    return false;
#endif
}
