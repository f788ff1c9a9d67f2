#pragma once

#include <QFile>
#include <QString>

// What tells whether a file has changed without reading it: its size, its
// times (the change time moves with every write and cannot be set back) and
// which file it is.
struct TFileIdentity
{
    qint64 Size = -1;
    qint64 ModifiedNs = 0;
    qint64 ChangedNs = 0;
    quint64 Inode = 0;
    quint64 Device = 0;
    bool Regular = false; // a regular file, not a folder, pipe, device or socket
    bool operator==(const TFileIdentity &) const = default;
};

// The identity of the file `path` names (links followed); false when there
// is none, with the system's text in `error`.
bool FileIdentity(const QString &path, TFileIdentity &identity, QString *error = nullptr);

// Opens `path` for reading when it names a regular file or a link to one.
// A named pipe, a device or a socket is never opened in a way that could
// block or read without end: it is refused with a German text in `error`,
// as is a file that cannot be opened (then with the system's text).
// `identity`, when given, is that of the opened file, taken before reading.
bool OpenRegularFile(QFile &file, const QString &path, QString *error, TFileIdentity *identity = nullptr);

// A handle this program holds (close-on-exec), closed with the object.
class THeldFile
{
public:
    THeldFile() = default;
    explicit THeldFile(int handle);
    ~THeldFile();
    THeldFile(THeldFile &&other) noexcept;
    THeldFile &operator=(THeldFile &&other) noexcept;
    THeldFile(const THeldFile &) = delete;
    THeldFile &operator=(const THeldFile &) = delete;

    bool Ok() const { return FHandle >= 0; }
    int Handle() const { return FHandle; }

private:
    int FHandle = -1;
};

// Reads the whole of a regular file (or a link to one) into `bytes`, opened
// once: what it is, what it holds and, where given, its `identity` (taken
// before reading) all come from that one handle. On failure `message` holds
// the German message that names the file. The memory `bytes` holds is used
// again where it is large enough.
bool ReadRegularFile(const QString &path, QByteArray &bytes, QString *message, TFileIdentity *identity = nullptr);

// Whether a child can open this program's handles by name under
// "/proc/self/fd/N" (asked once; see THandleNames).
bool HandlesHaveNames();

// How many files this program may hold open at once, after raising its own
// limit as far as the system lets it (many systems start programs at 1024).
qint64 RaiseOpenFileLimit();

// Makes room for `count` handles at once in this program's table of handles
// (where the system keeps one). Call it before other threads start: growing
// the table while threads share it waits each time until every processor has
// passed a quiescent point, milliseconds apiece on a virtual machine.
void ReserveHandles(qint64 count);
