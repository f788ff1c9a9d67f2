/*
 * Qt Test cases that pin how foreign text and file names are turned into something that can be
 * shown. A check reads the table built by the slot of the same name ending in _data and runs once
 * per row. Outside text goes through the decoder, a prefix reader and the list line, and all three
 * must agree. File names go from bytes to an internal name and back, and on to a shown form;
 * NameFromShown reads the unambiguous form again, so the round trip shows that it still leads to
 * its name.
 */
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
    void distinctFileNames_data();
    void distinctFileNames();
    void byteColumn_data();
    void byteColumn();
};

void TestDisplayText::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no break") << QStringLiteral("Befund - Laborwerte") << QStringLiteral("Befund - Laborwerte");
    // A CR LF pair is one break and gives one blank. The three blanks that start the next line
    // stay, so four stand between the two halves.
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
    // The literals are split after \x9f because a \x escape takes in each hex digit that follows;
    // joined with the e it would mean one value too large for a byte.
    QTest::newRow("UTF-8 stays") << QByteArray("Gr\xc3\xb6\xc3\x9f"
                                               "e \xe2\x82\xac \xf0\x9f\x98\x80")
                                 << QStringLiteral("Größe € \U0001F600");
    QTest::newRow("Windows-1252") << QByteArray("Gr\xf6\xdf"
                                                "e \x80 \x84"
                                                "a\x93 \x96 \x9f")
                                  << QStringLiteral("Größe € „a“ – Ÿ");
    QTest::newRow("bytes 1252 has no character for")
        << QByteArray("\x81\x8d\x8f\x90\x9d") << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    // C3 A4 alone would be ä, but the later E4 lacks its continuation bytes. The decision covers
    // the whole line, so C3 and A4 turn into two characters of their own.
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
    // A prefix is counted in UTF-16 units. The row with U+1F600 has 10 units, so n = 9 asks for a
    // text that ends in the first half of the pair, and the prefix reader must return just that
    // half.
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
    // The 10,000 characters kept are 20,000 UTF-16 units and 40,000 bytes: the limit counts whole
    // characters, so a cut cannot split a pair.
    QTest::newRow("4-byte characters count once")
        << QByteArray("\xf0\x9f\x98\x80").repeated(10001) << QStringLiteral("\U0001F600").repeated(10000) + cut;
    QTest::newRow("3-byte characters") << QByteArray("\xe2\x82\xac").repeated(10000) << QString(10000, QChar(0x20AC));
    // 20,002 bytes are 10,001 pairs and so 10,001 blanks; counting CR and LF apart would cut after
    // 5,000 blanks.
    QTest::newRow("line breaks count once they are blanks")
        << QByteArray("\r\n").repeated(10001) << QString(10000, QLatin1Char(' ')) + cut;
    QTest::newRow("1252, long") << QByteArray("\xe4").repeated(12000) << QString(10000, QChar(0xE4)) + cut;
    // The FF at offset 20,000 makes the line Windows-1252, so each C3 A4 counts as two characters
    // and 5,000 pairs fill the limit. Judging the encoding by the shown part alone would give ä
    // instead.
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
    // C2 leads both characters: with 85 after it, it is a control and is escaped as a code point;
    // with A0 it is the no-break space and stays. The lead byte alone decides nothing.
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
    // Seven digits put C2 at the eighth byte and 9B at the ninth, in different steps.
    QTest::newRow("C1 across a step") << QByteArray("1234567\xc2\x9b"
                                                    "31m")
            + plain << QByteArray("1234567\\u009b31m") + plain;
    // A tab lies below the blank like the escaped controls, but stays. Meeting one in a step must
    // not end the search: the line break at the end still has to be escaped.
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
    // A two-byte spelling of the slash. Read leniently it would become a path separator, and the
    // name would no longer give its bytes back.
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << "\\xC0\\xAF" << true;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xb3\x84") << "\\xED\\xB3\\x84" << true;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "\\xF4\\x90\\x80\\x80" << true;
    QTest::newRow("mixed") << QByteArray("\xc3\xa4\xe4\xc3\xa4") << QString::fromUtf8("ä\\xE4ä") << true;
    // A character beyond U+FFFF whose second half lies in the range of foreign bytes is no foreign byte.
    QTest::newRow("folder sign") << QByteArray("\xf0\x9f\x93\x81.xml") << QString::fromUtf8("📁.xml") << false;
    // The pair for U+1F4C1 ends in U+DCC1. It has to be read as a pair before the next unit, the
    // foreign C4, is looked at.
    QTest::newRow("folder sign, then Latin-1")
        << QByteArray("\xf0\x9f\x93\x81\xc4.xml") << QString::fromUtf8("📁\\xC4.xml") << true;
    // What XML cannot hold is escaped, never left out.
    QTest::newRow("U+FFFF") << QByteArray("dup\xef\xbf\xbf.xml") << "dup\\uFFFF.xml" << false;
    QTest::newRow("U+FFFE") << QByteArray("\xef\xbf\xbe") << "\\uFFFE" << false;
    // The shown text equals that of the latin-1 row though the bytes differ; the foreign flag
    // tells them apart. DistinctFileName doubles the backslash for this case.
    QTest::newRow("backslash") << QByteArray("\\xC4rger.xml") << "\\xC4rger.xml" << false;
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

namespace {

// The name a shown form stands for, read back as a user would: "\\\\" a
// backslash, "\\xHH" a foreign byte (or a control character below 0x80),
// "\\uHHHH" a character, "\\n" and "\\r" line breaks; empty for a form no
// name has.
QString NameFromShown(const QString &shown)
{
    QString name;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i) != u'\\') {
            name += shown.at(i);
            continue;
        }
        if (++i >= shown.size())
            return QString();
        const QChar kind = shown.at(i);
        if (kind == u'\\' || kind == u'n' || kind == u'r') {
            name += kind == u'n' ? u'\n' : kind == u'r' ? u'\r' : u'\\';
            continue;
        }
        const qsizetype digits = kind == u'x' ? 2 : kind == u'u' ? 4 : 0;
        bool ok = false;
        const uint value = shown.mid(i + 1, digits).toUInt(&ok, 16);
        // mid returns fewer digits at the end of the text, and toUInt would accept them. For \x4
        // as the whole text i is 1, and 1 + 2 reaches the size 3, so it is refused.
        if (digits == 0 || !ok || i + digits >= shown.size())
            return QString();
        // \xC4 must become the name's own form of a foreign byte, not the character U+00C4, so it
        // goes through FileNameFromBytes; \x1b is below 0x80 and is the character itself.
        name += kind == u'x' && value >= 0x80 ? FileNameFromBytes(QByteArray(1, char(value))) : QChar(char16_t(value));
        i += digits;
    }
    return name;
}

} // namespace

// Each name has its own shown form, and the form leads back to it, also with
// control characters escaped for a terminal: a name that spells out an escape
// differs from the name with what the escape stands for.
void TestDisplayText::distinctFileNames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ascii") << QByteArray("a/b.xml") << "a/b.xml";
    QTest::newRow("utf-8") << QByteArray("\xc3\x84rger.xml") << QString::fromUtf8("Ärger.xml");
    QTest::newRow("latin-1") << QByteArray("\xc4rger.xml") << "\\xC4rger.xml";
    QTest::newRow("latin-1 spelt out") << QByteArray("\\xC4rger.xml") << "\\\\xC4rger.xml";
    QTest::newRow("backslash before latin-1") << QByteArray("\\\xc4") << "\\\\\\xC4";
    QTest::newRow("U+FFFF") << QByteArray("dup\xef\xbf\xbf.xml") << "dup\\uFFFF.xml";
    QTest::newRow("U+FFFF spelt out") << QByteArray("dup\\uFFFF.xml") << "dup\\\\uFFFF.xml";
    // The line break stays raw at this stage; TerminalSafe turns it into \n in the round trip, and
    // the doubled backslash of the next row keeps the two names apart.
    QTest::newRow("line break") << QByteArray("zwei\nzeilen.xml") << "zwei\nzeilen.xml";
    QTest::newRow("line break spelt out") << QByteArray("zwei\\nzeilen.xml") << "zwei\\\\nzeilen.xml";
    QTest::newRow("escape character") << QByteArray("a\x1b.xml") << "a\x1b.xml";
    QTest::newRow("C1 control") << QByteArray("a\xc2\x85.xml") << QString::fromUtf8("a\u0085.xml");
    QTest::newRow("folder sign") << QByteArray("\xf0\x9f\x93\x81") << QString::fromUtf8("📁");
}

void TestDisplayText::distinctFileNames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString name = FileNameFromBytes(bytes);
    QCOMPARE(DistinctFileName(name), shown);
    QCOMPARE(QString::fromUtf8(shown.toUtf8()), shown);
    // Controls are escaped after backslashes are doubled. The other way round, the backslashes of
    // the new escapes would be doubled too and read back as plain text.
    QCOMPARE(NameFromShown(QString::fromUtf8(TerminalSafe(shown.toUtf8()))), name);
    if (!bytes.contains('\\'))
        QCOMPARE(DistinctFileName(name), ShownFileName(name));
}

void TestDisplayText::byteColumn_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("column");
    QTest::addColumn<qint64>("bytes");

    QTest::newRow("ascii") << QByteArray("<a>\n<b/>") << qint64(2) << qint64(3) << qint64(3);
    // ä and ö are two columns but four bytes, so column 3 starts at byte 5. Lines, columns and
    // bytes count from 1.
    QTest::newRow("umlaut before") << QByteArray("x\n\xc3\xa4\xc3\xb6<b/>") << qint64(2) << qint64(3) << qint64(5);
    QTest::newRow("four bytes, one character")
        << QByteArray("\xf0\xa0\xae\xb7<") << qint64(1) << qint64(2) << qint64(5);
    QTest::newRow("tab counts one") << QByteArray("\t\xc3\xa4<") << qint64(1) << qint64(3) << qint64(4);
    QTest::newRow("CR LF lines") << QByteArray("a\r\n\xc3\xa4"
                                               "b")
                                 << qint64(2) << qint64(2) << qint64(3);
    // ä takes bytes 1 and 2 and the line ends there. A column beyond adds one byte: column 2 is
    // byte 3, column 3 is byte 4.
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
