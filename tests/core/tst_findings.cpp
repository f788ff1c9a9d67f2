/*
 * Checks the steps that turn a validator message into a caret position, a marked byte range and a
 * row to jump to. Qt Test calls each "_data" slot first to fill a table, then runs the slot of the
 * same name once per row, so the tests share no state. One test chains the real steps:
 * ReadCheckReport parses the raw line, FormatFinding writes it for the list, ReadFindingPosition
 * reads it back and CaretTarget limits it. Writer and reader must therefore keep to the same line
 * layout.
 */
#include "findings.h"
#include "resultlist.h"

#include <QtTest>

class TestFindings : public QObject
{
    Q_OBJECT

private slots:
    // The pairing goes by name: renaming a slot without its "_data" partner leaves the test
    // without rows. Column names and types in addColumn must likewise match the QFETCH lines of
    // the partner.
    void readFindingPosition_data();
    void readFindingPosition();
    void caretTarget_data();
    void caretTarget();
    void fromValidatorLineToCaret_data();
    void fromValidatorLineToCaret();
    void findingRange_data();
    void findingRange();
    void neighbourFinding_data();
    void neighbourFinding();
};

void TestFindings::readFindingPosition_data()
{
    // Where hasLine or hasColumn is false, the 0 beside it is only a filler; the test body does
    // not compare it.
    QTest::addColumn<QString>("resultLine");
    QTest::addColumn<bool>("hasLine");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("hasColumn");
    QTest::addColumn<int>("column");

    QTest::newRow("finding") << QStringLiteral("0012-0005: Element x: not expected.") << true << 12 << true << 5;
    QTest::newRow("finding without blank") << QStringLiteral("0003-0017:message") << true << 3 << true << 17;
    QTest::newRow("zeros") << QStringLiteral("0000-0000:y") << true << 0 << true << 0;
    // Positions past 9999 are written with more digits and read whole.
    QTest::newRow("five digit line") << QStringLiteral("52501-0000:m") << true << 52501 << true << 0;
    QTest::newRow("done line") << QStringLiteral("Validierung beendet") << false << 0 << false << 0;
    QTest::newRow("empty") << QString() << false << 0 << false << 0;
    QTest::newRow("summary") << QStringLiteral("3 Fehler gefunden") << false << 0 << false << 0;
    QTest::newRow("line left unchanged") << QStringLiteral("file.xml - no position here") << false << 0 << false << 0;
    QTest::newRow("shorter than four") << QStringLiteral("12") << true << 12 << false << 0;
    QTest::newRow("line only") << QStringLiteral("0012") << true << 12 << false << 0;
    // An unreadable column does not spoil the line: "0012" still counts as 12 here and in the next
    // row.
    QTest::newRow("column no number") << QStringLiteral("0012-abcd: x") << true << 12 << false << 0;
    QTest::newRow("column only blanks") << QStringLiteral("0012-    : x") << true << 12 << false << 0;
    QTest::newRow("column shorter") << QStringLiteral("0012-7") << true << 12 << true << 7;
    // The reverse does not hold: without a readable line the column is dropped too, although
    // "0005" could be read by itself.
    QTest::newRow("line not a number") << QStringLiteral("12a4-0005: x") << false << 0 << false << 0;

    // The integer syntax, on both sides of each rule, as a four-character field.
    QTest::newRow("leading blanks") << QStringLiteral("  12-0005") << true << 12 << true << 5;
    // Blanks may stand before the digits but not after them, so "  12" is 12 and " 12 " is no
    // number.
    QTest::newRow("trailing blank") << QStringLiteral(" 12 -0005") << false << 0 << false << 0;
    QTest::newRow("blanks only") << QStringLiteral("    -0005") << false << 0 << false << 0;
    QTest::newRow("tab is no blank") << QStringLiteral("\t123-0005") << false << 0 << false << 0;
    QTest::newRow("plus") << QStringLiteral("+012-0005") << true << 12 << true << 5;
    // The first four characters, "-012", are the line field and the hyphen after them is the
    // separator. Splitting at the first hyphen would leave an empty line field.
    QTest::newRow("minus") << QStringLiteral("-012-0005") << true << -12 << true << 5;
    QTest::newRow("two signs") << QStringLiteral("+-12-0005") << false << 0 << false << 0;
    QTest::newRow("sign alone") << QStringLiteral("-") << false << 0 << false << 0;
    QTest::newRow("blank after sign") << QStringLiteral("- 12-0005") << false << 0 << false << 0;
    // With the prefix $ the rest is base 16: 01F is 1 * 16 + 15 = 31.
    QTest::newRow("$ hexadecimal") << QStringLiteral("$01F-0005") << true << 31 << true << 5;
    // x1f0 is 1 * 256 + 15 * 16 + 0 = 496; the prefix works without a leading zero.
    QTest::newRow("x hexadecimal") << QStringLiteral("x1f0-0005") << true << 496 << true << 5;
    QTest::newRow("X hexadecimal") << QStringLiteral("X1F0-0005") << true << 496 << true << 5;
    QTest::newRow("0x hexadecimal") << QStringLiteral("0x1A-0x1F") << true << 26 << true << 31;
    QTest::newRow("0X hexadecimal") << QStringLiteral("0X1a-$0ff") << true << 26 << true << 255;
    // The sign comes before the prefix, and "-$1F" fills exactly one field: -(16 + 15) = -31, with
    // no column.
    QTest::newRow("signed hexadecimal") << QStringLiteral("-$1F") << true << -31 << false << 0;
    QTest::newRow("hex letters without prefix") << QStringLiteral("001F-0005") << false << 0 << false << 0;
    QTest::newRow("prefix without digits") << QStringLiteral("0012-$") << true << 12 << false << 0;
    QTest::newRow("0x without digits") << QStringLiteral("0x-0005") << false << 0 << false << 0;
    QTest::newRow("g is no hex digit") << QStringLiteral("$1G0-0005") << false << 0 << false << 0;
    // U+FF10 to U+FF13 are the fullwidth forms of 0 to 3. A Unicode-aware digit test such as
    // QChar::isDigit would take them, so the reader has to compare with the ASCII digits.
    QTest::newRow("wide digits are no digits")
        << QStringLiteral("\uFF10\uFF11\uFF12\uFF13-0005") << false << 0 << false << 0;
}

void TestFindings::readFindingPosition()
{
    QFETCH(QString, resultLine);
    QFETCH(bool, hasLine);
    QFETCH(int, line);
    QFETCH(bool, hasColumn);
    QFETCH(int, column);

    const TFindingPosition position = ReadFindingPosition(resultLine);
    QCOMPARE(position.HasLine, hasLine);
    QCOMPARE(position.HasColumn, hasColumn);
    // The numbers are compared only when their flag is set, so the test fixes nothing about Line
    // and Column of an unread position.
    if (hasLine)
        QCOMPARE(position.Line, line);
    if (hasColumn)
        QCOMPARE(position.Column, column);
}

void TestFindings::caretTarget_data()
{
    // The line is brought into 1 to lineCount and the column into 1 to 1025. Each limit is tested
    // on the value itself and beyond it.
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("expectedLine");
    QTest::addColumn<int>("expectedColumn");

    QTest::newRow("beyond the last line") << 12 << 5 << 8 << 8 << 5;
    QTest::newRow("on the last line") << 8 << 5 << 8 << 8 << 5;
    QTest::newRow("past the end of its line") << 3 << 200 << 8 << 3 << 200;
    QTest::newRow("column 1025") << 3 << 1025 << 8 << 3 << 1025;
    // One past the limit: 1026 becomes 1025, just as 5000 does.
    QTest::newRow("column 1026") << 3 << 1026 << 8 << 3 << 1025;
    QTest::newRow("column 5000") << 3 << 5000 << 8 << 3 << 1025;
    QTest::newRow("zeros") << 0 << 0 << 8 << 1 << 1;
    QTest::newRow("negative") << -12 << -5 << 8 << 1 << 1;
    QTest::newRow("empty document") << 5 << 5 << 0 << 1 << 5;
    QTest::newRow("one line") << 5 << 5 << 1 << 1 << 5;
}

void TestFindings::caretTarget()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, lineCount);
    QFETCH(int, expectedLine);
    QFETCH(int, expectedColumn);

    const TCaretTarget target = CaretTarget(line, column, lineCount);
    QCOMPARE(target.Line, expectedLine);
    QCOMPARE(target.Column, expectedColumn);
}

// The way a finding takes: the validator's line, the list's line, the caret.
void TestFindings::fromValidatorLineToCaret_data()
{
    QTest::addColumn<QByteArray>("validatorLine");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<int>("expectedLine");
    QTest::addColumn<int>("expectedColumn");

    // The path before ":3.17:" must equal the copy name used in the test body; that is how the
    // message counts as one about the document.
    QTest::newRow("inside") << QByteArray("/tmp/20250302_090507.XMLRES:3.17: Element 'x': m") << 8 << true << 3 << 17;
    QTest::newRow("beyond the end") << QByteArray("/tmp/20250302_090507.XMLRES:12.5: m") << 8 << true << 8 << 5;
    QTest::newRow("far beyond four digits")
        << QByteArray("/tmp/20250302_090507.XMLRES:12000.70000: m") << 20000 << true << 12000 << MaxCaretColumn;
    // Lines of the schema or of no file are never placed in the document.
    QTest::newRow("schema line") << QByteArray("XSD/Laborbefund.xsd:4.0: m") << 8 << false << 0 << 0;
    QTest::newRow("no position") << QByteArray("failed to load external entity \"a.imp\"") << 8 << false << 0 << 0;
}

void TestFindings::fromValidatorLineToCaret()
{
    QFETCH(QByteArray, validatorLine);
    QFETCH(int, lineCount);
    QFETCH(bool, moves);
    QFETCH(int, expectedLine);
    QFETCH(int, expectedColumn);

    // The report is built as for a validator that did start and called the copy invalid; the row
    // supplies the single message.
    TChildStatus status;
    status.Started = true;
    status.Code = 1;
    const QByteArray copy = "/tmp/20250302_090507.XMLRES";
    const TCheckReport report = ReadCheckReport(status, { copy + " - invalid" }, { validatorLine }, copy);
    // QCOMPARE leaves the function when it fails, so first() below is reached only with exactly
    // one message in the list.
    QCOMPARE(report.Document.size(), qsizetype(moves ? 1 : 0));
    if (!moves)
        return;
    // The finding goes through its list text on purpose: a change to the layout in FormatFinding
    // that ReadFindingPosition does not follow fails here.
    const TFindingPosition position
        = ReadFindingPosition(QString::fromUtf8(FormatFinding(report.Document.first(), false)));
    QVERIFY(position.HasLine);
    QVERIFY(position.HasColumn);
    const TCaretTarget target = CaretTarget(position.Line, position.Column, lineCount);
    QCOMPARE(target.Line, expectedLine);
    QCOMPARE(target.Column, expectedColumn);
}

// F8 and Umschalt+F8 step through the finding lines and go round at the ends.
void TestFindings::neighbourFinding_data()
{
    QTest::addColumn<int>("findings"); // 0, 1 or 2 finding lines in the list
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("wrapped");
    // Two findings: 0 note, 1 finding, 2 plain line, 3 finding, 4 closing line.
    QTest::newRow("nothing selected, forward") << 2 << -1 << 1 << 1 << false;
    QTest::newRow("to the second") << 2 << 1 << 1 << 3 << false;
    QTest::newRow("from a plain line") << 2 << 2 << 1 << 3 << false;
    // From row 3 only the closing line is left below, so the search starts again at the top and
    // reports row 1 as wrapped.
    QTest::newRow("past the last") << 2 << 3 << 1 << 1 << true;
    QTest::newRow("from the closing line") << 2 << 4 << 1 << 1 << true;
    // Going back from -1 starts behind the last row, so row 3 is reached without wrapping.
    QTest::newRow("nothing selected, back") << 2 << -1 << -1 << 3 << false;
    QTest::newRow("back to the first") << 2 << 3 << -1 << 1 << false;
    QTest::newRow("before the first") << 2 << 1 << -1 << 3 << true;
    QTest::newRow("from the note, back") << 2 << 0 << -1 << 3 << true;
    // A single finding is its own neighbour: the search goes once round the list and comes back to
    // row 1, which counts as wrapped.
    QTest::newRow("the only one, forward") << 1 << 1 << 1 << 1 << true;
    QTest::newRow("the only one, back") << 1 << 1 << -1 << 1 << true;
    // With no finding to reach, the row is -1 and wrapped is false, even though the whole list was
    // looked through.
    QTest::newRow("none, forward") << 0 << 0 << 1 << -1 << false;
    QTest::newRow("none, back") << 0 << -1 << -1 << -1 << false;
}

void TestFindings::neighbourFinding()
{
    QFETCH(int, findings);
    QFETCH(int, from);
    QFETCH(int, step);
    QFETCH(int, row);
    QFETCH(bool, wrapped);
    // Builds an invalid report with one document message, which adds one row to the list.
    const auto finding = [](qint64 line) {
        TCheckReport report;
        report.Verdict = TVerdict::Invalid;
        TValidatorMessage message;
        message.Line = line;
        message.Column = 1;
        message.Text = "Meldung";
        report.Document.append(message);
        return report;
    };
    TResultList list;
    // The order of these calls fixes the row numbers in the table. Without findings the list is
    // note, plain line, closing line, so row 1 is then no finding.
    list.Append(QStringLiteral("Validiere gegen XSD: a.xsd"));
    if (findings > 0)
        list.AppendFindings(finding(3));
    list.Append(QStringLiteral("zwischen"));
    if (findings > 1)
        list.AppendFindings(finding(7));
    list.Append(QStringLiteral("Validierung beendet"));
    QCOMPARE(list.IsFinding(1), findings > 0);
    // Starts as the opposite of the expected value, so a call that leaves the flag unset fails the
    // comparison, also where no finding exists.
    bool round = !wrapped;
    QCOMPARE(list.NeighbourFinding(from, step, &round), row);
    QCOMPARE(round, wrapped);
}

// Runs the tests on a QCoreApplication, without a display. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestFindings)
#include "tst_findings.moc"

// What a finding's mark covers: "#" in the document stands for the
// validator's place (and is taken out), the row gives the text covered.
void TestFindings::findingRange_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("covered");

    const QByteArray telefax = "<Praxis>\n    <Telefax>#+49 551</Telefax>\n</Praxis>";
    // A place on the closing ">" still belongs to the tag, and the mark covers it from "<" to ">".
    QTest::newRow("on the start tag's >")
        << QByteArray("<Praxis>\n    <Telefax#>+49 551</Telefax>\n</Praxis>")
        << "Element 'Telefax': This element is not expected." << QByteArray("<Telefax>");
    QTest::newRow("on the end tag's >")
        << QByteArray("<r>\n  <Befundnummer>B-24-4711</Befundnummer#>\n</r>")
        << "Element 'Befundnummer': [facet 'pattern'] The value 'B-24-4711' is not accepted by the pattern 'B-[0-9]+'."
        << QByteArray("<Befundnummer>");
    QTest::newRow("after the start tag") << telefax << "Element 'Telefax': This element is not expected."
                                         << QByteArray("<Telefax>");
    // The message gives the namespace and the document a prefix, so the match rests on the local
    // name "Telefax". The mark also runs across the line break inside the tag.
    QTest::newRow("namespace in braces, prefix in the document")
        << QByteArray("<a xmlns:p=\"urn:x\"><p:Telefax\n  id=\"1\">#x</p:Telefax></a>")
        << "Element '{urn:x}Telefax': This element is not expected." << QByteArray("<p:Telefax\n  id=\"1\">");
    QTest::newRow("after the end tag")
        << QByteArray("<r>\n  <Befundnummer>B-24-4711</Befundnummer>#\n</r>")
        << "Element 'Befundnummer': [facet 'pattern'] The value 'B-24-4711' is not accepted by the pattern 'B-[0-9]+'."
        << QByteArray("<Befundnummer>");
    // Looking back for the nearest "<g" would be wrong: <g>x</g> is a closed pair and <g/> closes
    // itself, so the end tag before the place belongs to <g a="1">.
    QTest::newRow("end tag of a nested element of the same name")
        << QByteArray("<g><g a=\"1\"><g/><g>x</g></g>#</g>") << "Element 'g': Missing child element(s)."
        << QByteArray("<g a=\"1\">");
    // The mark runs from the attribute's name to its closing quote, including the blanks around
    // "=" and whichever quotes are used.
    QTest::newRow("attribute and its value")
        << QByteArray("<Analyse Nr=\"1\" Code = 'Krea' Art=\"x\">#</Analyse>")
        << "Element 'Analyse', attribute 'Code': [facet 'pattern'] The value 'Krea' is not accepted."
        << QByteArray("Code = 'Krea'");
    // The plain type="u" must not be taken: a name with a namespace in the message needs the
    // prefixed attribute.
    QTest::newRow("prefixed attribute")
        << QByteArray("<a xsi:type=\"T\" type=\"u\">#</a>")
        << "Element 'a', attribute '{http://www.w3.org/2001/XMLSchema-instance}type': The QName value is not valid."
        << QByteArray("xsi:type=\"T\"");
    QTest::newRow("attribute not in the tag: the tag")
        << QByteArray("<a b=\"1\">#</a>") << "Element 'a', attribute 'c': The attribute is required."
        << QByteArray("<a b=\"1\">");
    // The tag before the place is <b/>, not the named "a", so the mark falls back to the one
    // character at the place.
    QTest::newRow("another element before the place: one character")
        << QByteArray("<a><b/>#x</a>") << "Element 'a': Missing child element(s)." << QByteArray("x");
    QTest::newRow("no element named: one character")
        << QByteArray("<a>\n<b></a>#\n") << "Opening and ending tag mismatch: b line 2 and a" << QByteArray("\n");
    // C3 A4 is a single character; a mark of one byte would cut it in half.
    QTest::newRow("one character is a whole UTF-8 sequence")
        << QByteArray("<a>#\xc3\xa4</a>") << "parser error : x" << QByteArray("\xc3\xa4");
    QTest::newRow("place at the end") << QByteArray("<a/>#") << "Element 'b': x" << QByteArray();
    // The start tag lies 70007 bytes before the place, and the search back gives up earlier. The
    // place is the end of the document, so no character is left to mark either.
    QTest::newRow("start tag beyond the search") << QByteArray("<a>" + QByteArray(70000, 'x') + "</a>#")
                                                 << "Element 'a': Missing child element(s)." << QByteArray();
}

void TestFindings::findingRange()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, message);
    QFETCH(QByteArray, covered);
    // Once the "#" is removed, its index is the byte offset of the place. The first "#" counts, so
    // a row must not have another one before it.
    const qsizetype at = document.indexOf('#');
    document.remove(at, 1);
    const TByteRange range = FindingRange(document, at, message);
    // End is exclusive, so the length is End - Start and an empty range gives an empty text.
    QCOMPARE(document.mid(range.Start, range.End - range.Start), covered);
}
