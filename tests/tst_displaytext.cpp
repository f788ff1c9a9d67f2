/*
 * Checks that OneLine turns a text with line breaks into a single line, comparing the exact
 * result, blanks included, for each row.
 */
#include "displaytext.h"

#include <QtTest>

class TestDisplayText : public QObject
{
    Q_OBJECT

private slots:
    void oneLine_data();
    void oneLine();
};

void TestDisplayText::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no break") << QStringLiteral("Befund - Laborwerte") << QStringLiteral("Befund - Laborwerte");
    QTest::newRow("CR LF and the next line's blanks")
        << QStringLiteral("Zeile eins\r\n   Zeile zwei") << QStringLiteral("Zeile eins    Zeile zwei");
    // CR LF is one break and gives one blank, but LF CR counts as two, so "c\n\rd" becomes c and d
    // with two blanks between.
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

QTEST_APPLESS_MAIN(TestDisplayText)
#include "tst_displaytext.moc"
