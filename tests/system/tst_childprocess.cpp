/*
 * Runs real child processes through RunAndCapture and checks the captured lines, the way the child
 * ended and what it left behind. Most tests write a shell script with WriteScript into one
 * temporary folder, run it, and compare the two lists filled from standard output and standard
 * error. A slot ending in _data supplies the rows for the slot it is named after, which fetches
 * them by column name. Some tests also pass a TChildStatus to learn how the run ended, or
 * TRunOptions to set catalogs, buffering, a cancel flag or output limits.
 */
#include "childprocess.h"
#include "filenames.h"
#include "processes.h"
#include "regularfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The fake validators are small shell scripts written into a temporary folder.
class TestChildProcess : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the first test and runs none of the tests if it fails.
    void initTestCase();
    void streams_data();
    void streams();
    void bigStreamsDoNotBlock_data();
    void bigStreamsDoNotBlock();
    void manyFindingLines();
    void manySmallWrites();
    void veryLongLine();
    void cannotStart_data();
    void cannotStart();
    void pathAndArgumentsTakenLiterally();
    void foreignBytesReachTheChild();
    void blockBufferedValidator();
    void standardInputIsClosed();
    void eventsRunWhileWaiting();
    void howItEnded_data();
    void howItEnded();
    void cancelEndsTheWholeGroup();
    void outputBeyondTheLimits_data();
    void outputBeyondTheLimits();

private:
    QString WriteScript(const QString &fileName, const QByteArray &body);
    // Shared by all tests, so a script written under a name already used replaces the earlier one.
    // The folder goes when the test object is destroyed.
    QTemporaryDir FDir;
};

// Puts the shebang line in front of the body, so the system can start the file directly, and
// returns its full path. QVERIFY returns without a value and cannot be used in a function that
// returns a string, so a failed open ends the whole run through qFatal.
QString TestChildProcess::WriteScript(const QString &fileName, const QByteArray &body)
{
    const QString path = FDir.filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write("#!/bin/sh\n" + body + "\n");
    // Must come before the script is run: Linux refuses to execute a file that is still open for
    // writing, and closing also flushes what is buffered.
    file.close();
    // Without the execute bit the script could not be started, which is the very case the "not
    // executable" row of cannotStart relies on.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

void TestChildProcess::initTestCase()
{
    QVERIFY(FDir.isValid());
}

using Lines = QList<QByteArray>;

void TestChildProcess::streams_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<Lines>("expectedOutput");
    QTest::addColumn<Lines>("expectedErrors");

    // The shell's ":" does nothing, so no bytes arrive. Both lists must then be empty, not hold
    // one empty line.
    QTest::newRow("nothing written") << QByteArray(":") << Lines() << Lines();
    QTest::newRow("CR LF") << QByteArray("printf 'a\\r\\nb\\r\\n' >&2") << Lines() << Lines { "a", "b" };
    QTest::newRow("LF") << QByteArray("printf 'a\\nb\\n' >&2") << Lines() << Lines { "a", "b" };
    QTest::newRow("CR") << QByteArray("printf 'a\\rb\\r' >&2") << Lines() << Lines { "a", "b" };
    // Only CR followed by LF is a single break. In the other order LF ends "a", CR ends an empty
    // line, and "b" is the rest.
    QTest::newRow("LF CR is two breaks") << QByteArray("printf 'a\\n\\rb' >&2") << Lines() << Lines { "a", "", "b" };
    QTest::newRow("empty line between") << QByteArray("printf 'a\\n\\nb\\n' >&2") << Lines() << Lines { "a", "", "b" };
    QTest::newRow("last line without break") << QByteArray("printf 'a\\nb' >&2") << Lines() << Lines { "a", "b" };
    // One break ends one empty line and starts no further one, so the list has one entry, not two.
    QTest::newRow("only a break") << QByteArray("printf '\\n' >&2") << Lines() << Lines { "" };
    // The octal escapes give the bytes C3 A4, a valid UTF-8 letter, and FF 80, which are not valid
    // UTF-8. Both must come back unchanged, so the capture may not convert the text.
    QTest::newRow("bytes above 0x7F unchanged")
        << QByteArray("printf '\\303\\244 \\377\\200\\n' >&2") << Lines() << Lines { "\xC3\xA4 \xFF\x80" };
    // A NUL hides nothing: it is kept as a blank.
    QTest::newRow("NUL is a blank") << QByteArray("printf 'a\\nb\\000c\\nd\\n' >&2") << Lines()
                                    << Lines { "a", "b c", "d" };
    QTest::newRow("NUL first") << QByteArray("printf '\\000f:1.2: m\\n' >&2") << Lines() << Lines { " f:1.2: m" };
    QTest::newRow("streams kept apart") << QByteArray(
        "printf 'out1\\n'; printf 'err1\\n' >&2; printf 'out2\\n'; printf 'err2' >&2")
                                        << Lines { "out1", "out2" } << Lines { "err1", "err2" };
    // The capture is read while the child still writes: pieces that arrive apart join as one stream.
    QTest::newRow("CR and LF arrive apart")
        << QByteArray("printf 'a\\r' >&2; sleep 0.2; printf '\\nb\\r' >&2; sleep 0.2; printf '\\nc' >&2") << Lines()
        << Lines { "a", "b", "c" };
    // A reader that ended a line with each piece it received would return "Anf" and "ang" as two
    // lines.
    QTest::newRow("a line arrives in pieces")
        << QByteArray("printf 'Anf' >&2; sleep 0.2; printf 'ang\\nEn' >&2; sleep 0.2; printf 'de\\n' >&2") << Lines()
        << Lines { "Anfang", "Ende" };
    QTest::newRow("NUL after a pause") << QByteArray(
        "printf 'a\\n' >&2; sleep 0.2; printf 'b\\000c\\n' >&2; sleep 0.2; printf 'd\\n' >&2")
                                       << Lines() << Lines { "a", "b c", "d" };
    // A status other than 0 does not count as a failed run: the call still returns true and hands
    // over the lines.
    QTest::newRow("lines whatever the exit status")
        << QByteArray("printf 'x\\n' >&2; exit 3") << Lines() << Lines { "x" };
    // $$ is the shell running the script, so it dies at the kill and never prints "after". What it
    // wrote earlier on either stream must still be there.
    QTest::newRow("crash keeps what was written")
        << QByteArray("printf 'o\\n'; printf 'before\\n' >&2; kill -SEGV $$; printf 'after\\n' >&2") << Lines { "o" }
        << Lines { "before" };
}

void TestChildProcess::streams()
{
    QFETCH(QByteArray, script);
    QFETCH(Lines, expectedOutput);
    QFETCH(Lines, expectedErrors);

    const QString program = WriteScript(QStringLiteral("streams.sh"), script);
    // Earlier content must be replaced, not added to.
    Lines output { "stale output" };
    Lines errors { "stale error", "second" };
    QVERIFY(RunAndCapture(program, {}, output, errors));
    QCOMPARE(output, expectedOutput);
    QCOMPARE(errors, expectedErrors);
}

// A child that writes more than a pipe holds to one stream before touching the
// other only ends when both are read while it runs.
void TestChildProcess::bigStreamsDoNotBlock_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("outputLines");
    QTest::addColumn<int>("errorLines");

    // Each line has nine letters and a break, so 50,000 lines make 500,000 bytes, far more than
    // the 64 KiB a Linux pipe holds by default.
    QTest::newRow("500 KB to stdout, then stderr")
        << QByteArray("yes abcdefghi | head -n 50000; printf 'abcdefghi\\n' >&2") << 50000 << 1;
    QTest::newRow("500 KB to stderr, then stdout")
        << QByteArray("yes abcdefghi | head -n 50000 >&2; printf 'abcdefghi\\n'") << 1 << 50000;
    // Standard error is filled, then standard output, then standard error again, so reading one
    // stream to its end before the other would hang. The error stream gets two of the three turns,
    // hence 60,000 lines.
    QTest::newRow("turns of 300 KB") << QByteArray("yes abcdefghi | head -n 30000 >&2; yes abcdefghi | head -n 30000; "
                                                   "yes abcdefghi | head -n 30000 >&2")
                                     << 30000 << 60000;
}

void TestChildProcess::bigStreamsDoNotBlock()
{
    QFETCH(QByteArray, script);
    QFETCH(int, outputLines);
    QFETCH(int, errorLines);

    const QString program = WriteScript(QStringLiteral("big.sh"), script);
    Lines output;
    Lines errors;
    QVERIFY(RunAndCapture(program, {}, output, errors));
    QCOMPARE(output.size(), outputLines);
    QCOMPARE(errors.size(), errorLines);
    // The size alone would not notice a line torn in one place and joined in another. Counting the
    // lines that are exactly "abcdefghi" shows that each one is whole.
    QCOMPARE(output.count(QByteArray("abcdefghi")), outputLines);
    QCOMPARE(errors.count(QByteArray("abcdefghi")), errorLines);
}

// What a long finding list looks like: 100,000 lines (7.8 MB) on standard error.
void TestChildProcess::manyFindingLines()
{
    // The run uses the default limits. Their bound of 1,000,000 error lines, seen in
    // outputBeyondTheLimits, leaves room for all 100,000, so nothing may be cut off.
    const QString program = WriteScript(QStringLiteral("findings.sh"),
        "awk 'BEGIN { for (i = 1; i <= 100000; i++) "
        "printf \"/tmp/20250302_090507.XMLRES:%d.%d: Element x: This element is not expected.\\n\", "
        "i % 10000, i % 100 }' >&2");
    Lines output;
    Lines errors;
    QVERIFY(RunAndCapture(program, {}, output, errors));
    QVERIFY(output.isEmpty());
    QCOMPARE(errors.size(), 100000);
    QCOMPARE(errors.first(), QByteArray("/tmp/20250302_090507.XMLRES:1.1: Element x: This element is not expected."));
    // The list counts from 0, so entry 54320 was printed with i = 54321: 54321 % 10000 is 4321 and
    // 54321 % 100 is 21. The last line has i = 100000, which gives 0 for both.
    QCOMPARE(
        errors.at(54320), QByteArray("/tmp/20250302_090507.XMLRES:4321.21: Element x: This element is not expected."));
    QCOMPARE(errors.last(), QByteArray("/tmp/20250302_090507.XMLRES:0.0: Element x: This element is not expected."));
}

// The validator writes its messages unbuffered, a few bytes at a time: the
// pieces arrive in many reads and must join up in order.
void TestChildProcess::manySmallWrites()
{
    // Each finding is printed in two parts, for i = 7 first "f.XMLRES:7." and then "7: m", and
    // standard output gets a line of its own in every round.
    const QString program = WriteScript(QStringLiteral("pieces.sh"),
        "awk 'BEGIN { for (i = 1; i <= 1000; i++) { printf \"f.XMLRES:%d.\", i > \"/dev/stderr\"; "
        "printf \"%d: m\\n\", i > \"/dev/stderr\"; printf \"o%d\\n\", i > \"/dev/stdout\" } }'");
    Lines output;
    Lines errors;
    QVERIFY(RunAndCapture(program, {}, output, errors));
    QCOMPARE(errors.size(), 1000);
    QCOMPARE(output.size(), 1000);
    for (int i = 1; i <= 1000; ++i) {
        // Both numbers come from the same i, so a part joined to the wrong line shows up as two
        // different numbers.
        QCOMPARE(errors.at(i - 1), "f.XMLRES:" + QByteArray::number(i) + '.' + QByteArray::number(i) + ": m");
        QCOMPARE(output.at(i - 1), 'o' + QByteArray::number(i));
    }
}

void TestChildProcess::veryLongLine()
{
    // Must stay within the default byte limit of the capture, or the line would come back
    // shortened.
    const qsizetype length = 20'000'000;
    // The zero bytes are turned into "x" because a NUL would be captured as a blank. No break is
    // ever written, so all of it is one unfinished line that must still be returned.
    const QString program = WriteScript(QStringLiteral("long.sh"), "head -c 20000000 /dev/zero | tr '\\000' 'x' >&2");
    Lines output;
    Lines errors;
    QVERIFY(RunAndCapture(program, {}, output, errors));
    QVERIFY(output.isEmpty());
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().size(), length);
    // As many "x" as bytes means that nothing else slipped in where the pieces were joined.
    QCOMPARE(errors.first().count('x'), length);
}

void TestChildProcess::cannotStart_data()
{
    QTest::addColumn<QString>("program");

    QTest::newRow("missing") << FDir.filePath(QStringLiteral("no such folder/XML.EXE"));
    // Only the path is named here. The file is written in cannotStart itself, since the rows are
    // built before the test body runs.
    QTest::newRow("not executable") << FDir.filePath(QStringLiteral("plain.txt"));
    QTest::newRow("a folder") << FDir.path();
    QTest::newRow("empty name") << QString();
}

// When the child cannot be started, RunAndCapture returns false and leaves both lists alone,
// whereas a child that did start has them replaced, as streams shows.
void TestChildProcess::cannotStart()
{
    QFETCH(QString, program);

    QFile plain(FDir.filePath(QStringLiteral("plain.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly | QIODevice::Truncate));
    plain.write("#!/bin/sh\necho ran\n");
    plain.close();
    // The content is a valid script, so the missing execute bit alone must stop it. If it ran
    // after all, "ran" would appear in the output.
    QVERIFY(plain.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // The empty entry at the end makes sure that the lists are not even tidied up.
    const Lines before { "kept", "" };
    Lines output = before;
    Lines errors = before;
    QVERIFY(!RunAndCapture(program, { QStringLiteral("val") }, output, errors));
    QCOMPARE(output, before);
    QCOMPARE(errors, before);
}

// Neither the program's path nor an argument passes through a shell or gets
// split again: each arrives as the very text it was.
void TestChildProcess::pathAndArgumentsTakenLiterally()
{
    // WriteScript creates only the file, so the folder with the odd name has to exist first.
    QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("with blank \"and quote\"")));
    // Prints each argument as a line of its own on standard output, and the path the script was
    // started by on standard error.
    const QString program = WriteScript(QStringLiteral("with blank \"and quote\"/fake \"validator\" 's.sh"),
        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done; printf '%s\\n' \"$0\" >&2");
    // This file can only appear if a shell carried out one of the touch commands hidden in the
    // arguments below.
    const QString marker = FDir.filePath(QStringLiteral("touched"));

    // Each odd entry holds something a shell would act on or a second split would damage: quotes,
    // semicolons, repeated blanks, substitutions, wildcards, a backslash. None holds a line break,
    // because the output is compared line by line. The empty one at the end must arrive as an
    // empty argument, not vanish.
    const QStringList arguments { QStringLiteral("val"), QStringLiteral("--err"), QStringLiteral("--xsd"),
        QStringLiteral("schema\"; touch ") + marker, QStringLiteral("a b  c"),
        QStringLiteral("$(touch ") + marker + u')', QStringLiteral("`touch ") + marker + u'`',
        QStringLiteral("* ? [x]"), QStringLiteral("it's \\ \"q\""), QStringLiteral("Prüfung äöü"), QString() };
    Lines output;
    Lines errors;
    QVERIFY(RunAndCapture(program, arguments, output, errors));

    Lines expected;
    for (const QString &argument : arguments)
        expected.append(argument.toUtf8());
    QCOMPARE(output, expected);
    QCOMPARE(errors, Lines { program.toUtf8() });
    QVERIFY(!QFile::exists(marker));
}

// A name that is not UTF-8 (a schema of an old system's) reaches the child
// as its very bytes, and so does the environment with the catalogs put in.
void TestChildProcess::foreignBytesReachTheChild()
{
    // Qt's own file calls would take such a name for another: the system's calls make them.
    const QByteArray folder = QFile::encodeName(FDir.path()) + "/ordner-\xe4";
    // The byte E4 is not followed by the continuation bytes UTF-8 requires, so the name cannot be
    // decoded as UTF-8.
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    // Arguments go to standard output, one a line. The two environment variables go to standard
    // error, with "|" between them.
    const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
                              "printf '%s|%s\\n' \"$XML_CATALOG_FILES\" \"$DUDUDOZID_PROBE\" >&2\n";
    // The mode given here already includes the execute bit, so setPermissions, which takes a Qt
    // file name, is not needed.
    const int fd = ::open((folder + "/args.sh").constData(), O_WRONLY | O_CREAT | O_EXCL, 0700);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, script.constData(), size_t(script.size())), ssize_t(script.size()));
    ::close(fd);
    // From here on the name travels as a QString, and the bytes must be recoverable from it when
    // the child is started.
    const QString program = FileNameFromBytes(folder + "/args.sh");
    // Guards the test itself: with an ordinary name the run below would not cover this case.
    QVERIFY(HasForeignBytes(program));
    const QByteArray schema = "/x/sch\xe9ma.xsd";
    const QStringList arguments { QStringLiteral("val"), FileNameFromBytes(schema), QStringLiteral("Prüfung"),
        FileNameFromBytes("\xff\xfe") };
    // Set in the test's own environment, so the child must inherit it byte for byte although a
    // catalog variable is added.
    qputenv("DUDUDOZID_PROBE", "wert \xfc");
    TRunOptions options;
    options.CatalogFiles = FileNameFromBytes("/k/catalog-\xe4.xml /etc/xml/catalog");
    Lines output;
    Lines errors;
    QVERIFY(RunAndCapture(program, arguments, output, errors, nullptr, options));
    // Keeps the variable away from the children of later tests.
    qunsetenv("DUDUDOZID_PROBE");
    // The preprocessor splits macro arguments at commas even inside braces, so the outer
    // parentheses hold the list together.
    QCOMPARE(output, (Lines { "val", schema, "Prüfung", "\xff\xfe" }));
    QCOMPARE(errors, Lines { "/k/catalog-\xe4.xml /etc/xml/catalog|wert \xfc" });
}

// Written in blocks, the validator says exactly what it says piece by piece;
// the library that buffers it reaches the child on both ways of starting it.
void TestChildProcess::blockBufferedValidator()
{
    const QString library = QStringLiteral("/usr/libexec/coreutils/libstdbuf.so");
    if (!QFileInfo::exists(library))
        QSKIP("coreutils' stdbuf library is not installed here");
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("xmlstarlet"));
    if (validator.isEmpty())
        QSKIP("xmlstarlet is not installed (Debian: xmlstarlet)");

    TRunOptions buffered;
    buffered.BlockBuffered = true;
    // An unset variable prints as nothing, so only the separators are left: "||" means that none
    // of the three is set.
    const QByteArray probe = "printf '%s|%s|%s\\n' \"$LD_PRELOAD\" \"$_STDBUF_E\" \"$XML_CATALOG_FILES\" >&2";
    const QString plain = WriteScript(QStringLiteral("env.sh"), probe);
    // Qt's own file calls would take the name for another: the system's calls make it.
    const QByteArray foreignBytes = QFile::encodeName(FDir.path()) + "/env-\xe4.sh";
    const QByteArray script = "#!/bin/sh\n" + probe + "\n";
    const int fd = ::open(foreignBytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0700);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, script.constData(), size_t(script.size())), ssize_t(script.size()));
    ::close(fd);
    const QString foreign = FileNameFromBytes(foreignBytes);
    // Makes sure that the second program really differs from the plain one in how its name has to
    // be handled.
    QVERIFY(HasForeignBytes(foreign));
    for (const QString &program : { plain, foreign }) {
        Lines output;
        Lines errors;
        QVERIFY(RunAndCapture(program, {}, output, errors, nullptr, buffered));
        // Names the library, then the block size, then nothing, as no catalogs have been set yet.
        QCOMPARE(errors, Lines { library.toUtf8() + "|65536|" });
        buffered.CatalogFiles = QStringLiteral("/k/catalog.xml");
        QVERIFY(RunAndCapture(program, {}, output, errors, nullptr, buffered));
        QCOMPARE(errors, Lines { library.toUtf8() + "|65536|/k/catalog.xml" });
        // The options are used again for the next program, whose first run expects an empty
        // catalog field.
        buffered.CatalogFiles.clear();
        // A run without options must find nothing left over from the runs before. This assumes
        // that the test itself was started without these variables.
        QVERIFY(RunAndCapture(program, {}, output, errors));
        QCOMPARE(errors, Lines { "||" });
    }

    // The real validator, with more messages than one block holds.
    QFile schema(FDir.filePath(QStringLiteral("zahlen.xsd")));
    QVERIFY(schema.open(QIODevice::WriteOnly));
    schema.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                 "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"L\"><xs:complexType>"
                 "<xs:sequence><xs:element name=\"W\" type=\"xs:decimal\" maxOccurs=\"unbounded\"/></xs:sequence>"
                 "</xs:complexType></xs:element></xs:schema>\n");
    schema.close();
    QFile document(FDir.filePath(QStringLiteral("zahlen.xml")));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<L>\n");
    // xs:decimal accepts a point but no comma. Of the numbers 0 to 2999, the 1000 that are
    // divisible by 3 get ".5" and pass, and the other 2000 get ",5" and are each expected to give
    // one message.
    for (int i = 0; i < 3000; ++i)
        document.write("<W>" + QByteArray::number(i) + (i % 3 ? ",5" : ".5") + "</W>\n");
    document.write("</L>\n");
    // The validator opens the file by name, so everything must be written out before it starts.
    document.close();
    const QStringList arguments { QStringLiteral("val"), QStringLiteral("--err"), QStringLiteral("--xsd"),
        schema.fileName(), document.fileName() };
    Lines output;
    Lines errors;
    TChildStatus status;
    QVERIFY(RunAndCapture(validator, arguments, output, errors, &status, buffered));
    Lines pieceOutput;
    Lines pieceErrors;
    TChildStatus pieceStatus;
    // The same call without buffering supplies the reference that the buffered run is compared
    // with.
    QVERIFY(RunAndCapture(validator, arguments, pieceOutput, pieceErrors, &pieceStatus));
    QCOMPARE(errors.size(), 2000);
    QCOMPARE(errors, pieceErrors);
    QCOMPARE(output, pieceOutput);
    QCOMPARE(status.Code, pieceStatus.Code);
    // The comparison alone would also hold if both runs had failed alike. A normal end with a
    // status other than 0 is what findings look like.
    QVERIFY(status.Started && !status.Signalled && status.Code != 0);
}

// A validator that reads its input must see its end at once, not wait for us.
void TestChildProcess::standardInputIsClosed()
{
    // cat ends only at the end of its input. If the input stayed open, timeout would end cat after
    // ten seconds and the script would print "open", so the test fails instead of hanging.
    const QString program = WriteScript(QStringLiteral("stdin.sh"),
        "if timeout 10 cat > /dev/null; then printf 'closed\\n'; else printf 'open\\n'; fi");
    Lines output;
    Lines errors;
    QVERIFY(RunAndCapture(program, {}, output, errors));
    QCOMPARE(output, Lines { "closed" });
}

// The wait runs the event loop (a window keeps painting), and it still lasts
// until the child has ended.
void TestChildProcess::eventsRunWhileWaiting()
{
    const QString program = WriteScript(QStringLiteral("slow.sh"), "sleep 0.3; printf 'done\\n' >&2");
    bool timerRan = false;
    // A timer fires only while an event loop runs, and nothing else in this test runs one, so the
    // flag shows that RunAndCapture did.
    QTimer::singleShot(0, this, [&timerRan]() { timerRan = true; });
    Lines output;
    Lines errors;
    QVERIFY(RunAndCapture(program, {}, output, errors));
    QVERIFY(timerRan);
    // The child writes this line only after 0.3 seconds, so a call that returned as soon as the
    // timer had fired would miss it.
    QCOMPARE(errors, Lines { "done" });
}

void TestChildProcess::howItEnded_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("signalled");
    // Holds the exit status when signalled is false, and the number of the signal when it is true.
    QTest::addColumn<int>("code");
    QTest::addColumn<Lines>("expectedErrors");

    QTest::newRow("normal end") << QByteArray("printf 'x\\n'") << false << 0 << Lines();
    QTest::newRow("status 3") << QByteArray("printf 'f:1.1: m\\n' >&2; exit 3") << false << 3 << Lines { "f:1.1: m" };
    // The script sends the signal to its own shell. On Linux SEGV is 11, and in the rows below
    // KILL is 9 and ABRT is 6.
    QTest::newRow("crash before writing") << QByteArray("kill -SEGV $$") << true << 11 << Lines();
    QTest::newRow("killed") << QByteArray("kill -KILL $$") << true << 9 << Lines();
    QTest::newRow("abort after a line") << QByteArray("printf 'a\\n' >&2; kill -ABRT $$") << true << 6 << Lines { "a" };
}

void TestChildProcess::howItEnded()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, signalled);
    QFETCH(int, code);
    QFETCH(Lines, expectedErrors);

    const QString program = WriteScript(QStringLiteral("ends.sh"), script);
    Lines output;
    Lines errors;
    TChildStatus status;
    QVERIFY(RunAndCapture(program, {}, output, errors, &status));
    QVERIFY(status.Started);
    QCOMPARE(status.Signalled, signalled);
    QCOMPARE(status.Code, code);
    QVERIFY(!status.Cancelled);
    QVERIFY(!status.Limited);
    QCOMPARE(errors, expectedErrors);

    TChildStatus notStarted;
    // Set to true beforehand, so the check below fails if the call leaves the status as it was.
    notStarted.Started = true;
    QVERIFY(!RunAndCapture(FDir.filePath(QStringLiteral("missing")), {}, output, errors, &notStarted));
    QVERIFY(!notStarted.Started);
}

// A cancel ends the child and what it started, at once; the lines so far
// are not wanted.
void TestChildProcess::cancelEndsTheWholeGroup()
{
    const QString pidFile = FDir.filePath(QStringLiteral("grandchild.pid"));
    // The sleep runs in the background as a child of the script, and $! is its process number. The
    // script then waits for it, so without the cancel the run would last 600 seconds.
    const QString program = WriteScript(QStringLiteral("hangs.sh"),
        "sleep 600 & echo $! > '" + QFile::encodeName(pidFile) + "'; printf 'f:1.1: m\\n' >&2; wait");
    TCancelFlag cancel;
    // Fires from the event loop that RunAndCapture runs while it waits. The 300 ms give the script
    // time to write its process number first.
    QTimer::singleShot(300, this, [&cancel] { cancel.Cancel(); });
    TRunOptions options;
    options.Cancel = &cancel;
    Lines output;
    Lines errors;
    TChildStatus status;
    QElapsedTimer clock;
    clock.start();
    // A cancelled run still returns true. The caller must look at Cancelled, as Signalled stays
    // false.
    QVERIFY(RunAndCapture(program, {}, output, errors, &status, options));
    QVERIFY(status.Cancelled);
    QVERIFY(!status.Signalled);
    // Leaves plenty of room for a slow machine and is still far below the 600 seconds of the
    // sleep.
    QVERIFY(clock.elapsed() < 60000);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Text that is no number gives 0, which the next check catches before ProcessRuns is asked
    // about it.
    const qint64 grandchild = file.readAll().trimmed().toLongLong();
    QVERIFY(grandchild > 0);
    // Checks repeatedly for a while, because the process may need a moment to disappear after the
    // call has returned.
    QTRY_VERIFY(!ProcessRuns(grandchild));
}

void TestChildProcess::outputBeyondTheLimits_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<qsizetype>("maxLines");
    QTest::addColumn<qsizetype>("maxBytes");
    // Together with lastLineSize this pins down where the capture was cut: how many error lines
    // remain, and how many bytes the last one has.
    QTest::addColumn<int>("keptLines");
    QTest::addColumn<qsizetype>("lastLineSize");
    QTest::addColumn<bool>("limited");

    const qsizetype mib = 1024 * 1024;
    // The default bounds against a child that never stops writing.
    QTest::newRow("endless short lines") << QByteArray("yes 'f:1.1: m' >&2") << TCaptureLimits().MaxErrorLines
                                         << TCaptureLimits().MaxBytes << 1000000 << qsizetype(8) << true;
    // The child writes 3,000,000 bytes without a break and the limit is 1,048,576, so the one line
    // is kept but cut to exactly that size.
    QTest::newRow("one line beyond the bytes")
        << QByteArray("head -c 3000000 /dev/zero | tr '\\000' 'x' >&2") << qsizetype(1000) << mib << 1 << mib << true;
    // The flood goes to standard output only. The run must still be stopped, and the single error
    // line of 8 bytes must survive it.
    QTest::newRow("endless standard output")
        << QByteArray("printf 'f:1.1: m\\n' >&2; yes 'o'") << qsizetype(1000) << mib << 1 << qsizetype(8) << true;
    // Reaching the bound does not exceed it: 1000 lines with 1000 allowed are not reported as
    // limited. The next row writes 1001, keeps 1000 and is reported.
    QTest::newRow("exactly the lines allowed")
        << QByteArray("yes 'f:1.1: m' | head -n 1000 >&2") << qsizetype(1000) << mib << 1000 << qsizetype(8) << false;
    QTest::newRow("one line more") << QByteArray("yes 'f:1.1: m' | head -n 1001 >&2") << qsizetype(1000) << mib << 1000
                                   << qsizetype(8) << true;
}

void TestChildProcess::outputBeyondTheLimits()
{
    QFETCH(QByteArray, script);
    QFETCH(qsizetype, maxLines);
    QFETCH(qsizetype, maxBytes);
    QFETCH(int, keptLines);
    QFETCH(qsizetype, lastLineSize);
    QFETCH(bool, limited);

    const QString program = WriteScript(QStringLiteral("flood.sh"), script);
    TRunOptions options;
    options.Limits.MaxErrorLines = maxLines;
    options.Limits.MaxBytes = maxBytes;
    Lines output;
    Lines errors;
    TChildStatus status;
    // In the endless rows the child never stops by itself, so this call returns only if
    // RunAndCapture ends the run at the limit. It still counts as a run and returns true.
    QVERIFY(RunAndCapture(program, {}, output, errors, &status, options));
    QCOMPARE(status.Limited, limited);
    // Stopping at a limit must not look like a cancel, since each has a flag of its own.
    QVERIFY(!status.Cancelled);
    QCOMPARE(errors.size(), keptLines);
    QCOMPARE(errors.last().size(), lastLineSize);
}

// Creates a QCoreApplication, which provides the event loop the timers need without requiring a
// display.
QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
