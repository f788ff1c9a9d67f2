#include "checkfolder.h"
#include "filemessages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <limits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

QString CheckFolderPrefix()
{
    return QStringLiteral("dududozid-");
}

QString CheckFolderLockName()
{
    return QStringLiteral(".sperre");
}

namespace {

#ifdef Q_OS_UNIX
// The parent as it must be: a folder, no link, the user's own. A folder of the
// user's that others could look into is closed to them first.
bool ParentUsable(const QByteArray &parent, int &error)
{
    struct stat info
    {
    };
    if (::lstat(parent.constData(), &info) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        error = EPERM; // a link, a file, or someone else's folder: never used
        return false;
    }
    if ((info.st_mode & 07777) != 0700 && ::chmod(parent.constData(), 0700) != 0) {
        error = errno;
        return false;
    }
    return true;
}
#endif

QString WithSlash(const QString &directory)
{
    return directory.endsWith(u'/') ? directory : directory + u'/';
}

} // namespace

QString CheckFolderParent(const QString &tempDirectory)
{
    if (tempDirectory.isEmpty())
        return QString();
#ifdef Q_OS_UNIX
    return WithSlash(tempDirectory) + CheckFolderPrefix() + QString::number(::getuid()) + u'/';
#else
    return WithSlash(tempDirectory) + CheckFolderPrefix() + QStringLiteral("benutzer/");
#endif
}

TCheckFolder::TCheckFolder(const QString &tempDirectory)
{
    if (tempDirectory.isEmpty()) {
        FError = QStringLiteral("Es ist kein Verzeichnis für temporäre Dateien bekannt.");
        return;
    }
    QString directory = CheckFolderParent(tempDirectory);
#ifdef Q_OS_UNIX
    // Without the trailing "/": with it, lstat would follow a link in the parent's place.
    const QByteArray parent = QFile::encodeName(directory.chopped(1));
    bool inParent = true;
    // mkdtemp creates the folder exclusively with mode 0700, under a name that
    // a clean-up takes only from a maker that is gone (see RemoveStaleIn);
    // once its lock is held it takes its real name.
    QByteArray building;
    // The parent goes when its last folder goes: one that vanishes between
    // the check and mkdtemp is made again.
    for (int attempt = 0;; ++attempt) {
        if (inParent) {
            if (::mkdir(parent.constData(), 0700) != 0 && errno != EEXIST) {
                FError = SystemErrorText(errno);
                return;
            }
            int error = 0;
            if (!ParentUsable(parent, error)) {
                if (error == ENOENT && attempt < 10)
                    continue;
                if (error != EPERM) {
                    FError = SystemErrorText(error);
                    return;
                }
                // Another user's folder, a link or a file holds the parent's name:
                // the folder goes straight into the temporary directory, as it
                // did before there was a parent.
                inParent = false;
                directory = WithSlash(tempDirectory);
            }
        }
        // The process id tells a later clean-up whether the folder's maker still runs.
        building = QFile::encodeName(directory + CheckFolderPrefix() + QStringLiteral("neu-")
            + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
        if (::mkdtemp(building.data()))
            break;
        if (errno != ENOENT || attempt >= 10) {
            FError = SystemErrorText(errno);
            return;
        }
    }
    const QString pattern = directory + CheckFolderPrefix() + QString::number(QCoreApplication::applicationPid())
        + QStringLiteral("-XXXXXX");
    const QByteArray lockPath = building + '/' + QFile::encodeName(CheckFolderLockName());
    const QByteArray unlockedPath = lockPath + "-neu";
    const auto giveUp = [&](int error) {
        if (FLock >= 0)
            ::close(FLock);
        FLock = -1;
        ::unlink(unlockedPath.constData());
        ::unlink(lockPath.constData());
        ::rmdir(building.constData());
        if (inParent)
            ::rmdir(parent.constData()); // only when no other folder is in it
        FError = SystemErrorText(error);
    };
    // The lock file takes its name only once it is locked: a clean-up that
    // finds it can never take it between its creation and its lock.
    FLock = ::open(unlockedPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (FLock < 0 || ::flock(FLock, LOCK_EX | LOCK_NB) != 0
        || ::rename(unlockedPath.constData(), lockPath.constData()) != 0) {
        giveUp(errno);
        return;
    }
    QByteArray name = QFile::encodeName(pattern);
    ::memcpy(name.data() + name.size() - 6, building.constData() + building.size() - 6, 6);
    if (::rename(building.constData(), name.constData()) != 0) {
        giveUp(errno);
        return;
    }
    FPath = QFile::decodeName(name) + u'/';
    if (inParent)
        FParent = directory;
#else
    const QString pattern = directory + CheckFolderPrefix() + QString::number(QCoreApplication::applicationPid())
        + QStringLiteral("-XXXXXX");
    QDir().mkdir(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (int attempt = 0; attempt < 100 && FPath.isEmpty(); ++attempt) {
        QString name = pattern;
        name.chop(6);
        name += QString::number(QRandomGenerator::global()->bounded(1000000), 36).rightJustified(6, u'0');
        if (QDir().mkdir(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            FPath = name + u'/';
    }
    if (FPath.isEmpty())
        FError = QStringLiteral("Das Verzeichnis kann nicht angelegt werden.");
    else
        FParent = directory;
#endif
}

TCheckFolder::~TCheckFolder()
{
    if (!FPath.isEmpty())
        QDir(FPath).removeRecursively(); // links inside are removed, never followed
#ifdef Q_OS_UNIX
    if (FLock >= 0)
        ::close(FLock); // the lock goes last: until the folder is gone, it is in use
#endif
    // An empty parent goes too; one that still holds another run's folder stays.
    if (!FParent.isEmpty())
        QDir().rmdir(FParent.chopped(1));
}

namespace {

#ifdef Q_OS_UNIX
// Whether the process `pid` (as a name gives it) surely no longer runs here.
bool ProcessGone(const QString &pid)
{
    bool ok = false;
    const qint64 number = pid.toLongLong(&ok);
    if (!ok || number <= 0 || number > std::numeric_limits<pid_t>::max())
        return false;
    // A process that runs, ours or another user's (EPERM), keeps its folder.
    return ::kill(pid_t(number), 0) != 0 && errno == ESRCH;
}

// How long a folder in the making may be without its lock: its maker locks
// it at once, so one without a lock for longer was left by a killed maker,
// even one whose process id this program cannot see (another PID namespace).
// It never holds a copy: copies go into a folder only after its renaming.
constexpr qint64 MakingSeconds = 600;
#endif

// Removes the stale check folders in `folder` (with a trailing "/").
int RemoveStaleIn(const QString &parent)
{
    int removed = 0;
#ifdef Q_OS_UNIX
    static const QRegularExpression shape(QStringLiteral("^dududozid-([0-9]{1,10})-[A-Za-z0-9]{6}$"));
    // A folder still in the making, or left by a maker killed before it
    // renamed it; older versions gave no process id.
    static const QRegularExpression making(QStringLiteral("^dududozid-neu-(?:([0-9]{1,10})-)?[A-Za-z0-9]{6}$"));
    const QDir directory(parent);
    const QStringList names = directory.entryList(
        { CheckFolderPrefix() + u'*' }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : names) {
        QRegularExpressionMatch match = shape.match(name);
        const bool inMaking = !match.hasMatch();
        if (inMaking)
            match = making.match(name);
        if (!match.hasMatch())
            continue;
        const QString path = directory.filePath(name);
        struct stat info
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::getuid())
            continue; // not ours, or a link
        // The lock decides, whoever holds it and whatever process ids it can
        // see; the lock is held while the folder goes, so that two starts
        // never clean up the same folder at once.
        const int lock = ::open(QFile::encodeName(path + u'/' + CheckFolderLockName()).constData(),
            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (lock >= 0) {
            struct stat lockInfo
            {
            };
            const bool free
                = ::fstat(lock, &lockInfo) == 0 && S_ISREG(lockInfo.st_mode) && ::flock(lock, LOCK_EX | LOCK_NB) == 0;
            if (free && QDir(path).removeRecursively())
                ++removed;
            ::close(lock);
            continue;
        }
        if (errno != ENOENT)
            continue;
        if (inMaking) {
            // Without a lock: its maker must be gone, and it must have waited
            // longer than making takes, in case its maker runs where this
            // program cannot see it.
            const QString pid = match.captured(1);
            if (!pid.isEmpty() && !ProcessGone(pid))
                continue;
            const qint64 age = QDateTime::currentSecsSinceEpoch() - qint64(info.st_mtim.tv_sec);
            if (age <= MakingSeconds)
                continue;
        } else if (!ProcessGone(match.captured(1))) {
            continue; // a folder of an older kind, without a lock: its process id decides
        }
        if (QDir(path).removeRecursively())
            ++removed;
    }
#else
    Q_UNUSED(parent);
#endif
    return removed;
}

} // namespace

int RemoveStaleCheckFolders(const QString &tempDirectory)
{
    if (tempDirectory.isEmpty())
        return 0;
#ifdef Q_OS_UNIX
    // Only the program's own parent is listed, never the whole temporary directory.
    const QString parent = CheckFolderParent(tempDirectory);
    int error = 0;
    if (!ParentUsable(QFile::encodeName(parent.chopped(1)), error))
        return 0;
    const int removed = RemoveStaleIn(parent);
    ::rmdir(QFile::encodeName(parent.chopped(1)).constData()); // when nothing is left in it
    return removed;
#else
    return 0;
#endif
}

int RemoveStaleCheckFoldersBeside(const QString &tempDirectory)
{
    return tempDirectory.isEmpty() ? 0 : RemoveStaleIn(WithSlash(tempDirectory));
}
