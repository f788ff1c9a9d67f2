// One line of the validator's standard error: the finding line made of it,
// the position read back from the list, and the caret target.

#include "findings.h"
#include "fuzzcheck.h"
#include "tokens.h"

#include <QString>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first match of ":[0-9]{1,4}.[0-9]{1,4}:" by backtracking order: the
// leftmost colon, then the most digits before the separator that still let
// the rest match.
QByteArray ReferencePosition(const QByteArray &line)
{
    const QByteArray text = BeforeNul(line);
    const qsizetype n = text.size();
    for (qsizetype start = 0; start < n; ++start) {
        if (text[start] != ':')
            continue;
        qsizetype run = 0;
        while (run < 4 && start + 1 + run < n && IsDigit(text[start + 1 + run]))
            ++run;
        for (qsizetype first = run; first >= 1; --first) {
            const qsizetype separator = start + 1 + first;
            if (separator >= n)
                continue;
            qsizetype second = 0;
            while (second < 4 && separator + 1 + second < n && IsDigit(text[separator + 1 + second]))
                ++second;
            // Fewer digits would leave a digit where the colon must be.
            const qsizetype colon = separator + 1 + second;
            if (second >= 1 && colon < n && text[colon] == ':')
                return text.mid(start, colon + 1 - start);
        }
    }
    return QByteArray();
}

quint16 PositionNumber(QByteArrayView field)
{
    const std::optional<qint32> value = ReferenceTextToInt(field);
    return quint16(value ? *value : 0);
}

void CheckCaretTarget(qint32 line, qint32 column, qint32 lineCount)
{
    const TCaretTarget target = CaretTarget(line, column, lineCount);
    const qint32 lastLine = std::max(1, lineCount);
    FUZZ_CHECK(target.Line >= 1 && target.Line <= lastLine);
    FUZZ_CHECK(target.Column >= 1 && target.Column <= MaxCaretColumn);
    FUZZ_CHECK(target.Line == (line < 1 ? 1 : (line > lastLine ? lastLine : line)));
    FUZZ_CHECK(target.Column == (column < 1 ? 1 : (column > MaxCaretColumn ? MaxCaretColumn : column)));
}

// The finding line made of one validator line, and what the list reads back.
QByteArray CheckFinding(const QByteArray &line)
{
    const QByteArray finding = FormatFinding(line);

    const QByteArray match = ReferencePosition(line);
    FUZZ_CHECK(RegExFirstMatch(line, ":[0-9]{1,4}.[0-9]{1,4}:") == match);
    if (match.isEmpty()) {
        FUZZ_CHECK(finding == line);
    } else {
        // The numbers: fields of the position text split at ".", 16 bits each.
        const QByteArray position = RemoveEvery(match, ":");
        const qsizetype point = position.indexOf('.');
        const quint16 lineNumber = PositionNumber(point < 0 ? position : position.left(point));
        const quint16 columnNumber = PositionNumber(point < 0 ? QByteArray() : position.mid(point + 1));
        const QByteArray head = QByteArray::number(lineNumber).rightJustified(4, '0') + '-'
            + QByteArray::number(columnNumber).rightJustified(4, '0') + ':';
        FUZZ_CHECK(finding.startsWith(head));

        // The message is the line's rest one byte behind the first place
        // where the position text stands.
        const QByteArray message = finding.mid(head.size());
        FUZZ_CHECK(line.endsWith(message));
        const qsizetype first = line.indexOf(position);
        FUZZ_CHECK(message == line.mid(first + position.size() + 1));

        // What the list shows reads back as the numbers written, as long as
        // they fill the four places.
        const TFindingPosition read = ReadFindingPosition(QString::fromUtf8(finding));
        if (lineNumber <= 9999 && columnNumber <= 9999) {
            FUZZ_CHECK(read.HasLine && read.Line == lineNumber);
            FUZZ_CHECK(read.HasColumn && read.Column == columnNumber);
        }
    }
    return finding;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line = FuzzBytes(data, size);
    const QByteArray finding = CheckFinding(line);
    // The capture hands lines over with every NUL as a blank, so that nothing
    // behind a NUL is lost: the search then runs over the whole line.
    if (line.contains('\0'))
        CheckFinding(QByteArray(line).replace('\0', ' '));

    // Any line of the list: line and column are characters 1-4 and 6-9 in the
    // program's integer syntax, and there is no column without a line.
    for (const QString &shown : { QString::fromUtf8(finding), QString::fromUtf8(line),
             QString::fromUtf16(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2)) }) {
        const TFindingPosition read = ReadFindingPosition(shown);
        const std::optional<qint32> lineRead = ReferenceTextToInt(shown.left(4).toUtf8());
        const std::optional<qint32> columnRead = ReferenceTextToInt(shown.mid(5, 4).toUtf8());
        FUZZ_CHECK(read.HasLine == lineRead.has_value());
        FUZZ_CHECK(read.HasColumn == (lineRead && columnRead));
        if (read.HasLine)
            FUZZ_CHECK(read.Line == *lineRead);
        if (read.HasColumn)
            FUZZ_CHECK(read.Column == *columnRead);
        for (const qint32 lineCount : { 0, 1, 8, 100000, read.Line })
            CheckCaretTarget(read.Line, read.HasColumn ? read.Column : 200, lineCount);
    }
    return 0;
}
