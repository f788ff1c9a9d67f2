// The checker watching folders, with real writers: files written in pieces,
// under a working name, closed and opened again, a thousand at once,
// rewritten; a restart with its state; polling where the system's events are
// off; sorting; desktop notifications on a session bus of the test's own; and
// stopping it during a check. No test measures time: each
// waits, with a generous deadline, for the results it expects, and counts them.

#include "installation.h"
#include "processes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// The build must define DUDUDOZID_CLI as a string literal holding the path of the built checker,
// which TInstallation copies into its own folder.
const QString Cli = QStringLiteral(DUDUDOZID_CLI);
const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
// In milliseconds, as QElapsedTimer and the QProcess waits count. It is only an upper bound: a
// wait ends as soon as its condition holds, so a large value costs time only when a test fails.
constexpr int Deadline = 60000;

// The text goes between the tags unescaped, so it must hold no markup of its own. Valid() gives 56
// bytes and Invalid() 59, so the two differ in size as well as in content.
QByteArray Valid(const QByteArray &text = "x")
{
    return Declaration + "\n<Gamma>" + text + "</Gamma>\n";
}

// An element where the schema wants text only: a finding, well-formed.
QByteArray Invalid()
{
    return Declaration + "\n<Gamma><b/></Gamma>\n";
}

// WriteOnly empties a file that is already there, so writing the same path twice replaces its
// content. The file is closed when `file` goes out of scope, before the caller goes on. A failed
// QVERIFY leaves only this function: the test counts as failed, but its caller runs on.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// An installation of its own with the checker copied in.
struct TInstallation : TTestInstallation
{
    TInstallation()
    {
        Build();
        // Comes after Build() because QFile::copy makes no folders: the one AppDir() names has to
        // exist by now.
        QFile::copy(Cli, Program());
        QFile::setPermissions(Program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The name is appended without a separator, so AppDir() has to end in one. The tests that put
    // their own files beside the program count on the same.
    QString Program() const { return AppDir() + QStringLiteral("dududozid-check"); }
};

// The checker watching, its output read as it comes.
class TWatching
{
public:
    // Entries of `environment` are inserted last and so replace inherited variables of the same
    // name, TMPDIR included. If the program does not start, nothing is reported here: the process
    // stays in the state NotRunning, and the first WaitFor gives up at once instead of using up
    // the deadline.
    TWatching(
        const QString &program, const QStringList &arguments, const QList<QPair<QString, QString>> &environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A temporary folder for this process alone, so that whatever Leftovers() finds there was
        // put there during this run.
        env.insert(QStringLiteral("TMPDIR"), FTmp.path());
        for (const auto &variable : environment)
            env.insert(variable.first, variable.second);
        // QProcess hands over the environment when it starts the program, so this has to come
        // before start().
        FProcess.setProcessEnvironment(env);
        FProcess.start(program, arguments);
        FProcess.waitForStarted();
    }
    // A failing QVERIFY returns from the test before it reaches Stop(), so the checker may still
    // be running here. It is killed and waited for, so that it does not outlive the test or write
    // into folders being removed.
    ~TWatching()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }

    // Waits at most 50 ms. Only standard output, the default read channel, ends the wait early;
    // text on standard error is taken along at the latest when the time is up. No event loop runs
    // in these tests, so such blocking calls are what moves the pipes and the process state on.
    void Pump()
    {
        FProcess.waitForReadyRead(50);
        Out += FProcess.readAllStandardOutput();
        Err += FProcess.readAllStandardError();
    }

    // The condition is tested before each pump, so one that already holds costs nothing. It need
    // not concern the checker's output: some tests wait for a file or for the notification
    // service's log, and meanwhile the pipes keep being emptied so that the checker cannot block
    // on a full one.
    bool WaitFor(const std::function<bool()> &done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            // When time is up or the process has ended, the condition is asked once more, because
            // the last Pump() may have brought the output that fulfils it.
            if (clock.elapsed() > Deadline || FProcess.state() == QProcess::NotRunning)
                return done();
            Pump();
        }
        return true;
    }

    // Parses the whole of Out afresh at each call, in the order the lines were printed. The split
    // leaves an empty piece after the final newline, which is skipped.
    QList<QJsonObject> Results() const
    {
        QList<QJsonObject> results;
        for (const QByteArray &line : Out.split('\n')) {
            if (!line.isEmpty())
                results.append(QJsonDocument::fromJson(line).object());
        }
        return results;
    }

    // Compares the path as text, so it has to be spelled as the checker prints it. A line that has
    // only half arrived parses to an empty object with an empty path, and so matches no file until
    // the rest is there.
    QList<QJsonObject> ResultsFor(const QString &path) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &result : Results()) {
            if (result.value(QStringLiteral("path")).toString() == path)
                found.append(result);
        }
        return found;
    }

    // Satisfied by `count` results or more. A surplus is not noticed here, which is why the tests
    // compare the exact number after Settled() and Stop().
    bool WaitForResults(const QString &path, int count)
    {
        return WaitFor([&] { return ResultsFor(path).size() >= count; });
    }

    // Signals the checker and waits for its end: its exit status, or -1.
    int Stop(int signal)
    {
        ::kill(pid_t(FProcess.processId()), signal);
        // False when the checker is still running after 30 seconds. The caller then gets -1, and
        // the destructor kills the process.
        if (!FProcess.waitForFinished(30000))
            return -1;
        // What was printed during the shutdown is still buffered at this point. Counts taken after
        // Stop() therefore cover the whole output.
        Out += FProcess.readAllStandardOutput();
        Err += FProcess.readAllStandardError();
        // A process killed by the signal itself has the status CrashExit and gives -1. An expected
        // 0 or 130 thus shows that the checker caught the signal and ended on its own.
        return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
    }

    // Hidden and System add dot files, sockets and dangling links, so a forgotten file of such a
    // kind shows up too. An empty list means the checker's temporary folder is empty.
    QStringList Leftovers() const
    {
        return QDir(FTmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // QProcess gives 0 once the process has ended, so this has to be asked before Stop().
    qint64 Pid() const { return FProcess.processId(); }

    // Grows with each Pump() and is never cut, so a test can look for a message long after it
    // came.
    QByteArray Out;
    QByteArray Err;

private:
    // Declared before FProcess and therefore destroyed after it: the folder is removed only when
    // the process is gone.
    QTemporaryDir FTmp;
    QProcess FProcess;
};

// Writes a last file and waits for its result: every change made before it
// has come due before it, so a second result of an earlier file would be there.
bool Settled(TWatching &watching, const QString &folder)
{
    // This file adds a result of its own, so a test that calls Settled() expects one more in
    // Results() than the files it wrote itself.
    const QString last = folder + QStringLiteral("/zz-ende.xml");
    WriteFile(last, Valid());
    return watching.WaitForResults(last, 1);
}

// Cut to 3000 bytes per stream, to keep a failure message readable when a test checks a thousand
// files. A character cut in two at the end comes out as a replacement character.
QString Describe(const TWatching &watching)
{
    return QString::fromUtf8("--- stdout\n" + watching.Out.left(3000) + "\n--- stderr\n" + watching.Err.left(3000));
}

// `more` stands after the defaults and before the folder, so an option given again there comes
// later than its default. vanishedBeforeItsCheck counts on the later one: it passes "--ruhezeit 3"
// after the "0.3" here.
QStringList WatchArguments(const QString &folder, const QStringList &more = {})
{
    return QStringList { "--beobachten", "--ruhezeit", "0.3", "--format", "jsonl", "-j", "1" } + more
        + QStringList { folder };
}

// A session bus of the test's own, which starts no service by itself.
class TSessionBus
{
public:
    // Each early return leaves Address empty, which the tests take as the sign to skip. The
    // configuration names no service folders, so the daemon has nothing it could start when a name
    // is asked for that nobody owns.
    TSessionBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        QFile config(FFolder.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        // With unix:dir= the daemon picks the name of its socket inside the test's folder. The
        // address is therefore not known beforehand and has to be read from its output.
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir="
            + FFolder.path().toUtf8()
            + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
              "<allow own=\"*\"/></policy></busconfig>\n");
        // Closing writes out what QFile still buffers. The daemon has to find the whole
        // configuration when it starts.
        config.close();
        // With --nofork the daemon stays the direct child of FDaemon, so that terminate() in the
        // destructor reaches it. --print-address makes it write its address as one line on
        // standard output.
        FDaemon.start(daemon,
            { QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                QStringLiteral("--print-address") });
        // Reads on until a whole line is there, since the address may arrive in parts. The loop
        // also ends when nothing comes for 10 seconds or the daemon exits; readLine() then yields
        // nothing to connect to.
        while (FDaemon.waitForReadyRead(10000) && !FDaemon.canReadLine()) { }
        Address = QString::fromUtf8(FDaemon.readLine().trimmed());
    }
    // If the daemon was never started, both calls return at once, so this also suits an object
    // whose constructor gave up early.
    ~TSessionBus()
    {
        FDaemon.terminate();
        FDaemon.waitForFinished();
    }

    QString Address; // empty where it did not start

private:
    QTemporaryDir FFolder;
    QProcess FDaemon;
};

// A python with the GLib bindings, or empty.
QString PythonWithGio()
{
    // The system's python comes first because a distribution installs its GLib bindings for that
    // one; another python3 found first in PATH often lacks them.
    for (const QString &python : { QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable("python3") }) {
        if (python.isEmpty() || !QFile::exists(python))
            continue;
        QProcess probe;
        // Imports the module instead of looking for its files: a missing package or a missing Gio
        // 2.0 raises an exception, and python then exits with a status other than 0.
        probe.start(python, { "-c", "import gi; gi.require_version('Gio', '2.0'); from gi.repository import Gio" });
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return python;
    }
    return QString();
}

// A desktop's notification service on `bus`, which writes each notification
// it is sent as one JSON line, or refuses every one.
class TNotificationService
{
public:
    // Returns once the script has printed "ready", or when it ends or stays silent until the
    // deadline. The caller tells these apart with Ready(), and should do so before starting a
    // checker that looks for the service.
    TNotificationService(const QString &python, const QString &bus, bool refuse = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        FProcess.setProcessEnvironment(env);
        QStringList arguments { QStringLiteral(DUDUDOZID_SOURCE_DIR "/tests/cli/notifications.py"), Log() };
        if (refuse)
            arguments.append(QStringLiteral("--refuse"));
        FProcess.start(python, arguments);
        QElapsedTimer clock;
        clock.start();
        // Output is gathered in FOutput and searched as a whole, so "ready" is also recognised
        // when it arrives in two parts.
        while (!FOutput.contains("ready\n") && clock.elapsed() < Deadline && FProcess.waitForReadyRead(Deadline))
            FOutput += FProcess.readAllStandardOutput();
    }
    ~TNotificationService()
    {
        FProcess.kill();
        FProcess.waitForFinished();
    }

    bool Ready() const { return FOutput.contains("ready\n"); }
    QString Log() const { return FFolder.filePath(QStringLiteral("notifications.jsonl")); }

    // Reads the log anew at each call, so it can serve as the condition of a wait. A log that does
    // not exist yet counts as no notifications.
    QList<QJsonObject> Received() const
    {
        QList<QJsonObject> received;
        QFile file(Log());
        if (!file.open(QIODevice::ReadOnly))
            return received;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                received.append(QJsonDocument::fromJson(line).object());
        }
        return received;
    }

private:
    QTemporaryDir FFolder;
    QProcess FProcess;
    QByteArray FOutput;
};

} // namespace

// Each test builds its own installation, folders and checker process, so none depends on another
// or on their order. Qt Test runs a slot named X_data before X and calls X once for each row,
// which X reads with QFETCH.
class TestWatch : public QObject
{
    Q_OBJECT

private slots:
    void writers_data();
    void writers();
    void thousandAtOnce();
    void rewritten();
    void notWellFormedLookedAtTwice();
    void vanishedBeforeItsCheck();
    void polling_data();
    void polling();
    void restart_data();
    void restart();
    void sorting();
    void folderGoneAndBack();
    void subfolderAdded();
    void refused_data();
    void refused();
    void notified();
    void withoutNotifications_data();
    void withoutNotifications();
    void notificationRefused();
    void stoppedDuringCheck_data();
    void stoppedDuringCheck();
};

// The row's text is the key writers() compares with. "pieces" and "reopened" write under the final
// name, "part" and "hidden" under another one that is renamed at the end.
void TestWatch::writers_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("appended in pieces, pauses shorter than the quiet period") << "pieces";
    QTest::newRow("closed and opened again") << "reopened";
    QTest::newRow("working name .part, renamed") << "part";
    QTest::newRow("hidden working name, renamed") << "hidden";
}

// However the file is written, it is checked once, and whole.
void TestWatch::writers()
{
    QFETCH(QString, writer);
    TInstallation installation;
    QTemporaryDir folder;
    TWatching watching(installation.Program(), WatchArguments(folder.path()));
    // The checker names inotify on standard error once it watches. Writing earlier could let its
    // look at the folder at the start find the file, and the events under test would not be what
    // led to it.
    QVERIFY(watching.WaitFor([&] { return watching.Err.contains("inotify"); }));

    const QString path = folder.filePath(QStringLiteral("Befund.xml"));
    QString written = path;
    if (writer == QLatin1String("part"))
        written = path + QStringLiteral(".part");
    else if (writer == QLatin1String("hidden"))
        written = folder.filePath(QStringLiteral(".Befund.xml"));
    const QByteArray whole = Valid(QByteArray(4000, 'x'));
    const int pieces = 6;
    // Rounded up so that the rest of the division is not lost. The 4055 bytes give 4055 / 6 + 1 =
    // 676: five pieces of 676 and a last one of 675, since mid() stops at the end. With 675 each,
    // the last 5 bytes would be missing and the file would not be well-formed.
    const qsizetype piece = whole.size() / pieces + 1;
    QFile file(written);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < pieces; ++i) {
        // In pieces: each appended and closed, which the system tells each time.
        if ((writer == QLatin1String("reopened") && i == pieces / 2) || (writer == QLatin1String("pieces") && i > 0)) {
            // Closed half-way: the system tells it was closed after writing.
            file.close();
            // With the 100 ms after each write, about 200 ms pass between two pieces, less than
            // the quiet period of 0.3 s. Longer pauses could rightly bring a check of a
            // half-written file.
            QThread::msleep(100);
            // Append is needed because WriteOnly alone would empty the file and lose the pieces
            // already written.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        }
        file.write(whole.mid(i * piece, piece));
        // Without this the small pieces would stay in QFile's buffer until the close, and the
        // system would see one write instead of six.
        file.flush();
        QThread::msleep(100);
    }
    file.close();
    if (written != path) {
        // Left alone under its working name however long it waits there.
        QThread::msleep(600);
        // The rename is the moment the file appears under its final name, already whole. The 600
        // ms before it are twice the quiet period, so a checker that did not skip working names
        // would have reported the file by now.
        QVERIFY(QFile::rename(written, path));
    }

    QVERIFY2(Settled(watching, folder.path()), qPrintable(Describe(watching)));
    // The counts below come after Stop(), because only then is the output complete.
    QCOMPARE(watching.Stop(SIGTERM), 0);
    const QList<QJsonObject> results = watching.ResultsFor(path);
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().value("status").toString(), QStringLiteral("conforming"));
    QVERIFY(!results.first().value("time").toString().isEmpty());
    // Nothing about the working name, and nothing else but the file and the last one.
    QCOMPARE(watching.Results().size(), 2);
    QVERIFY(!watching.Err.contains(".part"));
    QVERIFY(!watching.Err.contains(".Befund"));
    QCOMPARE(watching.Leftovers(), QStringList());
}

// Dropped together, each checked exactly once.
void TestWatch::thousandAtOnce()
{
    TInstallation installation;
    QTemporaryDir folder;
    // Spelled out instead of using WatchArguments, since two checks are to run side by side here.
    TWatching watching(
        installation.Program(), { "--beobachten", "--ruhezeit", "0.3", "--format", "jsonl", "-j", "2", folder.path() });
    QVERIFY(watching.WaitFor([&] { return watching.Err.contains("inotify"); }));
    const int count = 1000;
    // The names run from f0000.xml to f0999.xml. Each tenth file, beginning with the first, is
    // invalid: 100 with findings and 900 conforming, so a result given to the wrong file would
    // show in its status.
    for (int i = 0; i < count; ++i)
        WriteFile(folder.filePath(QStringLiteral("f%1.xml").arg(i, 4, 10, QLatin1Char('0'))),
            i % 10 == 0 ? Invalid() : Valid());
    QVERIFY2(watching.WaitFor([&] { return watching.Results().size() >= count; }), qPrintable(Describe(watching)));
    QVERIFY(Settled(watching, folder.path()));
    QCOMPARE(watching.Stop(SIGTERM), 0);
    QHash<QString, int> seen;
    for (const QJsonObject &result : watching.Results())
        ++seen[result.value("path").toString()];
    // The extra key is the last file of Settled(). Together with the value 1 for each path below,
    // this rules out both a missing and a doubled result, which the total alone could not.
    QCOMPARE(seen.size(), count + 1);
    for (int i = 0; i < count; ++i) {
        const QString path = folder.filePath(QStringLiteral("f%1.xml").arg(i, 4, 10, QLatin1Char('0')));
        QCOMPARE(seen.value(path), 1);
        QCOMPARE(watching.ResultsFor(path).first().value("status").toString(),
            i % 10 == 0 ? QStringLiteral("findings") : QStringLiteral("conforming"));
    }
    QCOMPARE(watching.Leftovers(), QStringList());
}

// Written anew, checked anew: the second result is that of the new content.
void TestWatch::rewritten()
{
    TInstallation installation;
    QTemporaryDir folder;
    TWatching watching(installation.Program(), WatchArguments(folder.path()));
    const QString path = folder.filePath(QStringLiteral("Befund.xml"));
    WriteFile(path, Valid());
    // The first result has to be there before the file is written again. Two writes within one
    // quiet period would count as one change and give a single result.
    QVERIFY2(watching.WaitForResults(path, 1), qPrintable(Describe(watching)));
    WriteFile(path, Invalid());
    QVERIFY2(watching.WaitForResults(path, 2), qPrintable(Describe(watching)));
    QVERIFY(Settled(watching, folder.path()));
    // 130 is the shell's convention for an end by SIGINT: 128 plus the signal's number 2.
    QCOMPARE(watching.Stop(SIGINT), 130);
    const QList<QJsonObject> results = watching.ResultsFor(path);
    QCOMPARE(results.size(), 2);
    QCOMPARE(results.at(0).value("status").toString(), QStringLiteral("conforming"));
    QCOMPARE(results.at(1).value("status").toString(), QStringLiteral("findings"));
    QVERIFY(watching.Err.contains("Abgebrochen."));
}

// A file that is not well-formed may have been caught between two writes: it
// is checked once more after another quiet period before it is reported. A
// well-formed file with findings is reported after one check.
void TestWatch::notWellFormedLookedAtTwice()
{
    TInstallation installation;
    const QString runs = installation.AppDir() + QStringLiteral("runs");
    installation.WriteValidator(
        "#!/bin/sh\necho run >> '" + runs.toUtf8() + "'\nexec '" DUDUDOZID_XMLSTARLET "' \"$@\"\n");
    // Counts the lines written so far, one for each start of the validator. Before the first start
    // there is no file, which counts as 0.
    const auto count = [&] {
        QFile file(runs);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };
    QTemporaryDir folder;
    TWatching watching(installation.Program(), WatchArguments(folder.path()));
    const QString broken = folder.filePath(QStringLiteral("abgebrochen.xml"));
    // The end tag is cut off in the middle, as if the writer had been interrupted.
    WriteFile(broken, Declaration + "\n<Gamma>x</Gam");
    QVERIFY2(watching.WaitForResults(broken, 1), qPrintable(Describe(watching)));
    QCOMPARE(watching.ResultsFor(broken).first().value("status").toString(), QStringLiteral("findings"));
    QCOMPARE(count(), 2);
    const QString invalid = folder.filePath(QStringLiteral("befunde.xml"));
    WriteFile(invalid, Invalid());
    QVERIFY2(watching.WaitForResults(invalid, 1), qPrintable(Describe(watching)));
    // One more than the 2 runs of the broken file, so the invalid file was checked a single time.
    QCOMPARE(count(), 3);
    QCOMPARE(watching.Stop(SIGTERM), 0);
    QCOMPARE(watching.Results().size(), 2);
}

// Taken away before it settled: no result, a note that says so.
void TestWatch::vanishedBeforeItsCheck()
{
    TInstallation installation;
    QTemporaryDir folder;
    // Three seconds leave ample room for the half second before the removal, even on a slow
    // machine. With the default of 0.3 s the file would be checked before it is taken away.
    TWatching watching(installation.Program(), WatchArguments(folder.path(), { "--ruhezeit", "3" }));
    QVERIFY(watching.WaitFor([&] { return watching.Err.contains("inotify"); }));
    const QString path = folder.filePath(QStringLiteral("abgeholt.xml"));
    WriteFile(path, Valid());
    // Seen, and taken away well within its quiet period.
    QThread::msleep(500);
    QVERIFY(QFile::remove(path));
    // The note may be written only when the file would have come due, so this can last as long as
    // the quiet period.
    QVERIFY2(watching.WaitFor([&] { return watching.Err.contains("verschwunden"); }), qPrintable(Describe(watching)));
    QVERIFY(Settled(watching, folder.path()));
    QCOMPARE(watching.Stop(SIGTERM), 0);
    QCOMPARE(watching.ResultsFor(path).size(), 0);
    QVERIFY(watching.Err.contains("abgeholt.xml ist vor ihrer Prüfung verschwunden und wird übersprungen."));
}

// Both rows lead to polling by different ways: the first through the environment variable
// DUDUDOZID_INOTIFY, the second through --immer-abfragen with that variable not set by the test.
void TestWatch::polling_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("environment");
    QTest::newRow("the system's events switched off") << QStringList { "--abfrage", "0.2" } << "aus";
    QTest::newRow("asked for") << QStringList { "--abfrage", "0.2", "--immer-abfragen" } << "";
}

// Where no event comes, the folder is looked at by size and change time: new
// and rewritten files are found, each version checked once.
void TestWatch::polling()
{
    QFETCH(QStringList, options);
    QFETCH(QString, environment);
    TInstallation installation;
    QTemporaryDir folder;
    TWatching watching(installation.Program(), WatchArguments(folder.path(), options),
        environment.isEmpty() ? QList<QPair<QString, QString>>()
                              : QList<QPair<QString, QString>> { { "DUDUDOZID_INOTIFY", environment } });
    // The announcement shows that the interval of 0.2 s was taken over and that polling really is
    // in use. Without this check the test could pass on the system's events.
    QVERIFY2(
        watching.WaitFor([&] { return watching.Err.contains("Abfrage alle 0.2 s"); }), qPrintable(Describe(watching)));
    QVERIFY(!watching.Err.contains("Ereignisse des Systems (inotify)"));
    const QString path = folder.filePath(QStringLiteral("Befund.xml"));
    WriteFile(path, Valid());
    QVERIFY2(watching.WaitForResults(path, 1), qPrintable(Describe(watching)));
    // The new content is 59 bytes after 56, so the change shows in the size even where the file
    // system's change times are too coarse to tell the two versions apart.
    WriteFile(path, Invalid());
    QVERIFY2(watching.WaitForResults(path, 2), qPrintable(Describe(watching)));
    QVERIFY(Settled(watching, folder.path()));
    QCOMPARE(watching.Stop(SIGTERM), 0);
    QCOMPARE(watching.ResultsFor(path).size(), 2);
    QCOMPARE(watching.ResultsFor(path).at(1).value("status").toString(), QStringLiteral("findings"));
}

void TestWatch::restart_data()
{
    QTest::addColumn<bool>("newOnly");
    QTest::newRow("state file") << false;
    QTest::newRow("new files only") << true;
}

// A restart with its state checks only what is new or changed; --nur-neue
// leaves every file alone that is there at the start.
void TestWatch::restart()
{
    QFETCH(bool, newOnly);
    TInstallation installation;
    QTemporaryDir folder;
    QTemporaryDir stateFolder;
    const QString state = stateFolder.filePath(QStringLiteral("zustand.json"));
    const QString old = folder.filePath(QStringLiteral("alt.xml"));
    const QString changed = folder.filePath(QStringLiteral("geaendert.xml"));
    WriteFile(old, Valid());
    WriteFile(changed, Valid());
    // The first run checks both files and leaves its state behind. With --nur-neue there is no
    // first run: the files merely have to lie there when the only checker starts.
    if (!newOnly) {
        TWatching first(installation.Program(), WatchArguments(folder.path(), { "--zustand", state }));
        QVERIFY2(first.WaitFor([&] { return first.Results().size() >= 2; }), qPrintable(Describe(first)));
        QCOMPARE(first.Stop(SIGTERM), 0);
        QVERIFY(QFile::exists(state));
        // Nothing but the state itself beside it: it was written whole and renamed.
        QCOMPARE(QDir(stateFolder.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "zustand.json" });
    }
    QThread::msleep(20); // a change time of its own
    WriteFile(changed, Invalid());
    TWatching second(installation.Program(),
        WatchArguments(folder.path(), newOnly ? QStringList { "--nur-neue" } : QStringList { "--zustand", state }));
    const QString added = folder.filePath(QStringLiteral("neu.xml"));
    // The new file must not be there before the watch has begun, or --nur-neue would count it
    // among the files to leave alone.
    QVERIFY(second.WaitFor([&] { return second.Err.contains("inotify"); }));
    WriteFile(added, Valid());
    QVERIFY2(second.WaitForResults(added, 1), qPrintable(Describe(second)));
    QVERIFY(Settled(second, folder.path()));
    QCOMPARE(second.Stop(SIGTERM), 0);
    QCOMPARE(second.ResultsFor(old).size(), 0);
    QCOMPARE(second.ResultsFor(changed).size(), newOnly ? 0 : 1);
    // With the state these are geaendert.xml, neu.xml and the last file, so 3; with --nur-neue
    // geaendert.xml drops out, so 2.
    QCOMPARE(second.Results().size(), newOnly ? 2 : 3);
}

// Sorted into ok/ and fehler/ beside the file, never over a file there; the result says where it went.
void TestWatch::sorting()
{
    TInstallation installation;
    QTemporaryDir folder;
    // Only ok/ is made here, so that a file can already lie in it. fehler/ is left for the checker
    // to create.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("ok")));
    // Takes the name that gut.xml would get when sorted. Its content is no XML, so it can be
    // recognised below as untouched.
    WriteFile(folder.filePath(QStringLiteral("ok/gut.xml")), "schon da");
    TWatching watching(installation.Program(), WatchArguments(folder.path(), { "--sortieren", "-r" }));
    QVERIFY(watching.WaitFor([&] { return watching.Err.contains("inotify"); }));
    const QString good = folder.filePath(QStringLiteral("gut.xml"));
    const QString bad = folder.filePath(QStringLiteral("schlecht.xml"));
    WriteFile(good, Valid());
    WriteFile(bad, Invalid());
    QVERIFY2(watching.WaitForResults(good, 1) && watching.WaitForResults(bad, 1), qPrintable(Describe(watching)));
    QVERIFY(Settled(watching, folder.path()));
    QCOMPARE(watching.Stop(SIGTERM), 0);
    // The result keeps the path where the file was found, so it is still looked up by the old
    // name. Because ok/gut.xml is taken, the file becomes gut_1.xml, while schlecht.xml keeps its
    // name.
    QCOMPARE(watching.ResultsFor(good).first().value("movedTo").toString(), folder.filePath("ok/gut_1.xml"));
    QCOMPARE(watching.ResultsFor(bad).first().value("movedTo").toString(), folder.filePath("fehler/schlecht.xml"));
    QFile kept(folder.filePath("ok/gut.xml"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("schon da"));
    QVERIFY(QFile::exists(folder.filePath("ok/gut_1.xml")));
    QVERIFY(QFile::exists(folder.filePath("fehler/schlecht.xml")));
    QVERIFY(!QFile::exists(good));
    // The sorted files are not checked again in their new folders, though -r watches below.
    QCOMPARE(watching.Results().size(), 3);
}

// A folder that goes is waited for, and watched again when it is back.
void TestWatch::folderGoneAndBack()
{
    TInstallation installation;
    QTemporaryDir parent;
    // A folder inside the temporary one, so the test can remove and make it again while its parent
    // stays.
    const QString folder = parent.filePath(QStringLiteral("export"));
    QVERIFY(QDir().mkdir(folder));
    TWatching watching(installation.Program(), WatchArguments(folder));
    QVERIFY(watching.WaitFor([&] { return watching.Err.contains("inotify"); }));
    QVERIFY(QDir(folder).removeRecursively());
    // The checker has to notice the loss before the folder is made again. Otherwise both steps
    // could fall together and nothing would need to be waited for.
    QVERIFY2(watching.WaitFor([&] { return watching.Err.contains("nicht mehr erreichbar"); }),
        qPrintable(Describe(watching)));
    QVERIFY(QDir().mkdir(folder));
    // Writing only after this message shows that the new folder of the same name is watched, not
    // just the one that was removed.
    QVERIFY2(
        watching.WaitFor([&] { return watching.Err.contains("wieder erreichbar"); }), qPrintable(Describe(watching)));
    const QString path = folder + QStringLiteral("/Befund.xml");
    WriteFile(path, Valid());
    QVERIFY2(watching.WaitForResults(path, 1), qPrintable(Describe(watching)));
    QCOMPARE(watching.Stop(SIGTERM), 0);
}

// With -r a subfolder made while watching is watched too, files written into
// it before its watch began included; without -r it is left alone.
void TestWatch::subfolderAdded()
{
    TInstallation installation;
    QTemporaryDir folder;
    TWatching watching(installation.Program(), WatchArguments(folder.path(), { "-r" }));
    QVERIFY(watching.WaitFor([&] { return watching.Err.contains("inotify"); }));
    // The tree is built outside and moved in with one rename, so the watched folder sees only
    // "neu" arrive. No event tells of tiefer/vorher.xml: the checker finds it only by looking
    // through the new folder itself.
    QTemporaryDir outside;
    const QString made = outside.filePath(QStringLiteral("neu"));
    QVERIFY(QDir().mkpath(made + QStringLiteral("/tiefer")));
    WriteFile(made + QStringLiteral("/tiefer/vorher.xml"), Valid());
    // Moved in whole, with a file already in it.
    QVERIFY(QFile::rename(made, folder.filePath(QStringLiteral("neu"))));
    const QString before = folder.filePath(QStringLiteral("neu/tiefer/vorher.xml"));
    QVERIFY2(watching.WaitForResults(before, 1), qPrintable(Describe(watching)));
    const QString after = folder.filePath(QStringLiteral("neu/tiefer/nachher.xml"));
    // Written two levels down after the move, so its result shows that the watch covers the deeper
    // folder too, not only a single look through it.
    WriteFile(after, Invalid());
    QVERIFY2(watching.WaitForResults(after, 1), qPrintable(Describe(watching)));
    QVERIFY(Settled(watching, folder.path()));
    QCOMPARE(watching.Stop(SIGTERM), 0);
    // Looking through a new folder and watching it can both come upon the same file; it must still
    // be reported only once.
    QCOMPARE(watching.ResultsFor(before).size(), 1);
    QCOMPARE(watching.ResultsFor(after).size(), 1);
}

// FEHLT and DATEI are placeholders, because the temporary folder they lie in exists only once
// refused() runs. The messages are parts of what is expected on standard error.
void TestWatch::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("json") << QStringList { "--format", "json" } << "fortlaufendes Format";
    QTest::newRow("junit") << QStringList { "--format", "junit" } << "fortlaufendes Format";
    QTest::newRow("sarif") << QStringList { "--format", "sarif" } << "fortlaufendes Format";
    QTest::newRow("standard input") << QStringList { "-" } << "nicht die Standardeingabe";
    QTest::newRow("missing folder, told to end")
        << QStringList { "--ordner-fehlt-beenden", "FEHLT" } << "Das Programm endet (--ordner-fehlt-beenden)";
    QTest::newRow("a file") << QStringList { "DATEI" } << "ist kein Ordner";
    QTest::newRow("quiet period") << QStringList { "--ruhezeit", "0" } << "Ruhezeit";
}

void TestWatch::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    TInstallation installation;
    QTemporaryDir folder;
    WriteFile(folder.filePath("a.xml"), Valid());
    // Replaces the text wherever it occurs in an argument, but with regard to case: FEHLT becomes
    // a path, while "--ordner-fehlt-beenden" stays as it is.
    arguments.replaceInStrings(QStringLiteral("FEHLT"), folder.filePath("fehlt"));
    arguments.replaceInStrings(QStringLiteral("DATEI"), folder.filePath("a.xml"));
    // Rows that bring no path of their own get a proper folder, so that the option under test is
    // the only reason to refuse. For "-" this means standard input beside a valid folder.
    if (!arguments.contains(folder.filePath("fehlt")) && !arguments.contains(folder.filePath("a.xml")))
        arguments.append(folder.path());
    QProcess process;
    // A plain QProcess is enough, since a refused checker has to end by itself. One that began to
    // watch would run into the 30 seconds below.
    process.start(installation.Program(), QStringList { "--beobachten" } + arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 2);
    const QString error = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

// One notification per lot of files checked together, with the counts, and
// the names of the files that are not conforming as markup cannot misread them.
void TestWatch::notified()
{
    const QString python = PythonWithGio();
    if (python.isEmpty())
        QSKIP("python3 with the GLib bindings is not installed (Debian: python3-gi)");
    // Declared before the service and the checker and thus destroyed after both, so neither loses
    // its bus while it runs.
    const TSessionBus bus;
    if (bus.Address.isEmpty())
        QSKIP("dbus-daemon is not installed or did not start (Debian: dbus-daemon)");
    const TNotificationService service(python, bus.Address);
    QVERIFY(service.Ready());
    TInstallation installation;
    QTemporaryDir folder;
    // There at the start: checked as one lot.
    const QString good = folder.filePath(QStringLiteral("gut.xml"));
    // The name holds the three characters that would be read as markup in a notification's body.
    const QString bad = folder.filePath(QStringLiteral("a&b <c>.xml"));
    // Both files are written before the checker starts, so it finds them together and one
    // notification covers the two.
    WriteFile(good, Valid());
    WriteFile(bad, Invalid());
    TWatching watching(installation.Program(), WatchArguments(folder.path(), { "--melden" }),
        { { "DBUS_SESSION_BUS_ADDRESS", bus.Address } });
    QVERIFY2(watching.WaitForResults(good, 1) && watching.WaitForResults(bad, 1), qPrintable(Describe(watching)));
    // The notification reaches the log by way of another process, so it can come later than the
    // results and needs a wait of its own. The same holds for the second one.
    QVERIFY2(watching.WaitFor([&] { return service.Received().size() >= 1; }), qPrintable(Describe(watching)));
    // Then one dropped alone: a lot of its own.
    const QString later = folder.filePath(QStringLiteral("später.xml"));
    WriteFile(later, Valid());
    QVERIFY2(watching.WaitForResults(later, 1), qPrintable(Describe(watching)));
    QVERIFY2(watching.WaitFor([&] { return service.Received().size() >= 2; }), qPrintable(Describe(watching)));
    QCOMPARE(watching.Stop(SIGTERM), 0);
    // A notification that failed would be mentioned on standard error, so the word must not occur
    // there.
    QVERIFY2(!watching.Err.contains("Benachrichtigung"), qPrintable(Describe(watching)));

    const QList<QJsonObject> received = service.Received();
    QCOMPARE(received.size(), 2);
    const QJsonObject first = received.at(0);
    QCOMPARE(first.value("app_name").toString(), QStringLiteral("KELB-XML-Dududozid"));
    QCOMPARE(first.value("app_icon").toString(), QStringLiteral("de.kelb_labor.dududozid"));
    QCOMPARE(first.value("summary").toString(), QStringLiteral("2 Labordateien geprüft: 1 mit Fehlern"));
    // Only the file with findings is named, with &, < and > escaped. The conforming gut.xml
    // appears just in the count of the summary.
    QCOMPARE(first.value("body").toString(), QStringLiteral("a&amp;b &lt;c&gt;.xml"));
    QCOMPARE(first.value("actions").toArray().size(), 0);
    // In the desktop notification specification 2 is critical and 1 normal: a lot with findings is
    // urgent, the conforming one below is not.
    QCOMPARE(first.value("hints").toObject().value("urgency").toInt(), 2);
    // "y" is the D-Bus signature of a byte, the type the specification requires for this hint.
    // JSON alone would not show the difference from an ordinary integer.
    QCOMPARE(first.value("urgency_type").toString(), QStringLiteral("y"));
    // -1 leaves it to the notification service how long the message stays.
    QCOMPARE(first.value("expire_timeout").toInt(), -1);
    const QJsonObject second = received.at(1);
    QCOMPARE(second.value("summary").toString(), QStringLiteral("1 Labordatei geprüft: konform"));
    QCOMPARE(second.value("body").toString(), QString());
    QCOMPARE(second.value("hints").toObject().value("urgency").toInt(), 1);
}

void TestWatch::withoutNotifications_data()
{
    QTest::addColumn<bool>("bus");
    QTest::addColumn<QString>("note");
    QTest::newRow("no session bus") << false << "Keine Desktop-Sitzung erreichbar";
    QTest::newRow("a bus, no notification service") << true << "kein Benachrichtigungsdienst";
}

// Where no notification can be shown, one plain note says so at the start, and watching goes on.
void TestWatch::withoutNotifications()
{
    QFETCH(bool, bus);
    QFETCH(QString, note);
    // Held outside the `if` so that the bus lives until the end of the test. In the row without a
    // bus it stays null.
    std::unique_ptr<TSessionBus> session;
    QTemporaryDir nowhere;
    // The address of a socket that does not exist. It is set explicitly, because the checker would
    // otherwise inherit the session bus of the desktop the tests are run from.
    QString address = QStringLiteral("unix:path=") + nowhere.filePath(QStringLiteral("fehlt"));
    if (bus) {
        session = std::make_unique<TSessionBus>();
        if (session->Address.isEmpty())
            QSKIP("dbus-daemon is not installed or did not start (Debian: dbus-daemon)");
        address = session->Address;
    }
    TInstallation installation;
    QTemporaryDir folder;
    TWatching watching(installation.Program(), WatchArguments(folder.path(), { "--melden" }),
        { { "DBUS_SESSION_BUS_ADDRESS", address } });
    QVERIFY2(watching.WaitFor([&] { return watching.Err.contains("inotify"); }), qPrintable(Describe(watching)));
    const QString path = folder.filePath(QStringLiteral("Befund.xml"));
    WriteFile(path, Invalid());
    QVERIFY2(watching.WaitForResults(path, 1), qPrintable(Describe(watching)));
    QVERIFY(Settled(watching, folder.path()));
    QCOMPARE(watching.Stop(SIGTERM), 0);
    QCOMPARE(watching.ResultsFor(path).first().value("status").toString(), QStringLiteral("findings"));
    // Two files are checked one after the other, so a note given with each lot would be counted
    // twice.
    QCOMPARE(QString::fromUtf8(watching.Err).count(note), 1);
    QVERIFY(watching.Err.contains("die Ergebnisse stehen nur in der Ausgabe"));
    // Said before the first result, not with each.
    QVERIFY(watching.Err.indexOf(note.toUtf8()) < watching.Err.indexOf("Beobachte"));
}

// A service that refuses a notification: said once, and watching goes on.
void TestWatch::notificationRefused()
{
    const QString python = PythonWithGio();
    if (python.isEmpty())
        QSKIP("python3 with the GLib bindings is not installed (Debian: python3-gi)");
    const TSessionBus bus;
    if (bus.Address.isEmpty())
        QSKIP("dbus-daemon is not installed or did not start (Debian: dbus-daemon)");
    // The last argument makes the service answer with an error instead of logging, which leaves
    // its log without entries for the final check.
    const TNotificationService service(python, bus.Address, true);
    QVERIFY(service.Ready());
    TInstallation installation;
    QTemporaryDir folder;
    TWatching watching(installation.Program(), WatchArguments(folder.path(), { "--melden" }),
        { { "DBUS_SESSION_BUS_ADDRESS", bus.Address } });
    QVERIFY2(watching.WaitFor([&] { return watching.Err.contains("inotify"); }), qPrintable(Describe(watching)));
    const QString first = folder.filePath(QStringLiteral("erste.xml"));
    WriteFile(first, Valid());
    // The refusal has to be seen before the next file is written. Otherwise both could fall into
    // one lot with one notification, and finding the note once would prove nothing.
    QVERIFY2(
        watching.WaitFor([&] { return watching.Err.contains("nicht angenommen"); }), qPrintable(Describe(watching)));
    const QString second = folder.filePath(QStringLiteral("zweite.xml"));
    WriteFile(second, Invalid());
    QVERIFY2(watching.WaitForResults(second, 1), qPrintable(Describe(watching)));
    QVERIFY(Settled(watching, folder.path()));
    QCOMPARE(watching.Stop(SIGTERM), 0);
    // erste.xml, zweite.xml and the last file: a refused notification costs no result.
    QCOMPARE(watching.Results().size(), 3);
    QCOMPARE(QString::fromUtf8(watching.Err).count(QStringLiteral("nicht angenommen")), 1);
    QCOMPARE(service.Received().size(), 0);
}

// The exit status depends on the signal: SIGTERM is the ordinary way to end a watch and gives 0,
// SIGINT gives 128 + 2 = 130.
void TestWatch::stoppedDuringCheck_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitStatus");
    QTest::newRow("SIGTERM") << int(SIGTERM) << 0;
    QTest::newRow("SIGINT") << int(SIGINT) << 130;
}

// Stopped while its validator runs: the validator is ended, no copy stays.
void TestWatch::stoppedDuringCheck()
{
    QFETCH(int, signal);
    QFETCH(int, exitStatus);
    TInstallation installation;
    const QString pids = installation.AppDir() + QStringLiteral("pids");
    // `exec` keeps the process number, so the number written by $$ is that of the sleeping
    // process. Its 60 seconds outlast the 30 that Stop() allows: a checker that waited for the
    // validator instead of ending it would give -1.
    installation.WriteValidator("#!/bin/sh\necho $$ >> '" + pids.toUtf8() + "'\nexec sleep 60\n");
    QTemporaryDir folder;
    TWatching watching(installation.Program(), WatchArguments(folder.path()));
    QVERIFY(watching.WaitFor([&] { return watching.Err.contains("inotify"); }));
    WriteFile(folder.filePath("Befund.xml"), Valid());
    QFile pidFile(pids);
    // Once the number is in the file, the validator has started and the signal below falls into a
    // running check.
    QVERIFY2(watching.WaitFor([&] { return pidFile.exists() && pidFile.size() > 0; }), qPrintable(Describe(watching)));
    // The check runs: its copy is in the program's memory.
    QCOMPARE(MemoryCopies(watching.Pid()), 1);
    QCOMPARE(watching.Stop(signal), exitStatus);
    QCOMPARE(watching.Leftovers(), QStringList());
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const int pid = pidFile.readAll().trimmed().toInt();
    // Signal 0 sends nothing and only asks whether the process exists; ESRCH means it does not. It
    // is asked repeatedly, because an ended process keeps its number until its parent, or whoever
    // inherits it, has collected it.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0 && errno == ESRCH, 10000);
    // The interrupted check must not be reported, neither as conforming nor with findings.
    QCOMPARE(watching.Results().size(), 0);
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestWatch)
#include "tst_watch.moc"
