/*
 * Checks the steps around one run of the XML validator: naming and writing the temporary copy,
 * building the arguments, reading the lines that come back, and making and clearing the folders
 * the copies lie in. Small tests pin one rule each, mostly with rows from a data slot, and
 * corpusEndToEnd chains copy, run and report over a recorded corpus. The tests share no members,
 * but several change state of the whole process, such as TMPDIR, the umask, the current directory
 * or the file size limit, and put it back through scope guards, because a failed check returns
 * from the slot at once. Tests that need modes, locks or process ids skip themselves outside Unix.
 */
#include "checkfolder.h"
#include "checkrules.h"
#include "childprocess.h"
#include "corpus.h"
#include "findings.h"
#include "tempcopy.h"
#include "tempnames.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>

#ifdef Q_OS_UNIX
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is not a test of its own: it fills the table for the slot of the same name without the
// ending, which then runs once for each row.
class TestValidationRules : public QObject
{
    Q_OBJECT

private slots:
    void validatorArguments();
    void timestampedName_data();
    void timestampedName();
    void timestampedNameReadsTheClock();
    void tempDirectory_data();
    void tempDirectory();

    void copyWritten();
    void copyIsOwnerOnly();
    void copiesInOneSecondGetOwnNames();
    void existingFileNeverOverwritten();
    void plantedLinkNotFollowed_data();
    void plantedLinkNotFollowed();
    void counterBeforeLastDot_data();
    void counterBeforeLastDot();
    void allNamesTaken();
    void copyCannotBeCreated_data();
    void copyCannotBeCreated();
    void failedWriteLeavesNoFile();

    void corpusEndToEnd();

    void checkResultLines_data();
    void checkResultLines();
    void rejectedBytePosition_data();
    void rejectedBytePosition();
    void checkFolder();
    void staleCheckFoldersRemoved();
    void foldersOfKilledMakersRemoved_data();
    void foldersOfKilledMakersRemoved();

private:
    // Declared outside the slots section, so the test runner does not take it for a test.
    static QByteArray ReadAll(const QString &path);
};

// A file that cannot be opened gives a marker text instead of an empty array. A missing copy
// therefore differs from an empty one and shows up by itself in the output of the comparison that
// fails.
QByteArray TestValidationRules::ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

void TestValidationRules::validatorArguments()
{
    // The path holds a space and quotation marks. It has to arrive as one list element, without
    // added quoting or escaping, since each element is handed over as one argument.
    const QString schema = QStringLiteral("/opt/app dir/XSD/Labor \"befund\".xsd");
    const QString copy = QStringLiteral("/tmp/20250302_090507.XMLRES");
    const QStringList expected { QStringLiteral("val"), QStringLiteral("--err"), QStringLiteral("--xsd"), schema,
        copy };
    // The whole list is compared, so a changed order or an extra option fails as well.
    QCOMPARE(ValidatorArguments(schema, copy), expected);
}

void TestValidationRules::timestampedName_data()
{
    // Date and time are separate columns because the function takes a reading for each. Most rows
    // pass the same moment twice.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QDateTime>("dateReading");
    QTest::addColumn<QDateTime>("timeReading");
    QTest::addColumn<QString>("expected");

    // Month, day, hour, minute and second have one digit each, so this value shows the padding
    // with zeros: 2 March 2025, 9:05:07 becomes 20250302_090507.
    const QDateTime morning(QDate(2025, 3, 2), QTime(9, 5, 7));
    const QDateTime yearEnd(QDate(2024, 12, 31), QTime(23, 59, 59));
    QTest::newRow("morning") << QStringLiteral(".XMLRES") << morning << morning
                             << QStringLiteral("20250302_090507.XMLRES");
    QTest::newRow("end of year") << QStringLiteral(".XMLRES") << yearEnd << yearEnd
                                 << QStringLiteral("20241231_235959.XMLRES");
    QTest::newRow("afternoon in 24 hours")
        << QStringLiteral(".XMLRES") << QDateTime(QDate(2025, 7, 14), QTime(13, 0, 0))
        << QDateTime(QDate(2025, 7, 14), QTime(13, 0, 0)) << QStringLiteral("20250714_130000.XMLRES");
    // With nothing to append, the name ends after the seconds and gets no trailing dot.
    QTest::newRow("empty suffix") << QString() << morning << morning << QStringLiteral("20250302_090507");
    // The suffix brings its own dot or has none; no dot is put in between.
    QTest::newRow("suffix without dot") << QStringLiteral("X") << morning << morning
                                        << QStringLiteral("20250302_090507X");
    QTest::newRow("suffix kept as it is")
        << QStringLiteral(" Prüf.tmp") << morning << morning << QStringLiteral("20250302_090507 Prüf.tmp");
    // Midnight between the two readings: each part comes from its own reading.
    QTest::newRow("date and time from different readings")
        << QStringLiteral(".XMLRES") << yearEnd << QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0))
        << QStringLiteral("20241231_000000.XMLRES");
}

void TestValidationRules::timestampedName()
{
    QFETCH(QString, suffix);
    QFETCH(QDateTime, dateReading);
    QFETCH(QDateTime, timeReading);
    QFETCH(QString, expected);
    QCOMPARE(TimestampedName(suffix, dateReading, timeReading), expected);
}

// The overload without readings takes the current time, so no fixed text can be expected. The name
// is read back as a time and must lie between two clock readings taken around the call.
void TestValidationRules::timestampedNameReadsTheClock()
{
    const QDateTime before = QDateTime::currentDateTime();
    const QString name = TimestampedName(QStringLiteral(".XMLRES"));
    const QDateTime after = QDateTime::currentDateTime();

    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}\\.XMLRES$")).match(name).hasMatch(), qPrintable(name));
    // The pattern has already matched, so the first 15 characters are 8 digits, the underscore and
    // 6 digits. They are parsed as local time, like the two readings beside them.
    const QDateTime read = QDateTime::fromString(name.left(15), QStringLiteral("yyyyMMdd_HHmmss"));
    QVERIFY(read.isValid());
    // The name has whole seconds.
    const QDateTime from = before.addMSecs(-before.time().msec());
    // The lower bound needs its milliseconds cut off: with a first reading at 09:05:07.400, a name
    // made at once says 09:05:07 and would seem to be earlier. The upper bound can stay as read,
    // since dropping milliseconds only moves a time back.
    QVERIFY2(read >= from && read <= after, qPrintable(name));
    QCOMPARE(TimestampedName(QString()).size(), 15);
}

void TestValidationRules::tempDirectory_data()
{
    QTest::addColumn<QString>("tmpdir");
    QTest::addColumn<QString>("expected");

    // Relative to a scratch folder; Qt names only folders that exist.
    QTest::newRow("plain") << QStringLiteral("lab") << QStringLiteral("lab/");
    QTest::newRow("with separator") << QStringLiteral("lab/") << QStringLiteral("lab/");
    QTest::newRow("with two separators") << QStringLiteral("lab//") << QStringLiteral("lab/");
    // The root already ends in its separator and must not turn into two.
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
    // An empty expectation means that no folder is named at all, not even the one asked for.
    QTest::newRow("missing folder") << QStringLiteral("missing") << QString();
}

void TestValidationRules::tempDirectory()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, tmpdir);
    QFETCH(QString, expected);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QVERIFY(QDir(scratch.path()).mkdir(QStringLiteral("lab")));
    // The canonical path contains no symbolic links. The comparison then holds whether or not the
    // returned path has had its links resolved, even where the system's temporary folder is itself
    // a link.
    const QString base = QFileInfo(scratch.path()).canonicalFilePath() + u'/';
    // Relative rows are placed inside the scratch folder on both sides: "lab//" is set as base +
    // "lab//" and expected as base + "lab/". The row for the root stays absolute.
    if (!tmpdir.startsWith(u'/')) {
        tmpdir.prepend(base);
        // The row for the missing folder must keep its empty expectation; with the base in front
        // it would ask for an existing path.
        if (!expected.isEmpty())
            expected.prepend(base);
    }

    // qgetenv gives an empty array for a variable that is unset as well as for one that is empty,
    // so whether it was set is kept apart. Otherwise the guard could leave an empty TMPDIR where
    // there was none.
    const QByteArray saved = qgetenv("TMPDIR");
    const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
    auto restore = qScopeGuard([&]() {
        if (wasSet)
            qputenv("TMPDIR", saved);
        else
            qunsetenv("TMPDIR");
    });
    // From here to the end of the test, temporary folders of this process would be made under the
    // changed path. That is why the scratch folder is created before this line and the guard
    // stands ready.
    qputenv("TMPDIR", QFile::encodeName(tmpdir));
    QCOMPARE(TempDirectory(), expected);
#else
    QSKIP("TMPDIR names the temporary folder on Unix only");
#endif
}

void TestValidationRules::copyWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Bytes go out exactly, line breaks and all; the folder gets its separator.
    const QByteArray bytes("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a>\xC3\xA4</a>\r\n\0tail", 52);
    // The explicit length 52 takes in the zero byte after the last line break, where a C string
    // would end at 51. Text mode or string handling on the way to the disk would change or cut
    // these bytes. The folder is passed without a separator here.
    const TTempCopy copy = WriteTemporaryCopy(dir.path(), QStringLiteral("20250302_090507.XMLRES"), bytes);
    QVERIFY2(copy.Ok, qPrintable(copy.Error));
    QCOMPARE(copy.Path, dir.path() + QStringLiteral("/20250302_090507.XMLRES"));
    QVERIFY(copy.Error.isEmpty());
    QCOMPARE(ReadAll(copy.Path), bytes);

    // The same folder with its separator must not get a second one. Empty content counts as a
    // success and leaves a file of 0 bytes.
    const TTempCopy empty = WriteTemporaryCopy(dir.path() + u'/', QStringLiteral("empty.XMLRES"), QByteArray());
    QVERIFY2(empty.Ok, qPrintable(empty.Error));
    QCOMPARE(empty.Path, dir.path() + QStringLiteral("/empty.XMLRES"));
    QCOMPARE(QFileInfo(empty.Path).size(), 0);
}

void TestValidationRules::copyIsOwnerOnly()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Even a user who lets everybody read new files gets a private copy.
    const mode_t savedMask = umask(0);
    // The umask belongs to the process, so files of later tests would be open to everybody without
    // this. With the mask at 0, the mode found on disk is the one the creating call asked for; a
    // strict mask such as 077 would make a request for 0666 look private too.
    auto restore = qScopeGuard([savedMask]() { umask(savedMask); });
    const TTempCopy copy = WriteTemporaryCopy(dir.path(), QStringLiteral("20250302_090507.XMLRES"), "<a/>");
    QVERIFY2(copy.Ok, qPrintable(copy.Error));
    struct stat info
    {
    };
    // lstat looks at the name itself. If a link stood there, the check for a regular file would
    // fail instead of describing the link's target.
    QCOMPARE(lstat(QFile::encodeName(copy.Path).constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    // The mask 07777 also takes in the set-user, set-group and sticky bits, so none of those may
    // be set either.
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
#else
    QSKIP("owner-only modes are checked on Unix");
#endif
}

// Timestamps have whole seconds, so two checks within one second ask for the same name. The first
// gets it plain, the next ones get _1 and _2, and none of them may touch the content of another.
void TestValidationRules::copiesInOneSecondGetOwnNames()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = QStringLiteral("20250302_090507.XMLRES");
    const TTempCopy first = WriteTemporaryCopy(dir.path(), name, "first");
    const TTempCopy second = WriteTemporaryCopy(dir.path(), name, "second");
    const TTempCopy third = WriteTemporaryCopy(dir.path(), name, "third");
    QVERIFY(first.Ok && second.Ok && third.Ok);
    QCOMPARE(first.Path, dir.filePath(QStringLiteral("20250302_090507.XMLRES")));
    QCOMPARE(second.Path, dir.filePath(QStringLiteral("20250302_090507_1.XMLRES")));
    QCOMPARE(third.Path, dir.filePath(QStringLiteral("20250302_090507_2.XMLRES")));
    QCOMPARE(ReadAll(first.Path), QByteArray("first"));
    QCOMPARE(ReadAll(second.Path), QByteArray("second"));
    QCOMPARE(ReadAll(third.Path), QByteArray("third"));

    // A freed name is taken again.
    QVERIFY(QFile::remove(first.Path));
    // The search starts from the plain name on each call and keeps no count between calls. With _1
    // and _2 still there and the plain name free, the fourth copy gets the plain one, not _3.
    const TTempCopy fourth = WriteTemporaryCopy(dir.path(), name, "fourth");
    QVERIFY(fourth.Ok);
    QCOMPARE(fourth.Path, first.Path);
}

void TestValidationRules::existingFileNeverOverwritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // This file is made directly and not through WriteTemporaryCopy, so what counts as taken has
    // to come from the disk and not from a record of the function's own copies.
    const QString taken = dir.filePath(QStringLiteral("20250302_090507.XMLRES"));
    QFile other(taken);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("somebody else's file");
    other.close();

    const TTempCopy copy = WriteTemporaryCopy(dir.path(), QStringLiteral("20250302_090507.XMLRES"), "copy");
    QVERIFY(copy.Ok);
    QCOMPARE(copy.Path, dir.filePath(QStringLiteral("20250302_090507_1.XMLRES")));
    QCOMPARE(ReadAll(taken), QByteArray("somebody else's file"));
    QCOMPARE(ReadAll(copy.Path), QByteArray("copy"));
}

void TestValidationRules::plantedLinkNotFollowed_data()
{
    // The second row matters because a link to nothing looks absent to a check that follows links,
    // such as QFileInfo::exists, while opening it for writing could create the file it points to.
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("link to a victim file") << true;
    QTest::newRow("link to a name not yet there") << false;
}

// Someone who can write to the temporary folder plants a link under the name
// we are about to use: writing through it would change a file of the user's.
void TestValidationRules::plantedLinkNotFollowed()
{
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    if (targetExists) {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious");
        file.close();
    }
    const QString link = dir.filePath(QStringLiteral("20250302_090507.XMLRES"));
    // The link is made whether or not its target exists; it holds nothing but the target's path.
    QVERIFY(QFile::link(victim, link));

    const TTempCopy copy = WriteTemporaryCopy(dir.path(), QStringLiteral("20250302_090507.XMLRES"), "copy");
    QVERIFY2(copy.Ok, qPrintable(copy.Error));
    // The link occupies the name just as a file would, so the copy moves on to the first counter
    // and is a file of its own.
    QCOMPARE(copy.Path, dir.filePath(QStringLiteral("20250302_090507_1.XMLRES")));
    QVERIFY(!QFileInfo(copy.Path).isSymLink());
    QCOMPARE(ReadAll(copy.Path), QByteArray("copy"));
    // The link itself is neither replaced nor removed.
    QCOMPARE(QFileInfo(link).symLinkTarget(), victim);
    if (targetExists)
        QCOMPARE(ReadAll(victim), QByteArray("precious"));
    else
        QVERIFY(!QFileInfo::exists(victim));
}

void TestValidationRules::counterBeforeLastDot_data()
{
    // The second name is the one expected once the first is taken. The counter goes before the
    // last dot, so "a.b.XMLRES" gives "a.b_1.XMLRES" and not "a_1.b.XMLRES"; without a dot it goes
    // to the end.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("second");

    QTest::newRow("suffix") << QStringLiteral("20250302_090507.XMLRES") << QStringLiteral("20250302_090507_1.XMLRES");
    QTest::newRow("no dot") << QStringLiteral("20250302_090507X") << QStringLiteral("20250302_090507X_1");
    QTest::newRow("two dots") << QStringLiteral("a.b.XMLRES") << QStringLiteral("a.b_1.XMLRES");
}

void TestValidationRules::counterBeforeLastDot()
{
    QFETCH(QString, name);
    QFETCH(QString, second);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // This call just takes the name as given; the one below has to fall back to the counter.
    QVERIFY(WriteTemporaryCopy(dir.path(), name, "1").Ok);
    const TTempCopy copy = WriteTemporaryCopy(dir.path(), name, "2");
    QVERIFY(copy.Ok);
    QCOMPARE(copy.Path, dir.filePath(second));
}

void TestValidationRules::allNamesTaken()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = QStringLiteral("20250302_090507.XMLRES");
    // Round 0 takes the plain name and round n the name with _n, so the loop leaves
    // MaxTempCopyCounter + 1 files. Each holds its own round number, which shows later whether one
    // was overwritten.
    for (int i = 0; i <= MaxTempCopyCounter; ++i)
        QVERIFY(WriteTemporaryCopy(dir.path(), name, QByteArray::number(i)).Ok);

    const TTempCopy copy = WriteTemporaryCopy(dir.path(), name, "one too many");
    QVERIFY(!copy.Ok);
    // A failed result still carries a path: the last name that was tried.
    QCOMPARE(copy.Path, dir.filePath(QStringLiteral("20250302_090507_%1.XMLRES").arg(MaxTempCopyCounter)));
    QVERIFY(!copy.Error.isEmpty());
    // The file at that last name keeps the content of its own round, and the count below shows
    // that no further file was made.
    QCOMPARE(ReadAll(copy.Path), QByteArray::number(MaxTempCopyCounter));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), MaxTempCopyCounter + 1);
}

void TestValidationRules::copyCannotBeCreated_data()
{
    // Each row fails for a different reason: no such folder, a path through something that is no
    // folder, and a folder that takes no new entries.
    QTest::addColumn<QString>("place");
    QTest::newRow("missing folder") << QStringLiteral("missing/deeper");
    QTest::newRow("folder is a file") << QStringLiteral("plain.txt");
    QTest::newRow("read-only folder") << QStringLiteral("readonly");
}

void TestValidationRules::copyCannotBeCreated()
{
    QFETCH(QString, place);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile plain(dir.filePath(QStringLiteral("plain.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString readOnly = dir.filePath(QStringLiteral("readonly"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("readonly")));
    // Read and execute remain, so the folder can be entered and listed, but nothing can be created
    // in it.
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Locals are destroyed in reverse order, so the folder is writable again before the temporary
    // directory removes its tree.
    auto restore = qScopeGuard([&]() {
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
#ifdef Q_OS_UNIX
    // The mode bits do not stop a privileged user such as root. The system is asked instead of
    // comparing user ids, and the row is skipped where writing would succeed.
    if (place == QStringLiteral("readonly") && access(QFile::encodeName(readOnly).constData(), W_OK) == 0)
        QSKIP("this user may write into any folder");
#endif

    const QString folder = dir.filePath(place);
    const TTempCopy copy = WriteTemporaryCopy(folder, QStringLiteral("20250302_090507.XMLRES"), "copy");
    QVERIFY(!copy.Ok);
    // The path is the plain name without a counter: an error other than a taken name is reported
    // at once and not retried under further names.
    QCOMPARE(copy.Path, folder + QStringLiteral("/20250302_090507.XMLRES"));
    QVERIFY(!copy.Error.isEmpty());
    QVERIFY(!QFileInfo::exists(copy.Path));
}

void TestValidationRules::failedWriteLeavesNoFile()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file size limit makes the disk "full" after 4 KB for this process.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    // By default SIGXFSZ ends the process. While it is ignored, a write beyond the limit returns
    // an error instead, which is the case wanted here, so the handler is set before the limit.
    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // The soft limit alone is lowered. The hard limit stays as it was, so the process may raise
    // the soft one again without special rights.
    limited.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    auto restore = qScopeGuard([&]() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
    });

    // 100,000 bytes against a limit of 4096: the file can be created and partly filled before the
    // write fails, so there is something to clean up.
    const TTempCopy copy
        = WriteTemporaryCopy(dir.path(), QStringLiteral("20250302_090507.XMLRES"), QByteArray(100'000, 'x'));
    // The limit applies to each file this process writes, which can include a test log, so it is
    // lifted before the checks below report anything. Dismissing the guard keeps it from doing the
    // same work a second time.
    restore.dismiss();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    QVERIFY(!copy.Ok);
    QCOMPARE(copy.Path, dir.filePath(QStringLiteral("20250302_090507.XMLRES")));
    QVERIFY(!copy.Error.isEmpty());
    QVERIFY2(!QFileInfo::exists(copy.Path), "a partial copy was left behind");
    // An empty folder also rules out leftovers under another name, such as one with a counter.
    QVERIFY(QDir(dir.path()).isEmpty());
#else
    QSKIP("the file size limit is a Unix means");
#endif
}

// Every pair of the schema test corpus, run through the same steps as a check
// in the window: copy the lab file to a temporary name, run the real validator
// on it, turn its lines into findings.
//
// The manifest was measured inside lab-ready/ with relative paths. Running in
// that folder with the same relative schema path reproduces every line that
// names a schema, an included file or a missing import byte for byte; only the
// lab file now has the copy's name. So the expected lines are the recorded
// ones with a leading "INSTANCE:" turned into "COPY:", compared exactly.
void TestValidationRules::corpusEndToEnd()
{
    QList<TCorpusPair> pairs;
    QString error;
    QVERIFY2(ReadCorpusPairs(pairs, error), qPrintable(error));
    // The fixed number keeps a shortened or misread manifest from passing with fewer pairs.
    QCOMPARE(pairs.size(), 230);

    QTemporaryDir copies;
    QVERIFY(copies.isValid());
    const QString copyFolder = copies.path() + u'/';
    const QString previous = QDir::currentPath();
    // The current directory belongs to the whole process and is inherited by the validator, which
    // resolves the relative schema paths against it. The guard below sets it back for the tests
    // that follow.
    QVERIFY(QDir::setCurrent(CorpusLabReadyDirectory()));
    auto restore = qScopeGuard([&previous]() { QDir::setCurrent(previous); });

    // A validator line with a position, as an independent reading: the named
    // file has no colon (Unix paths here).
    const QRegularExpression positioned(
        QStringLiteral("^([^:]+):([0-9]+)\\.([0-9]+):(.*)$"), QRegularExpression::DotMatchesEverythingOption);

    // Both totals run over all pairs and are compared with fixed numbers at the end, so that lines
    // skipped inside the loop cannot go unnoticed.
    qsizetype lineCount = 0;
    qsizetype findingCount = 0;
    for (const TCorpusPair &pair : pairs) {
        const QByteArray instance = ReadAll(pair.Instance);
        // Many pairs run within one second and ask for the same name. Each copy is removed before
        // the next round, which leaves the name free again.
        const TTempCopy copy = WriteTemporaryCopy(copyFolder, TimestampedName(QStringLiteral(".XMLRES")), instance);
        QVERIFY2(copy.Ok, qPrintable(copy.Path + u' ' + copy.Error));

        // The lists start with a stray entry. If the run appended to them instead of replacing
        // their content, "stale" would show up in the comparisons below.
        QList<QByteArray> output { "stale" };
        QList<QByteArray> errors { "stale" };
        const bool started = RunAndCapture(
            QStringLiteral(DUDUDOZID_XMLSTARLET), ValidatorArguments(pair.Schema, copy.Path), output, errors);
        // The copy goes before the checks on the run, so no failing check can leave it lying
        // there. Its removal also shows that the validator left the file in place.
        QVERIFY(QFile::remove(copy.Path));
        QVERIFY(started);

        // The colon belongs to the prefix, so a line is changed only where the file name stands in
        // front as its location. A name that occurs later in a line stays as recorded.
        const QByteArray instancePrefix = pair.Instance.toUtf8() + ':';
        const QByteArray copyPrefix = copy.Path.toUtf8() + ':';
        QList<QByteArray> expected;
        for (const QByteArray &line : pair.StderrLines)
            expected.append(line.startsWith(instancePrefix) ? copyPrefix + line.mid(instancePrefix.size()) : line);
        // The comparison prints just the lines that differ, so the pair is named first.
        if (errors != expected)
            qWarning("%s with %s", qPrintable(pair.Instance), qPrintable(pair.Schema));
        QCOMPARE(errors, expected);

        // The verdict line tells the exit status apart; none without a schema.
        QList<QByteArray> verdict;
        // For an exit status other than 0 or 1 the expected list stays empty, and the validator
        // must have written nothing to its standard output.
        if (pair.ExitStatus == 0)
            verdict.append(copy.Path.toUtf8() + " - valid");
        else if (pair.ExitStatus == 1)
            verdict.append(copy.Path.toUtf8() + " - invalid");
        QCOMPARE(output, verdict);

        // Each line with a position that names the copy is one finding, in the
        // list's form; every other line is the schema's.
        TChildStatus status;
        // The status is put together from the recorded exit status, as the call above tells no
        // more than whether the program started. Both output lists have already been compared with
        // the record, so the three belong together.
        status.Started = true;
        status.Code = pair.ExitStatus;
        const TCheckReport report = ReadCheckReport(status, output, errors, QFile::encodeName(copy.Path));
        // Counts the matching lines and serves as the index into the report's findings. These must
        // therefore come in the order of the validator's lines.
        qsizetype placed = 0;
        for (const QByteArray &line : std::as_const(errors)) {
            const QRegularExpressionMatch match = positioned.match(QString::fromUtf8(line));
            // Lines without a position, and those placed in a schema or another file, are no
            // findings about the document and must not use up an index.
            if (!match.hasMatch() || match.captured(1).toUtf8() != QFile::encodeName(copy.Path))
                continue;
            const TValidatorMessage &message = report.Document.at(placed++);
            const QByteArray finding = QByteArray::number(match.captured(2).toInt()).rightJustified(4, '0') + '-'
                + QByteArray::number(match.captured(3).toInt()).rightJustified(4, '0') + ':'
                + match.captured(4).toUtf8();
            // A message that goes on over further lines carries them after its first.
            if (MessageText(message) == message.Text)
                QCOMPARE(FormatFinding(message, false), finding);
            else
                QVERIFY(FormatFinding(message, false).startsWith(finding + ' '));
        }
        // The report must hold no findings beyond those matched above.
        QCOMPARE(report.Document.size(), placed);
        findingCount += placed;
        lineCount += errors.size();
    }
    // All of the manifest's lines were seen; those that name the lab file are its findings.
    QCOMPARE(lineCount, qsizetype(172));
    // Of the 172 lines, 96 name the copy with a position; the others are lines the loop passed
    // over.
    QCOMPARE(findingCount, qsizetype(96));
}

using CheckLines = QList<TCheckLine>;

void TestValidationRules::checkResultLines_data()
{
    // The first five flags and numbers describe how the run ended, errorLines says how many
    // messages it wrote, and expected is the full list of lines to show for it.
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("signalled");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("limited");
    QTest::addColumn<int>("errorLines");
    QTest::addColumn<CheckLines>("expected");

    // A line with empty text and the flag set marks the place where the findings themselves are to
    // be shown. Its position in the list is part of what each row checks.
    const TCheckLine findings { rkPlain, QString(), true };
    const TCheckLine pass { rkNote, QStringLiteral("Die XML-Datei ist technisch konform zum XML-Schema.") };
    auto summary = [](int count) {
        return TCheckLine { rkPlain, QStringLiteral("Die Validierung von b.xml ergab %1 Fehler.").arg(count) };
    };
    auto ended = [](const char *how) {
        return TCheckLine { rkError,
            QStringLiteral("Der Validator wurde unerwartet beendet (%1).").arg(QString::fromUtf8(how)) };
    };
    auto noVerdict = [](const char *how) {
        return TCheckLine { rkError,
            QStringLiteral("Der Validator hat kein Urteil über b.xml abgegeben (%1).").arg(QString::fromUtf8(how)) };
    };
    // These lines end each result but the cancelled one, so they are fetched once and appended to
    // the rows.
    const CheckLines closing = ClosingLines();

    // A normal end with status 0 and no messages: the note of conformity stands alone before the
    // closing lines.
    QTest::newRow("pass") << true << false << 0 << false << false << 0 << (CheckLines { pass } + closing);
    // Messages beside the verdict "valid" are notes, never findings.
    QTest::newRow("notes, status 0") << true << false << 0 << false << false << 2
                                     << (CheckLines { pass, findings } + closing);
    // With the verdict "invalid", the sum comes first and the findings follow. Two lines of output
    // give the number 2.
    QTest::newRow("findings, status 1") << true << false << 1 << false << false << 2
                                        << (CheckLines { summary(2), findings } + closing);
    // Status 3 comes without a verdict, so the five messages are shown but no sum is given; the
    // error line after them says that the run did not end properly.
    QTest::newRow("findings, status 3") << true << false << 3 << false << false << 5
                                        << (CheckLines { findings, ended("Beendigungsstatus 3") } + closing);
    // "Invalid" without a word about the document: not checked, no findings counted.
    QTest::newRow("status 1, nothing written")
        << true << false << 1 << false << false << 0
        << (CheckLines { { rkError,
                QStringLiteral("Der Validator nannte b.xml ungültig, ohne einen Fehler darin zu nennen: die Datei ist "
                               "nicht geprüft.") } }
               + closing);
    // Without messages, a status that is no verdict is reported as a missing verdict about the
    // file.
    QTest::newRow("status 2, nothing written")
        << true << false << 2 << false << false << 0 << (CheckLines { noVerdict("Beendigungsstatus 2") } + closing);
    // When signalled is set, the code column holds the signal number and not an exit status.
    QTest::newRow("crash, nothing written")
        << true << true << 11 << false << false << 0
        << (CheckLines { ended("Signal 11, SIGSEGV: Speicherzugriffsfehler") } + closing);
    QTest::newRow("crash after findings")
        << true << true << 6 << false << false << 1
        << (CheckLines { findings, ended("Signal 6, SIGABRT: Programm hat sich selbst abgebrochen") } + closing);
    // A number without a known name is shown as it is, without an explanation.
    QTest::newRow("unknown signal") << true << true << 40 << false << false << 0
                                    << (CheckLines { ended("Signal 40") } + closing);
    // Cancelling outranks everything else. Although the status is 0 and seven messages are there,
    // one note is shown, without sum, findings or closing lines.
    QTest::newRow("cancelled") << true << false << 0 << true << false << 7
                               << CheckLines { { rkNote, QStringLiteral("Validierung abgebrochen.") } };
    // The run was cut off, so the sum can only say "more than" the 1000 messages taken in. Status
    // 0 must not lead to the note of conformity here.
    QTest::newRow("too much output")
        << true << false << 0 << false << true << 1000
        << (CheckLines { { rkPlain, QStringLiteral("Die Validierung von b.xml ergab mehr als 1000 Fehler.") }, findings,
                { rkError,
                    QStringLiteral("Die Ausgabe des Validators war zu umfangreich; die ersten 1000 Meldungen werden "
                                   "angezeigt.") } }
               + closing);
    // The program's path is named in the message. The code is 0 in this row too, so a result read
    // from the code alone would be a pass.
    QTest::newRow("not started")
        << false << false << 0 << false << false << 0
        << (CheckLines { { rkError, QStringLiteral("Der Validator /p/TOOLS/XML.EXE konnte nicht gestartet werden.") } }
               + closing);
}

void TestValidationRules::checkResultLines()
{
    QFETCH(bool, started);
    QFETCH(bool, signalled);
    QFETCH(int, code);
    QFETCH(bool, cancelled);
    QFETCH(bool, limited);
    QFETCH(int, errorLines);
    QFETCH(CheckLines, expected);

    TChildStatus status;
    status.Started = started;
    status.Signalled = signalled;
    status.Code = code;
    status.Cancelled = cancelled;
    status.Limited = limited;
    // The validator's own words: its verdict for status 0 and 1, and one place a finding.
    const QByteArray copy = "/t/b.XMLRES";
    // The code decides the verdict line even in the rows that were cancelled, cut off or not
    // started: each of them has code 0 and so gets "valid", which must not be believed. The crash
    // rows use 11, 6 and 40 and therefore get no verdict.
    QList<QByteArray> output;
    if (code == 0 || code == 1)
        output.append(copy + (code == 0 ? " - valid" : " - invalid"));
    // Each message has its own line number, beginning with "/t/b.XMLRES:1.1:", and names the copy,
    // so each one belongs to the document.
    QList<QByteArray> errors;
    for (int i = 0; i < errorLines; ++i)
        errors.append(copy + ':' + QByteArray::number(i + 1) + ".1: Element 'x': This element is not expected.");
    const TCheckReport report = ReadCheckReport(status, output, errors, copy);
    const CheckLines lines = CheckResultLines(
        status, report, QStringLiteral("b.xml"), QStringLiteral("/p/TOOLS/XML.EXE"), QStringLiteral("/p/XSD/s.xsd"));
    // The sizes are compared first, so the loop can use one index for both lists.
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QCOMPARE(lines.at(i).Text, expected.at(i).Text);
        QCOMPARE(int(lines.at(i).Kind), int(expected.at(i).Kind));
        QCOMPARE(lines.at(i).Findings, expected.at(i).Findings);
    }
    // Only the validator's verdict "valid" with a normal end is a pass.
    const bool passes
        = lines.contains(TCheckLine { rkNote, QStringLiteral("Die XML-Datei ist technisch konform zum XML-Schema.") });
    // A second check that does not rely on the expected lists: whatever a row says, the note of
    // conformity appears exactly when all five conditions hold. Messages beside status 0 do not
    // prevent it.
    QCOMPARE(passes, started && !signalled && code == 0 && !cancelled && !limited);
}

// The folder is the program's own: created exclusively, for the user alone,
// named after the process, gone with everything in it.
void TestValidationRules::checkFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Kept outside the block, so the path can be checked after the object that owned the folder is
    // gone.
    QString path;
    {
        // Two folders of one process exist at the same time. They share the parent and the process
        // id in their names, and differ in the rest.
        const TCheckFolder first(dir.path());
        const TCheckFolder second(dir.path());
        QVERIFY(first.Ok());
        QVERIFY(second.Ok());
        QVERIFY(first.Path() != second.Path());
        path = first.Path();
        // The parent's path ends in a separator, so names are appended directly here, and the
        // separator is chopped off further down where the bare name is needed.
        const QString parent = CheckFolderParent(dir.path());
        QVERIFY(parent.startsWith(dir.path() + QStringLiteral("/dududozid-")));
        QVERIFY(path.startsWith(parent + QStringLiteral("dududozid-%1-").arg(QCoreApplication::applicationPid())));
        QVERIFY(second.Path().startsWith(parent));
        QVERIFY(path.endsWith(u'/'));
#ifdef Q_OS_UNIX
        // Parent and folder are both held to the same rule: a real directory, owned by this user,
        // with mode 0700. A private folder in an open parent could still be renamed or removed by
        // others.
        for (const QString &folder : { parent, path }) {
            struct stat info
            {
            };
            QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
            QVERIFY(S_ISDIR(info.st_mode));
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
            QCOMPARE(info.st_uid, ::getuid());
        }
#endif
        // A file, a folder and a link are put inside, since each needs its own way of removal. The
        // link points to the directory above: following it while deleting would take the whole
        // test directory along.
        QVERIFY(WriteTemporaryCopy(path, QStringLiteral("20250302_090507.XMLRES"), "Befund").Ok);
        QVERIFY(QDir().mkdir(path + QStringLiteral("inner")));
        QVERIFY(QFile::link(dir.path(), path + QStringLiteral("link")));
    }
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QFileInfo::exists(dir.path())); // a link inside is removed, not followed
    // The parent went with its last folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);

#ifdef Q_OS_UNIX
    // A parent the user can share with others is closed to them first.
    const QString parent = CheckFolderParent(dir.path());
    QVERIFY(QDir().mkdir(parent));
    // The permissions are set in a separate step because the mode given by mkdir depends on the
    // umask. Now everybody may read, enter and write, except the group.
    QVERIFY(QFile::setPermissions(parent,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther | QFileDevice::WriteOther));
    {
        const TCheckFolder inShared(dir.path());
        QVERIFY(inShared.Ok());
        struct stat info
        {
        };
        QCOMPARE(::lstat(QFile::encodeName(parent).constData(), &info), 0);
        // The parent that was already there is used after its mode has been reduced to 0700.
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }
    // The parent goes with its last folder although it was made by the test and not by the class.
    QVERIFY(!QFileInfo::exists(parent));
    // A link in the parent's place, or a file, is never used: nothing goes where
    // it leads, and the folder lies in the temporary directory itself instead.
    QTemporaryDir elsewhere;
    // A link needs the bare name, so the trailing separator is cut off.
    QVERIFY(QFile::link(elsewhere.path(), parent.chopped(1)));
    QString besideParent;
    {
        const TCheckFolder throughLink(dir.path());
        QVERIFY(throughLink.Ok());
        QVERIFY(!throughLink.InParent());
        besideParent = throughLink.Path();
        // The folder carries the usual name with the process id but lies one level higher,
        // directly in the temporary directory.
        QVERIFY(besideParent.startsWith(
            dir.path() + QStringLiteral("/dududozid-%1-").arg(QCoreApplication::applicationPid())));
    }
    QVERIFY(!QFileInfo::exists(besideParent));
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);
    QVERIFY(QFileInfo(parent.chopped(1)).isSymLink()); // left as it was
    // Removes the link itself; the folder it points to is not touched.
    QVERIFY(QFile::remove(parent.chopped(1)));
    // A plain file now takes the parent's name. The name is cut out of the full path: with the
    // directory "/t/d" of 4 characters, mid(5) skips it and the slash.
    QVERIFY(WriteTemporaryCopy(dir.path(), parent.chopped(1).mid(dir.path().size() + 1), "kein Ordner").Ok);
    {
        const TCheckFolder besideFile(dir.path());
        QVERIFY(besideFile.Ok());
        QVERIFY(!besideFile.InParent());
    }
    QVERIFY(QFile::remove(parent.chopped(1)));
#endif

    // A base directory that does not exist is not created; the object reports the failure and
    // gives a reason.
    const TCheckFolder missing(dir.filePath(QStringLiteral("fehlt")));
    QVERIFY(!missing.Ok());
    QVERIFY(!missing.Error().isEmpty());
    // The braces are needed: with parentheses this line would declare a function. Without any
    // directory the object must not fall back to another place.
    const TCheckFolder none { QString() };
    QVERIFY(!none.Ok());
}

// What a killed run left behind goes at the next start; nothing else does.
void TestValidationRules::staleCheckFoldersRemoved()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A process id that surely does not run: a child that has ended and been waited for.
    QProcess child;
    child.start(QStringLiteral("/bin/true"));
    QVERIFY(child.waitForFinished());
    // QProcess can report 0 as the id once the child has ended. In that case 999999999 is used
    // below, far above the ids that Linux hands out.
    const qint64 dead = child.processId() > 0 ? child.processId() : 0;
    // Signal 0 sends nothing; the call just tells whether the process can be reached. A failure is
    // what the test needs.
    QVERIFY(dead == 0 || ::kill(pid_t(dead), 0) != 0);
    const qint64 gonePid = dead ? dead : 999999999;

    // The folders lie in the user's parent; only that is listed.
    const QString parentPath = CheckFolderParent(dir.path());
    // The folders are made by hand because objects of the class would remove theirs when they go
    // out of scope.
    QVERIFY(QDir().mkdir(parentPath));
    const QDir parentDir(parentPath);
    auto make = [&parentDir](const QString &name) {
        QVERIFY(parentDir.mkdir(name));
        QFile copy(parentDir.filePath(name + QStringLiteral("/20250302_090507.XMLRES")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write("Patientendaten");
    };
    // A name counts as a check folder if it has the prefix, a process id and six characters at the
    // end. This one belongs to a process that is gone, so it is to be removed.
    const QString stale = QStringLiteral("dududozid-%1-a1B2c3").arg(gonePid);
    // The process with this id is the test itself, and the next name uses the id of the process
    // that started it. Both are running, so their folders stay, though they have no lock file.
    const QString own = QStringLiteral("dududozid-%1-zzzzzz").arg(QCoreApplication::applicationPid());
    const QString parent = QStringLiteral("dududozid-%1-pppppp").arg(::getppid());
    // One character at the end instead of six: the process is gone, but the name is not of the
    // right shape, so the folder stays.
    const QString otherShape = QStringLiteral("dududozid-%1-x").arg(gonePid);
    make(stale);
    make(own);
    make(parent);
    make(otherShape);
    // A link of the right shape to a folder elsewhere is never followed.
    QTemporaryDir elsewhere;
    QFile kept(elsewhere.filePath(QStringLiteral("kept.txt")));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();
    // The name has the right shape and its process is gone, so nothing but its being a link keeps
    // it from being treated as a stale folder.
    QVERIFY(QFile::link(elsewhere.path(), parentDir.filePath(QStringLiteral("dududozid-%1-LLLLLL").arg(gonePid))));
    // Beside the parent, in the temporary directory itself, nothing is looked at.
    const QString beside = QStringLiteral("dududozid-%1-b3s1de").arg(gonePid);
    QVERIFY(QDir(dir.path()).mkdir(beside));

    // With a lock file, the lock decides and not the process id: held by a
    // program this one cannot see (another PID namespace) the folder stays;
    // free, it goes although its process id is a running one.
    const QString held = QStringLiteral("dududozid-%1-h0ld3n").arg(gonePid);
    const QString free = QStringLiteral("dududozid-%1-fr33ee").arg(QCoreApplication::applicationPid());
    make(held);
    make(free);
    // The test plays the other program itself. flock locks belong to the opened file and not to
    // the process, so a second open of this file meets the lock even from within the same process.
    const int holder = ::open(QFile::encodeName(parentDir.filePath(held + u'/' + CheckFolderLockName())).constData(),
        O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(holder >= 0 && ::flock(holder, LOCK_EX | LOCK_NB) == 0);
    // Closing the descriptor gives up the lock, so it stays open through all the checks below.
    const auto release = qScopeGuard([holder] { ::close(holder); });
    // The lock file exists but nobody holds it, which is how a killed program leaves its folder:
    // the system drops the lock with the process.
    QFile freeLock(parentDir.filePath(free + u'/' + CheckFolderLockName()));
    QVERIFY(freeLock.open(QIODevice::WriteOnly));
    freeLock.close();
    {
        // A folder in use during the clearing, with its own lock file. It has to survive the call.
        const TCheckFolder running(dir.path());
        QVERIFY(running.Ok());
        QVERIFY(QFileInfo::exists(running.Path() + CheckFolderLockName()));

        // The two are the stale folder without a lock file and the one whose lock is free. The
        // checks after the block go through the others one by one.
        QCOMPARE(RemoveStaleCheckFolders(dir.path()), 2);
        QVERIFY(QFileInfo::exists(running.Path()));
    }
    QVERIFY(QFileInfo::exists(parentDir.filePath(held)));
    QVERIFY(!QFileInfo::exists(parentDir.filePath(free)));
    QVERIFY(!QFileInfo::exists(parentDir.filePath(stale)));
    QVERIFY(QFileInfo::exists(parentDir.filePath(own)));
    QVERIFY(QFileInfo::exists(parentDir.filePath(parent)));
    QVERIFY(QFileInfo::exists(parentDir.filePath(otherShape)));
    QVERIFY(QFileInfo::exists(elsewhere.filePath(QStringLiteral("kept.txt"))));
    QVERIFY(QFileInfo::exists(dir.filePath(beside)));
    // Those beside it (older versions, or a parent's name taken) go when asked for them.
    QCOMPARE(RemoveStaleCheckFoldersBeside(dir.path()), 1);
    QVERIFY(!QFileInfo::exists(dir.filePath(beside)));
    QVERIFY(QFileInfo::exists(parentDir.filePath(held)));
    // Without a directory nothing is listed and nothing counted.
    QCOMPARE(RemoveStaleCheckFolders(QString()), 0);
    // Without a parent there is nothing to list, and none is made.
    QTemporaryDir empty;
    QCOMPARE(RemoveStaleCheckFolders(empty.path()), 0);
    QCOMPARE(QDir(empty.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);
#else
    QSKIP("process ids are checked on Unix only");
#endif
}

// A folder whose maker was killed before it got its real name goes like any
// other stale folder; one that a running program may still be making stays.
void TestValidationRules::foldersOfKilledMakersRemoved_data()
{
    QTest::addColumn<QString>("shape"); // %1: the maker's process id
    QTest::addColumn<bool>("makerRuns");
    QTest::addColumn<QString>("lock"); // "": none; else "free", "held" or "unnamed" (not yet renamed)
    QTest::addColumn<bool>("old"); // without a change for an hour
    QTest::addColumn<bool>("beside"); // in the temporary directory itself, not in the parent
    QTest::addColumn<bool>("removed");

    // The name a folder has while it is being made: "neu" stands before the process id. The six
    // characters at the end are part of the shape here as well.
    const QString made = QStringLiteral("dududozid-neu-%1-Ab3dE6");
    const QString older = QStringLiteral("dududozid-neu-Ab3dE6"); // older versions named no process id
    // A free lock settles it: the folder goes although it was changed just now, and in the next
    // row although its maker's id is a running one.
    QTest::newRow("lock free, maker gone") << made << false << "free" << false << false << true;
    QTest::newRow("lock free, maker runs") << made << true << "free" << false << false << true;
    QTest::newRow("lock free, beside") << made << false << "free" << false << true << true;
    // A held lock settles it the other way, against both a maker that is gone and an hour without
    // a change.
    QTest::newRow("lock held") << made << false << "held" << true << false << false;
    // Without a lock under its final name, two things must come together: the maker is gone and
    // the folder has not changed for an hour. The rows below take away one of them at a time, and
    // the folder stays.
    QTest::newRow("no lock, maker gone") << made << false << "" << true << false << true;
    QTest::newRow("no lock, maker gone, beside") << made << false << "" << true << true << true;
    QTest::newRow("lock not yet named, maker gone") << made << false << "unnamed" << true << false << true;
    // A maker this program cannot see (another PID namespace) may be at work on it.
    QTest::newRow("no lock, just made") << made << false << "" << false << false << false;
    QTest::newRow("lock not yet named, just made") << made << false << "unnamed" << false << false << false;
    QTest::newRow("no lock, maker runs") << made << true << "" << true << false << false;
    QTest::newRow("older kind, lock free") << older << false << "free" << false << false << true;
    QTest::newRow("older kind, lock held") << older << false << "held" << true << false << false;
    // With no process id in the name, the age alone decides when there is no lock.
    QTest::newRow("older kind, no lock") << older << false << "" << true << false << true;
    QTest::newRow("older kind, no lock, just made") << older << false << "" << false << false << false;
    // Gone and old, but with one character at the end instead of six, so it is left alone.
    QTest::newRow("other shape") << QStringLiteral("dududozid-neu-%1-x") << false << "" << true << false << false;
}

void TestValidationRules::foldersOfKilledMakersRemoved()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, shape);
    QFETCH(bool, makerRuns);
    QFETCH(QString, lock);
    QFETCH(bool, old);
    QFETCH(bool, beside);
    QFETCH(bool, removed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    child.start(QStringLiteral("/bin/true"));
    QVERIFY(child.waitForFinished());
    const qint64 gone = child.processId() > 0 ? child.processId() : 999999999;
    QVERIFY(::kill(pid_t(gone), 0) != 0);
    // The older shape has no place for a number, and arg() on such a string would just print a
    // warning. The test's own id stands for a maker that is still running.
    const QString name = shape.contains(QStringLiteral("%1"))
        ? shape.arg(makerRuns ? QCoreApplication::applicationPid() : gone)
        : shape;
    // The separator is added for the temporary directory alone, since the parent's path already
    // ends in one.
    const QString folder = (beside ? dir.path() + u'/' : CheckFolderParent(dir.path())) + name;
    // mkpath also creates the parent where the folder lies in it.
    QVERIFY(QDir().mkpath(folder));

    int holder = -1;
    const auto release = qScopeGuard([&holder] {
        if (holder >= 0)
            ::close(holder);
    });
    if (!lock.isEmpty()) {
        // The lock file has this ending until it gets its final name. Such a file must count as no
        // lock at all, even though it lies in the folder.
        const QString lockName = CheckFolderLockName() + (lock == QLatin1String("unnamed") ? "-neu" : "");
        holder = ::open(QFile::encodeName(folder + u'/' + lockName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(holder >= 0);
        // For "held" the descriptor stays open until the test ends. In the other cases it is
        // closed at once and set to -1, so the guard does not close a number that may since belong
        // to another file.
        if (lock == QLatin1String("held"))
            QVERIFY(::flock(holder, LOCK_EX | LOCK_NB) == 0);
        else
            ::close(std::exchange(holder, -1));
    }
    // This has to come after the lock file is made, because creating an entry in a folder sets the
    // folder's modification time to now.
    if (old) {
        const timespec anHourAgo { ::time(nullptr) - 3600, 0 };
        // The first entry is the access time, the second the modification time.
        const timespec times[2] { anHourAgo, anHourAgo };
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    }

    // Each function looks at its own place, so the one that fits the row is called.
    const int count = beside ? RemoveStaleCheckFoldersBeside(dir.path()) : RemoveStaleCheckFolders(dir.path());
    // The returned number and the disk are checked separately: a folder counted but not removed
    // fails just like one removed without being counted.
    QCOMPARE(count, removed ? 1 : 0);
    QCOMPARE(QFileInfo::exists(folder), !removed);
#else
    QSKIP("check folders are locked on Unix only");
#endif
}

// Where a file rejected as no UTF-8 has its first such byte: the place its
// reason names, for the checker's formats to put the rejection at.
void TestValidationRules::rejectedBytePosition_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("column");
    // 38 characters, which is what the column in the third row is reckoned from.
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    QTest::newRow("after a character of two bytes")
        << declaration + "\n<a>\xc3\xa4\xe4</a>" << true << qint64(2) << qint64(5);
    QTest::newRow("lines broken by CR alone and CR LF")
        << declaration + "\r<a>\r\n<b>\xff</b></a>" << true << qint64(3) << qint64(4);
    // The 38 characters of the declaration come first, so the byte is at column 39.
    QTest::newRow("on the declaration's line") << declaration + "\xe4" << true << qint64(1) << qint64(39);
    // The file is rejected for the encoding it declares, and no single byte is at fault. The two
    // zeros fill the columns and are not compared.
    QTest::newRow("declared otherwise: no byte to place")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xe4</a>") << false << qint64(0)
        << qint64(0);
}

void TestValidationRules::rejectedBytePosition()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, placed);
    const TLabCheck check = CheckLabFile(bytes);
    // Each row is a file that is turned down; a position for an accepted one would mean nothing.
    QVERIFY(check.verdict != TLabVerdict::Accepted);
    qint64 line = 0;
    qint64 column = 0;
    // The return value says whether there is a place; line and column are filled through the
    // references and are looked at only when it is true.
    QCOMPARE(RejectedBytePosition(bytes, check, line, column), placed);
    if (!placed)
        return;
    // QTEST compares with the value of the row's column of that name, which is why line and column
    // are not fetched above.
    QTEST(line, "line");
    QTEST(column, "column");
    // The reason shown to the user must name the same place as the position, such as "Zeile 2,
    // Spalte 5:" for the first row.
    QVERIFY2(LabRejectionReason(bytes, check).startsWith(QStringLiteral("Zeile %1, Spalte %2:").arg(line).arg(column)),
        qPrintable(LabRejectionReason(bytes, check)));
}

// Runs the tests with a QCoreApplication and without a window system, so they also work where
// there is no display. The moc file is included below because the class with Q_OBJECT is declared
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestValidationRules)
#include "tst_validationrules.moc"
