/*
 * Builds a folder tree laid out like an installed copy, inside a temporary directory, for tests
 * that open the program's window. Build makes the parts its flags ask for and goes through Schema
 * and WriteFile for the file contents. Everything lies under the path that AppDir returns.
 */
#pragma once

// A throwaway installation folder for window tests: TOOLS/ with the validator
// link and optionally the help page, XSD/ with schemas.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

struct TTestInstallation
{
    // Deletes the whole tree when the struct is destroyed, so the struct must outlive every user
    // of its paths.
    QTemporaryDir Dir;

    QString AppDir() const { return Dir.path() + QLatin1Char('/'); }

    // Both texts go into the XML unescaped, so they must not hold characters such as "<" or "&".
    static QByteArray Schema(const QByteArray &element, const QByteArray &documentation)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
               "  <xs:annotation><xs:documentation>"
            + documentation
            + "</xs:documentation></xs:annotation>\n"
              "  <xs:element name=\""
            + element + "\" type=\"xs:string\"/>\n</xs:schema>\n";
    }

    void WriteFile(const QString &relative, const QByteArray &bytes) const
    {
        const QString path = AppDir() + relative;
        // QFile does not create folders, so the parent must exist before the file is opened.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // tools, schemas, validator, help: which parts exist.
    void Build(
        bool tools = true, bool schemaDir = true, bool validator = true, bool help = true, bool schemas = true) const
    {
        if (tools)
            QDir().mkpath(AppDir() + QStringLiteral("TOOLS"));
        if (schemaDir)
            QDir().mkpath(AppDir() + QStringLiteral("XSD"));
        // Lies in TOOLS/, so without tools neither the link nor the help page is made, whatever
        // their own flags say.
        if (tools && validator)
            QFile::link(QStringLiteral(DUDUDOZID_XMLSTARLET), AppDir() + QStringLiteral("TOOLS/XML.EXE"));
        if (tools && help)
            WriteFile(QStringLiteral("TOOLS/ZIDEZEROrezavere.html"), "<html><body>Hilfe</body></html>");
        // With schemas false, XSD/ exists but stays empty.
        if (schemaDir && schemas) {
            WriteFile(QStringLiteral("XSD/alpha.xsd"), Schema("Alpha", "Alpha-Schema"));
            WriteFile(QStringLiteral("XSD/beta.xsd"), Schema("Beta", "Beta-Schema"));
            WriteFile(QStringLiteral("XSD/gamma.xsd"), Schema("Gamma", "Gamma-Schema"));
        }
    }
};
