/*
 * Tests how a position in an XML text is turned into the path of the element there and the
 * namespace prefixes in scope, and how validator messages are made readable with those prefixes.
 * Small hand-counted rows fix the rules for positions; a run over many real documents then
 * compares the results with a full parser, and a generated large document compares repeated
 * lookups through one TElementPlaces with fresh ones. The remaining tests cover replacing
 * {namespace}name by a short form and picking the expected names out of a message.
 */
#include "findingdetail.h"

#include "parsedplaces.h"

#include <QDirIterator>
#include <QtTest>

class TestFindingDetail : public QObject
{
    Q_OBJECT

private slots:
    void elementPlace_data();
    void elementPlace();
    void prefixesInScope();
    void sameAsAnXmlParser();
    void manyPlacesOfALargeDocument();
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
    // The second line is 19 characters long, so column 20 lies behind "</doc>". The element just
    // closed is still the answer there.
    QTest::newRow("just after an end tag") << QByteArray("<?xml version=\"1.0\"?>\n<doc><a/><b/></doc>\n") << qint64(2)
                                           << qint64(20) << QStringLiteral("/doc");
    QTest::newRow("empty element, before its '>'") << QByteArray("<contact>\n  <customer/>\n  <comment/>\n</contact>\n")
                                                   << qint64(3) << qint64(11) << QStringLiteral("/contact/comment");
    // "<a/>" fills columns 6 to 9, so column 10 is both just after a and on the "<" of b. The
    // element that begins wins over the one that ended.
    QTest::newRow("where one sibling ends and the next begins")
        << QByteArray("<doc><a/><b/></doc>") << qint64(1) << qint64(10) << QStringLiteral("/doc/b");
    QTest::newRow("between elements: the one around")
        << Invoice << qint64(3) << qint64(1) << QStringLiteral("/Invoice");
    QTest::newRow("column 0 counts as 1") << Invoice << qint64(3) << qint64(0) << QStringLiteral("/Invoice");
    // Each of the two characters takes four bytes but one column: "<a>" is 1 to 3, the characters
    // 4 and 5, "</a>" 6 to 9, and column 12 is the slash of "<b/>". Counting bytes would land on
    // "</a>" instead.
    QTest::newRow("characters beyond U+FFFF count one each")
        << QByteArray("<r>\n<a>\xF0\x9F\x98\x80\xF0\x9F\x98\x80</a><b/></r>") << qint64(2) << qint64(12)
        << QStringLiteral("/r/b");
    // The ">" inside the value is at column 10 and must not end the tag, which runs on to column
    // 20.
    QTest::newRow("'>' in an attribute of the tag")
        << QByteArray("<r>\n  <a x=\"1>2\" y=\"3\"/>\n</r>\n") << qint64(2) << qint64(18) << QStringLiteral("/r/a");
    QTest::newRow("'>' in a comment before the tag")
        << QByteArray("<r><!-- > --><!-- >> --><a/></r>") << qint64(1) << qint64(26) << QStringLiteral("/r/a");
    // Neither the ">" in the entity value nor the "]" and ">" in the comment may end the document
    // type; only the final "]>" does.
    QTest::newRow("'>' and ']' in a document type's internal subset")
        << QByteArray("<!DOCTYPE r [<!ENTITY e \"a>b]\"> <!-- ] > --> ]>\n<r><a/></r>") << qint64(2) << qint64(7)
        << QStringLiteral("/r/a");
    // The CDATA section covers columns 4 to 18 and the instruction 19 to 27. Were <x> or <y> taken
    // for start tags, they would appear in the path of a.
    QTest::newRow("tags inside CDATA and an instruction")
        << QByteArray("<r><![CDATA[<x>]]><?p <y>?><a/></r>") << qint64(1) << qint64(30) << QStringLiteral("/r/a");
    // The double quote inside single quotes opens nothing, and column 19 is the ">" of "</a >",
    // which still belongs to a.
    QTest::newRow("single quotes, an end tag with a space")
        << QByteArray("<r><a x='\">'>t</a ><b/></r>") << qint64(1) << qint64(19) << QStringLiteral("/r/a");
    QTest::newRow("last line without a line break")
        << QByteArray("<r>\n<a/><b/></r>") << qint64(2) << qint64(7) << QStringLiteral("/r/b");
    // The tag of b breaks off at an attribute without a value, so b does not count and the last
    // element read properly, a, is the answer.
    QTest::newRow("broken document: read as far as it goes")
        << QByteArray("<r>\n<a>\n<b x=></b></a></r>") << qint64(3) << qint64(5) << QStringLiteral("/r/a");
    QTest::newRow("before the root") << QByteArray("<?xml version=\"1.0\"?>\n<r/>") << qint64(1) << qint64(3)
                                     << QString();
    // A position outside the root or the text is no error: the path is simply empty.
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
    // Column 45 is the ">" of "<y/>". y declares nothing itself, so what is found here comes from
    // x and the root.
    const TElementPlace inner = ElementPlaceAt(text, 2, 45);
    QCOMPARE(inner.Path, QStringLiteral("/r/x/y"));
    QCOMPARE(inner.Prefixes.value(QStringLiteral("urn:other")), QStringLiteral("a"));
    QCOMPARE(inner.Prefixes.value(QStringLiteral("urn:b")), QStringLiteral("b"));
    QCOMPARE(inner.Prefixes.value(QStringLiteral("urn:a")), QStringLiteral("a")); // still bound, though hidden
    // Prefixes maps a namespace to its prefix, and the default namespace has an empty one. value()
    // returns the same empty string for an absent key, so contains() has to be asked as well.
    QVERIFY(inner.Prefixes.contains(QStringLiteral("urn:d")));
    QCOMPARE(inner.Prefixes.value(QStringLiteral("urn:d")), QString());
    // The sibling outside x knows nothing of x's declarations.
    const TElementPlace outer = ElementPlaceAt(text, 3, 5);
    QCOMPARE(outer.Path, QStringLiteral("/r/z"));
    QVERIFY(!outer.Prefixes.contains(QStringLiteral("urn:b")));
}

// On the published examples, the samples and the corpus, at every place the
// validator puts a message (the ">" of a start tag, just after an end tag and
// inside a start tag), the element found is the one a full XML parser sees
// there: the innermost whose tags span the place, with its namespaces.
void TestFindingDetail::sameAsAnXmlParser()
{
    QStringList files;
    for (const char *folder : { "/tests/data/sets/examples", "/dist/samples", "/tests/data/corpus" }) {
        QDirIterator it(QStringLiteral(DUDUDOZID_SOURCE_DIR) + QLatin1String(folder), { QStringLiteral("*.xml") },
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    // A missing folder yields no files and no error; without this minimum the test could pass
    // having compared nothing.
    QVERIFY(files.size() > 300);
    int documents = 0;
    qint64 places = 0;
    for (const QString &path : std::as_const(files)) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Line ends and the byte order mark are evened out before either reader sees the text, so
        // that both count the same positions.
        QByteArray text = file.readAll().replace("\r\n", "\n");
        if (text.startsWith("\xEF\xBB\xBF"))
            text.remove(0, 3);
        const std::vector<TParsedElement> elements = ParsedElements(QString::fromUtf8(text));
        // Documents for which the parser returns no elements offer nothing to compare with and are
        // left out of the count.
        if (elements.empty())
            continue;
        ++documents;
        // Each place of a large document reads it from the start: some of its places stand for all.
        const qint64 stride = text.size() > 65536 ? 97 : 1;
        qint64 candidates = 0;
        // QVERIFY returns without a value and cannot stand in the lambda, so the result leaves
        // through this flag. Each place overwrites it; the lambda returns false on a mismatch so
        // that the walk can end there.
        bool same = true;
        ForEachMessagePlace(text, true, [&](qint64 line, qint64 column, qint64 character) {
            // With a stride of 97 the candidates 0, 97, 194 and so on are compared; with 1, all of
            // them.
            if (candidates++ % stride != 0)
                return true;
            const TParsedElement *expected = InnermostAt(elements, character);
            const TElementPlace found = ElementPlaceAt(text, line, column);
            // A null expected means that no element spans the place; path and prefixes must then
            // both be empty.
            same = found.Path == (expected ? expected->Path : QString())
                && found.Prefixes == (expected ? expected->Prefixes : QHash<QString, QString>());
            if (!same)
                qWarning("%s %lld.%lld: %s", qPrintable(path), line, column, qPrintable(found.Path));
            ++places;
            return same;
        });
        QVERIFY(same);
    }
    QVERIFY2(documents > 300 && places > 8000, qPrintable(QStringLiteral("%1 %2").arg(documents).arg(places)));
}

// Places of a document of several megabytes asked of one TElementPlaces,
// far and near in turn, and on a second line of the same start: each is
// found as on a fresh reading, also where an element and a namespace
// declaration begin before a kept place and end after it.
void TestFindingDetail::manyPlacesOfALargeDocument()
{
    QByteArray text = "<?xml version=\"1.0\"?>\n<r xmlns=\"urn:r\">\n";
    QList<std::pair<qint64, qint64>> places;
    qint64 line = 3;
    // The size is checked between blocks only, so the last block is complete and the text ends
    // somewhat above 6 MiB. Each block binds p to a namespace of its own, so prefixes carried over
    // from another block would show up as a difference.
    for (int block = 0; text.size() < (6 << 20); ++block) {
        text += "<b" + QByteArray::number(block) + " xmlns:p=\"urn:p" + QByteArray::number(block) + "\">\n";
        ++line;
        for (int i = 0; i < 2000; ++i) {
            text += "  <p:a n=\"" + QByteArray::number(i) + "\"><c>\xc3\xa4" + QByteArray::number(i * block)
                + "</c><!-- <x> --></p:a>\n";
            // This holds for i = 0, 997 and 1994; with the place on the block's end tag that makes
            // four places per block.
            if (i % 997 == 0)
                places.append({ line, i % 2 ? 26 : 8 }); // after "</c>", on "<c"'s ">"
            ++line;
        }
        text += "</b" + QByteArray::number(block) + ">\n";
        places.append({ line, 5 });
        ++line;
    }
    text += "</r>\n";
    // Far and near in turn.
    QList<std::pair<qint64, qint64>> order;
    // Even steps take places from the front, odd ones from the back, each place once: four places
    // are visited as 0, 3, 1, 2. Lookups thus jump backwards as well as forwards.
    for (qsizetype i = 0; i < places.size(); ++i)
        order.append(places.at(i % 2 ? places.size() - 1 - i / 2 : i / 2));
    TElementPlaces many(text);
    for (const auto &[l, column] : std::as_const(order)) {
        const TElementPlace fresh = ElementPlaceAt(text, l, column);
        const TElementPlace kept = many.At(l, column);
        // Two empty paths would also be equal, so the fresh result must first prove to lie inside
        // a block.
        QVERIFY2(fresh.Path.startsWith(QStringLiteral("/r/b")), qPrintable(fresh.Path));
        QCOMPARE(kept.Path, fresh.Path);
        QCOMPARE(kept.Prefixes, fresh.Prefixes);
    }
    QVERIFY(places.size() > 40);
}

void TestFindingDetail::shortenNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // This must equal the key in shortenNames(); an undeclared namespace would leave only the
    // local name.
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
    // Braces count as a name only with a namespace without spaces inside and a name or "*"
    // directly behind. The last case has a declared namespace but a space after the brace, so it
    // stays.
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
        { QStringLiteral("urn:beispiel:namen:ubl:schema:xsd:CommonAggregateComponents-2"), QStringLiteral("cac") },
        { QStringLiteral("urn:cbc"), QStringLiteral("cbc") },
        { QStringLiteral("urn:inv"), QString() },
    };
    QCOMPARE(ShortenNames(text, prefixes), shown);
}

void TestFindingDetail::shortenedListedOnce()
{
    // The list receives one entry per distinct name in order of first appearance: three names in
    // the text, but {urn:b}x occurs twice. urn:b has no prefix here, and its name is listed all
    // the same.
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
    // The "(s)" earlier in the message is a pair of parentheses too, but must not be taken for the
    // list.
    QTest::newRow("one") << QStringLiteral("Element 'doc': Missing child element(s). Expected is ( c ).")
                         << QStringList { QStringLiteral("c") };
    // Names keep their namespace in braces, as ShortenNames() takes them.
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
