// Rules the window and the command-line checker share: the installation's
// layout and check, the preselected schema, the copy's line break and bytes,
// copies written by many checks at once, reading a lab file.

#include "checkrules.h"
#include "filemessages.h"
#include "installation.h"
#include "installationlayout.h"
#include "regularfile.h"
#include "schemacatalogue.h"
#include "tempcopy.h"
#include "xmllines.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Checks the rules mostly through pairs of slots: a slot ending in _data fills a table, and Qt
// Test runs its namesake once per row, which fetches the row's inputs and compares the shared
// function's result with the expected column. The enumerations pass through those tables as
// QVariant values, for which the declarations here register them. Tests that need real files build
// them in temporary folders of their own, so no row depends on what another left behind. The copy
// tests build on each other: the bytes CopyBytes yields are the yardstick for OriginalFit and
// CopyBytesInPlace.
Q_DECLARE_METATYPE(TInstallationProblem)
Q_DECLARE_METATYPE(TLineBreak)

namespace {

// Hidden and system entries count too, so a working file left under a dotted name would show up as
// well as a finished copy.
qsizetype Leftovers(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size();
}

} // namespace

// Qt Test finds the tests through the private slots and runs them in the order declared here. A
// data slot must keep its test's name plus _data, or the test would run without its rows.
class TestSharedRules : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void installationCheck_data();
    void installationCheck();
    void installationMessage_data();
    void installationMessage();
    void validatorCatalogs_data();
    void validatorCatalogs();
    void preselection_data();
    void preselection();
    void copyLineBreak_data();
    void copyLineBreak();
    void copyBytes_data();
    void copyBytes();
    void originalFit_data();
    void originalFit();
    void checkTexts();
    void parallelCopiesGetOwnNames();
    void readRegularFile();
    void reserveHandles();
};

// The folder is handed over with its closing slash, and the expected paths carry exactly one slash
// at each joint. It need not exist, as only the texts are compared.
void TestSharedRules::layout()
{
    const QString dir = QStringLiteral("/opt/dududozid/");
    QCOMPARE(ToolsDirectory(dir), QStringLiteral("/opt/dududozid/TOOLS/"));
    QCOMPARE(SchemaDirectory(dir), QStringLiteral("/opt/dududozid/XSD/"));
    QCOMPARE(ValidatorPath(dir), QStringLiteral("/opt/dududozid/TOOLS/XML.EXE"));
    QCOMPARE(HelpFilePath(dir), QStringLiteral("/opt/dududozid/TOOLS/ZIDEZEROrezavere.html"));
    QCOMPARE(LicenseFilePath(dir), QStringLiteral("/opt/dududozid/TOOLS/License.txt"));
    QCOMPARE(OfflineCatalogPath(dir), QStringLiteral("/opt/dududozid/TOOLS/Netzsperre.xml"));
}

// The rows fix the order in which problems are reported: the tools folder, the schema folder, the
// validator, then the network lock. With nothing present the answer is still NoToolsDirectory, and
// with validator and lock both gone it is NoValidator. Without the tools folder the validator and
// the lock are false too, as both lie inside it.
void TestSharedRules::installationCheck_data()
{
    QTest::addColumn<bool>("tools");
    QTest::addColumn<bool>("schemaDir");
    QTest::addColumn<bool>("validator");
    QTest::addColumn<bool>("lock");
    QTest::addColumn<TInstallationProblem>("problem");

    QTest::newRow("complete") << true << true << true << true << TInstallationProblem::None;
    QTest::newRow("no tools folder") << false << true << false << false << TInstallationProblem::NoToolsDirectory;
    QTest::newRow("nothing at all") << false << false << false << false << TInstallationProblem::NoToolsDirectory;
    QTest::newRow("no schema folder") << true << false << true << true << TInstallationProblem::NoSchemaDirectory;
    QTest::newRow("no validator") << true << true << false << true << TInstallationProblem::NoValidator;
    QTest::newRow("neither validator nor lock") << true << true << false << false << TInstallationProblem::NoValidator;
    QTest::newRow("no network lock") << true << true << true << false << TInstallationProblem::NoOfflineCatalog;
}

void TestSharedRules::installationCheck()
{
    QFETCH(bool, tools);
    QFETCH(bool, schemaDir);
    QFETCH(bool, validator);
    QFETCH(bool, lock);
    TTestInstallation installation;
    installation.Build(tools, schemaDir, validator, false, false);
    // The built installation must hold the lock file whenever it has a tools folder. Otherwise the
    // removal below would do nothing, and the rows without a lock would not differ from the others
    // by that file alone.
    QCOMPARE(QFile::exists(OfflineCatalogPath(installation.AppDir())), tools);
    if (!lock)
        QFile::remove(OfflineCatalogPath(installation.AppDir()));
    // QTEST compares with the named column of the current row, here the expected problem.
    QTEST(CheckInstallationFolder(installation.AppDir()), "problem");
}

// Each problem's text names the folder concerned with its closing slash, and all but None end in
// the same request to install again, set off by an empty line in CR LF. None gives an empty text.
void TestSharedRules::installationMessage_data()
{
    QTest::addColumn<TInstallationProblem>("problem");
    QTest::addColumn<QString>("message");

    const QString again = QStringLiteral("\r\n\r\nBitte installieren Sie das Programm erneut.");
    QTest::newRow("none") << TInstallationProblem::None << QString();
    QTest::newRow("tools") << TInstallationProblem::NoToolsDirectory
                           << QStringLiteral("Das Verzeichnis /opt/d/TOOLS/ ist nicht vorhanden.") + again;
    QTest::newRow("schemas folder") << TInstallationProblem::NoSchemaDirectory
                                    << QStringLiteral("Das Verzeichnis /opt/d/XSD/ ist nicht vorhanden.") + again;
    QTest::newRow("validator") << TInstallationProblem::NoValidator
                               << QStringLiteral("XML.EXE im Verzeichnis /opt/d/TOOLS/ ist nicht vorhanden.") + again;
    QTest::newRow("network lock") << TInstallationProblem::NoOfflineCatalog
                                  << QStringLiteral("Netzsperre.xml im Verzeichnis /opt/d/TOOLS/ ist nicht vorhanden.")
            + again;
    QTest::newRow("no schema") << TInstallationProblem::NoSchemas
                               << QStringLiteral("SCHEMA.XSD im Verzeichnis /opt/d/XSD/ ist nicht vorhanden.") + again;
}

void TestSharedRules::installationMessage()
{
    QFETCH(TInstallationProblem, problem);
    QTEST(InstallationMessage(problem, QStringLiteral("/opt/d/")), "message");
}

// The installation's catalog, then the system's, then the network lock,
// which is named always; as URLs, so that a blank in a folder's name
// cannot split the list.
void TestSharedRules::validatorCatalogs_data()
{
    // %1 stands for the installation folder's URL, which the test knows only once its temporary
    // folder exists. Blanks in the expected text separate the catalogs of the list.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("catalogs");

    QTest::newRow("without a catalog of its own")
        << "Labor" << false << "file:///etc/xml/catalog %1TOOLS/Netzsperre.xml";
    QTest::newRow("with one") << "Labor" << true << "%1XSD/catalog.xml file:///etc/xml/catalog %1TOOLS/Netzsperre.xml";
    QTest::newRow("blank and umlaut in the folder's name")
        << "Labor Prüfung" << true << "%1XSD/catalog.xml file:///etc/xml/catalog %1TOOLS/Netzsperre.xml";
}

void TestSharedRules::validatorCatalogs()
{
    QFETCH(QString, folder);
    QFETCH(bool, own);
    QFETCH(QString, catalogs);
    QTemporaryDir dir;
    const QString appDir = dir.path() + u'/' + folder + u'/';
    // The XSD folder exists in every row, so only the catalog file decides whether the first entry
    // appears. No TOOLS folder is made, which shows that the lock is named without its file being
    // there.
    QVERIFY(QDir().mkpath(appDir + QStringLiteral("XSD")));
    if (own) {
        QFile catalog(appDir + QStringLiteral("XSD/catalog.xml"));
        // Opening for writing creates the file, and it stays empty: its presence is enough for it
        // to be listed.
        QVERIFY(catalog.open(QIODevice::WriteOnly));
    }
    // The encoded form turns the blank into %20 and the umlaut into %C3%BC, so "Labor Prüfung/"
    // becomes "Labor%20Pr%C3%BCfung/". A single arg() call fills every %1 and does not scan the
    // inserted text again, so these percent signs survive.
    const QString url = QString::fromLatin1(QUrl::fromLocalFile(appDir).toEncoded());
    QCOMPARE(ValidatorCatalogFiles(appDir), catalogs.arg(url));
    QVERIFY(!ValidatorCatalogFiles(appDir).contains(u' ' + folder));
}

void TestSharedRules::preselection_data()
{
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<int>("selected");

    // The catalogue preselects "beta.xsd" (index 1).
    QTest::newRow("nothing saved") << QByteArray() << 1;
    // A saved name counts only if it matches a whole file name, letter case aside. Everything else
    // falls back to the catalogue's own choice: "ALPHA.XSD" gives 0, but "/opt/d/XSD/gamma.xsd"
    // gives 1 and not 2.
    QTest::newRow("saved and catalogued") << QByteArray("gamma.xsd") << 2;
    QTest::newRow("other letter case") << QByteArray("ALPHA.XSD") << 0;
    QTest::newRow("no longer catalogued") << QByteArray("delta.xsd") << 1;
    QTest::newRow("a full path is no entry") << QByteArray("/opt/d/XSD/gamma.xsd") << 1;
    QTest::newRow("key left in the value") << QByteArray("DEFAULT.XSD=gamma.xsd") << 1;
}

void TestSharedRules::preselection()
{
    QFETCH(QByteArray, saved);
    TSchemaCatalogue catalogue;
    // Files and Entries run in parallel, so an index means the same schema in both. Selected is
    // the fallback the rows expect as 1.
    catalogue.Files = { QStringLiteral("alpha.xsd"), QStringLiteral("beta.xsd"), QStringLiteral("gamma.xsd") };
    catalogue.Entries = { "A - a", "B - z", "G - g" };
    catalogue.Selected = 1;
    QTEST(PreselectedSchema(catalogue, saved), "selected");
    QCOMPARE(SchemaIndex(catalogue.Files, QStringLiteral("Gamma.Xsd")), 2);
    // The extension belongs to the name: without it there is no match, and -1 says so.
    QCOMPARE(SchemaIndex(catalogue.Files, QStringLiteral("gamma")), -1);
    TSchemaCatalogue empty;
    // With no schema to choose from the answer is -1, whatever was saved.
    QCOMPARE(PreselectedSchema(empty, saved), -1);
}

void TestSharedRules::copyLineBreak_data()
{
    QTest::addColumn<TLineBreak>("document");
    QTest::addColumn<TLineBreak>("copy");

    QTest::newRow("CR LF stays") << lbCrLf << lbCrLf;
    QTest::newRow("LF stays") << lbLf << lbLf;
    QTest::newRow("CR alone becomes LF") << lbCr << lbLf;
}

// A document's CR is the one break that is not kept, which is why the byte tests below expect LF
// wherever a file had CR alone.
void TestSharedRules::copyLineBreak()
{
    QFETCH(TLineBreak, document);
    QTEST(CopyLineBreak(document), "copy");
}

// The copy begins at the XML declaration, uses one kind of line break throughout and has none
// after its last line. A file without a closing break therefore loses nothing at its end.
void TestSharedRules::copyBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("copy");

    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    QTest::newRow("CR LF, last break dropped") << decl + "\r\n<a>\r\n</a>\r\n" << decl + "\r\n<a>\r\n</a>";
    QTest::newRow("LF") << decl + "\n<a/>\n" << decl + "\n<a/>";
    QTest::newRow("CR only goes as LF") << decl + "\r<a>\r</a>\r" << decl + "\n<a>\n</a>";
    QTest::newRow("no break at all") << decl + "<a/>" << decl + "<a/>";
    QTest::newRow("text before the declaration dropped") << "junk\n" + decl + "\n<a/>" << decl + "\n<a/>";
}

void TestSharedRules::copyBytes()
{
    QFETCH(QByteArray, file);
    // The position of the declaration is found here and passed along with the whole file: 0 in
    // most rows, 5 after "junk\n". Each row must contain a declaration, as indexOf would otherwise
    // give -1.
    const qsizetype start = file.indexOf("<?xml");
    TXmlLines lines;
    lines.SetAcceptedText(file, start);
    QTEST(CopyBytes(lines), "copy");
}

// Exact means the file equals its copy, TrailingBreak that it has one more break at the end, Other
// that neither holds.
void TestSharedRules::originalFit_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TOriginalFit>("fit");

    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    QTest::newRow("no break at all") << decl + "<a/>" << TOriginalFit::Exact;
    QTest::newRow("LF, none at the end") << decl + "\n<a>\n</a>" << TOriginalFit::Exact;
    QTest::newRow("LF at the end") << decl + "\n<a/>\n" << TOriginalFit::TrailingBreak;
    // The copy drops only one break, so of two at the end the first stays in the copy and the file
    // is still just one break longer.
    QTest::newRow("two LF at the end") << decl + "\n<a/>\n\n" << TOriginalFit::TrailingBreak;
    QTest::newRow("one line, LF at the end") << decl + "<a/>\n" << TOriginalFit::TrailingBreak;
    QTest::newRow("CR LF, none at the end") << decl + "\r\n<a>\r\n</a>" << TOriginalFit::Exact;
    QTest::newRow("CR LF at the end") << decl + "\r\n<a/>\r\n" << TOriginalFit::TrailingBreak;
    QTest::newRow("CR LF twice at the end") << decl + "\r\n<a/>\r\n\r\n" << TOriginalFit::TrailingBreak;
    // A copy has a single kind of break, so a file mixing two cannot match it.
    QTest::newRow("LF and CR LF mixed") << decl + "\n<a>\r\n</a>" << TOriginalFit::Other;
    QTest::newRow("CR alone") << decl + "\r<a/>" << TOriginalFit::Other;
    QTest::newRow("CR alone at the end") << decl + "\n<a/>\r" << TOriginalFit::Other;
    QTest::newRow("LF CR") << decl + "\n\r<a/>" << TOriginalFit::Other;
    QTest::newRow("text before the declaration") << "\n" + decl + "\n<a/>" << TOriginalFit::Other;
    // The mark takes three bytes, so the declaration starts at 3 and the copy lacks those bytes,
    // just as it lacks the leading LF in the row above.
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + decl + "\n<a/>" << TOriginalFit::Other;
}

// The answer agrees with the copy the window writes: the file's bytes are the
// copy's, or the copy's and one line break.
void TestSharedRules::originalFit()
{
    QFETCH(QByteArray, file);
    QFETCH(TOriginalFit, fit);
    const qsizetype start = file.indexOf("<?xml");
    QCOMPARE(OriginalFit(file, start), fit);
    TXmlLines lines;
    lines.SetAcceptedText(file, start);
    const QByteArray copy = CopyBytes(lines);
    // The expected fit is itself checked against the copy. For the declaration followed by
    // "\n<a/>\n" the file has 44 bytes and the copy 43, the last LF being the difference.
    switch (fit) {
    case TOriginalFit::Exact:
        QCOMPARE(file, copy);
        break;
    case TOriginalFit::TrailingBreak:
        // The fit does not say which break was dropped, so both are accepted.
        QVERIFY(file == copy + "\n" || file == copy + "\r\n");
        break;
    case TOriginalFit::Other:
        QVERIFY(file != copy && file != copy + "\n" && file != copy + "\r\n");
        // Where the file's bytes cannot serve as the copy, the result is a null view. Leaving here
        // skips the comparison below, which holds for the other two fits only.
        QVERIFY(CopyBytesInPlace(file, start).isNull());
        return;
    }
    // Taken from the file's bytes, the copy is the same.
    QCOMPARE(CopyBytesInPlace(file, start), QByteArrayView(copy));
}

namespace {

// A line's number from /proc/self/status, -1 where there is none.
qint64 StatusNumber(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon is part of the match, so a longer key with the same beginning is not taken.
        // From "FDSize:\t256" the part after the colon is trimmed to "256".
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

// The table of handles grows to the room asked for, and no handle is left open.
void TestSharedRules::reserveHandles()
{
    if (StatusNumber("FDSize") < 0)
        QSKIP("The system shows no table of handles.");
    // Counted before the table grows and again afterwards with the same filter, so that a handle
    // left open would show as a difference.
    const qint64 open = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
    // The wish must exceed the present table, or growth could not be seen: a table of 256 gives
    // 4000, one of 4096 gives 4097.
    const qint64 wanted = qMax<qint64>(4000, StatusNumber("FDSize") + 1);
    // The limit has to be raised first, as the system refuses handle numbers at or above it.
    QVERIFY(RaiseOpenFileLimit() >= wanted);
    ReserveHandles(wanted);
    // At least, not exactly: the system may round the table up beyond the number asked for.
    QVERIFY2(StatusNumber("FDSize") >= wanted, QByteArray::number(StatusNumber("FDSize")));
    QCOMPARE(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(), open);
    ReserveHandles(10); // less than there is: nothing changes
    QVERIFY(StatusNumber("FDSize") >= wanted);
}

// Both texts are compared whole, with the path or folder set in exactly as given, its closing
// slash included.
void TestSharedRules::checkTexts()
{
    QCOMPARE(
        CheckNoteLine(QStringLiteral("/opt/d/XSD/a.xsd")), QStringLiteral("Validiere gegen XSD: /opt/d/XSD/a.xsd"));
    QCOMPARE(NoSchemaMessage(QStringLiteral("/opt/d/XSD/")),
        QStringLiteral("Es ist kein XML-Schema ausgewählt. Bitte installieren Sie die XML-Schemas im Verzeichnis "
                       "/opt/d/XSD/ und starten Sie das Programm erneut."));
}

// Many checks writing copies of the same second into one folder at once: each
// gets a name of its own, none is written over, none fails. Half of them
// start from counters of their own, as the checker's files do; the other half
// all start from the same counter and race for the same names.
void TestSharedRules::parallelCopiesGetOwnNames()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = QStringLiteral("20250302_090507.XMLRES");
    constexpr int threads = 8;
    constexpr int own = 150; // copies of a thread with counters of its own
    constexpr int racing = 20; // copies of a thread that races the others
    // Half of the threads race, so 4 times 20 copies need 80 different names from the same
    // starting counter; there must be at least that many counters.
    static_assert(racing * threads / 2 <= MaxTempCopyCounter);
    // One list per thread, made before any thread starts. Each thread appends only to its own, so
    // no lock is needed as long as the outer list is not resized meanwhile.
    QList<QList<TTempCopy>> written(threads);
    QList<QThread *> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread's number is captured by value because the loop goes on changing it. The rest
        // is captured by reference and must outlive the threads, which the waiting below ensures.
        workers.append(QThread::create([&, t] {
            const bool ownCounters = t % 2 == 0;
            for (int i = 0; i < (ownCounters ? own : racing); ++i) {
                // The even threads get ranges that do not overlap: thread 0 starts from 1 to 150,
                // thread 2 from 301 to 450, thread 6 from 901 to 1050, all well below the racers'
                // 5000.
                const int first = ownCounters ? t * own + i + 1 : 5000;
                // The content names thread and turn, such as "3:7", so that a copy written over by
                // another can be recognised later.
                written[t].append(
                    WriteTemporaryCopy(dir.path(), name, QByteArray::number(t) + ':' + QByteArray::number(i), first));
            }
        }));
    }
    // Started only after all are created, to let them overlap as much as possible.
    for (QThread *worker : workers)
        worker->start();
    for (QThread *worker : workers) {
        // The results may be read only once their thread has ended. The comparisons are therefore
        // all made afterwards, in the test's own thread.
        worker->wait();
        delete worker;
    }
    QSet<QString> names;
    for (int t = 0; t < threads; ++t) {
        for (qsizetype i = 0; i < written.at(t).size(); ++i) {
            const TTempCopy &copy = written.at(t).at(i);
            // A thread's results lie in the order it wrote them, so index i also gives the content
            // expected in the file.
            QVERIFY2(copy.Ok, qPrintable(copy.Error));
            QVERIFY2(!names.contains(copy.Path), qPrintable(copy.Path));
            names.insert(copy.Path);
            QFile file(copy.Path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray::number(t) + ':' + QByteArray::number(i));
        }
    }
    // Four threads of each kind give 4 * (150 + 20) = 680 distinct names. The folder must then
    // hold exactly as many entries, so no working file stays behind.
    QCOMPARE(names.size(), threads / 2 * (own + racing));
    QCOMPARE(Leftovers(dir.path()), names.size());
}

void TestSharedRules::readRegularFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The length is given because the content has a zero byte in the middle; taken as a C string
    // it would end after "abc".
    file.write("abc\0def", 7);
    file.close();
    QByteArray bytes;
    QString message;
    QVERIFY(ReadRegularFile(path, bytes, &message));
    QCOMPARE(bytes, QByteArray("abc\0def", 7));

    // The array is filled again: a shorter file leaves nothing of the longer
    // one, and an array shared with another is never written through.
    const QString shorter = dir.filePath(QStringLiteral("b.xml"));
    QFile second(shorter);
    QVERIFY(second.open(QIODevice::WriteOnly));
    second.write("xy");
    second.close();
    // Shrinking from 4096 to 10 gives an array that still holds old content and usually far more
    // room than its size shows. The result must nevertheless be exactly the two bytes of the file.
    QByteArray large(4096, 'L');
    large.resize(10);
    QVERIFY(ReadRegularFile(shorter, large, &message));
    QCOMPARE(large, QByteArray("xy"));
    // This copy shares its bytes with the array until one of them is changed, so the next read
    // must not write into the common storage.
    const QByteArray shared = large;
    QVERIFY(ReadRegularFile(path, large, &message));
    QCOMPARE(large, QByteArray("abc\0def", 7));
    QCOMPARE(shared, QByteArray("xy"));

    // The message starts with the path, and the reason follows it; only the fixed beginning is
    // compared, as the reason's wording is not this test's concern.
    QVERIFY(!ReadRegularFile(dir.filePath(QStringLiteral("none.xml")), bytes, &message));
    QVERIFY2(message.startsWith(QStringLiteral("Datei %1 kann nicht geöffnet werden. ").arg(dir.filePath("none.xml"))),
        qPrintable(message));
    QVERIFY(!ReadRegularFile(dir.path(), bytes, &message));
    const QString fifo = dir.filePath(QStringLiteral("pipe.xml"));
    // Opening a pipe for reading normally blocks until somebody writes. Nobody does here, so the
    // read must refuse it without waiting.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!ReadRegularFile(fifo, bytes, &message));
    QVERIFY(message.endsWith(NotARegularFileText()));
}

// Runs the class with a core application only, so no display is needed. The moc file must be
// included after the class because the class is declared in a source file.
QTEST_GUILESS_MAIN(TestSharedRules)
#include "tst_sharedrules.moc"
