/*
 * Turns items dropped onto the window, or command-line arguments treated as such a drop, into one
 * decision: load a single file, refuse with a message, or do nothing. CommandLineDrop builds
 * absolute file addresses with UrlOfLocalPath; DecideDrop takes an address back to a path through
 * LocalPathOfUrl. DropMessage supplies the German text for a refusal. On Unix the two conversions
 * have to mirror each other so that file names with bytes that are no UTF-8 survive the round
 * trip.
 */
#include "drops.h"

#include "filenames.h"

#include <QDir>

#include <algorithm>

QString FileNamePart(const QString &path)
{
#ifdef Q_OS_WIN
    const qsizetype cut = std::max({ path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')),
        path.lastIndexOf(QLatin1Char(':')) });
#else
    // Here only "/" separates: "\\" and ":" are letters of a name like any other.
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
#endif
    // Without a separator the cut is -1 and mid(0) gives the whole path; "/a/b.xml" is cut at 2
    // and gives "b.xml".
    return path.mid(cut + 1);
}

QString FileExtension(const QString &path)
{
    // Running from the end finds the last dot first: "a.tar.gz" gives ".gz".
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == u'.')
            return path.mid(i);
        // Separators of both platforms and the drive colon end the name.
        if (c == u'\\' || c == u'/' || c == u':')
            break;
    }
    return QString();
}

QString UpperAsciiLetters(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        // toUpper() would also change letters outside ASCII, "ß" even into "SS".
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return result;
}

TDropDecision DecideDrop(const QList<QUrl> &urls)
{
    // The count is tested before the content, so two items are refused even when neither is a
    // file.
    if (urls.size() > 1)
        return { TDropAction::TooMany, QString() };
    if (urls.isEmpty())
        return { TDropAction::Nothing, QString() };
    const QUrl &url = urls.constFirst();
    // Anything without a local path cannot be fetched: ignored without a word.
    const QString path = LocalPathOfUrl(url);
    if (path.isEmpty())
        return { TDropAction::Nothing, QString() };
    // Only the name is judged here, not what the file holds.
    if (UpperAsciiLetters(FileExtension(path)) != u".XML")
        return { TDropAction::NotXml, QString() };
    return { TDropAction::Load, path };
}

QList<QUrl> CommandLineDrop(const QStringList &arguments, const QString &currentDir)
{
    QList<QUrl> urls;
    const QDir base(currentDir);
    // "../a.xml" taken from "/home/x" becomes "/home/a.xml".
    for (const QString &argument : arguments)
        urls.append(UrlOfLocalPath(QDir::cleanPath(base.absoluteFilePath(argument))));
    return urls;
}

QString LocalPathOfUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return QString();
#ifdef Q_OS_UNIX
    // toLocalFile() would decode a byte that is no UTF-8 into U+FFFD, and the name be lost.
    if (url.host().isEmpty())
        return FileNameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
#endif
    return url.toLocalFile();
}

QUrl UrlOfLocalPath(const QString &path)
{
#ifdef Q_OS_UNIX
    // "/" is exempt from the percent encoding, or the path would lose its separators.
    if (HasForeignBytes(path))
        return QUrl::fromEncoded("file://" + FileNameBytes(path).toPercentEncoding("/"), QUrl::TolerantMode);
#endif
    return QUrl::fromLocalFile(path);
}

QString DropMessage(TDropAction action)
{
    switch (action) {
    case TDropAction::TooMany:
        return QStringLiteral("Es kann nur eine Datei verarbeitet werden. Bitte wiederholen Sie die "
                              "Drag-and-Drop-Aktion.");
    case TDropAction::NotXml:
        return QStringLiteral("Es können nur XML-Dateien verarbeitet werden. Bitte wiederholen Sie die "
                              "Drag-and-Drop-Aktion.");
    case TDropAction::Nothing:
    case TDropAction::Load:
        break;
    }
    return QString();
}
