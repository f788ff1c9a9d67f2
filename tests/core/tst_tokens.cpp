/*
 * Checks helpers that work on plain bytes: picking a field by number, replacing text, collecting
 * regular expression matches, and splitting or joining lines. Nearly everything is a table of rows
 * fed to one call and compared with the exact bytes expected. Many rows record behaviour at the
 * edges, such as empty input, a NUL in the text or a missing match, so a changed result there
 * means a changed contract for callers.
 */
#include "textlines.h"
#include "tokens.h"

#include <QtTest>

// Apart from countZeroStopsAt65536, which runs once, each test runs once for every row that its
// _data slot adds.
class TestTokens : public QObject
{
    Q_OBJECT

private slots:
    void getToken_data();
    void getToken();
    void replaceAll_data();
    void replaceAll();
    void regExMatches_data();
    void regExMatches();
    void countZeroStopsAt65536();
    void programPatterns_data();
    void programPatterns();
    void longMatches_data();
    void longMatches();
    void splitLines_data();
    void splitLines();
};

// Fields count from 1, and index 0 stands for the whole text. A field that is empty and one that
// does not exist both give an empty result, so a caller cannot tell them apart.
void TestTokens::getToken_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("first") << QByteArray("10:20:30:40") << 1 << QByteArray("10");
    QTest::newRow("second") << QByteArray("10:20:30:40") << 2 << QByteArray("20");
    QTest::newRow("third") << QByteArray("10:20:30:40") << 3 << QByteArray("30");
    QTest::newRow("last runs to end") << QByteArray("10:20:30:40") << 4 << QByteArray("40");
    QTest::newRow("beyond last") << QByteArray("10:20:30:40") << 5 << QByteArray();
    QTest::newRow("no delimiter, 1") << QByteArray("abc") << 1 << QByteArray("abc");
    QTest::newRow("no delimiter, 2") << QByteArray("abc") << 2 << QByteArray();
    QTest::newRow("empty text, 1") << QByteArray() << 1 << QByteArray();
    QTest::newRow("empty text, 3") << QByteArray() << 3 << QByteArray();
    QTest::newRow("empty middle field") << QByteArray("a::c") << 2 << QByteArray();
    // Two delimiters in a row enclose an empty field that keeps its number: "a::c" has a, nothing
    // and c as 1, 2 and 3. Skipping empty fields would shift those behind them.
    QTest::newRow("field after empty keeps number") << QByteArray("a::c") << 3 << QByteArray("c");
    QTest::newRow("empty field after trailing delimiter") << QByteArray("a:b:") << 3 << QByteArray();
    QTest::newRow("index 0 is whole text") << QByteArray("a:b:c") << 0 << QByteArray("a:b:c");
    QTest::newRow("index 65535") << QByteArray("a:b") << 65535 << QByteArray();
}

void TestTokens::getToken()
{
    QFETCH(QByteArray, text);
    QFETCH(int, index);
    QFETCH(QByteArray, expected);
    // The index is stored as int in the table and narrowed here, so a row must stay within 0 to
    // 65535.
    QCOMPARE(GetToken(text, ':', quint16(index)), expected);
}

void TestTokens::replaceAll_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("search");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("case-sensitive") << QByteArray("DEFAULT.RECT=1;default.rect=2;") << QByteArray("default.rect=")
                                    << QByteArray() << QByteArray("DEFAULT.RECT=1;2;");
    // The scan goes on behind each match: "aaaa" holds "aa" at 0 and 2, which gives "bb". The one
    // at 1 overlaps and is not counted.
    QTest::newRow("not overlapping") << QByteArray("aaaa") << QByteArray("aa") << QByteArray("b") << QByteArray("bb");
    // The inserted "aa" contains the search text again. Scanning it once more would never come to
    // an end.
    QTest::newRow("replacement not scanned again")
        << QByteArray("ab") << QByteArray("a") << QByteArray("aa") << QByteArray("aab");
    // An empty search text would fit everywhere, so the text has to come back unchanged.
    QTest::newRow("empty search") << QByteArray("abc") << QByteArray() << QByteArray("x") << QByteArray("abc");
}

void TestTokens::replaceAll()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, search);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, expected);
    QCOMPARE(ReplaceAll(text, search, replacement), expected);
}

void TestTokens::regExMatches_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("keepRaw");
    QTest::addColumn<QList<QByteArray>>("expected");
    using L = QList<QByteArray>;
    // The count is an upper limit for the matches returned, and 0 asks for as many as the function
    // will give.
    QTest::newRow("count 1") << QByteArray("a1b2c3") << QByteArray("[0-9]") << 1 << true << L { "1" };
    QTest::newRow("count 2") << QByteArray("a1b2c3") << QByteArray("[0-9]") << 2 << true << L { "1", "2" };
    QTest::newRow("all") << QByteArray("a1b2c3") << QByteArray("[0-9]") << 0 << true << L { "1", "2", "3" };
    // The list has one entry even without a match, so its size does not tell whether something was
    // found. An empty match looks the same.
    QTest::newRow("no match gives one empty entry")
        << QByteArray("abc") << QByteArray("[0-9]") << 5 << true << L { "" };
    // The breaks are taken out of the match, not out of the text beforehand. The pattern needs at
    // least one character between a and b, which here is the CR LF itself; without it nothing
    // would match.
    QTest::newRow("crlf removed unless raw") << QByteArray("a\r\nb") << QByteArray("a.+?b") << 1 << false << L { "ab" };
    QTest::newRow("lone cr and lf stay") << QByteArray("a\rx\nb") << QByteArray("a.+?b") << 1 << false
                                         << L { "a\rx\nb" };
    QTest::newRow("raw keeps crlf") << QByteArray("a\r\nb") << QByteArray("a.+?b") << 1 << true << L { "a\r\nb" };
    QTest::newRow("lazy") << QByteArray("\"x\" \"y\"") << QByteArray("\".+?\"") << 0 << true << L { "\"x\"", "\"y\"" };
    // Each search starts where the last match ended: the first takes four digits, the most
    // allowed, and leaves "5" for the second.
    QTest::newRow("greedy range") << QByteArray("12345") << QByteArray("[0-9]{1,4}") << 0 << true << L { "1234", "5" };
    // The pattern matches nothing at 0, 1 and 2, the end included, hence three entries. After an
    // empty match the search has to advance by itself, or it would stay at the same place.
    QTest::newRow("empty matches move on") << QByteArray("ab") << QByteArray("x{0,2}") << 0 << true << L { "", "", "" };
    // The literal is split because "\02" would be read as one octal escape. The length 3 carries
    // the NUL into the array, and the 2 behind it must not be found.
    QTest::newRow("text ends at NUL") << QByteArray("1\0"
                                                    "2",
        3) << QByteArray("[0-9]") << 0 << true
                                      << L { "1" };
    // The escape takes just two hex digits, so the b that follows is a letter of its own, although
    // it would be a hex digit too.
    QTest::newRow("x20 is a blank") << QByteArray("a b") << QByteArray("a\\x20b") << 1 << true << L { "a b" };
    QTest::newRow("inline case") << QByteArray("XML") << QByteArray("(?i)xml") << 1 << true << L { "XML" };
    // The dot stands for one byte, not one character: two dots take the two bytes of ä and leave
    // the x.
    QTest::newRow("bytes above 0x7f") << QByteArray("\xc3\xa4x") << QByteArray("..") << 1 << true << L { "\xc3\xa4" };
}

void TestTokens::regExMatches()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(int, count);
    QFETCH(bool, keepRaw);
    QFETCH(QList<QByteArray>, expected);
    QCOMPARE(RegExMatches(text, pattern, quint16(count), keepRaw), expected);
}

void TestTokens::countZeroStopsAt65536()
{
    const QByteArray text(70000, 'a');
    // Zero is not without limit: of 70000 possible matches 65536 come back, one more than the
    // largest count that fits in quint16. Asking for 65535 gives exactly that many.
    QCOMPARE(RegExMatches(text, "a", 0, true).size(), 65536);
    QCOMPARE(RegExMatches(text, "a", 65535, true).size(), 65535);
}

void TestTokens::programPatterns_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("expected");
    // Blanks are limited to 1 to 5 between the parts and to 2 before the end, and \x20 admits no
    // tab. The quotes must be double, and nothing else may follow the encoding. The capitals row
    // uses the upper limits of five and two blanks; the rows after it each break one of these
    // rules.
    const QByteArray decl
        = "(?i)<\\?xml\\x20{1,5}version=\"[0-9]{1,2}\\.[0-9]{1,2}\"\\x20{1,5}encoding=\"utf-8\"\\x20{0,2}\\?>";
    QTest::newRow("declaration") << QByteArray("x<?xml version=\"1.0\" encoding=\"utf-8\"?>") << decl
                                 << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    QTest::newRow("declaration in capitals") << QByteArray("<?XML VERSION=\"10.11\"     ENCODING=\"UTF-8\"  ?>") << decl
                                             << QByteArray("<?XML VERSION=\"10.11\"     ENCODING=\"UTF-8\"  ?>");
    QTest::newRow("declaration with tab")
        << QByteArray("<?xml\tversion=\"1.0\" encoding=\"utf-8\"?>") << decl << QByteArray();
    QTest::newRow("declaration single quotes")
        << QByteArray("<?xml version='1.0' encoding='utf-8'?>") << decl << QByteArray();
    QTest::newRow("declaration six blanks")
        << QByteArray("<?xml      version=\"1.0\" encoding=\"utf-8\"?>") << decl << QByteArray();
    QTest::newRow("declaration standalone")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>") << decl << QByteArray();
    // The dot between the numbers is not escaped and so accepts any character, here the a. The
    // colon after C is passed over because no digit follows it.
    QTest::newRow("finding position, any separator")
        << QByteArray("C:\\x:12a5:msg") << QByteArray(":[0-9]{1,4}.[0-9]{1,4}:") << QByteArray(":12a5:");
    QTest::newRow("key with hyphen, upper case")
        << QByteArray("DEFAULT-RECT=1:2;") << QByteArray("(?i)default.rect=.+?;") << QByteArray("DEFAULT-RECT=1:2;");
    // The lazy .+? needs at least one character, so with an empty value it takes the first
    // semicolon and runs on to the next, even on another line. If there is no other, as in the row
    // below, nothing matches.
    QTest::newRow("empty value runs on") << QByteArray("default.xsd=;\r\nx;") << QByteArray("(?i)default.xsd=.+?;")
                                         << QByteArray("default.xsd=;\r\nx;");
    QTest::newRow("empty value, no further semicolon")
        << QByteArray("default.xsd=;") << QByteArray("(?i)default.xsd=.+?;") << QByteArray();
    // The line break inside the match has to stay, so the first match is returned raw.
    QTest::newRow("documentation over two lines") << QByteArray("<xs:documentation>a\r\n  b</xs:documentation>")
                                                  << QByteArray("<xs:documentation>.+?</xs:documentation>")
                                                  << QByteArray("<xs:documentation>a\r\n  b</xs:documentation>");
    // The same effect with quotes: .+? takes the closing quote of the empty name and stops at the
    // one that opens the type.
    QTest::newRow("element name, empty runs on")
        << QByteArray("<xs:element name=\"\" type=\"t\"/>") << QByteArray("(?i)<xs:element\\x20{1,2}name=\".+?\"")
        << QByteArray("<xs:element name=\"\" type=\"");
}

void TestTokens::programPatterns()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, expected);
    // A pattern that does not match gives an empty array, which is what the rows with an empty
    // expected value check.
    QCOMPARE(RegExFirstMatch(text, pattern), expected);
}

void TestTokens::longMatches_data()
{
    // Matches and texts beyond the engine's default limits of ten million steps.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<qsizetype>("start"); // of the expected match in the text
    QTest::addColumn<qsizetype>("length");
    // 25,165,824 bytes, so even one step per byte goes well past ten million.
    const qsizetype big = 24 * 1024 * 1024;
    const QByteArray body(big, 'a');
    // The match starts behind the 11 bytes of <xs:schema>. The two opening tags take 15 + 18 bytes
    // and the closing ones 19 + 16, which makes the 68 added to the body.
    QTest::newRow("documentation of 24 MiB")
        << "<xs:schema><xs:annotation><xs:documentation>" + body + "</xs:documentation></xs:annotation></xs:schema>"
        << QByteArray("(?i)<xs:annotation>.+?</xs:annotation>") << qsizetype(11) << big + 68;
    QTest::newRow("settings value across 24 MiB")
        << "default.rect=" + body + ";" << QByteArray("(?i)default.rect=.+?;") << qsizetype(0) << big + 14;
    // Here the match is short but lies behind a long stretch without one, so the search is tried
    // and fails at very many places first. The 25 bytes are 17 up to the equals sign and 8 for the
    // quoted name.
    QTest::newRow("element name after 24 MiB of other text")
        << body + "<xs:element name=\"Befund\"" << QByteArray("(?i)<xs:element\\x20{1,2}name=\".+?\"") << big
        << qsizetype(25);
    QTest::newRow("position after 24 MiB of a line")
        << body + ":12.5: x" << QByteArray(":[0-9]{1,4}.[0-9]{1,4}:") << big << qsizetype(6);
    QTest::newRow("lazy run of 24 MiB of line breaks")
        << "\"" + QByteArray(big, '\n') + "\"" << QByteArray("\".+?\"") << qsizetype(0) << big + 2;
}

void TestTokens::longMatches()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, length);
    const QByteArray match = RegExFirstMatch(text, pattern);
    // The size is compared first, so a wrong length shows up as two numbers. The content is then
    // checked with QVERIFY against a view, which copies nothing and does not print megabytes on
    // failure.
    QCOMPARE(match.size(), length);
    QVERIFY(match == QByteArrayView(text).sliced(start, length));
}

void TestTokens::splitLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("addsEmpty");
    QTest::addColumn<QList<QByteArray>>("expected");
    using L = QList<QByteArray>;
    // CR LF counts as one break, and a lone CR or LF as one too. In the order LF CR they are two,
    // with an empty line between them.
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << false << L { "a", "b" };
    QTest::newRow("lf") << QByteArray("a\nb\n") << false << L { "a", "b" };
    QTest::newRow("cr") << QByteArray("a\rb\r") << false << L { "a", "b" };
    QTest::newRow("lf cr are two") << QByteArray("a\n\rb") << false << L { "a", "", "b" };
    QTest::newRow("empty line kept") << QByteArray("a\n\nb") << false << L { "a", "", "b" };
    QTest::newRow("no final break") << QByteArray("a\nb") << false << L { "a", "b" };
    QTest::newRow("empty") << QByteArray() << false << L {};
    // With addsEmpty set, a break at the end opens one more, empty line. Without it, "a\nb\n" and
    // "a\nb" give the same two lines, so whether a final break was there is lost.
    QTest::newRow("trailing break adds empty line") << QByteArray("a\r\n") << true << L { "a", "" };
    // The length 7 keeps the bytes behind the NUL in the array, yet the last line ends before it
    // and the rest is dropped.
    QTest::newRow("stops at NUL") << QByteArray("a\nb\0c\nd", 7) << false << L { "a", "b" };
}

void TestTokens::splitLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, addsEmpty);
    QFETCH(QList<QByteArray>, expected);
    QCOMPARE(SplitLines(bytes, { true, addsEmpty }), expected);
    // Joining ends every line with CR LF, the last one included, so splitting the result without
    // addsEmpty gives the same lines back. This check does not depend on the row.
    QCOMPARE(JoinLinesCrLf({ "a", "b" }), QByteArray("a\r\nb\r\n"));
}

QTEST_APPLESS_MAIN(TestTokens)
#include "tst_tokens.moc"
