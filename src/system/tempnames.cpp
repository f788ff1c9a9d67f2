/*
 * Builds the folder and the time-stamped part of names for temporary files. Both folder functions
 * end their result with one slash, so that a name can be appended directly.
 */
#include "tempnames.h"

#include <QDir>

QString TempDirectory()
{
    QString path = QDir::fromNativeSeparators(QDir::tempPath());
    // Without this return, an empty path would come out as "/", the root folder.
    if (path.isEmpty())
        return QString();
    // Callers glue names straight on: exactly one separator, also for "/" itself.
    while (path.endsWith(u'/'))
        path.chop(1);
    return path + u'/';
}

QString NamedTempDirectory()
{
#ifdef Q_OS_UNIX
    QString path = qEnvironmentVariable("TMPDIR");
    if (path.isEmpty())
        path = QStringLiteral("/tmp");
#else
    QString path = QDir::fromNativeSeparators(QDir::tempPath());
#endif
    // "/var/tmp//" becomes "/var/tmp/", and "/" is emptied here and restored below.
    while (path.endsWith(u'/'))
        path.chop(1);
    return path + u'/';
}

QString TimestampedName(const QString &suffix)
{
    const QDateTime dateReading = QDateTime::currentDateTime();
    const QDateTime timeReading = QDateTime::currentDateTime();
    return TimestampedName(suffix, dateReading, timeReading);
}

QString TimestampedName(const QString &suffix, const QDateTime &dateReading, const QDateTime &timeReading)
{
    // Plain digits whatever the user's locale says about dates.
    const QDate date = dateReading.date();
    const QTime time = timeReading.time();
    // Zero padding keeps the width fixed: 7 March 2024, 09:05:02 gives "20240307_090502".
    return QString::asprintf("%04d%02d%02d_%02d%02d%02d", date.year(), date.month(), date.day(), time.hour(),
               time.minute(), time.second())
        + suffix;
}
