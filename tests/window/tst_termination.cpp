#include "checkfolder.h"
#include "installation.h"
#include "processes.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

// What the program's checks put into the temporary directory (Qt's own runtime folder aside).
QStringList Entries(const QString &directory)
{
    QStringList found;
    QDirIterator it(
        directory, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next().mid(directory.size() + 1);
        if (entry.startsWith(CheckFolderPrefix()))
            found.append(entry);
    }
    found.sort();
    return found;
}

} // namespace

// The real program ended from outside while its validator runs: by the
// signals of a logout, a shutdown or Ctrl+C it ends normally; killed
// outright, the validator goes with it. Either way no copy is left behind:
// it lives in the program's memory only; on the disk there is only the
// private folder with the name that leads the validator to it.
class TestTermination : public QObject
{
    Q_OBJECT

private slots:
    void endedFromOutside_data();
    void endedFromOutside();
};

void TestTermination::endedFromOutside_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void TestTermination::endedFromOutside()
{
    QFETCH(int, signal);
    TTestInstallation inst;
    inst.Build(true, true, false);
    const QString pidFile = inst.AppDir() + QStringLiteral("validator.pid");
    inst.WriteValidator("#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 600\n");
    inst.WriteFile(QStringLiteral("Befund.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>Patient</r>\n");
    QTemporaryDir temp;
    QVERIFY(temp.isValid());

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temp.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(
        QStringLiteral(DUDUDOZID_CHECKCHILD), { inst.AppDir(), inst.AppDir() + QStringLiteral("Befund.xml") });
    QVERIFY(program.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, 30000);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 validator = file.readAll().trimmed().toLongLong();
    QVERIFY(validator > 0);
    // The copy with the patient data lives in the program's memory only:
    // nothing of it is on the disk, whatever ends the program. The private
    // folder holds its lock and the link that leads to the program's handles.
    const QStringList during = Entries(temp.path());
    QCOMPARE(during.size(), 4);
    for (const QString &entry : during) {
        const QFileInfo info(temp.filePath(entry));
        if (info.isSymLink())
            QCOMPARE(info.symLinkTarget(), QStringLiteral("/proc/self/fd"));
        else
            QVERIFY2(info.isDir() || (info.fileName() == CheckFolderLockName() && info.size() == 0), qPrintable(entry));
    }
    QCOMPARE(MemoryCopies(program.processId()), 1);

    QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    QVERIFY(program.waitForFinished(30000));
    QTRY_VERIFY_WITH_TIMEOUT(!ProcessRuns(validator), 10000);
    if (signal == SIGKILL) {
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        // Nothing could run: the copy went with the program's memory, and the
        // folder it left goes at the next start.
        QCOMPARE(RemoveStaleCheckFolders(temp.path()), 1);
    } else {
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(QFileInfo::exists(inst.AppDir() + QStringLiteral("ZIDEZEROrezavere.CONF")));
    }
    QCOMPARE(Entries(temp.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestTermination)
#include "tst_termination.moc"
