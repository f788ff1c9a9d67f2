/*
 * Turns inotify's raw records into events that carry folder paths, and holds helpers for file
 * system types, file stamps and moving files. Watch stores the kernel's watch descriptor with its
 * folder in FFolders, and Read, run by the socket notifier, uses that table to find the folder of
 * each record. Forget and the end of a folder take entries out again. Read hands over what it
 * gathered in one batch, so an event loop must run for events to arrive.
 */
#include "folderwatch.h"

#include "filemessages.h"
#include "filenames.h"

#include <QDir>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#endif

namespace {

QString JoinPath(const QString &folder, const QString &name)
{
    // Keeps the root folder from giving "//name".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace

TFolderEvents::TFolderEvents(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_LINUX
    // Leaves FHandle at -1, so Ok() is false and every Watch answers Failed with ENOSYS.
    if (qgetenv("DUDUDOZID_INOTIFY") == "aus") {
        FError = QStringLiteral("abgeschaltet durch DUDUDOZID_INOTIFY=aus");
        return;
    }
    // Non-blocking, because Read goes on until the queue is empty and would otherwise hang on its
    // last read. Close-on-exec keeps the handle out of programs started later.
    FHandle = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FHandle < 0) {
        FError = SystemErrorText(errno);
        return;
    }
    FNotifier = new QSocketNotifier(FHandle, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TFolderEvents::Read);
#else
    FError = QStringLiteral("auf diesem System nicht verfügbar");
#endif
}

TFolderEvents::~TFolderEvents()
{
#ifdef Q_OS_LINUX
    // Closing the handle drops all of its watches in the kernel.
    if (FHandle >= 0)
        ::close(FHandle);
#endif
}

TFolderEvents::TAdded TFolderEvents::Watch(const QString &folder, bool subfolders, int &error)
{
#ifdef Q_OS_LINUX
    if (FHandle < 0) {
        error = ENOSYS;
        return TAdded::Failed;
    }
    // Creations are asked for only to see new subfolders (a file counts once
    // it was closed after writing): each is an event more in the system's
    // queue, which a thousand files arriving at once would fill twice as fast.
    const uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF
        | IN_ONLYDIR | IN_EXCL_UNLINK | (subfolders ? IN_CREATE : 0);
    // A folder already watched gives the same descriptor again; the new mask then replaces the old
    // one, and the path stored below replaces the earlier path.
    const int wd = ::inotify_add_watch(FHandle, FileNameBytes(folder).constData(), mask);
    if (wd < 0) {
        error = errno;
        return errno == ENOSPC ? TAdded::LimitReached : TAdded::Failed;
    }
    FFolders.insert(wd, folder);
    return TAdded::Added;
#else
    Q_UNUSED(folder);
    Q_UNUSED(subfolders);
    error = ENOSYS;
    return TAdded::Failed;
#endif
}

void TFolderEvents::Forget(const QString &folder)
{
#ifdef Q_OS_LINUX
    // The slash keeps siblings out: forgetting "/a/b" takes "/a/b/c" along but not "/a/bc".
    const QString below = folder.endsWith(u'/') ? folder : folder + u'/';
    for (auto it = FFolders.begin(); it != FFolders.end();) {
        if (it.value() == folder || it.value().startsWith(below)) {
            ::inotify_rm_watch(FHandle, it.key());
            // The kernel still queues an IN_IGNORED for a removed watch. With the entry gone Read
            // skips it, so a forgotten folder is not reported as FolderGone.
            it = FFolders.erase(it);
        } else {
            ++it;
        }
    }
#else
    Q_UNUSED(folder);
#endif
}

void TFolderEvents::Read()
{
#ifdef Q_OS_LINUX
    QList<TEvent> events;
    // The records are read in place through a pointer, which needs the alignment of inotify_event.
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(FHandle, buffer, sizeof buffer);
        // Zero or an error, usually EAGAIN for an emptied queue, ends the reading; what was
        // gathered is still delivered.
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
            // Records vary in length: the fixed head plus len bytes for the padded name. Advanced
            // before any continue below, or the loop would stay on the same record.
            offset += ssize_t(sizeof(struct inotify_event) + event->len);
            // Must come before the lookup: an overflow record belongs to no watch and would be
            // skipped as unknown.
            if (event->mask & IN_Q_OVERFLOW) {
                events.append({ TKind::Overflow, QString(), QString() });
                continue;
            }
            const auto found = FFolders.constFind(event->wd);
            if (found == FFolders.constEnd())
                continue;
            // A copy, since the entry may be removed from the table before the event is built.
            const QString folder = found.value();
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
                // A folder moved away is watched no more: its path no longer leads to it.
                if (!(event->mask & IN_IGNORED))
                    ::inotify_rm_watch(FHandle, event->wd);
                // Removed at the first of these records, so the IN_IGNORED that follows finds no
                // entry and FolderGone is told once for the watch.
                FFolders.remove(event->wd);
                events.append({ TKind::FolderGone, folder, QString() });
                continue;
            }
            const QString name = event->len > 0
                ? FileNameFromBytes(QByteArrayView(static_cast<const char *>(event->name)))
                : QString();
            // What is left concerns entries in the folder, and without a name there is nothing to
            // report.
            if (name.isEmpty())
                continue;
            const bool isFolder = event->mask & IN_ISDIR;
            if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                if (!isFolder) // a folder tells of its own going
                    events.append({ TKind::Gone, folder, name });
            } else if (isFolder && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                // IN_MOVED_TO is in the mask in any case, so a folder moved in is told even where
                // Watch was called without subfolders; a newly made one is not.
                events.append({ TKind::FolderAdded, folder, name });
            } else if (event->mask & IN_CLOSE_WRITE) {
                events.append({ TKind::Written, folder, name });
            } else if (event->mask & IN_MOVED_TO) {
                events.append({ TKind::MovedIn, folder, name });
            }
        }
    }
    // Called after the reading loop, so the handler may call Watch or Forget without changing
    // FFolders under it.
    if (!events.isEmpty() && OnEvents)
        OnEvents(events);
#endif
}

QString FileSystemType(const QString &path)
{
#ifdef Q_OS_LINUX
    struct statfs info
    {
    };
    if (::statfs(FileNameBytes(path).constData(), &info) != 0)
        return QString();
    // Cut to 32 bits without sign, since the width and sign of f_type differ between platforms and
    // a value such as 0xFF534D42 could otherwise appear negative.
    switch (quint32(info.f_type)) {
    case 0xEF53:
        // ext2 and ext3 carry the same number and are named "ext4" too.
        return QStringLiteral("ext4");
    case 0x01021994:
        return QStringLiteral("tmpfs");
    case 0x9123683E:
        return QStringLiteral("btrfs");
    case 0x58465342:
        return QStringLiteral("xfs");
    case 0x2FC12FC1:
        return QStringLiteral("zfs");
    case 0x794C7630:
        return QStringLiteral("overlay");
    case 0x6969:
        return QStringLiteral("nfs");
    case 0x517B:
        return QStringLiteral("smb");
    case 0xFF534D42:
        return QStringLiteral("cifs");
    case 0xFE534D42:
        return QStringLiteral("smb2");
    case 0x65735546:
        return QStringLiteral("fuse");
    case 0x01021997:
        return QStringLiteral("9p");
    case 0x5346414F:
    case 0x6B414653:
        return QStringLiteral("afs");
    case 0x00C36400:
        return QStringLiteral("ceph");
    case 0x73757245:
        return QStringLiteral("coda");
    case 0x564C:
        return QStringLiteral("ncp");
    case 0x786F4256:
        return QStringLiteral("vboxsf");
    default:
        return QStringLiteral("0x%1").arg(quint32(info.f_type), 0, 16);
    }
#else
    Q_UNUSED(path);
    return QString();
#endif
}

bool WatchStampOf(const QString &path, TWatchStamp &stamp)
{
#ifdef Q_OS_UNIX
    struct stat info
    {
    };
    // A folder, a device or a path that cannot be looked at leaves the stamp as it was.
    if (::stat(FileNameBytes(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    stamp.Size = qint64(info.st_size);
    // The time of the last status change, not of the content: it also moves when the modification
    // time is set back, or when rights change. 5 s and 20 ns give 5000000020.
    stamp.ChangedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    stamp.Inode = quint64(info.st_ino);
    return true;
#else
    Q_UNUSED(path);
    Q_UNUSED(stamp);
    return false;
#endif
}

// Tries one name after another and lets the system refuse a taken one in the same step that moves
// the file. Checking first and renaming afterwards would leave a gap in which another program
// could create the target.
QString MoveIntoFolder(const QString &path, const QString &folder, QString &error)
{
#ifdef Q_OS_LINUX
    const QByteArray from = FileNameBytes(path);
    // Makes one level only; a missing parent is an error. A folder that is already there is fine.
    if (::mkdir(FileNameBytes(folder).constData(), 0777) != 0 && errno != EEXIST) {
        error = CannotCreateFileMessage(folder, SystemErrorText(errno));
        return QString();
    }
    // Without a slash lastIndexOf gives -1, so mid(0) takes the whole path as the name.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    for (int counter = 0; counter < 10000; ++counter) {
        const QString target = JoinPath(folder, SortedFileName(name, counter));
        const QByteArray to = FileNameBytes(target);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return target;
        int cause = errno;
        if (cause == EINVAL || cause == ENOSYS) {
            // A file system that cannot rename without replacing: a second
            // name first, which is never made over an existing one.
            if (::link(from.constData(), to.constData()) == 0) {
                ::unlink(from.constData());
                return target;
            }
            // The failure of the link now decides: EEXIST goes on to the next name like a refused
            // rename, anything else ends the attempt.
            cause = errno;
        }
        if (cause == EEXIST)
            continue;
        // Any cause but a taken name would meet the next name as well, so it stops here.
        error = cause == EXDEV ? QStringLiteral("Der Ordner %1 liegt auf einem anderen Dateisystem; die Datei bleibt, "
                                                "wo sie ist.")
                                     .arg(QDir::toNativeSeparators(folder))
                               : SystemErrorText(cause);
        return QString();
    }
    error
        = QStringLiteral("Im Ordner %1 sind alle Namen für die Datei vergeben.").arg(QDir::toNativeSeparators(folder));
    return QString();
#else
    Q_UNUSED(path);
    Q_UNUSED(folder);
    error = QStringLiteral("Auf diesem System nicht verfügbar.");
    return QString();
#endif
}
