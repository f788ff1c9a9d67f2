#include "findings.h"

#include <QtTest>

class TestFindings : public QObject
{
    Q_OBJECT

private slots:
    void formatFinding_data();
    void formatFinding();
    void readFindingPosition_data();
    void readFindingPosition();
    void caretTarget_data();
    void caretTarget();
    void fromValidatorLineToCaret_data();
    void fromValidatorLineToCaret();
};

void TestFindings::formatFinding_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("drive letter's colon starts no match")
        << QByteArray("C:\\Temp\\20250302_090507.XMLRES:12.5: Element x: not expected.")
        << QByteArray("0012-0005: Element x: not expected.");
    QTest::newRow("no blank before message")
        << QByteArray("/tmp/20250302_090507.XMLRES:3.17:message") << QByteArray("0003-0017:message");
    QTest::newRow("separator a letter") << QByteArray("x:1a2:y") << QByteArray("0000-0000:y");
    QTest::newRow("no position") << QByteArray("file.xml - no position here")
                                 << QByteArray("file.xml - no position here");
    QTest::newRow("empty line") << QByteArray() << QByteArray();
    QTest::newRow("schema line, column 0")
        << QByteArray("test/schemas/annot-err_0.xsd:7.0: Element 'annotation': The attribute 'death' is not allowed.")
        << QByteArray("0007-0000: Element 'annotation': The attribute 'death' is not allowed.");
    QTest::newRow("empty message") << QByteArray("f.XMLRES:3.4:") << QByteArray("0003-0004:");
    QTest::newRow("message bytes unchanged")
        << QByteArray("f.XMLRES:3.4: Wert \xC3\xA4\xFF\x01") << QByteArray("0003-0004: Wert \xC3\xA4\xFF\x01");
    QTest::newRow("only the first position counts")
        << QByteArray("a.xml:3.4: see b.xml:5.6: here") << QByteArray("0003-0004: see b.xml:5.6: here");
    QTest::newRow("leading zeros") << QByteArray("f:0012.0005:m") << QByteArray("0012-0005:m");
    QTest::newRow("line and column 0") << QByteArray("f:0.0:m") << QByteArray("0000-0000:m");

    // Four digits at most on either side.
    QTest::newRow("line 9999, column 9999") << QByteArray("f.XMLRES:9999.9999: m") << QByteArray("9999-9999: m");
    QTest::newRow("line 10000") << QByteArray("f.XMLRES:10000.5: m") << QByteArray("f.XMLRES:10000.5: m");
    QTest::newRow("column 10000") << QByteArray("f.XMLRES:12.10000: m") << QByteArray("f.XMLRES:12.10000: m");
    QTest::newRow("no digits before the point") << QByteArray("f:.5: m") << QByteArray("f:.5: m");
    QTest::newRow("no closing colon") << QByteArray("f:12.5 m") << QByteArray("f:12.5 m");

    // The message starts after the first place the position text stands.
    QTest::newRow("position text earlier in a folder name")
        << QByteArray("/data/run12.5/f.XMLRES:12.5: msg") << QByteArray("0012-0005:f.XMLRES:12.5: msg");
    QTest::newRow("position text right before the match") << QByteArray("f1.2:1.2:m") << QByteArray("0001-0002:1.2:m");

    // The "." of the pattern is any character.
    QTest::newRow("digit as separator") << QByteArray("f:1234:m") << QByteArray("1234-0000:m");
    QTest::newRow("blank as separator") << QByteArray("f:1 2:m") << QByteArray("0000-0000:m");
    QTest::newRow("hexadecimal through x") << QByteArray("f:0x1A:m") << QByteArray("f:0x1A:m");
    QTest::newRow("x after 0 reads as hexadecimal") << QByteArray("f:0x1:m") << QByteArray("0001-0000:m");
    QTest::newRow("x after 1 is no number") << QByteArray("f:1x2:m") << QByteArray("0000-0000:m");
    QTest::newRow("$ inside is no number") << QByteArray("f:1$2:m") << QByteArray("0000-0000:m");
    // A colon as separator drops out of the position text, which then stands
    // nowhere in the line: the message is counted from before the line.
    QTest::newRow("colon as separator") << QByteArray("f:12:5:m") << QByteArray("0125-0000:2:5:m");

    // Numbers wrap at 65,536; the padding is a minimum width.
    QTest::newRow("nine digits wrap") << QByteArray("f:123456789:m") << QByteArray("52501-0000:m");
    QTest::newRow("65536 wraps to 0") << QByteArray("f:65536:m") << QByteArray("0000-0000:m");
    QTest::newRow("65535 stays") << QByteArray("f:65535:m") << QByteArray("65535-0000:m");
}

void TestFindings::formatFinding()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    QCOMPARE(FormatFinding(line), expected);
}

void TestFindings::readFindingPosition_data()
{
    QTest::addColumn<QString>("resultLine");
    QTest::addColumn<bool>("hasLine");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("hasColumn");
    QTest::addColumn<int>("column");

    QTest::newRow("finding") << QStringLiteral("0012-0005: Element x: not expected.") << true << 12 << true << 5;
    QTest::newRow("finding without blank") << QStringLiteral("0003-0017:message") << true << 3 << true << 17;
    QTest::newRow("zeros") << QStringLiteral("0000-0000:y") << true << 0 << true << 0;
    QTest::newRow("five digit line") << QStringLiteral("52501-0000:m") << true << 5250 << true << 0;
    QTest::newRow("done line") << QStringLiteral("Validierung beendet") << false << 0 << false << 0;
    QTest::newRow("empty") << QString() << false << 0 << false << 0;
    QTest::newRow("summary") << QStringLiteral("3 Fehler gefunden") << false << 0 << false << 0;
    QTest::newRow("line left unchanged") << QStringLiteral("file.xml - no position here") << false << 0 << false << 0;
    QTest::newRow("shorter than four") << QStringLiteral("12") << true << 12 << false << 0;
    QTest::newRow("line only") << QStringLiteral("0012") << true << 12 << false << 0;
    QTest::newRow("column no number") << QStringLiteral("0012-abcd: x") << true << 12 << false << 0;
    QTest::newRow("column only blanks") << QStringLiteral("0012-    : x") << true << 12 << false << 0;
    QTest::newRow("column shorter") << QStringLiteral("0012-7") << true << 12 << true << 7;
    QTest::newRow("line not a number") << QStringLiteral("12a4-0005: x") << false << 0 << false << 0;

    // The integer syntax, on both sides of each rule, as a four-character field.
    QTest::newRow("leading blanks") << QStringLiteral("  12-0005") << true << 12 << true << 5;
    QTest::newRow("trailing blank") << QStringLiteral(" 12 -0005") << false << 0 << false << 0;
    QTest::newRow("blanks only") << QStringLiteral("    -0005") << false << 0 << false << 0;
    QTest::newRow("tab is no blank") << QStringLiteral("\t123-0005") << false << 0 << false << 0;
    QTest::newRow("plus") << QStringLiteral("+012-0005") << true << 12 << true << 5;
    QTest::newRow("minus") << QStringLiteral("-012-0005") << true << -12 << true << 5;
    QTest::newRow("two signs") << QStringLiteral("+-12-0005") << false << 0 << false << 0;
    QTest::newRow("sign alone") << QStringLiteral("-") << false << 0 << false << 0;
    QTest::newRow("blank after sign") << QStringLiteral("- 12-0005") << false << 0 << false << 0;
    QTest::newRow("$ hexadecimal") << QStringLiteral("$01F-0005") << true << 31 << true << 5;
    QTest::newRow("x hexadecimal") << QStringLiteral("x1f0-0005") << true << 496 << true << 5;
    QTest::newRow("X hexadecimal") << QStringLiteral("X1F0-0005") << true << 496 << true << 5;
    QTest::newRow("0x hexadecimal") << QStringLiteral("0x1A-0x1F") << true << 26 << true << 31;
    QTest::newRow("0X hexadecimal") << QStringLiteral("0X1a-$0ff") << true << 26 << true << 255;
    QTest::newRow("signed hexadecimal") << QStringLiteral("-$1F") << true << -31 << false << 0;
    QTest::newRow("hex letters without prefix") << QStringLiteral("001F-0005") << false << 0 << false << 0;
    QTest::newRow("prefix without digits") << QStringLiteral("0012-$") << true << 12 << false << 0;
    QTest::newRow("0x without digits") << QStringLiteral("0x-0005") << false << 0 << false << 0;
    QTest::newRow("g is no hex digit") << QStringLiteral("$1G0-0005") << false << 0 << false << 0;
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
    if (hasLine)
        QCOMPARE(position.Line, line);
    if (hasColumn)
        QCOMPARE(position.Column, column);
}

void TestFindings::caretTarget_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("expectedLine");
    QTest::addColumn<int>("expectedColumn");

    QTest::newRow("beyond the last line") << 12 << 5 << 8 << 8 << 5;
    QTest::newRow("on the last line") << 8 << 5 << 8 << 8 << 5;
    QTest::newRow("past the end of its line") << 3 << 200 << 8 << 3 << 200;
    QTest::newRow("column 1025") << 3 << 1025 << 8 << 3 << 1025;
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

    QTest::newRow("inside") << QByteArray("/tmp/20250302_090507.XMLRES:3.17: Element 'x': m") << 8 << true << 3 << 17;
    QTest::newRow("beyond the end") << QByteArray("/tmp/20250302_090507.XMLRES:12.5: m") << 8 << true << 8 << 5;
    QTest::newRow("zeros") << QByteArray("x:1a2:y") << 8 << true << 1 << 1;
    QTest::newRow("schema line") << QByteArray("XSD/Laborbefund.xsd:4.0: m") << 8 << true << 4 << 1;
    QTest::newRow("no position") << QByteArray("failed to load external entity \"a.imp\"") << 8 << false << 0 << 0;
}

void TestFindings::fromValidatorLineToCaret()
{
    QFETCH(QByteArray, validatorLine);
    QFETCH(int, lineCount);
    QFETCH(bool, moves);
    QFETCH(int, expectedLine);
    QFETCH(int, expectedColumn);

    const TFindingPosition position = ReadFindingPosition(QString::fromUtf8(FormatFinding(validatorLine)));
    QCOMPARE(position.HasLine, moves);
    if (!moves)
        return;
    QVERIFY(position.HasColumn);
    const TCaretTarget target = CaretTarget(position.Line, position.Column, lineCount);
    QCOMPARE(target.Line, expectedLine);
    QCOMPARE(target.Column, expectedColumn);
}

QTEST_GUILESS_MAIN(TestFindings)
#include "tst_findings.moc"
