/*
 * Answers version questions for exactly one file, the running executable, from numbers compiled in
 * as macros. Both GetFileVersionString forms end in FileVersionText, which asks
 * IsRunningExecutable first and fills the record only on a match.
 */
#include "version.h"
#include "trimming.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Compares canonical paths, so a link or a relative name that leads to the running program still
// matches. Existence is tested first because canonicalFilePath is empty for a missing file, and
// two empty paths would compare equal.
bool IsRunningExecutable(const QString &fileName)
{
    const QFileInfo given(fileName);
    const QFileInfo running(RunningExecutablePath());
    if (!given.exists() || !running.exists())
        return false;
    return given.canonicalFilePath() == running.canonicalFilePath();
}

} // namespace

QString RunningExecutablePath()
{
    return QCoreApplication::applicationFilePath();
}

QString FileVersionText(const QString &fileName, TFileVersion &version, const QString &separator)
{
    // Trimming only decides whether a name was given; a given name is used as it stands.
    const QString file = TrimmedControl(fileName).isEmpty() ? RunningExecutablePath() : fileName;
    if (!IsRunningExecutable(file))
        return QString();

    version.Major = DUDUDOZID_VERSION_MAJOR;
    version.Minor = DUDUDOZID_VERSION_MINOR;
    version.Release = DUDUDOZID_VERSION_PATCH;
    version.Build = DUDUDOZID_VERSION_TWEAK;
    return QString::number(version.Major) + separator + QString::number(version.Minor) + separator
        + QString::number(version.Release) + separator + QString::number(version.Build);
}

QString GetFileVersionString(const QString &fileName, TFileVersion &version)
{
    return FileVersionText(fileName, version, QStringLiteral("."));
}

QString GetFileVersionString(const QString &fileName)
{
    TFileVersion version;
    return GetFileVersionString(fileName, version);
}
