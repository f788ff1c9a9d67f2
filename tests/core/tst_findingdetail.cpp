#include "findingdetail.h"

#include <QtTest>

class TestFindingDetail : public QObject
{
    Q_OBJECT

private slots:
    void elementPlace_data();
    void elementPlace();
    void prefixesInScope();
    void shortenNames_data();
    void shortenNames();
    void shortenedListedOnce();
    void expectedNames_data();
    void expectedNames();
};

namespace {

const QByteArray Invoice = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<Invoice xmlns=\"urn:inv\" xmlns:cac=\"urn:cac\" xmlns:cbc=\"urn:cbc\">\n"
                           "  <cbc:ID>1</cbc:ID>\n"
                           "  <cac:LegalMonetaryTotal>\n"
                           "    <cbc:Telefax>0</cbc:Telefax>\n"
                           "  </cac:LegalMonetaryTotal>\n"
                           "</Invoice>\n";

} // namespace

void TestFindingDetail::elementPlace_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("column");
    QTest::addColumn<QString>("path");
    // Positions as the validator gives them: inside a start tag, or just after an end tag.
    QTest::newRow("in a start tag") << Invoice << qint64(4) << qint64(26)
                                    << QStringLiteral("/Invoice/LegalMonetaryTotal");
    QTest::newRow("in a nested start tag")
        << Invoice << qint64(5) << qint64(17) << QStringLiteral("/Invoice/LegalMonetaryTotal/Telefax");
    QTest::newRow("just after an end tag") << QByteArray("<?xml version=\"1.0\"?>\n<doc><a/><b/></doc>\n") << qint64(2)
                                           << qint64(20) << QStringLiteral("/doc");
    QTest::newRow("empty element, before its '>'") << QByteArray("<contact>\n  <customer/>\n  <comment/>\n</contact>\n")
                                                   << qint64(3) << qint64(11) << QStringLiteral("/contact/comment");
    QTest::newRow("where one sibling ends and the next begins")
        << QByteArray("<doc><a/><b/></doc>") << qint64(1) << qint64(10) << QStringLiteral("/doc/b");
    QTest::newRow("between elements: the one around")
        << Invoice << qint64(3) << qint64(1) << QStringLiteral("/Invoice");
    QTest::newRow("column 0 counts as 1") << Invoice << qint64(3) << qint64(0) << QStringLiteral("/Invoice");
    QTest::newRow("characters beyond U+FFFF count one each")
        << QByteArray("<r>\n<a>\xF0\x9F\x98\x80\xF0\x9F\x98\x80</a><b/></r>") << qint64(2) << qint64(12)
        << QStringLiteral("/r/b");
    QTest::newRow("'>' in an attribute of the tag")
        << QByteArray("<r>\n  <a x=\"1>2\" y=\"3\"/>\n</r>\n") << qint64(2) << qint64(18) << QStringLiteral("/r/a");
    QTest::newRow("'>' in a comment before the tag")
        << QByteArray("<r><!-- > --><!-- >> --><a/></r>") << qint64(1) << qint64(26) << QStringLiteral("/r/a");
    QTest::newRow("last line without a line break")
        << QByteArray("<r>\n<a/><b/></r>") << qint64(2) << qint64(7) << QStringLiteral("/r/b");
    QTest::newRow("broken document: read as far as it goes")
        << QByteArray("<r>\n<a>\n<b x=></b></a></r>") << qint64(3) << qint64(5) << QStringLiteral("/r/a");
    QTest::newRow("before the root") << QByteArray("<?xml version=\"1.0\"?>\n<r/>") << qint64(1) << qint64(3)
                                     << QString();
    QTest::newRow("line past the end") << Invoice << qint64(99) << qint64(1) << QString();
}

void TestFindingDetail::elementPlace()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, line);
    QFETCH(qint64, column);
    QFETCH(QString, path);
    QCOMPARE(ElementPlaceAt(text, line, column).Path, path);
}

void TestFindingDetail::prefixesInScope()
{
    const QByteArray text = "<a:r xmlns:a=\"urn:a\" xmlns=\"urn:d\">\n"
                            "  <x xmlns:a=\"urn:other\" xmlns:b=\"urn:b\"><y/></x>\n"
                            "  <z/>\n"
                            "</a:r>\n";
    const TElementPlace inner = ElementPlaceAt(text, 2, 45);
    QCOMPARE(inner.Path, QStringLiteral("/r/x/y"));
    QCOMPARE(inner.Prefixes.value(QStringLiteral("urn:other")), QStringLiteral("a"));
    QCOMPARE(inner.Prefixes.value(QStringLiteral("urn:b")), QStringLiteral("b"));
    QCOMPARE(inner.Prefixes.value(QStringLiteral("urn:a")), QStringLiteral("a")); // still bound, though hidden
    QVERIFY(inner.Prefixes.contains(QStringLiteral("urn:d")));
    QCOMPARE(inner.Prefixes.value(QStringLiteral("urn:d")), QString());
    // The sibling outside x knows nothing of x's declarations.
    const TElementPlace outer = ElementPlaceAt(text, 3, 5);
    QCOMPARE(outer.Path, QStringLiteral("/r/z"));
    QVERIFY(!outer.Prefixes.contains(QStringLiteral("urn:b")));
}

void TestFindingDetail::shortenNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString cac = QStringLiteral("urn:beispiel:namen:ubl:schema:xsd:CommonAggregateComponents-2");
    QTest::newRow("the document's prefix")
        << QStringLiteral("Element '{%1}LegalMonetaryTotal': This element is not expected.").arg(cac)
        << QStringLiteral("Element 'cac:LegalMonetaryTotal': This element is not expected.");
    QTest::newRow("default namespace: local name")
        << QStringLiteral("Element '{urn:inv}Invoice': x") << QStringLiteral("Element 'Invoice': x");
    QTest::newRow("namespace the document does not declare: local name")
        << QStringLiteral("Expected is ( {urn:elsewhere}Email, {urn:cbc}Telefax ).")
        << QStringLiteral("Expected is ( Email, cbc:Telefax ).");
    QTest::newRow("wildcard") << QStringLiteral("Expected is ( {urn:cbc}* ).")
                              << QStringLiteral("Expected is ( cbc:* ).");
    QTest::newRow("braces that hold no name stay")
        << QStringLiteral("pattern '[0-9]{2}' and {a b}c and {}x and {urn:cbc} end")
        << QStringLiteral("pattern '[0-9]{2}' and {a b}c and {}x and {urn:cbc} end");
    QTest::newRow("no names") << QStringLiteral("Das Element fehlt.") << QStringLiteral("Das Element fehlt.");
}

void TestFindingDetail::shortenNames()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const QHash<QString, QString> prefixes {
        { QStringLiteral("urn:beispiel:namen:ubl:schema:xsd:CommonAggregateComponents-2"),
            QStringLiteral("cac") },
        { QStringLiteral("urn:cbc"), QStringLiteral("cbc") },
        { QStringLiteral("urn:inv"), QString() },
    };
    QCOMPARE(ShortenNames(text, prefixes), shown);
}

void TestFindingDetail::shortenedListedOnce()
{
    QList<TShortName> shortened;
    ShortenNames(
        QStringLiteral("{urn:b}x {urn:a}y {urn:b}x"), { { QStringLiteral("urn:a"), QStringLiteral("a") } }, &shortened);
    QCOMPARE(shortened.size(), 2);
    QCOMPARE(shortened.at(0).Shown, QStringLiteral("x"));
    QCOMPARE(shortened.at(0).Full, QStringLiteral("{urn:b}x"));
    QCOMPARE(shortened.at(1).Shown, QStringLiteral("a:y"));
    QCOMPARE(shortened.at(1).Full, QStringLiteral("{urn:a}y"));
}

void TestFindingDetail::expectedNames_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("one") << QStringLiteral("Element 'doc': Missing child element(s). Expected is ( c ).")
                         << QStringList { QStringLiteral("c") };
    QTest::newRow("several") << QStringLiteral(
        "Element 'x': This element is not expected. Expected is ( {urn:a}b, c ).")
                             << QStringList { QStringLiteral("{urn:a}b"), QStringLiteral("c") };
    QTest::newRow("one of") << QStringLiteral("Element 'x': This element is not expected. Expected is one of ( a, b ).")
                            << QStringList { QStringLiteral("a"), QStringLiteral("b") };
    QTest::newRow("none") << QStringLiteral("Element 'x': 'y' is not a valid value of the atomic type 'xs:int'.")
                          << QStringList();
}

void TestFindingDetail::expectedNames()
{
    QFETCH(QString, message);
    QFETCH(QStringList, names);
    QCOMPARE(ExpectedNames(message), names);
}

QTEST_GUILESS_MAIN(TestFindingDetail)
#include "tst_findingdetail.moc"
