#pragma once

#include <QDateTime>
#include <QString>

// The system's directory for temporary files, ending with exactly one "/";
// the empty text when the system names none.
QString TempDirectory();

// The temporary directory as the environment names it, whether or not it
// exists, ending with "/": for telling the user where a file could not go.
QString NamedTempDirectory();

// "YYYYMMDD_HHMMSS" followed by `suffix` as given (no dot is added): the date
// from the first reading of the local clock, the time (24 hours) from a second
// reading taken after it.
QString TimestampedName(const QString &suffix);

// The same from two given clock readings: the date part from `dateReading`,
// the time part from `timeReading`.
QString TimestampedName(const QString &suffix, const QDateTime &dateReading, const QDateTime &timeReading);
