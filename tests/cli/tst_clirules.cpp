// The command-line checker's own rules: options, splitting one validator run
// over many copies, planning the runs, reading a validator line for the gnu
// and json forms.

#include "batch.h"
#include "checker.h"
#include "checkrules.h"
#include "options.h"
#include "output.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(TOutputFormat)
Q_DECLARE_METATYPE(TChildStatus)

class TestCliRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void options_data();
    void options();
    void optionErrors_data();
    void optionErrors();
    void pipelineOptions();
    void splitBatch_data();
    void splitBatch();
    void splitRefused_data();
    void splitRefused();
    void batchArguments();
    void planBatches_data();
    void planBatches();
    void filesPerRun();
    void summaryLine();
    void checkBatch();
    void checkBatchCancelled();
    void labTextSpeaksForNoFile();
    void sameFileTwice();
    void judgesTheBytesRead();
    void invalidWithoutAWord();
    void otherUsersFileAsRoot();

private:
    QString Old(const char *name) const { return FOld.filePath(QString::fromLatin1(name)); }
    // Lab files older than a few seconds, as those of an export usually are:
    // no way a file is checked may depend on its age.
    QTemporaryDir FOld;
};

namespace {

QByteArray Sample(const char *name)
{
    QFile file(QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The valid sample with `lines` in the value of its first element: each
// after a line break, as text that the validator quotes when it rejects
// the value.
QByteArray Speaking(const QList<QByteArray> &lines)
{
    QByteArray bytes = Sample("Laborbefund_gueltig.xml");
    const qsizetype at = bytes.indexOf("<Befundnummer>") + 14;
    QByteArray value = "x";
    for (const QByteArray &line : lines)
        value += '\n' + line;
    return bytes.insert(at, value + '\n');
}

// Lines that begin like messages about file `name` and about the handles a
// copy in memory could have, at line `line`.
QList<QByteArray> Forged(const QByteArray &name, int line)
{
    QList<QByteArray> lines { name + ':' + QByteArray::number(line) + ".1: Element 'Labor': FAKE" };
    for (int handle = 3; handle < 100; ++handle)
        lines.append("/proc/self/fd/" + QByteArray::number(handle) + ':' + QByteArray::number(line)
            + ".1: Element 'Labor': FAKE");
    return lines;
}

} // namespace

void TestCliRules::initTestCase()
{
    QVERIFY(FOld.isValid());
    const QByteArray valid = Sample("Laborbefund_gueltig.xml");
    const QByteArray faulty = Sample("Laborbefund_fehlerhaft.xml");
    QVERIFY(valid.contains("<Befundnummer>B-2024-004711<") && faulty.endsWith('\n'));
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    const QList<std::pair<const char *, QByteArray>> files {
        // A malformed file whose quoted source line speaks for the next.
        { "a.xml",
            decl
                + "<Laborbefund>\nb.xml:1.1: Element 'Befundnummer': This element is not expected. <\n"
                  "</Laborbefund>\n" },
        { "b.xml", faulty.chopped(1) },
        // A value whose lines speak for the next file, or for another line of its own.
        { "c.xml", Speaking(Forged("d.xml", 3)) },
        { "d.xml", valid },
        { "e.xml", Speaking(Forged("e.xml", 99)) },
        { "f.xml", faulty },
        // Invalid, as long as the one character that a writer changes during the check is as it is.
        { "g.xml", QByteArray(valid).replace("B-2024-004711", "X-2024-004711") },
        { "gueltig.xml", valid },
    };
    for (const auto &[name, bytes] : files) {
        QFile file(Old(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    // A file of another user that only its owner may read (root reads it).
    if (::geteuid() == 0) {
        const QByteArray path = QFile::encodeName(Old("fremd.xml"));
        QVERIFY(QFile::copy(Old("gueltig.xml"), Old("fremd.xml")));
        QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(path.constData(), 0600), 0);
        const QByteArray schema = QFile::encodeName(Old("fremd.xsd"));
        QVERIFY(QFile::copy(QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/XSD/Laborbefund.xsd"), Old("fremd.xsd")));
        QCOMPARE(::chown(schema.constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(schema.constData(), 0600), 0);
    }
    QThread::sleep(4);
}

void TestCliRules::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<TOutputFormat>("format");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("files only") << QStringList { "a.xml", "b" } << QString() << 0 << TOutputFormat::Text << false
                                << QStringList { "a.xml", "b" };
    QTest::newRow("short with separate values") << QStringList { "-s", "x.xsd", "-j", "3", "-r", "d" } << "x.xsd" << 3
                                                << TOutputFormat::Text << true << QStringList { "d" };
    QTest::newRow("short with attached values")
        << QStringList { "-sx.xsd", "-j4", "d" } << "x.xsd" << 4 << TOutputFormat::Text << false << QStringList { "d" };
    QTest::newRow("long with =") << QStringList { "--schema=/p/x.xsd", "--jobs=2", "--format=gnu", "--rekursiv", "d" }
                                 << "/p/x.xsd" << 2 << TOutputFormat::Gnu << true << QStringList { "d" };
    QTest::newRow("long with separate values") << QStringList { "--format", "junit", "--schema", "y", "d" } << "y" << 0
                                               << TOutputFormat::Junit << false << QStringList { "d" };
    QTest::newRow("json") << QStringList { "--format", "json", "d" } << QString() << 0 << TOutputFormat::Json << false
                          << QStringList { "d" };
    QTest::newRow("-- ends the options") << QStringList { "--", "-r", "--format=x" } << QString() << 0
                                         << TOutputFormat::Text << false << QStringList { "-r", "--format=x" };
    QTest::newRow("a lone dash is a name")
        << QStringList { "-" } << QString() << 0 << TOutputFormat::Text << false << QStringList { "-" };
    QTest::newRow("options after names") << QStringList { "d", "-r", "e" } << QString() << 0 << TOutputFormat::Text
                                         << true << QStringList { "d", "e" };
}

void TestCliRules::options()
{
    QFETCH(QStringList, arguments);
    TCliOptions options;
    QString error;
    QVERIFY2(ParseCliOptions(arguments, options, error), qPrintable(error));
    QTEST(options.Schema, "schema");
    QTEST(options.Jobs, "jobs");
    QTEST(options.Format, "format");
    QTEST(options.Recursive, "recursive");
    QTEST(options.Paths, "paths");
}

void TestCliRules::optionErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("nothing") << QStringList() << "Es ist keine Datei und kein Ordner angegeben.";
    QTest::newRow("only options") << QStringList { "-r", "-j", "2" } << "Es ist keine Datei und kein Ordner angegeben.";
    QTest::newRow("unknown long") << QStringList { "--rekursive", "d" } << "Unbekannte Option „--rekursive“.";
    QTest::newRow("unknown short") << QStringList { "-x", "d" } << "Unbekannte Option „-x“.";
    QTest::newRow("flag with a value") << QStringList { "--rekursiv=ja", "d" } << "Unbekannte Option „--rekursiv=ja“.";
    QTest::newRow("schema without value") << QStringList { "d", "-s" } << "Der Option -s fehlt ihr Wert.";
    QTest::newRow("empty schema") << QStringList { "--schema=", "d" } << "Der Option --schema fehlt ihr Wert.";
    QTest::newRow("jobs zero") << QStringList { "-j", "0",
        "d" } << "Die Anzahl der gleichzeitigen Prüfungen muss eine Zahl von 1 bis 256 sein, nicht „0“.";
    QTest::newRow("jobs text") << QStringList { "--jobs=viele", "d" }
                               << "Die Anzahl der gleichzeitigen Prüfungen muss eine Zahl von 1 bis 256 sein, nicht "
                                  "„viele“.";
    QTest::newRow("format unknown") << QStringList { "--format", "xml",
        "d" } << "Unbekanntes Ausgabeformat „xml“: erlaubt sind text, gnu, json, jsonl, junit, sarif und html.";
    QTest::newRow("format upper case") << QStringList { "--format=JSON",
        "d" } << "Unbekanntes Ausgabeformat „JSON“: erlaubt sind text, gnu, json, jsonl, junit, sarif und html.";
    QTest::newRow("columns unknown") << QStringList { "--spalten=utf16", "d" }
                                     << "Unbekannte Spaltenzählung „utf16“: erlaubt sind zeichen und bytes.";
    QTest::newRow("time limit negative") << QStringList { "--zeitlimit", "-1",
        "d" } << "Das Zeitlimit muss eine Zahl von 0 (keines) bis 86400 Sekunden sein, nicht „-1“.";
    QTest::newRow("time limit text") << QStringList { "--zeitlimit=lang", "d" }
                                     << "Das Zeitlimit muss eine Zahl von 0 (keines) bis 86400 Sekunden sein, nicht "
                                        "„lang“.";
    QTest::newRow("null without list") << QStringList { "-0", "d" }
                                       << "Die Option -0 gilt nur zusammen mit --files-from.";
    QTest::newRow("standard input twice")
        << QStringList { "-", "--files-from", "-" } << "Die Standardeingabe kann nur einmal gelesen werden.";
    QTest::newRow("list without value") << QStringList { "d", "--files-from" }
                                        << "Der Option --files-from fehlt ihr Wert.";
    QTest::newRow("watching option alone")
        << QStringList { "--sortieren", "d" } << "Diese Option gilt nur zusammen mit --beobachten.";
    QTest::newRow("quiet period text") << QStringList { "--beobachten", "--ruhezeit=kurz", "d" }
                                       << "Die Ruhezeit muss eine Zahl von 0,1 bis 86400 Sekunden sein, nicht „kurz“.";
    QTest::newRow("watching a list") << QStringList { "--beobachten", "--files-from", "l" }
                                     << "Mit --beobachten werden Ordner genannt, keine Namensliste und nicht die "
                                        "Standardeingabe.";
}

// The options beyond the table above: the time limit, columns, lists and
// the aliases a shell user expects.
void TestCliRules::pipelineOptions()
{
    TCliOptions options;
    QString error;
    QVERIFY(ParseCliOptions({ "d" }, options, error));
    QCOMPARE(options.TimeLimitSeconds, 300);
    QCOMPARE(options.Columns, TColumnKind::Characters);
    QVERIFY(ParseCliOptions({ "--zeitlimit", "0", "--spalten=bytes", "--format", "sarif", "d" }, options, error));
    QCOMPARE(options.TimeLimitSeconds, 0);
    QCOMPARE(options.Columns, TColumnKind::Bytes);
    QCOMPARE(options.Format, TOutputFormat::Sarif);
    // A list alone, or nothing with --leer-ok, is enough.
    QVERIFY(ParseCliOptions({ "--files-from", "-", "--null" }, options, error));
    QCOMPARE(options.FilesFrom, QStringLiteral("-"));
    QVERIFY(options.NullSeparated);
    QVERIFY(options.Paths.isEmpty());
    QVERIFY(ParseCliOptions({ "--leer-ok" }, options, error));
    QVERIFY(options.EmptyOk);
    for (const QStringList &help : { QStringList { "-h" }, QStringList { "--help" }, QStringList { "--hilfe" } }) {
        QVERIFY(ParseCliOptions(help, options, error));
        QVERIFY(options.Help);
    }
    QVERIFY(ParseCliOptions({ "-V" }, options, error));
    QVERIFY(options.Version);
    // Watching: fractions with a point or a comma, the other options as named.
    QVERIFY(ParseCliOptions({ "--beobachten", "--ruhezeit", "0,3", "--abfrage=1.5", "--zustand", "z.json", "--nur-neue",
                                "--sortieren", "--ordner-fehlt-beenden", "--format", "gnu", "d" },
        options, error));
    QVERIFY(options.Watch.Enabled);
    QCOMPARE(options.Watch.QuietMs, 300);
    QCOMPARE(options.Watch.PollMs, 1500);
    QCOMPARE(options.Watch.StateFile, QStringLiteral("z.json"));
    QVERIFY(options.Watch.NewOnly && options.Watch.Sort && options.Watch.ExitWhenFolderMissing);
    QVERIFY(!options.Watch.PollAlways);
}

void TestCliRules::optionErrors()
{
    QFETCH(QStringList, arguments);
    TCliOptions options;
    QString error;
    QVERIFY(!ParseCliOptions(arguments, options, error));
    QTEST(error, "error");
}

namespace {

const QString A = QStringLiteral("/tmp/dududozid-1-abcdef/20250302_090507_1.XMLRES");
const QString B = QStringLiteral("/tmp/dududozid-1-abcdef/20250302_090507_2.XMLRES");
const QString C = QStringLiteral("/tmp/dududozid-1-abcdef/20250302_090507_10.XMLRES");

QByteArray L(const QString &copy, const char *rest)
{
    return copy.toUtf8() + rest;
}

TChildStatus Ended(int code)
{
    TChildStatus status;
    status.Started = true;
    status.Code = code;
    return status;
}

} // namespace

using TLinesList = QList<QList<QByteArray>>;

void TestCliRules::splitBatch_data()
{
    QTest::addColumn<QStringList>("copies");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<QByteArray>>("output");
    QTest::addColumn<QList<QByteArray>>("errors");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<TLinesList>("lines");

    QTest::newRow("all valid") << QStringList { A, B } << 0 << QList<QByteArray> { L(A, " - valid"), L(B, " - valid") }
                               << QList<QByteArray>() << QList<int> { 0, 0 } << TLinesList { {}, {} };
    QTest::newRow("one invalid") << QStringList { A, B } << 1
                                 << QList<QByteArray> { L(A, " - invalid"), L(B, " - valid") }
                                 << QList<QByteArray> { L(A, ":3.4: Element 'x': bad."), L(A, ":5.1: Element 'y'.") }
                                 << QList<int> { 1, 0 }
                                 << TLinesList { { L(A, ":3.4: Element 'x': bad."), L(A, ":5.1: Element 'y'.") }, {} };
    // The source and caret lines after a malformed document's finding belong to it.
    QTest::newRow("malformed with source and caret")
        << QStringList { A, B, C } << 1
        << QList<QByteArray> { L(A, " - invalid"), L(B, " - invalid"), L(C, " - valid") }
        << QList<QByteArray> { L(A, ":3.8: Opening and ending tag mismatch: b line 3 and a"), "<b></a>", "       ^",
               L(B, ":2.3: Element 'a': No matching global declaration."), "" }
        << QList<int> { 1, 1, 0 }
        << TLinesList { { L(A, ":3.8: Opening and ending tag mismatch: b line 3 and a"), "<b></a>", "       ^" },
               { L(B, ":2.3: Element 'a': No matching global declaration."), "" }, {} };
    // Copy _1 is a prefix of copy _10: only the colon after the name decides.
    QTest::newRow("name that begins another")
        << QStringList { A, C } << 1 << QList<QByteArray> { L(A, " - valid"), L(C, " - invalid") }
        << QList<QByteArray> { L(C, ":1.1: x") } << QList<int> { 0, 1 } << TLinesList { {}, { L(C, ":1.1: x") } };
    // The schema's own lines come first; a run on any one file prints them too.
    QTest::newRow("schema warnings go to every file")
        << QStringList { A, B } << 1 << QList<QByteArray> { L(A, " - valid"), L(B, " - invalid") }
        << QList<QByteArray> { "s.xsd:10.0: Skipping attribute use prohibition.", L(B, ":2.2: e") }
        << QList<int> { 0, 1 }
        << TLinesList { { "s.xsd:10.0: Skipping attribute use prohibition." },
               { "s.xsd:10.0: Skipping attribute use prohibition.", L(B, ":2.2: e") } };
    QTest::newRow("message over several lines")
        << QStringList { A, B } << 1 << QList<QByteArray> { L(A, " - invalid"), L(B, " - invalid") }
        << QList<QByteArray> { L(A, ":6.12: Element 'E': '"), "\t5", "' is not a valid value.", L(B, ":1.1: f") }
        << QList<int> { 1, 1 }
        << TLinesList { { L(A, ":6.12: Element 'E': '"), "\t5", "' is not a valid value." }, { L(B, ":1.1: f") } };
    QTest::newRow("schema does not compile")
        << QStringList { A, B } << 2 << QList<QByteArray>()
        << QList<QByteArray> { "failed to load external entity \"x.imp\"", "s.xsd:11.0: Failed to locate a schema." }
        << QList<int> { 2, 2 }
        << TLinesList { { "failed to load external entity \"x.imp\"", "s.xsd:11.0: Failed to locate a schema." },
               { "failed to load external entity \"x.imp\"", "s.xsd:11.0: Failed to locate a schema." } };
}

void TestCliRules::splitBatch()
{
    QFETCH(QStringList, copies);
    QFETCH(int, code);
    QFETCH(QList<QByteArray>, output);
    QFETCH(QList<QByteArray>, errors);
    QFETCH(QList<int>, codes);
    QFETCH(TLinesList, lines);

    QList<TFileOutcome> outcomes;
    QVERIFY(SplitBatchOutput(copies, Ended(code), output, errors, outcomes));
    QCOMPARE(outcomes.size(), copies.size());
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        QVERIFY(outcomes.at(i).Status.Started);
        QVERIFY(!outcomes.at(i).Status.Signalled);
        QCOMPARE(outcomes.at(i).Status.Code, codes.at(i));
        QCOMPARE(outcomes.at(i).ErrorLines, lines.at(i));
    }
}

void TestCliRules::splitRefused_data()
{
    QTest::addColumn<TChildStatus>("status");
    QTest::addColumn<QList<QByteArray>>("output");
    QTest::addColumn<QList<QByteArray>>("errors");

    const QList<QByteArray> bothValid { L(A, " - valid"), L(B, " - valid") };
    TChildStatus crashed = Ended(11);
    crashed.Signalled = true;
    TChildStatus limited = Ended(1);
    limited.Limited = true;
    TChildStatus cancelled = Ended(9);
    cancelled.Cancelled = true;
    TChildStatus memory = Ended(0);
    memory.OutOfMemory = true;

    QTest::newRow("not started") << TChildStatus() << QList<QByteArray>() << QList<QByteArray>();
    QTest::newRow("crashed") << crashed << QList<QByteArray> { L(A, " - valid") } << QList<QByteArray>();
    QTest::newRow("limited") << limited << bothValid << QList<QByteArray>();
    QTest::newRow("cancelled") << cancelled << bothValid << QList<QByteArray>();
    QTest::newRow("out of memory") << memory << bothValid << QList<QByteArray>();
    QTest::newRow("unknown status") << Ended(3) << bothValid << QList<QByteArray>();
    QTest::newRow("a verdict missing") << Ended(0) << QList<QByteArray> { L(A, " - valid") } << QList<QByteArray>();
    QTest::newRow("verdicts out of order")
        << Ended(0) << QList<QByteArray> { L(B, " - valid"), L(A, " - valid") } << QList<QByteArray>();
    QTest::newRow("status not that of the verdicts")
        << Ended(0) << QList<QByteArray> { L(A, " - valid"), L(B, " - invalid") } << QList<QByteArray>();
    QTest::newRow("an earlier copy speaks again")
        << Ended(1) << QList<QByteArray> { L(A, " - invalid"), L(B, " - invalid") }
        << QList<QByteArray> { L(A, ":1.1: a"), L(B, ":1.1: b"), L(A, ":2.1: a") };
    QTest::newRow("status 2 with a copy's line")
        << Ended(2) << QList<QByteArray>() << QList<QByteArray> { L(A, ":1.1: a") };
    QTest::newRow("status 2 with verdicts") << Ended(2) << bothValid << QList<QByteArray> { "s.xsd:1.0: x" };
}

void TestCliRules::splitRefused()
{
    QFETCH(TChildStatus, status);
    QFETCH(QList<QByteArray>, output);
    QFETCH(QList<QByteArray>, errors);
    QList<TFileOutcome> outcomes;
    QVERIFY(!SplitBatchOutput({ A, B }, status, output, errors, outcomes));
    QVERIFY(outcomes.isEmpty());
}

void TestCliRules::batchArguments()
{
    QCOMPARE(BatchValidatorArguments(QStringLiteral("/x/s.xsd"), { A, B }),
        QStringList({ "val", "--err", "--xsd", "/x/s.xsd", A, B }));
    QCOMPARE(
        BatchValidatorArguments(QStringLiteral("/x/s.xsd"), { A }), ValidatorArguments(QStringLiteral("/x/s.xsd"), A));
}

void TestCliRules::planBatches_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("maxFiles");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<qint64>("firstBytes");
    QTest::addColumn<QList<int>>("starts");

    const qint64 whole = 1000; // first runs as large as the others
    QTest::newRow("none") << QList<qint64>() << 2 << 500 << qint64(1000) << whole << QList<int>();
    QTest::newRow("one run per job") << QList<qint64>(10, 1) << 2 << 500 << qint64(1000) << whole
                                     << QList<int> { 0, 5 };
    QTest::newRow("uneven") << QList<qint64>(7, 1) << 3 << 500 << qint64(1000) << whole << QList<int> { 0, 3, 6 };
    QTest::newRow("more jobs than files")
        << QList<qint64>(2, 1) << 8 << 500 << qint64(1000) << whole << QList<int> { 0, 1 };
    QTest::newRow("files per run bounded")
        << QList<qint64>(10, 1) << 1 << 4 << qint64(1000) << whole << QList<int> { 0, 4, 8 };
    // Five runs would leave one job with three and the other with two: six even ones.
    QTest::newRow("as many runs for each job")
        << QList<qint64>(100, 1) << 2 << 20 << qint64(1000) << whole << QList<int> { 0, 17, 34, 51, 68, 85 };
    QTest::newRow("bytes per run bounded")
        << QList<qint64> { 4, 4, 4, 4 } << 1 << 500 << qint64(8) << whole << QList<int> { 0, 2 };
    QTest::newRow("a file beyond the bytes runs alone")
        << QList<qint64> { 1, 20, 1, 1 } << 1 << 500 << qint64(8) << whole << QList<int> { 0, 1, 2 };
    // Large files: each job's first run is one file, the rest shared anew.
    QTest::newRow("first runs small where shares are large")
        << QList<qint64>(20, 5) << 2 << 500 << qint64(1000) << qint64(4) << QList<int> { 0, 1, 2, 11 };
    QTest::newRow("first runs up to their bytes")
        << QList<qint64>(40, 1) << 2 << 500 << qint64(1000) << qint64(4) << QList<int> { 0, 4, 8, 24 };
    QTest::newRow("small shares stay whole")
        << QList<qint64>(10, 1) << 2 << 500 << qint64(1000) << qint64(4) << QList<int> { 0, 5 };
}

void TestCliRules::planBatches()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(int, jobs);
    QFETCH(int, maxFiles);
    QFETCH(qint64, maxBytes);
    QFETCH(qint64, firstBytes);
    QList<TInputFile> files;
    for (qint64 size : sizes)
        files.append({ QStringLiteral("f"), QString(), QString(), size });
    QTEST(PlanBatches(files, jobs, maxFiles, maxBytes, firstBytes), "starts");
}

void TestCliRules::filesPerRun()
{
    // Each job keeps 16 handles of its own, the program 24.
    QCOMPARE(FilesPerRun(2, 1024, 500), 484);
    QCOMPARE(FilesPerRun(1, 1 << 20, 500), 500);
    QCOMPARE(FilesPerRun(8, 200, 500), 6);
    QCOMPARE(FilesPerRun(4, 50, 500), 1);
    QCOMPARE(FilesPerRun(0, 1024, 500), 500);

    // The handles held at most: the jobs' own, the copies at work, and the rest.
    QCOMPARE(HandlesAtOnce(1000, 2, 2000, 1 << 20), 24 + 32 + 1000);
    QCOMPARE(HandlesAtOnce(10000, 2, 2000, 1 << 20), 24 + 32 + 4000);
    QCOMPARE(HandlesAtOnce(150, 1, FilesPerRun(1, 96, 2000), 96), 96);
    QCOMPARE(HandlesAtOnce(1, 8, 2000, 1024), 24 + 128 + 1);

    // Fewer jobs where the open files allowed are few; none below what one needs.
    QCOMPARE(JobsThatFit(4, 1 << 20), 4);
    QCOMPARE(JobsThatFit(4, 60), 2);
    QCOMPARE(JobsThatFit(2, HandlesNeeded(1)), 1);
    QCOMPARE(JobsThatFit(1, HandlesNeeded(1) - 1), 0);
    QCOMPARE(JobsThatFit(0, 1024), 1);
}

void TestCliRules::summaryLine()
{
    TCheckCounts counts;
    TFileResult conforming;
    conforming.State = TFileState::Conforming;
    TFileResult findings;
    findings.State = TFileState::Findings;
    findings.Report = ReadCheckReport(Ended(1), { "/t/c - invalid" },
        { "/t/c:1.1: Element 'a': This element is not expected.",
            "/t/c:2.2: Element 'b': This element is not expected.",
            "/t/c:3.3: Opening and ending tag mismatch: c line 3 and d", "<c></d>", "     ^" },
        "/t/c");
    TFileResult unusable;
    unusable.State = TFileState::Schema;
    TFileResult failed;
    failed.State = TFileState::Failed;
    TFileResult rejected;
    rejected.State = TFileState::Rejected;
    TFileResult unreadable;
    for (const TFileResult *result : { &conforming, &findings, &findings, &rejected, &unreadable })
        counts.Add(*result);
    QVERIFY(!counts.AllConform());
    QCOMPARE(SummaryLine(counts),
        QStringLiteral("Geprüft: 5 Dateien, konform: 1, mit Fehlern: 2 (6 Fehler), abgelehnt: 1, nicht lesbar: 1"));
    TCheckCounts one;
    one.Add(conforming);
    QVERIFY(one.AllConform());
    // Files the validator could not check are named apart.
    TCheckCounts unchecked;
    for (const TFileResult *result : { &findings, &unusable, &failed, &failed })
        unchecked.Add(*result);
    QCOMPARE(SummaryLine(unchecked),
        QStringLiteral("Geprüft: 4 Dateien, konform: 0, mit Fehlern: 1 (3 Fehler), abgelehnt: 0, nicht lesbar: 0, "
                       "Schema unbrauchbar: 1, nicht geprüft: 2"));
    QCOMPARE(SummaryLine(one),
        QStringLiteral("Geprüft: 1 Datei, konform: 1, mit Fehlern: 0 (0 Fehler), abgelehnt: 0, nicht lesbar: 0"));
}

namespace {

struct TBatchFixture
{
    QTemporaryDir Files;
    QTemporaryDir Copies;
    TCheckSetup Setup;
    QList<TInputFile> Inputs;

    TBatchFixture()
    {
        Setup.ValidatorPath = QStringLiteral(DUDUDOZID_XMLSTARLET);
        Setup.SchemaPath = QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/XSD/Laborbefund.xsd");
        Setup.CopyFolder = Copies.path() + u'/';
        const QString samples = QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/");
        Add(samples + "Laborbefund_gueltig.xml");
        Add(Files.filePath("verschwunden.xml")); // named, then gone before its check
        Add(Write("latin1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a/>\n"));
        Add(samples + "Laborbefund_fehlerhaft.xml");
        Add(Write("kaputt.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>\n<b></a>"));
    }

    void Add(const QString &path) { Inputs.append({ path, QString(), QString(), QFileInfo(path).size() }); }

    QString Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(Files.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return file.fileName();
    }

    qsizetype CopiesLeft() const
    {
        return QDir(Copies.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .size();
    }
};

} // namespace

// One shared run: each file ends its own way, the copies are gone afterwards.
void TestCliRules::checkBatch()
{
    TBatchFixture fixture;
    TCancelFlag cancel;
    const QList<TFileResult> results = CheckBatch(fixture.Setup, fixture.Inputs, cancel);
    QCOMPARE(results.size(), 5);
    QCOMPARE(fixture.CopiesLeft(), 0);

    QCOMPARE(results.at(0).State, TFileState::Conforming);
    QVERIFY(results.at(0).Report.Document.isEmpty());
    QVERIFY(results.at(0).Report.Verdict == TVerdict::Valid);
    // The validator read a copy, under a name of the private folder's.
    QVERIFY2(results.at(0).CopyPath.startsWith(fixture.Setup.CopyFolder), qPrintable(results.at(0).CopyPath));

    QCOMPARE(results.at(1).State, TFileState::Unreadable);
    QVERIFY(!results.at(1).Validated);
    QVERIFY2(
        results.at(1).Message.startsWith(
            QStringLiteral("Datei %1 kann nicht geöffnet werden.").arg(fixture.Files.filePath("verschwunden.xml"))),
        qPrintable(results.at(1).Message));

    QCOMPARE(results.at(2).State, TFileState::Rejected);
    QCOMPARE(results.at(2).Message, QStringLiteral("XML muss UTF-8 codiert sein."));

    QCOMPARE(results.at(3).State, TFileState::Findings);
    QCOMPARE(results.at(3).Status.Code, 1);
    QCOMPARE(results.at(3).Report.Errors(), 8);
    for (const TValidatorMessage &message : results.at(3).Report.Document)
        QCOMPARE(message.File, QFile::encodeName(results.at(3).CopyPath));

    // The malformed document: the root that no declaration names, and the
    // broken tag, whose quoted line and caret belong to it and are not counted.
    QCOMPARE(results.at(4).State, TFileState::Findings);
    QCOMPARE(results.at(4).Report.Errors(), 2);
    const QList<TValidatorMessage> &messages = results.at(4).Report.Document;
    const auto quoting = std::find_if(messages.cbegin(), messages.cend(),
        [](const TValidatorMessage &message) { return message.Text.startsWith("Opening and ending tag mismatch"); });
    QVERIFY(quoting != messages.cend());
    const QList<QByteArray> &detail = quoting->Detail;
    QCOMPARE(detail.size(), 2);
    QCOMPARE(detail.first(), QByteArray("<b></a>"));
    QVERIFY(detail.last().trimmed() == "^");
}

void TestCliRules::checkBatchCancelled()
{
    TBatchFixture fixture;
    TCancelFlag cancel;
    cancel.Cancel();
    QVERIFY(CheckBatch(fixture.Setup, fixture.Inputs, cancel).isEmpty());
    QCOMPARE(fixture.CopiesLeft(), 0);
}

namespace {

// What the validator says about `bytes` in a file of their own: its messages
// as "LINE.COLUMN: text", with the lines that follow each.
QList<QByteArray> ValidatorSays(const QString &schema, const QByteArray &bytes)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("k.xml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return { "cannot write" };
    file.close();
    QProcess validator;
    validator.start(QStringLiteral(DUDUDOZID_XMLSTARLET),
        { QStringLiteral("val"), QStringLiteral("--err"), QStringLiteral("--xsd"), schema, file.fileName() });
    validator.waitForFinished(-1);
    QList<QByteArray> lines = validator.readAllStandardError().split('\n');
    for (QByteArray &line : lines) {
        if (line.startsWith(QFile::encodeName(file.fileName()) + ':'))
            line.remove(0, QFile::encodeName(file.fileName()).size() + 1);
    }
    return lines;
}

QList<QByteArray> ReportSays(const TCheckReport &report)
{
    QList<QByteArray> lines;
    for (const TValidatorMessage &message : report.Document) {
        lines.append(QByteArray::number(message.Line) + '.' + QByteArray::number(message.Column) + ": " + message.Text);
        lines += message.Detail;
    }
    lines.append(QByteArray()); // the validator's last line ends with a break
    return lines;
}

} // namespace

namespace {

// A script that stands in for the validator: `body` runs first, then the real one.
QString ValidatorScript(const QTemporaryDir &dir, const QByteArray &body)
{
    const QString path = dir.filePath(QStringLiteral("validator.sh"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    script.write("#!/bin/sh\n" + body + "\nexec '" DUDUDOZID_XMLSTARLET "' \"$@\"\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

// A lab file whose text (a quoted source line, a value with a line break)
// begins like a message about another file, or about another line of its
// own, makes no finding or note anywhere: each file's report is what the
// validator says about that file alone.
void TestCliRules::labTextSpeaksForNoFile()
{
    TBatchFixture fixture;
    QList<TInputFile> inputs;
    for (const char *name : { "a.xml", "b.xml", "c.xml", "d.xml", "e.xml" })
        inputs.append({ Old(name), QString(), QString(), QFileInfo(Old(name)).size() });
    TCancelFlag cancel;
    // All in one run, and each alone.
    QList<QList<TFileResult>> runs { CheckBatch(fixture.Setup, inputs, cancel) };
    for (const TInputFile &input : std::as_const(inputs)) {
        runs.append(CheckBatch(fixture.Setup, { input }, cancel));
        QCOMPARE(runs.last().size(), 1);
    }
    QCOMPARE(runs.first().size(), inputs.size());
    QCOMPARE(fixture.CopiesLeft(), 0);
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QByteArray name = QFile::encodeName(inputs.at(i).Path);
        const TFileResult &together = runs.first().at(i);
        const TFileResult &alone = runs.at(i + 1).first();
        QVERIFY2(together.Validated, name.constData());
        QFile file(inputs.at(i).Path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(ReportSays(together.Report),
            ValidatorSays(fixture.Setup.SchemaPath, bytes.endsWith('\n') ? bytes.chopped(1) : bytes));
        QCOMPARE(ReportSays(alone.Report), ReportSays(together.Report));
        QVERIFY2(together.Report.Schema.isEmpty(), name.constData());
        for (const TValidatorMessage &message : together.Report.Document)
            QVERIFY2(message.Line != 99 && !message.Text.contains("FAKE"), message.Text.constData());
    }
    QCOMPARE(runs.first().at(1).Report.Errors(), 8);
    QCOMPARE(runs.first().at(2).Report.Errors(), 1);
    QCOMPARE(runs.first().at(3).State, TFileState::Conforming);
    QVERIFY(runs.first().at(3).Report.Document.isEmpty());
    QCOMPARE(runs.first().at(4).Report.Errors(), 1);

    // The names the validator gets hold nothing a lab file could know: not
    // its own name, nor one it could count to; a new check gives new ones.
    QSet<QString> names;
    for (const QList<TFileResult> &run : std::as_const(runs)) {
        for (const TFileResult &result : run) {
            QVERIFY(!result.CopyPath.contains(QFileInfo(result.Path).fileName()));
            QVERIFY(!result.CopyPath.startsWith(QStringLiteral("/proc/")));
            QVERIFY2(!names.contains(result.CopyPath), qPrintable(result.CopyPath));
            names.insert(result.CopyPath);
        }
    }
    QVERIFY(QFileInfo(runs.at(1).first().CopyPath).path() != QFileInfo(runs.at(2).first().CopyPath).path());
}

// One file named twice: each entry has the file's own findings.
void TestCliRules::sameFileTwice()
{
    TBatchFixture fixture;
    const QString here = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FOld.path()));
    const auto back = qScopeGuard([&here] { QDir::setCurrent(here); });
    TCancelFlag cancel;
    const QList<TFileResult> results = CheckBatch(fixture.Setup,
        { { QStringLiteral("f.xml"), QString(), QString(), 10 },
            { QStringLiteral("./f.xml"), QString(), QString(), 10 }, { Old("f.xml"), QString(), QString(), 10 } },
        cancel);
    QCOMPARE(results.size(), 3);
    for (const TFileResult &result : results) {
        QCOMPARE(result.State, TFileState::Findings);
        QCOMPARE(result.Report.Errors(), 8);
        QCOMPARE(ReportSays(result.Report), ReportSays(results.first().Report));
    }
}

// A writer that changes a lab file while the validator runs changes nothing:
// the verdict is on the bytes that were read and judged, and the validator
// is given no name of a lab file. Here the writer makes the file valid
// through a shared mapping (which moves none of its times on many file
// systems) and makes it what it was before the run ends.
void TestCliRules::judgesTheBytesRead()
{
    TBatchFixture fixture;
    QTemporaryDir tools;
    const QString arguments = tools.filePath(QStringLiteral("argumente"));
    const QByteArray folder = QFile::encodeName(FOld.path());
    const QByteArray flip = "python3 -c 'import mmap,sys\nwith open(sys.argv[1], \"r+b\") as f:\n"
                            "  m = mmap.mmap(f.fileno(), 0)\n  i = m.find(sys.argv[2].encode())\n"
                            "  m[i:i+1] = sys.argv[3].encode()\n' ";
    TCheckSetup setup = fixture.Setup;
    setup.ValidatorPath = ValidatorScript(tools,
        "printf '%s\\n' \"$@\" >> '" + QFile::encodeName(arguments) + "'\n" + flip + "'" + folder
            + "/g.xml' X-2024 B || exit 3\n'" DUDUDOZID_XMLSTARLET "' \"$@\"\ns=$?\n" + flip + "'" + folder
            + "/g.xml' B-2024 X\nexit $s");
    TCancelFlag cancel;
    const QList<TInputFile> inputs { { Old("g.xml"), QString(), QString(), 1 },
        { Old("gueltig.xml"), QString(), QString(), 1 } };
    for (const QList<TInputFile> &run : { inputs, inputs.mid(0, 1) }) {
        const QList<TFileResult> results = CheckBatch(setup, run, cancel);
        QCOMPARE(results.size(), run.size());
        QCOMPARE(results.first().State, TFileState::Findings);
        QCOMPARE(results.first().Report.Errors(), 1);
        if (results.size() > 1)
            QCOMPARE(results.last().State, TFileState::Conforming);
    }
    QFile given(arguments);
    QVERIFY(given.open(QIODevice::ReadOnly));
    const QByteArray said = given.readAll();
    QCOMPARE(said.count("--xsd"), 2);
    QVERIFY2(!said.contains(folder) && !said.contains("g.xml") && !said.contains("gueltig.xml"), said.constData());
    // The writer did write, and left the file as it was.
    QFile file(Old("g.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("X-2024-004711"));
}

// A validator that calls files invalid without a word about them (it could
// not open what it was given) leaves them unchecked, never "with findings",
// and what it wrote is not handed to every file as a note.
void TestCliRules::invalidWithoutAWord()
{
    TBatchFixture fixture;
    QTemporaryDir tools;
    TCheckSetup setup = fixture.Setup;
    setup.ValidatorPath = ValidatorScript(tools,
        "shift 4\nfor f in \"$@\"; do echo \"$f - invalid\"; done\n"
        "echo 'I/O error : Permission denied' >&2\nexit 1");
    const QList<TInputFile> inputs { { Old("d.xml"), QString(), QString(), 1 },
        { Old("gueltig.xml"), QString(), QString(), 1 } };
    TCancelFlag cancel;
    const QList<TFileResult> results = CheckBatch(setup, inputs, cancel);
    QCOMPARE(results.size(), 2);
    for (const TFileResult &result : results) {
        QCOMPARE(result.State, TFileState::Failed);
        QVERIFY(result.Report.Unexplained);
        QCOMPARE(result.Report.Errors(), 0);
        // Checked alone, the line the validator wrote is this file's own.
        QCOMPARE(result.Report.Schema.size(), 1);
        const QList<TCheckLine> lines = ResultLines(result, setup.ValidatorPath);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.first().Kind, rkError);
        QVERIFY2(lines.first().Text.contains(QStringLiteral("nicht geprüft")), qPrintable(lines.first().Text));
    }
}

// Run as root, the checker reads a file of another user that only its owner
// may read; the validator reads the copy, and its verdict is the copy's.
// (In a user namespace of its own the validator would lose root's rights.)
void TestCliRules::otherUsersFileAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("Only root may read a file that only another user may read.");
    TBatchFixture fixture;
    TCancelFlag cancel;
    const QList<TFileResult> results = CheckBatch(fixture.Setup,
        { { Old("fremd.xml"), QString(), QString(), 1 }, { Old("gueltig.xml"), QString(), QString(), 1 } }, cancel);
    QCOMPARE(results.size(), 2);
    for (const TFileResult &result : results) {
        QCOMPARE(result.State, TFileState::Conforming);
        QVERIFY(result.Report.Schema.isEmpty());
    }
    // The validator keeps root's rights too: a schema only another user may read is read.
    TCheckSetup setup = fixture.Setup;
    setup.SchemaPath = Old("fremd.xsd");
    const QList<TFileResult> other = CheckBatch(setup, { { Old("gueltig.xml"), QString(), QString(), 1 } }, cancel);
    QCOMPARE(other.size(), 1);
    QCOMPARE(other.first().State, TFileState::Conforming);
}

QTEST_GUILESS_MAIN(TestCliRules)
#include "tst_clirules.moc"
