#pragma once

#include "xmlcolouring.h"

#include <QByteArray>
#include <QByteArrayView>

#include <map>
#include <utility>
#include <vector>

// Rules for lines too long to hand to the editor component whole. The
// component measures every character of a line before it shows any of it and
// keeps six bytes per character while it does: a lab file written as one line
// of 50 MB took half a minute and 400 MB to appear. Such a line is shown
// through a window of columns around what is in view (see TXmlView).

// Lines longer than this (in bytes) are shown through a window.
constexpr qsizetype LongLineBytes = 16384;
// How many columns of a long line the view holds at a time.
constexpr qint64 WindowColumns = 8192;
// How close what is in view may come to a window's edge before the window moves.
constexpr qint64 WindowMargin = 1024;

// Characters (code points) in well-formed UTF-8 bytes: every byte that does
// not continue a character counts.
qsizetype CountCharacters(QByteArrayView bytes);
// Where the character that follows the first `characters` ones begins;
// bytes.size() when there are no more.
qsizetype SkipCharacters(QByteArrayView bytes, qsizetype characters);

// Columns of one long line: where each column begins, found without counting
// the line from its start each time.
class TLineColumns
{
public:
    TLineColumns() = default;
    explicit TLineColumns(QByteArrayView line);

    qint64 Count() const { return FCount; }
    // Byte offset of column `column` (from 0); the line's size past its end.
    qsizetype OffsetOf(QByteArrayView line, qint64 column) const;
    // Column (from 0) of the character that begins at or contains byte `offset`.
    qint64 ColumnOf(QByteArrayView line, qsizetype offset) const;

private:
    static constexpr qsizetype BlockBytes = 65536;
    std::vector<qint64> FBlockColumns; // columns before each block
    qint64 FCount = 0;
};

// Where on the view's horizontal axis a column of a long line begins. Up to
// a line's first half million columns this is the column times the width of a
// character, as the component lays text out. Further right the axis is
// squeezed into the room of 700,000 characters: the component's single-
// precision layout still resolves a fraction of a pixel there, and the caret,
// moved up or down onto a short line, gets fewer columns of virtual space
// than the 800,000 the component allows (it stops the program beyond). Text
// there is still drawn at its own width; only the place of the window moves.
class TColumnScale
{
public:
    TColumnScale() = default;
    TColumnScale(double characterWidth, qint64 longestColumns);

    double X(qint64 column) const;
    // The column whose place is at or left of `x`.
    qint64 Column(double x) const;
    double CharacterWidth() const { return FWidth; }

    static constexpr qint64 TrueColumns = 524288;
    static constexpr qint64 AxisColumns = 700000;

private:
    double FWidth = 8;
    double FSqueeze = 1; // width of a column beyond TrueColumns, in characters
};

// The columns [First, End) of long lines the view holds.
struct TColumnWindow
{
    qint64 First = 0;
    qint64 End = 0;
    bool operator==(const TColumnWindow &) const = default;
};

// The window for columns [firstVisible, endVisible) in view: those columns
// in its middle, never past column 0 on the left.
TColumnWindow WindowAround(qint64 firstVisible, qint64 endVisible);
// Whether `window` still holds what is in view with a margin on each side; no
// margin is needed at column 0 or past the end of the longest line.
bool WindowHolds(const TColumnWindow &window, qint64 firstVisible, qint64 endVisible, qint64 longestColumns);

// The view's horizontal scroll offset (in pixels) that shows a caret at `x`
// with what stands around it, the text lying between `left` and `right` and
// scrolled by `offset`: scrolling only as far as the caret needs leaves it at
// the edge, with what it points at out of sight. A caret within a sixth of
// the text's width (at least three characters of `blank` pixels) of an edge
// is brought to a third of the width from it; the offset never goes below 0.
long CaretContextOffset(long x, long left, long right, long offset, long blank);

// Places in an XML text where the view's XML colouring (xmlcolouring.h) can
// start afresh and colour everything after it exactly as when it colours the
// text from its beginning: plain text between the markup, outside any tag,
// comment, CDATA section, processing instruction or document type
// declaration. Places are found lazily and kept, at most one per 4 KiB.
class TXmlRestartPoints
{
public:
    TXmlRestartPoints() = default;
    explicit TXmlRestartPoints(QByteArray text);

    // The last place at or before `pos`; 0 (the text's start) always counts.
    qsizetype Before(qsizetype pos);
    // The first place kept after `pos`, or the end of the text.
    qsizetype After(qsizetype pos);
    // The colouring's state in front of `pos`, as over the whole text; `pos`
    // is where an item starts, such as the start of a line or the text's end.
    TXmlColourState StateAt(qsizetype pos);
    // How far the text has been read: up to here the places are known.
    qsizetype Scanned() const { return FScanned; }
    // Every place in `text`, for tests: the colouring must go on alike from each.
    static std::vector<qsizetype> All(QByteArrayView text);

private:
    void ScanTo(qsizetype pos);

    static constexpr qsizetype BlockBytes = 4096;
    QByteArray FText;
    std::vector<qsizetype> FPoints { 0 };
    qsizetype FScanned = 0; // the colouring's state is known up to here
    int FState = 0;
};

// Disjoint ranges [from, to) of byte offsets, such as the parts of a text
// passed over by its colouring.
class TByteRanges
{
public:
    // Adds [from, to); ranges that touch or overlap merge.
    void Add(qsizetype from, qsizetype to);
    // Takes [from, to) out of every range.
    void Remove(qsizetype from, qsizetype to);
    // The parts of the ranges within [from, to), in order.
    std::vector<std::pair<qsizetype, qsizetype>> Within(qsizetype from, qsizetype to) const;
    bool Contains(qsizetype pos) const;
    bool IsEmpty() const { return FRanges.empty(); }
    void Clear() { FRanges.clear(); }

private:
    std::map<qsizetype, qsizetype> FRanges; // from -> to
};
