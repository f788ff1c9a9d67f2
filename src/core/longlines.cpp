#include "longlines.h"

#include "xmlcolouring.h"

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

long CaretContextOffset(long x, long left, long right, long offset, long blank)
{
    const long width = right - left;
    if (width <= 0)
        return offset;
    const long zone = qMax(3 * blank, width / 6);
    if (x > right - zone)
        return offset + x - (left + 2 * width / 3);
    if (x < left + zone && offset > 0)
        return qMax(0L, offset + x - (left + width / 3));
    return offset;
}

// ---- Restart points of the XML colouring

TXmlRestartPoints::TXmlRestartPoints(QByteArray text)
    : FText(std::move(text))
{
}

void TXmlRestartPoints::ScanTo(qsizetype pos)
{
    if (pos <= FScanned)
        return;
    FScanned = ScanXmlStates(FText, FScanned, pos, FState, BlockBytes, FPoints);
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
        if (FScanned >= FText.size())
            return FText.size();
    }
}

TXmlColourState TXmlRestartPoints::StateAt(qsizetype pos)
{
    pos = qBound<qsizetype>(0, pos, FText.size());
    TXmlColourState state = XmlTextState;
    // From the place before it, keeping no further places.
    std::vector<qsizetype> none { 0 };
    ScanXmlStates(FText, Before(pos), pos, state, FText.size() + 1, none);
    return state;
}

std::vector<qsizetype> TXmlRestartPoints::All(QByteArrayView text)
{
    std::vector<qsizetype> points;
    TXmlColourState state = XmlTextState;
    qsizetype at = 0;
    while (at < text.size()) {
        if (state == XmlTextState)
            points.push_back(at);
        at = ColourXmlStep(text, at, state, nullptr);
    }
    return points;
}

// ---- Ranges of bytes

void TByteRanges::Add(qsizetype from, qsizetype to)
{
    if (from >= to)
        return;
    // The ranges that touch [from, to) go into it.
    auto it = FRanges.upper_bound(from);
    if (it != FRanges.begin() && std::prev(it)->second >= from)
        --it;
    while (it != FRanges.end() && it->first <= to) {
        from = qMin(from, it->first);
        to = qMax(to, it->second);
        it = FRanges.erase(it);
    }
    FRanges.emplace(from, to);
}

void TByteRanges::Remove(qsizetype from, qsizetype to)
{
    if (from >= to)
        return;
    auto it = FRanges.upper_bound(from);
    if (it != FRanges.begin() && std::prev(it)->second > from)
        --it;
    while (it != FRanges.end() && it->first < to) {
        const qsizetype start = it->first;
        const qsizetype end = it->second;
        it = FRanges.erase(it);
        if (start < from)
            FRanges.emplace(start, from);
        if (end > to) {
            FRanges.emplace(to, end);
            break;
        }
    }
}

std::vector<std::pair<qsizetype, qsizetype>> TByteRanges::Within(qsizetype from, qsizetype to) const
{
    std::vector<std::pair<qsizetype, qsizetype>> parts;
    auto it = FRanges.upper_bound(from);
    if (it != FRanges.begin() && std::prev(it)->second > from)
        --it;
    for (; it != FRanges.end() && it->first < to; ++it) {
        const qsizetype start = qMax(from, it->first);
        const qsizetype end = qMin(to, it->second);
        if (start < end)
            parts.emplace_back(start, end);
    }
    return parts;
}

bool TByteRanges::Contains(qsizetype pos) const
{
    const auto it = FRanges.upper_bound(pos);
    return it != FRanges.begin() && std::prev(it)->second > pos;
}
