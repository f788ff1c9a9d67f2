#include "tempcopy.h"

#include "regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

QString CountedName(const QString &name, int counter)
{
    if (counter == 0)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString tag = u'_' + QString::number(counter);
    return dot < 0 ? name + tag : name.left(dot) + tag + name.mid(dot);
}

#ifndef Q_OS_UNIX
// Also a dangling link holds its name: QFileInfo::exists() alone follows links.
bool NameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}
#endif

} // namespace

TTempCopy WriteTemporaryCopy(const QString &directory, const QString &name, const QByteArray &bytes, int firstCounter)
{
    QString folder = directory;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';

    TTempCopy copy;
    const int first = qMax(0, firstCounter);
    for (int counter = first; counter <= first + MaxTempCopyCounter; ++counter) {
        copy.Path = folder + CountedName(name, counter);
#ifdef Q_OS_UNIX
        // Plain system calls: the checker writes thousands of copies. O_EXCL with
        // O_NOFOLLOW: an existing name, a planted link included, fails instead of
        // being opened and written through.
        const QByteArray encoded = QFile::encodeName(copy.Path);
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            copy.Error = qt_error_string(errno);
            if (errno == EEXIST)
                continue; // another check this second, or another instance
            return copy;
        }
        qint64 done = 0;
        int error = 0;
        while (done < bytes.size()) {
            const ssize_t count = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                error = count < 0 ? errno : ENOSPC;
                break;
            }
            done += count;
        }
        if (::close(fd) != 0 && error == 0 && errno != EINTR)
            error = errno;
        if (error != 0) {
            copy.Error = qt_error_string(error);
            ::unlink(encoded.constData()); // no half-written copy is left behind
            return copy;
        }
        copy.Ok = true;
        copy.Error.clear();
        return copy;
#else
        QFile file(copy.Path);
        // NewOnly creates with O_EXCL: an existing name, a planted link
        // included, fails instead of being opened and written through.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            copy.Error = file.errorString();
            if (NameTaken(copy.Path))
                continue; // another check this second, or another instance
            return copy;
        }
        // A short write is tried again: the next attempt names the reason.
        qint64 done = 0;
        while (done < bytes.size()) {
            const qint64 count = file.write(bytes.constData() + done, bytes.size() - done);
            if (count <= 0)
                break;
            done += count;
        }
        if (done < bytes.size() || !file.flush()) {
            copy.Error = file.errorString();
            file.remove(); // no half-written copy is left behind
            return copy;
        }
        file.close();
        if (file.error() != QFileDevice::NoError) {
            copy.Error = file.errorString();
            file.remove();
            return copy;
        }
        copy.Ok = true;
        copy.Error.clear();
        return copy;
#endif
    }
    return copy;
}

void RemoveTemporaryCopy(const QString &path)
{
#ifdef Q_OS_UNIX
    ::unlink(QFile::encodeName(path).constData());
#else
    QFile::remove(path);
#endif
}

TMemoryCopy::TMemoryCopy(QByteArrayView bytes)
{
#ifdef Q_OS_LINUX
    // Close-on-exec: only the validator it is handed to sees it, not every child.
    const int fd = memfd_create("dududozid-copy", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            ::close(fd);
            return;
        }
        done += count;
    }
    // The validator reads the bytes the loading accepted, and nothing can change them.
    ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    if (!HandlesHaveNames()) {
        ::close(fd); // no /proc: a child could not open it by name
        return;
    }
    FFile = THeldFile(fd);
#else
    Q_UNUSED(bytes);
#endif
}

QString RandomCopyName(const QString &suffix)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    quint32 random[32];
    QRandomGenerator::system()->fillRange(random);
    QString name;
    name.reserve(32 + suffix.size());
    for (const quint32 value : random)
        name += QLatin1Char(letters[value % 36]);
    return name + suffix;
}

THandleNames::THandleNames(const QString &folder)
{
#ifdef Q_OS_LINUX
    if (!HandlesHaveNames() || folder.isEmpty()) {
        FError = QStringLiteral("Das System gibt offenen Dateien keine Namen.");
        return;
    }
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QString link = base + RandomCopyName(QString());
        if (::symlink("/proc/self/fd", QFile::encodeName(link).constData()) == 0) {
            FLink = link;
            FError.clear();
            return;
        }
        FError = qt_error_string(errno);
        if (errno != EEXIST)
            return;
    }
#else
    Q_UNUSED(folder);
    FError = QStringLiteral("Das System gibt offenen Dateien keine Namen.");
#endif
}

THandleNames::~THandleNames()
{
#ifdef Q_OS_UNIX
    if (!FLink.isEmpty())
        ::unlink(QFile::encodeName(FLink).constData());
#endif
}
