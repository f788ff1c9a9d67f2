/*
 * Decides whether a lab file may go to the validator, and explains a refusal in German. The check
 * runs over the raw bytes and yields a verdict with byte offsets; the messages are built later
 * from those offsets and the same bytes. A caller must therefore pass the unchanged bytes along
 * with the check, since the reason searches them again. Positions are counted from the file's
 * start, even where the text handed on begins later.
 */
#include "labdocument.h"
#include "displaytext.h"
#include "externalreferences.h"
#include "longlines.h"
#include "tokens.h"

#include <QRegularExpression>

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <utility>

namespace {

inline bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed sequence starting with the non-ASCII byte at
// `p`, or 0. The ranges of the second byte exclude overlong forms (E0, F0),
// surrogates (ED) and everything above U+10FFFF (F4).
inline qsizetype SequenceLength(const unsigned char *p, qsizetype available)
{
    const unsigned char lead = p[0];
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF)
        return available >= 2 && IsContinuation(p[1]) ? 2 : 0;

    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    qsizetype length = 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed second byte sets the limits: E0 A0 80 is U+0800, the first character that
        // needs three bytes, and ED 9F BF is U+D7FF, the last before the surrogates.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // In the same way F0 90 80 80 is U+10000, and F4 8F BF BF is U+10FFFF.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0; // 80..C1 and F5..FF never start a character
    }
    // The length is tested first, so a sequence cut off at the end of the data is refused without
    // reading past it.
    if (available < length || p[1] < low || p[1] > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (!IsContinuation(p[i]))
            return 0;
    }
    return length;
}

} // namespace

bool IsValidUtf8(QByteArrayView bytes)
{
    return FirstInvalidUtf8(bytes) < 0;
}

qsizetype FirstInvalidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    constexpr quint64 highBits = 0x8080808080808080ULL;
    qsizetype i = 0;
    while (i < size) {
        // Lab files are mostly ASCII: skip 16 bytes at a time while no high
        // bit is set, then land exactly on the first byte that has one.
        while (i + 16 <= size) {
            // Loaded as little-endian on every machine, the first byte in memory is the lowest, so
            // counting zero bits from below finds the first high byte. If that is the third byte,
            // the lowest set bit is 23, and 23 / 8 gives 2.
            const quint64 a = qFromLittleEndian<quint64>(p + i) & highBits;
            const quint64 b = qFromLittleEndian<quint64>(p + i + 8) & highBits;
            if (a) {
                i += std::countr_zero(a) / 8;
                break;
            }
            if (b) {
                i += 8 + std::countr_zero(b) / 8;
                break;
            }
            i += 16;
        }
        // The fast loop may have used up the data exactly, so the end is tested again before the
        // byte is read.
        if (i >= size)
            break;
        if (p[i] < 0x80) {
            ++i; // the last few bytes, fewer than 16
            continue;
        }
        const qsizetype length = SequenceLength(p + i, size - i);
        // The offset is that of the sequence's first byte, not of the byte that breaks it: for 61
        // C3 28 it is 1.
        if (length == 0)
            return i;
        i += length;
    }
    return -1;
}

QByteArray Utf8DeclarationPattern()
{
    // The form is narrow on purpose of the check: double quotes, plain blanks in limited number,
    // no blanks around "=" and nothing between the encoding and "?>" but up to two blanks.
    // LabRejectionReason names these departures one by one and has to follow a change here.
    return QByteArrayLiteral(
        R"((?i)<\?xml\x20{1,5}version="[0-9]{1,2}\.[0-9]{1,2}"\x20{1,5}encoding="utf-8"\x20{0,2}\?>)");
}

TLabCheck CheckLabFile(const QByteArray &bytes)
{
    // A declaration is never empty, so an empty match means there is none.
    if (RegExFirstMatch(bytes, Utf8DeclarationPattern()).isEmpty())
        return { TLabVerdict::NoUtf8Declaration, 0, -1 };
    // The whole file is tested, including what stands before the declaration and is cut off below.
    const qsizetype invalid = FirstInvalidUtf8(bytes);
    if (invalid >= 0)
        return { TLabVerdict::NotUtf8, 0, invalid };
    // Only the exact lower-case opening counts; a declaration written in
    // capitals keeps everything in front of it.
    const qsizetype found = bytes.indexOf("<?xml");
    // With a three-byte mark in front of "<?xml" the start is 3, and those bytes are not part of
    // the text.
    const qsizetype start = found >= 0 ? found : 0;
    // The validator gets the text from there: what it reads there decides.
    const QByteArrayView text = QByteArrayView(bytes).sliced(start);
    // The pattern above may have matched a later declaration, so the one the text starts with is
    // looked at separately.
    if (!ForeignLeadingEncoding(text).isEmpty())
        return { TLabVerdict::NoUtf8Declaration, start, -1 };
    const TExternalReference reference = FindExternalReference(text);
    // The reference's offset counts from the cut text; adding `start` turns it into an offset in
    // the file.
    if (reference.Kind != TExternalKind::None)
        return { TLabVerdict::ExternalReference, start, -1, start + reference.Offset };
    return { TLabVerdict::Accepted, start, -1 };
}

bool LabFileFitsInMemory(qint64 fileSize, qint64 availableMemory)
{
    constexpr qint64 alwaysTried = qint64(64) << 20;
    // A negative figure for the memory counts as no limit, and files below 64 MiB are let through
    // whatever the figure is.
    if (availableMemory < 0 || fileSize < alwaysTried)
        return true;
    // Three times the file's size must be available: 300 MiB need 900 MiB. Dividing the memory
    // avoids an overflow that multiplying the size could bring.
    return fileSize <= availableMemory / 3;
}

QString LabVerdictMessage(TLabVerdict verdict)
{
    switch (verdict) {
    case TLabVerdict::Accepted:
        break;
    case TLabVerdict::NoUtf8Declaration:
        return QStringLiteral("XML muss UTF-8 codiert sein.");
    case TLabVerdict::NotUtf8:
        return QStringLiteral("XML enthält Zeichen, die nicht im UTF-8 Zeichensatz enthalten sind.");
    case TLabVerdict::ExternalReference:
        return QStringLiteral("XML darf keine anderen Dateien einbinden.");
    }
    return QString();
}

namespace {

// The first XML declaration in the bytes, "<?xml" in any letter case up to
// its "?>" (or a few hundred bytes when it is not closed); empty without one.
QByteArray FirstDeclaration(QByteArrayView bytes)
{
    // Only the first MiB is searched, which bounds the work on a large file without a declaration.
    const QByteArrayView head = bytes.first(qMin<qsizetype>(bytes.size(), 1 << 20));
    qsizetype start = -1;
    for (qsizetype i = 0; i + 5 <= head.size(); ++i) {
        if (head[i] == '<' && head[i + 1] == '?'
            && QByteArrayView(head.sliced(i + 2, 3)).compare("xml", Qt::CaseInsensitive) == 0) {
            start = i;
            break;
        }
    }
    if (start < 0)
        return QByteArray();
    const qsizetype end = head.indexOf("?>", start);
    // The length includes the two bytes of "?>". Without them at most 300 bytes are taken, and the
    // missing end lets the caller recognise an unclosed declaration.
    return head.sliced(start, end < 0 ? qMin<qsizetype>(head.size() - start, 300) : end + 2 - start).toByteArray();
}

// Line and column (in characters) of the byte at `offset`, lines broken as the view breaks them.
std::pair<qint64, qint64> TextPosition(QByteArrayView bytes, qsizetype offset)
{
    const TBytePlace place = BytePlace(bytes, offset);
    return { place.Line, place.Column };
}

// A name or address from the file as the reason quotes it: on one line, and
// cut where it would drown the sentence.
QString Quoted(QByteArrayView bytes)
{
    constexpr qsizetype most = 200;
    // One more than the limit is asked for, so that a longer text shows itself by its size and
    // gets the ellipsis.
    QString text = OneLine(OutsideTextStart(bytes, most + 1));
    if (text.size() > most) {
        text.truncate(most);
        text += u'…';
    }
    return text;
}

QString ExternalReferenceReason(QByteArrayView bytes, const TLabCheck &check)
{
    // The check keeps the offset but not the kind, name or address, so the search is repeated. It
    // must start at the same textStart to find the same reference.
    const TExternalReference reference = FindExternalReference(bytes.sliced(check.textStart));
    const auto [line, column] = TextPosition(bytes, check.referenceOffset);
    const QString where = QStringLiteral("Zeile %1, Spalte %2: ").arg(line).arg(column);
    // Written as it is used in a document type declaration, "%name;".
    const QString entity = u'%' + Quoted(reference.Name) + u';';
    switch (reference.Kind) {
    case TExternalKind::None:
        break;
    case TExternalKind::ExternalSubset:
        return where
            + (reference.Address.isEmpty()
                    ? QStringLiteral("Die Dokumenttypdeklaration verweist auf eine externe DTD")
                    : QStringLiteral("Die Dokumenttypdeklaration verweist auf die externe DTD »%1«")
                          .arg(Quoted(reference.Address)))
            + QStringLiteral("; der Validator würde sie mitlesen. Entfernen Sie den Verweis (SYSTEM oder PUBLIC) "
                             "aus <!DOCTYPE …>.");
    case TExternalKind::ParameterEntityFile:
        // Entity and address go in through one arg() call, because the entity starts with "%" and
        // a second call could take part of it for a placeholder.
        return where
            + (reference.Address.isEmpty()
                    ? QStringLiteral("Das Parameter-Entity %1 verweist auf eine andere Datei").arg(entity)
                    : QStringLiteral("Das Parameter-Entity %1 verweist auf »%2«")
                          .arg(entity, Quoted(reference.Address)))
            + QStringLiteral("; der Validator würde diese Datei mitlesen. Entfernen Sie das Entity und seine "
                             "Verwendung aus der Dokumenttypdeklaration.");
    case TExternalKind::ParameterEntityNested:
        // The bare "%" in this text is no placeholder, as arg() looks for a digit behind it. The
        // position in `where` is joined on afterwards and is not searched.
        return where
            + QStringLiteral("Das Parameter-Entity %1 enthält selbst Entity-Verweise oder externe Deklarationen "
                             "(%, SYSTEM oder PUBLIC); dass der Validator damit keine andere Datei mitliest, lässt "
                             "sich nicht sicher feststellen. Entfernen Sie das Entity und seine Verwendung aus der "
                             "Dokumenttypdeklaration.")
                  .arg(entity);
    }
    return QString();
}

} // namespace

TBytePlace BytePlace(QByteArrayView bytes, qsizetype offset)
{
    // An offset outside the data is moved to its nearest end, so the slice is valid for any value.
    const QByteArrayView before = bytes.first(qBound<qsizetype>(0, offset, bytes.size()));
    TBytePlace place;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        // A "\r" followed by "\n" is left to the "\n", so the pair counts as one break: in
        // "a\r\nb" the "b" at offset 3 starts its line at 3.
        if (before[i] == '\n' || (before[i] == '\r' && (i + 1 >= before.size() || before[i + 1] != '\n'))) {
            ++place.Line;
            lineStart = i + 1;
        }
    }
    // The two columns differ behind characters of several bytes: in "üb" the "b" has byte column
    // 3, while the other column goes by characters.
    place.Column = CountCharacters(before.sliced(lineStart)) + 1;
    place.ByteColumn = before.size() - lineStart + 1;
    return place;
}

QString WideEncoding(QByteArrayView bytes, bool *byMark)
{
    struct TMark
    {
        // Held as a view with its length given, since two of the marks contain zero bytes that
        // would end a plain C string.
        QByteArrayView Bytes;
        const char *Name;
    };
    // UTF-32LE's mark begins with UTF-16LE's: the longer ones first.
    static const TMark marks[]
        = { { QByteArrayView("\xFF\xFE\0\0", 4), "UTF-32LE" }, { QByteArrayView("\0\0\xFE\xFF", 4), "UTF-32BE" },
              { QByteArrayView("\xFF\xFE", 2), "UTF-16LE" }, { QByteArrayView("\xFE\xFF", 2), "UTF-16BE" } };
    for (const TMark &mark : marks) {
        if (bytes.startsWith(mark.Bytes)) {
            // The pointer may be null. It is written only when an encoding is found, so a caller
            // sets its own starting value.
            if (byMark)
                *byMark = true;
            return QString::fromLatin1(mark.Name);
        }
    }
    // "<?xml" with one, two or three zero bytes beside each character, in any
    // letter case, somewhere in the file's start (blank lines may come first).
    const QByteArrayView head = bytes.first(qMin<qsizetype>(bytes.size(), 4096));
    const char *const names[] = { "UTF-32LE", "UTF-32BE", "UTF-16LE", "UTF-16BE" };
    for (const char *name : names) {
        // Width and byte order are read from the name itself: its fifth character is "3" for four
        // bytes per character, its seventh "L" for little-endian. A new entry in the list must
        // keep that form.
        const int width = name[4] == '3' ? 4 : 2;
        const bool little = name[6] == 'L';
        // Steps go by whole characters from the file's start, so a declaration is seen only at a
        // multiple of the width. It needs 10 or 20 bytes.
        for (qsizetype start = 0; start + 5 * width <= head.size(); start += width) {
            bool found = true;
            for (int c = 0; c < 5 && found; ++c) {
                const QByteArrayView unit = head.sliced(start + c * width, width);
                // The character's own byte comes first in little-endian and last in big-endian,
                // and the others must be zero: "<" is 3C 00 or 00 3C in two bytes.
                const char ascii = little ? unit.front() : unit.back();
                const QByteArrayView zeros = little ? unit.sliced(1) : unit.first(width - 1);
                found = std::all_of(zeros.begin(), zeros.end(), [](char z) { return z == 0; })
                    && QChar::toLower(char16_t(static_cast<unsigned char>(ascii))) == char16_t("<?xml"[c]);
            }
            if (found) {
                if (byMark)
                    *byMark = false;
                return QString::fromLatin1(name);
            }
        }
    }
    return QString();
}

QString LabRejectionBoxText(QByteArrayView bytes, const TLabCheck &check)
{
    const QString message = LabVerdictMessage(check.verdict);
    const QString reason = LabRejectionReason(bytes, check);
    // A verdict without a reason gives its message alone, with no empty second line.
    return reason.isEmpty() ? message : message + u'\n' + reason;
}

QString LabRejectionReason(QByteArrayView bytes, const TLabCheck &check)
{
    // The offsets are tested together with the verdict, because -1 stands for no place and must
    // not be used as an index.
    if (check.verdict == TLabVerdict::ExternalReference && check.referenceOffset >= 0)
        return ExternalReferenceReason(bytes, check);
    if (check.verdict == TLabVerdict::NotUtf8 && check.invalidOffset >= 0) {
        const auto [line, column] = TextPosition(bytes, check.invalidOffset);
        // The byte is made unsigned before it is widened; a negative char would print as eight hex
        // digits instead of, say, FC.
        return QStringLiteral("Zeile %1, Spalte %2: Byte 0x%3 ist kein gültiges UTF-8; vermutlich wurde die Datei als "
                              "ISO-8859-1 oder Windows-1252 gespeichert.")
            .arg(line)
            .arg(column)
            .arg(QString::number(uint(static_cast<unsigned char>(bytes[check.invalidOffset])), 16)
                     .toUpper()
                     .rightJustified(2, u'0'));
    }
    // What follows explains a missing declaration only. The tests run in order and the first that
    // applies is reported, so each may rely on those before it.
    if (check.verdict != TLabVerdict::NoUtf8Declaration)
        return QString();
    // Its declaration may well say utf-8: in two or four bytes per character no pattern sees it.
    bool byMark = false;
    const QString wide = WideEncoding(bytes, &byMark);
    // This has to come before the searches below: they look for single-byte characters and would
    // report a UTF-16 file as having no declaration.
    if (!wide.isEmpty())
        return QStringLiteral(
            "Die Datei ist in %1 gespeichert (erkennbar an %2), nicht in UTF-8. Speichern Sie sie als "
            "UTF-8, zum Beispiel im Editor mit »Speichern unter« und der Codierung UTF-8.")
            .arg(wide,
                byMark ? QStringLiteral("ihrer Byte-Reihenfolge-Markierung am Anfang")
                       : QStringLiteral("den Bytes ihrer XML-Deklaration"));
    // The UTF-8 declaration is there, but the validator reads the file after
    // an earlier one.
    const QByteArray unshared = QByteArray::fromRawData(bytes.data(), bytes.size());
    // A match here means that CheckLabFile refused the file for its leading encoding, so that name
    // is fetched again from the same start.
    if (!RegExFirstMatch(unshared, Utf8DeclarationPattern()).isEmpty()) {
        const QByteArray foreign = ForeignLeadingEncoding(bytes.sliced(check.textStart));
        return QStringLiteral("Die erste XML-Deklaration nennt die Codierung »%1«; nach ihr liest der Validator die "
                              "Datei. Erwartet wird »utf-8«.")
            .arg(Quoted(foreign));
    }
    const QByteArray declaration = FirstDeclaration(bytes);
    if (declaration.isEmpty())
        return QStringLiteral("Die Datei hat keine XML-Deklaration.");
    // Latin-1 gives one character for each byte, so a declaration with bytes that are not valid
    // UTF-8 can be shown too.
    const QString shown = QString::fromLatin1(declaration);
    // The \1 demands the same quote at the end as at the start. The value between is the second
    // capture.
    static const QRegularExpression encoding(
        QStringLiteral("encoding\\s*=\\s*([\"'])([^\"']*)\\1"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch named = encoding.match(shown);
    if (!shown.contains(QStringLiteral("encoding"), Qt::CaseInsensitive))
        return QStringLiteral("Die XML-Deklaration nennt keine Codierung; erwartet wird encoding=\"utf-8\".");
    // An encoding of utf-8 in any letter case passes on, since then the fault lies in the
    // declaration's form.
    if (named.hasMatch() && named.captured(2).compare(QStringLiteral("utf-8"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("Die XML-Deklaration nennt die Codierung »%1«; erwartet wird »utf-8«.")
            .arg(named.captured(2));
    if (shown.contains(QStringLiteral("standalone"), Qt::CaseInsensitive))
        return QStringLiteral("Die XML-Deklaration enthält »standalone«, das hier nicht zugelassen ist.");
    if (shown.contains(u'\''))
        return QStringLiteral("Die XML-Deklaration setzt ihre Werte in einfache Anführungszeichen; erwartet werden "
                              "doppelte (\").");
    if (shown.contains(u'\t') || shown.contains(u'\n') || shown.contains(u'\r'))
        return QStringLiteral("Die XML-Deklaration enthält Tabulatoren oder Zeilenumbrüche; erlaubt sind nur "
                              "Leerzeichen.");
    // Tabs and line breaks have been reported above, so what this finds beside "=" is in practice
    // a blank.
    static const QRegularExpression spacedEquals(QStringLiteral("\\s=|=\\s"));
    if (shown.contains(spacedEquals))
        return QStringLiteral("Die XML-Deklaration hat Leerzeichen um »=«; erwartet wird zum Beispiel "
                              "encoding=\"utf-8\".");
    if (!declaration.endsWith("?>"))
        return QStringLiteral("Die XML-Deklaration ist nicht mit »?>« geschlossen.");
    // Left for departures without a sentence of their own, such as six blanks before "encoding"
    // where the pattern allows five.
    return QStringLiteral("Die XML-Deklaration »%1« hat nicht die erwartete Form <?xml version=\"1.0\" "
                          "encoding=\"utf-8\"?>.")
        .arg(shown);
}
