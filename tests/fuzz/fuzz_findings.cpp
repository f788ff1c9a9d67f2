// The validator's standard error: its messages read into findings, notes and
// the schema's messages, the finding lines made of them, the positions the
// list reads back, and the caret target.

#include "findings.h"
#include "fuzzcheck.h"
#include "validatoroutput.h"

#include <QString>

namespace {

const QByteArray Copy = "/proc/self/fd/7";

void CheckCaretTarget(qint32 line, qint32 column, qint32 lineCount)
{
    const TCaretTarget target = CaretTarget(line, column, lineCount);
    const qint32 lastLine = std::max(1, lineCount);
    FUZZ_CHECK(target.Line >= 1 && target.Line <= lastLine);
    FUZZ_CHECK(target.Column >= 1 && target.Column <= MaxCaretColumn);
    FUZZ_CHECK(target.Line == (line < 1 ? 1 : (line > lastLine ? lastLine : line)));
    FUZZ_CHECK(target.Column == (column < 1 ? 1 : (column > MaxCaretColumn ? MaxCaretColumn : column)));
}

// Whether `text` starts with a position written with more than four digits:
// "LLLLL-CCCC:" or "LLLL-CCCCC:".
bool LongPosition(const QString &text)
{
    auto digits = [&](qsizetype from) {
        qsizetype i = from;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i - from;
    };
    const qsizetype line = digits(0);
    if (line > 4)
        return line < text.size() && text[line] == u'-';
    if (line != 4 || text.size() <= 5 || text[4] != u'-')
        return false;
    const qsizetype column = digits(5);
    return column > 4 && 5 + column < text.size() && text[5 + column] == u':';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses how the validator ended and what it said on standard output.
    TChildStatus status;
    status.Started = true;
    status.Code = data[0] % 4;
    status.Signalled = data[0] & 0x80;
    QList<QByteArray> output;
    if (data[0] & 0x10)
        output.append(Copy + ((data[0] & 0x20) ? " - invalid" : " - valid"));
    const QByteArray bytes = FuzzBytes(data + 1, size - 1);
    QList<QByteArray> lines = bytes.split('\n');
    // Lines that start "@" name the copy, as the validator's do.
    for (QByteArray &line : lines) {
        if (line.startsWith('@'))
            line = Copy + line.mid(1);
    }

    const TCheckReport report = ReadCheckReport(status, output, lines, Copy);
    // Every line is one message's or one message's detail, in order.
    qsizetype accounted = 0;
    for (const QList<TValidatorMessage> *list : { &report.Document, &report.Schema }) {
        for (const TValidatorMessage &message : *list)
            accounted += 1 + message.Detail.size();
    }
    FUZZ_CHECK(accounted == lines.size());
    // Only the copy's own lines with a position are placed in the document.
    for (const TValidatorMessage &message : report.Document) {
        FUZZ_CHECK(message.File == Copy && message.HasPosition);
        FUZZ_CHECK(message.Line >= 0 && message.Column >= 0);
    }
    for (const TValidatorMessage &message : report.Schema)
        FUZZ_CHECK(message.File != Copy);
    // Only the validator's own word with a normal end is a verdict.
    if (report.Verdict != TVerdict::None)
        FUZZ_CHECK(!status.Signalled && !output.isEmpty());
    if (report.Verdict == TVerdict::Invalid)
        FUZZ_CHECK(status.Code == 1);
    FUZZ_CHECK(report.Errors() <= report.Document.size());
    FUZZ_CHECK(report.Verdict == TVerdict::Invalid || report.Errors() == 0);
    FUZZ_CHECK(!report.SchemaUnusable() || (report.Document.isEmpty() && status.Code == 2));

    // The finding lines read back as the positions written.
    QList<QString> shownLines;
    for (const TValidatorMessage &message : report.Document) {
        const QString shown = QString::fromUtf8(FormatFinding(message, report.IsNote(message)));
        const TFindingPosition read = ReadFindingPosition(shown);
        if (message.Line <= std::numeric_limits<qint32>::max()
            && message.Column <= std::numeric_limits<qint32>::max()) {
            FUZZ_CHECK(read.HasLine && read.Line == message.Line);
            FUZZ_CHECK(read.HasColumn && read.Column == message.Column);
        }
        shownLines.append(shown);
    }
    FUZZ_CHECK(FindingMarks(report).size() <= report.Document.size());

    // Any line of the list: line and column are characters 1-4 and 6-9 in the
    // program's integer syntax, unless the position has more digits.
    shownLines.append(QString::fromUtf8(bytes));
    shownLines.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2)));
    for (const QString &shown : std::as_const(shownLines)) {
        const TFindingPosition read = ReadFindingPosition(shown);
        if (LongPosition(shown)) {
            // A position of more than four digits is read whole, up to "-" and ":".
            for (const qint32 lineCount : { 0, 1, 8, 100000, read.Line })
                CheckCaretTarget(read.Line, read.HasColumn ? read.Column : 200, lineCount);
            continue;
        }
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
