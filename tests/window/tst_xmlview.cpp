#include "errorboxes.h"
#include "findings.h"
#include "formmain.h"
#include "installation.h"
#include "longlines.h"
#include "xmlcolouring.h"
#include "xmllexer.h"
#include "xmlview.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QtTest>

namespace {

// One result of a lab report, written without line breaks; the number keeps
// the records apart. Umlauts, characters beyond U+FFFF, an entity, a comment,
// a CDATA section and a tab, so that columns and bytes differ.
QByteArray Record(int n)
{
    return "<Ergebnis Nr=\"" + QByteArray::number(n)
        + "\"><Analyt Code=\"HB\">Hämoglobin</Analyt><Wert>13,7</Wert><Einheit>g/dl</Einheit>"
          "<Kommentar>Rücksprache mit Dr. 𠮷田 &amp; Özdemir 🧪</Kommentar><!-- geprüft -->"
          "<Roh><![CDATA[a<b & c>\td]]></Roh></Ergebnis>";
}

QByteArray OneLine(qsizetype atLeast)
{
    QByteArray text = R"(<?xml version="1.0" encoding="utf-8"?><Laborbefund Version="2.1">)";
    for (int n = 0; text.size() < atLeast; ++n)
        text += Record(n);
    return text + "</Laborbefund>";
}

// The columns of a line: byte offset of each character.
QList<qsizetype> CharacterOffsets(QByteArrayView line)
{
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80)
            offsets.append(i);
    }
    return offsets;
}

QByteArray ShownLine(const TXmlView &view, int line)
{
    const long start = view.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = view.SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    QByteArray text;
    for (long pos = start; pos < end; ++pos)
        text += char(view.SendScintilla(QsciScintilla::SCI_GETCHARAT, static_cast<unsigned long>(pos)));
    return text;
}

QByteArray ShownStyles(const TXmlView &view, long from, long to)
{
    QByteArray styles;
    for (long pos = from; pos < to; ++pos)
        styles += char(view.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(pos)));
    return styles;
}

void Key(TXmlView &view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(&view, Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
}

// What the component holds of line `line` of `text` and where: checked
// against the document through the caret, which stands at a known column.
struct TShownPart
{
    qsizetype ShownStart = 0; // in the component, where the line's text begins (after the tab)
    qsizetype Offset = 0; // in the line, where that text comes from
    QByteArray Text;
};

TShownPart PartAroundCaret(const TXmlView &view, QByteArrayView lineText, int line)
{
    const QList<qsizetype> offsets = CharacterOffsets(lineText);
    const long start = view.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long caret = view.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    QByteArray shown = ShownLine(view, line);
    TShownPart part;
    part.ShownStart = start;
    if (shown.startsWith('\t') && lineText.size() > 0 && lineText[0] != '\t') {
        shown.remove(0, 1);
        part.ShownStart = start + 1;
    }
    const qint64 column = view.CaretColumn() - 1;
    const qsizetype caretOffset = column < offsets.size() ? offsets.at(column) : lineText.size();
    part.Offset = caretOffset - (caret - part.ShownStart);
    part.Text = shown;
    return part;
}

// A report in short lines of at least `atLeast` bytes whose markup goes on
// over lines: comments, CDATA sections, tags with their attributes on several
// lines, quoted values with line breaks, instructions and a declaration with
// a subset. Records of different lengths, so that wherever the colouring
// passes over lines, some of this crosses where it stops and starts.
QByteArray LinedReport(qsizetype atLeast, int first = 0)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE Laborbefund [\n"
                      "  <!ENTITY geprueft \"geprüft\">\n  <!-- eine ] Klammer -->\n]>\n<Laborbefund>\n";
    for (int n = first; text.size() < atLeast; ++n) {
        text += "  <Ergebnis Nr=\"" + QByteArray::number(n) + "\">\n    <Wert>13,7</Wert><Einheit>g/dl</Einheit>\n";
        if (n % 3 == 0)
            text += "    <!-- &geprueft; von\n       𠮷田 <b>nicht</b>\n    -->\n";
        if (n % 5 == 1)
            text += "    <Roh><![CDATA[a<b &\n c>\td -->\n]]></Roh>\n";
        if (n % 7 == 2)
            text += "    <Analyt\n      Code=\"HB\"\n      Name='Hämo\nglobin' Stufe=2\n    >Hb &amp; mehr</Analyt>\n";
        if (n % 11 == 3)
            text += "    <?verarbeitung schritt=\"2\"\n      wann='spät' ?>\n";
        if (n % 13 == 4)
            text += "    <Text>Salz &<!-- offen\n --></Text>\n";
        text += "  </Ergebnis>\n";
    }
    return text;
}

// The styles of the lines in view against those of the whole text.
void CompareShownColours(const TXmlView &view, const QByteArray &text, const QByteArray &whole, const QString &step)
{
    const long top = view.SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE);
    const long bottom = qMin(top + view.SendScintilla(QsciScintilla::SCI_LINESONSCREEN), long(view.LineCount() - 1));
    const long from = view.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(top));
    const long to = view.SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(bottom));
    QVERIFY2(to - from > 100, qPrintable(step));
    QCOMPARE(view.DocumentText().mid(from, to - from), text.mid(from, to - from));
    const QByteArray shown = ShownStyles(view, from, to);
    const QByteArray expected = whole.mid(from, to - from);
    if (shown != expected) {
        qsizetype at = 0;
        while (shown.at(at) == expected.at(at))
            ++at;
        QFAIL(qPrintable(QStringLiteral("%1: lines %2 to %3 coloured differently at byte %4")
                             .arg(step)
                             .arg(top + 1)
                             .arg(bottom + 1)
                             .arg(from + at)));
    }
}

} // namespace

class TestXmlView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void shortLinesStayWhole();
    void caretAtAnyColumn_data();
    void caretAtAnyColumn();
    void coloursAsTheWholeLine();
    void coloursAfterALongLine();
    void farPartColouredLater();
    void brokenMarkupColoured();
    void keysMoveThroughTheLine();
    void wordsLongerThanThePart();
    void selectionAndCopy();
    void tripleClickSelectsTheLine();
    void scrollingFollows();
    void virtualSpace();
    void downFromFarRight();
    void nextDocumentStartsAfresh();
    void downAfterLoadingKeepsToTheLeft_data();
    void downAfterLoadingKeepsToTheLeft();
    void coloursAfterFarJumps_data();
    void coloursAfterFarJumps();
    void findingsInAOneLineFile();
    void accessibleTextOnlyWhenListenedTo();

private:
    TXmlView *FView = nullptr;
    std::unique_ptr<QWidget> FWindow;
};

void TestXmlView::init()
{
    FWindow = std::make_unique<QWidget>();
    FWindow->resize(880, 300);
    FView = new TXmlView(FWindow.get());
    FView->resize(880, 300);
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
}

void TestXmlView::shortLinesStayWhole()
{
    // Up to the limit a line goes to the component as it is.
    QByteArray text
        = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>" + QByteArray(LongLineBytes - 20, 'x') + "</a>\nkurz";
    FView->SetDocumentText(text);
    QVERIFY(!FView->HoldsLongLines());
    QCOMPARE(ShownLine(*FView, 1), text.split('\n').at(1));
    QCOMPARE(FView->LineCount(), 3);
}

void TestXmlView::caretAtAnyColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("first") << 1;
    QTest::newRow("inside the first part") << 1025;
    QTest::newRow("beyond the first part") << 9000;
    QTest::newRow("far right") << 250000;
    QTest::newRow("where the axis is squeezed") << 700000;
    QTest::newRow("the last character") << -1;
    QTest::newRow("behind the last character") << 0;
}

void TestXmlView::caretAtAnyColumn()
{
    QFETCH(int, column);
    const QByteArray text = OneLine(1200000);
    const QList<qsizetype> offsets = CharacterOffsets(text);
    if (column <= 0)
        column = int(offsets.size()) + 1 + column;
    FView->SetDocumentText(text);
    QVERIFY(FView->HoldsLongLines());
    FView->SetCaret(1, column);
    QCoreApplication::processEvents();
    QCOMPARE(FView->CaretLine(), 1);
    QCOMPARE(FView->CaretColumn(), column);

    // The caret stands in front of that very character, which is in view.
    const long caret = FView->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const qsizetype offset = column - 1 < offsets.size() ? offsets.at(column - 1) : text.size();
    const QByteArray expected = text.mid(offset, 12);
    QByteArray shown;
    for (long pos = caret; pos < caret + expected.size(); ++pos)
        shown += char(FView->SendScintilla(QsciScintilla::SCI_GETCHARAT, static_cast<unsigned long>(pos)));
    QCOMPARE(shown, expected);
    const long x = FView->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, caret);
    QVERIFY2(x >= 0 && x <= FView->viewport()->width(), qPrintable(QString::number(x)));
}

void TestXmlView::coloursAsTheWholeLine()
{
    const QByteArray text = OneLine(1200000);
    const QByteArray whole = XmlStyles(text);
    FView->SetDocumentText(text);
    const QList<qsizetype> offsets = CharacterOffsets(text);
    for (const int column : { 1, 3000, 60000, 600000, int(offsets.size()) - 5 }) {
        FView->SetCaret(1, column);
        FView->viewport()->repaint();
        const TShownPart part = PartAroundCaret(*FView, text, 0);
        QVERIFY(part.Text.size() > 1000);
        // The component holds the document's text there, coloured as the whole line.
        QCOMPARE(part.Text, text.mid(part.Offset, part.Text.size()));
        const QByteArray styles = ShownStyles(*FView, part.ShownStart, part.ShownStart + part.Text.size());
        QCOMPARE(styles, whole.mid(part.Offset, part.Text.size()));
    }
}

// A jump far down a line that the colouring has not read yet answers at
// once with the text uncoloured; the colours follow, read a piece at a time,
// as the whole line has them.
void TestXmlView::farPartColouredLater()
{
    const QByteArray text = OneLine(1200000);
    const QByteArray whole = XmlStyles(text);
    FView->SetColourScanBudget(20000);
    FView->SetDocumentText(text);
    FView->viewport()->repaint();
    QTest::keyClick(FView, Qt::Key_End, Qt::ControlModifier);
    FView->viewport()->repaint();
    QVERIFY(FView->ColoursPending());
    TShownPart part = PartAroundCaret(*FView, text, 0);
    QCOMPARE(part.Offset + part.Text.size(), text.size());
    QCOMPARE(part.Text, text.mid(part.Offset, part.Text.size()));

    QTRY_VERIFY(!FView->ColoursPending());
    FView->viewport()->repaint();
    part = PartAroundCaret(*FView, text, 0);
    QCOMPARE(ShownStyles(*FView, part.ShownStart, part.ShownStart + part.Text.size()),
        whole.mid(part.Offset, part.Text.size()));
}

void TestXmlView::coloursAfterALongLine()
{
    // A long line that ends inside a comment: the lines after it are coloured
    // as the comment goes on, as when the component holds the whole text.
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>\n" + OneLine(100000).mid(38)
        + "<!-- offen\n<b>noch Kommentar</b> -->\n<c x=\"1\">Text &amp; mehr</c>\n</a>";
    const QByteArray whole = XmlStyles(text);
    FView->SetDocumentText(text);
    FView->viewport()->repaint();
    QVERIFY(FView->HoldsLongLines());
    const QList<QByteArray> lines = text.split('\n');
    qsizetype lineStart = 0;
    for (int line = 0; line < lines.size(); ++line) {
        if (lines.at(line).size() <= LongLineBytes) {
            const long start
                = FView->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
            QCOMPARE(ShownLine(*FView, line), lines.at(line));
            QCOMPARE(
                ShownStyles(*FView, start, start + lines.at(line).size()), whole.mid(lineStart, lines.at(line).size()));
        }
        lineStart += lines.at(line).size() + 1;
    }
    // And the long line's end, brought into view with the key.
    FView->SetCaret(3, 1);
    Key(*FView, Qt::Key_End);
    FView->viewport()->repaint();
    const TShownPart part = PartAroundCaret(*FView, lines.at(2), 2);
    const qsizetype longStart = lines.at(0).size() + lines.at(1).size() + 2;
    QCOMPARE(part.Text, lines.at(2).mid(part.Offset, part.Text.size()));
    QCOMPARE(part.Offset + part.Text.size(), lines.at(2).size());
    QCOMPARE(ShownStyles(*FView, part.ShownStart, part.ShownStart + part.Text.size()),
        whole.mid(longStart + part.Offset, part.Text.size()));
}

// Markup broken as a lab file may be (an entity cut short by a comment, odd
// declarations): the file loads and is coloured line by line as the whole
// text is, wherever the colouring starts.
void TestXmlView::brokenMarkupColoured()
{
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>Salz &<!-- Kommentar\n--></a>\n"
                            "&<?"
                            "?><!<![--!--<?%>x\n<!DOCTYPE----x\n<r>!;-<#</r>\n<b c=\"\nd\">&amp</b>\n";
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(QStringLiteral("kaputt.xml"), text);
    TBoxes boxes;
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("kaputt.xml")));
    auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
    view->viewport()->repaint();
    QVERIFY(boxes.Texts.isEmpty());

    const QByteArray whole = XmlStyles(text);
    const long length = view->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    QCOMPARE(length, long(text.size()) - 1); // the last line break ends the last line
    for (int firstLine = 0; firstLine < 8; ++firstLine) {
        // Coloured afresh from the start of a line on, with the state the line before left.
        const long from
            = view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstLine));
        view->SendScintilla(QsciScintilla::SCI_COLOURISE, static_cast<unsigned long>(from), -1L);
        QCOMPARE(ShownStyles(*view, 0, length), whole.left(length));
    }
}

void TestXmlView::keysMoveThroughTheLine()
{
    const QByteArray text = OneLine(300000);
    const qsizetype columns = CharacterOffsets(text).size();
    FView->SetDocumentText(text);
    FView->setFocus();
    Key(*FView, Qt::Key_End);
    QCOMPARE(FView->CaretColumn(), int(columns) + 1);
    Key(*FView, Qt::Key_Left);
    QCOMPARE(FView->CaretColumn(), int(columns));
    Key(*FView, Qt::Key_Home);
    QCOMPARE(FView->CaretColumn(), 1);

    // Step by step across the place where the first part ends.
    FView->SetCaret(1, int(WindowColumns) - 3);
    for (int i = 1; i <= 8; ++i) {
        Key(*FView, Qt::Key_Right);
        QCOMPARE(FView->CaretColumn(), int(WindowColumns) - 3 + i);
    }
    for (int i = 1; i <= 8; ++i)
        Key(*FView, Qt::Key_Left);
    QCOMPARE(FView->CaretColumn(), int(WindowColumns) - 3);

    // Far to the right and back to the left edge of what the component holds.
    FView->SetCaret(1, 200000);
    for (int i = 0; i < 3 * int(WindowMargin); ++i)
        Key(*FView, Qt::Key_Left);
    QCOMPARE(FView->CaretColumn(), 200000 - 3 * int(WindowMargin));
    Key(*FView, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(FView->CaretColumn(), 1);
    Key(*FView, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(FView->CaretColumn(), int(columns) + 1);
}

void TestXmlView::wordsLongerThanThePart()
{
    // An attachment coded in one word of 40,000 characters.
    const QByteArray word(40000, 'Q');
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><a><Anhang>" + word + "</Anhang>weiter</a>";
    const int wordStart = int(text.indexOf(word)) + 1;
    FView->SetDocumentText(text);
    FView->setFocus();
    FView->SetCaret(1, wordStart);
    Key(*FView, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(FView->CaretColumn(), wordStart + int(word.size()));
    Key(*FView, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(FView->CaretColumn(), wordStart);
    Key(*FView, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(FView->SelectedText(), word);

    // A double click in it selects all of it.
    FView->SetCaret(1, wordStart + 100);
    QCoreApplication::processEvents();
    const long caret = FView->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const QPoint point(int(FView->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, caret)),
        int(FView->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, caret)) + 5);
    // As a desktop delivers it: a click, then the second press as a double click.
    QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, point);
    QMouseEvent second(QEvent::MouseButtonDblClick, point, FView->viewport()->mapToGlobal(point), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(FView->viewport(), &second);
    QTest::mouseRelease(FView->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(FView->SelectedText(), word);
}

void TestXmlView::selectionAndCopy()
{
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + OneLine(200000).mid(38) + "\n<z/>";
    const QByteArray longLine = text.split('\n').at(1);
    FView->SetDocumentText(text);
    FView->setFocus();

    // From the start of the long line to its end, beyond what the component holds.
    FView->SetCaret(2, 1);
    Key(*FView, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(FView->SelectedText(), longLine);
    Key(*FView, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), longLine);

    // A piece in the middle, selected with keys after the window has moved on.
    FView->SetCaret(2, 100001);
    for (int i = 0; i < 20; ++i)
        Key(*FView, Qt::Key_Right, Qt::ShiftModifier);
    const QList<qsizetype> offsets = CharacterOffsets(longLine);
    QCOMPARE(FView->SelectedText(), longLine.mid(offsets.at(100000), offsets.at(100020) - offsets.at(100000)));
    FView->copy();
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), FView->SelectedText());

    // Everything.
    Key(*FView, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(FView->SelectedText(), text);
    Key(*FView, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), text);
}

void TestXmlView::tripleClickSelectsTheLine()
{
    // A file of one line: three clicks select all of it, and copying gives all of it.
    const QByteArray text = OneLine(100000);
    FView->SetDocumentText(text);
    FView->setFocus();
    const QPoint point(300, 5);
    QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, point);
    QMouseEvent second(QEvent::MouseButtonDblClick, point, FView->viewport()->mapToGlobal(point), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(FView->viewport(), &second);
    QTest::mouseRelease(FView->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(FView->SelectedText(), text);
    FView->copy();
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), text);
}

void TestXmlView::scrollingFollows()
{
    const QByteArray text = OneLine(1200000);
    FView->SetDocumentText(text);
    QCoreApplication::processEvents();
    QScrollBar *bar = FView->horizontalScrollBar();
    QVERIFY(bar->maximum() > 100000);
    // Dragged to the end, the view shows the line's end.
    bar->setValue(bar->maximum());
    FView->viewport()->repaint();
    QVERIFY(ShownLine(*FView, 0).endsWith(text.right(200)));
    // And in the middle, text from the middle.
    bar->setValue(bar->maximum() / 2);
    FView->viewport()->repaint();
    const QByteArray shown = ShownLine(*FView, 0);
    const qsizetype at = text.indexOf(shown.mid(1, 200));
    QVERIFY(at > text.size() / 4 && at < text.size() * 3 / 4);
    // A click there puts the caret on the character under the pointer.
    QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, QPoint(400, 5));
    const long caret = FView->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const qsizetype offset = CharacterOffsets(text).at(FView->CaretColumn() - 1);
    QCOMPARE(
        char(FView->SendScintilla(QsciScintilla::SCI_GETCHARAT, static_cast<unsigned long>(caret))), text.at(offset));
    QCOMPARE(ShownLine(*FView, 0).mid(int(caret), 30), text.mid(offset, 30));
}

void TestXmlView::virtualSpace()
{
    // Past the end of the long line and past the end of a short one below it
    // (ASCII only: the caret keeps its place on the screen between lines).
    QByteArray text;
    for (int n = 0; text.size() < 50000; ++n)
        text += "<Ergebnis Nr=\"" + QByteArray::number(n) + "\"><Wert>13,7</Wert></Ergebnis>";
    text += "\nkurz";
    const int columns = int(CharacterOffsets(text.split('\n').at(0)).size());
    FView->SetDocumentText(text);
    FView->setFocus();
    FView->SetCaret(1, columns + 6);
    QCOMPARE(FView->CaretColumn(), columns + 6);
    Key(*FView, Qt::Key_Right);
    QCOMPARE(FView->CaretColumn(), columns + 7);
    FView->SetCaret(2, 30000);
    QCOMPARE(FView->CaretLine(), 2);
    QCOMPARE(FView->CaretColumn(), 30000);
    Key(*FView, Qt::Key_Up);
    QCOMPARE(FView->CaretLine(), 1);
    QCOMPARE(FView->CaretColumn(), 30000);
}

void TestXmlView::downFromFarRight()
{
    // From the far end of a line of a million characters down onto a short
    // line: the caret lands in virtual space there, with fewer columns of it
    // than the editor component allows (beyond it, it stops the program).
    const QByteArray longLine = OneLine(1200000);
    const int columns = int(CharacterOffsets(longLine).size());
    QVERIFY(columns > 1000000);
    FView->SetDocumentText(longLine + "\nkurz");
    FView->setFocus();
    FView->SetCaret(1, columns - 10);
    Key(*FView, Qt::Key_Down);
    QCOMPARE(FView->CaretLine(), 2);
    const long main = FView->SendScintilla(QsciScintilla::SCI_GETMAINSELECTION);
    const long virtualSpace = FView->SendScintilla(QsciScintilla::SCI_GETSELECTIONNCARETVIRTUALSPACE, main);
    QVERIFY2(virtualSpace > 0 && virtualSpace < 800000, qPrintable(QString::number(virtualSpace)));
    QCOMPARE(FView->CaretColumn(), 5 + int(virtualSpace));
    Key(*FView, Qt::Key_Up);
    QCOMPARE(FView->CaretLine(), 1);
    QVERIFY(qAbs(FView->CaretColumn() - (columns - 10)) < 100);
}

void TestXmlView::nextDocumentStartsAfresh()
{
    // A short document after a long one, its window moved away from the
    // start: nothing of the long line's part is left (neither its tab's stop
    // nor its colours or scroll width), and the caret starts at the top.
    const QByteArray shortText = "<a>\t<b x=\"1\"/></a>\n<c/>";
    TXmlView alone;
    alone.resize(880, 300);
    alone.SetDocumentText(shortText);
    alone.grab();
    FView->SetDocumentText(OneLine(300000));
    FView->SetCaret(1, 200000);
    FView->viewport()->repaint();
    FView->SetDocumentText(shortText);
    FView->viewport()->repaint();
    QVERIFY(!FView->HoldsLongLines());
    QCOMPARE(ShownLine(*FView, 0), ShownLine(alone, 0));
    for (const unsigned long pos : { 3UL, 4UL, 10UL })
        QCOMPARE(FView->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, long(pos)),
            alone.SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, long(pos)));
    QCOMPARE(ShownStyles(*FView, 0, shortText.size()), ShownStyles(alone, 0, shortText.size()));
    QCOMPARE(FView->CaretLine(), 1);
    QCOMPARE(FView->CaretColumn(), 1);
    QVERIFY(FView->SendScintilla(QsciScintilla::SCI_GETSCROLLWIDTH) < 2000);
}

// The caret starts a document at the left: the keys that go up and down keep
// to that, not to where the caret stood in the document before, whether or not
// the document has been painted before the first key.
void TestXmlView::downAfterLoadingKeepsToTheLeft_data()
{
    QTest::addColumn<bool>("painted");
    QTest::newRow("key before the first paint") << false;
    QTest::newRow("key after the first paint") << true;
}

void TestXmlView::downAfterLoadingKeepsToTheLeft()
{
    QFETCH(bool, painted);
    const QByteArray lines = "<b>" + QByteArray(60, 'y') + "</b>\n<c>" + QByteArray(60, 'z') + "</c>";
    FView->SetDocumentText("<a>\n" + lines);
    FView->setFocus();
    FView->SetCaret(2, 40);
    FView->viewport()->repaint();
    FView->SetDocumentText(OneLine(100000) + "\n" + lines);
    QVERIFY(FView->HoldsLongLines());
    if (painted)
        FView->viewport()->repaint();
    QTest::keyClick(FView, Qt::Key_Down);
    QCOMPARE(FView->CaretLine(), 2);
    QCOMPARE(FView->CaretColumn(), 1);
    Key(*FView, Qt::Key_Down);
    QCOMPARE(FView->CaretLine(), 3);
    QCOMPARE(FView->CaretColumn(), 1);
}

// A jump far into a large text in lines colours only what comes into view;
// whatever is shown after any move is coloured as the whole text is, and the
// lines passed over are coloured as soon as they are shown.
void TestXmlView::coloursAfterFarJumps_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("moves");
    const QByteArray report = LinedReport(3 << 20);
    // A comment and a CDATA section of a megabyte each in the middle: no place
    // to start the colouring afresh for long, and jumps land inside them.
    QByteArray comment;
    for (int n = 0; comment.size() < (1 << 20); ++n)
        comment += "   Zeile " + QByteArray::number(n) + " <Wert>1</Wert> & \"nicht\" markiert\n";
    const QByteArray longMarkup = LinedReport(1 << 20) + "<!-- lang\n" + comment + "-->\n<a><![CDATA[\n" + comment
        + "]]></a>\n" + LinedReport(1 << 20, 5);
    const QStringList around = { "select 0.97", "caret 0.5", "start", "caret 0.3", "caret 0.75", "caret 0.3001" };
    QTest::newRow("finding at the end, then middle and start") << report << around;
    QTest::newRow("Strg+Ende, then back by pages and lines")
        << report
        << QStringList { "Strg+Ende", "caret 0.6", "Bild auf", "Bild auf", "Zeile auf", "Zeile auf", "Bild ab",
               "Zeile ab", "Strg+Pos1" };
    QTest::newRow("scrolled, caret left behind")
        << report << QStringList { "scroll 0.8", "scroll 0.4", "scroll 0.7999", "scroll 0.39", "caret 0.81" };
    QTest::newRow("into a long comment and CDATA section")
        << longMarkup
        << QStringList { "select 0.9", "caret 0.45", "caret 0.66", "Bild auf", "caret 0.3", "caret 0.5", "Strg+Ende",
               "caret 0.44" };
    QTest::newRow("ends inside a comment") << report + "<!-- bis zum Ende\n" + comment
                                           << QStringList { "Strg+Ende", "caret 0.8", "caret 0.2", "Strg+Ende" };
}

void TestXmlView::coloursAfterFarJumps()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, moves);
    const QByteArray whole = XmlStyles(text);
    auto *lexer = qobject_cast<TXmlLexer *>(FView->lexer());
    QVERIFY(lexer);
    FView->SetDocumentText(text);
    FView->viewport()->repaint();
    QVERIFY(!FView->HoldsLongLines());
    // Finding marks, which the colouring leaves alone.
    const QList<TFindingMark> marks
        = { { 3, 5, QStringLiteral("oben") }, { FView->LineCount() / 2, 4, QStringLiteral("Mitte") },
              { FView->LineCount() - 2, 3, QStringLiteral("unten") } };
    FView->SetFindingMarks(marks);
    // Each is marked when the view comes to it.
    for (const TFindingMark &mark : marks) {
        FView->SetCaret(mark.Line, 1);
        FView->viewport()->repaint();
    }
    FView->SetCaret(1, 1);
    FView->viewport()->repaint();
    const QList<QPair<int, int>> underlined = FView->UnderlinedCharacters();
    QCOMPARE(underlined.size(), 3);
    CompareShownColours(*FView, text, whole, QStringLiteral("loaded"));
    const int lines = FView->LineCount();
    bool passedOver = false;
    for (const QString &move : moves) {
        const QStringList words = move.split(QLatin1Char(' '));
        const double fraction = words.size() > 1 ? words.at(1).toDouble() : 0;
        const int line = qBound(1, int(lines * fraction), lines);
        if (words.first() == QLatin1String("select")) {
            const qsizetype at = text.indexOf('<', qsizetype(double(text.size()) * fraction));
            FView->SelectBytes(at, at + 4);
        } else if (words.first() == QLatin1String("caret")) {
            FView->SetCaret(line, 3);
        } else if (words.first() == QLatin1String("scroll")) {
            FView->SendScintilla(QsciScintilla::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(line - 1));
        } else {
            static const QHash<QString, QPair<int, Qt::KeyboardModifiers>> keys = {
                { QStringLiteral("Strg+Ende"), { Qt::Key_End, Qt::ControlModifier } },
                { QStringLiteral("Strg+Pos1"), { Qt::Key_Home, Qt::ControlModifier } },
                { QStringLiteral("start"), { Qt::Key_Home, Qt::ControlModifier } },
                { QStringLiteral("Bild auf"), { Qt::Key_PageUp, Qt::NoModifier } },
                { QStringLiteral("Bild ab"), { Qt::Key_PageDown, Qt::NoModifier } },
                { QStringLiteral("Zeile auf"), { Qt::Key_Up, Qt::ControlModifier } },
                { QStringLiteral("Zeile ab"), { Qt::Key_Down, Qt::ControlModifier } },
            };
            QVERIFY2(keys.contains(move), qPrintable(move));
            Key(*FView, keys.value(move).first, keys.value(move).second);
        }
        FView->viewport()->repaint();
        passedOver = passedOver || lexer->HasHoles();
        CompareShownColours(*FView, text, whole, move);
    }
    // The jumps did pass over lines, and the marks stayed as they were.
    QVERIFY(passedOver);
    QCOMPARE(FView->UnderlinedCharacters(), underlined);
}

void TestXmlView::findingsInAOneLineFile()
{
    // The faulty sample report written in one line, with a long comment after
    // it: the real validator's findings lead to their columns on the line.
    QFile sample(QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/Laborbefund_fehlerhaft.xml"));
    QFile schema(QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/XSD/Laborbefund.xsd"));
    QVERIFY(sample.open(QIODevice::ReadOnly) && schema.open(QIODevice::ReadOnly));
    QByteArray text = sample.readAll();
    text.replace('\n', QByteArray());
    text += "<!-- " + QByteArray(30000, '-').replace("--", "- ") + " -->";
    TTestInstallation inst;
    inst.Build(true, true, true, true, false);
    inst.WriteFile(QStringLiteral("XSD/Laborbefund.xsd"), schema.readAll());
    inst.WriteFile(QStringLiteral("befund.xml"), text);
    TBoxes boxes;
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("befund.xml")));
    auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
    QVERIFY(view->HoldsLongLines());
    window.ValidateDocument();
    QVERIFY(boxes.Texts.isEmpty());

    auto *list = window.findChild<QListView *>(QStringLiteral("listBoxVALRESULT"));
    const QList<qsizetype> offsets = CharacterOffsets(text);
    int visited = 0;
    bool limited = false;
    for (int row = 2; row < list->model()->rowCount(); ++row) {
        const QString finding = list->model()->index(row, 0).data().toString();
        if (!finding.startsWith(QStringLiteral("0001-")))
            continue;
        // From the far end of the line, so that the window has to come back.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End);
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        const int column = qMin(finding.mid(5, 4).toInt(), int(MaxCaretColumn));
        limited = limited || finding.mid(5, 4).toInt() > MaxCaretColumn;
        QCOMPARE(view->CaretLine(), 1);
        QCOMPARE(view->CaretColumn(), column);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("panelXMLSTATUSBAR"))->text(),
            QStringLiteral(" Z: 1 / S: %1 - %2").arg(column).arg(inst.AppDir() + QStringLiteral("befund.xml")));
        // The caret stands before that character of the document, and it is in view.
        view->viewport()->repaint();
        const long caret = view->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
        QCOMPARE(char(view->SendScintilla(QsciScintilla::SCI_GETCHARAT, static_cast<unsigned long>(caret))),
            text.at(offsets.at(column - 1)));
        const long x = view->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, caret);
        // In sight with some of what stands around it, neither at the edge nor hidden.
        const bool atStart = view->SendScintilla(QsciScintilla::SCI_GETXOFFSET) == 0;
        QVERIFY2((atStart || x >= view->viewport()->width() / 6) && x <= view->viewport()->width() * 5 / 6,
            qPrintable(QStringLiteral("%1 of %2").arg(x).arg(view->viewport()->width())));
        ++visited;
    }
    QVERIFY(visited >= 5);
    QVERIFY(limited); // one lies beyond the column the caret may reach
}

// With no assistive technology listening the view's accessible offers no
// text (the component's counts the characters up to the caret at every
// move); once one listens, the component's text is there, caret included.
void TestXmlView::accessibleTextOnlyWhenListenedTo()
{
    FView->SetDocumentText("<a>ä</a>\n<b/>");
    FView->SetCaret(2, 3);
    FView->setFocus();
    QVERIFY(!QAccessible::isActive());
    QAccessibleInterface *quiet = QAccessible::queryAccessibleInterface(FView);
    QVERIFY(quiet);
    QCOMPARE(quiet->role(), QAccessible::EditableText);
    QVERIFY(!quiet->textInterface());

    QAccessible::setActive(true);
    const auto restore = qScopeGuard([] { QAccessible::setActive(false); });
    QAccessibleInterface *listened = QAccessible::queryAccessibleInterface(FView);
    QVERIFY(listened);
    QAccessibleTextInterface *text = listened->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 13);
    QCOMPARE(text->text(0, 13), QStringLiteral("<a>ä</a>\n<b/>"));
    // The caret as the component tells it at its next update.
    FView->SetCaret(1, 2);
    FView->SetCaret(2, 3);
    FView->repaint();
    QTRY_COMPARE(text->cursorPosition(), 11);
}

QTEST_MAIN(TestXmlView)
#include "tst_xmlview.moc"
