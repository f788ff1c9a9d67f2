#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Notifications on the desktop through the session's notification service
// (org.freedesktop.Notifications on the session bus). Sending never waits for
// the service: a service that hangs or goes cannot hold up the caller.
class TDesktopNotices : public QObject
{
public:
    explicit TDesktopNotices(QObject *parent = nullptr);

    // Whether a session bus is reachable and a notification service is
    // running on it or can be started by it; false with a German `error`
    // that says why not.
    bool Open(QString &error);

    // Shows a notification: `summary` plain text, `body` simple markup. A
    // call the service refuses or never answers is told through OnFailed,
    // with a German text, the first time only; later ones are tried all the same.
    void Show(const QString &summary, const QString &body, bool urgent);

    std::function<void(const QString &text)> OnFailed;

private:
    bool FOpen = false;
    bool FFailureTold = false;
};
