/*
 * Checks the way from schema files in a folder XSD to the schema picked for a document.
 * ReadSchemaFacts reads a single file, ScanSchemaSets turns the subfolders into entries, and
 * ScanSchemaDirectory joins these with the files directly in XSD. ReadRootElement finds a
 * document's root, which RootCandidates and ChooseSchemaByRoot look up among the roots of the
 * entries; FindNamedEntry looks up what a user typed instead. The scanning tests write their files
 * into a temporary folder, while the lookups by root run on lists held in memory, where an index
 * stands for a schema.
 */
#include "filenames.h"
#include "folderlisting.h"
#include "schemacatalogue.h"
#include "schemasets.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the missing folders first, so a test can name a deep path at once. The function has to
// return void, because QVERIFY leaves it with a plain return on failure. The QFile closes when it
// goes out of scope, so the bytes are written out before the caller starts a scan.
void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Put in front of most of the XML written here. It declares UTF-8, so a document in another
// encoding has to bring its own declaration, as the Latin-1 row does.
const QByteArray Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

} // namespace

// Qt Test finds the tests by their slot names: a slot with the suffix _data fills the table for
// the slot without it, so the two have to be renamed together.
class TestSchemaSets : public QObject
{
    Q_OBJECT

private slots:
    void facts_data();
    void facts();
    void entryPoints();
    void offered_data();
    void offered();
    void badSets();
    void catalogueKeepsItsRules();
    void namesNotUtf8_data();
    void namesNotUtf8();
    void rootElement_data();
    void rootElement();
    void candidates_data();
    void candidates();
    void includedCandidates_data();
    void includedCandidates();
    void includedNearest();
    void choice_data();
    void choice();
    void namedEntry_data();
    void namedEntry();
};

// A schema read as XML, whatever prefix or namespace form its publisher uses.
void TestSchemaSets::facts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("ns");
    QTest::addColumn<QStringList>("elements");
    QTest::addColumn<QStringList>("locations");
    QTest::addColumn<QString>("documentation");
    QTest::addColumn<bool>("isSchema");

    // Three rules in one row: only global elements count, so "Inner" within the complexType is
    // missing from the list; the elements keep their order in the file; of the documentation only
    // the first line with text is taken, trimmed, so "second line" is dropped.
    QTest::newRow("prefix xsd:, documentation with xml:lang")
        << Head
            + "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:a\">\n"
              "<xsd:annotation><xsd:documentation xml:lang=\"en\">\n  Invoice schema\n second line"
              "</xsd:documentation></xsd:annotation>\n"
              "<xsd:include schemaLocation=\"common/types.xsd\"/>\n"
              "<xsd:element name=\"Invoice\" type=\"xsd:string\"/>\n"
              "<xsd:complexType name=\"T\"><xsd:sequence><xsd:element name=\"Inner\"/></xsd:sequence>"
              "</xsd:complexType>\n"
              "<xsd:element name=\"CreditNote\"/>\n</xsd:schema>\n"
        << "urn:a" << QStringList { "Invoice", "CreditNote" } << QStringList { "common/types.xsd" } << "Invoice schema"
        << true;
    // Without a targetNamespace the namespace is empty, and the "urn:b" of the import must not be
    // taken for it. The location of an import is listed just like that of an include, as it was
    // written.
    QTest::newRow("default namespace, import of a second namespace")
        << Head
            + "<schema xmlns=\"http://www.w3.org/2001/XMLSchema\">\n"
              "<import namespace=\"urn:b\" schemaLocation=\"../b/b.xsd\"/>\n"
              "<element name=\"Befund\"/>\n</schema>\n"
        << QString() << QStringList { "Befund" } << QStringList { "../b/b.xsd" } << QString() << true;
    // The literal is split after \xfc on purpose: a hex escape takes in every hex digit that
    // follows, so the "f" of "fung" would become part of it. The single byte is the ü of
    // ISO-8859-1 and has to arrive as that letter.
    QTest::newRow("Latin-1 as declared") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:annotation><xs:documentation>"
        "Pr\xfc"
        "fung</xs:documentation></xs:annotation><xs:element name=\"a\"/></xs:schema>")
                                         << QString() << QStringList { "a" } << QStringList()
                                         << QStringLiteral("Prüfung") << true;
    // Well-formed XML with another root is refused just as the text of the next row is: no facts,
    // but an error.
    QTest::newRow("not a schema") << Head + "<Invoice/>" << QString() << QStringList() << QStringList() << QString()
                                  << false;
    QTest::newRow("not XML") << QByteArray("kein XML <<") << QString() << QStringList() << QStringList() << QString()
                             << false;
}

void TestSchemaSets::facts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, ns);
    QFETCH(QStringList, elements);
    QFETCH(QStringList, locations);
    QFETCH(QString, documentation);
    QFETCH(bool, isSchema);
    const TSchemaFacts facts = ReadSchemaFacts(bytes);
    QCOMPARE(facts.IsSchema, isSchema);
    // Error and IsSchema go together: a schema has no error, and whatever is no schema has to give
    // one.
    QCOMPARE(facts.Error.isEmpty(), isSchema);
    QCOMPARE(facts.TargetNamespace, ns);
    QCOMPARE(facts.Elements, elements);
    QCOMPARE(facts.Locations, locations);
    QCOMPARE(facts.Documentation, documentation);
}

// A set offers every schema that declares a global element, those that others
// import included; files with types only stay out.
void TestSchemaSets::entryPoints()
{
    // The folder and all that is in it are deleted when the object goes out of scope, so it has to
    // outlive the scan.
    QTemporaryDir dir;
    // The slash at the end matters, because the relative paths below are simply appended.
    const QString xsd = dir.path() + QStringLiteral("/XSD/");
    // Ends within the start tag, so that each file can add its own targetNamespace and the closing
    // bracket.
    const QByteArray open = Head + "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" ";
    Write(xsd + "Rechnung/maindoc/Invoice.xsd",
        open
            + "targetNamespace=\"urn:inv\"><xsd:annotation><xsd:documentation xml:lang=\"de\">Rechnung nach Norm"
              "</xsd:documentation></xsd:annotation>"
              "<xsd:import namespace=\"urn:common\" schemaLocation=\"../common/Common.xsd\"/>"
              "<xsd:element name=\"Invoice\"/></xsd:schema>");
    Write(xsd + "Rechnung/maindoc/CreditNote.xsd",
        open
            + "targetNamespace=\"urn:cn\"><xsd:import namespace=\"urn:common\" "
              "schemaLocation=\"../common/Common.xsd\"/>"
              "<xsd:element name=\"CreditNote\"/></xsd:schema>");
    // Declares elements and is imported: still an entry point for them.
    Write(xsd + "Rechnung/common/Common.xsd",
        open
            + "targetNamespace=\"urn:common\"><xsd:include schemaLocation=\"Codes.xsd\"/>"
              "<xsd:element name=\"Party\"/><xsd:element name=\"Amount\"/></xsd:schema>");
    // Types only: never offered.
    Write(xsd + "Rechnung/common/Codes.xsd",
        open
            + "targetNamespace=\"urn:common\"><xsd:simpleType name=\"Code\"><xsd:restriction base=\"xsd:token\"/>"
              "</xsd:simpleType></xsd:schema>");
    // Four elements, one more than the text of an entry names. The set comes last in writing but
    // first in the result.
    Write(xsd + "Labor/befund.xsd",
        Head
            + "<schema xmlns=\"http://www.w3.org/2001/XMLSchema\"><element name=\"A\"/><element name=\"B\"/>"
              "<element name=\"C\"/><element name=\"D\"/></schema>");

    // The scan gets the function that lists a folder as an argument; the tests here pass
    // ListFolderNames each time.
    const TSetScan scan = ScanSchemaSets(xsd, ListFolderNames);
    // Codes.xsd is left out without a note, since its set has other schemas to offer. Only a set
    // left with nothing gets one, as badSets shows.
    QCOMPARE(scan.Notes, QStringList());
    // Five files were written; Codes.xsd is the one without an entry.
    QCOMPARE(scan.Entries.size(), 4);
    // The indexes below rest on the order of the entries: Labor before Rechnung, then common
    // before maindoc, whatever the order of writing.
    QCOMPARE(scan.Entries.at(0).File, QStringLiteral("Labor/befund.xsd"));
    QCOMPARE(scan.Entries.at(0).Label, QStringLiteral("Labor: befund.xsd"));
    // The text stops after three names and an ellipsis, while Roots keeps all four, so that D can
    // still be found by its root element. With no documentation the third part is missing.
    QCOMPARE(scan.Entries.at(0).Text, QStringLiteral("Labor: befund.xsd – A, B, C, …"));
    QCOMPARE(scan.Entries.at(0).Roots, (QStringList { "A", "B", "C", "D" }));
    QCOMPARE(scan.Entries.at(1).File, QStringLiteral("Rechnung/common/Common.xsd"));
    // A key is the namespace in braces followed by the name. The order is that of the file, Party
    // before Amount, not the alphabet's.
    QCOMPARE(scan.Entries.at(1).Roots, (QStringList { "{urn:common}Party", "{urn:common}Amount" }));
    QCOMPARE(scan.Entries.at(2).File, QStringLiteral("Rechnung/maindoc/CreditNote.xsd"));
    QCOMPARE(scan.Entries.at(3).File, QStringLiteral("Rechnung/maindoc/Invoice.xsd"));
    QCOMPARE(scan.Entries.at(3).Set, QStringLiteral("Rechnung"));
    // What it imports is another schema's: the entry keeps its own elements.
    QCOMPARE(scan.Entries.at(3).Roots, QStringList { "{urn:inv}Invoice" });
    // All three parts: label, element names without their namespace, documentation.
    QCOMPARE(scan.Entries.at(3).Text, QStringLiteral("Rechnung: Invoice.xsd – Invoice – Rechnung nach Norm"));
}

// Which schemas of a set are offered, under which label, for which root
// elements: "path=content" writes a schema of the content's elements
// ("E1 E2"), includes ("+file") and target namespace ("ns:urn").
void TestSchemaSets::offered_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected"); // "file|label|own roots + roots through includes"

    // Being included does not hide pha.xsd: its elements App and Apps are not declared by the
    // including schema itself. That one lists them after the plus sign, apart from its own.
    QTest::newRow("an entry point included by another")
        << QStringList { "S/metadata/pha/pha.xsd=App Apps",
               "S/metadata/requesttoken/requesttoken.xsd=+../pha/pha.xsd RequestToken" }
        << QStringList { "S/metadata/pha/pha.xsd|S: pha.xsd|App Apps",
               "S/metadata/requesttoken/requesttoken.xsd|S: requesttoken.xsd|RequestToken + App Apps" };
    // By the rules of XML Schema an included file without a targetNamespace takes on that of its
    // includer. So the same T is {urn:m}T for main.xsd and plain T for teil.xsd taken alone.
    QTest::newRow("a part without a namespace takes its includer's")
        << QStringList { "S/main.xsd=ns:urn:m +teile/teil.xsd M", "S/teile/teil.xsd=T" }
        << QStringList { "S/main.xsd|S: main.xsd|{urn:m}M + {urn:m}T", "S/teile/teil.xsd|S: teil.xsd|T" };
    // alt.xsd has only A, which main.xsd declares itself, so the part would add nothing and gets
    // no entry. A is not repeated among the roots through includes either.
    QTest::newRow("a part whose elements its includer declares anyway")
        << QStringList { "S/main.xsd=+alt.xsd A B", "S/alt.xsd=A" } << QStringList { "S/main.xsd|S: main.xsd|A B" };
    // a.xsd goes, because b.xsd declares its A too; b.xsd stays, because nobody else declares B.
    // For main.xsd, A is reached through both parts but listed once.
    QTest::newRow("a part whose elements another part brings") << QStringList { "S/main.xsd=+a.xsd +b.xsd M",
        "S/a.xsd=A", "S/b.xsd=A B" } << QStringList { "S/b.xsd|S: b.xsd|A B", "S/main.xsd|S: main.xsd|M + A B" };
    // Nothing after the equals sign means no elements. The part is neither offered nor does it
    // give main.xsd any further root.
    QTest::newRow("types only") << QStringList { "S/main.xsd=+typen.xsd M", "S/typen.xsd=" }
                                << QStringList { "S/main.xsd|S: main.xsd|M" };
    // The scan has to end although each file leads to the other. Neither file gets its own element
    // back through the circle: a.xsd has A and, through b.xsd, only B.
    QTest::newRow("includes in a circle") << QStringList { "S/a.xsd=+b.xsd A", "S/b.xsd=+a.xsd B" }
                                          << QStringList { "S/a.xsd|S: a.xsd|A + B", "S/b.xsd|S: b.xsd|B + A" };
    // The same root twice is no reason to drop one of them, because neither file includes the
    // other.
    QTest::newRow("two schemas of one set declare one root")
        << QStringList { "S/doc-metadata/metadata.xsd=Document", "S/hospital/hospital.xsd=Document" }
        << QStringList { "S/doc-metadata/metadata.xsd|S: metadata.xsd|Document",
               "S/hospital/hospital.xsd|S: hospital.xsd|Document" };
    // The name "schema.xsd" occurs three times in H, letter case ignored, so each of the three
    // labels carries the path within the set. pha.xsd is unique there and stays short.
    // K/schema.xsd stays short too, as names are only compared within a set, and eigen.xsd does
    // not show its folder.
    QTest::newRow("file names repeated in a set and across sets")
        << QStringList { "H/core/demographics/schema.xsd=Demographics", "H/core/sdmx/schema.xsd=Models",
               "H/metadata/sdmx/Schema.XSD=Models", "H/pha.xsd=App", "K/schema.xsd=K", "K/sub/eigen.xsd=E" }
        << QStringList { "H/core/demographics/schema.xsd|H: core/demographics/schema.xsd|Demographics",
               "H/core/sdmx/schema.xsd|H: core/sdmx/schema.xsd|Models",
               "H/metadata/sdmx/Schema.XSD|H: metadata/sdmx/Schema.XSD|Models", "H/pha.xsd|H: pha.xsd|App",
               "K/schema.xsd|K: schema.xsd|K", "K/sub/eigen.xsd|K: eigen.xsd|E" };
}

void TestSchemaSets::offered()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString xsd = dir.path() + QStringLiteral("/XSD/");
    for (const QString &file : files) {
        QByteArray body;
        QByteArray ns;
        // Everything after the first equals sign is split into words. "S/main.xsd=ns:urn:m
        // +teile/teil.xsd M" gives a targetNamespace of urn:m, one include and one element M;
        // includes and elements are written in the order of the words. Without "ns:" the attribute
        // is left out altogether.
        for (const QString &word : file.section(u'=', 1).split(u' ', Qt::SkipEmptyParts)) {
            if (word.startsWith(u'+'))
                body += "<include schemaLocation=\"" + word.mid(1).toUtf8() + "\"/>";
            else if (word.startsWith(QStringLiteral("ns:")))
                ns = " targetNamespace=\"" + word.mid(3).toUtf8() + '"';
            else
                body += "<element name=\"" + word.toUtf8() + "\"/>";
        }
        // Each file gets the type T, so that one without elements, such as "S/typen.xsd=", is a
        // schema with types only and not an empty one.
        Write(xsd + file.section(u'=', 0, 0),
            Head + "<schema xmlns=\"http://www.w3.org/2001/XMLSchema\"" + ns + "><simpleType name=\"T\">"
                + "<restriction base=\"string\"/></simpleType>" + body + "</schema>");
    }
    const TSetScan scan = ScanSchemaSets(xsd, ListFolderNames);
    QCOMPARE(scan.Notes, QStringList());
    QStringList offered;
    for (const TSetEntry &entry : scan.Entries) {
        // Builds the form used in the table, for instance "S/a.xsd|S: a.xsd|A + B". The plus sign
        // appears only if there are roots through includes, so a row without it also checks that
        // there are none.
        offered.append(entry.File + u'|' + entry.Label + u'|' + entry.Roots.join(u' ')
            + (entry.IncludedRoots.isEmpty() ? QString() : QStringLiteral(" + ") + entry.IncludedRoots.join(u' ')));
        QVERIFY(entry.Text.startsWith(entry.Label + QStringLiteral(" – ")));
    }
    // The whole list is compared, so an entry too many, one missing or a changed order fails as
    // well.
    QCOMPARE(offered, expected);
}

// What a set cannot offer is said, naming the file or the set; nothing ends the scan.
void TestSchemaSets::badSets()
{
    QTemporaryDir dir;
    const QString xsd = dir.path() + QStringLiteral("/XSD/");
    const QByteArray open = Head + "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
    // Two files that include each other and declare no global element: the scan has to come to an
    // end and report the set as a whole.
    Write(xsd + "Typen/a.xsd", open + "<xs:include schemaLocation=\"b.xsd\"/><xs:simpleType name=\"A\"/></xs:schema>");
    Write(xsd + "Typen/b.xsd", open + "<xs:include schemaLocation=\"a.xsd\"/></xs:schema>");
    // The included file does not exist. The schema is still offered, as it declares M, but a note
    // names the gap.
    Write(xsd + "Kaputt/main.xsd",
        open + "<xs:include schemaLocation=\"fehlt.xsd\"/><xs:element name=\"M\"/></xs:schema>");
    Write(xsd + "Kaputt/kein-xml.xsd", "<xs:schema <<");
    // A second folder beside the first, as a target for links that lead out of XSD. It has to
    // exist until the scan is done.
    QTemporaryDir outside;
    Write(outside.path() + "/fremd.xsd", open + "<xs:element name=\"F\"/></xs:schema>");
    // The target comes first, the link second. One link stands for a single file in a set, the
    // next one for a whole set.
    QVERIFY(QFile::link(outside.path() + "/fremd.xsd", xsd + "Kaputt/fremd.xsd"));
    QVERIFY(QFile::link(outside.path(), xsd + "Draussen"));

    const TSetScan scan = ScanSchemaSets(xsd, ListFolderNames);
    // fremd.xsd would be a usable schema with the element F; it is missing only because the link
    // leads outside.
    QCOMPARE(scan.Entries.size(), 1);
    QCOMPARE(scan.Entries.first().File, QStringLiteral("Kaputt/main.xsd"));
    // Joined into one text, so that each expected sentence is looked for without regard to the
    // order of the notes, and a failure prints all of them.
    const QString notes = scan.Notes.join(u'\n');
    for (const QString &expected :
        { QStringLiteral("Der Schemasatz »Draussen« ist eine Verknüpfung aus dem Ordner XSD hinaus"),
            QStringLiteral("Kaputt/fremd.xsd führt aus dem Ordner XSD hinaus"),
            QStringLiteral("Kaputt/kein-xml.xsd: Die Datei ist kein lesbares XML"),
            QStringLiteral("Kaputt/main.xsd bindet Kaputt/fehlt.xsd ein, die es nicht gibt."),
            QStringLiteral("Der Schemasatz »Typen« bietet kein Schema an: keine seiner Dateien deklariert ein "
                           "globales Element.") })
        QVERIFY2(notes.contains(expected), qPrintable(notes));
}

// Files directly in XSD keep their entries and the preselection; the sets'
// entries follow and never take the preselection.
void TestSchemaSets::catalogueKeepsItsRules()
{
    QTemporaryDir dir;
    const QString xsd = dir.path() + QStringLiteral("/XSD/");
    Write(xsd + "befund.xsd",
        Head
            + "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
              "<xs:annotation><xs:documentation>Befund</xs:documentation></xs:annotation>\n"
              "<xs:element name=\"Befund\"/>\n</xs:schema>\n");
    // The documentation "zzzz" sorts behind "Befund", yet the preselection has to stay with the
    // file directly in XSD.
    Write(xsd + "Satz/z.xsd",
        Head
            + "<schema xmlns=\"http://www.w3.org/2001/XMLSchema\"><annotation><documentation>zzzz"
              "</documentation></annotation><element name=\"Z\"/></schema>");
    const TSchemaCatalogue catalogue = ScanSchemaDirectory(xsd, ListFolderNames);
    // Files, Roots, Sets and Labels run in parallel: index 0 is befund.xsd in each of them, index
    // 1 is the set's schema.
    QCOMPARE(catalogue.Files, (QStringList { "befund.xsd", "Satz/z.xsd" }));
    QCOMPARE(catalogue.Entries.first(), QByteArray("Befund - Befund"));
    QCOMPARE(catalogue.Selected, 0);
    QCOMPARE(catalogue.Roots, (QList<QStringList> { { "Befund" }, { "Z" } }));
    // An empty set name marks a file that lies directly in XSD; its label is the bare file name.
    QCOMPARE(catalogue.Sets, (QStringList { QString(), "Satz" }));
    QCOMPARE(catalogue.Labels, (QStringList { "befund.xsd", "Satz: z.xsd" }));
    // The path is found although its letter case differs: "satz/Z.xsd" leads to "Satz/z.xsd".
    QCOMPARE(SchemaIndex(catalogue.Files, QStringLiteral("satz/Z.xsd")), 1);
}

// A schema file, a set or a folder of one whose name is not UTF-8 does not
// vanish: a note names it and says what to do; everything else is offered as before.
void TestSchemaSets::namesNotUtf8_data()
{
    QTest::addColumn<QByteArray>("path"); // below XSD, as bytes
    QTest::addColumn<QString>("note"); // as it is shown; empty: none

    // Shared by the rows about a file. Set and folder have sentences of their own, since the
    // German pronouns change with the noun.
    const QString rename = QStringLiteral(" wird nicht gelesen: ihr Name ist kein gültiges UTF-8. Bitte benennen Sie "
                                          "sie um.");
    // The byte C4 begins a two-byte sequence in UTF-8 and needs a continuation byte next, which
    // "r" is not. In the note it appears as the four characters \xC4.
    QTest::newRow("schema file") << QByteArray("\xc4rger.xsd")
                                 << QStringLiteral("Die Schema-Datei XSD/\\xC4rger.xsd") + rename;
    QTest::newRow("schema file, upper case")
        << QByteArray("\xc4RGER.XSD") << QStringLiteral("Die Schema-Datei XSD/\\xC4RGER.XSD") + rename;
    // One note for the folder is all that is expected: main.xsd inside it is not mentioned.
    QTest::newRow("set") << QByteArray("Satz\xc4/main.xsd")
                         << QStringLiteral("Der Schemasatz »Satz\\xC4« wird nicht gelesen: der Name seines Ordners "
                                           "ist kein gültiges UTF-8. Bitte benennen Sie den Ordner XSD/Satz\\xC4 um.");
    QTest::newRow("schema file in a set")
        << QByteArray("Satz/\xc4.xsd") << QStringLiteral("Die Schema-Datei XSD/Satz/\\xC4.xsd") + rename;
    // The note names the folder with the bad name, not the file in it, and gives the full path
    // down to it.
    QTest::newRow("folder in a set")
        << QByteArray("Satz/tief/unter\xc4/a.xsd")
        << QStringLiteral("Der Ordner XSD/Satz/tief/unter\\xC4 wird nicht gelesen: sein Name ist kein gültiges "
                          "UTF-8. Bitte benennen Sie ihn um.");
    // A bad name alone is no reason for a note; the file has to be one that would count as a
    // schema.
    QTest::newRow("no schema") << QByteArray("\xc4rger.txt") << QString();
}

void TestSchemaSets::namesNotUtf8()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, note);
    QTemporaryDir dir;
    const QString xsd = dir.path() + QStringLiteral("/XSD/");
    // The good files and the bad one get the same content, so only the name can keep the latter
    // out of the list.
    const QByteArray schema = Head
        + "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
          "<xs:annotation><xs:documentation>Doku</xs:documentation></xs:annotation>\n"
          "<xs:element name=\"E\"/>\n</xs:schema>\n";
    Write(xsd + "gut.xsd", schema);
    Write(xsd + "Satz/main.xsd", schema);
    // Declares nothing and therefore gets no entry. It is there so that the folder "tief" exists
    // in every row and is read without trouble.
    Write(xsd + "Satz/tief/teil.xsd", Head + "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>");

    // Made with the system's calls, and taken away with them: Qt cannot spell these names.
    QList<QByteArray> made;
    // Removes in reverse order, since a folder can only be removed once it is empty. The guard
    // also runs when a check returns early. It is declared after dir and made, so it runs before
    // the temporary folder is deleted and while the list still exists.
    const auto remove = qScopeGuard([&made] {
        for (qsizetype i = made.size() - 1; i >= 0; --i)
            ::remove(made.at(i).constData());
    });
    // From here on the path is kept as bytes; a detour through QString would not preserve the bad
    // byte.
    QByteArray at = QFile::encodeName(xsd);
    const QList<QByteArray> parts = path.split('/');
    // Walks down the path part by part. For "Satz/tief/unter\xc4/a.xsd" the first two folders are
    // there already, the third is made, and the last part becomes the file.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        at += parts.at(i);
        if (i + 1 < parts.size()) {
            // Only folders made here are recorded. For one that exists mkdir fails, and it is left
            // to the temporary folder; any other failure shows up when the file cannot be opened.
            if (::mkdir(at.constData(), 0700) == 0)
                made.append(at);
            at += '/';
            continue;
        }
        // O_EXCL insists on a new file, so an existing one is neither overwritten nor recorded for
        // removal.
        const int fd = ::open(at.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        // Recorded before the write is checked, so that the file is removed even if that check
        // fails.
        made.append(at);
        QCOMPARE(::write(fd, schema.constData(), size_t(schema.size())), ssize_t(schema.size()));
        ::close(fd);
    }

    const TSchemaCatalogue catalogue = ScanSchemaDirectory(xsd, ListFolderNames);
    // A bad name is a matter for a note, not an error that stops the scan.
    QVERIFY(catalogue.Error.isEmpty());
    // The same two files in every row: the bad name neither adds an entry nor costs one.
    QCOMPARE(catalogue.Files, (QStringList { "gut.xsd", "Satz/main.xsd" }));
    QStringList shown;
    for (const QString &text : catalogue.Notes)
        shown.append(ShownFileName(text));
    // Exactly one note or none at all; the comparison is made on the text as ShownFileName gives
    // it.
    QCOMPARE(shown, note.isEmpty() ? QStringList() : QStringList { note });
    // A set named alone tells what its folders hold too.
    if (path.startsWith("Satz/")) {
        // Meant for the rows within the good set: "Satz\xc4/main.xsd" does not start with "Satz/"
        // and is left out. Naming the schema narrows the result to that one file, without gut.xsd,
        // but the note about its set has to come all the same.
        const TSchemaCatalogue named = ScanNamedSchema(xsd, QStringLiteral("Satz/main.xsd"), ListFolderNames);
        QCOMPARE(named.Files, QStringList { "Satz/main.xsd" });
        QCOMPARE(named.Notes.size(), 1);
        QCOMPARE(ShownFileName(named.Notes.first()), note);
    }
}

void TestSchemaSets::rootElement_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("key");
    // The root is never closed here, nor in the two rows that follow: the start tag has to be
    // enough, so that the rest of a document need not be well-formed.
    QTest::newRow("prefixed") << Head + "<!-- x --><inv:Invoice xmlns:inv=\"urn:inv\"><a/>" << true
                              << "{urn:inv}Invoice";
    QTest::newRow("default namespace") << Head + "<Invoice xmlns=\"urn:inv\">" << true << "{urn:inv}Invoice";
    QTest::newRow("no namespace") << Head + "<Befund>" << true << "Befund";
    // The root comes only after 200000 bytes of comment, so looking at a short piece from the
    // beginning would miss it.
    QTest::newRow("after a long comment") << Head + "<!--" + QByteArray(200000, 'x') + "--><r/>" << true << "r";
    // An error ahead of the root counts as not found, just like a document that ends before any
    // element.
    QTest::newRow("broken before the root") << Head + "<<r>" << false << QString();
    QTest::newRow("no element") << Head << false << QString();
}

void TestSchemaSets::rootElement()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, found);
    QFETCH(QString, key);
    QString ns;
    QString name;
    // ns and name are filled by the call and are only looked at if it reports a root.
    QCOMPARE(ReadRootElement(document, ns, name), found);
    if (found)
        QCOMPARE(ElementKey(ns, name), key);
}

namespace {

// The common beginning of several namespaces below. The messages are expected to shorten it to an
// ellipsis.
const QString Ubl = QStringLiteral("urn:example:names:ubl:schema:xsd:");

} // namespace

// The candidates of a root element, in catalogue order, or why there are none.
void TestSchemaSets::candidates_data()
{
    // One list of keys per schema; the numbers in "expected" are positions in the outer list.
    QTest::addColumn<QList<QStringList>>("roots");
    QTest::addColumn<QString>("ns");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("message"); // when there is no candidate

    const QString none = QStringLiteral("Kein installiertes Schema deklariert das Wurzelelement ");
    // Invoice is declared at index 1 and 2 in different namespaces, CreditNote at 3 and, without a
    // namespace, Befund at 0.
    const QList<QStringList> invoices { { "Befund" }, { "{" + Ubl + "Invoice-2}Invoice" },
        { "{urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100}Invoice" },
        { "{" + Ubl + "CreditNote-2}CreditNote" } };
    // Index 2 declares Document as its second element and counts just as much as index 1: any
    // global element may be the root.
    QTest::newRow("two schemas of one set declare one root")
        << QList<QStringList> { { "Befund" }, { "Document" }, { "RequestToken", "Document" } } << QString()
        << "Document" << QList<int> { 1, 2 } << QString();
    // Index 2 has an Invoice too, but in another namespace, so it is no candidate.
    QTest::newRow("namespace and name must both match") << invoices << Ubl + "Invoice-2"
                                                        << "Invoice" << QList<int> { 1 } << QString();
    // The shared beginning is cut at a boundary and not at the last equal character: "Invoice-2"
    // is common to both namespaces and still written out, so that the user sees …Invoice-2.1
    // against …Invoice-2.
    QTest::newRow("wrong root namespace: a version number too many") << invoices << Ubl + "Invoice-2.1"
                                                                     << "Invoice" << QList<int>()
                                                                     << none + "»Invoice« im Namensraum »" + Ubl
            + "Invoice-2.1«. Am nächsten kommt ein Schema, das »Invoice« im Namensraum »" + Ubl
            + "Invoice-2« deklariert: Namensraum …Invoice-2.1 statt …Invoice-2? Prüfen Sie den Namensraum (xmlns) "
              "in der Datei.";
    // Two schemas declare an Invoice. The one at index 1 shares everything up to "Invoice-" with
    // the namespace asked for, the one at index 2 only "urn:", so the first is the nearest.
    QTest::newRow("wrong root namespace: nearest of several") << invoices << Ubl + "Invoice-3"
                                                              << "Invoice" << QList<int>()
                                                              << none + "»Invoice« im Namensraum »" + Ubl
            + "Invoice-3«. Am nächsten kommt ein Schema, das »Invoice« im Namensraum »" + Ubl
            + "Invoice-2« deklariert: Namensraum …Invoice-3 statt …Invoice-2? Prüfen Sie den Namensraum (xmlns) in "
              "der Datei.";
    // With nothing to compare on the document's side, the expected namespace is written in full.
    QTest::newRow("root without its namespace")
        << invoices << QString() << "CreditNote" << QList<int>()
        << none + "»CreditNote« ohne Namensraum. Am nächsten kommt ein Schema, das »CreditNote« im Namensraum »" + Ubl
            + "CreditNote-2« deklariert: Namensraum fehlt statt »" + Ubl
            + "CreditNote-2«? Prüfen Sie den Namensraum (xmlns) in der Datei.";
    // The reverse case: the document has a namespace where the schema has none.
    QTest::newRow("root in a namespace the schema has not") << invoices << "urn:labor"
                                                            << "Befund" << QList<int>()
                                                            << none
            + "»Befund« im Namensraum »urn:labor«. Am nächsten kommt ein Schema, das »Befund« ohne Namensraum "
              "deklariert: Namensraum »urn:labor« statt keinem? Prüfen Sie den Namensraum (xmlns) in der Datei.";
    // No common beginning, so there is nothing to shorten and both are quoted whole.
    QTest::newRow("namespaces without a common part") << QList<QStringList> { { "{urn:a}R" } } << "http://b"
                                                      << "R" << QList<int>()
                                                      << none
            + "»R« im Namensraum »http://b«. Am nächsten kommt ein Schema, das »R« im Namensraum »urn:a« "
              "deklariert: Namensraum »http://b« statt »urn:a«? Prüfen Sie den Namensraum (xmlns) in der Datei.";
    // Names in XML are case-sensitive: "befund" does not match the declared "Befund", and that one
    // is not suggested as nearest either.
    QTest::newRow("no element of that name, letter case counting") << invoices << QString() << "befund" << QList<int>()
                                                                   << none
            + "»befund« ohne Namensraum. Auch in keinem anderen Namensraum ist ein Element »befund« deklariert: "
              "wählen Sie das Schema selbst oder installieren Sie es im Ordner XSD.";
}

void TestSchemaSets::candidates()
{
    QFETCH(QList<QStringList>, roots);
    QFETCH(QString, ns);
    QFETCH(QString, name);
    QFETCH(QList<int>, expected);
    QFETCH(QString, message);
    // The empty second argument stands for schemas without roots through includes.
    QCOMPARE(RootCandidates(roots, {}, ns, name), expected);
    // Only rows without a candidate have a message to compare.
    if (expected.isEmpty())
        QCOMPARE(NoRootCandidateMessage(roots, {}, ns, name), message);
}

// Elements a schema has through the schemas it includes: candidates only
// where no schema declares the root element itself.
void TestSchemaSets::includedCandidates_data()
{
    QTest::addColumn<QString>("ns");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("expected");
    // Index 1 has Apps through its include, but index 0 declares it itself and therefore wins
    // alone.
    QTest::newRow("the entry point, not those that include it") << QString() << "Apps" << QList<int> { 0 };
    // No schema declares {urn:m}T itself, so the includes decide, and both including documents are
    // candidates. Index 2 has a T without a namespace, which is a different key.
    QTest::newRow("a part's element in its includer's namespace") << "urn:m"
                                                                  << "T" << QList<int> { 3, 4 };
    QTest::newRow("the part's own, without a namespace") << QString() << "T" << QList<int> { 2 };
}

void TestSchemaSets::includedCandidates()
{
    QFETCH(QString, ns);
    QFETCH(QString, name);
    QFETCH(QList<int>, expected);
    // 0: pha.xsd, 1: requesttoken.xsd including it, 2: a part without a
    // namespace, 3 and 4: documents of urn:m including that part.
    const QList<QStringList> own { { "App", "Apps" }, { "RequestToken" }, { "T" }, { "{urn:m}M" }, { "{urn:m}N" } };
    // Runs in parallel to the list above: position 1 holds what requesttoken.xsd has through
    // pha.xsd, and an empty list means no such elements.
    const QList<QStringList> through { {}, { "App", "Apps" }, {}, { "{urn:m}T" }, { "{urn:m}T" } };
    QCOMPARE(RootCandidates(own, through, ns, name), expected);
}

// The nearest namespace is looked for among the elements schemas have through includes too.
void TestSchemaSets::includedNearest()
{
    // The schema's own element is M, so the hint about T can only come from the second list.
    // Although both namespaces begin with "urn:", they are quoted whole.
    const QString message
        = NoRootCandidateMessage({ { "{urn:m}M" } }, { { "{urn:m}T" } }, QStringLiteral("urn:n"), QStringLiteral("T"));
    QVERIFY2(message.contains(QStringLiteral("Namensraum »urn:n« statt »urn:m«?")), qPrintable(message));
}

void TestSchemaSets::choice_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("ns");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("message");
    // 0: befund.xsd (top level), 1 and 2: one set shipping Invoice twice, 3: another set with Order too.
    QTest::newRow("the selected one declares it") << 0 << QString() << "Befund" << -1 << QString();
    // The selected befund.xsd does not declare CreditNote, so the choice moves to the only schema
    // that does, and the message says so.
    QTest::newRow("exactly one declares it")
        << 0 << "urn:cn"
        << "CreditNote" << 2 << QStringLiteral("Schema nach dem Wurzelelement gewählt: UBL/b.xsd");
    // The first in catalogue order is taken, and the message names the others that would fit.
    QTest::newRow("several of one set")
        << 0 << "urn:inv"
        << "Invoice" << 1
        << QStringLiteral("Schema nach dem Wurzelelement gewählt: UBL/a.xsd (passt auch zu: UBL/b.xsd)");
    QTest::newRow("several of different sets: the first, never the selection kept")
        << 0 << "urn:x"
        << "Order" << 2
        << QStringLiteral("Schema nach dem Wurzelelement gewählt: UBL/b.xsd (passt auch zu: CII/c.xsd)");
    // The index is -1 here and also where the selected schema fits: in both cases there is nothing
    // to switch to. Only the message tells them apart, being empty if all is well.
    QTest::newRow("none declares it") << 0 << "urn:y"
                                      << "Fremd" << -1
                                      << QStringLiteral("Kein installiertes Schema deklariert das Wurzelelement "
                                                        "»Fremd« im Namensraum »urn:y«. Auch in keinem anderen "
                                                        "Namensraum ist ein Element »Fremd« deklariert: wählen Sie "
                                                        "das Schema selbst oder installieren Sie es im Ordner XSD.");
    // A current index of -1 means no selection, so even the first entry counts as a choice and is
    // reported.
    QTest::newRow("nothing selected yet")
        << -1 << QString() << "Befund" << 0 << QStringLiteral("Schema nach dem Wurzelelement gewählt: befund.xsd");
}

void TestSchemaSets::choice()
{
    QFETCH(int, current);
    QFETCH(QString, ns);
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, message);
    // Order is declared at index 2 and 3, Invoice at 1 and 2, the others once. The names below are
    // in the same order and serve only for the messages.
    const QList<QStringList> roots { { "Befund" }, { "{urn:inv}Invoice" },
        { "{urn:inv}Invoice", "{urn:cn}CreditNote", "{urn:x}Order" }, { "{urn:x}Order" } };
    const QStringList names { "befund.xsd", "UBL/a.xsd", "UBL/b.xsd", "CII/c.xsd" };
    const TRootChoice choice = ChooseSchemaByRoot(roots, {}, names, current, ns, name);
    QCOMPARE(choice.Index, index);
    QCOMPARE(choice.Message, message);
}

// What a user types to name a schema: its path within XSD, its label, or its
// file name where no other entry bears it.
void TestSchemaSets::namedEntry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // the entry's path; empty: none
    QTest::addColumn<QStringList>("matches");

    QTest::newRow("path within XSD") << "U/maindoc/UBL-Invoice-2.1.xsd"
                                     << "U/maindoc/UBL-Invoice-2.1.xsd" << QStringList();
    QTest::newRow("label as the list shows it") << "U: UBL-Invoice-2.1.xsd"
                                                << "U/maindoc/UBL-Invoice-2.1.xsd" << QStringList();
    QTest::newRow("label, letter case ignored") << "u: ubl-invoice-2.1.XSD"
                                                << "U/maindoc/UBL-Invoice-2.1.xsd" << QStringList();
    QTest::newRow("file name borne by one entry") << "UBL-Invoice-2.1.xsd"
                                                  << "U/maindoc/UBL-Invoice-2.1.xsd" << QStringList();
    // The set H has two files called schema.xsd, so their labels carry the folder, and what is
    // typed has to carry it too.
    QTest::newRow("label carrying its folder") << "H: core/schema.xsd"
                                               << "H/core/schema.xsd" << QStringList();
    // An ambiguous file name chooses nothing; the paths it could mean are returned instead, so
    // that they can be shown.
    QTest::newRow("file name borne by several")
        << "schema.xsd" << QString() << QStringList { "H/core/schema.xsd", "H/meta/schema.xsd" };
    // H/gamma.xsd has the same file name, yet this is not ambiguous: for the file directly in XSD
    // the typed text is its whole path, and that goes first.
    QTest::newRow("file directly in XSD before a set's of that name") << "gamma.xsd"
                                                                      << "gamma.xsd" << QStringList();
    // "core/schema.xsd" is neither a whole path nor a label nor a bare file name, so it yields
    // neither an entry nor matches.
    QTest::newRow("path within the set without the set") << "core/schema.xsd" << QString() << QStringList();
    QTest::newRow("not there") << "fehlt.xsd" << QString() << QStringList();
}

void TestSchemaSets::namedEntry()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(QStringList, matches);
    QTemporaryDir dir;
    const QString xsd = dir.path() + QStringLiteral("/XSD/");
    const QByteArray open = Head + "<schema xmlns=\"http://www.w3.org/2001/XMLSchema\">";
    Write(xsd + "gamma.xsd",
        Head
            + "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:annotation><xs:documentation>G"
              "</xs:documentation></xs:annotation><xs:element name=\"Gamma\"/></xs:schema>");
    Write(xsd + "H/core/schema.xsd", open + "<element name=\"C\"/></schema>");
    Write(xsd + "H/meta/schema.xsd", open + "<element name=\"M\"/></schema>");
    Write(xsd + "H/gamma.xsd", open + "<element name=\"G\"/></schema>");
    Write(xsd + "U/maindoc/UBL-Invoice-2.1.xsd", open + "<element name=\"Invoice\"/></schema>");
    const TSchemaCatalogue catalogue = ScanSchemaDirectory(xsd, ListFolderNames);
    // Checks the ground the rows stand on: they use these labels, and a change in how labels are
    // made should show here and not as a failed lookup.
    QCOMPARE(catalogue.Labels,
        (QStringList {
            "gamma.xsd", "H: core/schema.xsd", "H: gamma.xsd", "H: meta/schema.xsd", "U: UBL-Invoice-2.1.xsd" }));
    const TNamedEntry found = FindNamedEntry(catalogue, name);
    // A negative index means nothing was found and must not be used on Files; the empty path
    // stands for it in the table.
    QCOMPARE(found.Index >= 0 ? catalogue.Files.at(found.Index) : QString(), expected);
    QCOMPARE(found.Matches, matches);
}

// Runs the tests without creating an application object. The moc file is included below because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestSchemaSets)
#include "tst_schemasets.moc"
