#pragma once

#include "regularfile.h"

#include <QByteArray>
#include <QString>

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
// file behind. Checks that write many copies at once start their counting at
// `firstCounter` of their own, so that each finds its free name at once;
// MaxTempCopyCounter names are tried from there.
TTempCopy WriteTemporaryCopy(
    const QString &directory, const QString &name, const QByteArray &bytes, int firstCounter = 0);

// Removes a copy written by WriteTemporaryCopy; a failure is not reported.
void RemoveTemporaryCopy(const QString &path);

// A copy that lives in memory only: no name on any disk, gone with its handle
// and with this program, however the program ends (a crash and SIGKILL
// included). A child started with the handle among TRunOptions::Inherited
// reads it under Path(), "/proc/self/fd/N". Where the system has no such
// files (or no room for one), Ok() is false and a copy on disk is the way.
class TMemoryCopy
{
public:
    explicit TMemoryCopy(const QByteArray &bytes);

    bool Ok() const { return FFile.Ok(); }
    int Handle() const { return FFile.Handle(); }
    QString Path() const { return FFile.Path(); }

private:
    THeldFile FFile; // the handle, closed with the copy
};
