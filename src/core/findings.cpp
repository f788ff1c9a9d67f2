#include "findings.h"
#include "displaytext.h"
#include "integers.h"
#include "tokens.h"

#include <algorithm>

namespace {

// A number as the list shows it: the position fields wrap at 16 bits.
quint16 PositionNumber(const QByteArray &field)
{
    qint32 value = 0;
    if (!TextToInt(field, value))
        return 0;
    return quint16(value);
}

} // namespace

QByteArray FormatFinding(const QByteArray &line)
{
    // The "." stands for any character: only line and column in the position's
    // usual range are recognised, and a drive letter's colon starts no match.
    const QByteArray match = RegExFirstMatch(line, ":[0-9]{1,4}.[0-9]{1,4}:");
    if (match.isEmpty())
        return line;
    const QByteArray position = ReplaceAll(match, ":", QByteArray());

    // The message follows the first place the position text stands in the
    // line, one character (the closing colon) later. Where the "." matched a
    // colon the text stands nowhere and counting starts before the line.
    const qsizetype first = line.indexOf(position);
    const QByteArray message = line.mid(first + position.size() + 1);

    const quint16 lineNumber = PositionNumber(GetToken(position, '.', 1));
    const quint16 columnNumber = PositionNumber(GetToken(position, '.', 2));

    QByteArray result = QByteArray::number(lineNumber).rightJustified(4, '0');
    result += '-';
    result += QByteArray::number(columnNumber).rightJustified(4, '0');
    result += ':';
    result += message;
    return result;
}

TFindingPosition ReadFindingPosition(const QString &resultLine)
{
    TFindingPosition position;
    // Any character outside ASCII turns into bytes that are no digits.
    qint32 line = 0;
    if (!TextToInt(QStringView(resultLine).left(4).toUtf8(), line))
        return position;
    position.HasLine = true;
    position.Line = line;
    qint32 column = 0;
    if (TextToInt(QStringView(resultLine).mid(5, 4).toUtf8(), column)) {
        position.HasColumn = true;
        position.Column = column;
    }
    return position;
}

TCaretTarget CaretTarget(qint32 line, qint32 column, qint32 lineCount)
{
    TCaretTarget target;
    target.Line = std::clamp(line, 1, std::max(1, lineCount));
    target.Column = std::clamp(column, 1, MaxCaretColumn);
    return target;
}

QList<TFindingMark> FindingMarks(const QList<QByteArray> &validatorLines)
{
    QList<TFindingMark> marks;
    for (const QByteArray &line : validatorLines) {
        const QByteArray finding = FormatFinding(line);
        if (finding == line)
            continue; // no position: listed as it came, nothing to mark
        const TFindingPosition position = ReadFindingPosition(QString::fromLatin1(finding.left(9)));
        if (!position.HasLine || !position.HasColumn)
            continue;
        const qsizetype colon = finding.indexOf(':');
        marks.append({ position.Line, position.Column, DecodeOutsideText(finding.mid(colon + 1)).trimmed() });
    }
    return marks;
}
