#include "longlines.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- Characters

namespace {

// How many of the eight bytes of `word` continue a character (top bits 10),
// summed byte by byte without a population count instruction.
inline int Continuations(quint64 word)
{
    const quint64 marks = (word & ~(word << 1) & 0x8080808080808080ULL) >> 7;
    return int((marks * 0x0101010101010101ULL) >> 56);
}

} // namespace

qsizetype CountCharacters(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype continuations = 0;
    qsizetype i = 0;
    // Eight bytes at a time: a continuation byte has its top bits 10.
    for (; i + 8 <= size; i += 8) {
        continuations += Continuations(qFromLittleEndian<quint64>(p + i));
    }
    for (; i < size; ++i)
        continuations += (p[i] & 0xC0) == 0x80;
    return size - continuations;
}

qsizetype SkipCharacters(QByteArrayView bytes, qsizetype characters)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    if (characters <= 0)
        return 0;
    qsizetype i = 0;
    qsizetype left = characters;
    // Whole words while they surely hold fewer characters than are left.
    while (left > 8 && i + 8 <= size) {
        left -= 8 - Continuations(qFromLittleEndian<quint64>(p + i));
        i += 8;
    }
    // Character by character: i now stands on the start of a character, or
    // on a continuation byte if the words ended inside one.
    while (i < size && (p[i] & 0xC0) == 0x80)
        ++i;
    while (i < size && left > 0) {
        ++i;
        while (i < size && (p[i] & 0xC0) == 0x80)
            ++i;
        --left;
    }
    return i;
}

// ---- Columns of a long line

TLineColumns::TLineColumns(QByteArrayView line)
{
    FBlockColumns.reserve(size_t(line.size() / BlockBytes + 1));
    qint64 columns = 0;
    for (qsizetype start = 0; start < line.size(); start += BlockBytes) {
        FBlockColumns.push_back(columns);
        columns += CountCharacters(line.sliced(start, qMin(BlockBytes, line.size() - start)));
    }
    FCount = columns;
}

qsizetype TLineColumns::OffsetOf(QByteArrayView line, qint64 column) const
{
    if (column <= 0)
        return 0;
    if (column >= FCount)
        return line.size();
    // The last block that begins at or before the column; a block may begin
    // inside a character, whose first bytes then belong to the block before.
    const auto found = std::upper_bound(FBlockColumns.cbegin(), FBlockColumns.cend(), column);
    qsizetype block = qsizetype(found - FBlockColumns.cbegin()) - 1;
    qsizetype start = block * BlockBytes;
    while (block > 0 && start < line.size() && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) {
        --block; // the column's character may begin in the block before
        start = block * BlockBytes;
    }
    return start + SkipCharacters(line.sliced(start), column - FBlockColumns[size_t(block)]);
}

qint64 TLineColumns::ColumnOf(QByteArrayView line, qsizetype offset) const
{
    offset = qBound<qsizetype>(0, offset, line.size());
    if (offset == line.size())
        return FCount;
    while (offset > 0 && (static_cast<unsigned char>(line[offset]) & 0xC0) == 0x80)
        --offset;
    const qsizetype block = offset / BlockBytes;
    const qsizetype start = block * BlockBytes;
    return FBlockColumns[size_t(block)] + CountCharacters(line.sliced(start, offset - start));
}

// ---- The horizontal axis

TColumnScale::TColumnScale(double characterWidth, qint64 longestColumns)
    : FWidth(characterWidth > 0 ? characterWidth : 8)
{
    // The window's own columns beyond the last place need room as well.
    const double room = double(AxisColumns - TrueColumns - WindowColumns);
    const double beyond = double(longestColumns - TrueColumns);
    FSqueeze = beyond > room ? room / beyond : 1.0;
}

double TColumnScale::X(qint64 column) const
{
    if (column <= TrueColumns)
        return double(qMax<qint64>(column, 0)) * FWidth;
    return (double(TrueColumns) + double(column - TrueColumns) * FSqueeze) * FWidth;
}

qint64 TColumnScale::Column(double x) const
{
    const double columns = qMax(0.0, x / FWidth);
    if (columns <= double(TrueColumns))
        return qint64(std::floor(columns));
    return TrueColumns + qint64(std::floor((columns - double(TrueColumns)) / FSqueeze));
}

// ---- Windows

TColumnWindow WindowAround(qint64 firstVisible, qint64 endVisible)
{
    const qint64 visible = qMax<qint64>(0, endVisible - firstVisible);
    const qint64 spare = qMax<qint64>(4 * WindowMargin, WindowColumns - visible);
    const qint64 first = qMax<qint64>(0, firstVisible - spare / 2);
    return { first, first + visible + spare };
}

bool WindowHolds(const TColumnWindow &window, qint64 firstVisible, qint64 endVisible, qint64 longestColumns)
{
    const bool left = window.First == 0 || firstVisible >= window.First + WindowMargin;
    const bool right = window.End >= longestColumns || endVisible + WindowMargin <= window.End;
    return left && right;
}

// ---- Restart points of the XML colouring

namespace {

// The states of the editor component's XML colouring that occur outside
// script languages, and the sets of characters it uses to tell them apart.
enum TState {
    stDefault,
    stEntity,
    stTagUnknown,
    stAttribute,
    stOther,
    stValue,
    stDoubleString,
    stSingleString,
    stComment,
    stCData
};
enum TLanguage { lnNone, lnXml, lnSgml };

inline bool IsAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool IsWordChar(unsigned char c) // alphanumeric, ".-_:!#" and every byte beyond ASCII
{
    return c >= 0x80 || IsAlnum(c) || c == '.' || c == '-' || c == '_' || c == ':' || c == '!' || c == '#';
}

inline bool IsTagChar(unsigned char c)
{
    return IsWordChar(c) || c == '[';
}

inline bool IsAttributeChar(unsigned char c)
{
    return IsWordChar(c) || c == '/';
}

inline bool IsEntityChar(unsigned char c)
{
    return c == '#' || IsAlnum(c) || c == '.' || c == '-' || c == '_' || c == ':';
}

inline unsigned char Lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// One pass of the colouring's rules over the text, position by position. The
// names of the colouring's own variables are kept: ch is the character it
// works on, chPrev and chPrev2 the ones it worked on before (which after a
// jump are not always the characters in front).
struct TScan : TXmlRestartPoints::TScanState
{
    const unsigned char *Text;
    qsizetype Size;

    TScan(QByteArrayView text, const TXmlRestartPoints::TScanState &state)
        : TXmlRestartPoints::TScanState(state)
        , Text(reinterpret_cast<const unsigned char *>(text.data()))
        , Size(text.size())
    {
    }

    unsigned char At(qsizetype pos) const { return pos < Size ? Text[pos] : 0; }

    // Whether the colouring, started afresh at I, goes on as it does here.
    bool AtRestartPoint() const
    {
        return !Stopped && State == stDefault && !InProcessing && Language != lnSgml && Ch != '<' && I < Size
            && (Text[I] & 0xC0) != 0x80;
    }

    // Whether the five characters after "<?" leave the instruction in XML
    // rather than switching to a script language.
    bool XmlInstruction(qsizetype start) const
    {
        char s[6] = {};
        for (int k = 0; k < 5; ++k) {
            s[k] = char(Lower(At(start + k)));
            if (!s[k])
                break;
        }
        for (const char *script : { "src", "vbs", "pyth", "javas", "jscr", "php" }) {
            if (std::strstr(s, script))
                return false;
        }
        return true;
    }

    void Step();
    // Past a run of characters that change nothing in the state the scan is
    // in (inside a name, a value, a comment, ...), up to `end`.
    void SkipRun(qsizetype end);
    // Past plain text that begins at I (a restart point), up to the
    // character in front of the next markup or entity before `end`; calls
    // `point` for the first character boundary in each block it enters.
    template <typename F> void SkipText(qsizetype end, qsizetype block, F point);
};

void TScan::Step()
{
    const qsizetype i = I;
    const unsigned char chPrev2 = ChPrev;
    ChPrev = Ch;
    Ch = Text[i];
    const unsigned char ch = Ch;
    const unsigned char chPrev = ChPrev;
    const unsigned char chNext = At(i + 1);
    I = i + 1;

    // Processing instructions begin anywhere, inside tags and their values too.
    if (ch == '<' && chNext == '?') {
        if (!XmlInstruction(i + 2)) {
            Stopped = true;
            return;
        }
        BeforeLanguage = Language;
        Language = lnXml;
        if (State == stComment)
            return;
        BeforePreProc = State;
        State = stTagUnknown;
        InProcessing = true;
        TagStart = i + 2;
        I = i + 2;
        Ch = '?';
        return;
    }
    if (ch == '<' && chNext == '%') { // a script block of its own
        Stopped = true;
        return;
    }
    if ((Language == lnNone || Language == lnXml) && chPrev == '<' && ch == '!' && State != stCData
        && State != stComment) {
        BeforePreProc = State;
        if (chNext == '-' && At(i + 2) == '-') {
            State = stComment;
            I = i + 3; // the dashes belong to the opening; ch stays '!'
            return;
        }
        if (i + 8 <= Size && std::memcmp(Text + i + 1, "[CDATA[", 7) == 0) {
            State = stCData;
            return;
        }
        // A document type or other declaration: it ends at the next '>'
        // unless a comment, a block in brackets or a script begins before.
        if (InProcessing) {
            Stopped = true;
            return;
        }
        qsizetype end = i + 1;
        unsigned char before = ch;
        while (end < Size && Text[end] != '>') {
            const unsigned char c = Text[end];
            if ((c == '-' && before == '-') || c == '[' || (c == '<' && (At(end + 1) == '?' || At(end + 1) == '%'))) {
                Stopped = true;
                return;
            }
            before = c;
            ++end;
        }
        if (end >= Size) {
            Stopped = true;
            return;
        }
        ChPrev = Text[end - 1];
        Ch = '>';
        I = end + 1;
        State = BeforePreProc;
        Language = BeforeLanguage;
        InProcessing = false;
        return;
    }
    if (InProcessing && Language != lnNone && (ch == '%' || ch == '?') && chNext == '>') {
        I = i + 2; // ch stays '?'
        State = BeforePreProc;
        InProcessing = false;
        Language = BeforeLanguage;
        return;
    }

    switch (State) {
    case stDefault:
        if (ch == '<') {
            TagClosing = chNext == '/';
            TagStart = i + 1;
            if (chNext != '!')
                State = stTagUnknown;
        } else if (ch == '&') {
            State = stEntity;
        }
        break;
    case stEntity:
        if (!IsEntityChar(ch))
            State = stDefault;
        break;
    case stTagUnknown:
        if (!IsTagChar(ch) && !(ch == '/' && chPrev == '<')) {
            // The element's name decides: "script" opens a script, a name
            // beginning with '!' a declaration.
            char name[8];
            int length = 0;
            for (qsizetype k = TagStart; k < i && length < 8; ++k) {
                if (Text[k] != '<' && Text[k] != '/')
                    name[length++] = char(Lower(Text[k]));
            }
            const bool script = length == 6 && std::memcmp(name, "script", 6) == 0;
            if ((length > 0 && name[0] == '!') || (script && !TagClosing)) {
                Stopped = true;
                return;
            }
            if (ch == '>') {
                State = stDefault;
            } else if (ch == '/' && chNext == '>') {
                I = i + 2;
                Ch = chNext;
                State = stDefault;
            } else {
                State = stOther;
            }
        }
        break;
    case stAttribute:
        if (!IsAttributeChar(ch))
            State = ch == '>' ? stDefault : ch == '=' ? stValue : stOther;
        break;
    case stOther:
        if (ch == '>') {
            State = stDefault;
        } else if (ch == '"') {
            State = stDoubleString;
        } else if (ch == '\'') {
            State = stSingleString;
        } else if (ch == '=') {
            State = stValue;
        } else if ((ch == '/' || ch == '?') && chNext == '>') {
            I = i + 2;
            Ch = chNext;
            State = stDefault;
        } else if (IsWordChar(ch)) {
            State = stAttribute;
        }
        break;
    case stValue:
        if (!IsWordChar(ch)) {
            if (ch == '"' && chPrev == '=')
                State = stDoubleString;
            else if (ch == '\'' && chPrev == '=')
                State = stSingleString;
            else
                State = ch == '>' ? stDefault : stOther;
        }
        break;
    case stDoubleString:
        if (ch == '"')
            State = stOther;
        break;
    case stSingleString:
        if (ch == '\'')
            State = stOther;
        break;
    case stComment:
        if (chPrev2 == '-' && chPrev == '-' && ch == '>')
            State = stDefault;
        break;
    case stCData:
        if (chPrev2 == ']' && chPrev == ']' && ch == '>')
            State = stDefault;
        break;
    }
}

template <typename F> void TScan::SkipText(qsizetype end, qsizetype block, F point)
{
    const void *lt = std::memchr(Text + I, '<', size_t(end - I));
    const qsizetype ltAt = lt ? static_cast<const unsigned char *>(lt) - Text : end;
    const void *amp = std::memchr(Text + I, '&', size_t(ltAt - I));
    const qsizetype stop = amp ? static_cast<const unsigned char *>(amp) - Text : ltAt;
    if (stop - I <= 2)
        return;
    for (qsizetype b = I / block + 1; b * block < stop - 1; ++b) {
        qsizetype p = b * block;
        while (p < stop - 1 && (Text[p] & 0xC0) == 0x80)
            ++p;
        if (p < stop - 1)
            point(p);
    }
    // Leave the last character to Step, with ch and chPrev as the rules leave them.
    I = stop - 1;
    Ch = Text[stop - 2];
    ChPrev = stop >= 3 ? Text[stop - 3] : ' ';
}

void TScan::SkipRun(qsizetype end)
{
    // Right after '<' the next character may open a declaration, and inside
    // a processing instruction "?>" may end it anywhere: no skipping there.
    if (Ch == '<' || InProcessing || Stopped)
        return;
    qsizetype i = I;
    switch (State) {
    case stDoubleString:
        while (i < end && Text[i] != '"' && Text[i] != '<')
            ++i;
        break;
    case stSingleString:
        while (i < end && Text[i] != '\'' && Text[i] != '<')
            ++i;
        break;
    case stComment:
    case stCData:
        while (i < end && Text[i] != '>' && Text[i] != '<')
            ++i;
        break;
    case stTagUnknown:
    case stAttribute:
    case stValue:
        while (i < end && IsWordChar(Text[i]))
            ++i;
        break;
    case stEntity:
        while (i < end && IsEntityChar(Text[i]))
            ++i;
        break;
    case stOther:
        while (i < end && Text[i] <= ' ')
            ++i;
        break;
    default:
        break;
    }
    if (i - I >= 2) {
        ChPrev = Text[i - 2];
        Ch = Text[i - 1];
        I = i;
    }
}

} // namespace

TXmlRestartPoints::TXmlRestartPoints(QByteArray text)
    : FText(std::move(text))
{
}

void TXmlRestartPoints::ScanTo(qsizetype pos)
{
    pos = qMin(pos, FText.size());
    if (FScan.Stopped || FScan.I >= pos)
        return;
    TScan scan(FText, FScan);
    const auto keep = [this](qsizetype point) {
        if (point / BlockBytes > FPoints.back() / BlockBytes)
            FPoints.push_back(point);
    };
    while (scan.I < pos && !scan.Stopped) {
        if (scan.AtRestartPoint()) {
            keep(scan.I);
            scan.SkipText(pos, BlockBytes, keep);
        } else {
            scan.SkipRun(pos);
        }
        if (scan.I < pos)
            scan.Step();
    }
    FScan = scan;
}

qsizetype TXmlRestartPoints::Before(qsizetype pos)
{
    ScanTo(pos + 1);
    const auto found = std::upper_bound(FPoints.cbegin(), FPoints.cend(), pos);
    return found == FPoints.cbegin() ? 0 : *(found - 1);
}

qsizetype TXmlRestartPoints::After(qsizetype pos)
{
    // Two blocks further hold the next place unless markup fills them.
    for (qsizetype ahead = 2 * BlockBytes;; ahead *= 2) {
        ScanTo(pos + ahead);
        const auto found = std::upper_bound(FPoints.cbegin(), FPoints.cend(), pos);
        if (found != FPoints.cend())
            return *found;
        if (FScan.Stopped || FScan.I >= FText.size())
            return FText.size();
    }
}

std::vector<qsizetype> TXmlRestartPoints::All(QByteArrayView text, bool quick)
{
    std::vector<qsizetype> points;
    TScan scan(text, TScanState());
    const auto keep = [&points](qsizetype point) { points.push_back(point); };
    while (scan.I < scan.Size && !scan.Stopped) {
        if (scan.AtRestartPoint()) {
            points.push_back(scan.I);
            if (quick)
                scan.SkipText(scan.Size, 64, keep);
        } else if (quick) {
            scan.SkipRun(scan.Size);
        }
        if (scan.I < scan.Size)
            scan.Step();
    }
    return points;
}
