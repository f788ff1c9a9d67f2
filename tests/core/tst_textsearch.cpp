/*
 * Checks a text finder that looks for a QString in UTF-8 bytes, forwards and backwards, and
 * reports byte offsets plus whether it had to go round the end. Fixed rows pin single rules such
 * as wrapping, case folding and characters of several bytes. A slow search written from the
 * definition then serves as the yardstick for random texts. Both rest on the same two rules:
 * forwards a match may start at the place itself, backwards it has to start before it.
 */
#include "textsearch.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// Straight from the definition: the characters of text and needle compared
// one by one, folded as Unicode folds them (simple folding, one for one).
bool ReferenceMatchAt(const QList<uint> &text, qsizetype at, const QList<uint> &needle, bool matchCase)
{
    // Besides ending a hopeless comparison, this keeps at + needle.size() within the text, which
    // ReferenceMatches needs when it looks up the end offset. With 3 characters, a needle of 2 and
    // at = 2, 4 > 3 gives no match.
    if (at + needle.size() > text.size())
        return false;
    for (qsizetype i = 0; i < needle.size(); ++i) {
        const uint a = text.at(at + i);
        const uint b = needle.at(i);
        // Folding maps one code point to one code point, so both sides keep their length and can
        // be compared index by index. Hence ß equals ẞ but never "ss".
        if (matchCase ? a != b : QChar::toCaseFolded(a) != QChar::toCaseFolded(b))
            return false;
    }
    return true;
}

// Every match as byte ranges, overlapping ones included.
QList<QPair<qsizetype, qsizetype>> ReferenceMatches(const QString &text, const QString &needle, bool matchCase)
{
    const QList<uint> characters = text.toUcs4();
    const QList<uint> wanted = needle.toUcs4();
    // Holds one entry more than there are characters, so a match that ends with the text has an
    // end offset too. "aä€" gives 0, 1, 3, 6.
    QList<qsizetype> offsets; // byte offset of each character, and of the end
    qsizetype offset = 0;
    for (const uint u : characters) {
        offsets.append(offset);
        const char32_t c = u;
        // Encoding the single character again tells how many bytes it takes in UTF-8, from 1 to 4.
        offset += QString::fromUcs4(&c, 1).toUtf8().size();
    }
    offsets.append(offset);
    QList<QPair<qsizetype, qsizetype>> matches;
    // Stepping by one character, not by the length of the needle, is what keeps overlapping
    // matches: "aa" in "aaa" gives 0 to 2 and 1 to 3. The list comes out ascending by start, and
    // agreesWithReference relies on that order.
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (ReferenceMatchAt(characters, i, wanted, matchCase))
            matches.append({ offsets.at(i), offsets.at(i + wanted.size()) });
    }
    return matches;
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for steps and agreesWithReference
// from the slots with _data added to their names. A new test has to be declared here, or it is not
// run.
class TestTextSearch : public QObject
{
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
    void emptyNeedleFindsNothing();
    void backwardsOverPieces();
    void agreesWithReference_data();
    void agreesWithReference();
};

void TestTextSearch::steps_data()
{
    // The column names and types have to agree with the QFETCH lines in steps. The places from,
    // start and end count bytes, end lies just behind the match, and -1 stands for no match.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("end");
    QTest::addColumn<bool>("wrapped");

    const QByteArray befund = "<Befund>befund</Befund>";
    QTest::newRow("either case, first") << befund << "BEFUND" << false << true << qsizetype(0) << qsizetype(1)
                                        << qsizetype(7) << false;
    // Place 2 lies inside the match that starts at 1. That one no longer counts, and the next
    // start is 8.
    QTest::newRow("either case, after the first")
        << befund << "BEFUND" << false << true << qsizetype(2) << qsizetype(8) << qsizetype(14) << false;
    QTest::newRow("at the start counts") << befund << "befund" << false << true << qsizetype(8) << qsizetype(8)
                                         << qsizetype(14) << false;
    QTest::newRow("past the last wraps to the first")
        << befund << "befund" << false << true << qsizetype(17) << qsizetype(1) << qsizetype(7) << true;
    QTest::newRow("from the end wraps") << befund << "befund" << false << true << qsizetype(befund.size())
                                        << qsizetype(1) << qsizetype(7) << true;
    QTest::newRow("match case") << befund << "befund" << true << true << qsizetype(0) << qsizetype(8) << qsizetype(14)
                                << false;
    // A search without result reports Wrapped as false, although it has covered the whole text.
    QTest::newRow("match case, none") << befund << "BEFUND" << true << true << qsizetype(0) << qsizetype(-1)
                                      << qsizetype(-1) << false;
    QTest::newRow("missing") << befund << "Befunde" << false << true << qsizetype(3) << qsizetype(-1) << qsizetype(-1)
                             << false;
    // From 2 no further "bca" starts, so the search goes round to the one at 1, which ends at 4
    // behind the place. A second pass that read only the bytes before 2 would miss it.
    QTest::newRow("wrapped onto a match crossing the place")
        << QByteArray("abcabc") << "bca" << false << true << qsizetype(2) << qsizetype(1) << qsizetype(4) << true;

    // Beyond ASCII: offsets are bytes, characters are never split.
    const QByteArray mill = "Mühlengraben MÜHLENGRABEN";
    // The word has 12 letters but 13 bytes, since ü takes two. With the blank at 13, the second
    // word covers 14 to 27.
    QTest::newRow("umlaut either case") << mill << "mühlengraben" << false << true << qsizetype(1) << qsizetype(14)
                                        << qsizetype(27) << false;
    QTest::newRow("umlaut, match case") << mill << "MÜHLENGRABEN" << true << true << qsizetype(0) << qsizetype(14)
                                        << qsizetype(27) << false;
    // Place 1 is the second byte of the first ä. Forwards this counts as being past that
    // character, so the ä at 4 is found.
    QTest::newRow("from inside a character")
        << QByteArray("äb ä") << "ä" << false << true << qsizetype(1) << qsizetype(4) << qsizetype(6) << false;
    // Nine bytes of ASCII and four for 𠮷 put the match at 13. In UTF-16 units it would be 11.
    QTest::newRow("after a character beyond U+FFFF") << QByteArray("Yoshida (𠮷田)") << "田" << false << true
                                                     << qsizetype(0) << qsizetype(13) << qsizetype(16) << false;
    // A match can be longer in bytes than the needle: k is one byte, the Kelvin sign three. The
    // end must therefore come from the text, not from the needle's size.
    QTest::newRow("Kelvin sign for k") << QByteArray("\u212A") << "k" << false << true << qsizetype(0) << qsizetype(0)
                                       << qsizetype(3) << false;
    QTest::newRow("long s for S") << QByteArray("Meſſe") << "MESSE" << false << true << qsizetype(0) << qsizetype(0)
                                  << qsizetype(7) << false;
    QTest::newRow("sharp s is one character, SS two") << QByteArray("Straße") << "STRASSE" << false << true
                                                      << qsizetype(0) << qsizetype(-1) << qsizetype(-1) << false;
    QTest::newRow("capital sharp s") << QByteArray("STRAẞE") << "straße" << false << true << qsizetype(0)
                                     << qsizetype(0) << qsizetype(8) << false;
    // The explicit length is needed because a plain C string would end at the NUL. The NUL and the
    // invalid byte count as one byte each, so the match starts at 5, and it ends with the text at
    // 11.
    QTest::newRow("NUL and a byte that is no UTF-8 before it")
        << QByteArray("a\0b\xff<BEFUND>", 11) << "befund" << false << true << qsizetype(0) << qsizetype(5)
        << qsizetype(11) << false;
    QTest::newRow("across lines") << QByteArray("<a>\n</a>") << ">\n<" << false << true << qsizetype(0) << qsizetype(2)
                                  << qsizetype(5) << false;

    // Backwards: the last match that starts before the place.
    QTest::newRow("back, the last before")
        << befund << "befund" << false << false << qsizetype(befund.size()) << qsizetype(16) << qsizetype(22) << false;
    // The match at 8 starts at the place, not before it, so the one at 1 is taken. Repeated steps
    // backwards thus do not stay on the same match.
    QTest::newRow("back from the second")
        << befund << "befund" << false << false << qsizetype(8) << qsizetype(1) << qsizetype(7) << false;
    QTest::newRow("back from the first wraps to the last")
        << befund << "befund" << false << false << qsizetype(1) << qsizetype(16) << qsizetype(22) << true;
    // Only the start has to lie before the place. This match runs from 0 to 2, beyond place 1.
    QTest::newRow("back, overlapping") << QByteArray("aaa") << "aa" << false << false << qsizetype(1) << qsizetype(0)
                                       << qsizetype(2) << false;
    QTest::newRow("back, from the start wraps")
        << QByteArray("aaa") << "aa" << false << false << qsizetype(0) << qsizetype(1) << qsizetype(3) << true;
    QTest::newRow("back, umlaut") << mill << "MÜHLENGRABEN" << false << false << qsizetype(14) << qsizetype(0)
                                  << qsizetype(13) << false;
    QTest::newRow("back, missing") << mill << "Mühle " << false << false << qsizetype(20) << qsizetype(-1)
                                   << qsizetype(-1) << false;
    // Place 4 is inside the second ä, which starts at 3 and so counts as before it. Forwards, such
    // a place would skip the character.
    QTest::newRow("back, from inside a character")
        << QByteArray("ä ä") << "ä" << false << false << qsizetype(4) << qsizetype(3) << qsizetype(5) << false;
}

void TestTextSearch::steps()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, needle);
    QFETCH(bool, matchCase);
    QFETCH(bool, forward);
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, end);
    QFETCH(bool, wrapped);
    const TTextFinder finder(needle, matchCase);
    // Rules out that a row expecting no match passes merely because its needle was taken as empty.
    QVERIFY(!finder.IsEmpty());
    const TTextMatch match = forward ? finder.Next(text, from) : finder.Previous(text, from);
    QCOMPARE(match.Start, start);
    QCOMPARE(match.End, end);
    QCOMPARE(match.Wrapped, wrapped);
}

void TestTextSearch::emptyNeedleFindsNothing()
{
    const TTextFinder none;
    QVERIFY(none.IsEmpty());
    QVERIFY(!none.Next("abc", 0).Found());
    // A finder made from an empty string has to behave like a default one in both directions,
    // instead of matching at every place.
    const TTextFinder empty(QString(), false);
    QVERIFY(empty.IsEmpty());
    QVERIFY(!empty.Next("abc", 0).Found());
    QVERIFY(!empty.Previous("abc", 3).Found());
    const TTextFinder word(QStringLiteral("x"), false);
    // The reverse case: the needle is usable but the text is empty, and place 0 is its start and
    // its end at once.
    QVERIFY(!word.Next(QByteArrayView(), 0).Found());
    QVERIFY(!word.Previous(QByteArrayView(), 0).Found());
}

// Backwards the text is read in growing pieces: a match lying across the
// border of two pieces, or far before the place, is found all the same.
void TestTextSearch::backwardsOverPieces()
{
    const TTextFinder finder(QStringLiteral("wört"), false);
    // The distances put the five bytes of the match across a multiple of 65536 counted from the
    // end. With 65536 + 2, the w and the first byte of ö lie before that border, the rest behind
    // it. With 65536 * 3 + 1, only the w lies before it. The last distance tests a long way back.
    for (const qsizetype fromEnd : { qsizetype(65536 + 2), qsizetype(65536 * 3 + 1), qsizetype(3'000'000) }) {
        QByteArray text(4'000'000, 'x');
        const qsizetype at = text.size() - fromEnd;
        // WÖRT takes five bytes in UTF-8, so replacing five keeps the size and every offset
        // unchanged.
        text.replace(at, 5, "WÖRT");
        const TTextMatch match = finder.Previous(text, text.size());
        QCOMPARE(match.Start, at);
        QCOMPARE(match.End, at + 5);
        QVERIFY(!match.Wrapped);
        QCOMPARE(finder.Next(text, 0).Start, at);
        // Before it: none up to the start, so the search goes round to it.
        const TTextMatch round = finder.Previous(text, at);
        QCOMPARE(round.Start, at);
        QVERIFY(round.Wrapped);
    }
}

// Random texts of characters that fold in several ways, each place tried
// forwards and backwards, against the definition.
void TestTextSearch::agreesWithReference_data()
{
    QTest::addColumn<bool>("matchCase");
    QTest::newRow("either case") << false;
    QTest::newRow("match case") << true;
}

void TestTextSearch::agreesWithReference()
{
    QFETCH(bool, matchCase);
    // The order matters: rounds with 4 letters draw from the first four entries, a and ä in both
    // cases. The rest adds groups of three that fold together, such as k, K and the Kelvin sign,
    // and characters of three and four bytes.
    const QStringList alphabet { QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("ä"), QStringLiteral("Ä"),
        QStringLiteral("k"), QStringLiteral("K"), QStringLiteral("\u212A"), QStringLiteral("s"), QStringLiteral("S"),
        QStringLiteral("\u017F"), QStringLiteral("σ"), QStringLiteral("ς"), QStringLiteral("Σ"), QStringLiteral("€"),
        QStringLiteral("𠮷"), QStringLiteral("\n"), QStringLiteral("ß"), QStringLiteral("ẞ") };
    // The fixed seed makes a failure repeatable, and both rows see the same texts. Adding a draw
    // or changing the alphabet changes the texts that follow.
    QRandomGenerator random(20240314);
    const auto randomText = [&](int length, int letters) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += alphabet.at(random.bounded(letters));
        return text;
    };
    for (int round = 0; round < 200; ++round) {
        // Few letters make matches frequent; all of them make them varied.
        const int letters = round % 2 ? 4 : int(alphabet.size());
        // The upper bound is exclusive: texts have 1 to 39 characters, needles 1 to 3. A needle is
        // never empty, for which the reference would report a match at every character.
        const QString text = randomText(int(random.bounded(1, 40)), letters);
        const QString needle = randomText(int(random.bounded(1, 4)), letters);
        const QByteArray bytes = text.toUtf8();
        const auto matches = ReferenceMatches(text, needle, matchCase);
        const TTextFinder finder(needle, matchCase);
        // The end of the text is a valid place too, hence <=. It has no byte to look at, so the
        // check below tests the range first.
        for (qsizetype from = 0; from <= bytes.size(); ++from) {
            if (from < bytes.size() && (static_cast<unsigned char>(bytes[from]) & 0xC0) == 0x80)
                continue; // a place inside a character is the next character's
            TTextMatch expected;
            for (const auto &m : matches) {
                // As the matches ascend, the first one that starts at or after the place is the
                // nearest. For "aa" in "aaa", place 1 expects 1 to 3, while place 2 finds none and
                // wraps to 0 to 2.
                if (m.first >= from) {
                    expected = { m.first, m.second, false };
                    break;
                }
            }
            if (!expected.Found() && !matches.isEmpty())
                expected = { matches.first().first, matches.first().second, true };
            const QString what = QStringLiteral("%1 in %2 from %3").arg(needle, text).arg(from);
            QVERIFY2(finder.Next(bytes, from) == expected, qPrintable(QStringLiteral("next: ") + what));

            expected = TTextMatch();
            for (const auto &m : matches) {
                // No break here: later matches overwrite earlier ones, so the last start before
                // the place remains. For "aa" in "aaa", place 1 leaves 0 to 2 and place 2 leaves 1
                // to 3.
                if (m.first < from)
                    expected = { m.first, m.second, false };
            }
            if (!expected.Found() && !matches.isEmpty())
                expected = { matches.last().first, matches.last().second, true };
            QVERIFY2(finder.Previous(bytes, from) == expected, qPrintable(QStringLiteral("previous: ") + what));
        }
    }
}

// Runs the tests without creating an application object. The moc file has to be included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_APPLESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
