/*
 * Builds the German messages for file errors. The message functions join a path with a cause, and
 * the cause goes through the text overload of SystemErrorText, which outside Windows looks it up
 * in the same table of C error codes that the number overload uses. An error the table lacks keeps
 * its system wording behind a lead-in. Texts made here pass through again unchanged, so a caller
 * may hand over a raw or an already translated cause.
 */
#include "filemessages.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>

namespace {

const QString LeadIn = QStringLiteral("Systemfehler: ");

struct TGermanError
{
    int Code;
    const char16_t *Text;
};

// Qt's file classes report errors in the words of the C library; these are
// the ones a user meets.
const TGermanError GermanErrors[] = {
    { ENOENT, u"Die Datei oder das Verzeichnis ist nicht vorhanden." },
    { EACCES, u"Zugriff verweigert." },
    { EPERM, u"Zugriff verweigert." },
    { EISDIR, u"Der Pfad bezeichnet ein Verzeichnis, keine Datei." },
    { ENOTDIR, u"Ein Teil des Pfades ist kein Verzeichnis." },
    { EROFS, u"Das Dateisystem ist schreibgeschützt." },
    { ENOSPC, u"Auf dem Datenträger ist nicht genügend Speicherplatz vorhanden." },
    { EDQUOT, u"Das Speicherkontingent auf dem Datenträger ist erschöpft." },
    { ENAMETOOLONG, u"Der Dateiname oder der Pfad ist zu lang." },
    { ELOOP, u"Der Pfad enthält zu viele symbolische Verknüpfungen." },
    { EMLINK, u"Zu viele Verknüpfungen." },
    { EMFILE, u"Zu viele geöffnete Dateien." },
    { ENOMEM, u"Nicht genügend Arbeitsspeicher." },
};

} // namespace

QString CannotOpenFileMessage(const QString &path, const QString &systemError)
{
    // Both values go into one arg() call, which fills the places in a single pass: a path that
    // itself holds "%2" stays as it is, where chained calls would put the error text into it.
    return QStringLiteral("Datei %1 kann nicht geöffnet werden. %2")
        .arg(QDir::toNativeSeparators(path), SystemErrorText(systemError));
}

QString CannotCreateFileMessage(const QString &path, const QString &systemError)
{
    return QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2")
        .arg(QDir::toNativeSeparators(path), SystemErrorText(systemError));
}

QString SystemErrorText(int errorCode)
{
    for (const TGermanError &error : GermanErrors) {
        if (error.Code == errorCode)
            return QString::fromUtf16(error.Text);
    }
    return LeadIn + qt_error_string(errorCode);
}

QString SystemErrorText(const QString &systemText)
{
#ifdef Q_OS_WIN
    // The system words its errors in the user's language there.
    return systemText;
#else
    // Without this a text translated earlier would get the lead-in twice: "Systemfehler: X" would
    // become "Systemfehler: Systemfehler: X".
    if (systemText.startsWith(LeadIn) || systemText == NotARegularFileText())
        return systemText;
    for (const TGermanError &error : GermanErrors) {
        const QString german = QString::fromUtf16(error.Text);
        // Whole texts are compared, with the system's wording fetched at the time of the call, so
        // the match does not depend on the C library's language.
        if (systemText == german || systemText == qt_error_string(error.Code))
            return german;
    }
    // Qt's own word for opening a folder as a file, in any language it was given.
    const char *directory = "file to open is a directory";
    if (systemText == QLatin1String(directory) || systemText == QCoreApplication::translate("QIODevice", directory))
        return SystemErrorText(EISDIR);
    return LeadIn + systemText;
#endif
}

QString NotARegularFileText()
{
    return QStringLiteral("Dies ist keine gewöhnliche Datei.");
}
