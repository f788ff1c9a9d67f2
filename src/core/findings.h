#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The validator names each finding as "FILE:LINE.COLUMN: message" on standard
// error. The list shows it as "LLLL-CCCC:message" (line and column zero-padded
// to at least four digits); a line without a recognisable position stays as it
// is.
QByteArray FormatFinding(const QByteArray &line);

// Line (characters 1-4) and column (characters 6-9) of a finding line in the
// list, each read with the program's integer syntax (TextToInt). Without a
// line nothing counts; a line without a column counts alone.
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

// The marks of the validator's lines that are finding lines, in their order.
QList<TFindingMark> FindingMarks(const QList<QByteArray> &validatorLines);
