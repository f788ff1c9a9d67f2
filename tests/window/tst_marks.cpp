#include "errorboxes.h"
#include "findings.h"
#include "formmain.h"
#include "installation.h"
#include "resultitems.h"
#include "xmlview.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QtTest>

namespace {

const QByteArray Document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                            "<r>\n"
                            "<a>eins</a>\n"
                            "<a>zwei</a>\n"
                            "<a>\xc3\xa4\xf0\x9f\x98\x80x</a>\n"
                            "</r>\n";

using Cells = QList<QPair<int, int>>;

} // namespace

// After a check the view shows where the findings are: a bar at each line,
// a squiggle at each column, the messages as a tool tip.
class TestMarks : public QObject
{
    Q_OBJECT

    QTemporaryDir FTemp;

private slots:
    void initTestCase();
    void findingMarks_data();
    void findingMarks();
    void marksAfterACheck();
    void marksOnALongLine();
    void marksFarDown();
    void marksCoverTheElement();
    void contextAroundTheCaret();
};

void TestMarks::initTestCase()
{
    QVERIFY(FTemp.isValid());
    qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
}

void TestMarks::findingMarks_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("expectedLine"); // 0: no mark
    QTest::addColumn<int>("expectedColumn");
    QTest::addColumn<QString>("message");
    QTest::newRow("finding") << QByteArray("f.XMLRES:12.5: Element 'a': nicht erwartet.") << 12 << 5
                             << QStringLiteral("Element 'a': nicht erwartet.");
    QTest::newRow("umlauts in the message") << QByteArray("f.XMLRES:3.17: Gr\xc3\xb6\xc3\x9f"
                                                          "e")
                                            << 3 << 17 << QStringLiteral("Größe");
    QTest::newRow("no position") << QByteArray("f.XMLRES fails to validate") << 0 << 0 << QString();
    QTest::newRow("another file") << QByteArray("s.xsd:4.0: Element 'x': m") << 0 << 0 << QString();
}

void TestMarks::findingMarks()
{
    QFETCH(QByteArray, line);
    QFETCH(int, expectedLine);
    QFETCH(int, expectedColumn);
    QFETCH(QString, message);
    TChildStatus status;
    status.Started = true;
    status.Code = 1;
    const QList<TFindingMark> marks
        = FindingMarks(ReadCheckReport(status, { "f.XMLRES - invalid" }, { line }, "f.XMLRES"));
    if (expectedLine == 0) {
        QVERIFY(marks.isEmpty());
        return;
    }
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.first().Line, expectedLine);
    QCOMPARE(marks.first().Column, expectedColumn);
    QCOMPARE(marks.first().Message, message);
}

void TestMarks::marksAfterACheck()
{
    TTestInstallation inst;
    inst.Build(true, true, false);
    const QString output = inst.AppDir() + QStringLiteral("ausgabe.txt");
    inst.WriteValidator("#!/bin/sh\nsed \"s|^f\\\\.XMLRES:|$5:|\" '" + QFile::encodeName(output) + "' >&2\nif test -s '"
        + QFile::encodeName(output) + "'; then echo \"$5 - invalid\"; exit 1; fi\necho \"$5 - valid\"\n");
    inst.WriteFile(QStringLiteral("ausgabe.txt"),
        "f.XMLRES:3.5: zweite\n"
        "f.XMLRES:3.2: erste\n"
        "f.XMLRES:4.200: hinter dem Zeilenende\n"
        "ohne Position\n"
        "f.XMLRES:5.6: nach Umlaut und Emoji\n"
        "f.XMLRES:99.1: hinter dem Dokument\n");
    inst.WriteFile(QStringLiteral("p.xml"), Document);
    TBoxes boxes;
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("p.xml")));
    window.ValidateDocument();

    QCOMPARE(view->MarkedLines(), (QList<int> { 3, 4, 5 }));
    // Column 200 of an eleven-character line: its last character.
    QCOMPARE(view->UnderlinedCharacters(), (Cells { { 3, 2 }, { 3, 5 }, { 4, 11 }, { 5, 6 } }));
    QCOMPARE(view->FindingTip(3), QStringLiteral("erste\nzweite"));
    QCOMPARE(view->FindingTip(4), QStringLiteral("hinter dem Zeilenende"));
    QCOMPARE(view->FindingTip(2), QString());

    // The pointer resting on line 3 shows its messages.
    const int lineHeight = int(view->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL));
    const QPoint onLine3(60, 2 * lineHeight + lineHeight / 2);
    QHelpEvent help(QEvent::ToolTip, onLine3, view->viewport()->mapToGlobal(onLine3));
    QCoreApplication::sendEvent(view->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("erste\nzweite"));
    QToolTip::hideText();

    // The next check starts without them; this one finds nothing.
    QFile::resize(output, 0);
    window.ValidateDocument();
    QCOMPARE(Items(window).value(1), QStringLiteral("Die XML-Datei ist technisch konform zum XML-Schema."));
    QVERIFY(view->MarkedLines().isEmpty());
    QVERIFY(view->UnderlinedCharacters().isEmpty());
    QCOMPARE(view->FindingTip(3), QString());

    // Loading a document removes them too.
    inst.WriteFile(QStringLiteral("ausgabe.txt"), "f.XMLRES:4.1: wieder\n");
    window.ValidateDocument();
    QCOMPARE(view->MarkedLines(), QList<int> { 4 });
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("p.xml")));
    QVERIFY(view->MarkedLines().isEmpty());
    QVERIFY(view->UnderlinedCharacters().isEmpty());
    QCOMPARE(boxes.Texts, QStringList());
}

// A line shown through a window of columns: its squiggles follow the part
// held, in characters, not bytes; the bar and the tool tip stay.
void TestMarks::marksOnALongLine()
{
    TTestInstallation inst;
    inst.Build(true, true, false);
    inst.WriteValidator("#!/bin/sh\nprintf 'f.XMLRES:2.5: vorn\\nf.XMLRES:2.9000: mitte\\nf.XMLRES:2.9999: rechts\\n"
                        "f.XMLRES:3.2: kurz\\n' | sed \"s|^f\\\\.XMLRES:|$5:|\" >&2\necho \"$5 - invalid\"\nexit 1\n");
    QByteArray document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>";
    for (int i = 0; i < 25000; ++i)
        document += "<a>\xc3\xa4</a>";
    document += "\n</r>\n";
    inst.WriteFile(QStringLiteral("p.xml"), document);
    TformMain window(inst.AppDir());
    window.resize(700, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("p.xml")));
    QVERIFY(view->HoldsLongLines());
    window.ValidateDocument();

    QCOMPARE(view->MarkedLines(), (QList<int> { 2, 3 }));
    QCOMPARE(view->FindingTip(2), QStringLiteral("vorn\nmitte\nrechts"));
    Cells shown = view->UnderlinedCharacters();
    QVERIFY2(shown.contains({ 2, 5 }) && shown.contains({ 3, 2 }) && !shown.contains({ 2, 9999 }),
        qPrintable(QString::number(shown.size())));

    // A finding takes the caret no further than column 1025; the view goes further.
    view->SetCaret(2, 9999);
    QCOMPARE(view->CaretColumn(), 9999);
    QTRY_VERIFY(view->UnderlinedCharacters().contains({ 2, 9999 }));
    shown = view->UnderlinedCharacters();
    QVERIFY(shown.contains({ 2, 9000 }));
    QVERIFY(!shown.contains({ 2, 5 }));
    QCOMPARE(shown.count({ 2, 9999 }), 1);
    QCOMPARE(view->MarkedLines(), (QList<int> { 2, 3 }));

    window.GoToFinding(2);
    QCOMPARE(view->CaretColumn(), 5);
    QTRY_VERIFY(view->UnderlinedCharacters().contains({ 2, 5 }));
    QVERIFY(!view->UnderlinedCharacters().contains({ 2, 9999 }));
    QCOMPARE(view->MarkedLines(), (QList<int> { 2, 3 }));
}

// Marks far from the top of a long document are there when the view comes
// to them, by the caret or by scrolling, on short lines and on a line shown
// through a window of columns; the tool tip knows every line at once.
void TestMarks::marksFarDown()
{
    QByteArray document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n";
    for (int i = 3; i < 6000; ++i) {
        if (i == 4000) {
            document += "<b>";
            for (int k = 0; k < 5000; ++k)
                document += "<a>\xc3\xa4</a>";
            document += "</b>\n";
        } else {
            document += "<a>" + QByteArray::number(i) + "</a>\n";
        }
    }
    document += "</r>";
    TXmlView view;
    view.resize(700, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetDocumentText(document);
    QVERIFY(view.HoldsLongLines());
    const QList<TFindingMark> marks = { { 5990, 2, QStringLiteral("ganz unten") }, { 3, 2, QStringLiteral("oben") },
        { 2500, 2, QStringLiteral("Mitte") }, { 4000, 20000, QStringLiteral("lange Zeile") },
        { 2500, 4, QStringLiteral("Mitte, weiter rechts") } };
    view.SetFindingMarks(marks);
    QVERIFY(view.UnderlinedCharacters().contains({ 3, 2 }));
    QCOMPARE(view.FindingTip(2500), QStringLiteral("Mitte\nMitte, weiter rechts"));
    QCOMPARE(view.FindingTip(5990), QStringLiteral("ganz unten"));
    QCOMPARE(view.FindingTip(2501), QString());

    // Column 20,000 of line 4000 is the 20,000th character of "<a>ä</a><a>ä</a>…" (8 a piece) after "<b>".
    const struct
    {
        const char *How;
        int Line;
        int Column;
    } visits[] = { { "caret", 2500, 1 }, { "scroll", 5990, 1 }, { "caret", 4000, 20000 } };
    for (const auto &visit : visits) {
        if (QByteArray(visit.How) == "caret")
            view.SetCaret(visit.Line, visit.Column);
        else
            view.SendScintilla(QsciScintilla::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(visit.Line - 10));
        view.viewport()->repaint();
        QTRY_VERIFY2(view.MarkedLines().contains(visit.Line), visit.How);
    }
    const Cells shown = view.UnderlinedCharacters();
    for (const QPair<int, int> &cell : Cells { { 3, 2 }, { 2500, 2 }, { 2500, 4 }, { 5990, 2 }, { 4000, 20000 } })
        QVERIFY2(shown.contains(cell), qPrintable(QStringLiteral("%1.%2").arg(cell.first).arg(cell.second)));
    QVERIFY(!shown.contains({ 2500, 3 }));

    // New marks replace them all, also where the view has not been.
    view.SetFindingMarks({ { 5000, 1, QStringLiteral("neu") } });
    QCOMPARE(view.FindingTip(2500), QString());
    QVERIFY(!view.MarkedLines().contains(2500));
    view.SetCaret(5000, 1);
    view.viewport()->repaint();
    QTRY_COMPARE(view.MarkedLines(), QList<int> { 5000 });
    QCOMPARE(view.UnderlinedCharacters(), (Cells { { 5000, 1 } }));
}

// With the real validator on the faulty sample, each mark covers the start
// tag of the element its finding names, not the one character the validator
// places it at (the ">" of the start tag or of the end tag).
void TestMarks::marksCoverTheElement()
{
    TTestInstallation inst;
    inst.Build(true, true, true, true, false);
    QVERIFY(QFile::copy(QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/XSD/Laborbefund.xsd"),
        inst.AppDir() + QStringLiteral("XSD/Laborbefund.xsd")));
    TBoxes boxes;
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
    QVERIFY(window.LoadDocument(QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/Laborbefund_fehlerhaft.xml")));
    window.ValidateDocument();
    QCOMPARE(view->MarkedLines(), (QList<int> { 4, 6, 15, 28, 39, 51, 65, 66 }));
    const Cells shown = view->UnderlinedCharacters();
    const auto covers = [&](int line, int from, int to) {
        for (int column = from; column <= to; ++column) {
            if (!shown.contains({ line, column }))
                return false;
        }
        return !shown.contains({ line, from - 1 }) && !shown.contains({ line, to + 1 });
    };
    // "    <Telefax>+49 551 4471-99</Telefax>", placed on the start tag's ">".
    QVERIFY(covers(15, 5, 13));
    // "  <Befundnummer>B-24-4711</Befundnummer>", placed on the end tag's ">".
    QVERIFY(covers(4, 3, 16));
    QVERIFY(!shown.contains({ 4, 40 }));
    // Line 28 after four- and three-byte characters: columns in characters.
    QVERIFY(covers(28, 55, 68)); // <Geburtsdatum>
    QCOMPARE(boxes.Texts, QStringList());
}

// Going to a finding leaves a few lines above and below the caret, and
// scrolls sideways only as far as the caret needs.
void TestMarks::contextAroundTheCaret()
{
    TTestInstallation inst;
    inst.Build(true, true, false);
    inst.WriteValidator("#!/bin/sh\nprintf 'f.XMLRES:150.3: unten\\nf.XMLRES:2.900: rechts\\nf.XMLRES:1.1: oben\\n' "
                        "| sed \"s|^f\\\\.XMLRES:|$5:|\" >&2\necho \"$5 - invalid\"\nexit 1\n");
    QByteArray document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r a=\"" + QByteArray(2000, 'x') + "\">\n";
    for (int i = 0; i < 300; ++i)
        document += "<a>" + QByteArray::number(i) + "</a>\n";
    document += "</r>\n";
    inst.WriteFile(QStringLiteral("p.xml"), document);
    TformMain window(inst.AppDir());
    window.resize(700, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("p.xml")));
    window.ValidateDocument();

    auto firstVisible = [view] { return int(view->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE)) + 1; };
    const int onScreen = int(view->SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
    QVERIFY(onScreen > 8);
    window.GoToFinding(2); // line 150, below the view
    QCOMPARE(view->CaretLine(), 150);
    QVERIFY2(150 - firstVisible() >= 3, qPrintable(QString::number(firstVisible())));
    QVERIFY(firstVisible() + onScreen - 1 - 150 >= 3);

    window.GoToFinding(3); // column 900 of line 2
    QCOMPARE(view->CaretColumn(), 900);
    QCOMPARE(firstVisible(), 1);
    const long position = view->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const int x = int(view->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, position));
    const int width = view->viewport()->width();
    // In sight, with what follows it, rather than at the edge or in the middle.
    QVERIFY2(x > width / 2 && x < width * 5 / 6, qPrintable(QStringLiteral("%1 of %2").arg(x).arg(width)));
}

QTEST_MAIN(TestMarks)
#include "tst_marks.moc"
