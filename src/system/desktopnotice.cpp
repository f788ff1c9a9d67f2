/*
 * Sends desktop notifications over D-Bus in two stages. Open makes blocking calls to the bus
 * itself to learn whether a notification service exists, and only its success sets the flag that
 * lets Show send anything. Show then posts its call asynchronously and leaves the answer to a
 * watcher, so both failures and their report through OnFailed arrive later from the event loop.
 */
#include "desktopnotice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

// Serves twice in Show: as the bus name the call is addressed to and as the interface that holds
// Notify.
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
// Long enough for a service the bus has to start first; never long for the caller, who does not wait.
constexpr int CallTimeoutMs = 10000;
// The bus's own answers at the start.
constexpr int BusTimeoutMs = 3000;

} // namespace

TDesktopNotices::TDesktopNotices(QObject *parent)
    : QObject(parent)
{
}

bool TDesktopNotices::Open(QString &error)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        error = QStringLiteral("Keine Desktop-Sitzung erreichbar (kein Sitzungsbus): Desktop-Benachrichtigungen "
                               "(--melden) entfallen, die Ergebnisse stehen nur in der Ausgabe.");
        return false;
    }
    // Running now, or started by the bus at the first call, as many desktops do.
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("NameHasOwner"));
    hasOwner << Service;
    // Blocks the caller for up to BusTimeoutMs. With the second question below, Open can take
    // about 6 seconds on a bus that does not answer.
    const QDBusMessage owned = bus.call(hasOwner, QDBus::Block, BusTimeoutMs);
    // An error or a timeout comes back as a message of another type, and constFirst needs a list
    // that is not empty, so both are checked before the value is read.
    bool found = owned.type() == QDBusMessage::ReplyMessage && !owned.arguments().isEmpty()
        && owned.arguments().constFirst().toBool();
    if (!found) {
        // Asked only when nobody owns the name now: a service the bus can start on demand counts
        // as found too.
        const QDBusMessage activatable
            = bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                           QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                           QStringLiteral("ListActivatableNames")),
                QDBus::Block, BusTimeoutMs);
        found = activatable.type() == QDBusMessage::ReplyMessage && !activatable.arguments().isEmpty()
            && activatable.arguments().constFirst().toStringList().contains(Service);
    }
    if (!found) {
        error = QStringLiteral("In der Desktop-Sitzung läuft kein Benachrichtigungsdienst: Desktop-Benachrichtigungen "
                               "(--melden) entfallen, die Ergebnisse stehen nur in der Ausgabe.");
        return false;
    }
    FOpen = true;
    return true;
}

void TDesktopNotices::Show(const QString &summary, const QString &body, bool urgent)
{
    // Without a successful Open the notification is dropped silently; OnFailed is not called.
    if (!FOpen)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    QVariantMap hints;
    // 2 is critical, 1 normal: a file with errors stays until the user saw it.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(urgent ? 2 : 1)));
    // Order and types of the arguments form the signature of Notify, hence the explicit uint and
    // int. The 0 replaces no earlier notification, the empty list offers no actions, and -1 leaves
    // the display time to the service.
    call << QStringLiteral("KELB-XML-Dududozid") << uint(0) << QStringLiteral("de.kelb_labor.dududozid") << summary
         << body << QStringList() << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        // Deleted later because the watcher is still emitting its own signal here.
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        // Once: a service that is gone refuses every notification after.
        if (!reply.isError() || FFailureTold)
            return;
        // Set even when no OnFailed is attached, so a handler attached after the first failure
        // hears nothing of later ones.
        FFailureTold = true;
        if (OnFailed)
            OnFailed(QStringLiteral("Die Desktop-Benachrichtigung wurde nicht angenommen (%1); die Ergebnisse stehen "
                                    "weiter in der Ausgabe.")
                         .arg(reply.error().name()));
    });
}
