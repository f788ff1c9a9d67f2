/*
 * Checks, opens and reads files only when they are regular ones, and looks after the number and
 * lifetime of the program's handles. On Unix both the opening and the whole-file reading open the
 * path first and then question the handle with fstat, so that check, identity and content belong
 * to the same file; elsewhere they go through QFileInfo and QFile. Failures come back as false
 * with a text for the caller. RaiseOpenFileLimit has to run before ReserveHandles when many
 * handles are wanted, because a handle number at or above the limit cannot be reserved.
 */
#include "regularfile.h"
#include "filemessages.h"
#include "filenames.h"

#include <cerrno>
#include <climits>
#include <new>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDateTime>
#include <QFileInfo>
#endif

#ifdef Q_OS_UNIX
namespace {

// Seconds and nanoseconds are folded into one number, so that two identities compare with plain
// equality: 5 s and 7 ns become 5000000007. The seconds are widened to 64 bits before the
// multiplication, which would overflow a 32-bit type.
TFileIdentity IdentityOf(const struct stat &info)
{
    TFileIdentity identity;
    identity.Size = qint64(info.st_size);
    identity.ModifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.ChangedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    identity.Inode = quint64(info.st_ino);
    identity.Device = quint64(info.st_dev);
    identity.Regular = S_ISREG(info.st_mode);
    return identity;
}

} // namespace
#endif

bool FileIdentity(const QString &path, TFileIdentity &identity, QString *error)
{
#ifdef Q_OS_UNIX
    struct stat info
    {
    };
    // stat follows links, so the identity is that of the target. Folders and pipes succeed here
    // too; the caller has to look at Regular.
    if (::stat(FileNameBytes(path).constData(), &info) != 0) {
        if (error)
            *error = SystemErrorText(errno);
        return false;
    }
    identity = IdentityOf(info);
    return true;
#else
    const QFileInfo info(path);
    if (!info.exists()) {
        if (error)
            *error = QStringLiteral("Die Datei ist nicht vorhanden.");
        return false;
    }
    // Milliseconds are scaled to nanoseconds to fit the fields. Inode and device stay 0 here, so
    // only size, times and kind tell two files apart.
    identity = TFileIdentity { info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000,
        info.metadataChangeTime().toMSecsSinceEpoch() * 1000000, 0, 0, info.isFile() };
    return true;
#endif
}

bool OpenRegularFile(QFile &file, const QString &path, QString *error, TFileIdentity *identity)
{
#ifdef Q_OS_UNIX
    // Opened without waiting: a named pipe would otherwise hold the program
    // until a writer comes; what it is is asked of the opened file itself, so
    // nothing can be swapped in between.
    const int fd = ::open(FileNameBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (error)
            *error = SystemErrorText(errno);
        return false;
    }
    struct stat info
    {
    };
    // A failed fstat and a wrong kind of file give the same text; the handle is still ours and
    // must be closed on this way out.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (error)
            *error = NotARegularFileText();
        return false;
    }
    // Filled in before QFile takes over, so it may already be set when the call still returns
    // false below.
    if (identity)
        *identity = IdentityOf(info);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Opening by handle gives QFile no name of its own, so the path is set first.
    file.setFileName(path);
    // With AutoCloseHandle the QFile owns the handle once this succeeds. After a failure it does
    // not, hence the close here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
#else
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = NotARegularFileText();
        return false;
    }
    if (identity)
        FileIdentity(path, *identity);
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
#endif
}

bool HandlesHaveNames()
{
#ifdef Q_OS_LINUX
    // Worked out at the first call and kept, with the initialisation guarded against several
    // threads. The folder is asked as well, since handle 0 may be closed while the names still
    // work.
    static const bool named = [] {
        struct stat info
        {
        };
        return ::stat("/proc/self/fd/0", &info) == 0 || ::stat("/proc/self/fd", &info) == 0;
    }();
    return named;
#else
    return false;
#endif
}

qint64 RaiseOpenFileLimit()
{
#ifdef Q_OS_UNIX
    struct rlimit limit
    {
    };
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    // Beyond a million the system's tables cost more than any check needs.
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? rlim_t(1 << 20) : qMin(limit.rlim_max, rlim_t(1 << 20));
    // The limit is only ever raised: a soft limit of 1024 under a hard one of 4096 becomes 4096,
    // while one already at or above the wanted value stays. If the system refuses, `limit` keeps
    // the old value and that is what gets returned.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        struct rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? qint64(1 << 20) : qint64(limit.rlim_cur);
#else
    return 512; // the C runtime's own limit
#endif
}

void ReserveHandles(qint64 count)
{
#ifdef Q_OS_UNIX
    constexpr qint64 small = 64; // the table every program starts with
    // The upper bound keeps the cast to int below in range.
    if (count <= small || count > INT_MAX)
        return;
    const int probe = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (probe < 0)
        return;
    // The lowest free handle from count - 1 on: the table grows to hold it, and stays grown.
    const int high = ::fcntl(probe, F_DUPFD_CLOEXEC, int(count - 1));
    // For a count of 1000 the duplicate gets number 999 or higher. It fails when that number is
    // not below the soft limit; then nothing is reserved and nobody is told.
    if (high >= 0)
        ::close(high);
    ::close(probe);
#else
    Q_UNUSED(count);
#endif
}

THeldFile::THeldFile(int handle)
    : FHandle(handle)
{
}

THeldFile::~THeldFile()
{
#ifdef Q_OS_UNIX
    if (FHandle >= 0)
        ::close(FHandle);
#endif
}

// The source is left with -1, so its destructor does not close the handle a second time.
THeldFile::THeldFile(THeldFile &&other) noexcept
    : FHandle(std::exchange(other.FHandle, -1))
{
}

THeldFile &THeldFile::operator=(THeldFile &&other) noexcept
{
    // Without this check, assigning an object to itself would close its handle and then keep the
    // dead number.
    if (this != &other) {
#ifdef Q_OS_UNIX
        if (FHandle >= 0)
            ::close(FHandle);
#endif
        FHandle = std::exchange(other.FHandle, -1);
    }
    return *this;
}

bool ReadRegularFile(const QString &path, QByteArray &bytes, QString *message, TFileIdentity *identity)
{
#ifdef Q_OS_UNIX
    // A handful of system calls per file: the checker reads thousands of them.
    auto fail = [&](const QString &reason) {
        // Every failure goes through here, so the caller never sees the bytes of an earlier file
        // or half of this one.
        bytes.clear();
        if (message)
            *message = CannotOpenFileMessage(path, reason);
        return false;
    };
    const int fd = ::open(FileNameBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(qt_error_string(errno));
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(NotARegularFileText());
    }
    if (identity)
        *identity = IdentityOf(info);
    try {
        // One byte more than the size tells at once whether the file grew
        // meanwhile. An array of the caller's that is its own and large
        // enough is filled again: no fresh memory for every file of a batch.
        const qsizetype wanted = qsizetype(info.st_size) + 1;
        if (bytes.isDetached() && bytes.capacity() >= wanted)
            bytes.resize(wanted);
        else
            bytes = QByteArray(wanted, Qt::Uninitialized);
        qsizetype done = 0;
        for (;;) {
            // A full buffer must grow before the next read: a read of zero bytes returns 0 and
            // would pass for the end of the file. A file of 1000 bytes gets 1001, so the second
            // read has one byte of room and finds the end. Had it grown to fill all 1001, the
            // buffer would become 66537.
            if (done == bytes.size())
                bytes.resize(bytes.size() + qMax<qsizetype>(bytes.size() / 2, 64 * 1024));
            const ssize_t count = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                // Saved first, because close may overwrite errno.
                const int error = errno;
                ::close(fd);
                return fail(qt_error_string(error));
            }
            if (count == 0)
                break;
            done += count;
        }
        // Drops the spare byte and any unused growth, also when the file turned out shorter than
        // its size said.
        bytes.truncate(done);
    } catch (const std::bad_alloc &) {
        ::close(fd);
        return fail(SystemErrorText(ENOMEM));
    }
    ::close(fd);
    return true;
#else
    QFile file;
    QString openError;
    if (!OpenRegularFile(file, path, &openError, identity)) {
        if (message)
            *message = CannotOpenFileMessage(path, openError);
        return false;
    }
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc &) {
        bytes.clear();
        if (message)
            *message = CannotOpenFileMessage(path, SystemErrorText(ENOMEM));
        return false;
    }
    // readAll has no failure result of its own; a read that broke off shows only in the file's
    // error state.
    if (file.error() != QFileDevice::NoError) {
        bytes.clear();
        if (message)
            *message = CannotOpenFileMessage(path, file.errorString());
        return false;
    }
    return true;
#endif
}
