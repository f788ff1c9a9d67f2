/*
 * Colours XML with a state machine whose whole memory is one integer, so work can stop at any item
 * and go on later from the position and that state. ColourXmlStep is the reference: it takes one
 * item, styles it and moves the state on. ScanXmlStates finds the states alone, much faster, by
 * leaping over the runs QuietUntil names and handling plain tags itself; its shortcuts must agree
 * with ColourXmlStep, to which it leaves all else. XmlStyles colours a whole text at once.
 */
#include "xmlcolouring.h"

#include "xmlbytes.h"

#include <array>
#include <cstring>

namespace {

// The place in the markup that the next byte is read in. Each value must leave the bit of InSubset
// clear, since `state & ~InSubset` has to give the place back unchanged.
enum TPlace : int {
    plText = XmlTextState,
    plEntity, // after "&"
    plTagName, // after "<" or "</"
    plInTag,
    plAttributeName,
    plAfterEquals,
    plBareValue,
    plDoubleQuoted,
    plSingleQuoted,
    plComment, // after "<!--"
    plCData, // after "<![CDATA["
    plTarget, // after "<?"
    plInstruction,
    plInstructionDouble,
    plInstructionSingle,
    plKeyword, // after "<!"
    plDeclaration,
    plDeclarationDouble,
    plDeclarationSingle,
    plDeclarationComment,
};
// Set while the colouring is inside the "[...]" subset of a declaration.
constexpr int InSubset = 0x100;

// Compares only where the whole word fits, so a word cut off by the end of the text does not match
// and nothing behind it is read.
inline bool At(QByteArrayView text, qsizetype pos, const char *word)
{
    const auto size = qsizetype(std::strlen(word));
    return pos + size <= text.size() && std::memcmp(text.data() + pos, word, size_t(size)) == 0;
}

} // namespace

// Takes the item at `pos`, which must lie inside the text, and returns the place after it.
// `styles` points at the style of the byte at `pos`, not at the start of the buffer, and gets one
// style per byte of the item; null moves the state only. At least one byte is taken on every call.
qsizetype ColourXmlStep(QByteArrayView text, qsizetype pos, TXmlColourState &state, char *styles)
{
    // Most items are one byte: `put` gives it its style.
    char style = XmlStyle::Text;
    qsizetype size = 1;
    // Makes the item as long as `word` when it stands here; otherwise size and style stay as they
    // were, so calls can be chained.
    const auto item = [&](const char *word, char wordStyle) {
        if (!At(text, pos, word))
            return false;
        size = qsizetype(std::strlen(word));
        style = wordStyle;
        return true;
    };
    // Taken once before the loop and put back by hand wherever a declaration's place changes,
    // because assigning a bare place drops the bit.
    const int subset = state & InSubset;
    // An item some places do not take ends them; it is then read afresh.
    for (;;) {
        const auto c = static_cast<unsigned char>(text[pos]);
        switch (state & ~InSubset) {
        case plText:
            if (c == '<') {
                // The longer words come first, since "<!" would also match the start of a comment
                // or a CDATA section.
                if (item("<!--", XmlStyle::Comment)) {
                    state = plComment;
                } else if (item("<![CDATA[", XmlStyle::CData)) {
                    state = plCData;
                } else if (item("<!", XmlStyle::Declaration)) {
                    state = plKeyword;
                } else if (item("<?", XmlStyle::InstructionStart)) {
                    state = plTarget;
                } else if (item("</", XmlStyle::Tag)) {
                    state = plTagName;
                } else if (pos + 1 < text.size() && IsXmlNameStart(static_cast<unsigned char>(text[pos + 1]))) {
                    style = XmlStyle::Tag;
                    state = plTagName;
                } else {
                    // A "<" before a blank, a digit or the end of the text opens nothing: the
                    // state stays in text.
                    style = XmlStyle::UnknownTag;
                }
            } else if (c == '&') {
                style = XmlStyle::Entity;
                state = plEntity;
            }
            break;
        case plEntity:
            if (IsXmlNameChar(c) || c == '#') {
                style = XmlStyle::Entity;
            } else if (c == ';') {
                style = XmlStyle::Entity;
                state = plText;
            } else {
                // The reference ends without its ";". In "a & b" only the "&" is styled as an
                // entity, and in "&<b>" the "<" still opens a tag.
                state = plText;
                continue;
            }
            break;
        case plTagName:
            if (!IsXmlNameChar(c)) {
                state = plInTag;
                continue;
            }
            style = XmlStyle::Tag;
            break;
        case plInTag:
            style = XmlStyle::InTag;
            if (c == '>') {
                style = XmlStyle::Tag;
                state = plText;
            } else if (item("/>", XmlStyle::EmptyTagEnd)) {
                state = plText;
            } else if (c == '<') {
                state = plText; // a tag left open: the next markup begins
                continue;
            } else if (c == '"') {
                style = XmlStyle::DoubleQuoted;
                state = plDoubleQuoted;
            } else if (c == '\'') {
                style = XmlStyle::SingleQuoted;
                state = plSingleQuoted;
            } else if (c == '=') {
                state = plAfterEquals;
            } else if (IsXmlNameStart(c)) {
                style = XmlStyle::Attribute;
                state = plAttributeName;
            }
            break;
        case plAttributeName:
            if (!IsXmlNameChar(c)) {
                state = plInTag;
                continue;
            }
            style = XmlStyle::Attribute;
            break;
        case plAfterEquals:
            if (IsXmlBlank(c)) {
                style = XmlStyle::InTag;
            } else if (c == '"' || c == '\'' || c == '>' || c == '<' || At(text, pos, "/>")) {
                // plInTag already knows these items, quotes included, so the byte is handed back.
                // Only other bytes begin a value without quotes.
                state = plInTag;
                continue;
            } else {
                style = XmlStyle::Value;
                state = plBareValue;
            }
            break;
        case plBareValue:
            // A lone "/" does not end the value: in "a=b/c>" the value is "b/c".
            if (IsXmlBlank(c) || c == '>' || c == '<' || At(text, pos, "/>")) {
                state = plInTag;
                continue;
            }
            style = XmlStyle::Value;
            break;
        case plDoubleQuoted:
        case plSingleQuoted: {
            const bool isDouble = (state & ~InSubset) == plDoubleQuoted;
            style = isDouble ? XmlStyle::DoubleQuoted : XmlStyle::SingleQuoted;
            // The closing quote keeps the quoted style. Nothing else ends the value, so "<" and
            // ">" inside it are plain content.
            if (c == (isDouble ? '"' : '\''))
                state = plInTag;
            break;
        }
        case plComment:
            style = XmlStyle::Comment;
            // The opening took its four bytes already, so its hyphens cannot serve the end as
            // well: after "<!-->" the comment is still open.
            if (item("-->", XmlStyle::Comment))
                state = plText;
            break;
        case plCData:
            style = XmlStyle::CData;
            if (item("]]>", XmlStyle::CData))
                state = plText;
            break;
        case plTarget:
            if (item("?>", XmlStyle::InstructionEnd)) {
                state = plText;
            } else if (IsXmlNameChar(c)) {
                style = XmlStyle::InstructionStart;
            } else {
                state = plInstruction;
                continue;
            }
            break;
        case plInstruction:
        case plInstructionDouble:
        case plInstructionSingle: {
            // Quotes do not hide its end: an instruction ends at the first "?>".
            const int place = state & ~InSubset;
            if (item("?>", XmlStyle::InstructionEnd)) {
                state = plText;
            } else if (place == plInstructionDouble || place == plInstructionSingle) {
                const bool isDouble = place == plInstructionDouble;
                style = isDouble ? XmlStyle::DoubleQuoted : XmlStyle::SingleQuoted;
                if (c == (isDouble ? '"' : '\''))
                    state = plInstruction;
            } else if (c == '"') {
                style = XmlStyle::DoubleQuoted;
                state = plInstructionDouble;
            } else if (c == '\'') {
                style = XmlStyle::SingleQuoted;
                state = plInstructionSingle;
            } else if (IsXmlNameChar(c)) {
                style = XmlStyle::Attribute;
            } else {
                style = XmlStyle::InTag;
            }
            break;
        }
        case plKeyword:
            if (!IsXmlNameChar(c)) {
                // The keyword is over. The byte is read again as part of the declaration, which
                // may itself stand in a subset.
                state = plDeclaration | subset;
                continue;
            }
            style = XmlStyle::DeclarationKeyword;
            break;
        case plDeclaration:
            style = XmlStyle::Declaration;
            if (item("<!--", XmlStyle::DeclarationComment)) {
                state = plDeclarationComment | subset;
            } else if (item("<!", XmlStyle::Declaration)) {
                state = plKeyword | subset;
            } else if (c == '>' && !subset) {
                state = plText;
            } else if (c == '[') {
                state = plDeclaration | InSubset;
            } else if (c == ']') {
                state = plDeclaration;
            } else if (c == '"') {
                style = XmlStyle::DeclarationDoubleQuoted;
                state = plDeclarationDouble | subset;
            } else if (c == '\'') {
                style = XmlStyle::DeclarationSingleQuoted;
                state = plDeclarationSingle | subset;
            }
            break;
        case plDeclarationDouble:
        case plDeclarationSingle: {
            const bool isDouble = (state & ~InSubset) == plDeclarationDouble;
            style = isDouble ? XmlStyle::DeclarationDoubleQuoted : XmlStyle::DeclarationSingleQuoted;
            if (c == (isDouble ? '"' : '\''))
                state = plDeclaration | subset;
            break;
        }
        case plDeclarationComment:
            style = XmlStyle::DeclarationComment;
            if (item("-->", XmlStyle::DeclarationComment))
                state = plDeclaration | subset;
            break;
        default:
            state = plText; // a state this colouring never leaves behind: start afresh
            continue;
        }
        break;
    }
    if (styles)
        std::memset(styles, style, size_t(size));
    return pos + size;
}

namespace {

// The first place at or after `pos` where one of the bytes `a` or `b` stands, or `limit`.
qsizetype FindEither(QByteArrayView text, qsizetype pos, qsizetype limit, char a, char b)
{
    const char *start = text.data() + pos;
    const auto *hitA = static_cast<const char *>(std::memchr(start, a, size_t(limit - pos)));
    const qsizetype untilA = hitA ? hitA - text.data() : limit;
    // Searched only up to the first hit, so the nearer of the two is found and a far-off `b` costs
    // no extra scan.
    const auto *hitB = static_cast<const char *>(std::memchr(start, b, size_t(untilA - pos)));
    return hitB ? hitB - text.data() : untilA;
}

// Where the state in front of `pos` may change next: every item before that
// place is one byte that keeps the state. `pos` itself where that is not known.
qsizetype QuietUntil(QByteArrayView text, qsizetype pos, TXmlColourState state)
{
    const qsizetype size = text.size();
    // Compares the whole state, bit included, so places inside a subset take the default and go
    // byte by byte. For comments and CDATA the answer is where the end word begins; that word is
    // left to ColourXmlStep.
    switch (state) {
    case plText:
        return FindEither(text, pos, size, '<', '&');
    case plDoubleQuoted:
    case plSingleQuoted: {
        const char quote = state == plDoubleQuoted ? '"' : '\'';
        const auto *hit = static_cast<const char *>(std::memchr(text.data() + pos, quote, size_t(size - pos)));
        return hit ? hit - text.data() : size;
    }
    case plComment:
    case plCData: {
        const qsizetype end = text.indexOf(state == plComment ? "-->" : "]]>", pos);
        return end < 0 ? size : end;
    }
    case plTagName:
    case plAttributeName: {
        // Built once, on first use: a table lookup per byte replaces the chain of comparisons in
        // IsXmlNameChar.
        static const auto nameChars = [] {
            std::array<bool, 256> table {};
            for (int c = 0; c < 256; ++c)
                table[size_t(c)] = IsXmlNameChar(static_cast<unsigned char>(c));
            return table;
        }();
        while (pos < size && nameChars[static_cast<unsigned char>(text[pos])])
            ++pos;
        return pos;
    }
    case plInTag:
        // Only blanks are leapt over here, because almost any other byte in a tag can change the
        // state.
        while (pos < size && IsXmlBlank(static_cast<unsigned char>(text[pos])))
            ++pos;
        return pos;
    default:
        return pos;
    }
}

} // namespace

// Moves `state` from `pos` to at least `end` and adds to `points` places where the state is
// XmlTextState, so that colouring can begin there without reading what comes before. `points` must
// hold an entry already and `blockBytes` must be above 0. The returned place can lie beyond `end`,
// as a run or an item is not cut there; `state` belongs to that place, and a later call has to go
// on from it.
qsizetype ScanXmlStates(QByteArrayView text, qsizetype pos, qsizetype end, TXmlColourState &state, qsizetype blockBytes,
    std::vector<qsizetype> &points)
{
    end = qMin(end, text.size());
    while (pos < end) {
        // Looks through to the end of the text rather than to `end`, which is why the scan can
        // overshoot.
        const qsizetype quiet = QuietUntil(text, pos, state);
        if (state == XmlTextState) {
            // Every place of a run of text is in the text state: each block
            // it reaches into gets its first byte in the run.
            if (pos / blockBytes > points.back() / blockBytes)
                points.push_back(pos);
            for (qsizetype block = (pos / blockBytes + 1) * blockBytes; block < quiet; block += blockBytes)
                points.push_back(block);
        }
        if (quiet > pos) {
            pos = quiet;
            continue;
        }
        if (pos >= end)
            break;
        // The items of plain tags, taken as ColourXmlStep takes them; the rest goes to it.
        const auto c = static_cast<unsigned char>(text[pos]);
        // Covers "<" before a name and "</"; comments, CDATA, declarations, instructions and a
        // stray "<" fall through to ColourXmlStep.
        if (state == plText && c == '<' && pos + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[pos + 1]);
            if (IsXmlNameStart(next) || next == '/') {
                state = plTagName;
                pos += next == '/' ? 2 : 1;
                continue;
            }
        } else if (state == plTagName || state == plAttributeName) {
            state = plInTag; // the name has ended: the byte is read afresh in the tag
            continue;
        } else if (state == plInTag) {
            if (c == '>') {
                state = plText;
                ++pos;
                continue;
            }
            // Each of these is one byte long in ColourXmlStep too. "/>" and "<" are missing here
            // on purpose: the first is two bytes, the second is read again as text.
            if (c == '"' || c == '\'' || c == '=' || IsXmlNameStart(c)) {
                state = c == '"' ? plDoubleQuoted
                    : c == '\''  ? plSingleQuoted
                    : c == '='   ? plAfterEquals
                                 : plAttributeName;
                ++pos;
                continue;
            }
        } else if ((state == plDoubleQuoted && c == '"') || (state == plSingleQuoted && c == '\'')) {
            state = plInTag;
            ++pos;
            continue;
        }
        // No styles are wanted, only the new place and state.
        pos = ColourXmlStep(text, pos, state, nullptr);
    }
    return pos;
}

QByteArray XmlStyles(QByteArrayView text, TXmlColourState *lastLineState)
{
    // The bytes start out unset, so the colouring below has to write a style for each one.
    QByteArray styles(text.size(), Qt::Uninitialized);
    TXmlColourState state = XmlTextState;
    TXmlColourState last = XmlTextState;
    // Keeps just the state of the latest call back; where none comes, `last` stays the text state.
    ColourXml(text, 0, text.size(), state, styles.data(), [&last](qsizetype, TXmlColourState after) { last = after; });
    if (lastLineState)
        *lastLineState = last;
    return styles;
}
