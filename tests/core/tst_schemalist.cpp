/*
 * Checks how an entry of the schema list is matched against typed filter words and how the bytes
 * of a schema file chosen elsewhere become an entry. SchemaMatchesFilter gets label, path and
 * filter text and answers whether the entry stays visible. ReadOtherSchema gets a path and the
 * bytes, which come from the row and not from a file, and returns either label, text and roots or
 * a German message in Problem. Each test runs once per row of the slot that bears its name plus
 * _data.
 */
#include "schemalist.h"

#include <QtTest>

class TestSchemaList : public QObject
{
    Q_OBJECT

private slots:
    void filter_data();
    void filter();
    void otherSchema_data();
    void otherSchema();
};

void TestSchemaList::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("shown");
    // The entry: label "UBL-2.5: UBL-Invoice-2.5.xsd", path "UBL-2.5/maindoc/UBL-Invoice-2.5.xsd".
    QTest::newRow("empty") << QString() << true;
    // Blanks alone hold no word, so nothing is left that could fail to match.
    QTest::newRow("blanks only") << QStringLiteral("   ") << true;
    QTest::newRow("part of the label, other letter case") << QStringLiteral("invoice") << true;
    QTest::newRow("only in the path") << QStringLiteral("maindoc") << true;
    // The words may be found in different places: "ubl" stands in label and path, "maindoc" in the
    // path only.
    QTest::newRow("every word somewhere") << QStringLiteral("ubl  maindoc") << true;
    // One hit is not enough: "ubl" is found, "order" is not, so the entry is hidden.
    QTest::newRow("one word nowhere") << QStringLiteral("ubl order") << false;
    QTest::newRow("nowhere") << QStringLiteral("CrossIndustry") << false;
}

void TestSchemaList::filter()
{
    QFETCH(QString, filter);
    QFETCH(bool, shown);
    QCOMPARE(SchemaMatchesFilter(QStringLiteral("UBL-2.5: UBL-Invoice-2.5.xsd"),
                 QStringLiteral("UBL-2.5/maindoc/UBL-Invoice-2.5.xsd"), filter),
        shown);
}

void TestSchemaList::otherSchema_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem"); // the start of the message; empty: usable
    QTest::addColumn<QStringList>("roots");
    QTest::newRow("a schema") << QByteArray("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                            "targetNamespace=\"urn:lab\"><xs:annotation><xs:documentation>Befund"
                                            "</xs:documentation></xs:annotation><xs:element name=\"Befund\"/>"
                                            "<xs:element name=\"Probe\"/></xs:schema>")
                              << QString()
                              << QStringList { QStringLiteral("{urn:lab}Befund"), QStringLiteral("{urn:lab}Probe") };
    QTest::newRow("no schema") << QByteArray("<Befund/>")
                               << QStringLiteral("/daten/befund.xsd kann nicht als Schema verwendet werden: Die Datei "
                                                 "ist kein XML-Schema")
                               << QStringList();
    // The expected text stops after the colon: the reason that follows is left open, since only
    // the start is compared.
    QTest::newRow("no XML") << QByteArray("\x89PNG\r\n")
                            << QStringLiteral("/daten/befund.xsd kann nicht als Schema verwendet werden: ")
                            << QStringList();
    // This one is a schema, but with nothing except a type no document could begin with it.
    QTest::newRow("no element to begin with")
        << QByteArray("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:simpleType name=\"t\">"
                      "<xs:restriction base=\"xs:string\"/></xs:simpleType></xs:schema>")
        << QStringLiteral("Das Schema /daten/befund.xsd deklariert kein Element") << QStringList();
}

void TestSchemaList::otherSchema()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    QFETCH(QStringList, roots);
    const TOtherSchema schema = ReadOtherSchema(QStringLiteral("/daten/befund.xsd"), bytes);
    if (problem.isEmpty()) {
        QCOMPARE(schema.Problem, QString());
        QCOMPARE(schema.Label, QStringLiteral("Andere Schemadatei: befund.xsd"));
        // Label, element names, documentation: the last "Befund" comes from xs:documentation, not
        // from the element.
        QCOMPARE(schema.Text, QStringLiteral("Andere Schemadatei: befund.xsd – Befund, Probe – Befund"));
    } else {
        QVERIFY2(schema.Problem.startsWith(problem), qPrintable(schema.Problem));
        // Whatever the reason, the message has to go on to ask the user for a choice.
        QVERIFY2(schema.Problem.contains(QStringLiteral("Bitte wählen Sie")), qPrintable(schema.Problem));
        QVERIFY(schema.Label.isEmpty());
    }
    // Compared in both branches: beside a problem the roots have to be empty.
    QCOMPARE(schema.Roots, roots);
}

QTEST_GUILESS_MAIN(TestSchemaList)
#include "tst_schemalist.moc"
