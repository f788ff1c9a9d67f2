/*
 * Checks that a version is reported for the running program alone, as text and as four numbers,
 * and that other names yield an empty string and leave the caller's numbers untouched.
 */
#include "version.h"

#include <QCoreApplication>
#include <QtTest>

class TestVersion : public QObject
{
    Q_OBJECT

private slots:
    void runningProgram_data();
    void runningProgram();
    void otherFilesHaveNone_data();
    void otherFilesHaveNone();
};

void TestVersion::runningProgram_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("full path") << QCoreApplication::applicationFilePath();
    // Empty and blank-only names both stand for the running program.
    QTest::newRow("empty name") << QString();
    QTest::newRow("blanks and control characters") << QStringLiteral(" \t\r\n ");
}

void TestVersion::runningProgram()
{
    QFETCH(QString, name);
    TFileVersion version;
    // Tied to the program's current version; a new one changes this text, the four numbers and
    // both joined forms below.
    QCOMPARE(GetFileVersionString(name, version), QStringLiteral("1.0.3.43"));
    QCOMPARE(version.Major, 1u);
    QCOMPARE(version.Minor, 0u);
    QCOMPARE(version.Release, 3u);
    QCOMPARE(version.Build, 43u);
    QCOMPARE(FileVersionText(name, version, QStringLiteral("-")), QStringLiteral("1-0-3-43"));
    // Without a separator the parts are joined unpadded: 1, 0, 3 and 43 give "10343".
    QCOMPARE(FileVersionText(name, version, QString()), QStringLiteral("10343"));
}

void TestVersion::otherFilesHaveNone_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/programm");
    QTest::newRow("another program") << QStringLiteral("/bin/sh");
    // A given name is used as it stands, blanks included: with them it names no file.
    QTest::newRow("running program with blanks") << QStringLiteral(" ") + QCoreApplication::applicationFilePath();
}

void TestVersion::otherFilesHaveNone()
{
    QFETCH(QString, name);
    // Filled with nines so that a write on failure would show.
    TFileVersion version { 9, 9, 9, 9 };
    QCOMPARE(GetFileVersionString(name, version), QString());
    QCOMPARE(version.Major, 9u);
    QCOMPARE(version.Build, 9u);
    QCOMPARE(GetFileVersionString(name), QString());
}

QTEST_GUILESS_MAIN(TestVersion)
#include "tst_version.moc"
