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

void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const QByteArray Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

} // namespace

class TestSchemaSets : public QObject
{
    Q_OBJECT

private slots:
    void facts_data();
    void facts();
    void entryPoints();
    void badSets();
    void catalogueKeepsItsRules();
    void namesNotUtf8_data();
    void namesNotUtf8();
    void rootElement_data();
    void rootElement();
    void choice_data();
    void choice();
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
    QTest::newRow("default namespace, import of a second namespace")
        << Head
            + "<schema xmlns=\"http://www.w3.org/2001/XMLSchema\">\n"
              "<import namespace=\"urn:b\" schemaLocation=\"../b/b.xsd\"/>\n"
              "<element name=\"Befund\"/>\n</schema>\n"
        << QString() << QStringList { "Befund" } << QStringList { "../b/b.xsd" } << QString() << true;
    QTest::newRow("Latin-1 as declared") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:annotation><xs:documentation>"
        "Pr\xfc"
        "fung</xs:documentation></xs:annotation><xs:element name=\"a\"/></xs:schema>")
                                         << QString() << QStringList { "a" } << QStringList()
                                         << QStringLiteral("Prüfung") << true;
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
    QCOMPARE(facts.Error.isEmpty(), isSchema);
    QCOMPARE(facts.TargetNamespace, ns);
    QCOMPARE(facts.Elements, elements);
    QCOMPARE(facts.Locations, locations);
    QCOMPARE(facts.Documentation, documentation);
}

// A set offers the schemas that declare global elements and that no other
// schema of the set includes or imports; component files stay out.
void TestSchemaSets::entryPoints()
{
    QTemporaryDir dir;
    const QString xsd = dir.path() + QStringLiteral("/XSD/");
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
    // Declares elements, but is imported: a component.
    Write(xsd + "Rechnung/common/Common.xsd",
        open
            + "targetNamespace=\"urn:common\"><xsd:include schemaLocation=\"Codes.xsd\"/>"
              "<xsd:element name=\"Party\"/><xsd:element name=\"Amount\"/></xsd:schema>");
    // Types only: never offered.
    Write(xsd + "Rechnung/common/Codes.xsd",
        open
            + "targetNamespace=\"urn:common\"><xsd:simpleType name=\"Code\"><xsd:restriction base=\"xsd:token\"/>"
              "</xsd:simpleType></xsd:schema>");
    Write(xsd + "Labor/befund.xsd",
        Head
            + "<schema xmlns=\"http://www.w3.org/2001/XMLSchema\"><element name=\"A\"/><element name=\"B\"/>"
              "<element name=\"C\"/><element name=\"D\"/></schema>");

    const TSetScan scan = ScanSchemaSets(xsd, ListFolderNames);
    QCOMPARE(scan.Notes, QStringList());
    QCOMPARE(scan.Entries.size(), 3);
    QCOMPARE(scan.Entries.at(0).File, QStringLiteral("Labor/befund.xsd"));
    QCOMPARE(scan.Entries.at(0).Text, QStringLiteral("Labor: befund.xsd – A, B, C, …"));
    QCOMPARE(scan.Entries.at(0).Roots, (QStringList { "A", "B", "C", "D" }));
    QCOMPARE(scan.Entries.at(1).File, QStringLiteral("Rechnung/maindoc/CreditNote.xsd"));
    QCOMPARE(scan.Entries.at(2).File, QStringLiteral("Rechnung/maindoc/Invoice.xsd"));
    QCOMPARE(scan.Entries.at(2).Set, QStringLiteral("Rechnung"));
    QCOMPARE(scan.Entries.at(2).Roots, QStringList { "{urn:inv}Invoice" });
    QCOMPARE(scan.Entries.at(2).Text, QStringLiteral("Rechnung: Invoice.xsd – Invoice – Rechnung nach Norm"));
}

// What a set cannot offer is said, naming the file or the set; nothing ends the scan.
void TestSchemaSets::badSets()
{
    QTemporaryDir dir;
    const QString xsd = dir.path() + QStringLiteral("/XSD/");
    const QByteArray open = Head + "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
    Write(xsd + "Kreis/a.xsd", open + "<xs:include schemaLocation=\"b.xsd\"/><xs:element name=\"A\"/></xs:schema>");
    Write(xsd + "Kreis/b.xsd", open + "<xs:include schemaLocation=\"a.xsd\"/><xs:element name=\"B\"/></xs:schema>");
    Write(xsd + "Kaputt/main.xsd",
        open + "<xs:include schemaLocation=\"fehlt.xsd\"/><xs:element name=\"M\"/></xs:schema>");
    Write(xsd + "Kaputt/kein-xml.xsd", "<xs:schema <<");
    QTemporaryDir outside;
    Write(outside.path() + "/fremd.xsd", open + "<xs:element name=\"F\"/></xs:schema>");
    QVERIFY(QFile::link(outside.path() + "/fremd.xsd", xsd + "Kaputt/fremd.xsd"));
    QVERIFY(QFile::link(outside.path(), xsd + "Draussen"));

    const TSetScan scan = ScanSchemaSets(xsd, ListFolderNames);
    QCOMPARE(scan.Entries.size(), 1);
    QCOMPARE(scan.Entries.first().File, QStringLiteral("Kaputt/main.xsd"));
    const QString notes = scan.Notes.join(u'\n');
    for (const QString &expected :
        { QStringLiteral("Der Schemasatz »Draussen« ist eine Verknüpfung aus dem Ordner XSD hinaus"),
            QStringLiteral("Kaputt/fremd.xsd führt aus dem Ordner XSD hinaus"),
            QStringLiteral("Kaputt/kein-xml.xsd: Die Datei ist kein lesbares XML"),
            QStringLiteral("Kaputt/main.xsd bindet Kaputt/fehlt.xsd ein, die es nicht gibt."),
            QStringLiteral("Der Schemasatz »Kreis« bietet kein Schema an") })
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
    Write(xsd + "Satz/z.xsd",
        Head
            + "<schema xmlns=\"http://www.w3.org/2001/XMLSchema\"><annotation><documentation>zzzz"
              "</documentation></annotation><element name=\"Z\"/></schema>");
    const TSchemaCatalogue catalogue = ScanSchemaDirectory(xsd, ListFolderNames);
    QCOMPARE(catalogue.Files, (QStringList { "befund.xsd", "Satz/z.xsd" }));
    QCOMPARE(catalogue.Entries.first(), QByteArray("Befund - Befund"));
    QCOMPARE(catalogue.Selected, 0);
    QCOMPARE(catalogue.Roots, (QList<QStringList> { { "Befund" }, { "Z" } }));
    QCOMPARE(catalogue.Sets, (QStringList { QString(), "Satz" }));
    QCOMPARE(SchemaIndex(catalogue.Files, QStringLiteral("satz/Z.xsd")), 1);
}

// A schema file, a set or a folder of one whose name is not UTF-8 does not
// vanish: a note names it and says what to do; everything else is offered as before.
void TestSchemaSets::namesNotUtf8_data()
{
    QTest::addColumn<QByteArray>("path"); // below XSD, as bytes
    QTest::addColumn<QString>("note"); // as it is shown; empty: none

    const QString rename = QStringLiteral(" wird nicht gelesen: ihr Name ist kein gültiges UTF-8. Bitte benennen Sie "
                                          "sie um.");
    QTest::newRow("schema file") << QByteArray("\xc4rger.xsd")
                                 << QStringLiteral("Die Schema-Datei XSD/\\xC4rger.xsd") + rename;
    QTest::newRow("schema file, upper case")
        << QByteArray("\xc4RGER.XSD") << QStringLiteral("Die Schema-Datei XSD/\\xC4RGER.XSD") + rename;
    QTest::newRow("set") << QByteArray("Satz\xc4/main.xsd")
                         << QStringLiteral("Der Schemasatz »Satz\\xC4« wird nicht gelesen: der Name seines Ordners "
                                           "ist kein gültiges UTF-8. Bitte benennen Sie den Ordner XSD/Satz\\xC4 um.");
    QTest::newRow("schema file in a set")
        << QByteArray("Satz/\xc4.xsd") << QStringLiteral("Die Schema-Datei XSD/Satz/\\xC4.xsd") + rename;
    QTest::newRow("folder in a set")
        << QByteArray("Satz/tief/unter\xc4/a.xsd")
        << QStringLiteral("Der Ordner XSD/Satz/tief/unter\\xC4 wird nicht gelesen: sein Name ist kein gültiges "
                          "UTF-8. Bitte benennen Sie ihn um.");
    QTest::newRow("no schema") << QByteArray("\xc4rger.txt") << QString();
}

void TestSchemaSets::namesNotUtf8()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, note);
    QTemporaryDir dir;
    const QString xsd = dir.path() + QStringLiteral("/XSD/");
    const QByteArray schema = Head
        + "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
          "<xs:annotation><xs:documentation>Doku</xs:documentation></xs:annotation>\n"
          "<xs:element name=\"E\"/>\n</xs:schema>\n";
    Write(xsd + "gut.xsd", schema);
    Write(xsd + "Satz/main.xsd", schema);
    Write(xsd + "Satz/tief/teil.xsd", Head + "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>");

    // Made with the system's calls, and taken away with them: Qt cannot spell these names.
    QList<QByteArray> made;
    const auto remove = qScopeGuard([&made] {
        for (qsizetype i = made.size() - 1; i >= 0; --i)
            ::remove(made.at(i).constData());
    });
    QByteArray at = QFile::encodeName(xsd);
    const QList<QByteArray> parts = path.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        at += parts.at(i);
        if (i + 1 < parts.size()) {
            if (::mkdir(at.constData(), 0700) == 0)
                made.append(at);
            at += '/';
            continue;
        }
        const int fd = ::open(at.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        made.append(at);
        QCOMPARE(::write(fd, schema.constData(), size_t(schema.size())), ssize_t(schema.size()));
        ::close(fd);
    }

    const TSchemaCatalogue catalogue = ScanSchemaDirectory(xsd, ListFolderNames);
    QVERIFY(catalogue.Error.isEmpty());
    QCOMPARE(catalogue.Files, (QStringList { "gut.xsd", "Satz/main.xsd" }));
    QStringList shown;
    for (const QString &text : catalogue.Notes)
        shown.append(ShownFileName(text));
    QCOMPARE(shown, note.isEmpty() ? QStringList() : QStringList { note });
    // A set named alone tells what its folders hold too.
    if (path.startsWith("Satz/")) {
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
    QTest::newRow("prefixed") << Head + "<!-- x --><inv:Invoice xmlns:inv=\"urn:inv\"><a/>" << true
                              << "{urn:inv}Invoice";
    QTest::newRow("default namespace") << Head + "<Invoice xmlns=\"urn:inv\">" << true << "{urn:inv}Invoice";
    QTest::newRow("no namespace") << Head + "<Befund>" << true << "Befund";
    QTest::newRow("after a long comment") << Head + "<!--" + QByteArray(200000, 'x') + "--><r/>" << true << "r";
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
    QCOMPARE(ReadRootElement(document, ns, name), found);
    if (found)
        QCOMPARE(ElementKey(ns, name), key);
}

void TestSchemaSets::choice_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("root");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("message");
    // 0: befund.xsd (top level), 1 and 2: one set shipping Invoice twice, 3: another set with Invoice too.
    QTest::newRow("the selected one declares it") << 0 << "Befund" << -1 << QString();
    QTest::newRow("exactly one declares it")
        << 0 << "{urn:cn}CreditNote" << 2 << QStringLiteral("Schema nach dem Wurzelelement gewählt: UBL/b.xsd");
    QTest::newRow("several of one set") << 0 << "{urn:inv}Invoice" << 1
                                        << QStringLiteral("Schema nach dem Wurzelelement gewählt: UBL/a.xsd (ebenso "
                                                          "passend: UBL/b.xsd)");
    QTest::newRow("several of different sets")
        << 0 << "{urn:x}Order" << -1
        << QStringLiteral("Das Wurzelelement »{urn:x}Order« deklarieren mehrere Schemas: UBL/b.xsd, CII/c.xsd. Die "
                          "Auswahl bleibt; bitte wählen Sie selbst.");
    QTest::newRow("none declares it")
        << 0 << "{urn:y}Fremd" << -1
        << QStringLiteral("Kein installiertes Schema deklariert das Wurzelelement »{urn:y}Fremd« der Datei.");
    QTest::newRow("nothing selected yet")
        << -1 << "Befund" << 0 << QStringLiteral("Schema nach dem Wurzelelement gewählt: befund.xsd");
}

void TestSchemaSets::choice()
{
    QFETCH(int, current);
    QFETCH(QString, root);
    QFETCH(int, index);
    QFETCH(QString, message);
    const QList<QStringList> roots { { "Befund" }, { "{urn:inv}Invoice" },
        { "{urn:inv}Invoice", "{urn:cn}CreditNote", "{urn:x}Order" }, { "{urn:x}Order" } };
    const QStringList sets { QString(), "UBL", "UBL", "CII" };
    const QStringList names { "befund.xsd", "UBL/a.xsd", "UBL/b.xsd", "CII/c.xsd" };
    const TRootChoice choice = ChooseSchemaByRoot(roots, sets, names, current, root);
    QCOMPARE(choice.Index, index);
    QCOMPARE(choice.Message, message);
}

QTEST_APPLESS_MAIN(TestSchemaSets)
#include "tst_schemasets.moc"
