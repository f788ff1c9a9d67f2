/*
 * Checks the list of lines an XML file is kept in: loading, replacing the text, and writing it
 * back. Loading splits at CR LF, CR and LF, remembers which break the file uses and keeps an empty
 * last line after a final break. Setting the text drops one final break and leaves the remembered
 * one alone; the accepted text combines both, taking the break from all bytes but the lines from a
 * start offset. Saving joins the lines with the remembered break, so a file with one kind of break
 * comes back byte for byte.
 */
#include "xmllines.h"

#include <QTemporaryDir>
#include <QtTest>

using Lines = QList<QByteArray>;

namespace {

Lines AllLines(const TXmlLines &lines)
{
    Lines result;
    for (qsizetype i = 0; i < lines.Count(); ++i)
        result.append(lines.Line(i));
    return result;
}

// The separator stands between lines, with none after the last. No lines and one empty line
// therefore both give an empty text.
QByteArray Joined(const Lines &lines, const QByteArray &separator)
{
    QByteArray text;
    for (qsizetype i = 0; i < lines.size(); ++i)
        text += (i > 0 ? separator : QByteArray()) + lines.at(i);
    return text;
}

// An unreadable file gives a marker instead of nothing; otherwise a missing file would pass where
// an empty one is expected.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not readable>");
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The lines must agree with the single buffer they are kept in.
void CompareLines(const TXmlLines &lines, const Lines &expected)
{
    // The count is compared first because the joined texts cannot tell an empty list from one
    // empty line. A failing QCOMPARE leaves this helper only: the test is marked as failed, but
    // its caller goes on.
    QCOMPARE(lines.Count(), expected.size());
    QCOMPARE(AllLines(lines), expected);
    QCOMPARE(lines.LfText(), Joined(expected, "\n"));
    // Text() joins with CR LF whatever break was found in the file; LfText() does the same with
    // LF.
    QCOMPARE(lines.Text(), Joined(expected, "\r\n"));
}

} // namespace

class TestXmlLines : public QObject
{
    Q_OBJECT

private slots:
    void loadFromBytes_data();
    void loadFromBytes();
    void loadFromFile();
    void loadFromMissingFile();
    void setText_data();
    void setText();
    void setAcceptedText_data();
    void setAcceptedText();
    void callerBytesStayUnchanged();
    void lfInputIsNotCopied();
    void handedOverBytesAreNotCopied();
    void oneLineIsNotCopied();
    void toBytes_data();
    void toBytes();
    void saveToFile_data();
    void saveToFile();
    void saveLargeFile_data();
    void saveLargeFile();
    void saveToUnwritablePath();
    void clearAndLineOutOfRange();
};

void TestXmlLines::loadFromBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<TLineBreak>("lineBreak");
    // An empty file has no lines at all, not one empty line. Without a break to go by, CR LF is
    // assumed.
    QTest::newRow("empty file") << QByteArray() << Lines {} << lbCrLf;
    QTest::newRow("one line, no break") << QByteArray("a") << Lines { "a" } << lbCrLf;
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << Lines { "a", "b" } << lbCrLf;
    QTest::newRow("LF") << QByteArray("a\nb") << Lines { "a", "b" } << lbLf;
    QTest::newRow("CR") << QByteArray("a\rb") << Lines { "a", "b" } << lbCr;
    // Two kinds of break in one file count as CR LF, even when that pair does not occur, as in the
    // next row with CR and LF.
    QTest::newRow("mixed CR LF and LF") << QByteArray("a\r\nb\nc") << Lines { "a", "b", "c" } << lbCrLf;
    QTest::newRow("mixed CR and LF") << QByteArray("a\rb\nc") << Lines { "a", "b", "c" } << lbCrLf;
    QTest::newRow("LF CR are two breaks") << QByteArray("a\n\rb") << Lines { "a", "", "b" } << lbCrLf;
    // The first CR stands alone and the second belongs to the LF, so there are two breaks with an
    // empty line between them.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << Lines { "a", "", "b" } << lbCrLf;
    QTest::newRow("trailing LF adds empty line") << QByteArray("a\n") << Lines { "a", "" } << lbLf;
    QTest::newRow("trailing CR LF adds empty line") << QByteArray("a\r\n") << Lines { "a", "" } << lbCrLf;
    QTest::newRow("trailing CR adds empty line") << QByteArray("a\r") << Lines { "a", "" } << lbCr;
    QTest::newRow("only LF") << QByteArray("\n") << Lines { "", "" } << lbLf;
    QTest::newRow("two trailing breaks") << QByteArray("a\r\n\r\n") << Lines { "a", "", "" } << lbCrLf;
    QTest::newRow("leading break") << QByteArray("\rab") << Lines { "", "ab" } << lbCr;
    // The length is given because the constructor would otherwise stop at the first NUL, and the
    // row would test a shorter text.
    QTest::newRow("NUL kept") << QByteArray("a\0b\nc\0", 6) << Lines { QByteArray("a\0b", 3), QByteArray("c\0", 2) }
                              << lbLf;
    QTest::newRow("only NUL") << QByteArray("\0", 1) << Lines { QByteArray("\0", 1) } << lbCrLf;
    QTest::newRow("other control bytes and UTF-8 kept")
        << QByteArray("\t\x0B\x0C\xC3\xA4\r\n\x1A") << Lines { "\t\x0B\x0C\xC3\xA4", "\x1A" } << lbCrLf;
}

void TestXmlLines::loadFromBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Lines, lines);
    QFETCH(TLineBreak, lineBreak);
    TXmlLines xmlLines;
    xmlLines.LoadFromBytes(bytes);
    CompareLines(xmlLines, lines);
    QCOMPARE(xmlLines.LineBreak(), lineBreak);
    QCOMPARE(TXmlLines::DetectLineBreak(bytes), lineBreak);

    // Loading replaces what was there, the line break included.
    TXmlLines reused;
    // The object first holds three lines with CR, so leftover lines or a leftover break would show
    // in the rows that expect something else.
    reused.LoadFromBytes("x\ry\rz");
    reused.LoadFromBytes(bytes);
    CompareLines(reused, lines);
    QCOMPARE(reused.LineBreak(), lineBreak);
}

void TestXmlLines::loadFromFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("probe.xml");
    // The 12 bytes include the NUL after the first break. The final CR LF gives the empty third
    // line expected below.
    QVERIFY(WriteFile(path, QByteArray("<a>\r\n\0</a>\r\n", 12)));
    TXmlLines lines;
    // The text is set beforehand to show that a successful load does not write to the error.
    QString error = "untouched";
    QVERIFY(lines.LoadFromFile(path, &error));
    QCOMPARE(error, QString("untouched"));
    CompareLines(lines, Lines { "<a>", QByteArray("\0</a>", 5), "" });
    QCOMPARE(lines.LineBreak(), lbCrLf);
}

void TestXmlLines::loadFromMissingFile()
{
    QTemporaryDir dir;
    TXmlLines lines;
    // LF is used because it differs from the CR LF of a new object: a failed load that reset the
    // break would be noticed.
    lines.LoadFromBytes("kept\nlines");
    QString error;
    QVERIFY(!lines.LoadFromFile(dir.filePath("missing.xml"), &error));
    QVERIFY(!error.isEmpty());
    CompareLines(lines, Lines { "kept", "lines" }); // a failed load changes nothing
    QCOMPARE(lines.LineBreak(), lbLf);
}

void TestXmlLines::setText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Lines>("lines");
    QTest::newRow("empty") << QByteArray() << Lines {};
    QTest::newRow("one line") << QByteArray("a") << Lines { "a" };
    // One final break ends the last line here and opens no new one, while LoadFromBytes makes "a"
    // and an empty line of the same bytes.
    QTest::newRow("trailing LF adds no line") << QByteArray("a\n") << Lines { "a" };
    QTest::newRow("trailing CR LF adds no line") << QByteArray("a\r\n") << Lines { "a" };
    QTest::newRow("trailing CR adds no line") << QByteArray("a\r") << Lines { "a" };
    QTest::newRow("only LF") << QByteArray("\n") << Lines { "" };
    QTest::newRow("two trailing breaks") << QByteArray("a\n\n") << Lines { "a", "" };
    // LF and CR in this order are two breaks. The first ends "a", the second ends an empty line,
    // and just that last one is dropped.
    QTest::newRow("LF CR at end") << QByteArray("a\n\r") << Lines { "a", "" };
    QTest::newRow("mixed") << QByteArray("a\rb\r\nc\nd") << Lines { "a", "b", "c", "d" };
    QTest::newRow("NUL kept, nothing cut")
        << QByteArray("a\0b\r\n\0\0\r\nc", 10) << Lines { QByteArray("a\0b", 3), QByteArray("\0\0", 2), "c" };
    QTest::newRow("NUL at end") << QByteArray("a\n\0", 3) << Lines { "a", QByteArray("\0", 1) };
}

void TestXmlLines::setText()
{
    QFETCH(QByteArray, text);
    QFETCH(Lines, lines);
    TXmlLines xmlLines;
    // CR is loaded first because no row of the table should bring it back: texts with LF or CR LF
    // must leave it as it is.
    xmlLines.LoadFromBytes("old\rlines\r");
    xmlLines.SetText(text);
    CompareLines(xmlLines, lines);
    QCOMPARE(xmlLines.LineBreak(), lbCr); // setting the text keeps the file's line break
}

void TestXmlLines::setAcceptedText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The offset counts bytes of the whole input. What lies before it is dropped from the lines
    // but still counts when the line break is determined.
    QTest::addColumn<qsizetype>("textStart");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<TLineBreak>("lineBreak");
    QTest::newRow("empty") << QByteArray() << qsizetype(0) << Lines {} << lbCrLf;
    QTest::newRow("CR LF, one final break")
        << QByteArray("<?xml?>\r\n<a/>\r\n") << qsizetype(0) << Lines { "<?xml?>", "<a/>" } << lbCrLf;
    QTest::newRow("LF, two final breaks")
        << QByteArray("<?xml?>\n<a/>\n\n") << qsizetype(0) << Lines { "<?xml?>", "<a/>", "" } << lbLf;
    QTest::newRow("CR, no final break") << QByteArray("<?xml?>\r<a/>") << qsizetype(0) << Lines { "<?xml?>", "<a/>" }
                                        << lbCr;
    // The mark at the start takes three bytes in UTF-8, hence the offset 3.
    QTest::newRow("BOM dropped") << QByteArray("\xEF\xBB\xBF<?xml?>\n<a/>\n") << qsizetype(3)
                                 << Lines { "<?xml?>", "<a/>" } << lbLf;
    // The first 9 bytes, a comment of 8 and a CR, are dropped. Their CR together with the LF
    // behind them makes the breaks mixed, so the result is CR LF although the kept lines use LF
    // alone.
    QTest::newRow("break before the start counts for the line break")
        << QByteArray("<!-- -->\r<?xml?>\n<a/>") << qsizetype(9) << Lines { "<?xml?>", "<a/>" } << lbCrLf;
    QTest::newRow("LF before the start only")
        << QByteArray("x\n<?xml?><a/>") << qsizetype(2) << Lines { "<?xml?><a/>" } << lbLf;
    QTest::newRow("dropped part has the only break")
        << QByteArray("x\r\n<?xml?>") << qsizetype(3) << Lines { "<?xml?>" } << lbCrLf;
    QTest::newRow("NUL kept") << QByteArray("<?xml?>\r\n<a>\0</a>\r\n", 18) << qsizetype(0)
                              << Lines { "<?xml?>", QByteArray("<a>\0</a>", 8) } << lbCrLf;
    // An offset equal to the size is allowed: no lines are left, but the LF before it is still
    // remembered.
    QTest::newRow("start at the end") << QByteArray("abc\n") << qsizetype(4) << Lines {} << lbLf;
}

void TestXmlLines::setAcceptedText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, textStart);
    QFETCH(Lines, lines);
    QFETCH(TLineBreak, lineBreak);

    // Here the test keeps its own hold on the bytes, so they are shared during the call and must
    // not be converted where they lie.
    TXmlLines shared;
    shared.SetAcceptedText(bytes, textStart);
    CompareLines(shared, lines);
    QCOMPARE(shared.LineBreak(), lineBreak);

    // Handed over without a copy, the result is the same.
    QByteArray own(bytes.constData(), bytes.size());
    TXmlLines handedOver;
    // The array was built from a pointer and a size, which copies, so it shares nothing with
    // bytes. A plain assignment would leave the data shared even after the move.
    handedOver.SetAcceptedText(std::move(own), textStart);
    CompareLines(handedOver, lines);
    QCOMPARE(handedOver.LineBreak(), lineBreak);

    // The same as loading the file and then setting the text from the start on.
    TXmlLines twoSteps;
    // The order matters: loading takes the break from all the bytes, then SetText replaces the
    // lines and keeps that break. The other way round, loading would bring the dropped part back.
    twoSteps.LoadFromBytes(bytes);
    twoSteps.SetText(bytes.mid(textStart));
    CompareLines(twoSteps, lines);
    QCOMPARE(twoSteps.LineBreak(), lineBreak);
}

// Working in place must never change bytes the caller still holds.
void TestXmlLines::callerBytesStayUnchanged()
{
    const QByteArray original("\xEF\xBB\xBF<?xml?>\r\n<a/>\r\r\n");
    QByteArray bytes = original;
    // This copy has memory of its own. original and bytes share theirs, so a write in place would
    // change both alike and a comparison between them would notice nothing.
    QByteArray copy(original.constData(), original.size());
    TXmlLines lines;
    lines.SetAcceptedText(bytes, 3);
    QCOMPARE(bytes, copy);
    lines.SetText(bytes);
    QCOMPARE(bytes, copy);
    lines.LoadFromBytes(bytes);
    QCOMPARE(bytes, copy);
    // LoadFromBytes keeps the three bytes at the start, which SetAcceptedText was told to skip.
    // The lone CR and the CR LF after "<a/>" give the two empty lines.
    CompareLines(lines, Lines { "\xEF\xBB\xBF<?xml?>", "<a/>", "", "" });
}

void TestXmlLines::lfInputIsNotCopied()
{
    // With LF as its only break, no final break and offset 0, this text needs neither trimming nor
    // conversion.
    const QByteArray bytes("<?xml?>\n<a>\n</a>");
    TXmlLines lines;
    lines.SetAcceptedText(bytes, 0);
    QCOMPARE(lines.LfText().constData(), bytes.constData());
    lines.LoadFromBytes(bytes + "\n");
    const QByteArray withBreak = lines.LfText();
    TXmlLines other;
    // Loading keeps the final break, so even this text is already in the form LfText() gives, and
    // writing it with LF changes nothing either.
    other.LoadFromBytes(withBreak);
    QCOMPARE(other.LfText().constData(), withBreak.constData());
    QCOMPARE(other.ToBytes(lbLf).constData(), withBreak.constData());
}

// A file in one line keeps the convention CR LF, yet has no break to write:
// the text is written as it is, not copied first.
void TestXmlLines::oneLineIsNotCopied()
{
    const QByteArray bytes(R"(<?xml version="1.0" encoding="utf-8"?><a><b>x</b></a>)");
    TXmlLines lines;
    lines.SetAcceptedText(bytes, 0);
    QCOMPARE(lines.LineBreak(), lbCrLf);
    for (const TLineBreak lineBreak : { lbCrLf, lbCr, lbLf }) {
        const QByteArray written = lines.ToBytes(lineBreak);
        QCOMPARE(written, bytes);
        QCOMPARE(written.constData(), bytes.constData());
    }
}

// Bytes handed over with std::move are trimmed and converted where they are.
void TestXmlLines::handedOverBytesAreNotCopied()
{
    // Converting to LF never needs more room: CR LF becomes one byte shorter and CR keeps its
    // length. The first three bytes and the final CR LF are cut off.
    QByteArray bytes("\xEF\xBB\xBF<?xml?>\r\n<a>\r</a>\r\n");
    // The address has to be taken before the move, after which bytes can no longer be relied on to
    // hold the data.
    const char *origin = bytes.constData();
    TXmlLines lines;
    lines.SetAcceptedText(std::move(bytes), 3);
    QCOMPARE(lines.LfText().constData(), origin + 3);
    CompareLines(lines, Lines { "<?xml?>", "<a>", "</a>" });
}

void TestXmlLines::toBytes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<TLineBreak>("lineBreak");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF") << QByteArray("a\nb\nc") << lbCrLf << QByteArray("a\r\nb\r\nc");
    QTest::newRow("LF") << QByteArray("a\r\nb\r\nc") << lbLf << QByteArray("a\nb\nc");
    QTest::newRow("CR") << QByteArray("a\nb\nc") << lbCr << QByteArray("a\rb\rc");
    // The text has two lines, "a" and an empty one, because SetText drops one final break. Written
    // out, they need a single break between them.
    QTest::newRow("empty last line, CR LF") << QByteArray("a\n\n") << lbCrLf << QByteArray("a\r\n");
    QTest::newRow("empty lines, CR") << QByteArray("\n\n\n") << lbCr << QByteArray("\r\r");
    // One empty line has nothing to separate and is written as no bytes, just like an empty list.
    QTest::newRow("one empty line") << QByteArray("\n") << lbCrLf << QByteArray();
    QTest::newRow("no lines") << QByteArray() << lbCrLf << QByteArray();
    QTest::newRow("NUL kept") << QByteArray("\0\n\0", 3) << lbCrLf << QByteArray("\0\r\n\0", 4);
}

void TestXmlLines::toBytes()
{
    QFETCH(QByteArray, text);
    QFETCH(TLineBreak, lineBreak);
    QFETCH(QByteArray, bytes);
    TXmlLines lines;
    lines.SetText(text);
    QCOMPARE(lines.ToBytes(lineBreak), bytes);
}

void TestXmlLines::saveToFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("CR LF") << QByteArray("<a>\r\n</a>\r\n") << QByteArray("<a>\r\n</a>\r\n");
    QTest::newRow("LF") << QByteArray("<a>\n</a>\n") << QByteArray("<a>\n</a>\n");
    QTest::newRow("CR") << QByteArray("<a>\r</a>") << QByteArray("<a>\r</a>");
    // The break is chosen once for the whole file, so a file with mixed breaks does not come back
    // unchanged: the lone LF and the lone CR are written as CR LF.
    QTest::newRow("mixed becomes CR LF") << QByteArray("<a>\n</a>\r\n<b/>\r") << QByteArray("<a>\r\n</a>\r\n<b/>\r\n");
    QTest::newRow("LF CR becomes CR LF") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
    QTest::newRow("NUL kept") << QByteArray("a\0\nb", 4) << QByteArray("a\0\nb", 4);
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

// Loading a file and saving it writes it back with the break it had.
void TestXmlLines::saveToFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, saved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("source.xml");
    const QString target = dir.filePath("target.xml");
    QVERIFY(WriteFile(source, bytes));
    // The old content is longer than each of the saved texts, so a save that did not cut the file
    // would leave a visible rest.
    QVERIFY(WriteFile(target, "older and longer content that must go"));
    TXmlLines lines;
    QVERIFY(lines.LoadFromFile(source));
    QString error;
    QVERIFY(lines.SaveToFile(target, &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(ReadFile(target), saved);
    QCOMPARE(lines.ToBytes(lines.LineBreak()), saved);
}

void TestXmlLines::saveLargeFile_data()
{
    QTest::addColumn<QByteArray>("lineBreak");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR") << QByteArray("\r");
}

// Several megabytes are written in pieces: no break may be lost or doubled
// where one piece ends and the next begins.
void TestXmlLines::saveLargeFile()
{
    QFETCH(QByteArray, lineBreak);
    QByteArray bytes;
    // The filler grows from 0 to 49 letters and starts again, so the breaks fall at shifting
    // offsets instead of a fixed distance. The running number makes each line unique, which would
    // reveal a lost or repeated piece.
    for (int i = 0; bytes.size() < 3 * 1024 * 1024 + 100; ++i)
        bytes += "<probe nummer=\"" + QByteArray::number(i) + "\">" + QByteArray(i % 50, 'x') + "</probe>" + lineBreak;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TXmlLines lines;
    lines.LoadFromBytes(bytes);
    const QString target = dir.filePath("large.xml");
    QVERIFY(lines.SaveToFile(target));
    QCOMPARE(ReadFile(target), bytes);
}

void TestXmlLines::saveToUnwritablePath()
{
    QTemporaryDir dir;
    TXmlLines lines;
    lines.SetText("a");
    QString error;
    // The folder does not exist, and saving must not create it: the call fails and says why.
    QVERIFY(!lines.SaveToFile(dir.filePath("missing-folder/x.xml"), &error));
    QVERIFY(!error.isEmpty());
}

void TestXmlLines::clearAndLineOutOfRange()
{
    TXmlLines lines;
    QCOMPARE(lines.LineBreak(), lbCrLf); // the convention a new list starts with
    lines.LoadFromBytes("a\nb");
    // With two lines the valid positions are 0 and 1. Anything outside gives an empty array, which
    // looks the same as an empty line, so callers need Count() to tell them apart.
    QCOMPARE(lines.Line(2), QByteArray());
    QCOMPARE(lines.Line(-1), QByteArray());
    lines.Clear();
    CompareLines(lines, Lines {});
    // Clearing removes the lines but not the remembered break; a reset would give CR LF here.
    QCOMPARE(lines.LineBreak(), lbLf);
}

QTEST_GUILESS_MAIN(TestXmlLines)
#include "tst_xmllines.moc"
