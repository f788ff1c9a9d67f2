#include "desktopshell.h"
#include "desktopopener.h"
#include "messagebox.h"
#include "trimming.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QWindow>

namespace {

// Results in the shell's manner: above 32 means accepted.
constexpr int shellAccepted = 42;
constexpr int shellFileNotFound = 2;
constexpr int shellNoAssociation = 31;

TShellHandler &Handler()
{
    static TShellHandler handler;
    return handler;
}

// A scheme has two characters at least, so a drive letter ("C:/...") stays a path.
bool HasUrlScheme(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(text).hasMatch();
}

QUrl UrlOf(const QString &file, const QString &directory)
{
    const QFileInfo local(directory.isEmpty() ? QDir::current() : QDir(directory), file);
    if (!local.exists() && HasUrlScheme(file))
        return QUrl(file, QUrl::StrictMode);
    return QUrl::fromLocalFile(local.absoluteFilePath());
}

// The desktop's opener tells by how it ends whether it had a program for
// the address; where there is none to start, Qt's own way is tried.
bool OpenOnDesktop(const QUrl &url, const TShellFailure &failed)
{
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    const auto ended = [failed](bool succeeded) {
        if (!succeeded && failed)
            failed();
    };
    if (StartDesktopOpener(target, ended))
        return true;
    return QDesktopServices::openUrl(url);
}

WId ApplicationWindow()
{
    const QWindow *window = QGuiApplication::focusWindow();
    return window ? window->winId() : 0;
}

} // namespace

int ShellExec(WId window, const QString &verb, const QString &file, const QString &parameters, const QString &directory,
    int showCommand, const TShellFailure &failed)
{
    // The desktop opens a document on its own: it takes no owner window, no
    // arguments and no show command.
    Q_UNUSED(window);
    Q_UNUSED(parameters);
    Q_UNUSED(showCommand);
    if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        return shellNoAssociation;
    if (file.isEmpty())
        return shellFileNotFound;
    const QUrl url = UrlOf(file, directory);
    if (!url.isValid())
        return shellFileNotFound;
    const bool accepted = Handler() ? Handler()(url) : OpenOnDesktop(url, failed);
    if (!accepted && failed)
        failed();
    return accepted ? shellAccepted : shellFileNotFound;
}

TShellHandler SetShellHandler(TShellHandler handler)
{
    TShellHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

int ShellOpen(WId unused, const QString &fileName, const QString &parameters, const QString &directory,
    const TShellFailure &failed)
{
    Q_UNUSED(unused);
    return ShellExec(ApplicationWindow(), QStringLiteral("open"), TrimmedControl(fileName), TrimmedControl(parameters),
        TrimmedControl(directory), swShowNormal, failed);
}

int ShellOpenDocument(WId window, const QString &document)
{
    return ShellExec(window, QStringLiteral("open"), TrimmedControl(document), QString(), QString(), swShowNormal);
}

void OpenHelpFile(const QString &helpFilePath)
{
    if (!QFileInfo(helpFilePath).isFile())
        return;
    const QString shown = QDir::toNativeSeparators(QFileInfo(helpFilePath).absoluteFilePath());
    ShellOpen(0, helpFilePath, QString(), QString(), [shown] {
        ShowCopyBox(QStringLiteral("Programmhilfe"),
            QStringLiteral("Die Programmhilfe kann nicht geöffnet werden: Auf diesem Rechner ist kein Programm zum "
                           "Anzeigen von HTML-Seiten eingerichtet.\n\nÖffnen Sie die Datei bitte in einem "
                           "Webbrowser:\n%1")
                .arg(shown),
            shown, QStringLiteral("Pfad kopieren"));
    });
}

QUrl TMail::ComposeUrl(const QString &recipient, const QString &subject, const QString &body)
{
    // In the address only what would break the URL is encoded: "%", "/", "?",
    // "#", "[", "]", "&", ";", "=", blanks and everything beyond ASCII; "@",
    // ":" and the remaining delimiters stay readable.
    const QByteArray to = QUrl::toPercentEncoding(recipient, QByteArrayLiteral("@:!$'()*+,"));
    // Subject and body keep only unreserved characters, so no mail program
    // can take "+" for a blank or a line break for the end of the address.
    const QByteArray address = QByteArrayLiteral("mailto:") + to + QByteArrayLiteral("?subject=")
        + QUrl::toPercentEncoding(subject) + QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(body);
    return QUrl(QString::fromLatin1(address), QUrl::StrictMode);
}

void TMail::Compose(const QString &recipient, const QString &subject, const QString &body)
{
    ShellExec(ApplicationWindow(), QStringLiteral("open"),
        ComposeUrl(recipient, subject, body).toString(QUrl::FullyEncoded), QString(), QString(), swShowNormal,
        [recipient] {
            ShowCopyBox(QStringLiteral("Supportanfrage"),
                QStringLiteral("Das E-Mail-Programm kann nicht geöffnet werden: Auf diesem Rechner ist keines für "
                               "E-Mail-Adressen eingerichtet.\n\nBitte schreiben Sie Ihre Anfrage an:\n%1")
                    .arg(recipient),
                recipient, QStringLiteral("Adresse kopieren"));
        });
}
