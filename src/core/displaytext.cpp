#include "displaytext.h"

#include <QStringDecoder>

#include <cstring>

namespace {

// Windows-1252 from 0x80 to 0x9F; the five bytes without a character stand
// for the control characters of the same number, as Windows maps them.
constexpr char16_t Cp1252High[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

QString DecodeCp1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

// The text of a beginning of `bytes`, decoded as the whole decides.
QString DecodeStart(QByteArrayView bytes, qsizetype length)
{
    const QByteArrayView start = bytes.first(std::min(length, bytes.size()));
    if (!bytes.isValidUtf8())
        return DecodeCp1252(start);
    // A character cut at the end of the beginning stays in the decoder's
    // state instead of being replaced; a byte-order mark stays, as in the whole.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(start);
}

} // namespace

QString OneLine(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            result += u' ';
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            result += u' ';
        } else {
            result += c;
        }
    }
    return result;
}

QString DecodeOutsideText(QByteArrayView bytes)
{
    return bytes.isValidUtf8() ? QString::fromUtf8(bytes) : DecodeCp1252(bytes);
}

qsizetype CodePoints(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString OutsideTextStart(QByteArrayView bytes, qsizetype characters)
{
    // A UTF-16 unit takes at most three bytes of UTF-8, a code point four for two units.
    return DecodeStart(bytes, 3 * characters + 3).left(characters);
}

QString ShownListLine(QByteArrayView bytes)
{
    // Four bytes at most per shown character (a line break of two bytes is
    // one blank): enough of the beginning to know whether it is cut.
    QString text = OneLine(DecodeStart(bytes, 4 * (MaxShownCharacters + 1)));
    qsizetype units = 0;
    for (qsizetype shown = 0; units < text.size(); ++shown) {
        if (shown == MaxShownCharacters) {
            text.truncate(units);
            text += QChar(0x2026);
            return text;
        }
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate() ? 2
                                                                                                                    : 1;
    }
    return text;
}

namespace {

// Whether any of the eight bytes in `word` may start a control character:
// one below 0x20 (a tab among them), 0x7f, or 0xc2 (the lead byte of the C1
// controls, and of other characters too).
bool MayHoldControl(quint64 word)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    const auto anyBelow = [](quint64 v, quint64 n) { return ((v - ones * n) & ~v & highs) != 0; };
    return anyBelow(word, 0x20) || anyBelow(word ^ (ones * 0x7f), 1) || anyBelow(word ^ (ones * 0xc2), 1);
}

} // namespace

QByteArray TerminalSafe(QByteArrayView bytes)
{
    QByteArray safe;
    AppendTerminalSafe(safe, bytes);
    return safe;
}

void AppendTerminalSafe(QByteArray &safe, QByteArrayView bytes)
{
    const auto isControl = [&](qsizetype i) {
        const uchar c = uchar(bytes.at(i));
        if (c < 0x20)
            return c != '\t';
        if (c == 0x7f)
            return true;
        return c == 0xc2 && i + 1 < bytes.size() && uchar(bytes.at(i + 1)) >= 0x80 && uchar(bytes.at(i + 1)) <= 0x9f;
    };
    // Text without controls is by far the most common: eight bytes at a time
    // while none of them may be one.
    const qsizetype size = bytes.size();
    qsizetype first = 0;
    while (first < size) {
        if (first + 8 <= size) {
            quint64 word;
            std::memcpy(&word, bytes.data() + first, sizeof word);
            if (!MayHoldControl(word)) {
                first += 8;
                continue;
            }
        }
        const qsizetype end = qMin(size, first + 8);
        while (first < end && !isControl(first))
            ++first;
        if (first < end)
            break;
    }
    if (first >= size) {
        safe.append(bytes);
        return;
    }
    static const char Hex[] = "0123456789abcdef";
    if (safe.isEmpty())
        safe.reserve(bytes.size() + 16);
    safe.append(bytes.first(first));
    for (qsizetype i = first; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes.at(i));
        if (!isControl(i)) {
            safe.append(char(c));
        } else if (c == '\n') {
            safe.append("\\n");
        } else if (c == '\r') {
            safe.append("\\r");
        } else if (c == 0xc2) {
            const uchar next = uchar(bytes.at(++i));
            safe.append("\\u00");
            safe.append(Hex[next >> 4]);
            safe.append(Hex[next & 15]);
        } else {
            safe.append("\\x");
            safe.append(Hex[c >> 4]);
            safe.append(Hex[c & 15]);
        }
    }
}

qint64 ByteColumn(QByteArrayView text, qint64 line, qint64 column)
{
    qsizetype start = 0;
    for (qint64 l = 1; l < line && start <= text.size(); ++l) {
        const qsizetype lf = text.indexOf('\n', start);
        if (lf < 0) {
            start = text.size() + 1; // no such line
            break;
        }
        start = lf + 1;
    }
    if (start > text.size())
        return column;
    qsizetype at = start;
    qint64 characters = 1;
    while (characters < column && at < text.size() && text[at] != '\n') {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
        ++characters;
    }
    return qint64(at - start) + 1 + (column - characters);
}
