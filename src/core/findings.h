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
