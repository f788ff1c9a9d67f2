/*
 * Opens a path only when a regular file stands behind it, and reads such a file whole.
 * ReadRegularFile builds on OpenRegularFile, which yields a bare reason, and wraps that reason in
 * the message naming the file. On Unix the open descriptor is checked, elsewhere the path before
 * opening.
 */
#include "regularfile.h"
#include "filemessages.h"

#include <new>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
#endif

QString NotARegularFileText()
{
    return QStringLiteral("Dies ist keine gewöhnliche Datei.");
}

bool OpenRegularFile(QFile &file, const QString &path, QString *error)
{
#ifdef Q_OS_UNIX
    // Opened without waiting: a named pipe would otherwise hold the program
    // until a writer comes; what it is is asked of the opened file itself, so
    // nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (error)
            *error = qt_error_string(errno);
        return false;
    }
    struct stat info
    {
    };
    // Until the QFile owns the descriptor, every early return has to close it by hand.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (error)
            *error = NotARegularFileText();
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    // With AutoCloseHandle the QFile closes the descriptor later, but only if this open succeeds.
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
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
#endif
}

bool ReadRegularFile(const QString &path, QByteArray &bytes, QString *message)
{
    QFile file;
    QString openError;
    if (!OpenRegularFile(file, path, &openError)) {
        if (message)
            *message = CannotOpenFileMessage(path, openError);
        return false;
    }
    // Running out of memory in readAll becomes an ordinary failure here, with a message and empty
    // bytes.
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc &) {
        bytes.clear();
        if (message)
            *message = CannotOpenFileMessage(path, QStringLiteral("Nicht genügend Arbeitsspeicher."));
        return false;
    }
    // readAll also returns what came before a read error; only the file's error state tells a
    // partial read.
    if (file.error() != QFileDevice::NoError) {
        bytes.clear();
        if (message)
            *message = CannotOpenFileMessage(path, file.errorString());
        return false;
    }
    return true;
}
