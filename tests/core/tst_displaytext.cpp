#include "displaytext.h"
#include "filenames.h"

#include <QtTest>

class TestDisplayText : public QObject
{
    Q_OBJECT

private slots:
    void oneLine_data();
    void oneLine();
    void outsideText_data();
    void outsideText();
    void shownListLine_data();
    void shownListLine();
    void terminalSafe_data();
    void terminalSafe();
    void fileNames_data();
    void fileNames();
    void byteColumn_data();
    void byteColumn();
};

void TestDisplayText::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no break") << QStringLiteral("Befund - Laborwerte") << QStringLiteral("Befund - Laborwerte");
    QTest::newRow("CR LF and the next line's blanks")
        << QStringLiteral("Zeile eins\r\n   Zeile zwei") << QStringLiteral("Zeile eins    Zeile zwei");
    QTest::newRow("LF, CR, LF CR") << QStringLiteral("a\nb\rc\n\rd") << QStringLiteral("a b c  d");
    QTest::newRow("breaks at both ends") << QStringLiteral("\r\n\r\nx\r") << QStringLiteral("  x ");
    QTest::newRow("Unicode separators") << QStringLiteral("a\u2028b\r\u2029c") << QStringLiteral("a b  c");
    QTest::newRow("empty") << QString() << QString();
}

void TestDisplayText::oneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(OneLine(text), shown);
}

void TestDisplayText::outsideText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("f:1.2: Element 'a'") << QStringLiteral("f:1.2: Element 'a'");
    QTest::newRow("UTF-8 stays") << QByteArray("Gr\xc3\xb6\xc3\x9f"
                                               "e \xe2\x82\xac \xf0\x9f\x98\x80")
                                 << QStringLiteral("Größe € \U0001F600");
    QTest::newRow("Windows-1252") << QByteArray("Gr\xf6\xdf"
                                                "e \x80 \x84"
                                                "a\x93 \x96 \x9f")
                                  << QStringLiteral("Größe € „a“ – Ÿ");
    QTest::newRow("bytes 1252 has no character for")
        << QByteArray("\x81\x8d\x8f\x90\x9d") << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("one bad byte makes the whole line 1252") << QByteArray("\xc3\xa4 \xe4") << QStringLiteral("Ã¤ ä");
    QTest::newRow("UTF-8 cut in a character") << QByteArray("ab\xc3") << QStringLiteral("abÃ");
    QTest::newRow("surrogate half encoded") << QByteArray("\xed\xa0\x80") << QStringLiteral("í\u00A0€");
    QTest::newRow("NUL stays") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
}

void TestDisplayText::outsideText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeOutsideText(bytes), text);
    QCOMPARE(ShownListLine(bytes), text);
    for (qsizetype n = 0; n <= text.size(); ++n)
        QCOMPARE(OutsideTextStart(bytes, n), text.left(n));
}

void TestDisplayText::shownListLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    const QString cut(QChar(0x2026));
    QTest::newRow("line breaks as blanks") << QByteArray("a\r\nb\nc") << QStringLiteral("a b c");
    QTest::newRow("10,000 characters whole") << QByteArray(10000, 'x') << QString(10000, QLatin1Char('x'));
    QTest::newRow("10,001 cut") << QByteArray(10001, 'x') << QString(10000, QLatin1Char('x')) + cut;
    QTest::newRow("a line of 20 MB") << QByteArray(20 * 1024 * 1024, 'x') << QString(10000, QLatin1Char('x')) + cut;
    QTest::newRow("4-byte characters count once")
        << QByteArray("\xf0\x9f\x98\x80").repeated(10001) << QStringLiteral("\U0001F600").repeated(10000) + cut;
    QTest::newRow("3-byte characters") << QByteArray("\xe2\x82\xac").repeated(10000) << QString(10000, QChar(0x20AC));
    QTest::newRow("line breaks count once they are blanks")
        << QByteArray("\r\n").repeated(10001) << QString(10000, QLatin1Char(' ')) + cut;
    QTest::newRow("1252, long") << QByteArray("\xe4").repeated(12000) << QString(10000, QChar(0xE4)) + cut;
    QTest::newRow("1252 decided by a byte far behind the cut")
        << QByteArray("\xc3\xa4").repeated(10000) + "\xff" << QStringLiteral("Ã¤").repeated(5000) + cut;
}

void TestDisplayText::shownListLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(ShownListLine(bytes), shown);
}

void TestDisplayText::terminalSafe_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("safe");
    QTest::newRow("plain, umlauts, tab") << QByteArray("Pr\xc3\xbc"
                                                       "fung\t1.xml")
                                         << QByteArray("Pr\xc3\xbc"
                                                       "fung\t1.xml");
    QTest::newRow("line break splits no record")
        << QByteArray("a\nb.xml:3:4: Fehler") << QByteArray("a\\nb.xml:3:4: Fehler");
    QTest::newRow("carriage return") << QByteArray("x\r") << QByteArray("x\\r");
    QTest::newRow("terminal escape") << QByteArray("\x1b]0;titel\x07") << QByteArray("\\x1b]0;titel\\x07");
    QTest::newRow("delete and nul") << QByteArray("a\x7f\0b", 4) << QByteArray("a\\x7f\\x00b");
    QTest::newRow("C1 next line") << QByteArray("a\xc2\x85"
                                                "b\xc2\xa0")
                                  << QByteArray("a\\u0085b\xc2\xa0");
    QTest::newRow("lone lead byte at end") << QByteArray("a\xc2") << QByteArray("a\xc2");
    // Long text is looked at eight bytes at a time: controls anywhere in it, across those steps.
    const QByteArray plain = "Element 'Analyt', attribute 'Code': ";
    QTest::newRow("long, none") << plain
            + "\tPr\xc3\xbc"
              "fung \xc2\xa0"
            + plain
                                << plain
            + "\tPr\xc3\xbc"
              "fung \xc2\xa0"
            + plain;
    QTest::newRow("long, at the end") << plain + '\x1b' << plain + "\\x1b";
    QTest::newRow("C1 across a step") << QByteArray("1234567\xc2\x9b"
                                                    "31m")
            + plain << QByteArray("1234567\\u009b31m") + plain;
    QTest::newRow("after a step with a tab") << QByteArray("1234\t678") + plain + '\n'
                                             << QByteArray("1234\t678") + plain + "\\n";
    QTest::newRow("delete late") << plain + plain + "\x7f" + plain << plain + plain + "\\x7f" + plain;
}

void TestDisplayText::terminalSafe()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, safe);
    QCOMPARE(TerminalSafe(bytes), safe);
}

QTEST_APPLESS_MAIN(TestDisplayText)
// Names are bytes: each comes back as exactly its bytes, and is shown with
// what is no UTF-8 as \xHH.
void TestDisplayText::fileNames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("foreign");

    QTest::newRow("ascii") << QByteArray("a/b.xml") << "a/b.xml" << false;
    QTest::newRow("utf-8") << QByteArray("\xc3\x84rger.xml") << QString::fromUtf8("Ärger.xml") << false;
    QTest::newRow("four-byte utf-8") << QByteArray("\xf0\xa0\xae\xb7.xml") << QString::fromUtf8("𠮷.xml") << false;
    QTest::newRow("latin-1") << QByteArray("\xc4rger.xml") << "\\xC4rger.xml" << true;
    QTest::newRow("cut sequence at the end") << QByteArray("a\xe2\x82") << "a\\xE2\\x82" << true;
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << "\\xC0\\xAF" << true;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xb3\x84") << "\\xED\\xB3\\x84" << true;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "\\xF4\\x90\\x80\\x80" << true;
    QTest::newRow("mixed") << QByteArray("\xc3\xa4\xe4\xc3\xa4") << QString::fromUtf8("ä\\xE4ä") << true;
}

void TestDisplayText::fileNames()
{
    QFETCH(QByteArray, bytes);
    const QString name = FileNameFromBytes(bytes);
    QCOMPARE(FileNameBytes(name), bytes);
    QTEST(ShownFileName(name), "shown");
    QTEST(HasForeignBytes(name), "foreign");
    // What is shown is valid Unicode: it survives UTF-8 unchanged.
    QCOMPARE(QString::fromUtf8(ShownFileName(name).toUtf8()), ShownFileName(name));
}

void TestDisplayText::byteColumn_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("column");
    QTest::addColumn<qint64>("bytes");

    QTest::newRow("ascii") << QByteArray("<a>\n<b/>") << qint64(2) << qint64(3) << qint64(3);
    QTest::newRow("umlaut before") << QByteArray("x\n\xc3\xa4\xc3\xb6<b/>") << qint64(2) << qint64(3) << qint64(5);
    QTest::newRow("four bytes, one character")
        << QByteArray("\xf0\xa0\xae\xb7<") << qint64(1) << qint64(2) << qint64(5);
    QTest::newRow("tab counts one") << QByteArray("\t\xc3\xa4<") << qint64(1) << qint64(3) << qint64(4);
    QTest::newRow("CR LF lines") << QByteArray("a\r\n\xc3\xa4"
                                               "b")
                                 << qint64(2) << qint64(2) << qint64(3);
    QTest::newRow("past the line's end") << QByteArray("\xc3\xa4\nb") << qint64(1) << qint64(3) << qint64(4);
    QTest::newRow("no such line") << QByteArray("a") << qint64(5) << qint64(7) << qint64(7);
}

void TestDisplayText::byteColumn()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, line);
    QFETCH(qint64, column);
    QTEST(ByteColumn(text, line, column), "bytes");
}

#include "tst_displaytext.moc"
