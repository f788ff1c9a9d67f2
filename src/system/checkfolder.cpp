#include "checkfolder.h"
#include "filemessages.h"

#include <QCoreApplication>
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
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

QString CheckFolderPrefix()
{
    return QStringLiteral("dududozid-");
}

TCheckFolder::TCheckFolder(const QString &tempDirectory)
{
    if (tempDirectory.isEmpty()) {
        FError = QStringLiteral("Es ist kein Verzeichnis für temporäre Dateien bekannt.");
        return;
    }
    QString directory = tempDirectory;
    if (!directory.endsWith(u'/'))
        directory += u'/';
    const QString pattern = directory + CheckFolderPrefix() + QString::number(QCoreApplication::applicationPid())
        + QStringLiteral("-XXXXXX");
#ifdef Q_OS_UNIX
    // mkdtemp creates the folder exclusively with mode 0700.
    QByteArray name = QFile::encodeName(pattern);
    if (!::mkdtemp(name.data())) {
        FError = SystemErrorText(errno);
        return;
    }
    FPath = QFile::decodeName(name) + u'/';
#else
    for (int attempt = 0; attempt < 100 && FPath.isEmpty(); ++attempt) {
        QString name = pattern;
        name.chop(6);
        name += QString::number(QRandomGenerator::global()->bounded(1000000), 36).rightJustified(6, u'0');
        if (QDir().mkdir(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            FPath = name + u'/';
    }
    if (FPath.isEmpty())
        FError = QStringLiteral("Das Verzeichnis kann nicht angelegt werden.");
#endif
}

TCheckFolder::~TCheckFolder()
{
    if (!FPath.isEmpty())
        QDir(FPath).removeRecursively(); // links inside are removed, never followed
}

int RemoveStaleCheckFolders(const QString &tempDirectory)
{
    if (tempDirectory.isEmpty())
        return 0;
    int removed = 0;
#ifdef Q_OS_UNIX
    static const QRegularExpression shape(QStringLiteral("^dududozid-([0-9]{1,10})-[A-Za-z0-9]{6}$"));
    const QDir directory(tempDirectory);
    const QStringList names = directory.entryList(
        { CheckFolderPrefix() + u'*' }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = shape.match(name);
        if (!match.hasMatch())
            continue;
        const QString path = directory.filePath(name);
        struct stat info
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::getuid())
            continue; // not ours, or a link
        bool ok = false;
        const qint64 pid = match.captured(1).toLongLong(&ok);
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
            continue;
        // A process that runs, ours or another user's (EPERM), keeps its folder.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (QDir(path).removeRecursively())
            ++removed;
    }
#else
    Q_UNUSED(tempDirectory);
#endif
    return removed;
}
