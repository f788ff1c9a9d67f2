/*
 * Finds the element that spans a line and column of an XML text, and shortens or picks out element
 * names in messages. TElementPlaces turns the position into a byte, then reads tag by tag up to it
 * with a stack of open elements, from which PlaceOf makes the path and a table from namespace
 * address to prefix. ShortenNames takes such a table to write "{address}name" as "prefix:name".
 * Line starts and copies of the stack are kept between calls of At, so they hold for an unchanged
 * text, and calls on one object must not overlap.
 */
#include "findingdetail.h"

#include "displaytext.h"
#include "xmlbytes.h"

namespace {

using TOpen = TElementPlaces::TOpen;

// How far apart the places are where the reading's state is kept, in bytes,
// and the lines whose start is kept.
constexpr qsizetype CheckpointBytes = qsizetype(1) << 20;
constexpr qint64 LineStep = 1024;

// An attribute's value as the parser reports it: references resolved, white
// space as spaces.
QString AttributeValue(QByteArrayView raw)
{
    // Read in one pass, and what a reference yields is not read again: "&amp;lt;" gives "&lt;",
    // not "<".
    QString value;
    qsizetype at = 0;
    while (at < raw.size()) {
        const qsizetype amp = raw.indexOf('&', at);
        const qsizetype end = amp < 0 ? raw.size() : amp;
        value += QString::fromUtf8(raw.sliced(at, end - at));
        if (amp < 0)
            break;
        const qsizetype semi = raw.indexOf(';', amp);
        // An "&" without a ";" is no reference, so the rest is taken as it is written.
        if (semi < 0) {
            value += QString::fromUtf8(raw.sliced(amp));
            break;
        }
        const QByteArrayView name = raw.sliced(amp + 1, semi - amp - 1);
        static const std::pair<QByteArrayView, char16_t> Named[]
            = { { "lt", u'<' }, { "gt", u'>' }, { "amp", u'&' }, { "quot", u'"' }, { "apos", u'\'' } };
        bool known = false;
        for (const auto &[entity, character] : Named) {
            if (name == entity) {
                value += QChar(character);
                known = true;
            }
        }
        // A character reference, hexadecimal or decimal: "&#xE4;" and "&#228;" both give U+00E4.
        // Where the number does not parse, is 0 or lies above 0x10FFFF, the reference stays as
        // written, like an entity of unknown name.
        if (!known && name.startsWith('#')) {
            bool ok = false;
            const uint code = name.startsWith("#x") ? name.sliced(2).toByteArray().toUInt(&ok, 16)
                                                    : name.sliced(1).toByteArray().toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t character = code;
                value += QString::fromUcs4(&character, 1);
                known = true;
            }
        }
        if (!known)
            value += QString::fromUtf8(raw.sliced(amp, semi + 1 - amp));
        at = semi + 1;
    }
    for (QChar &c : value) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return value;
}

QByteArrayView LocalPart(QByteArrayView name)
{
    const qsizetype colon = name.lastIndexOf(':');
    return colon < 0 ? name : name.sliced(colon + 1);
}

// The path and the namespaces in scope of the innermost of `open`.
TElementPlace PlaceOf(const QList<TOpen> &open)
{
    TElementPlace place;
    // From the outermost element inwards, so that where two elements declare the same address, the
    // inner one's prefix replaces the outer one's. The address is resolved first because messages
    // name it in that form: "a&amp;b" in the tag has to be found as "a&b". A default namespace is
    // entered with an empty prefix.
    for (const TOpen &element : open) {
        place.Path += QLatin1Char('/') + QString::fromUtf8(LocalPart(element.Name));
        for (const auto &[prefix, address] : element.Declarations)
            place.Prefixes.insert(AttributeValue(address), QString::fromUtf8(prefix));
    }
    return place;
}

// Reads a start tag from its "<" at `at`: its name, its namespace declarations
// and where it ends (after its ">"), and whether it closes itself. False where
// it is not a well-formed tag.
bool ReadStartTag(QByteArrayView text, qsizetype at, TOpen &element, qsizetype &end, bool &empty)
{
    qsizetype i = at + 1;
    const qsizetype size = text.size();
    if (i >= size || !IsXmlNameStart(text[i]))
        return false;
    while (i < size && IsXmlNameChar(text[i]))
        ++i;
    element.Name = text.sliced(at + 1, i - at - 1);
    element.Start = at;
    for (;;) {
        // Remembered to tell whether white space stood before the next attribute: in <a
        // x="1"y="2"> the "y" follows the quote directly, and the tag is refused.
        const qsizetype before = i;
        while (i < size && IsXmlBlank(text[i]))
            ++i;
        if (i >= size)
            return false;
        if (text[i] == '>' || (text[i] == '/' && i + 1 < size && text[i + 1] == '>')) {
            empty = text[i] == '/';
            end = i + (empty ? 2 : 1);
            return true;
        }
        // An attribute: name = "value", after white space.
        if (i == before || !IsXmlNameStart(text[i]))
            return false;
        const qsizetype nameStart = i;
        while (i < size && IsXmlNameChar(text[i]))
            ++i;
        const QByteArrayView name = text.sliced(nameStart, i - nameStart);
        while (i < size && IsXmlBlank(text[i]))
            ++i;
        if (i >= size || text[i] != '=')
            return false;
        ++i;
        while (i < size && IsXmlBlank(text[i]))
            ++i;
        if (i >= size || (text[i] != '"' && text[i] != '\''))
            return false;
        // The value is jumped over as a whole, so a ">" or "/>" inside the quotes does not end the
        // tag.
        const qsizetype close = text.indexOf(text[i], i + 1);
        if (close < 0)
            return false;
        const QByteArrayView value = text.sliced(i + 1, close - i - 1);
        // XML allows no "<" in an attribute value. The check also stops a value whose closing
        // quote is missing from running on to a quote in some later tag.
        if (value.contains('<'))
            return false;
        if (name == "xmlns")
            element.Declarations.append({ QByteArrayView(), value });
        else if (name.startsWith("xmlns:"))
            element.Declarations.append({ name.sliced(6), value });
        i = close + 1;
    }
}

// Where a document type declaration that begins at `at` ends (after its
// ">"), its internal subset's comments, instructions and quoted texts passed over; -1
// where it does not end.
qsizetype DoctypeEnd(QByteArrayView text, qsizetype at)
{
    // Counts the "[" still open. The ">" of a declaration inside the internal subset stands at
    // depth 1 and is passed over; the one after "]" ends the whole.
    int depth = 0;
    for (qsizetype i = at + 2; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = text.indexOf(c, i + 1);
            if (i < 0)
                return -1;
        } else if (c == '<' && text.sliced(i).startsWith("<!--")) {
            // Comments are skipped as a unit, since the apostrophe in one like "<!-- don't -->"
            // would otherwise open a quoted text. The index is left on the construct's last
            // character, as the loop's own step goes past it.
            i = text.indexOf("-->", i + 4);
            if (i < 0)
                return -1;
            i += 2;
        } else if (c == '<' && text.sliced(i).startsWith("<?")) {
            i = text.indexOf("?>", i + 2);
            if (i < 0)
                return -1;
            i += 1;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            return i + 1;
        }
    }
    return -1;
}

// The "*" is included so that a wildcard such as "{ns}*" is shortened like a name.
bool IsNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')
        || c == QLatin1Char('*');
}

} // namespace

// For a single position. What the reading keeps is lost with the temporary object, so for many
// positions in one text a lasting TElementPlaces saves reading from the start each time.
TElementPlace ElementPlaceAt(QByteArrayView text, qint64 line, qint64 column)
{
    // Read in place: the text outlives the call.
    return TElementPlaces(QByteArray::fromRawData(text.data(), text.size())).At(line, column);
}

TElementPlaces::TElementPlaces(const QByteArray &text)
    : FText(text)
{
}

qsizetype TElementPlaces::ByteOf(qint64 line, qint64 column)
{
    // The position's byte, at most at its line's end.
    const QByteArrayView text(FText);
    if (FLineStarts.empty())
        FLineStarts.push_back(0);
    const qint64 step = std::min<qint64>((std::max<qint64>(line, 1) - 1) / LineStep, qint64(FLineStarts.size()) - 1);
    qsizetype at = FLineStarts[std::size_t(step)];
    for (qint64 l = 1 + step * LineStep; l < line && at < text.size(); ++l) {
        const qsizetype lf = text.indexOf('\n', at);
        at = lf < 0 ? text.size() : lf + 1;
        // After this step `at` is the start of line l + 1. The size check appends an entry just
        // when it is the next one due, which keeps the index formula above valid: at l = 2048 the
        // list must hold two entries.
        if (l % LineStep == 0 && qsizetype(FLineStarts.size()) == l / LineStep)
            FLineStarts.push_back(at);
    }
    if (at < text.size()) {
        const qsizetype lf = text.indexOf('\n', at);
        const qsizetype lineEnd = lf < 0 ? text.size() : lf;
        // ByteColumn's result counts from 1, hence the - 1. The limit keeps a column beyond the
        // line's end from reaching into the next line.
        at = std::min(at + qsizetype(ByteColumn(text.sliced(at), 1, std::max<qint64>(column, 1))) - 1, lineEnd);
    }
    return at;
}

TElementPlace TElementPlaces::At(qint64 line, qint64 column)
{
    const QByteArrayView text(FText);
    const qsizetype target = ByteOf(line, column);

    // The markup is read up to the first piece that begins after the position:
    // what follows cannot change which elements span it. Only the tags are
    // looked at, and the reading goes on from the last kept place before the
    // position, so even the end of a large document is found at once. Where
    // the document stops being well-formed, it is read as far as it goes.
    // Nothing that ends before a kept place can span a position after it.
    QList<TOpen> open;
    qsizetype at = 0;
    auto kept = std::lower_bound(FCheckpoints.cbegin(), FCheckpoints.cend(), target,
        [](const TCheckpoint &checkpoint, qsizetype value) { return checkpoint.At < value; });
    // One step back gives the last place strictly before the target. A place exactly at the target
    // would not do: an element that ends right there still counts as spanning it, but is already
    // gone from the kept stack.
    if (kept != FCheckpoints.cbegin()) {
        --kept;
        at = kept->At;
        open = kept->Open;
    }
    TElementPlace best;
    // Of the elements that span the position, the one that starts last wins, which is the
    // innermost. In <a><b/></a> at byte 5, "b" (start 3, end 7) is taken, and the still open "a"
    // (start 0) does not replace it after the loop.
    qsizetype bestStart = -1;
    while (at < text.size() && at <= target) {
        if (text[at] != '<') {
            at = text.indexOf('<', at); // character data
            if (at < 0)
                break;
            continue;
        }
        // Kept before the piece at `at` is read, so the stack fits a reading that resumes there.
        // Measuring from the last kept place keeps the list sorted for the search above and free
        // of duplicates when an earlier stretch is read again.
        if (at >= (FCheckpoints.empty() ? 0 : FCheckpoints.back().At) + CheckpointBytes)
            FCheckpoints.push_back({ at, open });
        const char second = at + 1 < text.size() ? text[at + 1] : '\0';
        qsizetype end = -1;
        if (second == '!') {
            const QByteArrayView rest = text.sliced(at);
            if (rest.startsWith("<!--")) {
                // The search starts after the "<!--", so that "<!-->" is not taken for a complete
                // comment.
                end = text.indexOf("-->", at + 4);
                end = end < 0 ? -1 : end + 3;
            } else if (rest.startsWith("<![CDATA[")) {
                end = text.indexOf("]]>", at + 9);
                end = end < 0 ? -1 : end + 3;
            } else {
                end = DoctypeEnd(text, at);
            }
        } else if (second == '?') {
            end = text.indexOf("?>", at + 2);
            end = end < 0 ? -1 : end + 2;
        } else if (second == '/') {
            const qsizetype close = text.indexOf('>', at + 2);
            if (close < 0 || open.isEmpty())
                break;
            QByteArrayView name = text.sliced(at + 2, close - at - 2);
            while (!name.isEmpty() && IsXmlBlank(name.back()))
                name.chop(1);
            // The stack stays as it is on a mismatch, so the elements open up to here answer for a
            // position further on.
            if (name != open.constLast().Name)
                break; // not the element open here
            end = close + 1;
            // The end is the byte after ">", and a position there still belongs to the element
            // unless another one starts at that very byte.
            if (end >= target && open.constLast().Start > bestStart) {
                bestStart = open.constLast().Start;
                best = PlaceOf(open);
            }
            open.removeLast();
        } else {
            TOpen element;
            bool empty = false;
            if (!ReadStartTag(text, at, element, end, empty))
                break;
            // Put on the stack even when it closes itself, because PlaceOf needs it there for the
            // path to include it.
            open.append(std::move(element));
            if (empty) {
                if (end >= target && at > bestStart) {
                    bestStart = at;
                    best = PlaceOf(open);
                }
                open.removeLast();
            }
        }
        if (end < 0)
            break;
        at = end;
    }
    // What is still open spans the position (or the document ends in it).
    if (!open.isEmpty() && open.constLast().Start > bestStart)
        best = PlaceOf(open);
    // The place is empty when no element spans the position, for instance before the root element
    // or well after it.
    return best;
}

QString ShortenNames(const QString &text, const QHash<QString, QString> &prefixes, QList<TShortName> *shortened)
{
    QString result;
    result.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), at);
        if (open < 0)
            break;
        qsizetype close = open + 1;
        while (close < text.size() && text.at(close) != QLatin1Char('}') && text.at(close) != QLatin1Char('{')
            && !text.at(close).isSpace())
            ++close;
        qsizetype localEnd = close + 1;
        while (localEnd < text.size() && IsNameCharacter(text.at(localEnd)))
            ++localEnd;
        // The order of the tests matters: `close` may be the text's end, and the character after
        // it is read just when `localEnd` has shown that it exists.
        const bool name = close < text.size() && text.at(close) == QLatin1Char('}') && close > open + 1
            && localEnd > close + 1 && IsNameCharacter(text.at(close + 1)) && text.at(close + 1) != QLatin1Char('-')
            && text.at(close + 1) != QLatin1Char('.');
        if (!name) {
            // Copies up to and including the "{" and goes on right behind it, so that in "{{ns}a"
            // the second brace still begins a name.
            result += QStringView(text).mid(at, open + 1 - at);
            at = open + 1;
            continue;
        }
        const QString ns = text.mid(open + 1, close - open - 1);
        const QString local = text.mid(close + 1, localEnd - close - 1);
        const QString prefix = prefixes.value(ns);
        // An address bound to the default namespace and one missing from the table both give an
        // empty prefix, and the local name stands alone.
        const QString shown = prefix.isEmpty() ? local : prefix + QLatin1Char(':') + local;
        result += QStringView(text).mid(at, open - at);
        result += shown;
        if (shortened) {
            const TShortName entry { shown, text.mid(open, localEnd - open) };
            // Compared by the full name, not the shown one: "a" from two namespaces looks the same
            // when shortened, and both entries are needed to tell what it stands for.
            const bool known = std::any_of(
                shortened->cbegin(), shortened->cend(), [&entry](const TShortName &s) { return s.Full == entry.Full; });
            if (!known)
                shortened->append(entry);
        }
        at = localEnd;
    }
    result += QStringView(text).mid(at);
    return result;
}

// Takes the names from the bracketed list after a lead: "Expected is one of ( a, b )." gives "a"
// and "b". The list ends at the first ")". Without a lead, or without that bracket, the result is
// empty.
QStringList ExpectedNames(const QString &message)
{
    static const QString leads[] = { QStringLiteral("Expected is one of ("), QStringLiteral("Expected is (") };
    for (const QString &lead : leads) {
        const qsizetype start = message.indexOf(lead);
        if (start < 0)
            continue;
        const qsizetype from = start + lead.size();
        const qsizetype end = message.indexOf(QLatin1Char(')'), from);
        if (end < 0)
            return {};
        QStringList names;
        for (const QString &part : message.mid(from, end - from).split(QLatin1Char(','))) {
            const QString name = part.trimmed();
            if (!name.isEmpty())
                names.append(name);
        }
        return names;
    }
    return {};
}
