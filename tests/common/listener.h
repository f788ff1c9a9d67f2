#pragma once

// A TCP listener on 127.0.0.1 at a port of the system's choosing. It answers
// nobody; it only counts who tried to connect, so that a test can show that
// nothing went to the network.

#include <QProcess>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class TLocalListener
{
public:
    TLocalListener()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(FSocket, 16) != 0 || ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        FPort = ntohs(address.sin_port);
    }
    ~TLocalListener()
    {
        FNotifier.reset();
        if (FSocket >= 0)
            ::close(FSocket);
    }
    TLocalListener(const TLocalListener &) = delete;
    TLocalListener &operator=(const TLocalListener &) = delete;

    bool Ok() const { return FPort > 0; }
    int Port() const { return FPort; }

    // From now on each connection is taken and closed as soon as it arrives
    // while an event loop runs, so that a client waiting for an answer learns
    // at once that none comes.
    void HangUpOnArrival()
    {
        FNotifier = std::make_unique<QSocketNotifier>(FSocket, QSocketNotifier::Read);
        QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { Knocks(); });
    }

    // The connections that arrived so far, each taken and closed at once.
    int Knocks()
    {
        for (;;) {
            const int client = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return FKnocks;
            ::close(client);
            ++FKnocks;
        }
    }

private:
    int FSocket = -1;
    int FPort = 0;
    int FKnocks = 0;
    std::unique_ptr<QSocketNotifier> FNotifier;
};

// Whether this system gives a process a network of its own (a network
// namespace, with a user namespace where the caller is no administrator):
// where it does not, nothing but the catalogs keeps the validator offline.
inline bool NetworkNamespaceAllowed()
{
    for (const QStringList &arguments : { QStringList { QStringLiteral("--net"), QStringLiteral("true") },
             QStringList { QStringLiteral("--user"), QStringLiteral("--net"), QStringLiteral("true") } }) {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), arguments);
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return true;
    }
    return false;
}
