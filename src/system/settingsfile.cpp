#include "settingsfile.h"

#include "filemessages.h"
#include "regularfile.h"
#include "textlines.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// More than any settings file holds; what lies beyond is not read.
constexpr qint64 MaxSettingsSize = 16 * 1024 * 1024;

// The file a save would replace, links followed: empty when nothing is there
// yet or what is there is a regular file; otherwise the reason not to touch it.
QString ReplaceRefusal(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString(); // nothing there, or a link that leads nowhere yet
    if (info.isFile())
        return QString();
    return NotARegularFileText();
}

} // namespace

TSettingsRead LoadSettingsText(const QString &path)
{
    TSettingsRead result;
    // A link that leads nowhere is a settings file that cannot be opened, not a missing one.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return result;
    result.exists = true;
    QFile file;
    QString openError;
    if (!OpenRegularFile(file, path, &openError)) {
        result.ok = false;
        result.error = CannotOpenFileMessage(path, openError);
        return result;
    }
    const QByteArray bytes = file.read(MaxSettingsSize);
    if (file.error() != QFileDevice::NoError) {
        result.ok = false;
        result.error = CannotOpenFileMessage(path, file.errorString());
        return result;
    }
    result.text = JoinLinesCrLf(SplitLines(bytes));
    return result;
}

bool SaveSettingsText(const QString &path, const QByteArray &content, QString *error)
{
    const QString refusal = ReplaceRefusal(path);
    if (!refusal.isEmpty()) {
        if (error)
            *error = CannotCreateFileMessage(path, refusal);
        return false;
    }
    // Written beside and renamed over the old file (the link's target, where
    // it is a link): a failure at any point leaves it whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        if (error)
            *error = CannotCreateFileMessage(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

bool SaveSettingsFile(const QString &path, const QByteArray &content, QString *error)
{
    // A folder that cannot be made shows in the save below, with the system's reason.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return SaveSettingsText(path, content, error);
}
