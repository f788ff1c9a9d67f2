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
// included), and sealed: nothing can change its bytes once written. A child
// started with the handle among TRunOptions::Inherited reads it under a name
// of THandleNames. Where the system has no such files (or no room for one),
// Ok() is false and a copy on disk is the way.
class TMemoryCopy
{
public:
    explicit TMemoryCopy(QByteArrayView bytes);

    bool Ok() const { return FFile.Ok(); }
    int Handle() const { return FFile.Handle(); }

private:
    THeldFile FFile; // the handle, closed with the copy
};

// Names for this program's handles that no lab file can know or guess: a
// link with a random name in a private folder, leading to "/proc/self/fd",
// so that a child that got handle N (TRunOptions::Inherited) reads it as
// Path(N). The validator begins each message with the name it was given, so
// text a lab file makes it quote can never pass for a message of another
// file, or a second one of its own. The link goes with the object; left by a
// killed program, it leads nowhere (the handles went with the program).
class THandleNames
{
public:
    explicit THandleNames(const QString &folder);
    ~THandleNames();
    THandleNames(const THandleNames &) = delete;
    THandleNames &operator=(const THandleNames &) = delete;

    bool Ok() const { return !FLink.isEmpty(); }
    QString Path(int handle) const { return FLink + u'/' + QString::number(handle); }
    // The system's text for why no link could be made.
    const QString &Error() const { return FError; }

private:
    QString FLink;
    QString FError;
};

// A name of 32 random letters and digits (128 bits from the system's
// source), followed by `suffix`: what a copy on disk is called, so that no
// lab file can name it.
QString RandomCopyName(const QString &suffix);
