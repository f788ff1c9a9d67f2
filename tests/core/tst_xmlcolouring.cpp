/*
 * Checks the colouring of XML byte by byte. Each style is turned into one letter, so that the
 * expected result is a string as long as the text and a difference shows its place. One test
 * colours whole texts, broken markup included; the other colours a text line by line, handing the
 * state from each line to the next, and expects the colours of a single pass. The state therefore
 * has to carry all that a line needs to know about the ones before it.
 */
#include "xmlcolouring.h"

#include <QtTest>

namespace {

// One letter per style, so that a row reads as its text does.
char Letter(char style)
{
    switch (style) {
    case XmlStyle::Text:
        return '.';
    case XmlStyle::Tag:
        return 'T';
    case XmlStyle::UnknownTag:
        return 'U';
    case XmlStyle::Attribute:
        return 'A';
    case XmlStyle::DoubleQuoted:
        return 'D';
    case XmlStyle::SingleQuoted:
        return 'S';
    case XmlStyle::InTag:
        return 'o';
    case XmlStyle::Comment:
        return 'C';
    case XmlStyle::Entity:
        return 'E';
    case XmlStyle::EmptyTagEnd:
        return 'e';
    case XmlStyle::InstructionStart:
        return 'P';
    case XmlStyle::InstructionEnd:
        return 'p';
    case XmlStyle::CData:
        return 'X';
    case XmlStyle::Value:
        return 'V';
    case XmlStyle::Declaration:
        return 'd';
    case XmlStyle::DeclarationKeyword:
        return 'K';
    case XmlStyle::DeclarationDoubleQuoted:
        return 'q';
    case XmlStyle::DeclarationSingleQuoted:
        return 'r';
    case XmlStyle::DeclarationComment:
        return 'c';
    }
    // No style has this letter, so a byte left without a known style shows up as a difference.
    return '?';
}

QByteArray Letters(const QByteArray &styles)
{
    QByteArray letters;
    for (const char style : styles)
        letters += Letter(style);
    return letters;
}

} // namespace

class TestXmlColouring : public QObject
{
    Q_OBJECT

private slots:
    void styles_data();
    void styles();
    void lineStates();
};

void TestXmlColouring::styles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("declaration") << QByteArray(R"(<?xml version="1.0"?>)") //
                                 << QByteArray("PPPPPoAAAAAAAoDDDDDpp");
    QTest::newRow("elements") << QByteArray(R"(<a x="1" y='2'>t</a><b/>)") //
                              << QByteArray("TToAoDDDoAoSSST.TTTTTTee");
    QTest::newRow("entities") << QByteArray("&amp;x&#228;&y z&") //
                              << QByteArray("EEEEE.EEEEEEEE..E");
    QTest::newRow("comment") << QByteArray("<!-- <a> & --><b>") //
                             << QByteArray("CCCCCCCCCCCCCCTTT");
    // The end is found although a third bracket precedes it: in "]]]>" the last two brackets and
    // the ">" close the section.
    QTest::newRow("cdata") << QByteArray("<![CDATA[<a>]]]>x") //
                           << QByteArray("XXXXXXXXXXXXXXXX.");
    // The ">" in the quoted value and the "]" in the comment end nothing; only the "]>" after them
    // closes the declaration, and "t" is text again.
    QTest::newRow("doctype") << QByteArray(R"(<!DOCTYPE a [<!ENTITY e "x>"><!-- ] -->]>t)")
                             << QByteArray("ddKKKKKKKddddddKKKKKKdddqqqqdccccccccccdd.");
    // A slash belongs to the value unless ">" follows it: "c/d" is VVV, while "/f/>" is split into
    // VV and ee.
    QTest::newRow("value without quotes") << QByteArray("<a b=c/d e=/f/>") //
                                          << QByteArray("TToAoVVVoAoVVee");
    QTest::newRow("instruction ends at the first end") << QByteArray("<?x a='?>'?>") //
                                                       << QByteArray("PPPoAoSpp...");
    // Broken markup is coloured to its end: the next '<' ends an open tag.
    QTest::newRow("tag left open") << QByteArray("<a b<c>") //
                                   << QByteArray("TToATTT");
    // A "<" that no name follows is marked for its one byte, and the text goes on right after it.
    QTest::newRow("lone markup openers") << QByteArray("a < b <1 <>") //
                                         << QByteArray("..U...U..U.");
    QTest::newRow("entity cut short") << QByteArray("&<!-- x -->&a<b>") //
                                      << QByteArray("ECCCCCCCCCCEETTT");
    QTest::newRow("unclosed comment") << QByteArray("<!-- <a>") //
                                      << QByteArray("CCCCCCCC");
}

void TestXmlColouring::styles()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(Letters(XmlStyles(text)), expected);
}

// The state after a line break is where colouring of the next line goes on:
// colouring line by line from it gives the colours of the whole text.
void TestXmlColouring::lineStates()
{
    // The breaks fall inside a quoted value, a comment, a CDATA section, a declaration and an
    // instruction, and behind an entity without its semicolon.
    const QByteArray text = "<a x=\"1\n2\">\n<!-- a\nb -->&amp\n<![CDATA[\n]]><!DOCTYPE [\n<!x>\n]>\n<?p\n?>t\n";
    const QByteArray whole = XmlStyles(text);
    QByteArray byLines;
    TXmlColourState state = XmlTextState;
    qsizetype start = 0;
    while (start < text.size()) {
        // The text must end with a line break: without one, indexOf would give -1, end would be 0
        // and the loop would not advance.
        const qsizetype end = text.indexOf('\n', start) + 1;
        QByteArray styles(end - start, '\0');
        TXmlColourState lineEndState = -1;
        // ColourXml sees just this line, with positions counted from its start, and writes one
        // style per byte into the prepared array. It also moves state on, which the next round
        // starts from.
        ColourXml(text.mid(start, end - start), 0, end - start, state, styles.data(),
            [&lineEndState](qsizetype, TXmlColourState after) { lineEndState = after; });
        QCOMPARE(lineEndState, state);
        byLines += styles;
        start = end;
    }
    QCOMPARE(Letters(byLines), Letters(whole));
    int last = -1;
    XmlStyles(text, &last);
    QCOMPARE(last, XmlTextState);
}

QTEST_MAIN(TestXmlColouring)
#include "tst_xmlcolouring.moc"
