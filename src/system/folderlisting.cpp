/*
 * Looks at paths and folders through the system's calls, converting names with FileNameBytes and
 * FileNameFromBytes on Unix so that they survive the way in and out. ListFolder does the reading;
 * ListFolderNames reduces its result to name and kind, and ResolveLossyPath uses it to find the
 * real entry behind a damaged name. Elsewhere QDir and QFileInfo take the place of the system's
 * calls.
 */
#include "folderlisting.h"

#include "filenames.h"

#include <cerrno>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDir>
#include <QFileInfo>
#endif

TPathInfo LookAtPath(const QString &path)
{
    TPathInfo result;
#ifdef Q_OS_UNIX
    const QByteArray bytes = FileNameBytes(path);
    struct stat info
    {
    };
    if (::stat(bytes.constData(), &info) == 0) {
        // Whatever is not a folder counts as File here, devices and pipes included.
        result.Kind = S_ISDIR(info.st_mode) ? TPathKind::Folder : TPathKind::File;
        result.Size = qint64(info.st_size);
        result.Device = quint64(info.st_dev);
        result.Inode = quint64(info.st_ino);
    } else if (::lstat(bytes.constData(), &info) == 0) {
        // The link itself is there but could not be followed. Size, device and inode keep their
        // zeros.
        result.Kind = TPathKind::DanglingLink;
    }
#else
    const QFileInfo info(path);
    if (info.isDir())
        result.Kind = TPathKind::Folder;
    else if (info.exists())
        result.Kind = TPathKind::File;
    else if (info.isSymLink())
        result.Kind = TPathKind::DanglingLink;
    result.Size = info.size();
#endif
    return result;
}

bool ListFolder(const QString &folder, QList<TFolderEntry> &entries, int &error)
{
    entries.clear();
#ifdef Q_OS_UNIX
    // O_DIRECTORY makes anything but a folder fail at once with ENOTDIR.
    const int fd = ::open(FileNameBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    // On success the descriptor belongs to dir and closedir closes it; only on failure is it
    // closed here, after errno was saved.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        error = errno;
        ::close(fd);
        return false;
    }
    // readdir returns null both at the end and on an error; only errno tells them apart, so it has
    // to be 0 before each call.
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        // Skips exactly "." and ".."; names such as ".x" or "..a" stay in the list.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        TFolderEntry item;
        item.Name = FileNameFromBytes(QByteArrayView(name));
        struct stat info
        {
        };
        // Looked up relative to the open folder, so the result still belongs to it if the folder
        // is renamed meanwhile.
        if (::fstatat(fd, name, &info, 0) == 0) {
            item.Folder = S_ISDIR(info.st_mode);
            item.Size = qint64(info.st_size);
        } else if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
            item.Dangling = true;
        } else {
            // Also the case for an entry deleted between readdir and this look.
            item.Unknown = true;
        }
        entries.append(item);
        // The looks above may have left an errno that would pass for a read error at the end of
        // the folder.
        errno = 0;
    }
    // Taken before closedir can change errno. After a read error, the entries gathered so far stay
    // in the list although the answer is false.
    error = errno;
    ::closedir(dir);
    return error == 0;
#else
    const QDir dir(folder);
    if (!dir.exists()) {
        error = ENOENT;
        return false;
    }
    for (const QFileInfo &info :
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort)) {
        TFolderEntry item;
        item.Name = info.fileName();
        item.Folder = info.isDir();
        item.Dangling = info.isSymLink() && !info.exists();
        item.Size = info.size();
        entries.append(item);
    }
    error = 0;
    return true;
#endif
}

QList<TListedName> ListFolderNames(const QString &folder)
{
    QList<TFolderEntry> entries;
    int error = 0;
    QList<TListedName> names;
    if (!ListFolder(folder, entries, error))
        return names;
    names.reserve(entries.size());
    for (const TFolderEntry &entry : std::as_const(entries))
        names.append({ entry.Name, entry.Folder });
    return names;
}

QString ResolveLossyPath(const QString &path)
{
    if (!path.contains(QChar::ReplacementCharacter) || LookAtPath(path).Kind != TPathKind::Missing)
        return path;
    const QStringList parts = path.split(u'/');
    QString resolved = parts.first(); // empty for an absolute path
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        QString found = part;
        if (part.contains(QChar::ReplacementCharacter)) {
            QList<TFolderEntry> entries;
            int error = 0;
            // If the folder cannot be listed, the part is kept unchanged and the walk goes on.
            if (ListFolder(resolved.isEmpty() ? QStringLiteral("/") : resolved, entries, error)) {
                int matches = 0;
                for (const TFolderEntry &entry : std::as_const(entries)) {
                    // How a lossy decoding spells the entry's name.
                    if (QString::fromUtf8(FileNameBytes(entry.Name)) == part) {
                        found = entry.Name;
                        ++matches;
                    }
                }
                // Names that differ only in their invalid bytes decode alike, so two matches
                // cannot be told apart and the path is given back untouched.
                if (matches != 1)
                    return path;
            }
        }
        resolved += u'/' + found;
    }
    return resolved;
}
