#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The validator's arguments for checking the copy `copyPath` against the
// schema `schemaPath`: findings one per line on standard error.
QStringList ValidatorArguments(const QString &schemaPath, const QString &copyPath);

// The outcome of writing the temporary copy: the path written, or the path
// last tried and the system's error text.
struct TTempCopy
{
    bool Ok = false;
    QString Path;
    QString Error;
};

// How many counted names ("NAME_1.EXT" ... ) are tried after `name` itself.
constexpr int MaxTempCopyCounter = 99;

// Writes `bytes` to a new file `name` in `directory`, readable and writable by
// the user only. The file is created exclusively: an existing file or link of
// that name is never opened, the next free name "BASE_1.EXT", "BASE_2.EXT", ...
// (the counter before the last dot) is taken instead. A failed write leaves no
// file behind.
TTempCopy WriteTemporaryCopy(const QString &directory, const QString &name, const QByteArray &bytes);
