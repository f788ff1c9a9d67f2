/*
 * Turns a finding, given as a list line or a validator message, into places in the document. A
 * list line is read into a line and column, which are then bounded for the caret; a report is
 * reduced to marks. For the bytes to mark, the names in the message are cut to their local parts
 * and the tag is sought backwards from the validator's place. An end tag leads on to its start
 * tag, and an attribute is looked up inside that. The functions share no state, and each step of
 * the search that fails leads back to a simpler range.
 */
#include "findings.h"

#include "displaytext.h"
#include "integers.h"

#include <algorithm>
#include <limits>

namespace {

// The number of ASCII digits at `from`.
qsizetype DigitsAt(QStringView text, qsizetype from)
{
    qsizetype i = from;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    return i - from;
}

} // namespace

TFindingPosition ReadFindingPosition(const QString &resultLine)
{
    // Three forms are tried, widest first: a line of more than four digits, a four-digit line with
    // a longer column, then the fixed four-character fields. The fixed form comes last because it
    // would cut longer numbers off after four characters.
    TFindingPosition position;
    // Positions beyond 9999 take more digits: read up to "-" and ":".
    const qsizetype lineDigits = DigitsAt(resultLine, 0);
    // For "12345-0007:" lineDigits is 5 and columnDigits 4, so the colon is expected at 5 + 1 + 4
    // = 10.
    if (lineDigits > 4 && lineDigits < resultLine.size() && resultLine.at(lineDigits) == u'-') {
        const qsizetype columnDigits = DigitsAt(resultLine, lineDigits + 1);
        bool ok = false;
        // Digits beyond 64 bits fail here, and the position stays without a line.
        const qint64 line = QStringView(resultLine).left(lineDigits).toLongLong(&ok);
        if (!ok)
            return position;
        position.HasLine = true;
        // A line such as 3000000000 fits 64 bits but not the field, so it is held at 2147483647
        // instead of wrapping to a negative number.
        position.Line = qint32(std::min<qint64>(line, std::numeric_limits<qint32>::max()));
        const qsizetype colon = lineDigits + 1 + columnDigits;
        // A column that is too short or lacks its ":" is dropped, while the line already read
        // still counts.
        if (columnDigits >= 4 && colon < resultLine.size() && resultLine.at(colon) == u':') {
            const qint64 column = QStringView(resultLine).mid(lineDigits + 1, columnDigits).toLongLong(&ok);
            if (ok) {
                position.HasColumn = true;
                position.Column = qint32(std::min<qint64>(column, std::numeric_limits<qint32>::max()));
            }
        }
        return position;
    }
    // In "0012-12345:" the fixed fields would read column 1234, so a column of more than four
    // digits is taken whole here.
    if (lineDigits == 4 && resultLine.size() > 9 && resultLine.at(4) == u'-') {
        const qsizetype columnDigits = DigitsAt(resultLine, 5);
        if (columnDigits > 4 && 5 + columnDigits < resultLine.size() && resultLine.at(5 + columnDigits) == u':') {
            bool ok = false;
            const qint64 column = QStringView(resultLine).mid(5, columnDigits).toLongLong(&ok);
            if (ok) {
                position.HasLine = true;
                position.Line = QStringView(resultLine).left(4).toInt();
                position.HasColumn = true;
                position.Column = qint32(std::min<qint64>(column, std::numeric_limits<qint32>::max()));
                return position;
            }
        }
    }
    // Any character outside ASCII turns into bytes that are no digits.
    qint32 line = 0;
    if (!TextToInt(QStringView(resultLine).left(4).toUtf8(), line))
        return position;
    position.HasLine = true;
    position.Line = line;
    qint32 column = 0;
    // On a text of five characters or fewer this slice is empty, which TextToInt refuses, so the
    // line counts alone.
    if (TextToInt(QStringView(resultLine).mid(5, 4).toUtf8(), column)) {
        position.HasColumn = true;
        position.Column = column;
    }
    return position;
}

TCaretTarget CaretTarget(qint32 line, qint32 column, qint32 lineCount)
{
    TCaretTarget target;
    // The inner max keeps the upper bound at 1 or more: std::clamp is undefined when its upper
    // bound lies below its lower one, as it would with a lineCount of 0.
    target.Line = std::clamp(line, 1, std::max(1, lineCount));
    target.Column = std::clamp(column, 1, MaxCaretColumn);
    return target;
}

QList<TFindingMark> FindingMarks(const TCheckReport &report)
{
    QList<TFindingMark> marks;
    for (const TValidatorMessage &message : report.Document) {
        // Notes and messages without a position have no place to mark and are passed over, so the
        // list may be shorter than report.Document.
        if (report.IsNote(message) || !message.HasPosition)
            continue;
        // The report holds wider numbers than a mark does; they are bounded before the cast so
        // that no value changes sign.
        const auto clamp = [](qint64 value) { return qint32(std::clamp<qint64>(value, 0, 0x7fffffff)); };
        marks.append({ clamp(message.Line), clamp(message.Column), DecodeOutsideText(message.Text).trimmed() });
    }
    return marks;
}

namespace {

// The local part of a name from a message ("{urn:x}Telefax", "cbc:ID", "Code").
QByteArray LocalName(const QString &name)
{
    // The "}" is cut at first, because the namespace itself may hold colons: "{urn:x}Telefax"
    // becomes "Telefax". Where a separator is absent lastIndexOf gives -1, and the + 1 keeps the
    // whole name.
    QString local = name.mid(name.lastIndexOf(u'}') + 1);
    local = local.mid(local.lastIndexOf(u':') + 1);
    return local.toUtf8();
}

bool IsNameEnd(char c)
{
    // "=" belongs here because the same test ends attribute names in AttributeIn.
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=';
}

// Whether the tag name at `from` (after "<" or "</") has the local part `local`.
bool TagNamed(QByteArrayView document, qsizetype from, const QByteArray &local)
{
    qsizetype end = from;
    while (end < document.size() && !IsNameEnd(document[end]))
        ++end;
    // `from` may equal the document's size, which gives an empty name, but must not exceed it. The
    // comparison takes the whole local part, so "ID" does not match "IDs".
    const QByteArrayView name = document.sliced(from, end - from);
    const qsizetype colon = name.lastIndexOf(':');
    return name.sliced(colon + 1) == local;
}

// The "<" of the tag that the byte before `end` closes, or -1.
qsizetype TagBefore(QByteArrayView document, qsizetype end, qsizetype floor)
{
    // `end` is exclusive. White space between the tag and the place is stepped over, but not past
    // `floor`.
    qsizetype close = end - 1;
    while (close >= floor
        && (document[close] == ' ' || document[close] == '\t' || document[close] == '\r' || document[close] == '\n'))
        --close;
    if (close < floor || document[close] != '>')
        return -1;
    // Quoted values may hold ">": the tag starts at the "<" before it, outside quotes.
    const qsizetype open = document.sliced(0, close).lastIndexOf('<');
    // The search for "<" runs back to the document's start, so a tag that begins before `floor` is
    // refused here.
    return open >= floor ? open : -1;
}

// Gives the byte after the closing ">", or -1 when the tag is not closed. Quotes are tracked
// because a value may hold ">": in <a b="1>0"> the one at byte 7 is passed and the result is 11.
qsizetype TagEnd(QByteArrayView document, qsizetype open)
{
    char quote = 0;
    for (qsizetype i = open + 1; i < document.size(); ++i) {
        const char c = document[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return -1;
}

// The start tag that the end tag at `endTag` closes: back through the
// document, counting the same name's end and start tags.
qsizetype MatchingStartTag(QByteArrayView document, qsizetype endTag, const QByteArray &local, qsizetype floor)
{
    // The end tag itself counts as the first open level. In <a><a></a></a>, starting at byte 10,
    // the end tag at 6 raises the depth to 2, the start tag at 3 lowers it to 1, and the one at 0
    // brings it to 0 and is returned.
    int depth = 1;
    qsizetype i = endTag;
    while (i > floor) {
        // The slice ends before `i`, so each round moves strictly backwards and the loop ends.
        i = document.sliced(0, i).lastIndexOf('<');
        if (i < floor)
            return -1;
        if (i + 1 >= document.size())
            continue;
        if (document[i + 1] == '/') {
            if (TagNamed(document, i + 2, local))
                ++depth;
        } else if (document[i + 1] != '!' && document[i + 1] != '?' && TagNamed(document, i + 1, local)) {
            const qsizetype end = TagEnd(document, i);
            // An empty element such as <a/> has no end tag, so it must not lower the depth. The
            // test on `end` also covers an unclosed tag, where it is -1.
            const bool empty = end >= 2 && document[end - 2] == '/';
            if (!empty && --depth == 0)
                return i;
        }
    }
    return -1;
}

// The attribute `local` with its value inside the start tag [open, end).
TByteRange AttributeIn(QByteArrayView document, qsizetype open, qsizetype end, const QByteArray &local)
{
    qsizetype i = open + 1;
    while (i < end && !IsNameEnd(document[i]))
        ++i; // the element's name
    while (i < end) {
        while (i < end && (document[i] == ' ' || document[i] == '\t' || document[i] == '\r' || document[i] == '\n'))
            ++i;
        const qsizetype nameStart = i;
        while (i < end && !IsNameEnd(document[i]))
            ++i;
        // No name starts here, as at the tag's ">" or "/", so there are no further attributes to
        // read.
        if (i == nameStart)
            return {};
        const QByteArrayView name = document.sliced(nameStart, i - nameStart);
        while (i < end && document[i] != '=')
            ++i;
        while (i < end && document[i] != '"' && document[i] != '\'')
            ++i;
        if (i >= end)
            return {};
        // Only the same kind of quote closes the value, and it must lie before `end`, so the
        // search cannot run into later tags.
        const qsizetype close = document.sliced(0, end).indexOf(document[i], i + 1);
        if (close < 0)
            return {};
        // Stepping behind the quote serves both uses: the next round starts there, and the range
        // returned includes the quote. For Code in <A Code="x"> it is [3, 11).
        i = close + 1;
        if (name.sliced(name.lastIndexOf(':') + 1) == local)
            return { nameStart, i };
    }
    return {};
}

} // namespace

TByteRange FindingRange(QByteArrayView document, qsizetype at, const QString &message, qsizetype searchLimit)
{
    at = std::clamp<qsizetype>(at, 0, document.size());
    // The fallback covers a whole UTF-8 character: after the first byte all continuation bytes are
    // taken in, so "ü" gives two bytes. At the document's end it stays empty.
    qsizetype one = at;
    if (one < document.size()) {
        ++one;
        while (one < document.size() && (static_cast<unsigned char>(document[one]) & 0xC0) == 0x80)
            ++one;
    }
    const TByteRange fallback { at, one };

    static const QString Element = QStringLiteral("Element '");
    if (!message.startsWith(Element))
        return fallback;
    const qsizetype nameEnd = message.indexOf(u'\'', Element.size());
    if (nameEnd < 0)
        return fallback;
    // Only the local part is kept, since the message names the namespace while the document writes
    // a prefix.
    const QByteArray element = LocalName(message.mid(Element.size(), nameEnd - Element.size()));
    QByteArray attribute;
    static const QString Attribute = QStringLiteral(", attribute '");
    if (message.mid(nameEnd + 1, Attribute.size()) == Attribute) {
        const qsizetype attributeEnd = message.indexOf(u'\'', nameEnd + 1 + Attribute.size());
        if (attributeEnd < 0)
            return fallback;
        attribute
            = LocalName(message.mid(nameEnd + 1 + Attribute.size(), attributeEnd - nameEnd - 1 - Attribute.size()));
    }
    if (element.isEmpty())
        return fallback;

    // Bounds how far back the tag searches may accept a "<", for the tag at the place as well as
    // for a matching start tag.
    const qsizetype floor = qMax<qsizetype>(0, at - searchLimit);
    // The validator places it on the tag's closing ">", or just after it.
    const qsizetype tag = TagBefore(document, at < document.size() && document[at] == '>' ? at + 1 : at, floor);
    if (tag < 0 || tag + 1 >= document.size())
        return fallback;
    qsizetype start = -1;
    // After an end tag the mark belongs on the start tag, which is found by counting levels. With
    // <Code>x</Code> and `at` on the last ">" at 13, the end tag is at 7, the start tag at 0, and
    // the range is [0, 6).
    if (document[tag + 1] == '/') {
        if (TagNamed(document, tag + 2, element))
            start = MatchingStartTag(document, tag, element, floor);
    } else if (TagNamed(document, tag + 1, element)) {
        start = tag;
    }
    if (start < 0)
        return fallback;
    const qsizetype end = TagEnd(document, start);
    if (end < 0)
        return fallback;
    if (attribute.isEmpty())
        return { start, end };
    const TByteRange range = AttributeIn(document, start, end, attribute);
    // An attribute that is not in the tag leaves an empty range, and the whole start tag is marked
    // instead.
    return range.End > range.Start ? range : TByteRange { start, end };
}
