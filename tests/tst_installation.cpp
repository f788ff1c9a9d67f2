// The installation folder the build assembles beside the program.

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QtTest>

class TestInstallation : public QObject
{
    Q_OBJECT

    const QString FAppDir = QStringLiteral(DUDUDOZID_APPDIR "/");

private slots:
    void layout();
    void helpPage();
};

void TestInstallation::layout()
{
    QVERIFY(QFileInfo(FAppDir + QStringLiteral("TOOLS/XML.EXE")).isExecutable());
    QVERIFY(!QDir(FAppDir + QStringLiteral("XSD")).entryList({ QStringLiteral("*.xsd") }, QDir::Files).isEmpty());
}

void TestInstallation::helpPage()
{
    // The desktop decides a file's type by its extension: the page must be one its browser opens.
    const QString help = FAppDir + QStringLiteral("TOOLS/ZIDEZEROrezavere.html");
    QVERIFY(QFileInfo(help).isFile());
    QCOMPARE(QMimeDatabase().mimeTypeForFile(help).name(), QStringLiteral("text/html"));
    QCOMPARE(QMimeDatabase().mimeTypeForFile(help, QMimeDatabase::MatchExtension).name(), QStringLiteral("text/html"));
}

QTEST_APPLESS_MAIN(TestInstallation)
#include "tst_installation.moc"
