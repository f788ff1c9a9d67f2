/*
 * Checks the counting of UTF-8 characters, the mapping between columns, byte offsets and pixels,
 * the XML colouring that starts in the middle of a text, and sets of byte ranges. Expected results
 * come from slow, simple counterparts worked out here, such as a walk over single bytes, a filter
 * over all restart points or a vector with one flag per byte. For the colouring,
 * CheckRestartPoints colours a piece cut out at a point and compares it with the same stretch of
 * the whole text's colouring. Texts come from hand-written rows, from XML files on disk and from
 * random generators with repeatable seeds, so a failure can be repeated.
 */
#include "longlines.h"
#include "xmlcolouring.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <random>

namespace {

// Straight from the definition: every byte that does not continue a character.
qsizetype ReferenceCount(QByteArrayView bytes)
{
    // Continuation bytes in UTF-8 have the form 10xxxxxx, which the mask 0xC0 reduces to 0x80. "ä"
    // is C3 A4: C3 gives 0xC0 and counts, A4 gives 0x80 and does not, so the result is 1.
    qsizetype count = 0;
    for (const char c : bytes)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// A line of `characters` characters mixing one to four bytes each.
QByteArray MixedLine(qsizetype characters, quint32 seed)
{
    // The bound 8 in the loop below must match the number of pieces here. They take 15 bytes
    // together, so a long line averages just under 2 bytes per character.
    static const QByteArray pieces[] = { "a", "<", "ä", "€", "𠮷", "\t", "z", "µ" };
    QRandomGenerator random(seed);
    QByteArray line;
    for (qsizetype i = 0; i < characters; ++i)
        line += pieces[random.bounded(8)];
    return line;
}

// A file that cannot be opened gives an empty array, which a caller cannot tell from an empty
// file.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same text in one line, as export programs write it.
QByteArray OneLine(QByteArray text)
{
    // The pair has to go first: "a\r\nb" becomes "a b", while replacing the single characters
    // first would leave two spaces.
    text.replace("\r\n", " ");
    text.replace('\n', ' ');
    text.replace('\r', ' ');
    return text;
}

// Every restart point found in `text` must let the colouring go on as it
// does over the whole text. `sample` limits how many are tried (spread
// evenly, those at '<' first); 0 tries all.
void CheckRestartPoints(const QByteArray &text, qsizetype sample, const QString &what)
{
    // Used as one style byte per text byte, so the same offsets serve for the text and its styles.
    const QByteArray whole = XmlStyles(text);
    std::vector<qsizetype> points = TXmlRestartPoints::All(text);
    // Points at '<' are used alone once there are at least half as many as the sample asks for.
    // With a sample of 12 and only 6 such points, the even spread picks each of them twice.
    if (sample > 0 && qsizetype(points.size()) > sample) {
        std::vector<qsizetype> atMarkup, chosen;
        for (const qsizetype p : points) {
            if (text.at(p) == '<')
                atMarkup.push_back(p);
        }
        const std::vector<qsizetype> &from = qsizetype(atMarkup.size()) >= sample / 2 ? atMarkup : points;
        for (qsizetype k = 0; k < sample; ++k)
            chosen.push_back(from[size_t(k * qsizetype(from.size()) / sample)]);
        // The spread stops short of the end: with 100 points and a sample of 12, the last index is
        // 11 * 100 / 12 = 91. The last point is therefore added by hand.
        chosen.push_back(points.back());
        points = chosen;
    }
    for (const qsizetype p : points) {
        // Enough text after the compared part for the colouring to see what follows it.
        const qsizetype compared = qMin<qsizetype>(1500, text.size() - p);
        // At p = 1000 in a text of 5000 bytes the piece has 3000 bytes, of which the first 1500
        // are compared. At p = 4000 mid() stops at the end of the text, and all 1000 bytes left
        // are compared.
        const QByteArray piece = text.mid(p, compared + 1500);
        const QByteArray fresh = XmlStyles(piece).left(compared);
        if (fresh != whole.mid(p, compared)) {
            // The difference just found is what ends this search; the loop has no bound of its
            // own.
            qsizetype at = 0;
            while (fresh.at(at) == whole.at(p + at))
                ++at;
            // The message shows up to 30 bytes before the restart point, a bar, and then the text
            // up to 20 bytes from the first difference. QFAIL returns from this helper only, so a
            // calling loop goes on to its next text with the failure recorded.
            QFAIL(qPrintable(QStringLiteral("%1: colouring from %2 differs at %3: ...%4|%5...")
                                 .arg(what)
                                 .arg(p)
                                 .arg(p + at)
                                 .arg(QString::fromUtf8(text.mid(qMax<qsizetype>(0, p - 30), qMin<qsizetype>(p, 30))))
                                 .arg(QString::fromUtf8(text.mid(p, at + 20)))));
        }
    }
}

QStringList CorpusXmlFiles()
{
    QStringList files;
    for (const QString &folder :
        { QStringLiteral(DUDUDOZID_CORPUS_DIR), QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist") }) {
        QDirIterator it(
            folder, { QStringLiteral("*.xml"), QStringLiteral("*.xsd") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    // The directory iterator promises no order. Some tests take only the first 30 or 40 files, and
    // without sorting these could differ from one machine to the next.
    files.sort();
    return files;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data is not a test:
// it fills the table of rows for the slot of the same name without the ending, which then runs
// once per row.
class TestLongLines : public QObject
{
    Q_OBJECT

private slots:
    void characters_data();
    void characters();
    void lineColumns();
    void scale();
    void windows_data();
    void windows();
    void caretInContext_data();
    void caretInContext();
    void restartPointsInSnippets_data();
    void restartPointsInSnippets();
    void restartPointsInCorpus();
    void restartPointsInTagSoup();
    void restartPointsKept();
    void restartPointsAsByteByByte();
    void statesAtLineStarts();
    void byteRanges_data();
    void byteRanges();
};

void TestLongLines::characters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("ascii") << QByteArray("<Wert>12.5</Wert>");
    QTest::newRow("umlauts") << QByteArray("Glucose nüchtern, Hämoglobin");
    QTest::newRow("beyond BMP") << QByteArray("𠮷田 🧪 Probe");
    // The length has to be given, because a QByteArray made from a plain literal would end at the
    // NUL.
    QTest::newRow("NUL and tab") << QByteArray("a\0b\tc", 5);
    QTest::newRow("long mixed") << MixedLine(5000, 1);
}

void TestLongLines::characters()
{
    QFETCH(QByteArray, bytes);
    const qsizetype count = ReferenceCount(bytes);
    QCOMPARE(CountCharacters(bytes), count);
    // Skipping n characters lands where the (n+1)th begins, for every n.
    qsizetype expected = 0;
    // Two steps beyond the count check that skipping too far stops at the end. For "aä", 3 bytes
    // long, the expected offsets for n = 0 to 4 are 0, 1, 3, 3, 3.
    for (qsizetype n = 0; n <= count + 2; ++n) {
        QCOMPARE(SkipCharacters(bytes, n), expected);
        if (expected < bytes.size()) {
            ++expected;
            while (expected < bytes.size() && (static_cast<unsigned char>(bytes.at(expected)) & 0xC0) == 0x80)
                ++expected;
        }
        if (n >= count)
            expected = bytes.size();
    }
}

void TestLongLines::lineColumns()
{
    // Blocks of 64 KiB: characters of several bytes lie across their borders.
    const QByteArray line = MixedLine(150000, 7);
    // The queries below pass the line again, and it has to be the one the columns were built from.
    // At about 280,000 bytes it crosses four block borders.
    const TLineColumns columns(line);
    QCOMPARE(columns.Count(), ReferenceCount(line));
    qsizetype offset = 0;
    qint64 column = 0;
    while (offset < line.size()) {
        qsizetype next = offset + 1;
        while (next < line.size() && (static_cast<unsigned char>(line.at(next)) & 0xC0) == 0x80)
            ++next;
        // True for the last five and the first six offsets of a block, so a character of four
        // bytes lying across a border is covered wherever it begins. Elsewhere only every 97th
        // column is checked, to keep the test quick.
        const bool nearBorder = (offset % 65536) > 65530 || (offset % 65536) < 6;
        if (column % 97 == 0 || nearBorder) {
            QCOMPARE(columns.OffsetOf(line, column), offset);
            // Each byte of a character must give that character's column, not just its first byte.
            for (qsizetype o = offset; o < next; ++o)
                QCOMPARE(columns.ColumnOf(line, o), column);
        }
        offset = next;
        ++column;
    }
    // Columns from the count upwards give the end of the line, negative ones its start.
    QCOMPARE(columns.OffsetOf(line, columns.Count()), line.size());
    QCOMPARE(columns.OffsetOf(line, columns.Count() + 10), line.size());
    QCOMPARE(columns.OffsetOf(line, -3), 0);
    QCOMPARE(columns.ColumnOf(line, line.size()), columns.Count());
}

void TestLongLines::scale()
{
    // Up to the true columns the place is the column times the width.
    const TColumnScale small(8, 300000);
    QCOMPARE(small.X(0), 0.0);
    QCOMPARE(small.X(1000), 8000.0);
    QCOMPARE(small.X(300000), 2400000.0);
    QCOMPARE(small.Column(8000.0), 1000);
    // 8007.9 / 8 is just under 1001: a place belongs to the column whose cell it lies in, with no
    // rounding to the nearest.
    QCOMPARE(small.Column(8007.9), 1000);

    // A line of a billion characters, with a window at its end, stays within
    // the room of 700,000 characters; squeezed columns keep their order, and
    // the column found for a place lies within a character's width of it.
    for (const qint64 longest : { qint64(600000), qint64(50000000), qint64(1) << 30 }) {
        const TColumnScale scale(8.5, longest);
        QCOMPARE(scale.X(1000), 8500.0);
        // A hair to the left of where the true columns end must still be the last true column, so
        // the two parts of the scale join without a gap.
        QCOMPARE(scale.Column(scale.X(TColumnScale::TrueColumns) - 0.01), TColumnScale::TrueColumns - 1);
        QVERIFY(scale.X(longest) + WindowColumns * 8.5 <= TColumnScale::AxisColumns * 8.5);
        // Below the first place, which is 0, so that the strict comparison also holds for column
        // 0.
        double before = -1;
        // About a thousand columns per length: for 50,000,000 the step is 50,001.
        for (qint64 c = 0; c <= longest; c += longest / 1000 + 1) {
            const double x = scale.X(c);
            QVERIFY(x > before);
            before = x;
            // The added 0.01 keeps a rounding error from putting the place just left of its
            // column.
            QVERIFY(qAbs(scale.X(scale.Column(x + 0.01)) - x) <= 8.5);
        }
    }
}

void TestLongLines::windows_data()
{
    QTest::addColumn<qint64>("firstVisible");
    QTest::addColumn<qint64>("endVisible");
    QTest::addColumn<qint64>("longest");

    QTest::newRow("at the start") << qint64(0) << qint64(110) << qint64(50000000);
    QTest::newRow("a little right") << qint64(3000) << qint64(3110) << qint64(50000000);
    QTest::newRow("far right") << qint64(25000000) << qint64(25000110) << qint64(50000000);
    // The view ends 10 columns past the longest line, as it can when scrolled fully to the right.
    QTest::newRow("at the end") << qint64(49999900) << qint64(50000010) << qint64(50000000);
    QTest::newRow("wide view") << qint64(100000) << qint64(112000) << qint64(50000000);
}

void TestLongLines::windows()
{
    QFETCH(qint64, firstVisible);
    QFETCH(qint64, endVisible);
    QFETCH(qint64, longest);

    const TColumnWindow window = WindowAround(firstVisible, endVisible);
    QVERIFY(window.First <= firstVisible && endVisible <= window.End);
    QVERIFY(window.First >= 0);
    QVERIFY(window.End - window.First >= WindowColumns || window.End - window.First >= endVisible - firstVisible);
    QVERIFY(WindowHolds(window, firstVisible, endVisible, longest));

    // Moving by less than the margin keeps it, moving past the edge does not.
    QVERIFY(WindowHolds(window, firstVisible + 10, endVisible + 10, longest));
    // The view asked for starts 5 columns past the window's end and so lies wholly outside it.
    // This is only asked where the longest line goes on beyond the window; the check on the left
    // likewise needs columns before the window.
    if (window.End < longest)
        QVERIFY(!WindowHolds(window, window.End + 5, window.End + 115, longest));
    if (window.First > 0)
        QVERIFY(!WindowHolds(window, window.First - 5, window.First + 105, longest));
    // Nothing lies beyond the longest line: no margin needed there.
    QVERIFY(WindowHolds(window, window.End - 110, window.End, window.End));
}

void TestLongLines::caretInContext_data()
{
    // A text area from 40 to 640 pixels (600 wide, a sixth is 100), characters 8 wide.
    QTest::addColumn<long>("x");
    QTest::addColumn<long>("offset");
    QTest::addColumn<long>("expected");
    QTest::newRow("in the middle stays") << 300L << 500L << 500L;
    QTest::newRow("just outside the right zone stays") << 540L << 0L << 0L;
    // Two thirds of the area lie at 40 + 400 = 440, so the offset grows by 636 - 440 = 196. In the
    // next row it grows by 2000 - 440 = 1560, from 800 to 2360.
    QTest::newRow("at the right edge: to two thirds") << 636L << 0L << 196L;
    QTest::newRow("beyond the right edge") << 2000L << 800L << 2360L;
    // A third lies at 40 + 200 = 240, so the offset changes by 41 - 240 = -199, from 900 to 701.
    QTest::newRow("at the left edge: to a third") << 41L << 900L << 701L;
    // Going to a third would need 50 + 60 - 240 = -130, and an offset does not go below 0.
    QTest::newRow("near the left edge, little scrolled: to the start") << 60L << 50L << 0L;
    QTest::newRow("near the left edge, not scrolled: stays") << 45L << 0L << 0L;
}

void TestLongLines::caretInContext()
{
    QFETCH(long, x);
    QFETCH(long, offset);
    QFETCH(long, expected);
    const long wanted = CaretContextOffset(x, 40, 640, offset, 8);
    QCOMPARE(wanted, expected);
    // Where it was asked to move, the caret ends up between a third and two thirds.
    if (wanted != offset && wanted > 0) {
        // Scrolling right moves the caret left by the same amount: 2000 - (2360 - 800) = 440,
        // exactly two thirds. A result of 0 is left out because the clamp can stop the caret short
        // of a third, as in the row with x = 60, where it ends at 110.
        const long shownAt = x - (wanted - offset);
        QVERIFY(shownAt >= 40 + 200 && shownAt <= 40 + 400);
    }
}

// Many rows put markup characters where they open nothing, such as "<b>" in a comment, or leave a
// construct unfinished. Colouring from a restart point starts afresh, so a point offered inside
// such a construct would show up as different styles.
void TestLongLines::restartPointsInSnippets_data()
{
    QTest::addColumn<QByteArray>("text");

    const QByteArray head = R"(<?xml version="1.0" encoding="utf-8"?>)";
    QTest::newRow("elements") << head + "<a><b x=\"1\" y='2'>Text &amp; mehr</b><c/></a>";
    QTest::newRow("comment") << head + "<a><!-- <b> & \"x -> --><b>y</b><!----><!-->z--><c/></a>";
    QTest::newRow("cdata") << head + "<a><![CDATA[ <b>]]] & ]> ]]><b>y</b><![CDATA[]]></a>";
    QTest::newRow("processing instruction") << head + "<a><?stil href=\"<x>\" ?>t<?x a='?>'?>u<?y>v?>w</a><?z %>q";
    QTest::newRow("doctype") << QByteArray("<!DOCTYPE a SYSTEM \"a.dtd\"><a><b/>text</a><!DOCTYPE b \"x>y\">z<c/>");
    QTest::newRow("doctype with subset") << QByteArray("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a><b/>");
    QTest::newRow("entities") << head + "<a>&amp;&#228;&x&y<b>&z;<c>&&&;</c></b></a>";
    QTest::newRow("odd quotes in tags") << head + "<a b\"c\"><d e=f\"g\" h= 'i' j=\"k\"l></d></a>x";
    QTest::newRow("markup inside values") << head + "<a b=\"<!-- c -->\" d=\"<?e?>\"><f g=\"<![CDATA[\">h</f></a>";
    QTest::newRow("script element") << head + "<a><script>if (a < b) x();</script><b/></a>";
    QTest::newRow("self-closing script") << head + "<a><script src=\"x\"/><b/></a>";
    QTest::newRow("php") << head + "<a><?php echo '<b>'; ?><b/></a>";
    QTest::newRow("asp") << head + "<a><% x %><b/></a>";
    QTest::newRow("broken tags") << head + "<a <b> c>d< e>f<1>g</>h<>i<<j>>k</ a>";
    QTest::newRow("umlauts in names") << head + "<Prüfung Ärzte=\"Dr. Öz\">Größe µg/l 𠮷</Prüfung>";
    // The text stops right after '<', before anything tells what it opens.
    QTest::newRow("text ending in markup opener") << head + "<a>text<";
    QTest::newRow("tags with slashes") << head + "<a/ ><b / x=/y/>z</b></a><c//>";
    QTest::newRow("entity cut short by markup") << head + "<a>Salz &<!-- Kommentar --></a>&x<![x]>&#<b/>";
    QTest::newRow("broken declarations") << QByteArray("<!DOCTYPE----x<![--!--<?%>x&<?"
                                                       "?><!<r>!;-<#</r>");
    QTest::newRow("declaration with comments") << QByteArray("<!DOCTYPE a [<!-- ] > --><!ELEMENT a (#PCDATA)>]><a/>");
}

void TestLongLines::restartPointsInSnippets()
{
    QFETCH(QByteArray, text);
    CheckRestartPoints(text, 0, QString::fromLatin1(QTest::currentDataTag()));
    // The tail puts a line break and an element after whatever the row left open, so an unfinished
    // end is tried both at the end of the text and in its middle.
    CheckRestartPoints(text + "\n<z>tail</z>\n", 0, QString::fromLatin1(QTest::currentDataTag()));
}

void TestLongLines::restartPointsInCorpus()
{
    const QStringList files = CorpusXmlFiles();
    // Without this a wrong or empty folder would pass, as the loop would have nothing to check.
    QVERIFY(files.size() > 300);
    for (const QString &file : files) {
        const QByteArray text = ReadFile(file);
        CheckRestartPoints(text, 12, file);
        CheckRestartPoints(OneLine(text), 12, file + QStringLiteral(" (one line)"));
    }
}

void TestLongLines::restartPointsInTagSoup()
{
    // Pieces of markup in random order: whatever the scan takes for a
    // restart point must be one, however broken the text around it.
    static const char *const pieces[]
        = { "<", ">", "/", "?", "!", "-", "--", "[CDATA[", "]]", "]", "[", "&", ";", "amp", "#", "=", "\"", "'", " ",
              "a", "b", "xml", "x", "%", "\n", "<!E ", "ä", "𠮷", ":", ".", "<a>", "</a>", "<b c=\"d\">", "-->", "?>",
              "<!--", "<?", "<![", "\t", "1", "<!x>", "<![CDATA[", "]>", "->", "<?x ", "<?xml ", "%>", "/>", "<c/>" };
    constexpr int pieceCount = int(sizeof pieces / sizeof pieces[0]);
    // With a fixed seed the round number in a failure message is enough to find the text again.
    // Adding or moving pieces changes the texts of the rounds.
    QRandomGenerator random(20240314);
    for (int round = 0; round < 600;) {
        QByteArray text;
        const int length = 20 + int(random.bounded(200));
        for (int k = 0; k < length; ++k)
            text += pieces[random.bounded(pieceCount)];
        // These texts are short enough to try all their points instead of a sample.
        CheckRestartPoints(text, 0, QStringLiteral("round %1").arg(round));
        ++round;
    }
}

void TestLongLines::restartPointsKept()
{
    // The kept points are some of all points, at least one per 4 KiB where
    // the text has markup, and each lies at or before the asked position.
    QByteArray text = R"(<?xml version="1.0" encoding="utf-8"?><Befund>)";
    while (text.size() < 300000)
        text += "<Ergebnis Code=\"K\"><Wert>4,2</Wert><!-- x --><Text>Kalium &amp; Natrium ok</Text></Ergebnis>";
    text += QByteArray(100000, 'x') + "</Befund>";
    // Must be in ascending order, as the binary searches below depend on it.
    const std::vector<qsizetype> all = TXmlRestartPoints::All(text);
    TXmlRestartPoints points(text);
    // 997 shares no factor with 4096, so the positions fall at ever different places within the
    // blocks.
    for (qsizetype pos = 0; pos < text.size(); pos += 997) {
        const qsizetype before = points.Before(pos);
        QVERIFY(before <= pos);
        // 0 is accepted even if it is not among the points: the start of the text is where one can
        // begin when nothing nearer is kept.
        QVERIFY(before == 0 || std::binary_search(all.cbegin(), all.cend(), before));
        // Two blocks are the limit, not one, because a block's point may lie near its end. With
        // points kept at 0 and 8191, position 8190 is 8190 bytes from its restart point.
        if (pos < 300000)
            QVERIFY2(pos - before < 8192, qPrintable(QString::number(pos)));
        // Unlike Before, the answer may not be the position itself; the size of the text means
        // that no further point follows.
        const qsizetype after = points.After(pos);
        QVERIFY(after > pos);
        QVERIFY(after == text.size() || std::binary_search(all.cbegin(), all.cend(), after));
    }
    // Inside the plain text at the end too.
    QVERIFY(text.size() - 10 - points.Before(text.size() - 10) < 8192);
}

// The scan passes over runs that keep the state; the places it keeps must be
// exactly those a scan from item to item keeps: the first place in the text
// state of each 4 KiB block.
void TestLongLines::restartPointsAsByteByByte()
{
    static const char *const pieces[] = { "<", ">", "\"", "'", "&", ";", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>",
        "<!", "[", "]", "<a b=\"", "</a>", "text ", "more text and more ", "\n", "=", "/>", "-", "--", "]]" };
    constexpr int pieceCount = int(sizeof pieces / sizeof pieces[0]);
    QRandomGenerator random(20261215);
    QList<QByteArray> texts;
    // Each text has at least 60,000 bytes and so touches 15 blocks or more.
    for (int round = 0; round < 20; ++round) {
        QByteArray text;
        while (text.size() < 60000)
            text += pieces[random.bounded(pieceCount)];
        texts.append(text);
    }
    // Long plain runs, a comment and a value over several blocks.
    texts.append("<a>" + QByteArray(20000, 't') + "<!--" + QByteArray(10000, 'c') + "--><b c=\"" + QByteArray(9000, 'v')
        + "\">" + QByteArray(5000, 'x') + "&amp;" + QByteArray(8192, 'y'));
    for (const QString &file : CorpusXmlFiles().mid(0, 40)) {
        QFile in(file);
        // Opened here and not through ReadFile, so a file that cannot be read is left out instead
        // of adding an empty text.
        if (in.open(QIODevice::ReadOnly))
            texts.append(OneLine(in.readAll()));
    }
    for (const QByteArray &text : texts) {
        // Points at 100, 4100, 5000 and 9000 leave 0, 4100 and 9000: 100 shares block 0 with the
        // start, and 5000 shares block 1 with 4100.
        std::vector<qsizetype> expected { 0 };
        for (const qsizetype p : TXmlRestartPoints::All(text)) {
            if (p / 4096 > expected.back() / 4096)
                expected.push_back(p);
        }
        const std::vector<qsizetype> all = TXmlRestartPoints::All(text);
        // A block of 1 keeps every point after 0, so a single one missed or invented shows. Blocks
        // of 7 put borders inside the runs that the scan passes over.
        for (const qsizetype block : { 1, 7 }) {
            std::vector<qsizetype> byItems { 0 };
            for (const qsizetype p : all) {
                if (p / block > byItems.back() / block)
                    byItems.push_back(p);
            }
            // Starts with 0 like the list it is compared with, since the scan is handed a list
            // that already holds the start.
            std::vector<qsizetype> scanned { 0 };
            TXmlColourState state = XmlTextState;
            ScanXmlStates(text, 0, text.size(), state, block, scanned);
            QVERIFY(scanned == byItems);
        }
        TXmlRestartPoints points(text);
        // Steps are 1 to 3000 bytes, less than a block, so no full block is passed over without a
        // question.
        for (qsizetype pos = 0; pos < text.size(); pos += 1 + random.bounded(3000)) {
            // Finds the first point beyond pos; the one before it is the last at or before pos. As
            // the list begins with 0 and pos is never negative, there is always one before it.
            // With 0, 4100 and 9000, position 4100 gives 4100 and position 4099 gives 0.
            const auto found = std::upper_bound(expected.cbegin(), expected.cend(), pos);
            QCOMPARE(points.Before(pos), *(found - 1));
        }
    }
}

// The state in front of each line, found from the nearest restart point, is
// the one the colouring of the whole text reaches there, asked in any order.
void TestLongLines::statesAtLineStarts()
{
    QList<QByteArray> texts;
    for (const QString &file : CorpusXmlFiles().mid(0, 30))
        texts.append(ReadFile(file));
    // Markup over lines and over many blocks: a comment, a CDATA section, a
    // tag, a declaration's subset and an instruction, each with line breaks.
    QByteArray lines;
    // Each line holds "--", "]]" and "?" without the '>' that would complete an end mark, and
    // double quotes inside the value that is in single quotes. The 3000 lines make about 100,000
    // bytes, so each construct runs over some 25 blocks of 4 KiB.
    for (int n = 0; n < 3000; ++n)
        lines += "zeile " + QByteArray::number(n) + " <x a=\"1\"> &amp; -- ]] ?\n";
    texts.append("<a>\n<!--\n" + lines + "-->\n<![CDATA[\n" + lines + "]]>\n<b\n c='\n" + lines + "'>\n<!DOCTYPE a [\n"
        + lines + "]>\n<?p\n" + lines + "?>\n" + lines + "&");
    for (const QByteArray &text : texts) {
        // Pairs of a line's start and the state there; the first line has no line break before it
        // and is entered by hand.
        std::vector<std::pair<qsizetype, TXmlColourState>> expected { { 0, XmlTextState } };
        TXmlColourState state = XmlTextState;
        // The callback receives the offset of a line break, so the next line starts one further
        // on. After a line break at the very end that is text.size(), which StateAt must answer
        // too.
        ColourXml(text, 0, text.size(), state, nullptr,
            [&](qsizetype offset, TXmlColourState after) { expected.emplace_back(offset + 1, after); });
        QRandomGenerator random(quint32(text.size()));
        // A random order keeps an answer from depending on the lines before it having been asked
        // first. The seed comes from the text's size, so a text gets the same order on each run.
        std::shuffle(expected.begin(), expected.end(), std::mt19937(random.generate()));
        TXmlRestartPoints points(text);
        for (const auto &[lineStart, lineState] : expected)
            QVERIFY2(points.StateAt(lineStart) == lineState, qPrintable(QString::number(lineStart)));
    }
}

// Ranges include their start and exclude their end, so "+5,5" and the reversed "+7,3" add nothing.
void TestLongLines::byteRanges_data()
{
    // Steps: "+from,to" adds, "-from,to" takes out; then the ranges left.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("left");
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("empty range") << QStringList { "+5,5", "+7,3" } << QString();
    QTest::newRow("apart") << QStringList { "+20,30", "+0,10" } << "0,10 20,30";
    // The byte model cannot tell "0,10 10,20" from "0,20"; only the comparison with the text in
    // this column shows that touching ranges were joined.
    QTest::newRow("touching merge") << QStringList { "+0,10", "+10,20" } << "0,20";
    QTest::newRow("overlapping merge") << QStringList { "+5,15", "+0,10", "+12,30" } << "0,30";
    QTest::newRow("one over several") << QStringList { "+0,5", "+10,15", "+20,25", "+3,22" } << "0,25";
    QTest::newRow("inside one") << QStringList { "+0,100", "+10,20" } << "0,100";
    QTest::newRow("hole in the middle") << QStringList { "+0,100", "-40,60" } << "0,40 60,100";
    // Taking out 0 to 20 leaves 20,100, and taking out 90 to 200 then leaves 20,90; the parts
    // taken out reach past the range on both sides.
    QTest::newRow("front and back cut") << QStringList { "+10,100", "-0,20", "-90,200" } << "20,90";
    QTest::newRow("whole one out") << QStringList { "+10,20", "+30,40", "-10,20" } << "30,40";
    QTest::newRow("across several") << QStringList { "+0,10", "+20,30", "+40,50", "-5,45" } << "0,5 45,50";
    QTest::newRow("outside all") << QStringList { "+10,20", "-20,30", "-0,10" } << "10,20";
    QTest::newRow("back in") << QStringList { "+0,100", "-0,100", "+50,60" } << "50,60";
}

void TestLongLines::byteRanges()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, left);
    TByteRanges ranges;
    // Steps in the table have to stay within 0 to 256, as the bounds are used as indexes here
    // unchecked.
    std::vector<bool> model(256, false); // the same, byte by byte
    for (const QString &step : steps) {
        // The first character is the sign of the step, not of a number: "-40,60" gives the bounds
        // 40 and 60.
        const QStringList bounds = step.mid(1).split(QLatin1Char(','));
        const qsizetype from = bounds.at(0).toLongLong();
        const qsizetype to = bounds.at(1).toLongLong();
        if (step.startsWith(QLatin1Char('+')))
            ranges.Add(from, to);
        else
            ranges.Remove(from, to);
        for (qsizetype i = from; i < to; ++i)
            model[size_t(i)] = step.startsWith(QLatin1Char('+'));
    }
    QStringList parts;
    for (const auto &[from, to] : ranges.Within(0, 256))
        parts.append(QStringLiteral("%1,%2").arg(from).arg(to));
    QCOMPARE(parts.join(QLatin1Char(' ')), left);
    QCOMPARE(ranges.IsEmpty(), left.isEmpty());
    for (qsizetype i = 0; i < 256; ++i)
        QVERIFY2(ranges.Contains(i) == model[size_t(i)], qPrintable(QString::number(i)));
    // Within cuts the ranges to what it is asked for.
    for (const auto &[from, to] : { std::pair<qsizetype, qsizetype> { 0, 256 }, { 7, 44 }, { 15, 16 }, { 50, 50 } }) {
        std::vector<bool> seen(256, false);
        for (const auto &[start, end] : ranges.Within(from, to)) {
            // Pieces must be cut at both ends and never be empty, so asking for 50 to 50 has to
            // give none. For the ranges 0,40 and 60,100, asking for 7 to 44 gives 7,40.
            QVERIFY(start >= from && end <= to && start < end);
            for (qsizetype i = start; i < end; ++i)
                seen[size_t(i)] = true;
        }
        // Also fails where a byte inside the asked part is missing, which the bounds check above
        // would not notice. The bool() is there because QCOMPARE wants both sides of one type and
        // a vector of bool hands out proxy objects.
        for (qsizetype i = 0; i < 256; ++i)
            QCOMPARE(bool(seen[size_t(i)]), model[size_t(i)] && i >= from && i < to);
    }
}

// Supplies main(), which creates the application object and runs the slots. The .moc file is
// included after it because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(TestLongLines)
#include "tst_longlines.moc"
