#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

// The rules of watching a folder into which a laboratory system exports its
// lab files: which names are lab files, when a file is complete enough to be
// checked, what is remembered between runs, and where a sorted file goes.

// Names a writer gives a file while it writes it, to rename it when done: a
// leading ".", a trailing "~", ".tmp" or ".part" (letter case ignored).
bool IsWritersWorkingName(const QString &name);

// Whether a folder's entry `name` is a lab file to check: an XML file under
// its final name.
bool IsWatchedFileName(const QString &name);

// Whether a subfolder `name` is searched with -r: not a hidden one, and
// while checked files are sorted, not the folders they are sorted into.
bool IsWatchedFolderName(const QString &name, bool sorting);

// What tells a file has changed without reading it: its size, its change time
// (moved by every write, never set back) and which file it is.
struct TWatchStamp
{
    qint64 Size = -1;
    qint64 ChangedNs = 0;
    quint64 Inode = 0;
    bool operator==(const TWatchStamp &) const = default;
};

// A file that changed and waits to be checked: as it was seen last, and
// when it is due if it stays so.
struct TSettling
{
    TWatchStamp Stamp;
    qint64 DueMs = 0;
    int Attempt = 0; // checks of this version already made (see AfterCheck)
};

// A file changed at `nowMs` (closed after writing, moved in, seen changed):
// it is due once it stayed so for `quietMs`. `before`, where the file already
// waited, keeps its count of checks when it is the same version.
TSettling Settle(const TWatchStamp &stamp, qint64 nowMs, qint64 quietMs, const TSettling *before = nullptr);

enum class TDueStep { Wait, Check, Gone };

// A waiting file at `nowMs`, looked at again (`exists`, `now`): Gone when it
// went; Wait when it is not due, or changed since it was seen (then it is
// settled anew, in `settling`); else Check.
TDueStep DueStep(TSettling &settling, bool exists, const TWatchStamp &now, qint64 nowMs, qint64 quietMs);

enum class TAfterCheck { Report, CheckAgain };

// A check ended. A file that changed while it was read gives no result: it
// is checked again once it settles. One that was not well-formed right after
// a change may have been caught between two writes: it is checked once more
// after another quiet period before it is reported.
TAfterCheck AfterCheck(bool changedMeanwhile, bool notWellFormed, int attempt);

// Seconds as the options take them: "2", "0.3" or "0,3", from `minimum`
// to `maximum`; false where the text is none.
bool ReadSeconds(const QString &text, double minimum, double maximum, qint64 &milliseconds);

// How a folder on a file system of type `type` (as the system names it:
// "ext4", "nfs", "cifs", "fuse.sshfs", ...) is watched: the system's events
// cannot see writes that other machines make to a network share, so such a
// folder is polled.
bool NeedsPolling(const QString &type);

// The state file: the files already checked, each with its stamp, keyed by
// path. A JSON document whose names are the paths' bytes percent-encoded, so
// that no name a lab file bears can break it or be lost.
QByteArray WatchStateText(const QHash<QString, TWatchStamp> &files);
// False with a German `error` for a text that is not such a state.
bool ReadWatchState(const QByteArray &text, QHash<QString, TWatchStamp> &files, QString &error);

// Where a checked file is sorted to, by its status as the output names it
// ("conforming", "findings", ...): "ok", "fehler", or empty where the file
// got no verdict of its own (it could not be read, the validator failed or
// ran too long, the schema could not be used) and stays where it is.
QString SortFolderFor(const QString &status);

// The name a sorted file takes when `counter` names before it are taken:
// "Befund.xml", "Befund_1.xml", "Befund_2.xml", ...
QString SortedFileName(const QString &name, int counter);

// When a check was made, as the results give it: local time with its offset
// to UTC, to the second ("2026-03-01T14:05:09+01:00").
QString CheckTimeText(const QDateTime &time);

// A desktop notification about one lot of files checked together: one per
// lot, so that ten thousand files arriving at once make one, not ten thousand.
struct TLotNotice
{
    QString Summary; // plain text: "3 Labordateien geprüft: 1 mit Fehlern"
    QString Body; // simple markup, as notification services read it
    bool Urgent = false; // a file needs the user: it has errors or got no verdict
};

// A checked file as a lot's notice counts it: its path, and its status as the
// output names it ("conforming", "findings", ...; see SortFolderFor).
struct TLotFile
{
    QString Path;
    QString Status;
};

// The notice of a lot: the counts in the summary, and in the body the names
// of the first `shownNames` files that are not conforming (and how many more
// there are). The names come from outside: each is shown as the checker's
// output shows it, its control characters made visible and the characters of
// markup (&, <, >) escaped, so that no name can format or hide the text.
TLotNotice LotNotice(const QList<TLotFile> &files, int shownNames = 5);
