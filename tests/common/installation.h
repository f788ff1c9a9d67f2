#pragma once

// A throwaway installation folder for window tests: TOOLS/ with the validator
// link and its network lock, optionally the help page, XSD/ with schemas.

#include "settings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

struct TTestInstallation
{
    QTemporaryDir Dir;

    QString AppDir() const { return Dir.path() + QLatin1Char('/'); }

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
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // A folder copied with everything in it to `relative` in the installation,
    // as a user installs a published schema set.
    void CopyTree(const QString &from, const QString &relative) const
    {
        QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString target = AppDir() + relative + u'/' + QDir(from).relativeFilePath(source);
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(source, target);
        }
    }

#ifdef DUDUDOZID_TEST_DATA
    // The published sets of tests/data/sets, each copied into XSD/ as it is shipped.
    void InstallPublishedSets() const
    {
        for (const char *set : { "UBL-2.5", "CII-D16B", "EDIFACT-D14B" })
            CopyTree(QStringLiteral(DUDUDOZID_TEST_DATA "/sets/") + QLatin1String(set),
                QStringLiteral("XSD/") + QLatin1String(set));
    }
#endif

    // A validator of the test's own: a script written in place of the real one.
    void WriteValidator(const QByteArray &script) const
    {
        const QString path = AppDir() + QStringLiteral("TOOLS/XML.EXE");
        QFile::remove(path);
        WriteFile(QStringLiteral("TOOLS/XML.EXE"), script);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // tools, schemas, validator, help: which parts exist.
    void Build(
        bool tools = true, bool schemaDir = true, bool validator = true, bool help = true, bool schemas = true) const
    {
        if (tools)
            QDir().mkpath(AppDir() + QStringLiteral("TOOLS"));
        if (schemaDir)
            QDir().mkpath(AppDir() + QStringLiteral("XSD"));
        // The network lock comes with the tools folder: a test that writes a
        // validator of its own (WriteValidator) gets a complete installation.
        if (tools)
            QFile::copy(QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/TOOLS/Netzsperre.xml"),
                AppDir() + QStringLiteral("TOOLS/Netzsperre.xml"));
        if (tools && validator)
            QFile::link(QStringLiteral(DUDUDOZID_XMLSTARLET), AppDir() + QStringLiteral("TOOLS/XML.EXE"));
        if (tools && help)
            WriteFile(QStringLiteral("TOOLS/ZIDEZEROrezavere.html"), "<html><body>Hilfe</body></html>");
        if (schemaDir && schemas) {
            WriteFile(QStringLiteral("XSD/alpha.xsd"), Schema("Alpha", "Alpha-Schema"));
            WriteFile(QStringLiteral("XSD/beta.xsd"), Schema("Beta", "Beta-Schema"));
            WriteFile(QStringLiteral("XSD/gamma.xsd"), Schema("Gamma", "Gamma-Schema"));
        }
    }
};

// Takes the write permission away from a folder for the object's life. Where
// the system grants writing all the same (a test run as root), the program's
// writability check is told that the folder cannot be written.
struct TReadOnlyFolder
{
    QString Path;
    QFileDevice::Permissions Before;
    bool Told = false;
    TWritableCheck Previous;

    explicit TReadOnlyFolder(const QString &path)
        : Path(path)
        , Before(QFile::permissions(path))
    {
        QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (DirectoryWritable(Path)) {
            Told = true;
            Previous = SetWritableCheck([path](const QString &dir) {
                const QFileInfo info(dir);
                return dir != path && info.isDir() && info.isWritable();
            });
        }
    }
    ~TReadOnlyFolder()
    {
        if (Told)
            SetWritableCheck(Previous);
        QFile::setPermissions(Path, Before);
    }
    TReadOnlyFolder(const TReadOnlyFolder &) = delete;
    TReadOnlyFolder &operator=(const TReadOnlyFolder &) = delete;
};

// Points the user's settings folder at a place of the test's own for the
// object's life: `Dir`, or `configHome` when given.
struct TUserConfig
{
    QTemporaryDir Dir;
    QByteArray Before;

    explicit TUserConfig(const QString &configHome = QString())
        : Before(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.isEmpty() ? Dir.path() : configHome));
    }
    ~TUserConfig()
    {
        if (Before.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", Before);
    }
    // The user's settings file as the running program names it.
    static QString OwnFile()
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/') + QCoreApplication::applicationName()
            + QStringLiteral("/ZIDEZEROrezavere.CONF");
    }
    TUserConfig(const TUserConfig &) = delete;
    TUserConfig &operator=(const TUserConfig &) = delete;
};
