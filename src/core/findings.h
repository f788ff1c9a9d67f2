#pragma once

#include "validatoroutput.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Line (characters 1-4) and column (characters 6-9) of a finding line in the
// list, each read with the program's integer syntax (TextToInt). Without a
// line nothing counts; a line without a column counts alone. A position of
// more than four digits is read whole: the digits up to "-" and up to ":".
struct TFindingPosition
{
    bool HasLine = false;
    bool HasColumn = false;
    qint32 Line = 0;
    qint32 Column = 0;
};

TFindingPosition ReadFindingPosition(const QString &resultLine);

// Where the caret goes for a finding: the line within the document (at least
// 1), the column from 1 up to 1025, since the caret may stand past the end of
// its line.
struct TCaretTarget
{
    qint32 Line = 1;
    qint32 Column = 1;
};

constexpr qint32 MaxCaretColumn = 1025;

TCaretTarget CaretTarget(qint32 line, qint32 column, qint32 lineCount);

// A finding as the view marks it: its line and column as the finding line
// reads them, and its message.
struct TFindingMark
{
    qint32 Line = 0;
    qint32 Column = 0;
    QString Message;
    bool operator==(const TFindingMark &) const = default;
};

// The marks of a check's findings: the document's messages that count.
QList<TFindingMark> FindingMarks(const TCheckReport &report);

// The bytes a finding's mark covers, [Start, End).
struct TByteRange
{
    qsizetype Start = 0;
    qsizetype End = 0;
    bool operator==(const TByteRange &) const = default;
};

// What the mark of a finding covers in `document` (the view's UTF-8 text),
// `at` being the byte of the validator's place and `message` its words: the
// validator names an element ("Element '{urn:x}Telefax': ...") and places it
// on the closing ">" of the start tag or the end tag it has just read. The mark covers that
// element's start tag, or, where the message names an attribute too
// ("Element 'Analyse', attribute 'Code': ..."), the attribute with its value.
// Names match by their local part, whatever prefix the document gives them.
// Where the words name no element, or the tag is not found within
// `searchLimit` bytes before the place, the mark covers the one character at
// `at` (an empty range at the document's end).
TByteRange FindingRange(
    QByteArrayView document, qsizetype at, const QString &message, qsizetype searchLimit = qsizetype(64) * 1024);
