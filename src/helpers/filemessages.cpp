/*
 * Puts both texts into a fixed German sentence with one arg call, so a "%2" inside a path is never
 * filled in.
 */
#include "filemessages.h"

#include <QDir>

QString CannotOpenFileMessage(const QString &path, const QString &systemError)
{
    return QStringLiteral("Datei %1 kann nicht geöffnet werden. %2").arg(QDir::toNativeSeparators(path), systemError);
}

QString CannotCreateFileMessage(const QString &path, const QString &systemError)
{
    return QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2")
        .arg(QDir::toNativeSeparators(path), systemError);
}
