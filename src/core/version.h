#pragma once

#include <QString>

struct TFileVersion
{
    quint32 Major = 0;
    quint32 Minor = 0;
    quint32 Release = 0;
    quint32 Build = 0;
};

// The version of an executable as its four numbers joined by `separator`.
// Executables here carry no version resource: the running program's version
// is recorded when it is built, and every other file has none (empty text,
// record untouched). A name that is empty after trimming means the running
// program.
QString FileVersionText(const QString &fileName, TFileVersion &version, const QString &separator);
QString GetFileVersionString(const QString &fileName, TFileVersion &version);
QString GetFileVersionString(const QString &fileName);

// The running program's full path.
QString RunningExecutablePath();
