/*
 * Checks how a laboratory file is accepted or turned away, from its raw bytes to the text shown to
 * the user, and how dropped files and paths are judged. CheckLabFile gives a verdict, and
 * LabRejectionReason and LabRejectionBoxText then need that verdict together with the same bytes
 * to explain it. The UTF-8 check is compared with a slow decoder written out here, which also
 * checks the table of samples. Other tables cover external references, files in UTF-16 or UTF-32,
 * byte positions and the memory limit. The expected texts are compared in full, so a changed
 * wording fails here.
 */
#include "drops.h"
#include "filenames.h"
#include "labdocument.h"

#include <QStringEncoder>
#include <QtTest>

namespace {

// Straight from the definition: decode each sequence to its code point, then
// reject what is too long for it, a surrogate or beyond U+10FFFF.
bool ReferenceUtf8(const QByteArray &bytes)
{
    // Plain char may be signed, and then bytes from 0x80 up would be negative and pass the test
    // for ASCII below.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    // Indexed by sequence length: the smallest code point that needs that many bytes. Entries 0
    // and 1 are never used for a decision, because single bytes are handled before the lookup.
    static const char32_t shortest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    // The loop moves on inside its body, by one for ASCII and by the whole length for a sequence.
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = p[i];
        int length = 0;
        char32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // The lead byte gives the length and the top bits of the code point; the mask keeps
            // only those bits, five here, four and three in the longer forms.
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            // What remains is a continuation byte without a lead, 80 to BF, or F8 to FF, which
            // start nothing.
            return false;
        }
        // Has to come before the loop below, which would otherwise read behind the last byte of a
        // sequence that is cut off.
        if (i + length > size)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits. For C3 A4 the lead leaves 03, and (03 << 6) |
            // 24 is E4, the letter ä.
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // The bit pattern alone lets these through: C0 80 decodes to 0, below 0x80 for two bytes;
        // ED A0 80 decodes to D800, the first surrogate; F4 90 80 80 decodes to 110000, one beyond
        // the last code point.
        if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Exactly 38 bytes and without a line break; offsets and columns expected in the tables below
// count on that.
const QByteArray Declaration = R"(<?xml version="1.0" encoding="utf-8"?>)";

} // namespace

// Slots with a "_data" partner run once per row, the others once with their own loops. The class
// has no members, so a slot can be run alone or moved without changing another.
class TestLabDocument : public QObject
{
    Q_OBJECT

private slots:
    void rejectionReasons_data();
    void rejectionReasons();
    void wideEncodings_data();
    void wideEncodings();
    void rejectionBoxText_data();
    void rejectionBoxText();
    void bytePlace_data();
    void bytePlace();
    void utf8_data();
    void utf8();
    void utf8EveryShortSequence();
    void utf8BadByteAtEveryPosition();
    void checkLabFile_data();
    void checkLabFile();
    void checkUtf16();
    void externalReferences_data();
    void externalReferences();
    void verdictMessages();
    void fitsInMemory_data();
    void fitsInMemory();
    void fileNamePart_data();
    void fileNamePart();
    void fileExtension_data();
    void fileExtension();
    void upperAsciiLetters();
    void decideDrop_data();
    void decideDrop();
    void commandLineDrop_data();
    void commandLineDrop();
    void dropMessages();
};

void TestLabDocument::utf8_data()
{
    // Samples come in pairs around each limit of the encoding, one just inside and one just
    // outside, so that a limit moved by one shows up in the row named after it.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ascii") << QByteArray("<a>text</a>") << true;
    // The length is given because QByteArray would otherwise stop at the first NUL. NUL itself is
    // a valid character for this check.
    QTest::newRow("nul bytes") << QByteArray("a\0b\0", 4) << true;
    QTest::newRow("DEL 7F") << QByteArray("\x7F") << true;
    QTest::newRow("a umlaut C3 A4") << QByteArray("Ma\xC3\xA4 ok") << true;
    QTest::newRow("C2 80 smallest two-byte") << QByteArray("\xC2\x80") << true;
    QTest::newRow("DF BF largest two-byte") << QByteArray("\xDF\xBF") << true;
    QTest::newRow("C0 80 overlong NUL") << QByteArray("\xC0\x80") << false;
    QTest::newRow("C1 BF overlong") << QByteArray("\xC1\xBF") << false;
    QTest::newRow("E0 A0 80 smallest three-byte") << QByteArray("\xE0\xA0\x80") << true;
    // Decodes to (1F << 6) | 3F = 7FF, which fits into two bytes, so three are too long for it.
    QTest::newRow("E0 9F BF overlong") << QByteArray("\xE0\x9F\xBF") << false;
    QTest::newRow("E0 80 80 overlong") << QByteArray("\xE0\x80\x80") << false;
    QTest::newRow("ED 9F BF below surrogates") << QByteArray("\xED\x9F\xBF") << true;
    QTest::newRow("ED A0 80 first surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("ED BF BF last surrogate") << QByteArray("\xED\xBF\xBF") << false;
    QTest::newRow("EE 80 80 above surrogates") << QByteArray("\xEE\x80\x80") << true;
    QTest::newRow("EF BF BF U+FFFF") << QByteArray("\xEF\xBF\xBF") << true;
    QTest::newRow("F0 90 80 80 smallest four-byte") << QByteArray("\xF0\x90\x80\x80") << true;
    // Decodes to FFFF, the last code point that fits into three bytes.
    QTest::newRow("F0 8F BF BF overlong") << QByteArray("\xF0\x8F\xBF\xBF") << false;
    QTest::newRow("F0 80 80 80 overlong") << QByteArray("\xF0\x80\x80\x80") << false;
    QTest::newRow("F4 8F BF BF U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("F4 90 80 80 above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    // F5 has the bit pattern of a four-byte lead, but even its smallest value, 140000, lies above
    // 10FFFF.
    QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80") << false;
    QTest::newRow("FF") << QByteArray("a\xFF") << false;
    QTest::newRow("FE") << QByteArray("\xFE") << false;
    QTest::newRow("lone continuation 80") << QByteArray("a\x80z") << false;
    QTest::newRow("lone continuation BF") << QByteArray("\xBF") << false;
    QTest::newRow("continuation after complete sequence") << QByteArray("\xC3\xA4\xA4") << false;
    QTest::newRow("two-byte cut at end") << QByteArray("abc\xC3") << false;
    QTest::newRow("three-byte cut at end") << QByteArray("abc\xE2\x82") << false;
    QTest::newRow("four-byte cut at end") << QByteArray("abc\xF0\x9F\x98") << false;
    QTest::newRow("three-byte cut by ascii") << QByteArray("\xE2\x82z") << false;
    // E4 announces three bytes, and the "n" after it is no continuation byte. This is how text in
    // a one-byte encoding usually gives itself away.
    QTest::newRow("cp1252 a umlaut before a letter") << QByteArray("Ma\xE4nner") << false;
    QTest::newRow("cp1252 a umlaut at end") << QByteArray("Ma\xE4") << false;
    QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBF<a/>") << true;
    QTest::newRow("emoji before <") << QByteArray("<a>\xF0\x9F\x98\x80</a>") << true;
    QTest::newRow("euro sign") << QByteArray("\xE2\x82\xAC") << true;
}

void TestLabDocument::utf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(ReferenceUtf8(bytes), valid); // keeps the table itself honest
    QCOMPARE(IsValidUtf8(bytes), valid);

    // The same inside ASCII text, at every place of the 16-byte steps; ASCII
    // around a sequence never changes whether it is well-formed.
    for (int before = 0; before < 20; ++before)
        QCOMPARE(IsValidUtf8(QByteArray(before, 'x') + bytes + QByteArray(20, 'y')), valid);

    // Nothing past the end counts, even bytes that would complete a sequence.
    const QByteArray padded = bytes + "\x80\x80\x80";
    // For "abc" and C3 the next byte in memory is 80, and C3 80 would be a valid character. The
    // view ends after four bytes, so the answer must still be no.
    QCOMPARE(IsValidUtf8(QByteArrayView(padded).first(bytes.size())), valid);
}

// Every one- to three-byte sequence and every four-byte sequence built from
// boundary bytes, at changing distances from the 16-byte steps, against the
// decoder above.
void TestLabDocument::utf8EveryShortSequence()
{
    // The highest offset is 16 and the longest sequence four bytes, so at least 20 bytes of "a"
    // follow and the text never has to grow.
    QByteArray text(40, 'a');
    qsizetype disagreements = 0;
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            for (int third = 0; third < 256; ++third) {
                // Gives offsets 0 to 16, so sequences begin at each place of a 16-byte step and
                // also lie across its border. E2 82 AC adds up to 528, and 528 % 17 puts it at
                // offset 1.
                const int offset = (first + second + third) % 17;
                text.fill('a');
                text[offset] = char(first);
                text[offset + 1] = char(second);
                text[offset + 2] = char(third);
                // The counter goes up only when the two answers differ, as && stops earlier
                // otherwise. The first four differences are printed, while later ones are still
                // counted.
                if (IsValidUtf8(text) != ReferenceUtf8(text) && ++disagreements < 5)
                    qWarning("differs: %02X %02X %02X", first, second, third);
                // Cut off at the end of the text as well.
                const QByteArrayView tail = QByteArrayView(text).first(offset + 3);
                // The view ends right behind the third byte, so a lead that wants more bytes meets
                // the end of the text here instead of an "a".
                if (IsValidUtf8(tail) != ReferenceUtf8(tail.toByteArray()) && ++disagreements < 5)
                    qWarning("differs at end: %02X %02X %02X", first, second, third);
            }
        }
    }
    // All four-byte sequences would be 2^32 texts. With these 20 values for the last three bytes
    // it is 256 * 20^3, about two million. The values lie next to the limits at which a byte
    // changes its role or becomes invalid.
    const unsigned char boundaries[] = { 0x00, 0x3C, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
        0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF };
    for (int first = 0; first < 256; ++first) {
        for (unsigned char second : boundaries) {
            for (unsigned char third : boundaries) {
                for (unsigned char fourth : boundaries) {
                    const int offset = (first + second) % 17;
                    text.fill('a');
                    text[offset] = char(first);
                    text[offset + 1] = char(second);
                    text[offset + 2] = char(third);
                    text[offset + 3] = char(fourth);
                    if (IsValidUtf8(text) != ReferenceUtf8(text) && ++disagreements < 5)
                        qWarning("differs: %02X %02X %02X %02X", first, second, third, fourth);
                }
            }
        }
    }
    // Compared once at the end: a QCOMPARE inside the loops would stop at the first difference and
    // hide the pattern of the others.
    QCOMPARE(disagreements, 0);
}

// A long valid text with one bad byte anywhere is refused; the fast path
// must not step over it.
void TestLabDocument::utf8BadByteAtEveryPosition()
{
    // The literal is split after \x9F because the "e" is a hexadecimal digit and would be read as
    // part of the escape. One copy has 37 bytes, so the four copies start at places 0, 5, 10 and
    // 15 of a 16-byte step.
    const QByteArray good = QByteArray("<probe>Ma\xC3\xA4nner \xF0\x9F\x98\x80 Stra\xC3\x9F"
                                       "e</probe>\n")
                                .repeated(4);
    QVERIFY(IsValidUtf8(good));
    for (qsizetype i = 0; i < good.size(); ++i) {
        QByteArray bad = good;
        // FF occurs nowhere in UTF-8, so it is wrong at any position, also inside a sequence.
        bad[i] = '\xFF';
        QVERIFY2(!IsValidUtf8(bad), qPrintable(QString::number(i)));
        // Positions inside a sequence are left out, since 80 can be right there: C3 A4 would
        // become C3 80, another valid character.
        if (good.at(i) >= 0) { // an ASCII byte turned into a stray continuation byte
            bad[i] = '\x80';
            QVERIFY2(!IsValidUtf8(bad), qPrintable(QString::number(i)));
        }
    }
}

void TestLabDocument::checkLabFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TLabVerdict>("verdict");
    // Byte offset of the first "<?xml" in small letters in an accepted file. Rejected files have 0
    // in this table, even where a declaration starts further on.
    QTest::addColumn<qsizetype>("textStart");
    const auto accepted = TLabVerdict::Accepted;
    const auto noDeclaration = TLabVerdict::NoUtf8Declaration;
    const auto notUtf8 = TLabVerdict::NotUtf8;

    QTest::newRow("plain") << Declaration + "\r\n<a/>" << accepted << qsizetype(0);
    QTest::newRow("empty file") << QByteArray() << noDeclaration << qsizetype(0);
    QTest::newRow("no declaration") << QByteArray("<a/>") << noDeclaration << qsizetype(0);
    QTest::newRow("declaration without encoding")
        << QByteArray(R"(<?xml version="1.0"?><a/>)") << noDeclaration << qsizetype(0);
    QTest::newRow("encoding in capitals")
        << QByteArray(R"(<?xml version="1.0" ENCODING="UTF-8"?><a/>)") << accepted << qsizetype(0);
    // The declaration is matched without regard to case, but the start is looked for as "<?xml" in
    // small letters. None is found here, so the text starts at 0 and keeps the comment.
    QTest::newRow("<?XML in capitals keeps what is before it")
        << QByteArray(R"(<!-- c --><?XML VERSION="1.0" ENCODING="UTF-8"?><a/>)") << accepted << qsizetype(0);
    // The declaration in capitals makes the file acceptable, but the small "<?xml" of the style
    // sheet instruction sets the start: 2 blanks and 38 bytes give 40.
    QTest::newRow("<?XML, later <?xml decides the start")
        << QByteArray(R"(  <?XML version="1.0" encoding="utf-8"?><?xml-stylesheet href="a"?>)") << accepted
        << qsizetype(40);
    // The version needs one or two digits on both sides of a dot: 10.11 passes, while 1, 1.100,
    // 100.1 and 1,0 in the next rows do not.
    QTest::newRow("version 10.11") << QByteArray(R"(<?xml version="10.11" encoding="utf-8"?>)") << accepted
                                   << qsizetype(0);
    QTest::newRow("version 1") << QByteArray(R"(<?xml version="1" encoding="utf-8"?>)") << noDeclaration
                               << qsizetype(0);
    QTest::newRow("version 1.100") << QByteArray(R"(<?xml version="1.100" encoding="utf-8"?>)") << noDeclaration
                                   << qsizetype(0);
    QTest::newRow("version 100.1") << QByteArray(R"(<?xml version="100.1" encoding="utf-8"?>)") << noDeclaration
                                   << qsizetype(0);
    QTest::newRow("version 1,0") << QByteArray(R"(<?xml version="1,0" encoding="utf-8"?>)") << noDeclaration
                                 << qsizetype(0);
    // Five blanks are the most allowed before version and before encoding; the next two rows go
    // one too far at each place.
    QTest::newRow("5 blanks each") << QByteArray(R"(<?xml     version="1.0"     encoding="utf-8"?>)") << accepted
                                   << qsizetype(0);
    QTest::newRow("6 blanks after <?xml")
        << QByteArray(R"(<?xml      version="1.0" encoding="utf-8"?>)") << noDeclaration << qsizetype(0);
    QTest::newRow("6 blanks before encoding")
        << QByteArray(R"(<?xml version="1.0"      encoding="utf-8"?>)") << noDeclaration << qsizetype(0);
    QTest::newRow("no blank before version")
        << QByteArray(R"(<?xmlversion="1.0" encoding="utf-8"?>)") << noDeclaration << qsizetype(0);
    // Before "?>" the limit is lower: two blanks pass, three do not.
    QTest::newRow("2 blanks before ?>") << QByteArray(R"(<?xml version="1.0" encoding="utf-8"  ?>)") << accepted
                                        << qsizetype(0);
    QTest::newRow("3 blanks before ?>") << QByteArray(R"(<?xml version="1.0" encoding="utf-8"   ?>)") << noDeclaration
                                        << qsizetype(0);
    QTest::newRow("latin-1") << QByteArray(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)") << noDeclaration
                             << qsizetype(0);
    QTest::newRow("utf8 without hyphen") << QByteArray(R"(<?xml version="1.0" encoding="utf8"?>)") << noDeclaration
                                         << qsizetype(0);
    QTest::newRow("single quotes") << QByteArray("<?xml version='1.0' encoding='utf-8'?>") << noDeclaration
                                   << qsizetype(0);
    QTest::newRow("standalone") << QByteArray(R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>)")
                                << noDeclaration << qsizetype(0);
    QTest::newRow("tab between parts") << QByteArray("<?xml version=\"1.0\"\tencoding=\"utf-8\"?>") << noDeclaration
                                       << qsizetype(0);
    QTest::newRow("line break between parts")
        << QByteArray("<?xml version=\"1.0\"\r\nencoding=\"utf-8\"?>") << noDeclaration << qsizetype(0);
    QTest::newRow("blanks around =") << QByteArray(R"(<?xml version = "1.0" encoding = "utf-8"?>)") << noDeclaration
                                     << qsizetype(0);
    // The comment has 13 bytes and the line break two, so the declaration starts at 15.
    QTest::newRow("comment before declaration")
        << "<!-- Kopf -->\r\n" + Declaration + "<a/>" << accepted << qsizetype(15);
    // The byte-order mark is three bytes long and lies before the start of the text.
    QTest::newRow("BOM before declaration") << "\xEF\xBB\xBF" + Declaration + "<a/>" << accepted << qsizetype(3);
    // The declaration need not come first: 3 + 2 + 4 + 2 bytes stand before it.
    QTest::newRow("declaration anywhere") << "<a>\r\n</a>\r\n" + Declaration << accepted << qsizetype(11);
    // "<?xml-model" also begins with "<?xml", so the start is 0 and not the place of the real
    // declaration.
    QTest::newRow("<?xml before the declaration decides")
        << QByteArray(R"(<?xml-model href="x"?>)") + Declaration << accepted << qsizetype(0);
    QTest::newRow("several declarations") << " " + Declaration + Declaration << accepted << qsizetype(1);
    // An earlier declaration naming ISO-8859-1 does not turn the file away while a fitting one
    // follows. Earlier ones naming UTF-7 or IBM037 do, as the last rows of externalReferences_data
    // show.
    QTest::newRow("latin-1 first, utf-8 later")
        << QByteArray(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)") + Declaration << accepted << qsizetype(0);
    // A NUL before the declaration turns the file away; one after it, as in the next row, does
    // not.
    QTest::newRow("NUL before declaration") << QByteArray("\0", 1) + Declaration << noDeclaration << qsizetype(0);
    QTest::newRow("NUL after declaration") << Declaration + QByteArray("<a>\0</a>", 8) << accepted << qsizetype(0);
    QTest::newRow("binary garbage") << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452ff00fe") << noDeclaration
                                    << qsizetype(0);
    QTest::newRow("cp1252 a umlaut after declaration") << Declaration + "<a>M\xE4nner</a>" << notUtf8 << qsizetype(0);
    // The declaration is found here, and the bad byte in front of it still counts: the whole file
    // has to be UTF-8, not just the text from its start on.
    QTest::newRow("bad byte before declaration") << "\xE4x" + Declaration << notUtf8 << qsizetype(0);
    // The bad byte is joined on separately because a raw string does not read \x escapes.
    QTest::newRow("declaration in capitals, cp1252 text")
        << QByteArray(R"(<?XML VERSION="1.0" ENCODING="UTF-8"?><a>M)") + "\xE4" + "</a>" << notUtf8 << qsizetype(0);
    QTest::newRow("emoji after declaration") << Declaration + "<a>\xF0\x9F\x98\x80<b/></a>" << accepted << qsizetype(0);
    QTest::newRow("surrogate after declaration") << Declaration + "<a>\xED\xA0\x80</a>" << notUtf8 << qsizetype(0);
}

void TestLabDocument::checkLabFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TLabVerdict, verdict);
    QFETCH(qsizetype, textStart);
    const TLabCheck check = CheckLabFile(bytes);
    QCOMPARE(check.verdict, verdict);
    QCOMPARE(check.textStart, textStart);
}

// UTF-16 files hold NUL bytes before any declaration could end: they are
// turned away as not declared UTF-8, with or without a byte-order mark.
void TestLabDocument::checkUtf16()
{
    // Encoded below, each character of the declaration takes two bytes, one of them NUL, so the
    // byte pattern of the declaration never appears.
    const QString text = QString::fromUtf8(Declaration + "<a>Männer</a>");
    for (QStringConverter::Encoding encoding : { QStringConverter::Utf16LE, QStringConverter::Utf16BE }) {
        for (bool bom : { false, true }) {
            QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            const QByteArray bytes = encoder.encode(text);
            // Checks the sample itself: a mark is there exactly when the encoder was told to write
            // one.
            QCOMPARE(bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"), bom);
            QCOMPARE(CheckLabFile(bytes).verdict, TLabVerdict::NoUtf8Declaration);
        }
    }
}

// What the validator would read besides the file's own bytes turns the file
// away: an external DTD, and parameter entities that stand for a file (also
// through another parameter entity). What it never reads is accepted, and
// so is every start of an accepted file.
void TestLabDocument::externalReferences_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TLabVerdict>("verdict");
    QTest::addColumn<QString>("reason");
    const auto accepted = TLabVerdict::Accepted;
    const auto external = TLabVerdict::ExternalReference;
    const QByteArray head = Declaration + "\n";
    // Endings shared by the expected reasons; the rows put the place and the name of the entity or
    // DTD in front.
    const QString removeSubset = QStringLiteral(
        "; der Validator würde sie mitlesen. Entfernen Sie den Verweis (SYSTEM oder PUBLIC) aus <!DOCTYPE …>.");
    const QString removeEntity = QStringLiteral(
        "; der Validator würde diese Datei mitlesen. Entfernen Sie das Entity und seine Verwendung aus der "
        "Dokumenttypdeklaration.");
    const QString nested = QStringLiteral(
        " enthält selbst Entity-Verweise oder externe Deklarationen (%, SYSTEM oder PUBLIC); dass der Validator "
        "damit keine andere Datei mitliest, lässt sich nicht sicher feststellen. Entfernen Sie das Entity und seine "
        "Verwendung aus der Dokumenttypdeklaration.");

    QTest::newRow("no document type declaration") << head + "<Laborbefund/>" << accepted << QString();
    QTest::newRow("internal general entities") << head
            + "<!DOCTYPE Laborbefund [\n  <!ENTITY labor \"Labor &#38; Co\">\n]>\n<Laborbefund>&labor;</Laborbefund>"
                                               << accepted << QString();
    // Inside quotes SYSTEM, PUBLIC and "]>" are mere text: they neither name a file nor end the
    // internal subset. A plain text search would stumble over each of them.
    QTest::newRow("SYSTEM, PUBLIC and ]> in literals")
        << head + "<!DOCTYPE r [<!ENTITY i \"SYSTEM ]> PUBLIC 'x' %p;\"><!ATTLIST r a CDATA 'SYSTEM \"y\"'>]><r/>"
        << accepted << QString();
    QTest::newRow("comment and processing instruction in the subset")
        << head + "<!DOCTYPE r [<!-- <!DOCTYPE r SYSTEM \"c\"> ]> --><?pi SYSTEM \"d\" ]>?>]><r/>" << accepted
        << QString();
    // A parameter entity is fine as long as its own text holds no %, SYSTEM or PUBLIC; this one
    // only declares a character.
    QTest::newRow("internal parameter entity")
        << head + "<!DOCTYPE r [<!ENTITY % umlaute \"<!ENTITY ae '&#228;'>\"> %umlaute;]><r>&ae;</r>" << accepted
        << QString();
    QTest::newRow("undeclared parameter entity") << head + "<!DOCTYPE r [%p;]><r/>" << accepted << QString();
    // Unlike a parameter entity, a general entity that stands for a file is accepted, even when it
    // is used in an attribute value and in the content.
    QTest::newRow("external general entity, referred to")
        << head + "<!DOCTYPE r [<!ENTITY g SYSTEM \"/pfad/geheim.txt\">]><r a=\"&g;\">&g;</r>" << accepted << QString();
    QTest::newRow("unparsed entity and notation") << head
            + "<!DOCTYPE r [<!NOTATION n PUBLIC \"-//N//EN\" \"n.txt\"><!ENTITY u SYSTEM \"u.png\" NDATA n>"
              "<!ATTLIST r e ENTITY #IMPLIED>]><r e=\"u\"/>"
                                                  << accepted << QString();
    // The declaration alone does no harm to the verdict; it is the reference %p; that would turn
    // the file away.
    QTest::newRow("external parameter entity never referred to")
        << head + "<!DOCTYPE r [<!ENTITY % p SYSTEM \"/pfad/geheim.txt\">]><r/>" << accepted << QString();
    QTest::newRow("schema location hints, XInclude, style sheet and catalog") << head
            + "<?xml-stylesheet type=\"text/xsl\" href=\"/pfad/s.xsl\"?><?oasis-xml-catalog catalog=\"/pfad/c.xml\"?>"
              "<r xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xsi:noNamespaceSchemaLocation=\"/pfad/s.xsd\">"
              "<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"/pfad/geheim.txt\" parse=\"text\"/></r>"
                                                                              << accepted << QString();
    // After the root element a document type declaration no longer counts, so its SYSTEM part is
    // not looked at.
    QTest::newRow("document type declaration after the root element")
        << head + "<r/>\n<!DOCTYPE r SYSTEM \"x.dtd\">" << accepted << QString();
    QTest::newRow("latin-1 declaration first")
        << QByteArray(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)") + head + "<!DOCTYPE r [<!ENTITY i \"x\">]><r/>"
        << accepted << QString();

    QTest::newRow("external DTD")
        << head + "<!DOCTYPE Laborbefund SYSTEM \"befund.dtd\">\n<Laborbefund/>" << external
        << QStringLiteral("Zeile 2, Spalte 1: Die Dokumenttypdeklaration verweist auf die externe DTD »befund.dtd«")
            + removeSubset;
    // The comment has 13 characters and a blank follows, so the declaration starts in column 15.
    // The reason names the second literal, the address, and not the public identifier, across a
    // tab and a line break.
    QTest::newRow("external DTD, PUBLIC, after a comment")
        << head + "<!-- Kopf --> <!DOCTYPE r\tPUBLIC \"-//KELB//DTD Befund//DE\"\n \"http://example.org/b.dtd\"><r/>"
        << external
        << QStringLiteral(
               "Zeile 2, Spalte 15: Die Dokumenttypdeklaration verweist auf die externe DTD »http://example.org/b.dtd«")
            + removeSubset;
    QTest::newRow("external DTD with an internal subset")
        << head + "<!DOCTYPE r SYSTEM 'b.dtd' [<!ENTITY i \"x\">]><r/>" << external
        << QStringLiteral("Zeile 2, Spalte 1: Die Dokumenttypdeklaration verweist auf die externe DTD »b.dtd«")
            + removeSubset;
    // The place is that of the reference %p; and not of its declaration: 23 characters lead up to
    // the declaration, which takes 39 more, then a blank, so "%" is in column 64.
    QTest::newRow("parameter entity for a file")
        << head + "<!DOCTYPE Laborbefund [<!ENTITY % p SYSTEM \"/pfad/geheim.txt\"> %p;]>\n<Laborbefund/>" << external
        << QStringLiteral("Zeile 2, Spalte 64: Das Parameter-Entity %p; verweist auf »/pfad/geheim.txt«")
            + removeEntity;
    QTest::newRow("parameter entity for an address, characters before it")
        << head
            + "<!DOCTYPE r [<!-- Prüfung für Ärzte -->\r\n<!ENTITY % n PUBLIC \"-//X//EN\" \"http://h/x\">\r\n  "
              "%n;]><r/>"
        << external
        << QStringLiteral("Zeile 4, Spalte 3: Das Parameter-Entity %n; verweist auf »http://h/x«") + removeEntity;
    // &#37; is "%", so the text of %d; declares a further parameter entity for a file. The check
    // does not follow it and refuses at %d; already.
    QTest::newRow("parameter entity declared in another one")
        << head + "<!DOCTYPE r [<!ENTITY % d '<!ENTITY &#37; e SYSTEM \"/pfad/geheim.txt\">'> %d; %e;]><r/>" << external
        << QStringLiteral("Zeile 2, Spalte 74: Das Parameter-Entity %d;") + nested;
    QTest::newRow("parameter entity referred to by another one")
        << head + "<!DOCTYPE r [<!ENTITY % e SYSTEM \"/pfad/geheim.txt\"><!ENTITY % d '&#37;e;'> %d;]><r/>" << external
        << QStringLiteral("Zeile 2, Spalte 77: Das Parameter-Entity %d;") + nested;
    // &#83; is "S", so the word SYSTEM appears only after the character reference is resolved.
    // Searching the raw text of the entity would miss it.
    QTest::newRow("SYSTEM spelt with a character reference")
        << head + "<!DOCTYPE r [<!ENTITY % d '<!ENTITY x &#83;YSTEM \"/pfad/geheim.txt\">'>%d;]><r>&x;</r>" << external
        << QStringLiteral("Zeile 2, Spalte 71: Das Parameter-Entity %d;") + nested;
    // In XML the first declaration of an entity is binding, so %e; stands for f.txt and the later,
    // harmless one changes nothing.
    QTest::newRow("external one declared before an internal one of that name")
        << head + "<!DOCTYPE r [<!ENTITY % e SYSTEM \"f.txt\"><!ENTITY % e 'x'> %e;]><r/>" << external
        << QStringLiteral("Zeile 2, Spalte 60: Das Parameter-Entity %e; verweist auf »f.txt«") + removeEntity;
    // "<" is not allowed in an attribute default, so the quotes cannot be relied on here. The
    // reference has to be found although it seems to stand inside a literal.
    QTest::newRow("reference where a broken attribute default lets the parser go on")
        << head + "<!DOCTYPE r [<!ENTITY % p SYSTEM \"f.txt\"><!ATTLIST r a CDATA \"<!-- --> %p;\">]><r/>" << external
        << QStringLiteral("Zeile 2, Spalte 72: Das Parameter-Entity %p; verweist auf »f.txt«") + removeEntity;
    // The later UTF-8 declaration would satisfy the search, but it lies in a comment. As the
    // validator decodes by the first declaration, that one decides, and the reason quotes the
    // encoding it names.
    QTest::newRow("UTF-7 declaration first, UTF-8 one in a comment")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n+ADw-!DOCTYPE r SYSTEM "
                      "+ACI-/pfad/x.dtd+ACI-+AD4-\n<r><!-- ")
            + Declaration + " --></r>"
        << TLabVerdict::NoUtf8Declaration
        << QStringLiteral("Die erste XML-Deklaration nennt die Codierung »UTF-7«; nach ihr liest der Validator die "
                          "Datei. Erwartet wird »utf-8«.");
    QTest::newRow("EBCDIC declaration first")
        << QByteArray("<?xml version='1.0' encoding='IBM037' ?>") + Declaration + "<r/>"
        << TLabVerdict::NoUtf8Declaration
        << QStringLiteral("Die erste XML-Deklaration nennt die Codierung »IBM037«; nach ihr liest der Validator die "
                          "Datei. Erwartet wird »utf-8«.");
}

void TestLabDocument::externalReferences()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TLabVerdict, verdict);
    QFETCH(QString, reason);
    const TLabCheck check = CheckLabFile(bytes);
    QCOMPARE(check.verdict, verdict);
    QCOMPARE(LabRejectionReason(bytes, check), reason);
    if (verdict != TLabVerdict::Accepted)
        return;
    // The checker judges a file by its start while it looks for the root
    // element: no start that holds the declaration may be turned away.
    const qsizetype declarationEnd = bytes.lastIndexOf(Declaration) + Declaration.size();
    // Starts right behind the last full declaration, so each shortened text still contains it, and
    // stops before the full size, which was checked above.
    for (qsizetype end = declarationEnd; end < bytes.size(); ++end) {
        // Cutting in front of a continuation byte would split a character, and the rest would
        // rightly be refused as not UTF-8.
        if ((static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
            continue; // inside a character
        QVERIFY2(CheckLabFile(bytes.first(end)).verdict == TLabVerdict::Accepted, bytes.first(end).constData());
    }
}

void TestLabDocument::verdictMessages()
{
    QCOMPARE(LabVerdictMessage(TLabVerdict::NoUtf8Declaration), QStringLiteral("XML muss UTF-8 codiert sein."));
    QCOMPARE(LabVerdictMessage(TLabVerdict::NotUtf8),
        QStringLiteral("XML enthält Zeichen, die nicht im UTF-8 Zeichensatz enthalten sind."));
    QCOMPARE(
        LabVerdictMessage(TLabVerdict::ExternalReference), QStringLiteral("XML darf keine anderen Dateien einbinden."));
    QVERIFY(LabVerdictMessage(TLabVerdict::Accepted).isEmpty());
}

void TestLabDocument::fitsInMemory_data()
{
    // Files below 64 MiB are always tried. From there on three times the file size must be
    // available, and a negative amount means that the memory is not known.
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<bool>("fits");

    constexpr qint64 mib = qint64(1) << 20;
    constexpr qint64 gib = qint64(1) << 30;
    QTest::newRow("small file, no memory left") << qint64(80000) << qint64(0) << true;
    QTest::newRow("just below the size always tried") << 64 * mib - 1 << qint64(0) << true;
    // 64 MiB would need 192 MiB, and only 100 are there.
    QTest::newRow("the size always tried, too little memory") << 64 * mib << 100 * mib << false;
    QTest::newRow("1 GiB, 2 GiB left") << gib << 2 * gib << false;
    // The limit is exact: one byte less than 3 GiB refuses the file, 3 GiB in the next row lets it
    // through.
    QTest::newRow("1 GiB, a byte short of three times") << gib << 3 * gib - 1 << false;
    QTest::newRow("1 GiB, three times left") << gib << 3 * gib << true;
    QTest::newRow("1 GiB, 22 GiB left") << gib << 22 * gib << true;
    // If the memory cannot be determined, the file is tried and not refused.
    QTest::newRow("1 GiB, memory not known") << gib << qint64(-1) << true;
    // Three times 2^62 does not fit into a qint64. A plain multiplication would overflow and could
    // make the file seem to fit, so the comparison has to be made another way.
    QTest::newRow("beyond any memory") << (qint64(1) << 62) << (qint64(1) << 62) << false;
}

void TestLabDocument::fitsInMemory()
{
    QFETCH(qint64, fileSize);
    QFETCH(qint64, available);
    QFETCH(bool, fits);
    QCOMPARE(LabFileFitsInMemory(fileSize, available), fits);
}

void TestLabDocument::fileExtension_data()
{
    QTest::addColumn<QString>("path");
    // The extension runs from the last dot to the end, dot included and in its original case, and
    // the dot must come after the last separator.
    QTest::addColumn<QString>("extension");
    QTest::newRow("xml") << "/daten/probe.xml"
                         << ".xml";
    QTest::newRow("last dot") << "/daten/probe.xml.bak"
                              << ".bak";
    QTest::newRow("no dot") << "/daten/probe"
                            << "";
    QTest::newRow("dot in folder only") << "/daten.xml/probe"
                                        << "";
    // Slash, backslash and colon all end a folder part here, on each platform. FileNamePart below
    // differs: there the backslash and the colon separate only on Windows.
    QTest::newRow("dot in windows folder only") << "C:\\daten.xml\\probe"
                                                << "";
    QTest::newRow("dot before colon") << "C.xml:probe"
                                      << "";
    QTest::newRow("windows path") << "C:\\daten\\probe.Xml"
                                  << ".Xml";
    QTest::newRow("name is only extension") << "/daten/.xml"
                                            << ".xml";
    // A dot at the end gives "." and not an empty text, so it can be told from a name without a
    // dot.
    QTest::newRow("trailing dot") << "/daten/probe."
                                  << ".";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLabDocument::fileExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QCOMPARE(FileExtension(path), extension);
}

void TestLabDocument::fileNamePart_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("unix path") << QStringLiteral("/daten/labor/probe.xml") << QStringLiteral("probe.xml");
#ifdef Q_OS_WIN
    QTest::newRow("windows path") << QStringLiteral("C:\\Labor\\probe.xml") << QStringLiteral("probe.xml");
    QTest::newRow("drive only") << QStringLiteral("C:probe.xml") << QStringLiteral("probe.xml");
#else
    // Outside Windows the backslash and the colon are ordinary characters of a file name; cutting
    // there would show the wrong name.
    QTest::newRow("backslash in a name") << QStringLiteral("/daten/back\\slash.xml")
                                         << QStringLiteral("back\\slash.xml");
    QTest::newRow("colon in a name") << QStringLiteral("/daten/Probe 12:30.xml") << QStringLiteral("Probe 12:30.xml");
#endif
    QTest::newRow("no separator") << QStringLiteral("probe.xml") << QStringLiteral("probe.xml");
    // Nothing is left after the last separator, so the name is empty and the folder's name is not
    // used instead.
    QTest::newRow("ends in separator") << QStringLiteral("/daten/") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestLabDocument::fileNamePart()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(FileNamePart(path), name);
}

void TestLabDocument::upperAsciiLetters()
{
    QCOMPARE(UpperAsciiLetters(QStringLiteral(".xMl-az_09")), QStringLiteral(".XML-AZ_09"));
    // Letters outside a-z stay as they are: no ß -> SS, no ı -> I, no ĺ -> Ĺ.
    QCOMPARE(UpperAsciiLetters(QStringLiteral(".ßıĺä")), QStringLiteral(".ßıĺä"));
}

void TestLabDocument::decideDrop_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<TDropAction>("action");
    QTest::addColumn<QString>("path");
    const auto file = [](const QString &path) { return QUrl::fromLocalFile(path); };

    QTest::newRow("nothing") << QList<QUrl>() << TDropAction::Nothing << QString();
    QTest::newRow("two xml files") << QList<QUrl> { file("/d/a.xml"), file("/d/b.xml") } << TDropAction::TooMany
                                   << QString();
    // The number is judged before the kind: two items are too many even if neither is an XML file
    // and one is not local.
    QTest::newRow("two of any kind") << QList<QUrl> { file("/d/a.txt"), QUrl("http://example.org/b") }
                                     << TDropAction::TooMany << QString();
    QTest::newRow("three") << QList<QUrl> { file("/a"), file("/b"), file("/c") } << TDropAction::TooMany << QString();
    QTest::newRow("probe.xml") << QList<QUrl> { file("/d/probe.xml") } << TDropAction::Load << "/d/probe.xml";
    // The extension is compared without regard to case, but the path is handed on as it was
    // written, since file systems may tell the two spellings apart.
    QTest::newRow("probe.XML") << QList<QUrl> { file("/d/probe.XML") } << TDropAction::Load << "/d/probe.XML";
    QTest::newRow("probe.Xml") << QList<QUrl> { file("/d/probe.Xml") } << TDropAction::Load << "/d/probe.Xml";
    QTest::newRow("name with blanks and umlaut")
        << QList<QUrl> { file("/d/Probe Männer.xml") } << TDropAction::Load << "/d/Probe Männer.xml";
    // Nothing follows the last slash, so there is no extension and the answer is NotXml.
    QTest::newRow("trailing slash") << QList<QUrl> { file("/d/x.xml/") } << TDropAction::NotXml << QString();
    // Only the text of the path is judged. A folder with this name gets the same answer as a file,
    // so whoever loads it must cope with that.
    QTest::newRow("folder x.xml without slash") << QList<QUrl> { file("/d/x.xml") } << TDropAction::Load << "/d/x.xml";
    QTest::newRow("probe.txt") << QList<QUrl> { file("/d/probe.txt") } << TDropAction::NotXml << QString();
    QTest::newRow("probe.xml.bak") << QList<QUrl> { file("/d/probe.xml.bak") } << TDropAction::NotXml << QString();
    QTest::newRow("probe.xmlx") << QList<QUrl> { file("/d/probe.xmlx") } << TDropAction::NotXml << QString();
    QTest::newRow("probe") << QList<QUrl> { file("/d/probe") } << TDropAction::NotXml << QString();
    QTest::newRow("dot then slash") << QList<QUrl> { file("/daten.xml/probe") } << TDropAction::NotXml << QString();
    QTest::newRow("dot then backslash") << QList<QUrl> { file("C:\\daten.xml\\probe") } << TDropAction::NotXml
                                        << QString();
    // Neither this letter nor the dotless i below may pass for an ASCII one, which is why only a
    // to z are changed to capitals.
    QTest::newRow("non-ascii l") << QList<QUrl> { file("/d/probe.xmĺ") } << TDropAction::NotXml << QString();
    QTest::newRow("dotless i") << QList<QUrl> { file("/d/probe.xmı") } << TDropAction::NotXml << QString();
    // An address that is no local file is ignored without a message, even though it ends in .xml.
    QTest::newRow("http") << QList<QUrl> { QUrl("http://example.org/probe.xml") } << TDropAction::Nothing << QString();
    QTest::newRow("empty url") << QList<QUrl> { QUrl() } << TDropAction::Nothing << QString();
    QTest::newRow("file url without path") << QList<QUrl> { QUrl("file:") } << TDropAction::Nothing << QString();
    // %C4 alone is no UTF-8. The expected path is built from the raw bytes with FileNameFromBytes,
    // so the byte must survive the way through the URL and is not replaced.
    QTest::newRow("Latin-1 name, as file managers drop it")
        << QList<QUrl> { QUrl::fromEncoded("file:///tmp/%C4rger.xml") } << TDropAction::Load
        << FileNameFromBytes("/tmp/\xc4rger.xml");
    QTest::newRow("escaped UTF-8") << QList<QUrl> { QUrl::fromEncoded("file:///tmp/%C3%84rger%20x.xml") }
                                   << TDropAction::Load << QString::fromUtf8("/tmp/Ärger x.xml");
}

void TestLabDocument::decideDrop()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(TDropAction, action);
    QFETCH(QString, path);
    const TDropDecision decision = DecideDrop(urls);
    QCOMPARE(decision.action, action);
    QCOMPARE(decision.path, path);
}

void TestLabDocument::commandLineDrop_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Relative arguments are resolved against /d/lab, the folder the test passes in.
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("none") << QStringList() << QStringList();
    QTest::newRow("relative") << QStringList { "probe.xml" } << QStringList { "/d/lab/probe.xml" };
    QTest::newRow("absolute") << QStringList { "/e/probe.xml" } << QStringList { "/e/probe.xml" };
    // "..", "." and the doubled slash are resolved: from /d/lab up to /d, then e/x/probe.xml.
    QTest::newRow("up and dots") << QStringList { "../e/./x//probe.xml" } << QStringList { "/d/e/x/probe.xml" };
    // The slash at the end is removed, so the path ends in .xml and DecideDrop answers Load,
    // unlike for the dropped URL /d/x.xml/ above.
    QTest::newRow("folder with slash") << QStringList { "ordner.xml/" } << QStringList { "/d/lab/ordner.xml" };
    // Parsed as an address, "#" would start a fragment, "?" a query and "%" an escape. The
    // arguments are file names and must keep all three.
    QTest::newRow("characters of web addresses")
        << QStringList { "Probe #1 100% ?a=b.xml" } << QStringList { "/d/lab/Probe #1 100% ?a=b.xml" };
    // A character beyond U+FFFF takes two units in a QString, and they have to stay together
    // through the URL.
    QTest::newRow("umlaut and beyond U+FFFF")
        << QStringList { "Ärztin 𠮷.xml" } << QStringList { "/d/lab/Ärztin 𠮷.xml" };
    QTest::newRow("two, in order") << QStringList { "b.xml", "/a.txt" } << QStringList { "/d/lab/b.xml", "/a.txt" };
    QTest::newRow("Latin-1 name") << QStringList { FileNameFromBytes("\xc4rger.xml") }
                                  << QStringList { FileNameFromBytes("/d/lab/\xc4rger.xml") };
}

// The last comparison knows ".xml" in small letters only, whereas DecideDrop also loads .XML. A
// row with a single path in capitals would need another expectation there.
void TestLabDocument::commandLineDrop()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, paths);
    const QList<QUrl> urls = CommandLineDrop(arguments, QStringLiteral("/d/lab"));
    QStringList got;
    for (const QUrl &url : urls) {
        // DecideDrop ignores addresses that are not local, so each argument must come back as a
        // file URL.
        QVERIFY(url.isLocalFile());
        got.append(LocalPathOfUrl(url));
    }
    QCOMPARE(got, paths);
    // What the window then does is the drop's rule on the same paths.
    if (paths.size() == 1)
        QCOMPARE(DecideDrop(urls).path, FileExtension(paths.first()) == u".xml" ? paths.first() : QString());
}

void TestLabDocument::dropMessages()
{
    QCOMPARE(DropMessage(TDropAction::TooMany),
        QStringLiteral("Es kann nur eine Datei verarbeitet werden. Bitte wiederholen Sie die Drag-and-Drop-Aktion."));
    QCOMPARE(DropMessage(TDropAction::NotXml),
        QStringLiteral(
            "Es können nur XML-Dateien verarbeitet werden. Bitte wiederholen Sie die Drag-and-Drop-Aktion."));
    QVERIFY(DropMessage(TDropAction::Nothing).isEmpty());
    QVERIFY(DropMessage(TDropAction::Load).isEmpty());
}

// What the list says under a rejection: which part of the declaration
// differs, or where the first byte that is not UTF-8 stands.
void TestLabDocument::rejectionReasons_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no declaration") << QByteArray("<Befund/>") << "Die Datei hat keine XML-Deklaration.";
    QTest::newRow("no encoding") << QByteArray("<?xml version=\"1.0\"?>\n<a/>")
                                 << "Die XML-Deklaration nennt keine Codierung; erwartet wird encoding=\"utf-8\".";
    QTest::newRow("another encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>")
                                      << "Die XML-Deklaration nennt die Codierung »ISO-8859-1«; erwartet wird »utf-8«.";
    // Encoding and version are as expected here, so the reason has to name the extra part and not
    // the encoding.
    QTest::newRow("standalone") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a/>")
                                << "Die XML-Deklaration enthält »standalone«, das hier nicht zugelassen ist.";
    QTest::newRow("single quotes") << QByteArray("<?xml version='1.0' encoding='utf-8'?><a/>")
                                   << "Die XML-Deklaration setzt ihre Werte in einfache Anführungszeichen; "
                                      "erwartet werden doppelte (\").";
    QTest::newRow("tab")
        << QByteArray("<?xml version=\"1.0\"\tencoding=\"utf-8\"?><a/>")
        << "Die XML-Deklaration enthält Tabulatoren oder Zeilenumbrüche; erlaubt sind nur Leerzeichen.";
    QTest::newRow("blanks around =") << QByteArray("<?xml version = \"1.0\" encoding=\"utf-8\"?><a/>")
                                     << "Die XML-Deklaration hat Leerzeichen um »=«; erwartet wird zum Beispiel "
                                        "encoding=\"utf-8\".";
    // 38 bytes of declaration and "<a>" make 41 characters, so the bad byte is in column 42.
    QTest::newRow("bad byte in the first line")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xfc</a>")
        << "Zeile 1, Spalte 42: Byte 0xFC ist kein gültiges UTF-8; vermutlich wurde die Datei als ISO-8859-1 oder "
           "Windows-1252 gespeichert.";
    // Columns count characters, not bytes: ä, the emoji and "x" are three characters in seven
    // bytes, so the bad byte is in column 4. CR LF is one line break.
    QTest::newRow("after multi-byte characters, CR LF lines")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a>\r\n\xc3\xa4\xf0\x9f\x98\x80x\xe4</a>")
        << "Zeile 3, Spalte 4: Byte 0xE4 ist kein gültiges UTF-8; vermutlich wurde die Datei als ISO-8859-1 oder "
           "Windows-1252 gespeichert.";
    QTest::newRow("accepted") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>") << QString();
}

void TestLabDocument::rejectionReasons()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Verdict and reason must come from the same bytes, since the reason looks up the details
    // again.
    QCOMPARE(LabRejectionReason(bytes, CheckLabFile(bytes)), reason);
}

namespace {

QByteArray Encoded(QStringConverter::Encoding encoding, const QString &text)
{
    // Without flags the encoder writes no byte-order mark, so the rows that need one put its bytes
    // in front themselves. The result becomes a QByteArray while the encoder still exists, which
    // it relies on.
    QStringEncoder encoder(encoding);
    return encoder(text);
}

// Names utf-8 although the rows store it in other encodings: the bytes must decide, not the words.
const QString Declared = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Befund/>\n");

// The expected reason in full; byMark chooses which of the two signs of the encoding it mentions.
QString WideReason(const QString &encoding, bool byMark)
{
    return QStringLiteral("Die Datei ist in %1 gespeichert (erkennbar an %2), nicht in UTF-8. Speichern Sie sie als "
                          "UTF-8, zum Beispiel im Editor mit »Speichern unter« und der Codierung UTF-8.")
        .arg(encoding,
            byMark ? QStringLiteral("ihrer Byte-Reihenfolge-Markierung am Anfang")
                   : QStringLiteral("den Bytes ihrer XML-Deklaration"));
}

} // namespace

// A file stored in two or four bytes per character is named as such, by its
// mark or by its declaration's bytes, whatever its declaration says.
void TestLabDocument::wideEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("byMark");

    QTest::newRow("UTF-16LE, mark") << QByteArray("\xFF\xFE") + Encoded(QStringConverter::Utf16LE, Declared)
                                    << QStringLiteral("UTF-16LE") << true;
    QTest::newRow("UTF-16BE, mark") << QByteArray("\xFE\xFF") + Encoded(QStringConverter::Utf16BE, Declared)
                                    << QStringLiteral("UTF-16BE") << true;
    // The mark of UTF-32LE begins with FF FE, which is also the whole mark of UTF-16LE, so the
    // longer one must be looked for first. The length 4 keeps its two NUL bytes.
    QTest::newRow("UTF-32LE, mark") << QByteArray("\xFF\xFE\0\0", 4) + Encoded(QStringConverter::Utf32LE, Declared)
                                    << QStringLiteral("UTF-32LE") << true;
    QTest::newRow("UTF-32BE, mark") << QByteArray("\0\0\xFE\xFF", 4) + Encoded(QStringConverter::Utf32BE, Declared)
                                    << QStringLiteral("UTF-32BE") << true;
    QTest::newRow("UTF-16LE, declaration")
        << Encoded(QStringConverter::Utf16LE, Declared) << QStringLiteral("UTF-16LE") << false;
    QTest::newRow("UTF-16BE, declaration")
        << Encoded(QStringConverter::Utf16BE, Declared) << QStringLiteral("UTF-16BE") << false;
    QTest::newRow("UTF-32LE, declaration")
        << Encoded(QStringConverter::Utf32LE, Declared) << QStringLiteral("UTF-32LE") << false;
    QTest::newRow("UTF-32BE, declaration")
        << Encoded(QStringConverter::Utf32BE, Declared) << QStringLiteral("UTF-32BE") << false;
    // White space before the declaration and capitals in "<?XML" must not hide the encoding.
    QTest::newRow("UTF-16LE, blank line and capitals first")
        << Encoded(QStringConverter::Utf16LE, QStringLiteral("\r\n<?XML version=\"1.0\"?><Befund/>"))
        << QStringLiteral("UTF-16LE") << false;
    // A declaration that tells the truth about UTF-16 does not help: the file is refused with the
    // same reason.
    QTest::newRow("UTF-16BE declaring UTF-16")
        << Encoded(QStringConverter::Utf16BE, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>"))
        << QStringLiteral("UTF-16BE") << false;
    QTest::newRow("UTF-8 without a declaration") << QByteArray("<Befund/>") << QString() << false;
    // The mark of UTF-8 is not a wide one, so the name is empty; the file is refused for the
    // encoding it declares.
    QTest::newRow("UTF-8 with its mark, Latin-1 declared")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>") << QString() << false;
    // NUL after each character is not enough to name an encoding; it takes a mark or the bytes of
    // a declaration.
    QTest::newRow("one byte and NUL, no declaration") << QByteArray("<\0a\0/\0>\0", 8) << QString() << false;
}

void TestLabDocument::wideEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(bool, byMark);

    // Starts as the opposite of the expected value, so the later comparison fails if WideEncoding
    // names an encoding without setting the flag.
    bool foundByMark = !byMark;
    QCOMPARE(WideEncoding(bytes, &foundByMark), encoding);
    const TLabCheck check = CheckLabFile(bytes);
    QCOMPARE(check.verdict, TLabVerdict::NoUtf8Declaration);
    // For files without a wide encoding the table gives no reason, so it is only checked that
    // UTF-16 is not blamed.
    if (encoding.isEmpty()) {
        QVERIFY(!LabRejectionReason(bytes, check).contains(QStringLiteral("UTF-16")));
        return;
    }
    QCOMPARE(foundByMark, byMark);
    QCOMPARE(LabRejectionReason(bytes, check), WideReason(encoding, byMark));
}

// The box a rejected file gets: the message, and why under it.
void TestLabDocument::rejectionBoxText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // The box joins the text of LabVerdictMessage and the reason with one line break.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE") + Encoded(QStringConverter::Utf16LE, Declared)
                            << QStringLiteral("XML muss UTF-8 codiert sein.\n")
            + WideReason(QStringLiteral("UTF-16LE"), true);
    QTest::newRow("byte that is no UTF-8")
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xfc</a>")
        << QStringLiteral("XML enthält Zeichen, die nicht im UTF-8 Zeichensatz enthalten sind.\nZeile 1, Spalte 42: "
                          "Byte 0xFC ist kein gültiges UTF-8; vermutlich wurde die Datei als ISO-8859-1 oder "
                          "Windows-1252 gespeichert.");
    QTest::newRow("no declaration") << QByteArray(
        "<Befund/>") << QStringLiteral("XML muss UTF-8 codiert sein.\nDie Datei hat keine XML-Deklaration.");
    // An accepted file gives a wholly empty text, without the line break that joins the two parts.
    QTest::newRow("accepted") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>") << QString();
}

void TestLabDocument::rejectionBoxText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(LabRejectionBoxText(bytes, CheckLabFile(bytes)), text);
}

void TestLabDocument::bytePlace_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("offset");
    // Lines and columns count from 1, offsets from 0. Column counts characters and byteColumn
    // bytes, so they differ behind a character of several bytes.
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("column");
    QTest::addColumn<qint64>("byteColumn");

    QTest::newRow("first byte") << QByteArray("abc") << qsizetype(0) << qint64(1) << qint64(1) << qint64(1);
    QTest::newRow("after characters of two and four bytes, CR LF")
        << QByteArray("a\r\n\xc3\xa4\xf0\x9f\x98\x80x\xe4") << qsizetype(10) << qint64(2) << qint64(4) << qint64(8);
    QTest::newRow("CR alone and LF") << QByteArray("a\rb\nc\xe4") << qsizetype(5) << qint64(3) << qint64(2)
                                     << qint64(2);
    QTest::newRow("at the end") << QByteArray("ab\n") << qsizetype(3) << qint64(2) << qint64(1) << qint64(1);
}

void TestLabDocument::bytePlace()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, offset);
    QFETCH(qint64, line);
    QFETCH(qint64, column);
    QFETCH(qint64, byteColumn);

    const TBytePlace place = BytePlace(bytes, offset);
    QCOMPARE(place.Line, line);
    QCOMPARE(place.Column, column);
    QCOMPARE(place.ByteColumn, byteColumn);
}

// No window is needed, so a QCoreApplication is enough. The include after it brings in the moc
// output for the class declared in this source.
QTEST_GUILESS_MAIN(TestLabDocument)
#include "tst_labdocument.moc"
