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
    TFindingPosition position;
    // Positions beyond 9999 take more digits: read up to "-" and ":".
    const qsizetype lineDigits = DigitsAt(resultLine, 0);
    if (lineDigits > 4 && lineDigits < resultLine.size() && resultLine.at(lineDigits) == u'-') {
        const qsizetype columnDigits = DigitsAt(resultLine, lineDigits + 1);
        bool ok = false;
        const qint64 line = QStringView(resultLine).left(lineDigits).toLongLong(&ok);
        if (!ok)
            return position;
        position.HasLine = true;
        position.Line = qint32(std::min<qint64>(line, std::numeric_limits<qint32>::max()));
        const qsizetype colon = lineDigits + 1 + columnDigits;
        if (columnDigits >= 4 && colon < resultLine.size() && resultLine.at(colon) == u':') {
            const qint64 column = QStringView(resultLine).mid(lineDigits + 1, columnDigits).toLongLong(&ok);
            if (ok) {
                position.HasColumn = true;
                position.Column = qint32(std::min<qint64>(column, std::numeric_limits<qint32>::max()));
            }
        }
        return position;
    }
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

QList<TFindingMark> FindingMarks(const TCheckReport &report)
{
    QList<TFindingMark> marks;
    for (const TValidatorMessage &message : report.Document) {
        if (report.IsNote(message) || !message.HasPosition)
            continue;
        const auto clamp = [](qint64 value) { return qint32(std::clamp<qint64>(value, 0, 0x7fffffff)); };
        marks.append({ clamp(message.Line), clamp(message.Column), DecodeOutsideText(message.Text).trimmed() });
    }
    return marks;
}
