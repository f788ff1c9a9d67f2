/*
 * Checks how the schema files of a folder become catalogue entries, from the bytes of one file up
 * to a scan of a thousand. The lower tests hand bytes straight to the entry extraction and to the
 * comparison of documentation texts. The folder tests build a temporary XSD/ folder from short
 * "name=documentation" strings, scan it with ListFolderNames and compare the catalogue's lists,
 * its selection and its error text. The lists run in parallel: one index gives a schema's file
 * name, entry, root and set. The last test reads one schema by name and holds the result against
 * the full scan.
 */
#include "folderlisting.h"
#include "schemacatalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the shape the extraction accepts: a bare xs:documentation tag, followed later by an
// xs:element with one blank before its name. Both arguments go in unescaped, so a "<" or "&" in
// them would become markup.
QByteArray Schema(const QByteArray &element, const QByteArray &documentation)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
           "  <xs:annotation>\n    <xs:documentation>"
        + documentation
        + "</xs:documentation>\n  </xs:annotation>\n"
          "  <xs:element name=\""
        + element + "\" type=\"xs:string\"/>\n</xs:schema>\n";
}

// The file is closed when the function returns, so a scan that follows sees all the bytes. A
// failed QVERIFY leaves only this helper: the failure is recorded, but the calling test runs on.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// QtTest calls the private slots by name and runs each test once for every row of the slot with
// the same name plus "_data". A new test must be declared here as a slot, or it is never run.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void nearestNames();
    void extract_data();
    void extract();
    void greater_data();
    void greater();
    void scan_data();
    void scan();
    void unreadableFileEndsScan();
    void onlyRegularFilesAreRead();
    void thousandSchemas();
    void namedSchema_data();
    void namedSchema();
};

void TestCatalogue::extract_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("entry"); // empty: skipped
    QTest::newRow("plain") << Schema("Befund", "Laborbefund") << QByteArray("Befund - Laborbefund");
    // The bare LF of the file comes out as CR LF, while the five blanks that indent the second
    // line stay.
    QTest::newRow("two lines keep CR LF and blanks")
        << Schema("B", "erste\n     zweite") << QByteArray("B - erste\r\n     zweite");
    // Nothing is trimmed: the separator " - " and the text's own leading blank give two blanks
    // after the dash, and the trailing blank stays too.
    QTest::newRow("blanks inside kept") << Schema("B", " doc ") << QByteArray("B -  doc ");
    QTest::newRow("documentation with attribute skipped") << QByteArray(
        "<xs:annotation><xs:documentation xml:lang=\"de\">x</xs:documentation></xs:annotation>"
        "<xs:element name=\"a\"/>") << QByteArray();
    QTest::newRow("no annotation") << QByteArray("<xs:element name=\"a\"/>") << QByteArray();
    QTest::newRow("no element name") << QByteArray(
        "<xs:annotation><xs:documentation>x</xs:documentation></xs:annotation><xs:element ref=\"a\"/>")
                                     << QByteArray();
    // The prefix is part of what is searched for: the same structure under xsd: gives no entry.
    QTest::newRow("other prefix") << QByteArray("<xsd:annotation><xsd:documentation>x</xsd:documentation>"
                                                "</xsd:annotation><xsd:element name=\"a\"/>")
                                  << QByteArray();
    // Two blanks before the attribute are still accepted; the next row shows that three are not.
    QTest::newRow("tags in any case, two blanks") << QByteArray(
        "<XS:ANNOTATION><xs:documentation>d</xs:documentation></XS:Annotation>"
        "<XS:Element  NAME=\"n\"/>") << QByteArray("n - d");
    QTest::newRow("three blanks before name") << QByteArray("<xs:annotation><xs:documentation>d</xs:documentation>"
                                                            "</xs:annotation><xs:element   name=\"n\"/>")
                                              << QByteArray();
    // The empty first element supplies no text, so the entry takes "b" from the second one. The
    // row after this has no second element and therefore gives no entry.
    QTest::newRow("empty documentation runs on to the next end tag")
        << QByteArray("<xs:annotation><xs:documentation></xs:documentation>"
                      "<xs:documentation>b</xs:documentation></xs:annotation><xs:element name=\"n\"/>")
        << QByteArray("n - b");
    QTest::newRow("empty documentation, nothing after") << QByteArray("<xs:annotation><xs:documentation>"
                                                                      "</xs:documentation></xs:annotation>"
                                                                      "<xs:element name=\"n\"/>")
                                                        << QByteArray();
    // The length 8 has to be given, because a QByteArray made from a plain literal would end at
    // the first NUL. A complete schema follows those bytes and still gives no entry, so nothing
    // behind the NUL is looked at.
    QTest::newRow("utf-16 ends at first NUL") << QByteArray("<\0x\0s\0:\0", 8) + Schema("a", "b") << QByteArray();
    QTest::newRow("utf-8 kept as bytes") << Schema("Prüfung", "Übersicht") << QByteArray("Prüfung - Übersicht");
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("not xml") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << QByteArray();
}

void TestCatalogue::extract()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, entry);
    const auto result = ExtractSchemaEntry(bytes);
    // A missing result is turned into an empty array, which is how a row with an empty entry
    // expresses "skipped".
    QCOMPARE(result ? result->Text() : QByteArray(), entry);
}

void TestCatalogue::greater_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("aGreater");
    // Plain byte values decide: "a" is 0x61 and "Z" is 0x5A, so no alphabetical order is applied.
    QTest::newRow("lower case beats upper case") << QByteArray("alpha") << QByteArray("Zulu") << true;
    // Digits are not read as numbers. The texts first differ at "9" (0x39) against "1" (0x31), and
    // that settles it.
    QTest::newRow("9 beats 10") << QByteArray("Version 9") << QByteArray("Version 10") << true;
    QTest::newRow("prefix is smaller") << QByteArray("Labor") << QByteArray("Laborbefund") << false;
    // The comparison has to be strict: a scan that replaces its choice only for a greater text
    // then keeps the first of several equals.
    QTest::newRow("equal is not greater") << QByteArray("x") << QByteArray("x") << false;
    // 0xC3 is 195 and "z" is 122. Compared as signed characters, 0xC3 would be -61 and the result
    // would turn round.
    QTest::newRow("bytes unsigned") << QByteArray("\xc3\x9c") << QByteArray("z") << true;
    QTest::newRow("anything beats empty") << QByteArray("a") << QByteArray() << true;
}

void TestCatalogue::greater()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, aGreater);
    QCOMPARE(DocumentationGreater(a, b), aGreater);
}

void TestCatalogue::scan_data()
{
    // Files as name=documentation ("!" for a file that is not a schema); the
    // expected entries in order and the selected one.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expectedFiles");
    QTest::addColumn<int>("selected");
    QTest::newRow("greatest documentation selected")
        << QStringList { "a.xsd=beta", "b.xsd=gamma", "c.xsd=alpha" } << QStringList { "a.xsd", "b.xsd", "c.xsd" } << 1;
    QTest::newRow("first of equals keeps it")
        << QStringList { "a.xsd=same", "b.xsd=same", "c.xsd=less" } << QStringList { "a.xsd", "b.xsd", "c.xsd" } << 0;
    // In byte order "B.XSD" would come before "a.Xsd". The selected index counts in the sorted
    // list, where c.xsd with the greatest text "z" is at 2.
    QTest::newRow("sorted ignoring case, any extension case")
        << QStringList { "B.XSD=x", "a.Xsd=y", "c.xsd=z" } << QStringList { "a.Xsd", "B.XSD", "c.xsd" } << 2;
    QTest::newRow("hidden file counts, other extensions do not")
        << QStringList { ".hidden.xsd=h", "note.txt=t", "x.xsd.bak=b", "y.xsdx=c" } << QStringList { ".hidden.xsd" }
        << 0;
    // The index counts only files that gave an entry: b.xsd is at 0 although a.xsd sorts before
    // it.
    QTest::newRow("non-schemas skipped") << QStringList { "a.xsd=!", "b.xsd=doc", "empty.xsd=!" }
                                         << QStringList { "b.xsd" } << 0;
    // With no entries the selection is -1, and scan() also requires that this is not reported as
    // an error.
    QTest::newRow("empty directory") << QStringList {} << QStringList {} << -1;
    QTest::newRow("subdirectory named like a schema") << QStringList { "dir.xsd/" } << QStringList {} << -1;
}

void TestCatalogue::scan()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, expectedFiles);
    QFETCH(int, selected);
    QTemporaryDir dir;
    const QString xsd = dir.path() + QStringLiteral("/XSD/");
    QVERIFY(QDir().mkpath(xsd));
    for (const QString &entry : files) {
        // A trailing "/" asks for a folder instead of a file.
        if (entry.endsWith('/')) {
            QVERIFY(QDir().mkpath(xsd + entry));
            continue;
        }
        const QString name = entry.section('=', 0, 0);
        // Takes everything after the first "=", so a documentation text may itself contain that
        // character.
        const QString doc = entry.section('=', 1);
        Write(xsd + name, doc == QStringLiteral("!") ? QByteArray("not a schema") : Schema("e", doc.toUtf8()));
    }
    const TSchemaCatalogue catalogue = ScanSchemaDirectory(xsd, ListFolderNames);
    QCOMPARE(catalogue.Files, expectedFiles);
    QCOMPARE(catalogue.Entries.size(), expectedFiles.size());
    QCOMPARE(catalogue.Selected, selected);
    QVERIFY(catalogue.Error.isEmpty());
}

void TestCatalogue::unreadableFileEndsScan()
{
    QTemporaryDir dir;
    const QString xsd = dir.path() + QStringLiteral("/XSD/");
    QVERIFY(QDir().mkpath(xsd));
    Write(xsd + "a.xsd", Schema("a", "erste"));
    // A link to a regular file that no one can read from its start, not even an administrator.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), xsd + "b.xsd"));
    // This file is readable but sorts behind the broken one. It shows whether the scan stops at
    // the failure or merely steps over it.
    Write(xsd + "c.xsd", Schema("c", "dritte"));
    const TSchemaCatalogue catalogue = ScanSchemaDirectory(xsd, ListFolderNames);
    // What was read before the failure stays in the catalogue next to the error text.
    QCOMPARE(catalogue.Files, QStringList { "a.xsd" });
    QVERIFY(catalogue.Error.startsWith(QStringLiteral("Datei ")));
    QVERIFY(catalogue.Error.contains(QStringLiteral("b.xsd kann nicht geöffnet werden.")));
}

void TestCatalogue::onlyRegularFilesAreRead()
{
    QTemporaryDir dir;
    const QString xsd = dir.path() + QStringLiteral("/XSD/");
    QVERIFY(QDir().mkpath(xsd));
    Write(xsd + "a.xsd", Schema("a", "erste"));
    Write(dir.path() + "/elsewhere.xsd", Schema("c", "verlinkt"));
    QVERIFY(QFile::link(dir.path() + "/elsewhere.xsd", xsd + "c.xsd"));
    QVERIFY(QFile::link(xsd + "nowhere", xsd + "d.xsd")); // leads nowhere
    // Reading this device never reaches an end, so a scan that opened it like a file would not
    // come back.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), xsd + "e.xsd")); // a device
    const QByteArray pipe = QFile::encodeName(xsd + "b.xsd");
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);

    // A pipe blocks whoever opens it to read until someone opens it to write:
    // this writer comes through only if the scan opened the pipe.
    std::atomic<bool> pipeOpened = false;
    // The thread uses pipe and pipeOpened by reference and must be joined before the function is
    // left. A failing QVERIFY returns at once, and destroying a joinable std::thread ends the
    // program, so the checks wait until after the join.
    std::thread writer([&] {
        const int fd = ::open(pipe.constData(), O_WRONLY);
        pipeOpened = true;
        if (fd >= 0)
            ::close(fd);
    });
    const TSchemaCatalogue catalogue = ScanSchemaDirectory(xsd, ListFolderNames);
    // The flag is copied before the next step, because opening the pipe to read lets the writer
    // through and sets it in any case.
    const bool openedByScan = pipeOpened;
    // Release the writer when the scan left the pipe alone.
    const int reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK);
    // The read end opens without waiting and stays open until the join, so a writer that reaches
    // its open late still finds a reader.
    writer.join();
    if (reader >= 0)
        ::close(reader);

    QVERIFY(!openedByScan);
    // A link to a regular file is followed. The pipe, the device and the dangling link are left
    // out without an error, unlike a regular file that cannot be read.
    QCOMPARE(catalogue.Files, (QStringList { "a.xsd", "c.xsd" }));
    QVERIFY(catalogue.Error.isEmpty());
}

void TestCatalogue::thousandSchemas()
{
    QTemporaryDir dir;
    const QString xsd = dir.path() + QStringLiteral("/XSD/");
    QVERIFY(QDir().mkpath(xsd));
    // The names are padded to four digits, s0000 to s0999, so their sorted order is the order of
    // i. The numbers in the documentation are not padded.
    for (int i = 0; i < 1000; ++i)
        Write(xsd + QStringLiteral("s%1.xsd").arg(i, 4, 10, QLatin1Char('0')),
            Schema("e", QByteArray("Schema ") + QByteArray::number(i)));
    const TSchemaCatalogue catalogue = ScanSchemaDirectory(xsd, ListFolderNames);
    QCOMPARE(catalogue.Files.size(), 1000);
    QCOMPARE(catalogue.Files.first(), QStringLiteral("s0000.xsd"));
    // "Schema 999" is the greatest text in byte order.
    QCOMPARE(catalogue.Entries.at(catalogue.Selected), QByteArray("e - Schema 999"));
}

// No application object is created, so the tests here cannot depend on one or on its event loop.
QTEST_APPLESS_MAIN(TestCatalogue)
// A mistyped -s name: the entries a user most likely meant, nearest first.
void TestCatalogue::nearestNames()
{
    const QStringList files { QStringLiteral("Laborbefund.xsd"), QStringLiteral("Probenbegleitschein.xsd"),
        QStringLiteral("Ringversuch.xsd"), QStringLiteral("UBL-2.5/xsdrt/maindoc/UBL-Invoice-2.5.xsd"),
        QStringLiteral("UBL-2.5/xsdrt/maindoc/UBL-Order-2.5.xsd") };
    // The name lacks an "e" and differs in letter case, yet the intended file comes first.
    QCOMPARE(NearestSchemaNames(files, QStringLiteral("laborbfund.XSD"), 1), QStringList { files.at(0) });
    // The file name alone counts as much as the whole path in the set.
    QCOMPARE(
        NearestSchemaNames(files, QStringLiteral("UBL-Invoce-2.5.xsd"), 2), (QStringList { files.at(3), files.at(4) }));
    // A limit above the number of files gives all five, even for a name that resembles none:
    // distance only orders the names and excludes none.
    QCOMPARE(NearestSchemaNames(files, QStringLiteral("x"), 10).size(), files.size());
    QVERIFY(NearestSchemaNames({}, QStringLiteral("x")).isEmpty());
}

void TestCatalogue::namedSchema_data()
{
    // "name=documentation" a schema, "name=!" a file that is none, "name=@" a file no one can read;
    // a name with "/" lies in a set.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // empty: not there, or not readable
    const QStringList plain { "a.xsd=erste", "B.xsd=zweite", "c.xsd=dritte" };
    // The result carries the spelling on disk, not the one asked for.
    QTest::newRow("letter case ignored") << plain << "b.XSD"
                                         << "B.xsd";
    QTest::newRow("not catalogued") << plain << "d.xsd"
                                    << "";
    QTest::newRow("set path is no file name") << plain << "set/b.xsd"
                                              << "";
    // A full scan would end at a.xsd with an error. The lookup succeeds because only files whose
    // name matches are read.
    QTest::newRow("others unreadable, never read") << QStringList { "a.xsd=@", "b.xsd=zweite", "c.xsd=@" } << "b.xsd"
                                                   << "b.xsd";
    QTest::newRow("the named one unreadable") << QStringList { "a.xsd=erste", "b.xsd=@" } << "b.xsd"
                                              << "";
    // Both names match when case is ignored. The first is no schema, so the search goes on to the
    // second. The row needs a file system that tells the two names apart.
    QTest::newRow("first of the same name that is a schema") << QStringList { "A.xsd=!", "a.xsd=kleine" } << "a.xsd"
                                                             << "a.xsd";
    QTest::newRow("in a set") << QStringList { "a.xsd=erste", "Satz/haupt.xsd=satz", "Zweiter/x.xsd=@" }
                              << "satz/HAUPT.xsd"
                              << "Satz/haupt.xsd";
    // A lookup needs the path within the set, whereas the suggestions for mistyped names also go
    // by the file name alone.
    QTest::newRow("a set's file without its set") << QStringList { "a.xsd=erste", "Satz/haupt.xsd=satz" } << "haupt.xsd"
                                                  << "";
}

// The named schema read alone is what the whole scan finds under that name.
void TestCatalogue::namedSchema()
{
    QFETCH(QStringList, files);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString xsd = dir.path() + QStringLiteral("/XSD/");
    QVERIFY(QDir().mkpath(xsd));
    for (const QString &entry : files) {
        const QString file = entry.section('=', 0, 0);
        const QString doc = entry.section('=', 1);
        // Creates the set's folder for names with "/", since neither the link nor Write makes
        // missing folders.
        QVERIFY(QDir().mkpath(QFileInfo(xsd + file).path()));
        if (doc == QStringLiteral("@"))
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), xsd + file));
        else
            Write(xsd + file, doc == QStringLiteral("!") ? QByteArray("not a schema") : Schema("e", doc.toUtf8()));
    }
    const TSchemaCatalogue named = ScanNamedSchema(xsd, name, ListFolderNames);
    // An absent and an unreadable schema look the same here: no files are listed. The comparison
    // with the full scan is left out.
    if (expected.isEmpty()) {
        QVERIFY(named.Files.isEmpty());
        return;
    }
    QCOMPARE(named.Files, QStringList { expected });
    QCOMPARE(named.Entries.size(), 1);
    QCOMPARE(named.Roots.size(), 1);
    QCOMPARE(named.Sets.size(), 1);
    // The same entry as in the whole catalogue, where that can be read.
    const TSchemaCatalogue whole = ScanSchemaDirectory(xsd, ListFolderNames);
    const int index = SchemaIndex(whole.Files, name);
    // A file marked "@" can end the full scan before it reaches the named schema, so the two are
    // compared only when that scan reports no error.
    if (whole.Error.isEmpty()) {
        QVERIFY(index >= 0);
        QCOMPARE(whole.Files.at(index), expected);
        QCOMPARE(whole.Entries.at(index), named.Entries.first());
        QCOMPARE(whole.Roots.at(index), named.Roots.first());
        QCOMPARE(whole.Sets.at(index), named.Sets.first());
    }
}

#include "tst_catalogue.moc"
