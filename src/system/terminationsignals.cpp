/*
 * Carries termination signals out of the signal handler into the event loop. OnSignal writes the
 * signal's number into one end of a socket pair; the notifier on the other end wakes Deliver,
 * which reads it and calls the stored handler. The sockets and the counter are shared by the whole
 * process, as signal actions are.
 */
#include "terminationsignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
const int CaughtSignals[] = { SIGTERM, SIGINT, SIGHUP };

// The handler may only do what is safe in a signal handler: write one byte.
int SignalSocket[2] = { -1, -1 };
// Counts signals since the object was made; only the constructor sets it back to 0.
std::atomic<int> Pending { 0 };

void OnSignal(int signal)
{
    if (Pending.fetch_add(1) > 0) {
        // The first request was not handled in time: end as the signal says.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        // The signal is blocked while its handler runs, so the raised one takes effect on return.
        return;
    }
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(SignalSocket[0], &byte, 1);
    errno = saved;
}
#endif

} // namespace

TTerminationSignals::TTerminationSignals(std::function<void(int)> handler, QObject *parent)
    : QObject(parent)
    , FHandler(std::move(handler))
{
#ifdef Q_OS_UNIX
    // Without sockets no handler is installed, and the default actions stay.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalSocket) != 0)
        return;
    FNotifier = new QSocketNotifier(SignalSocket[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TTerminationSignals::Deliver);
    Pending.store(0);
    for (int signal : CaughtSignals) {
        struct sigaction action
        {
        };
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
#endif
}

TTerminationSignals::~TTerminationSignals()
{
#ifdef Q_OS_UNIX
    // Default actions come back before the sockets close, so that no later signal writes to a
    // closed handle.
    for (int signal : CaughtSignals)
        ::signal(signal, SIG_DFL);
    if (SignalSocket[0] >= 0) {
        ::close(SignalSocket[0]);
        ::close(SignalSocket[1]);
        SignalSocket[0] = SignalSocket[1] = -1;
    }
#endif
}

void TTerminationSignals::Deliver()
{
#ifdef Q_OS_UNIX
    char byte = 0;
    if (::read(SignalSocket[1], &byte, 1) != 1)
        return;
    if (FHandler)
        FHandler(int(byte));
#endif
}

void WriteNoMemoryImages()
{
#ifdef Q_OS_UNIX
    // With the hard limit at 0 too, an unprivileged process cannot raise it again.
    const struct rlimit none
    {
        0, 0
    };
    ::setrlimit(RLIMIT_CORE, &none);
#endif
}
