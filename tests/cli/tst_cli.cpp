// The command-line checker as a user runs it: the whole corpus file by file
// and in shared validator runs, exit statuses, folders, options, the four
// output forms, bad input, and Ctrl+C. Every run gets a temporary directory
// of its own, which must be empty afterwards.

#include "checkfolder.h"
#include "checkrules.h"
#include "corpus.h"
#include "displaytext.h"
#include "drops.h"
#include "findinglines.h"
#include "findings.h"
#include "installation.h"
#include "listener.h"
#include "processes.h"
#include "textlines.h"
#include "validatoroutput.h"
#include "xmllines.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Cli = QStringLiteral(DUDUDOZID_CLI);
const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

struct TRun
{
    int Exit = -1;
    QByteArray Out;
    QByteArray Err;
};

// Names of whatever is left in a folder.
QStringList Leftovers(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TRun RunCli(const QStringList &arguments, const QString &workDir = QString(), const QString &program = Cli)
{
    QTemporaryDir tmp;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), tmp.path());
    environment.insert(QStringLiteral("CLI"), Cli); // for command lines run by a shell
    process.setProcessEnvironment(environment);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, arguments);
    process.closeWriteChannel();
    TRun run;
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.Exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    // Whatever a test expects of the exit status, nothing may stay behind.
    const QStringList left = Leftovers(tmp.path());
    if (!left.isEmpty()) {
        run.Exit = -2;
        run.Err += "LEFT IN THE TEMPORARY DIRECTORY: " + left.join(u' ').toUtf8();
    }
    return run;
}

QString Describe(const TRun &run)
{
    return QStringLiteral("exit %1\n--- stdout\n%2\n--- stderr\n%3")
        .arg(run.Exit)
        .arg(QString::fromUtf8(run.Out.left(4000)), QString::fromUtf8(run.Err.left(4000)));
}

// What the window lists for a file checked by a validator run that ended
// with `exitCode` and wrote `lines`, headed by the file's path.
QByteArray ExpectedText(const QString &path, int exitCode, const QList<QByteArray> &lines, const QString &schema)
{
    TChildStatus status;
    status.Started = true;
    status.Code = exitCode;
    const TCheckReport report = CorpusReport(path, exitCode, lines);
    QByteArray block = QDir::toNativeSeparators(path).toUtf8() + '\n' + CheckNoteLine(schema).toUtf8() + '\n';
    for (const TCheckLine &line : CheckResultLines(status, report, FileNamePart(path), QString(), schema)) {
        if (line.Findings) {
            for (const TValidatorMessage &message : report.Document) {
                for (const QString &shown : FindingLines(message, report.IsNote(message)))
                    block += shown.toUtf8() + '\n';
            }
        } else {
            block += line.Text.toUtf8() + '\n';
        }
    }
    return block;
}

// Why the Latin-1 fixture is rejected.
const QString Latin1Reason
    = QStringLiteral("Die XML-Deklaration nennt die Codierung »ISO-8859-1«; erwartet wird »utf-8«.");

QByteArray ExpectedRejection(const QString &path, const QString &message)
{
    return QDir::toNativeSeparators(path).toUtf8() + '\n' + message.toUtf8() + "\n\n";
}

// PATH:LINE:COLUMN: Fehler: MESSAGE for each place in the document (Warnung
// for a note), then the schema's messages with the file they name.
QByteArray ExpectedGnu(const QString &path, int exitCode, const QList<QByteArray> &lines, const QString &schema)
{
    const TCheckReport report = CorpusReport(path, exitCode, lines);
    QByteArray expected;
    if (exitCode != 0 && exitCode != 1 && !report.SchemaUnusable())
        return expected; // not in the corpus
    for (const TValidatorMessage &message : report.Document) {
        // The German explanation where there is one, the validator's words after " — ".
        const QString explanation = ExplainValidatorMessage(message);
        const QByteArray text = explanation.isEmpty() ? MessageText(message)
                                                      : explanation.toUtf8() + " \xe2\x80\x94 " + MessageText(message);
        expected += path.toUtf8() + ':' + QByteArray::number(message.Line) + ':' + QByteArray::number(message.Column)
            + (report.IsNote(message) ? ": Warnung: " : ": Fehler: ") + TerminalSafe(text) + '\n';
    }
    if (report.SchemaUnusable())
        expected += path.toUtf8() + ": Fehler: Das Schema " + UnusableSchemaName(report, schema).toUtf8()
            + " kann nicht verwendet werden:\n";
    for (const TValidatorMessage &message : report.Schema) {
        QByteArray where = message.File.isEmpty() ? schema.toUtf8() : message.File;
        if (message.HasPosition)
            where += ':' + QByteArray::number(message.Line) + ':' + QByteArray::number(message.Column);
        expected += where + (report.SchemaUnusable() ? ": Fehler: " : ": Warnung: ") + MessageText(message) + '\n';
    }
    return expected;
}

// The validator alone on one file, as the corpus was recorded.
TCorpusPair RunValidatorAlone(const QString &schema, const QString &instance)
{
    QProcess process;
    process.setWorkingDirectory(CorpusLabReadyDirectory());
    process.start(QStringLiteral(DUDUDOZID_XMLSTARLET), ValidatorArguments(schema, instance));
    process.waitForFinished(120000);
    TCorpusPair pair;
    pair.Schema = schema;
    pair.Instance = instance;
    pair.ExitStatus = process.exitCode();
    pair.StderrLines = SplitLines(process.readAllStandardError(), { .stopAtNul = false });
    return pair;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An installation of its own with the checker copied in, for what the built one cannot show.
struct TCliInstallation : TTestInstallation
{
    QString Program() const { return AppDir() + QStringLiteral("dududozid-check"); }

    void CopyProgram() const
    {
        QFile::remove(Program());
        QVERIFY(QFile::copy(Cli, Program()));
        QFile::setPermissions(Program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A validator of our own in place of the link.
    void FakeValidator(const QByteArray &script) const
    {
        QFile::remove(AppDir() + QStringLiteral("TOOLS/XML.EXE"));
        ::WriteFile(AppDir() + QStringLiteral("TOOLS/XML.EXE"), script);
        QFile::setPermissions(
            AppDir() + QStringLiteral("TOOLS/XML.EXE"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QByteArray GammaFile(const QByteArray &content = "x")
{
    return Declaration + "\n<Gamma>" + content + "</Gamma>";
}

QByteArray SetSchema(const QByteArray &body, const QByteArray &attributes = QByteArray())
{
    return Declaration + "\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"" + attributes + ">\n" + body
        + "\n</xs:schema>\n";
}

// Sets of the shapes published sets have, small: two schemas of one set that
// declare one root element (a document valid against the second only), an
// entry point that another schema includes, file names that repeat, a schema
// the validator cannot use, missing includes; and documents for them.
void InstallShapes(const TTestInstallation &installation)
{
    const auto document = [](const QByteArray &child) {
        return SetSchema("<xs:element name=\"Document\"><xs:complexType><xs:sequence><xs:element name=\"" + child
            + "\" type=\"xs:string\"/></xs:sequence></xs:complexType></xs:element>");
    };
    installation.WriteFile(QStringLiteral("XSD/Gesund/metadata/doc-metadata/metadata.xsd"), document("A"));
    installation.WriteFile(QStringLiteral("XSD/Gesund/metadata/hospital/hospital.xsd"), document("B"));
    installation.WriteFile(QStringLiteral("XSD/Gesund/metadata/pha/pha.xsd"),
        SetSchema("<xs:complexType name=\"App\"><xs:sequence><xs:element name=\"name\" type=\"xs:string\"/>"
                  "</xs:sequence></xs:complexType><xs:element name=\"App\" type=\"App\"/>"
                  "<xs:element name=\"Apps\"><xs:complexType><xs:sequence><xs:element name=\"App\" type=\"App\" "
                  "maxOccurs=\"unbounded\"/></xs:sequence></xs:complexType></xs:element>"));
    installation.WriteFile(QStringLiteral("XSD/Gesund/metadata/requesttoken/requesttoken.xsd"),
        SetSchema("<xs:include schemaLocation=\"../pha/pha.xsd\"/><xs:element name=\"RequestToken\" "
                  "type=\"xs:string\"/>"));
    installation.WriteFile(
        QStringLiteral("XSD/Gesund/core/a/schema.xsd"), SetSchema("<xs:element name=\"X\" type=\"xs:string\"/>"));
    installation.WriteFile(
        QStringLiteral("XSD/Gesund/core/b/schema.xsd"), SetSchema("<xs:element name=\"Y\" type=\"xs:string\"/>"));
    installation.WriteFile(QStringLiteral("XSD/Gesund/common/documents.xsd"),
        SetSchema("<xs:include schemaLocation=\"fehlt1.xsd\"/><xs:include schemaLocation=\"fehlt2.xsd\"/>"));
    installation.WriteFile(
        QStringLiteral("XSD/Kaputt/kaputt.xsd"), SetSchema("<xs:element name=\"Kaputt\" type=\"Unbekannt\"/>"));
    installation.WriteFile(QStringLiteral("XSD/Rechnung/maindoc/Invoice-2.xsd"),
        SetSchema("<xs:element name=\"Invoice\" type=\"xs:string\"/>", " targetNamespace=\"urn:rechnung:Invoice-2\""));
    installation.WriteFile(QStringLiteral("zweites.xml"), Declaration + "\n<Document><B>b</B></Document>");
    installation.WriteFile(QStringLiteral("keines.xml"), Declaration + "\n<Document><C>c</C></Document>");
    // A part without a namespace of its own, whose element the including schema has in its namespace.
    installation.WriteFile(
        QStringLiteral("XSD/Gesund/data/teil.xsd"), SetSchema("<xs:element name=\"Teil\" type=\"xs:string\"/>"));
    installation.WriteFile(QStringLiteral("XSD/Gesund/data/haupt.xsd"),
        SetSchema("<xs:include schemaLocation=\"teil.xsd\"/><xs:element name=\"Haupt\" type=\"xs:string\"/>",
            " targetNamespace=\"urn:gesund\""));
    installation.WriteFile(QStringLiteral("teil.xml"), Declaration + "\n<Teil xmlns=\"urn:gesund\">t</Teil>");
    installation.WriteFile(QStringLiteral("apps.xml"), Declaration + "\n<Apps><App><name>Kalender</name></App></Apps>");
    installation.WriteFile(
        QStringLiteral("alt.xml"), Declaration + "\n<Invoice xmlns=\"urn:rechnung:Invoice-2.1\">1</Invoice>");
    installation.WriteFile(QStringLiteral("kaputt.xml"), Declaration + "\n<Kaputt>k</Kaputt>");
    installation.WriteFile(QStringLiteral("gut.xml"), GammaFile());
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void corpusFileByFile();
    void corpusInSharedRuns_data();
    void corpusInSharedRuns();
    void exitStatus_data();
    void exitStatus();
    void installationProblems_data();
    void installationProblems();
    void schemaChoice();
    void rootChoice_data();
    void rootChoice();
    void rootChoiceJson_data();
    void rootChoiceJson();
    void rootChoiceUnusableSchema();
    void schemaNames_data();
    void schemaNames();
    void catalogueNotesOnce();
    void rejectedAtItsByte_data();
    void rejectedAtItsByte();
    void sarifDetails();
    void schemaList();
    void schemaListNames();
    void folderExpansion();
    void folderLoop();
    void pathBeyondSystemLimit();
    void writeErrors_data();
    void writeErrors();
    void oneRecordPerLine();
    void namesShownDistinctly_data();
    void namesShownDistinctly();
    void otherPidNamespace();
    void noNetwork();
    void noOtherFileRead_data();
    void noOtherFileRead();
    void publishedSets();
    void json();
    void junit();
    void htmlReport();
    void validatorCannotStart();
    void missingSchema();
    void validatorCrashes();
    void thousandFilesWithFindings();
    void interrupted_data();
    void interrupted();
    void helpAndVersion();
    void progressOnTerminalOnly();
    void invocations_data();
    void invocations();
    void timeLimit();
    void schemaNameNotUtf8();

private:
    QList<TCorpusPair> FPairs;
    QTemporaryDir FFixtures;
    QStringList FMalformed;
    QString FRejected;
    QString FPipes; // a folder of files for the command lines of pipelines
};

void TestCli::initTestCase()
{
    QString error;
    QVERIFY2(ReadCorpusPairs(FPairs, error), qPrintable(error));
    QVERIFY(FPairs.size() >= 200);
    QVERIFY(QFileInfo(Cli).isExecutable());

    // Malformed documents whose copy is the file itself (declaration first,
    // LF, no final break): a run on the file is a run on the window's copy.
    const QList<QByteArray> malformed {
        Declaration + "\n<a>\n<b></a>\n<c>",
        Declaration + "\n<root attr=\"x\">\n  <child>text &undefined; more",
        Declaration + "\n<doc>\n<x y=\"1\" y=\"2\"/>\n</doc>",
    };
    for (qsizetype i = 0; i < malformed.size(); ++i) {
        const QString path = FFixtures.filePath(QStringLiteral("kaputt_%1.xml").arg(i));
        WriteFile(path, malformed.at(i));
        TXmlLines lines;
        lines.SetAcceptedText(malformed.at(i), 0);
        QCOMPARE(CopyBytes(lines), malformed.at(i));
        FMalformed.append(path);
    }
    FRejected = FFixtures.filePath(QStringLiteral("latin1.xml"));
    WriteFile(FRejected, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xe4</a>\n");

    // For the pipelines: a folder holding only a file whose name is Latin-1, an
    // empty folder, a name that starts with a dash, and file lists.
    FPipes = FFixtures.filePath(QStringLiteral("pipes"));
    const QString samples = QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/");
    QVERIFY(QDir().mkpath(FPipes + "/latin"));
    QVERIFY(QDir().mkpath(FPipes + "/leer"));
    const QByteArray valid = ReadFile(samples + "Laborbefund_gueltig.xml");
    const QByteArray invalid = ReadFile(samples + "Laborbefund_fehlerhaft.xml");
    WriteFile(FPipes + "/gut.xml", valid);
    WriteFile(FPipes + "/tief/unten/gut.xml", valid);
    WriteFile(FPipes + "/schlecht.xml", invalid);
    WriteFile(FPipes + "/-datei.xml", valid);
    const int fd = ::open(
        QFile::encodeName(FPipes + "/latin/").append("\xc4rger.xml").constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, invalid.constData(), size_t(invalid.size())), ssize_t(invalid.size()));
    ::close(fd);
    WriteFile(FPipes + "/liste.txt", "gut.xml\r\nschlecht.xml\n\nlatin/\xc4rger.xml\n");
    // A "-" in a file list: a file of that name in one folder, none in the other.
    WriteFile(FPipes + "/strich/-", invalid);
    WriteFile(FPipes + "/strich/liste.txt", "-\n");
    WriteFile(FPipes + "/strichliste.txt", "gut.xml\n-\n");
}

void TestCli::cleanupTestCase()
{
    // A name Qt cannot spell would keep the fixtures' folder from going.
    ::unlink(QFile::encodeName(FPipes + "/latin/").append("\xc4rger.xml").constData());
}

// Every pair alone: exit status and lines in the text and the gnu forms.
void TestCli::corpusFileByFile()
{
    for (const TCorpusPair &pair : std::as_const(FPairs)) {
        // The validator's own verdict: valid, invalid, or a schema it could not use.
        const int exit = pair.ExitStatus;
        const TRun text = RunCli({ QStringLiteral("-s"), pair.Schema, pair.Instance }, CorpusLabReadyDirectory());
        QVERIFY2(text.Exit == exit, qPrintable(pair.Instance + u'\n' + Describe(text)));
        QCOMPARE(text.Out, ExpectedText(pair.Instance, pair.ExitStatus, pair.StderrLines, pair.Schema));
        QVERIFY2(text.Err.startsWith("Geprüft: 1 Datei, "), qPrintable(Describe(text)));

        const TRun gnu
            = RunCli({ QStringLiteral("--format=gnu"), QStringLiteral("--schema"), pair.Schema, pair.Instance },
                CorpusLabReadyDirectory());
        QVERIFY2(gnu.Exit == exit, qPrintable(pair.Instance + u'\n' + Describe(gnu)));
        QCOMPARE(gnu.Out, ExpectedGnu(pair.Instance, pair.ExitStatus, pair.StderrLines, pair.Schema));
    }
}

void TestCli::corpusInSharedRuns_data()
{
    QTest::addColumn<QString>("jobs");
    QTest::addColumn<QString>("format");
    QTest::newRow("one run, text") << "1"
                                   << "text";
    QTest::newRow("one run, gnu") << "1"
                                  << "gnu";
    QTest::newRow("two jobs, text") << "2"
                                    << "text";
}

// Each schema's files together, malformed documents and a rejected file
// among them: each file's lines are those of a run on it alone.
void TestCli::corpusInSharedRuns()
{
    QFETCH(QString, jobs);
    QFETCH(QString, format);
    QStringList schemas;
    QHash<QString, QList<TCorpusPair>> bySchema;
    for (const TCorpusPair &pair : std::as_const(FPairs)) {
        if (!bySchema.contains(pair.Schema))
            schemas.append(pair.Schema);
        bySchema[pair.Schema].append(pair);
    }
    int runs = 0;
    for (const QString &schema : std::as_const(schemas)) {
        QList<TCorpusPair> files;
        for (const TCorpusPair &pair : bySchema.value(schema)) {
            files.append(pair);
            if (files.size() == 1)
                files.append(RunValidatorAlone(schema, FMalformed.at(0)));
        }
        files.append(RunValidatorAlone(schema, FMalformed.at(1)));
        files.append(RunValidatorAlone(schema, FMalformed.at(2)));

        QStringList arguments { QStringLiteral("-j"), jobs, QStringLiteral("--format"), format, QStringLiteral("-s"),
            schema };
        QByteArray expected;
        bool allConform = true;
        bool schemaUnusable = false;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const TCorpusPair &file = files.at(i);
            arguments.append(file.Instance);
            expected += format == QLatin1String("gnu")
                ? ExpectedGnu(file.Instance, file.ExitStatus, file.StderrLines, schema)
                : ExpectedText(file.Instance, file.ExitStatus, file.StderrLines, schema);
            allConform = allConform && file.ExitStatus == 0;
            schemaUnusable = schemaUnusable || file.ExitStatus == 2;
            if (i == 1) {
                arguments.append(FRejected);
                if (format == QLatin1String("text"))
                    expected += ExpectedRejection(
                        FRejected, QStringLiteral("XML muss UTF-8 codiert sein.\n") + Latin1Reason);
                else
                    expected += FRejected.toUtf8() + ": Fehler: XML muss UTF-8 codiert sein.\n" + FRejected.toUtf8()
                        + ": Fehler: " + Latin1Reason.toUtf8() + '\n';
            }
        }
        const TRun run = RunCli(arguments, CorpusLabReadyDirectory());
        QVERIFY2(run.Exit == (schemaUnusable ? 2 : 1), qPrintable(schema + u'\n' + Describe(run)));
        QVERIFY2(!run.Err.contains("LEFT IN"), qPrintable(Describe(run)));
        if (run.Out != expected) {
            // Name the first file whose lines differ.
            const QList<QByteArray> got = run.Out.split('\n');
            const QList<QByteArray> want = expected.split('\n');
            for (qsizetype i = 0; i < qMin(got.size(), want.size()); ++i)
                QVERIFY2(got.at(i) == want.at(i),
                    qPrintable(QStringLiteral("%1, line %2:\n got  %3\n want %4")
                                   .arg(schema)
                                   .arg(i + 1)
                                   .arg(QString::fromUtf8(got.at(i)), QString::fromUtf8(want.at(i)))));
            QCOMPARE(got.size(), want.size());
        }
        ++runs;
    }
    QVERIFY(runs > 100);
}

void TestCli::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QByteArray>("stderrStart");

    const QString samples = QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/");
    const QString valid = samples + QStringLiteral("Laborbefund_gueltig.xml");
    const QString invalid = samples + QStringLiteral("Laborbefund_fehlerhaft.xml");
    QTest::newRow("one conforming file") << QStringList { valid } << 0 << QByteArray("Geprüft: 1 Datei, konform: 1,");
    QTest::newRow("the same file twice") << QStringList { valid, valid } << 0
                                         << QByteArray("Geprüft: 2 Dateien, konform: 2,");
    QTest::newRow("a file with findings") << QStringList { valid, invalid } << 1
                                          << QByteArray("Geprüft: 2 Dateien, konform: 1, mit Fehlern: 1 (8 Fehler)");
    QTest::newRow("a name that is nothing")
        << QStringList { valid, samples + "fehlt.xml" } << 1
        << QByteArray("Geprüft: 2 Dateien, konform: 1, mit Fehlern: 0 (0 Fehler), abgelehnt: 0, nicht lesbar: 1");
    QTest::newRow("no arguments") << QStringList() << 2
                                  << QByteArray(
                                         "dududozid-check: Es ist keine Datei und kein Ordner angegeben.\nAufruf:");
    QTest::newRow("unknown option") << QStringList { "--schnell", valid } << 2
                                    << QByteArray("dududozid-check: Unbekannte Option „--schnell“.\nAufruf:");
    QTest::newRow("bad job count") << QStringList { "-j", "0", valid } << 2
                                   << QByteArray("dududozid-check: Die Anzahl der gleichzeitigen Prüfungen");
    QTest::newRow("bad format") << QStringList { "--format", "pdf", valid } << 2
                                << QByteArray("dududozid-check: Unbekanntes Ausgabeformat „pdf“");
    QTest::newRow("help") << QStringList { "--hilfe" } << 0 << QByteArray();
    QTest::newRow("catalogue") << QStringList { "--schemas" } << 0 << QByteArray();
}

void TestCli::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, stderrStart);
    const TRun run = RunCli(arguments);
    QTEST(run.Exit, "exit");
    QVERIFY2(run.Err.startsWith(stderrStart), qPrintable(Describe(run)));
    if (stderrStart.isEmpty())
        QVERIFY2(run.Err.isEmpty(), qPrintable(Describe(run)));
}

void TestCli::installationProblems_data()
{
    QTest::addColumn<bool>("schemaDir");
    QTest::addColumn<bool>("validator");
    QTest::addColumn<bool>("schemas");
    QTest::addColumn<QString>("message");

    QTest::newRow("no schema folder") << false << true << true << "Das Verzeichnis %1XSD/ ist nicht vorhanden.";
    QTest::newRow("no validator") << true << false << true << "XML.EXE im Verzeichnis %1TOOLS/ ist nicht vorhanden.";
    QTest::newRow("no schema") << true << true << false << "SCHEMA.XSD im Verzeichnis %1XSD/ ist nicht vorhanden.";
}

// The program's own folder is the installation; the window's messages, exit status 2.
void TestCli::installationProblems()
{
    QFETCH(bool, schemaDir);
    QFETCH(bool, validator);
    QFETCH(bool, schemas);
    QFETCH(QString, message);
    TCliInstallation installation;
    installation.Build(true, schemaDir, validator, false, schemas);
    installation.CopyProgram();
    WriteFile(installation.AppDir() + "a.xml", GammaFile());
    const TRun run = RunCli({ installation.AppDir() + "a.xml" }, QString(), installation.Program());
    QCOMPARE(run.Exit, 2);
    QCOMPARE(QString::fromUtf8(run.Err),
        QStringLiteral("dududozid-check: ") + message.arg(installation.AppDir())
            + QStringLiteral("\n\nBitte installieren Sie das Programm erneut.\n"));
    QVERIFY(run.Out.isEmpty());
}

// -s by catalogue name (any letter case) or by path; without it each file's
// root element chooses, the catalogue's preselection where none can be read.
// The window's settings file is never read.
void TestCli::schemaChoice()
{
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    const QString lab = installation.AppDir() + QStringLiteral("lab.xml");
    WriteFile(lab, GammaFile());
    const QString schemaDir = installation.AppDir() + QStringLiteral("XSD/");
    auto schemaOf = [&](const QStringList &arguments) {
        const TRun run = RunCli(QStringList { "--format=json" } + arguments + QStringList { lab },
            installation.AppDir(), installation.Program());
        return QJsonDocument::fromJson(run.Out).object().value("schema").toString();
    };
    // The catalogue preselects the greatest documentation: Gamma-Schema.
    QCOMPARE(schemaOf({}), schemaDir + "gamma.xsd");
    QCOMPARE(schemaOf({ "-s", "BETA.xsd" }), schemaDir + "beta.xsd");
    QCOMPARE(schemaOf({ "-s", "XSD/alpha.xsd" }), QStringLiteral("XSD/alpha.xsd"));
    QCOMPARE(schemaOf({ "-s", installation.AppDir() + "XSD/alpha.xsd" }), schemaDir + "alpha.xsd");

    // Without -s the root element chooses, whatever the window saved last,
    // and the settings file is not even opened: a pipe in its place holds nothing up.
    const QString settings = installation.AppDir() + QStringLiteral("ZIDEZEROrezavere.CONF");
    WriteFile(settings, "default.rect=1:2:3:4;\r\ndefault.xsd=Alpha.XSD;\r\n");
    QCOMPARE(schemaOf({}), schemaDir + "gamma.xsd");
    QFile::remove(settings);
    QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    QProcess process;
    process.start(installation.Program(), { QStringLiteral("--format=json"), lab });
    const bool finished = process.waitForFinished(20000);
    if (!finished)
        process.kill();
    QVERIFY2(finished, "the checker waits for a writer to the settings pipe");
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(QJsonDocument::fromJson(process.readAllStandardOutput()).object().value("schema").toString(),
        schemaDir + "gamma.xsd");
    QFile::remove(settings);

    // Files of different roots each get their schema; a root no schema
    // declares is that file's outcome, not the run's: exit 1.
    const QString beta = installation.AppDir() + QStringLiteral("beta.xml");
    WriteFile(beta, Declaration + "\n<Beta>b</Beta>");
    const QString delta = installation.AppDir() + QStringLiteral("delta.xml");
    WriteFile(delta, Declaration + "\n<Delta>d</Delta>");
    const TRun mixed = RunCli({ "--format=json", lab, delta, beta }, QString(), installation.Program());
    QCOMPARE(mixed.Exit, 1);
    const QJsonObject report = QJsonDocument::fromJson(mixed.Out).object();
    QVERIFY(report.value("schema").isNull());
    const QJsonArray checked = report.value("files").toArray();
    QCOMPARE(checked.size(), 3);
    QCOMPARE(checked.at(0).toObject().value("schema").toString(), schemaDir + "gamma.xsd");
    QCOMPARE(checked.at(0).toObject().value("status").toString(), QStringLiteral("conforming"));
    QCOMPARE(checked.at(1).toObject().value("status").toString(), QStringLiteral("noschema"));
    QVERIFY(!checked.at(1).toObject().contains("schema"));
    QVERIFY2(
        QJsonDocument(checked.at(1).toObject())
            .toJson()
            .contains(QStringLiteral("Kein installiertes Schema deklariert das Wurzelelement »Delta« ohne Namensraum.")
                          .toUtf8()),
        qPrintable(Describe(mixed)));
    QCOMPARE(checked.at(2).toObject().value("schema").toString(), schemaDir + "beta.xsd");
    QCOMPARE(checked.at(2).toObject().value("status").toString(), QStringLiteral("conforming"));

    // The chosen schema decides: the file conforms to gamma only.
    QCOMPARE(RunCli({ "-s", "gamma.xsd", lab }, QString(), installation.Program()).Exit, 0);
    const TRun alpha = RunCli({ "-s", "alpha.xsd", lab }, QString(), installation.Program());
    QCOMPARE(alpha.Exit, 1);
    QVERIFY(alpha.Out.contains("No matching global declaration available for the validation root."));

    // With -s only the named schema is read: a schema no one can read holds
    // nothing up and goes unmentioned. The choice by root element reads the
    // whole catalogue and says so; a name not in it still gets the nearest.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), schemaDir + QStringLiteral("kaputt.xsd")));
    const TRun named = RunCli({ "-s", "GAMMA.xsd", lab }, QString(), installation.Program());
    QVERIFY2(named.Exit == 0 && !named.Err.contains("kaputt.xsd"), qPrintable(Describe(named)));
    const TRun byRoot = RunCli({ lab }, QString(), installation.Program());
    QVERIFY2(byRoot.Err.contains("kaputt.xsd kann nicht geöffnet werden."), qPrintable(Describe(byRoot)));
    const TRun mistyped = RunCli({ "-s", "gama.xsd", lab }, QString(), installation.Program());
    QCOMPARE(mistyped.Exit, 2);
    QVERIFY2(mistyped.Err.contains("Am nächsten kommen: gamma.xsd"), qPrintable(Describe(mistyped)));
    QVERIFY(QFile::remove(schemaDir + QStringLiteral("kaputt.xsd")));
}

// Without -s each file's root element chooses: among several schemas the
// first that calls the file valid, else the first; no schema at all is the
// file's own outcome. Every format names the schema used and the others.
void TestCli::rootChoice_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("expected"); // in standard output; %X stands for the schema folder
    QTest::addColumn<QByteArray>("summary"); // on standard error

    const QString counts = QStringLiteral("Geprüft: 4 Dateien, konform: 2, mit Fehlern: 1 (1 Fehler), abgelehnt: 0, "
                                          "nicht lesbar: 0, ohne passendes Schema: 1");
    const QString hospital = QStringLiteral("%XGesund/metadata/hospital/hospital.xsd");
    const QString metadata = QStringLiteral("%XGesund/metadata/doc-metadata/metadata.xsd");
    const QString pha = QStringLiteral("%XGesund/metadata/pha/pha.xsd");
    const QString also = QStringLiteral("Nach dem Wurzelelement gewählt; passt auch zu: ");
    const QString nearest = QStringLiteral("Kein installiertes Schema deklariert das Wurzelelement »Invoice« im "
                                           "Namensraum »urn:rechnung:Invoice-2.1«. Am nächsten kommt ein Schema, das "
                                           "»Invoice« im Namensraum »urn:rechnung:Invoice-2« deklariert: Namensraum "
                                           "…Invoice-2.1 statt …Invoice-2? Prüfen Sie den Namensraum (xmlns) in der "
                                           "Datei.");
    QTest::newRow("text") << "text"
                          << QStringList { "zweites.xml\nValidiere gegen XSD: " + hospital + '\n' + also + metadata
                                     + "\nDie XML-Datei ist technisch konform zum XML-Schema.\n",
                                 "keines.xml\nValidiere gegen XSD: " + metadata + '\n' + also + hospital
                                     + "\nDie Validierung von keines.xml ergab 1 Fehler.\n",
                                 "apps.xml\nValidiere gegen XSD: " + pha
                                     + "\nDie XML-Datei ist technisch konform zum XML-Schema.\n",
                                 "alt.xml\n" + nearest + "\n\n" }
                          << counts.toUtf8();
    QTest::newRow("gnu") << "gnu"
                         << QStringList { "zweites.xml: Hinweis: Geprüft gegen " + hospital + ". " + also + metadata
                                    + '\n',
                                "keines.xml: Hinweis: Geprüft gegen " + metadata + ". " + also + hospital
                                    + "\nkeines.xml:2:",
                                "alt.xml: Fehler: " + nearest + '\n' }
                         << counts.toUtf8();
    QTest::newRow("junit")
        << "junit"
        << QStringList { "<testsuite name=\"Wurzelelement\" tests=\"4\" failures=\"2\" errors=\"0\">",
               "<system-out>Validiere gegen XSD: " + hospital + '\n' + also + metadata + "\n</system-out>",
               "<failure message=\"Die Validierung von keines.xml ergab 1 Fehler.\" "
               "type=\"findings\">",
               "<system-out>Validiere gegen XSD: " + metadata + '\n' + also + hospital + "\n</system-out>",
               "<failure message=\"" + nearest + "\" type=\"noschema\">" }
        << QByteArray();
    QTest::newRow("sarif") << "sarif"
                           << QStringList { "\"ruleId\": \"root-element-without-schema\"", nearest,
                                  "\"text\": \"" + hospital + ": " + also + metadata + '"',
                                  "\"text\": \"" + metadata + ": " + also + hospital + '"',
                                  "\"text\": \"Geprüft gegen " + metadata + '"' }
                           << QByteArray();
}

void TestCli::rootChoice()
{
    QFETCH(QString, format);
    QFETCH(QStringList, expected);
    QFETCH(QByteArray, summary);
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    InstallShapes(installation);
    const TRun run = RunCli({ "--format", format, "-j", "2", "zweites.xml", "keines.xml", "apps.xml", "alt.xml" },
        installation.AppDir(), installation.Program());
    QVERIFY2(run.Exit == 1, qPrintable(Describe(run)));
    for (QString text : expected) {
        text.replace(QStringLiteral("%X"), installation.AppDir() + QStringLiteral("XSD/"));
        QVERIFY2(run.Out.contains(text.toUtf8()), qPrintable(text + u'\n' + Describe(run)));
    }
    QVERIFY2(run.Err.contains(summary), qPrintable(Describe(run)));
    QVERIFY2(!run.Err.contains("unbrauchbar"), qPrintable(Describe(run)));
}

// json and jsonl: each file's schema, the others its root element chose,
// the file without a schema with a status of its own, counted apart.
void TestCli::rootChoiceJson_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("json") << "json";
    QTest::newRow("jsonl") << "jsonl";
}

void TestCli::rootChoiceJson()
{
    QFETCH(QString, format);
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    InstallShapes(installation);
    const TRun run
        = RunCli({ "--format", format, "zweites.xml", "keines.xml", "apps.xml", "alt.xml", "gut.xml", "teil.xml" },
            installation.AppDir(), installation.Program());
    QVERIFY2(run.Exit == 1, qPrintable(Describe(run)));
    QList<QJsonObject> files;
    if (format == QLatin1String("json")) {
        const QJsonObject root = QJsonDocument::fromJson(run.Out).object();
        for (const QJsonValue &file : root.value("files").toArray())
            files.append(file.toObject());
        QCOMPARE(root.value("summary").toObject().value("noSchema").toInt(), 1);
        QCOMPARE(root.value("summary").toObject().value("schema").toInt(), 0);
    } else {
        for (const QByteArray &line : run.Out.split('\n')) {
            if (!line.isEmpty())
                files.append(QJsonDocument::fromJson(line).object());
        }
        QVERIFY2(run.Err.contains("ohne passendes Schema: 1"), qPrintable(Describe(run)));
    }
    const QString xsd = installation.AppDir() + QStringLiteral("XSD/Gesund/metadata/");
    QStringList got;
    for (const QJsonObject &file : std::as_const(files)) {
        QStringList others;
        for (const QJsonValue &other : file.value("otherSchemas").toArray())
            others.append(other.toString().remove(xsd));
        got.append(file.value("path").toString() + u'=' + file.value("status").toString() + u'='
            + file.value("schema").toString().remove(xsd) + u'=' + others.join(u','));
        QCOMPARE(file.value("schemaNote").toString().isEmpty(), others.isEmpty());
    }
    QCOMPARE(got,
        (QStringList { "zweites.xml=conforming=hospital/hospital.xsd=doc-metadata/metadata.xsd",
            "keines.xml=findings=doc-metadata/metadata.xsd=hospital/hospital.xsd",
            // The entry point, not the schema that includes it.
            "apps.xml=conforming=pha/pha.xsd=", "alt.xml=noschema==",
            "gut.xml=conforming=" + installation.AppDir() + "XSD/gamma.xsd=",
            // Only through its include: the including schema.
            "teil.xml=conforming=" + installation.AppDir() + "XSD/Gesund/data/haupt.xsd=" }));
}

// A schema the root element chose that the validator cannot use is that
// file's outcome; named with -s it stops the run with 2.
void TestCli::rootChoiceUnusableSchema()
{
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    InstallShapes(installation);
    const TRun chosen
        = RunCli({ "--format=json", "kaputt.xml", "gut.xml" }, installation.AppDir(), installation.Program());
    QVERIFY2(chosen.Exit == 1, qPrintable(Describe(chosen)));
    QVERIFY2(!chosen.Err.contains("Das Schema ist unbrauchbar"), qPrintable(Describe(chosen)));
    const QJsonArray files = QJsonDocument::fromJson(chosen.Out).object().value("files").toArray();
    QCOMPARE(files.at(0).toObject().value("status").toString(), QStringLiteral("schema"));
    QCOMPARE(files.at(1).toObject().value("status").toString(), QStringLiteral("conforming"));

    const TRun named
        = RunCli({ "-s", "Kaputt/kaputt.xsd", "kaputt.xml" }, installation.AppDir(), installation.Program());
    QVERIFY2(named.Exit == 2, qPrintable(Describe(named)));
    QVERIFY2(named.Err.contains("Das Schema ist unbrauchbar, 1 Datei ist nicht geprüft."), qPrintable(Describe(named)));
}

// -s takes what the user sees: the list's label, the path within XSD, a file
// name no other entry bears, or a path to a file.
void TestCli::schemaNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("schema"); // within XSD, or the message on standard error
    QTest::newRow("label") << "Gesund: pha.xsd" << 0 << "Gesund/metadata/pha/pha.xsd";
    QTest::newRow("path within XSD") << "Gesund/metadata/pha/pha.xsd" << 0 << "Gesund/metadata/pha/pha.xsd";
    QTest::newRow("file name borne once") << "PHA.xsd" << 0 << "Gesund/metadata/pha/pha.xsd";
    QTest::newRow("label with its folder") << "Gesund: core/a/schema.xsd" << 1 << "Gesund/core/a/schema.xsd";
    QTest::newRow("file name borne twice")
        << "schema.xsd" << 2
        << "Den Dateinamen „schema.xsd“ tragen mehrere Schemas des Katalogs: Gesund/core/a/schema.xsd, "
           "Gesund/core/b/schema.xsd. Nennen Sie eines mit seinem Pfad im Ordner XSD, etwa -s "
           "„Gesund/core/a/schema.xsd“.";
    QTest::newRow("path to a file") << "XSD/Gesund/metadata/requesttoken/requesttoken.xsd" << 0
                                    << "XSD/Gesund/metadata/requesttoken/requesttoken.xsd";
}

void TestCli::schemaNames()
{
    QFETCH(QString, name);
    QFETCH(int, exit);
    QFETCH(QString, schema);
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    InstallShapes(installation);
    const TRun run = RunCli({ "--format=json", "-s", name, "apps.xml" }, installation.AppDir(), installation.Program());
    QVERIFY2(run.Exit == exit, qPrintable(Describe(run)));
    if (exit == 2) {
        QVERIFY2(run.Err.contains(schema.toUtf8()), qPrintable(Describe(run)));
        return;
    }
    const QString used = QJsonDocument::fromJson(run.Out).object().value("schema").toString();
    QCOMPARE(used, schema.startsWith(QLatin1String("XSD/")) ? schema : installation.AppDir() + "XSD/" + schema);
    // The other schemas the root element would choose are no matter when the user named one.
    QVERIFY2(!run.Out.contains("otherSchemas"), qPrintable(Describe(run)));
}

// What the catalogue cannot offer is said once per run, however many files
// and jobs, and in the json document once.
void TestCli::catalogueNotesOnce()
{
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    InstallShapes(installation);
    const QByteArray note = "Gesund/common/documents.xsd bindet Gesund/common/fehlt1.xsd ein, die es nicht gibt.";
    const TRun text = RunCli({ "-j", "3", "zweites.xml", "keines.xml", "apps.xml", "gut.xml" }, installation.AppDir(),
        installation.Program());
    QCOMPARE(text.Err.count(note), 1);
    const TRun json = RunCli({ "--format=json", "-j", "3", "zweites.xml", "keines.xml", "apps.xml", "gut.xml" },
        installation.AppDir(), installation.Program());
    QCOMPARE(json.Err.count(note), 1);
    const QJsonArray notes = QJsonDocument::fromJson(json.Out).object().value("notes").toArray();
    QCOMPARE(notes.size(), 2);
    QCOMPARE(notes.at(0).toString().toUtf8(), note);
    QCOMPARE(json.Out.count(note), 1);
}

// A file rejected for a byte that is no UTF-8 is placed at that byte in gnu,
// in characters or in bytes as asked.
void TestCli::rejectedAtItsByte_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("place");
    QTest::newRow("characters") << QStringList { "--format=gnu" } << QByteArray(":2:5: Fehler: ");
    QTest::newRow("bytes") << QStringList { "--format=gnu", "--spalten=bytes" } << QByteArray(":2:6: Fehler: ");
}

void TestCli::rejectedAtItsByte()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, place);
    const QString path = FFixtures.filePath(QStringLiteral("ae.xml"));
    WriteFile(path, Declaration + "\n<a>\xc3\xa4\xe4</a>\n");
    // Stored in UTF-16 without a byte-order mark: named by its declaration's bytes.
    const QString wide = FFixtures.filePath(QStringLiteral("breit.xml"));
    WriteFile(wide, QByteArray("\0<\0?\0x\0m\0l\0 \0v\0e\0r\0s\0i\0o\0n\0=\0\"\0001\0.\0000\0\"\0?\0>", 42));
    const TRun run = RunCli(arguments + QStringList { "-s", "Laborbefund.xsd", path, FRejected, wide });
    QCOMPARE(run.Exit, 1);
    QVERIFY2(run.Out.contains('\n' + wide.toUtf8() + ": Fehler: Die Datei ist in UTF-16BE gespeichert"),
        qPrintable(Describe(run)));
    const QByteArray reason = "Zeile 2, Spalte 5: Byte 0xE4 ist kein gültiges UTF-8";
    QVERIFY2(
        run.Out.startsWith(path.toUtf8() + place
            + "XML enthält Zeichen, die nicht im UTF-8 Zeichensatz enthalten sind.\n" + path.toUtf8() + place + reason),
        qPrintable(Describe(run)));
    // A rejection without such a byte has no place.
    QVERIFY2(run.Out.contains('\n' + FRejected.toUtf8() + ": Fehler: XML muss UTF-8 codiert sein.\n"),
        qPrintable(Describe(run)));
}

// What SARIF readers ask of a log beside its schema: the tool's address, rule
// names that are not their ids, and a rejected file's place where it is known.
void TestCli::sarifDetails()
{
    const QString samples = QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/");
    const QString path = FFixtures.filePath(QStringLiteral("ae.xml"));
    WriteFile(path, Declaration + "\n<a>\xc3\xa4\xe4</a>\n");
    const TRun run = RunCli({ "--format=sarif", samples + "Laborbefund_fehlerhaft.xml", path });
    QCOMPARE(run.Exit, 1);
    const QJsonObject sarif = QJsonDocument::fromJson(run.Out).object().value("runs").toArray().at(0).toObject();
    const QJsonObject driver = sarif.value("tool").toObject().value("driver").toObject();
    QVERIFY(driver.value("informationUri").toString().startsWith(QLatin1String("https://")));
    const QJsonArray rules = driver.value("rules").toArray();
    QVERIFY(rules.size() > 2);
    for (const QJsonValue &rule : rules) {
        const QString id = rule.toObject().value("id").toString();
        const QString name = rule.toObject().value("name").toString();
        QVERIFY2(!name.isEmpty() && name != id && !name.contains(u'-') && name.at(0).isUpper(), qPrintable(name));
    }
    bool placed = false;
    for (const QJsonValue &result : sarif.value("results").toArray()) {
        if (result.toObject().value("ruleId").toString() != QLatin1String("lab-file-rejected"))
            continue;
        const QJsonObject region = result.toObject()
                                       .value("locations")
                                       .toArray()
                                       .at(0)
                                       .toObject()
                                       .value("physicalLocation")
                                       .toObject()
                                       .value("region")
                                       .toObject();
        placed = region.value("startLine").toInt() == 2 && region.value("startColumn").toInt() == 5;
    }
    QVERIFY2(placed, run.Out.constData());
}

void TestCli::schemaList()
{
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    // The window's saved choice marks nothing: "*" is the catalogue's preselection.
    WriteFile(installation.AppDir() + QStringLiteral("ZIDEZEROrezavere.CONF"), "default.xsd=beta.xsd;");
    const TRun run = RunCli({ "--schemas" }, QString(), installation.Program());
    QCOMPARE(run.Exit, 0);
    QCOMPARE(run.Out,
        QByteArray("  alpha.xsd: Alpha - Alpha-Schema [Wurzelelemente: Alpha]\n"
                   "  beta.xsd: Beta - Beta-Schema [Wurzelelemente: Beta]\n"
                   "* gamma.xsd: Gamma - Gamma-Schema [Wurzelelemente: Gamma]\n"));
}

// Schema names from the folder reach the terminal escaped, and a schema or a
// set whose name is not UTF-8 is named with what to do, not left out unsaid,
// even where it leaves no schema at all.
void TestCli::schemaListNames()
{
    TCliInstallation installation;
    installation.Build(true, true, true, true, false);
    installation.CopyProgram();
    const QByteArray xsd = QFile::encodeName(installation.AppDir()) + "XSD/";
    const QByteArray schema = TTestInstallation::Schema("Alt", "Alt-Schema");
    const QByteArray latin = xsd + "\xc4rger.xsd";
    const QByteArray latinSet = xsd + "Satz\xc4";
    const auto remove = qScopeGuard([&] {
        ::unlink(latin.constData());
        ::unlink((latinSet + "/a.xsd").constData());
        ::rmdir(latinSet.constData());
    });
    QVERIFY(::mkdir(latinSet.constData(), 0700) == 0);
    for (const QByteArray &path : { latin, latinSet + "/a.xsd" }) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, schema.constData(), size_t(schema.size())), ssize_t(schema.size()));
        ::close(fd);
    }
    const QByteArray notes
        = "dududozid-check: Der Schemasatz \xc2\xbbSatz\\xC4\xc2\xab wird nicht gelesen: der Name seines Ordners ist "
          "kein g\xc3\xbcltiges UTF-8. Bitte benennen Sie den Ordner XSD/Satz\\xC4 um.\n"
          "dududozid-check: Die Schema-Datei XSD/\\xC4rger.xsd wird nicht gelesen: ihr Name ist kein g\xc3\xbcltiges "
          "UTF-8. Bitte benennen Sie sie um.\n";

    const TRun none = RunCli({ "--schemas" }, QString(), installation.Program());
    QVERIFY2(none.Exit == 2, qPrintable(Describe(none)));
    QVERIFY2(none.Err.startsWith(notes), qPrintable(Describe(none)));
    QVERIFY(none.Out.isEmpty());

    // A control character in a file's or a set's name stays on its line, escaped.
    installation.WriteFile(QStringLiteral("XSD/rot\x1b[31m.xsd"), TTestInstallation::Schema("Rot", "Rot-Schema"));
    installation.WriteFile(QStringLiteral("XSD/Satz\nzwei/a.xsd"),
        "<schema xmlns=\"http://www.w3.org/2001/XMLSchema\"><element name=\"Z\"/></schema>");
    const TRun list = RunCli({ "--schemas" }, QString(), installation.Program());
    QVERIFY2(list.Exit == 0, qPrintable(Describe(list)));
    QCOMPARE(list.Err, notes);
    QCOMPARE(list.Out,
        QByteArray("* rot\\x1b[31m.xsd: Rot - Rot-Schema [Wurzelelemente: Rot]\n"
                   "  Satz\\nzwei/a.xsd: Satz\\nzwei: a.xsd \xe2\x80\x93 Z [Wurzelelemente: Z]\n"));
}

// Folders stand for their *.xml files in the catalogue's order; -r adds the
// subfolders; output follows the arguments whatever the parallelism.
void TestCli::folderExpansion()
{
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    for (const char *name : { "b.XML", "a.xml", "C.xml", "c.xml", "notes.txt", "sub/e.xml", "sub/deeper/f.Xml",
             "Sub2/g.xml", ".hidden.xml" })
        WriteFile(root + name, GammaFile(name));
    QDir().mkpath(root + "folder.xml"); // a folder is never a file to check
    const QString single = root + "sub/e.xml";

    auto paths = [&](const QStringList &arguments) {
        const TRun run
            = RunCli(QStringList { "--format", "json", "-j", "3" } + arguments, QString(), installation.Program());
        QStringList names;
        for (const QJsonValue &file : QJsonDocument::fromJson(run.Out).object().value("files").toArray())
            names.append(file.toObject().value("path").toString().mid(root.size()));
        return names;
    };
    QCOMPARE(paths({ root }), QStringList({ ".hidden.xml", "a.xml", "b.XML", "C.xml", "c.xml" }));
    QCOMPARE(paths({ single, root }), QStringList({ "sub/e.xml", ".hidden.xml", "a.xml", "b.XML", "C.xml", "c.xml" }));
    QCOMPARE(paths({ "-r", root }),
        QStringList(
            { ".hidden.xml", "a.xml", "b.XML", "C.xml", "c.xml", "sub/e.xml", "sub/deeper/f.Xml", "Sub2/g.xml" }));
    // A named file is checked whatever its extension.
    QCOMPARE(paths({ root + "notes.txt" }), QStringList({ "notes.txt" }));
}

void TestCli::folderLoop()
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    WriteFile(root + "a/x.xml", GammaFile());
    QVERIFY(QFile::link(root + "a", root + "a/zurueck"));
    QVERIFY(QFile::link(root + "nirgends", root + "a/kaputt.xml"));
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    const TRun run = RunCli({ "-r", "--format=gnu", root + "a" }, QString(), installation.Program());
    QCOMPARE(run.Exit, 1);
    QVERIFY2(run.Err.contains(QStringLiteral("Der Ordner %1a/zurueck führt über eine Verknüpfung in einen schon "
                                             "durchsuchten Ordner zurück und wird übersprungen.")
                                  .arg(root)
                                  .toUtf8()),
        qPrintable(Describe(run)));
    QVERIFY2(
        run.Err.contains("Geprüft: 2 Dateien, konform: 1, mit Fehlern: 0 (0 Fehler), abgelehnt: 0, nicht lesbar: 1"),
        qPrintable(Describe(run)));
    QVERIFY2(
        run.Out.startsWith(
            (root + "a/kaputt.xml: Fehler: Die Verknüpfung " + root + "a/kaputt.xml führt zu keiner Datei.").toUtf8()),
        qPrintable(Describe(run)));
}

// A tree deeper than a path may be long: what lies beyond the limit is
// reported by name as not readable, never passed over in silence.
void TestCli::pathBeyondSystemLimit()
{
    QTemporaryDir dir;
    const QString name(250, u'o');
    QString deep = dir.path() + QStringLiteral("/tief");
    QVERIFY(QDir().mkdir(deep));
    WriteFile(deep + QStringLiteral("/oben.xml"), GammaFile());
    // Made step by step, each folder from the one above: the system refuses the whole path at once.
    int folder = ::open(QFile::encodeName(deep).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(folder >= 0);
    for (int level = 0; level < 17; ++level) {
        QCOMPARE(::mkdirat(folder, QFile::encodeName(name).constData(), 0700), 0);
        const int next = ::openat(folder, QFile::encodeName(name).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
        QVERIFY(folder >= 0);
    }
    const int lab = ::openat(folder, "unten.xml", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ::close(folder);
    QVERIFY(lab >= 0);
    const QByteArray faulty = GammaFile("<kaputt/>");
    QCOMPARE(::write(lab, faulty.constData(), size_t(faulty.size())), ssize_t(faulty.size()));
    ::close(lab);
    // QTemporaryDir cannot remove what lies beyond the limit; rm walks from handle to handle.
    const auto removeTree = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("rm"), { QStringLiteral("-rf"), deep });
    });

    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    const TRun run = RunCli({ "-r", "--format=json", "-s", "gamma.xsd", deep }, QString(), installation.Program());
    QCOMPARE(run.Exit, 1);
    const QJsonArray files = QJsonDocument::fromJson(run.Out).object().value("files").toArray();
    QVERIFY2(files.size() == 2, qPrintable(Describe(run)));
    QCOMPARE(files.at(0).toObject().value("status").toString(), QStringLiteral("conforming"));
    const QJsonObject beyond = files.at(1).toObject();
    QCOMPARE(beyond.value("status").toString(), QStringLiteral("unreadable"));
    QVERIFY2(QFile::encodeName(beyond.value("path").toString()).size() > 4095, qPrintable(Describe(run)));
    QVERIFY2(beyond.value("messages")
                 .toArray()
                 .at(0)
                 .toObject()
                 .value("message")
                 .toString()
                 .endsWith(QStringLiteral("kann nicht gelesen werden. Der Dateiname oder der Pfad ist zu lang.")),
        qPrintable(Describe(run)));
}

// Standard output that cannot take the result: a full disk ends with 2 and
// the German cause, a reader that went away with 2 and no word; never 0, and
// no copy stays behind either way.
void TestCli::writeErrors_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<bool>("fullDisk");
    const QString samples = QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/");
    // Files with findings: every format has something to write for them.
    const QString files = samples + "Laborbefund_fehlerhaft.xml " + samples + "Laborbefund_fehlerhaft.xml";
    for (const bool fullDisk : { true, false }) {
        const char *where = fullDisk ? "full disk, " : "closed pipe, ";
        for (const char *format : { "text", "gnu", "json", "junit" })
            QTest::addRow("%s%s", where, format) << QStringLiteral("--format=%1 %2").arg(format, files) << fullDisk;
        QTest::addRow("%sschema list", where) << QStringLiteral("--schemas") << fullDisk;
        QTest::addRow("%shelp", where) << QStringLiteral("--hilfe") << fullDisk;
    }
}

void TestCli::writeErrors()
{
    QFETCH(QString, arguments);
    QFETCH(bool, fullDisk);
    QTemporaryDir tmp;
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), tmp.path());
    shell.setProcessEnvironment(environment);
    // The reader of the pipe has ended before the checker starts.
    const QString command = fullDisk
        ? QStringLiteral("'%1' %2 > /dev/full; echo \"exit $?\"").arg(Cli, arguments)
        : QStringLiteral("exec 3> >(true); wait $!; '%1' %2 >&3; echo \"exit $?\"").arg(Cli, arguments);
    shell.start(QStringLiteral("bash"), { QStringLiteral("-c"), command });
    QVERIFY(shell.waitForFinished(120000));
    const QByteArray out = shell.readAllStandardOutput();
    const QByteArray err = shell.readAllStandardError();
    QVERIFY2(out.trimmed().endsWith("exit 2"), (out + err).constData());
    if (fullDisk)
        QVERIFY2(err.contains(
                     "Schreibfehler: Auf dem Datentr\xc3\xa4ger ist nicht gen\xc3\xbcgend Speicherplatz vorhanden."),
            err.constData());
    else
        QVERIFY2(!err.contains("Schreibfehler"), err.constData());
    QCOMPARE(Leftovers(tmp.path()), QStringList());
}

// One gnu record is one line of one file: a line break in a name is
// escaped, and lab text that the validator quotes cannot pose as a finding
// of another file.
void TestCli::oneRecordPerLine()
{
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    QTemporaryDir dir;
    const QString broken = dir.path() + QStringLiteral("/zwei\nzeilen.xml");
    WriteFile(broken, GammaFile("<kaputt/>"));
    const QString spoof = dir.path() + QStringLiteral("/spoof.xml");
    WriteFile(spoof, Declaration + "\n<x>evil.xml:12:34: Fehler: X < </x>\n");
    const TRun run = RunCli({ "--format=gnu", "-s", "gamma.xsd", broken, spoof }, QString(), installation.Program());
    QCOMPARE(run.Exit, 1);
    const QList<QByteArray> records = run.Out.trimmed().split('\n');
    QVERIFY2(records.size() >= 2, qPrintable(Describe(run)));
    const QByteArray escaped = QFile::encodeName(dir.path()) + "/zwei\\nzeilen.xml:";
    const QByteArray spoofed = QFile::encodeName(spoof) + ':';
    int inBroken = 0;
    for (const QByteArray &record : records) {
        QVERIFY2(record.startsWith(escaped) || record.startsWith(spoofed), record.constData());
        inBroken += record.startsWith(escaped) ? 1 : 0;
        QVERIFY2(!record.startsWith("<x>evil.xml"), record.constData());
    }
    QCOMPARE(inBroken, 1);
    // Where the quoted text stands, it is a line of the spoofed file's record, not one of its own.
    QVERIFY2(!run.Out.contains("\n<x>evil.xml:12:34"), qPrintable(Describe(run)));
}

// Two names never share one shown form, in any format: a name that spells out
// an escape ("\\xC4", "\\n") is shown apart from the name with what the escape
// stands for, and a character XML cannot hold is escaped, not left out.
void TestCli::namesShownDistinctly_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("names");

    const QStringList escaped { "namen/\\\\xC4rger.xml", "namen/\\xC4rger.xml", "namen/dup\\uFFFF.xml", "namen/dup.xml",
        "namen/zeile\\nx.xml", "namen/zeile\\\\nx.xml" };
    for (const char *format : { "text", "gnu", "junit" })
        QTest::newRow(format) << format << escaped;
    // JSON holds a line break as it is.
    QStringList json = escaped;
    json.replace(4, "namen/zeile\nx.xml");
    QTest::newRow("json") << "json" << json;
    QTest::newRow("jsonl") << "jsonl" << json;
    QTest::newRow("sarif") << "sarif"
                           << QStringList { "namen/%5CxC4rger.xml", "namen/%C4rger.xml", "namen/dup%EF%BF%BF.xml",
                                  "namen/dup.xml", "namen/zeile%0Ax.xml", "namen/zeile%5Cnx.xml" };
}

void TestCli::namesShownDistinctly()
{
    QFETCH(QString, format);
    QFETCH(QStringList, names);
    QTemporaryDir work;
    const QByteArray folder = QFile::encodeName(work.filePath(QStringLiteral("namen"))) + '/';
    QVERIFY(QDir().mkdir(work.filePath(QStringLiteral("namen"))));
    const QByteArray faulty = ReadFile(QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/Laborbefund_fehlerhaft.xml"));
    const QList<QByteArray> files { "\\xC4rger.xml", "\xc4rger.xml", "dup\xef\xbf\xbf.xml", "dup.xml", "zeile\nx.xml",
        "zeile\\nx.xml" };
    // A name Qt cannot spell would keep the folder from going.
    const auto remove = qScopeGuard([&] {
        for (const QByteArray &name : files)
            ::unlink((folder + name).constData());
    });
    for (const QByteArray &name : files) {
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, faulty.constData(), size_t(faulty.size())), ssize_t(faulty.size()));
        ::close(fd);
    }

    const TRun run = RunCli({ QStringLiteral("--format"), format, QStringLiteral("namen") }, work.path());
    QVERIFY2(run.Exit == 1, qPrintable(Describe(run)));
    QStringList shown;
    const QString out = QString::fromUtf8(run.Out);
    if (format == QLatin1String("text")) {
        for (const QString &line : out.split(u'\n')) {
            if (line.startsWith(QStringLiteral("namen/")))
                shown.append(line);
        }
    } else if (format == QLatin1String("gnu")) {
        static const QRegularExpression place(QStringLiteral("^(namen/.*?):\\d+:\\d+: "));
        for (const QString &line : out.split(u'\n')) {
            const QRegularExpressionMatch match = place.match(line);
            if (match.hasMatch() && !shown.contains(match.captured(1)))
                shown.append(match.captured(1));
        }
    } else if (format == QLatin1String("junit")) {
        QXmlStreamReader xml(run.Out);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"testcase")
                shown.append(xml.attributes().value(QStringLiteral("name")).toString());
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    } else if (format == QLatin1String("json")) {
        for (const QJsonValue &file : QJsonDocument::fromJson(run.Out).object().value("files").toArray())
            shown.append(file["path"].toString());
    } else if (format == QLatin1String("jsonl")) {
        for (const QByteArray &line : run.Out.split('\n')) {
            if (!line.isEmpty())
                shown.append(QJsonDocument::fromJson(line).object().value("path").toString());
        }
    } else {
        for (const QJsonValue &result :
            QJsonDocument::fromJson(run.Out).object()["runs"].toArray().at(0)["results"].toArray()) {
            const QString uri
                = result["locations"].toArray().at(0)["physicalLocation"]["artifactLocation"]["uri"].toString();
            if (!shown.contains(uri))
                shown.append(uri);
        }
    }
    shown.sort();
    names.sort();
    QCOMPARE(shown, names);
}

// A checker in another PID namespace sharing the temporary directory sees
// no process of a running check: it must still leave that check's folder be.
void TestCli::otherPidNamespace()
{
    QProcess probe;
    probe.start(
        QStringLiteral("unshare"), { QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("true") });
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("this system allows no PID namespace of our own (root needed)");

    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    // For the first check, it waits until the file $LANGSAM names is there (a
    // minute at most), then the real validator.
    installation.FakeValidator("#!/bin/sh\n"
                               "i=0\n"
                               "while [ -n \"$LANGSAM\" ] && [ ! -e \"$LANGSAM\" ] && [ $i -lt 1200 ]; do\n"
                               "  sleep 0.05; i=$((i + 1))\n"
                               "done\n"
                               "exec '" DUDUDOZID_XMLSTARLET "' \"$@\"\n");
    const QString lab = installation.AppDir() + "lab.xml";
    WriteFile(lab, GammaFile());
    QTemporaryDir tmp;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), tmp.path());

    QProcess first;
    QTemporaryDir gates;
    const QString go = gates.filePath(QStringLiteral("weiter"));
    QProcessEnvironment slow = environment;
    slow.insert(QStringLiteral("LANGSAM"), go);
    first.setProcessEnvironment(slow);
    first.start(installation.Program(), { QStringLiteral("-s"), QStringLiteral("gamma.xsd"), lab });
    QTRY_VERIFY_WITH_TIMEOUT(Leftovers(tmp.path()).size() == 1, 10000);
    const QStringList running = Leftovers(tmp.path());

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral("unshare"),
        { QStringLiteral("--pid"), QStringLiteral("--fork"), installation.Program(), QStringLiteral("-s"),
            QStringLiteral("gamma.xsd"), lab });
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(first.state() == QProcess::Running, "the first check ended too early for the test to mean anything");
    QCOMPARE(Leftovers(tmp.path()), running);
    WriteFile(go, QByteArray());

    QVERIFY(first.waitForFinished(60000));
    const QByteArray out = first.readAllStandardOutput();
    QCOMPARE(first.exitCode(), 0);
    QVERIFY2(out.contains("Die XML-Datei ist technisch konform zum XML-Schema."), out.constData());
    QCOMPARE(Leftovers(tmp.path()), QStringList());
}

// A schema that refers to an address in the network: nothing is fetched.
// Without a catalog that maps the address the schema cannot be used, and the
// address is named; with the installation's catalog the local copy serves.
void TestCli::noNetwork()
{
    TLocalListener listener;
    QVERIFY(listener.Ok());
    const QString address = QStringLiteral("http://127.0.0.1:%1/teil.xsd").arg(listener.Port());
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    installation.WriteFile(QStringLiteral("XSD/fern.xsd"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
        "  <xs:annotation><xs:documentation>Fern</xs:documentation></xs:annotation>\n"
        "  <xs:include schemaLocation=\""
            + address.toUtf8()
            + "\"/>\n"
              "  <xs:element name=\"Fern\" type=\"Teil\"/>\n</xs:schema>\n");
    const QString lab = installation.AppDir() + "lab.xml";
    WriteFile(lab, Declaration + "\n<Fern>x</Fern>\n");

    const TRun refused = RunCli({ "--format=json", "-s", "fern.xsd", lab }, QString(), installation.Program());
    QCOMPARE(refused.Exit, 2);
    const QJsonObject file = QJsonDocument::fromJson(refused.Out).object().value("files").toArray().at(0).toObject();
    QCOMPARE(file.value("status").toString(), QStringLiteral("schema"));
    QVERIFY2(QJsonDocument(file).toJson().contains(
                 QStringLiteral("Das Schema verweist auf %1 im Netz.").arg(address).toUtf8()),
        qPrintable(Describe(refused)));
    // The network lock holds also where no network namespace can be made.
    QCOMPARE(listener.Knocks(), 0);

    installation.WriteFile(QStringLiteral("XSD/teil.xsd"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
        "  <xs:simpleType name=\"Teil\"><xs:restriction base=\"xs:string\"/></xs:simpleType>\n</xs:schema>\n");
    installation.WriteFile(QStringLiteral("XSD/catalog.xml"),
        "<?xml version=\"1.0\"?>\n<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
        "  <uri name=\""
            + address.toUtf8() + "\" uri=\"teil.xsd\"/>\n</catalog>\n");
    const TRun mapped = RunCli({ "-s", "fern.xsd", lab }, QString(), installation.Program());
    QCOMPARE(mapped.Exit, 0);
    // The network lock holds also where no network namespace can be made.
    QCOMPARE(listener.Knocks(), 0);
}

// A lab file that would make the validator read another file is turned
// away, and not a word of that file appears: here a file with a patient's
// name, which the validator would quote were it read as a DTD or as
// content. An external general entity is accepted: the validator never
// reads one.
void TestCli::noOtherFileRead_data()
{
    QTest::addColumn<QByteArray>("doctype"); // %1: the other file
    QTest::addColumn<QByteArray>("construct"); // what the reason points at
    QTest::addColumn<QString>("reason"); // %1: the other file, %2: the column; none: accepted

    QTest::newRow("parameter entity")
        << QByteArray("<!DOCTYPE Gamma [<!ENTITY % p SYSTEM \"%1\"> %p;]>") << QByteArray("%p;")
        << "Zeile 2, Spalte %2: Das Parameter-Entity %p; verweist auf »%1«; der Validator würde diese Datei "
           "mitlesen. Entfernen Sie das Entity und seine Verwendung aus der Dokumenttypdeklaration.";
    QTest::newRow("external DTD")
        << QByteArray("<!DOCTYPE Gamma SYSTEM \"%1\">") << QByteArray("<!DOCTYPE")
        << "Zeile 2, Spalte %2: Die Dokumenttypdeklaration verweist auf die externe DTD »%1«; der Validator würde sie "
           "mitlesen. Entfernen Sie den Verweis (SYSTEM oder PUBLIC) aus <!DOCTYPE …>.";
    QTest::newRow("external general entity")
        << QByteArray("<!DOCTYPE Gamma [<!ENTITY g SYSTEM \"%1\">]>") << QByteArray() << QString();
}

void TestCli::noOtherFileRead()
{
    QFETCH(QByteArray, doctype);
    QFETCH(QByteArray, construct);
    QFETCH(QString, reason);
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    const QString secret = installation.AppDir() + QStringLiteral("befund-geheim.txt");
    WriteFile(secret, "Geheimnis-4711 Erika Mustermann <\n");
    doctype.replace("%1", QFile::encodeName(secret));
    const QString lab = installation.AppDir() + QStringLiteral("lab.xml");
    WriteFile(lab, Declaration + '\n' + doctype + "\n<Gamma>" + (reason.isEmpty() ? "&g;" : "x") + "</Gamma>\n");

    const TRun run = RunCli({ "--format=json", "-s", "gamma.xsd", lab }, QString(), installation.Program());
    QVERIFY2(!(run.Out + run.Err).contains("Geheimnis-4711"), qPrintable(Describe(run)));
    const QJsonObject file = QJsonDocument::fromJson(run.Out).object().value("files").toArray().at(0).toObject();
    if (reason.isEmpty()) {
        QVERIFY2(file.value("status").toString() != QStringLiteral("rejected"), qPrintable(Describe(run)));
        return;
    }
    QCOMPARE(run.Exit, 1);
    QCOMPARE(file.value("status").toString(), QStringLiteral("rejected"));
    const QJsonArray messages = file.value("messages").toArray();
    QCOMPARE(messages.at(0).toObject().value("message").toString(),
        QStringLiteral("XML darf keine anderen Dateien einbinden."));
    QCOMPARE(
        messages.at(1).toObject().value("message").toString(), reason.arg(secret).arg(doctype.indexOf(construct) + 1));
}

// Three published schema sets copied in as shipped: each example document
// gets its set's schema by its root element and conforms, as the validator
// says when run on it by hand.
void TestCli::publishedSets()
{
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    installation.InstallPublishedSets();
    const QString examples = QStringLiteral(DUDUDOZID_TEST_DATA "/sets/examples/");
    const QString xsd = installation.AppDir() + QStringLiteral("XSD/");
    // An invoice of an older version's namespace, beside good files in one run.
    // The namespace as the published example declares it.
    QXmlStreamReader example(ReadFile(examples + "UBL-Invoice-2.1-Example.xml"));
    while (!example.atEnd() && example.readNext() != QXmlStreamReader::StartElement) { }
    const QString ubl = example.namespaceUri().toString();
    QVERIFY(ubl.endsWith(QStringLiteral(":Invoice-2")));
    const QString old = installation.AppDir() + QStringLiteral("alte-version.xml");
    WriteFile(
        old, ReadFile(examples + "UBL-Invoice-2.1-Example.xml").replace(ubl.toUtf8() + '"', ubl.toUtf8() + ".1\""));
    const TRun run = RunCli({ "--format=json", examples + "UBL-Invoice-2.1-Example.xml",
                                examples + "CII_business_example_01.xml", old, examples + "EDIFACT_EXAMPLE7.xml" },
        QString(), installation.Program());
    QVERIFY2(run.Exit == 1, qPrintable(Describe(run)));
    const QJsonArray files = QJsonDocument::fromJson(run.Out).object().value("files").toArray();
    const QString cii = QStringLiteral("CII-D16B/D16B SCRDM (Subset)/%1 clm/CII/uncefact/data/standard/"
                                       "CrossIndustryInvoice_100pD16B.xsd");
    const QStringList expected { "UBL-2.5/maindoc/UBL-Invoice-2.5.xsd", cii.arg("coupled"), QString(),
        "EDIFACT-D14B/INVOIC_D14B_ISO20625.xsd" };
    QCOMPARE(files.size(), expected.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (expected.at(i).isEmpty())
            continue;
        QCOMPARE(files.at(i).toObject().value("schema").toString(), xsd + expected.at(i));
        QCOMPARE(files.at(i).toObject().value("status").toString(), QStringLiteral("conforming"));
    }
    // The set ships the invoice twice, with code lists coupled and uncoupled: the second is named.
    QCOMPARE(files.at(1).toObject().value("otherSchemas").toArray(), QJsonArray { xsd + cii.arg("uncoupled") });
    const QJsonObject wrong = files.at(2).toObject();
    QCOMPARE(wrong.value("status").toString(), QStringLiteral("noschema"));
    QVERIFY2(wrong.value("messages")
                 .toArray()
                 .at(0)
                 .toObject()
                 .value("message")
                 .toString()
                 .contains(QStringLiteral("Namensraum …Invoice-2.1 statt …Invoice-2?")),
        qPrintable(Describe(run)));
    // The list offers the sets' entry points with their root elements; the files directly in XSD keep "*".
    const TRun list = RunCli({ "--schemas" }, QString(), installation.Program());
    QCOMPARE(list.Exit, 0);
    QVERIFY(list.Out.contains("* gamma.xsd: Gamma - Gamma-Schema"));
    QVERIFY2(list.Out.contains("  UBL-2.5/maindoc/UBL-Invoice-2.5.xsd: UBL-2.5: UBL-Invoice-2.5.xsd – Invoice "
                               "[Wurzelelemente: {"
                 + ubl.toUtf8() + "}Invoice]"),
        list.Out.constData());
    // A component that every document imports is an entry point for its own elements too.
    QVERIFY2(list.Out.contains("  UBL-2.5/common/UBL-CommonAggregateComponents-2.5.xsd: UBL-2.5: "
                               "UBL-CommonAggregateComponents-2.5.xsd – "),
        list.Out.constData());
    // The two invoices of one name in one set: labels by their folders.
    QVERIFY2(list.Out.contains(": CII-D16B: D16B SCRDM (Subset)/uncoupled clm/CII/uncefact/data/standard/"
                               "CrossIndustryInvoice_100pD16B.xsd – CrossIndustryInvoice"),
        list.Out.constData());

    // A set's schema named with -s, letter case ignored, as the list writes it.
    const TRun named = RunCli(
        { "--format=json", "-s", "ubl-2.5/MAINDOC/UBL-Invoice-2.5.xsd", examples + "UBL-Invoice-2.1-Example.xml" },
        QString(), installation.Program());
    QVERIFY2(named.Exit == 0, qPrintable(Describe(named)));
    QCOMPARE(QJsonDocument::fromJson(named.Out).object().value("schema").toString(),
        xsd + QStringLiteral("UBL-2.5/maindoc/UBL-Invoice-2.5.xsd"));
}

void TestCli::json()
{
    const QString samples = QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/");
    const QStringList files { samples + "Laborbefund_fehlerhaft.xml", samples + "Laborbefund_gueltig.xml", FRejected,
        samples + "fehlt.xml" };
    const TRun run = RunCli(QStringList { "--format", "json", "-s", "laborbefund.XSD" } + files);
    QCOMPARE(run.Exit, 1);
    QVERIFY2(run.Err.isEmpty(), qPrintable(Describe(run)));
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(run.Out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(root.value("schema").toString().endsWith("/XSD/Laborbefund.xsd"));
    const QJsonArray list = root.value("files").toArray();
    QCOMPARE(list.size(), 4);
    QStringList statuses;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QCOMPARE(list.at(i).toObject().value("path").toString(), files.at(i));
        statuses.append(list.at(i).toObject().value("status").toString());
    }
    QCOMPARE(statuses, QStringList({ "findings", "conforming", "rejected", "unreadable" }));
    const QJsonArray findings = list.at(0).toObject().value("findings").toArray();
    QCOMPARE(findings.size(), 8);
    const QJsonObject first = findings.at(0).toObject();
    QCOMPARE(first.value("line").toInt(), 4);
    QCOMPARE(first.value("column").toInt(), 41);
    QCOMPARE(first.value("message").toString(),
        QStringLiteral("Element 'Befundnummer': [facet 'pattern'] The value 'B-24-4711' is not accepted by the pattern "
                       "'B-[0-9]{4}-[0-9]{6}'."));
    QCOMPARE(findings.at(1).toObject().value("message").toString(),
        QStringLiteral("Element 'Befundstatus': [facet 'enumeration'] The value 'vorlaeufig' is not an element of the "
                       "set {'vorläufig', 'Endbefund', 'Nachtrag', 'Korrektur'}."));
    // Beside each message its German explanation: every finding of the faulty sample has one.
    QCOMPARE(first.value("erklaerung").toString(),
        QStringLiteral("Der Wert »B-24-4711« im Element »Befundnummer« hat nicht die vorgeschriebene Form: er muss "
                       "dem Muster »B-[0-9]{4}-[0-9]{6}« entsprechen."));
    for (const QJsonValue &finding : findings)
        QVERIFY2(!finding.toObject().value("erklaerung").toString().isEmpty(),
            qPrintable(finding.toObject().value("message").toString()));
    QVERIFY(list.at(1).toObject().value("findings").toArray().isEmpty());
    QCOMPARE(list.at(2).toObject().value("messages").toArray().at(0).toObject().value("message").toString(),
        QStringLiteral("XML muss UTF-8 codiert sein."));
    // Under the message, what in the file the rule rejected.
    QCOMPARE(
        list.at(2).toObject().value("messages").toArray().at(1).toObject().value("message").toString(), Latin1Reason);
    QVERIFY(list.at(3)
                .toObject()
                .value("messages")
                .toArray()
                .at(0)
                .toObject()
                .value("message")
                .toString()
                .contains("ist nicht vorhanden"));
    const QJsonObject summary = root.value("summary").toObject();
    QCOMPARE(summary.value("files").toInt(), 4);
    QCOMPARE(summary.value("conforming").toInt(), 1);
    QCOMPARE(summary.value("withFindings").toInt(), 1);
    QCOMPARE(summary.value("findings").toInt(), 8);
    QCOMPARE(summary.value("rejected").toInt(), 1);
    QCOMPARE(summary.value("unreadable").toInt(), 1);
}

// The HTML report's text as it reads: its markup characters as entities undone.
QString ReportText(const QByteArray &html)
{
    QString text = QString::fromUtf8(html);
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// One check report for all files named, in their order: each file's path,
// size and SHA-256, its schema with its SHA-256, its verdict, every finding
// with its place, explanation and the validator's words (the same as JSON
// gives them), a rejected file's reason; no name becomes markup.
void TestCli::htmlReport()
{
    const QString samples = QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/");
    const QString hostile = FFixtures.filePath(QStringLiteral("<i>böse&amp;.xml"));
    WriteFile(hostile, ReadFile(samples + "Probenbegleitschein_fehlerhaft.xml"));
    const QStringList files { samples + "Laborbefund_fehlerhaft.xml", samples + "Laborbefund_gueltig.xml", FRejected,
        hostile };
    const TRun run = RunCli(QStringList { "--format", "html", "-j", "2" } + files);
    QCOMPARE(run.Exit, 1);
    QVERIFY2(run.Out.startsWith("<!DOCTYPE html>") && run.Out.endsWith("</html>\n"), qPrintable(Describe(run)));
    QVERIFY(!run.Out.contains("<script") && !run.Out.contains("<i>") && !run.Out.contains(" src=")
        && !run.Out.contains(" href="));
    QVERIFY(run.Out.contains("&lt;i&gt;böse&amp;amp;.xml"));
    QCOMPARE(run.Out.count("<h2"), files.size());
    const QString text = ReportText(run.Out);
    QVERIFY(text.contains(QStringLiteral("Geprüft: 4 Dateien, konform: 1, mit Fehlern: 2 (16 Fehler), abgelehnt: 1")));
    QVERIFY(text.contains(QStringLiteral("1.0.3.43")));

    const TRun json = RunCli(QStringList { "--format=json" } + files);
    const QJsonArray results = QJsonDocument::fromJson(json.Out).object().value("files").toArray();
    QCOMPARE(results.size(), files.size());
    qsizetype at = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        // Each file's part follows the one before.
        const qsizetype start = text.indexOf(QStringLiteral("Datei: ") + QFileInfo(files.at(i)).fileName(), at);
        QVERIFY2(start >= at, qPrintable(files.at(i)));
        const qsizetype end = i + 1 < files.size() ? text.indexOf(QStringLiteral("Datei: "), start + 1) : text.size();
        const QString part = text.mid(start, end - start);
        const QByteArray bytes = ReadFile(files.at(i));
        QVERIFY(part.contains(QStringLiteral("Pfad") + files.at(i)));
        QVERIFY(part.contains(QLocale(QLocale::German).toString(bytes.size()) + QStringLiteral(" Bytes")));
        QVERIFY(part.contains(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        const QJsonObject result = results.at(i).toObject();
        const QString schema = result.value("schema").toString();
        if (files.at(i) == FRejected) {
            QVERIFY2(part.contains(QStringLiteral("Nicht geprüft"))
                    && part.contains(QStringLiteral("XML muss UTF-8 codiert sein.")),
                qPrintable(part));
            QVERIFY(!part.contains(QStringLiteral("SHA-256 des Schemas")));
        } else {
            QVERIFY(part.contains(QStringLiteral("Schemapfad") + schema));
            QVERIFY(part.contains(QCryptographicHash::hash(ReadFile(schema), QCryptographicHash::Sha256).toHex()));
        }
        const QJsonArray findings = result.value("findings").toArray();
        QVERIFY(part.contains(QStringLiteral("Befunde (%1)").arg(findings.size())));
        QVERIFY(part.contains(
            findings.isEmpty() && files.at(i) != FRejected ? QStringLiteral("Konform") : QStringLiteral("Nicht ")));
        qsizetype row = 0;
        for (qsizetype k = 0; k < findings.size(); ++k) {
            const QJsonObject finding = findings.at(k).toObject();
            const QString place = QStringLiteral("%1%2%3")
                                      .arg(k + 1)
                                      .arg(finding.value("line").toInt())
                                      .arg(finding.value("column").toInt());
            row = part.indexOf(
                place + finding.value("erklaerung").toString() + finding.value("message").toString(), row);
            QVERIFY2(
                row >= 0, qPrintable(place + finding.value("message").toString() + QStringLiteral("\n---\n") + part));
        }
        at = end;
    }
}

void TestCli::junit()
{
    const QString samples = QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/");
    const QStringList files { samples + "Laborbefund_gueltig.xml", samples + "Laborbefund_fehlerhaft.xml",
        FMalformed.at(0), FRejected, samples + "fehlt.xml" };
    const TRun run = RunCli(QStringList { "--format=junit", "-s", "Laborbefund.xsd" } + files);
    QCOMPARE(run.Exit, 1);
    QXmlStreamReader xml(run.Out);
    QStringList cases;
    QStringList outcomes;
    QString failureText;
    QXmlStreamAttributes suites;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("testsuites")) {
            suites = xml.attributes();
        } else if (xml.name() == QLatin1String("testcase")) {
            cases.append(xml.attributes().value("name").toString());
            outcomes.append(QStringLiteral("pass"));
        } else if (xml.name() == QLatin1String("failure") || xml.name() == QLatin1String("error")) {
            outcomes.last() = xml.name().toString() + u':' + xml.attributes().value("type").toString();
            const QString message = xml.attributes().value("message").toString();
            const QString text = xml.readElementText();
            if (cases.size() == 2) {
                QCOMPARE(message, QStringLiteral("Die Validierung von Laborbefund_fehlerhaft.xml ergab 8 Fehler."));
                failureText = text;
            }
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(cases, files);
    QCOMPARE(outcomes,
        QStringList({ "pass", "failure:findings", "failure:findings", "failure:rejected", "error:unreadable" }));
    QCOMPARE(suites.value("tests").toString(), QStringLiteral("5"));
    QCOMPARE(suites.value("failures").toString(), QStringLiteral("3"));
    QCOMPARE(suites.value("errors").toString(), QStringLiteral("1"));
    // Each finding as FILE:LINE:COLUMN: MESSAGE, its explanation below.
    QVERIFY2(
        failureText.contains(QStringLiteral("Laborbefund_fehlerhaft.xml:66:15: Element 'Ergebnis': No match found")),
        qPrintable(failureText));
}

void TestCli::validatorCannotStart()
{
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    installation.FakeValidator("#!/nowhere/sh\n");
    WriteFile(installation.AppDir() + "a.xml", GammaFile());
    WriteFile(installation.AppDir() + "b.xml", GammaFile());
    const TRun run = RunCli(
        { installation.AppDir() + "a.xml", installation.AppDir() + "b.xml" }, QString(), installation.Program());
    QVERIFY2(run.Exit == 1, qPrintable(Describe(run)));
    const QByteArray message = "Validiere gegen XSD: " + installation.AppDir().toUtf8()
        + "XSD/gamma.xsd\nDer Validator " + installation.AppDir().toUtf8()
        + "TOOLS/XML.EXE konnte nicht gestartet werden.\nValidierung beendet\n\n\n";
    QCOMPARE(run.Out,
        installation.AppDir().toUtf8() + "a.xml\n" + message + installation.AppDir().toUtf8() + "b.xml\n" + message);
}

// A schema that is not there: the validator's own lines, for every file, as the window shows them.
void TestCli::missingSchema()
{
    const QString samples = QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/");
    // A schema that is neither catalogued nor a file checks nothing: exit 2 before any file is read.
    const QString schema = FFixtures.filePath(QStringLiteral("fehlt.xsd"));
    const TRun run = RunCli({ "-s", schema, samples + "Laborbefund_gueltig.xml", samples + "Ringversuch_gueltig.xml" });
    QCOMPARE(run.Exit, 2);
    QCOMPARE(run.Out, QByteArray());
    QVERIFY2(run.Err.contains("steht nicht im Katalog und ist keine Datei"), run.Err.constData());

    // A schema file the validator cannot use (not a schema at all): each file says so, and the run ends with 2.
    const QString broken = FFixtures.filePath(QStringLiteral("kein-schema.xsd"));
    WriteFile(broken, "<?xml version=\"1.0\"?>\n<nichts/>\n");
    const TCorpusPair alone = RunValidatorAlone(broken, samples + "Laborbefund_gueltig.xml");
    QCOMPARE(alone.ExitStatus, 2);
    QVERIFY(!alone.StderrLines.isEmpty());
    const TRun unusable
        = RunCli({ "-s", broken, samples + "Laborbefund_gueltig.xml", samples + "Ringversuch_gueltig.xml" });
    QCOMPARE(unusable.Exit, 2);
    QCOMPARE(unusable.Out,
        ExpectedText(samples + "Laborbefund_gueltig.xml", 2, alone.StderrLines, broken)
            + ExpectedText(samples + "Ringversuch_gueltig.xml", 2, alone.StderrLines, broken));
    QVERIFY2(
        unusable.Err.contains("Das Schema ist unbrauchbar, 2 Dateien sind nicht geprüft."), unusable.Err.constData());

    // A schema whose include is missing: in json the file has the status
    // schema, and the schema's messages name their own file and line.
    const QString including = FFixtures.filePath(QStringLiteral("unvollstaendig.xsd"));
    WriteFile(including,
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
        "  <xs:include schemaLocation=\"nirgends.xsd\"/>\n</xs:schema>\n");
    const TRun json = RunCli({ "--format", "json", "-s", including, samples + "Laborbefund_gueltig.xml" });
    QCOMPARE(json.Exit, 2);
    const QJsonObject root = QJsonDocument::fromJson(json.Out).object();
    const QJsonObject file = root.value("files").toArray().at(0).toObject();
    QCOMPARE(file.value("status").toString(), QStringLiteral("schema"));
    QVERIFY(file.value("findings").toArray().isEmpty());
    bool named = false;
    for (const QJsonValue &message : file.value("messages").toArray()) {
        const QJsonObject object = message.toObject();
        if (object.value("file").toString() == including) {
            named = true;
            QCOMPARE(object.value("line").toInt(), 2);
        }
    }
    QVERIFY2(named, json.Out.constData());
    QCOMPARE(root.value("summary").toObject().value("schema").toInt(), 1);
}

// A validator that crashes in the shared run: each file is checked alone, and a crash is never a pass.
void TestCli::validatorCrashes()
{
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    // Crashes when given more than one file, or on a file holding "crash".
    installation.FakeValidator("#!/bin/sh\n"
                               "if [ $# -gt 5 ]; then kill -SEGV $$; fi\n"
                               "if grep -q crash \"$5\"; then kill -SEGV $$; fi\n"
                               "echo \"$5 - valid\"\n");
    const QString a = installation.AppDir() + "a.xml";
    const QString b = installation.AppDir() + "b.xml";
    WriteFile(a, GammaFile());
    WriteFile(b, GammaFile("crash"));
    const TRun run = RunCli({ "-j", "1", a, b }, QString(), installation.Program());
    QCOMPARE(run.Exit, 1);
    const QByteArray schema = "\nValidiere gegen XSD: " + installation.AppDir().toUtf8() + "XSD/gamma.xsd";
    QCOMPARE(run.Out,
        a.toUtf8() + schema + "\nDie XML-Datei ist technisch konform zum XML-Schema.\nValidierung beendet\n\n\n"
            + b.toUtf8() + schema
            + "\nDer Validator wurde unerwartet beendet (Signal 11, SIGSEGV: Speicherzugriffsfehler).\n"
              "Validierung beendet\n\n\n");
    QVERIFY2(run.Err.contains(", nicht geprüft: 1"), qPrintable(Describe(run)));

    // Neither the checker nor its validator leaves an image of its memory
    // (which holds lab data) when it crashes, whatever the limit it was started with.
    struct rlimit own
    {
    };
    QCOMPARE(::getrlimit(RLIMIT_CORE, &own), 0);
    if (own.rlim_max > 0) {
        own.rlim_cur = own.rlim_max;
        QCOMPARE(::setrlimit(RLIMIT_CORE, &own), 0);
        QTemporaryDir seen;
        const QByteArray limits = QFile::encodeName(seen.filePath(QStringLiteral("limits")));
        installation.FakeValidator("#!/bin/sh\n"
                                   "awk '/^Max core file size/ { print $5, $6 }' /proc/$PPID/limits /proc/$$/limits > '"
            + limits + "'\necho \"$5 - valid\"\n");
        QCOMPARE(RunCli({ a }, QString(), installation.Program()).Exit, 0);
        QCOMPARE(ReadFile(QString::fromUtf8(limits)), QByteArray("0 0\n0 0\n"));
    }

    // A validator that ends well and says nothing has checked nothing: never conforming.
    installation.FakeValidator("#!/bin/sh\nexit 0\n");
    const TRun silent = RunCli({ "--format=json", a }, QString(), installation.Program());
    QCOMPARE(silent.Exit, 1);
    const QJsonObject root = QJsonDocument::fromJson(silent.Out).object();
    QCOMPARE(root.value("files").toArray().at(0).toObject().value("status").toString(), QStringLiteral("failed"));
}

void TestCli::thousandFilesWithFindings()
{
    QTemporaryDir dir;
    const QByteArray invalid
        = ReadFile(QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/Laborbefund_fehlerhaft.xml"));
    for (int i = 0; i < 1000; ++i)
        WriteFile(dir.filePath(QStringLiteral("befund_%1.xml").arg(i, 4, 10, QLatin1Char('0'))), invalid);
    const TRun single = RunCli({ "-s", "Laborbefund.xsd", dir.filePath("befund_0000.xml") });
    const TRun run = RunCli({ "-s", "Laborbefund.xsd", "-j", "2", dir.path() });
    QCOMPARE(run.Exit, 1);
    QVERIFY2(run.Err.endsWith("Geprüft: 1000 Dateien, konform: 0, mit Fehlern: 1000 (8000 Fehler), abgelehnt: 0, nicht "
                              "lesbar: 0\n"),
        qPrintable(Describe(run)));
    QByteArray expected;
    for (int i = 0; i < 1000; ++i)
        expected += QByteArray(single.Out)
                        .replace("befund_0000", QStringLiteral("befund_%1").arg(i, 4, 10, QLatin1Char('0')).toUtf8());
    QCOMPARE(run.Out, expected);
}

void TestCli::interrupted_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl+C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

// Stopped while its validators run: they are ended, every copy is removed, exit status 130.
void TestCli::interrupted()
{
    QFETCH(int, signal);
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    const QString pids = installation.AppDir() + QStringLiteral("pids");
    installation.FakeValidator("#!/bin/sh\necho $$ >> '" + pids.toUtf8() + "'\nexec sleep 60\n");
    QTemporaryDir files;
    for (int i = 0; i < 6; ++i)
        WriteFile(files.filePath(QStringLiteral("f%1.xml").arg(i)), GammaFile());

    QTemporaryDir tmp;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), tmp.path());
    process.setProcessEnvironment(environment);
    process.start(installation.Program(), { "-j", "2", files.path() });
    QVERIFY(process.waitForStarted());
    // Both validators run; the copies are in the program's memory, none on the disk.
    QElapsedTimer clock;
    clock.start();
    while (ReadFile(pids).count('\n') < 2 && clock.elapsed() < 30000)
        QThread::msleep(20);
    QCOMPARE(ReadFile(pids).count('\n'), 2);
    // The temporary directory holds the user's parent folder only, and that the run's own folder.
    QCOMPARE(
        Leftovers(tmp.path()), QStringList { CheckFolderParent(tmp.path()).mid(tmp.path().size() + 1).chopped(1) });
    const QStringList folders = Leftovers(CheckFolderParent(tmp.path()));
    QCOMPARE(folders.size(), 1);
    // In it: the lock and a link for each run that leads to the program's handles, no copy.
    const QString folder = CheckFolderParent(tmp.path()) + folders.first();
    const QStringList entries = Leftovers(folder);
    QVERIFY(entries.contains(CheckFolderLockName()));
    QCOMPARE(entries.size(), 3);
    for (const QString &entry : entries) {
        if (entry != CheckFolderLockName())
            QCOMPARE(QFileInfo(folder + u'/' + entry).symLinkTarget(), QStringLiteral("/proc/self/fd"));
    }
    QCOMPARE(MemoryCopies(process.processId()), 6);

    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    QVERIFY(process.readAllStandardError().contains("Abgebrochen."));
    QCOMPARE(Leftovers(tmp.path()), QStringList());
    for (const QByteArray &pid : ReadFile(pids).split('\n')) {
        if (pid.isEmpty())
            continue;
        // Ended and reaped: no such process any more.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid.toInt()), 0) != 0 && errno == ESRCH, 5000);
    }
}

void TestCli::helpAndVersion()
{
    const TRun help = RunCli({ "-h" });
    QCOMPARE(help.Exit, 0);
    QVERIFY(help.Out.startsWith("Aufruf: dududozid-check [OPTIONEN] [--] DATEI|ORDNER|- ..."));
    for (const char *option : { "--schema", "--schemas", "--rekursiv", "--jobs", "--format", "--help", "--hilfe",
             "--version", "--zeitlimit", "--leer-ok", "--files-from", "--null", "--spalten", "sarif", "jsonl" })
        QVERIFY2(help.Out.contains(option), option);
    for (const char *alias : { "--help", "--hilfe" })
        QCOMPARE(RunCli({ alias }).Out, help.Out);
    const TRun version = RunCli({ "--version" });
    QCOMPARE(version.Exit, 0);
    QCOMPARE(RunCli({ "-V" }).Out, version.Out);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^dududozid-check \\(KELB-XML-Dududozid\\) \\d+\\.\\d+\\.\\d+\\.\\d+\n$"))
            .match(QString::fromUtf8(version.Out))
            .hasMatch(),
        version.Out.constData());
}

// Command lines as pipelines write them, run by a shell in the pipes folder:
// exit status, each file's status in json, and a piece of standard error.
void TestCli::invocations_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QByteArray>("error");

    const QStringList none;
    QTest::newRow("folder with a Latin-1 name only")
        << "\"$CLI\" --format json latin" << 1 << QStringList { "latin/\\xC4rger.xml=findings" } << QByteArray();
    QTest::newRow("Latin-1 name given") << "\"$CLI\" --format json \"$(printf 'latin/\\304rger.xml')\"" << 1
                                        << QStringList { "latin/\\xC4rger.xml=findings" } << QByteArray();
    QTest::newRow("mistyped schema") << "\"$CLI\" --format json -s Laborbfund.xsd gut.xml" << 2 << none
                                     << QByteArray("Am nächsten kommen: Laborbefund.xsd, ");
    QTest::newRow("empty folder") << "\"$CLI\" --format json leer" << 2 << none
                                  << QByteArray("Keine XML-Datei gefunden.");
    QTest::newRow("empty folder allowed") << "\"$CLI\" --format json --leer-ok leer" << 0 << none << QByteArray();
    QTest::newRow("XML files in subfolders only")
        << "\"$CLI\" --format json tief" << 2 << none
        << QByteArray("Im Ordner tief gibt es keine XML-Dateien, aber in seinen Unterordnern: prüfen Sie sie mit -r "
                      "(--rekursiv).");
    QTest::newRow("XML files in subfolders, with -r")
        << "\"$CLI\" --format json -r tief" << 0 << QStringList { "tief/unten/gut.xml=conforming" } << QByteArray();
    QTest::newRow("glob without match, shell leaves it")
        << "\"$CLI\" --format json leer/*.xml" << 1 << QStringList { "leer/*.xml=unreadable" } << QByteArray();
    QTest::newRow("glob without match, shell drops it")
        << "shopt -s nullglob; \"$CLI\" --format json leer/*.xml" << 2 << none
        << QByteArray("Es ist keine Datei und kein Ordner angegeben.");
    QTest::newRow("standard input") << "\"$CLI\" --format json - < schlecht.xml" << 1 << QStringList { "-=findings" }
                                    << QByteArray();
    QTest::newRow("standard input among files") << "\"$CLI\" --format json gut.xml - < schlecht.xml" << 1
                                                << QStringList { "gut.xml=conforming", "-=findings" } << QByteArray();
    QTest::newRow("-- ends the options") << "\"$CLI\" --format json -- -datei.xml" << 0
                                         << QStringList { "-datei.xml=conforming" } << QByteArray();
    QTest::newRow("file list") << "\"$CLI\" --format json --files-from liste.txt" << 1
                               << QStringList { "gut.xml=conforming", "schlecht.xml=findings",
                                      "latin/\\xC4rger.xml=findings" }
                               << QByteArray();
    QTest::newRow("file list from find -print0")
        << "find latin -name '*.xml' -print0 | \"$CLI\" --format json --files-from - -0" << 1
        << QStringList { "latin/\\xC4rger.xml=findings" } << QByteArray();
    QTest::newRow("file list and names") << "\"$CLI\" --format json --files-from liste.txt -- -datei.xml" << 1
                                         << QStringList { "-datei.xml=conforming", "gut.xml=conforming",
                                                "schlecht.xml=findings", "latin/\\xC4rger.xml=findings" }
                                         << QByteArray();
    QTest::newRow("empty file list") << "\"$CLI\" --format json --files-from /dev/null" << 2 << none
                                     << QByteArray("Keine XML-Datei gefunden.");
    QTest::newRow("file list not there") << "\"$CLI\" --files-from fehlt.txt gut.xml" << 2 << none
                                         << QByteArray("Die Namensliste fehlt.txt kann nicht gelesen werden: ");
    QTest::newRow("file list from a pipe") << "\"$CLI\" --format json --files-from <(echo gut.xml)" << 0
                                           << QStringList { "gut.xml=conforming" } << QByteArray();
    QTest::newRow("file list is a folder")
        << "\"$CLI\" --files-from leer gut.xml" << 2 << none
        << QByteArray("Die Namensliste leer kann nicht gelesen werden: Das ist ein Ordner.");
    // Only on the command line is "-" standard input; in a list it is a file of that name.
    QTest::newRow("dash in a list, file there")
        << "cd strich && \"$CLI\" --format json --files-from liste.txt < ../gut.xml" << 1
        << QStringList { "./-=findings" } << QByteArray();
    QTest::newRow("dash in a NUL-separated list, file there")
        << "cd strich && printf -- '-\\0' | \"$CLI\" --format json --files-from - -0" << 1
        << QStringList { "./-=findings" } << QByteArray();
    QTest::newRow("dash in a list, no such file")
        << "\"$CLI\" --format json --files-from strichliste.txt < schlecht.xml" << 1
        << QStringList { "gut.xml=conforming", "./-=unreadable" } << QByteArray();
    QTest::newRow("dash in a list from standard input, no such file")
        << "printf 'gut.xml\\n-\\n' | \"$CLI\" --format json --files-from -" << 1
        << QStringList { "gut.xml=conforming", "./-=unreadable" } << QByteArray();
    QTest::newRow("standard input twice") << "\"$CLI\" --files-from - - < liste.txt" << 2 << none
                                          << QByteArray("Die Standardeingabe kann nur einmal gelesen werden.");
    QTest::newRow("help on standard output") << "\"$CLI\" --help 2>&1 >/dev/null" << 0 << none << QByteArray();
    // Each file of a run is held open: runs stay within what the system allows, however low.
    QTest::newRow("few open files allowed")
        << "mkdir -p viele && for i in $(seq -w 1 150); do cp gut.xml viele/$i.xml; done && ulimit -n 96 && "
           "\"$CLI\" -j 2 viele >/dev/null"
        << 0 << none
        << QByteArray("Geprüft: 150 Dateien, konform: 150, mit Fehlern: 0 (0 Fehler), abgelehnt: 0, nicht lesbar: 0");
    // Too few for two jobs: one does it all. Too few for one: nothing is
    // checked, no thread aborts, and standard input leaves no copy behind
    // (the test's temporary folder must be empty afterwards).
    QTest::newRow("open files for one job only")
        << "mkdir -p viele && for i in $(seq -w 1 150); do cp gut.xml viele/$i.xml; done && ulimit -n 48 && "
           "\"$CLI\" -j 2 viele >/dev/null"
        << 0 << none
        << QByteArray("Geprüft: 150 Dateien, konform: 150, mit Fehlern: 0 (0 Fehler), abgelehnt: 0, nicht lesbar: 0");
    QTest::newRow("open files for no job")
        << "ulimit -n 18 && \"$CLI\" -j 2 - < gut.xml" << 2 << none
        << QByteArray("Das Programm darf nur 18 Dateien zugleich offen halten (ulimit -n); es braucht mindestens 41.");
}

void TestCli::invocations()
{
    QFETCH(QString, command);
    QFETCH(int, exit);
    QFETCH(QByteArray, error);
    const TRun run = RunCli({ QStringLiteral("-c"), command }, FPipes, QStringLiteral("/bin/bash"));
    QVERIFY2(run.Exit == exit, qPrintable(Describe(run)));
    QVERIFY2(run.Err.contains(error), qPrintable(Describe(run)));
    QStringList statuses;
    if (run.Out.startsWith('{')) {
        const QJsonObject root = QJsonDocument::fromJson(run.Out).object();
        for (const QJsonValue &file : root.value("files").toArray())
            statuses.append(file["path"].toString() + u'=' + file["status"].toString());
    } else {
        QVERIFY2(run.Out.isEmpty(), qPrintable(Describe(run)));
    }
    QTEST(statuses, "statuses");
}

// A validator that hangs on one file: that file is ended at the time limit and
// not checked, every other file keeps its own verdict, though all of them
// shared one validator run, and nothing is left running.
void TestCli::timeLimit()
{
    TCliInstallation installation;
    installation.Build();
    installation.CopyProgram();
    installation.FakeValidator("#!/bin/sh\n"
                               "for a in \"$@\"; do\n"
                               "  case \"$a\" in /*) if grep -q HAENGT \"$a\" 2>/dev/null; then sleep 613; fi;; esac\n"
                               "done\n"
                               "exec '" DUDUDOZID_XMLSTARLET "' \"$@\"\n");
    QStringList files;
    for (const QByteArray &content : { QByteArray("x"), QByteArray("<x/>"), QByteArray("HAENGT"), QByteArray("y") }) {
        files.append(installation.AppDir() + QStringLiteral("datei%1.xml").arg(files.size()));
        WriteFile(files.last(), GammaFile(content));
    }
    const TRun run = RunCli(
        QStringList { "-j", "1", "--zeitlimit", "1", "--format", "json" } + files, QString(), installation.Program());
    QVERIFY2(run.Exit == 1, qPrintable(Describe(run)));
    const QJsonArray results = QJsonDocument::fromJson(run.Out).object().value("files").toArray();
    QStringList statuses;
    for (const QJsonValue &file : results)
        statuses.append(file["status"].toString());
    QCOMPARE(statuses, (QStringList { "conforming", "findings", "zeitlimit", "conforming" }));
    QCOMPARE(results.at(2).toObject()["messages"].toArray().at(0).toObject()["message"].toString(),
        QStringLiteral("Die Prüfung dauerte länger als 1 Sekunde und wurde beendet: die Datei ist nicht geprüft."));
    QCOMPARE(QJsonDocument::fromJson(run.Out).object()["summary"].toObject()["zeitlimit"].toInt(), 1);
    // No validator and no sleeper of it outlives the check.
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly))
            QVERIFY2(!cmdline.readAll().startsWith(QByteArray("sleep\0"
                                                              "613",
                         9)),
                qPrintable(pid));
    }

    // In text, the message and the summary say it.
    const TRun text = RunCli({ "--zeitlimit=1", files.at(2) }, QString(), installation.Program());
    QCOMPARE(text.Exit, 1);
    QVERIFY2(text.Err.contains(", Zeitlimit: 1"), qPrintable(Describe(text)));
}

// A schema whose name is not UTF-8 reaches the validator as its very bytes
// (it is used, not "unusable"), and every form names it by its \xHH form.
void TestCli::schemaNameNotUtf8()
{
    const QString copy
        = QStringLiteral("cp \"$(dirname \"$CLI\")/XSD/Laborbefund.xsd\" \"$(printf 'sch\\351ma.xsd')\" && ");
    const QString check = QStringLiteral("\"$CLI\" -s \"$(printf 'sch\\351ma.xsd')\" gut.xml --format ");
    const TRun json
        = RunCli({ QStringLiteral("-c"), copy + check + QStringLiteral("json") }, FPipes, QStringLiteral("/bin/bash"));
    QVERIFY2(json.Exit == 0, qPrintable(Describe(json)));
    const QJsonObject root = QJsonDocument::fromJson(json.Out).object();
    QCOMPARE(root["files"].toArray().at(0).toObject()["schema"].toString(), QStringLiteral("sch\\xE9ma.xsd"));
    QCOMPARE(root["files"].toArray().at(0).toObject()["status"].toString(), QStringLiteral("conforming"));

    const TRun junit
        = RunCli({ QStringLiteral("-c"), check + QStringLiteral("junit") }, FPipes, QStringLiteral("/bin/bash"));
    // Qt's own removal of the fixtures would not see the name: gone by its bytes.
    RunCli({ QStringLiteral("-c"), QStringLiteral("rm \"$(printf 'sch\\351ma.xsd')\"") }, FPipes,
        QStringLiteral("/bin/bash"));
    QVERIFY2(junit.Exit == 0, qPrintable(Describe(junit)));
    QXmlStreamReader xml(junit.Out);
    QString suite;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("testsuite"))
            suite = xml.attributes().value(QLatin1String("name")).toString();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(suite, QStringLiteral("sch\\xE9ma.xsd"));
}

// The progress line goes to a terminal only, and is gone before the summary.
void TestCli::progressOnTerminalOnly()
{
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("no script(1) to give the program a terminal");
    const QString samples = QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/");
    const QString command = QStringLiteral("'%1' -j 1 --format gnu '%2' '%3' > /dev/null")
                                .arg(Cli, samples + "Laborbefund_gueltig.xml", samples + "Laborbefund_fehlerhaft.xml");
    const TRun run = RunCli({ "-qec", command, "/dev/null" }, QString(), script);
    QVERIFY2(run.Exit == 1, qPrintable(Describe(run)));
    QVERIFY2(run.Out.contains("\r\x1b[KGeprüft: 2 von 2 Dateien"), qPrintable(Describe(run)));
    QVERIFY2(run.Out.contains("\r\x1b[KGeprüft: 2 Dateien, konform: 1, mit Fehlern: 1 (8 Fehler)"),
        qPrintable(Describe(run)));

    const TRun plain = RunCli({ "--format", "gnu", samples + "Laborbefund_gueltig.xml" });
    QCOMPARE(plain.Err,
        QByteArray("Geprüft: 1 Datei, konform: 1, mit Fehlern: 0 (0 Fehler), abgelehnt: 0, nicht lesbar: 0\n"));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
