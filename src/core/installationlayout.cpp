/*
 * Builds the paths of the installation's files and folders from the program folder and checks that
 * the needed ones exist. The check uses the same path functions as the callers, so a changed
 * folder name carries over to both. Its result is an enum value, which a separate step turns into
 * the German text for the user. Nothing is cached: each call looks at the disk anew.
 */
#include "installationlayout.h"
#include "offlinecatalog.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

QString ToolsDirectory(const QString &appDir)
{
    return appDir + QStringLiteral("TOOLS/");
}

QString SchemaDirectory(const QString &appDir)
{
    return appDir + QStringLiteral("XSD/");
}

QString ValidatorPath(const QString &appDir)
{
    return ToolsDirectory(appDir) + QStringLiteral("XML.EXE");
}

QString OfflineCatalogPath(const QString &appDir)
{
    return ToolsDirectory(appDir) + OfflineCatalogName();
}

QString ValidatorCatalogFiles(const QString &appDir)
{
    // As URLs: a blank in the folder's name would split the list.
    auto url = [](const QString &path) { return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()); };
    // The order of this list is the order of lookup. The installation's own catalog is left out
    // when the file is missing, while the other two are named without a test.
    QStringList catalogs;
    const QString own = SchemaDirectory(appDir) + QStringLiteral("catalog.xml");
    if (QFileInfo(own).isFile())
        catalogs.append(url(own));
    // Naming any catalog replaces libxml2's default, the system's: it is named too.
    catalogs.append(QStringLiteral("file:///etc/xml/catalog"));
    catalogs.append(url(OfflineCatalogPath(appDir)));
    return catalogs.join(u' ');
}

QString HelpFilePath(const QString &appDir)
{
    // The desktop here decides a file's type by its extension: the help page
    // is an HTML file, which it opens in the browser.
#ifdef Q_OS_WIN
    return ToolsDirectory(appDir) + QStringLiteral("ZIDEZEROrezavere.CHM");
#else
    return ToolsDirectory(appDir) + QStringLiteral("ZIDEZEROrezavere.html");
#endif
}

QString LicenseFilePath(const QString &appDir)
{
    return ToolsDirectory(appDir) + QStringLiteral("License.txt");
}

TInstallationProblem CheckInstallationFolder(const QString &appDir)
{
    // The folders are tested before the files in them, so a missing folder is reported as such and
    // not as a missing validator.
    if (!QFileInfo(ToolsDirectory(appDir)).isDir())
        return TInstallationProblem::NoToolsDirectory;
    if (!QFileInfo(SchemaDirectory(appDir)).isDir())
        return TInstallationProblem::NoSchemaDirectory;
    const QFileInfo validator(ValidatorPath(appDir));
    if (!validator.exists() || validator.isDir())
        return TInstallationProblem::NoValidator;
    // Without its lock the validator would load what a schema names in the
    // network wherever the machine lets it.
    if (!QFileInfo(OfflineCatalogPath(appDir)).isFile())
        return TInstallationProblem::NoOfflineCatalog;
    // NoSchemas is not found out here; a caller has to set it.
    return TInstallationProblem::None;
}

QString InstallationMessage(TInstallationProblem problem, const QString &appDir)
{
    const QString folder = QDir::toNativeSeparators(appDir);
    // The separator is added only behind TOOLS or XSD, because `folder` already ends with one:
    // "C:/Lab/" on Windows gives "C:\Lab\TOOLS\".
    const QString sep = QDir::separator();
    QString message;
    switch (problem) {
    case TInstallationProblem::None:
        // Returns at once, so that the request to reinstall is not added to an empty message.
        return QString();
    case TInstallationProblem::NoToolsDirectory:
        // Both values are filled in by one arg() call: with chained calls a "%2" in the folder's
        // name would be replaced as well.
        message = QStringLiteral("Das Verzeichnis %1TOOLS%2 ist nicht vorhanden.").arg(folder, sep);
        break;
    case TInstallationProblem::NoSchemaDirectory:
        message = QStringLiteral("Das Verzeichnis %1XSD%2 ist nicht vorhanden.").arg(folder, sep);
        break;
    case TInstallationProblem::NoValidator:
        message = QStringLiteral("XML.EXE im Verzeichnis %1TOOLS%2 ist nicht vorhanden.").arg(folder, sep);
        break;
    case TInstallationProblem::NoOfflineCatalog:
        message
            = QStringLiteral("%3 im Verzeichnis %1TOOLS%2 ist nicht vorhanden.").arg(folder, sep, OfflineCatalogName());
        break;
    case TInstallationProblem::NoSchemas:
        message = QStringLiteral("SCHEMA.XSD im Verzeichnis %1XSD%2 ist nicht vorhanden.").arg(folder, sep);
        break;
    }
    return message + QStringLiteral("\r\n\r\nBitte installieren Sie das Programm erneut.");
}

QString MissingHelpText()
{
    return QStringLiteral("Die Programmhilfe ist im Verzeichnis TOOLS%1 nicht vorhanden.").arg(QDir::separator());
}
