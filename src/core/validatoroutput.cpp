/*
 * Turns the status, output lines and error lines of a validator run into a report, and the
 * report's messages into text to show. ReadCheckReport takes the verdict from ReadVerdict, then
 * sorts the error lines in one pass into messages of the document and of the schema, hanging
 * follow-on lines on the message before them. The formatting functions work on those finished
 * messages; MessageText, which they share, leaves out a quoted source line and its caret.
 */
#include "validatoroutput.h"

#include "displaytext.h"

#include <QRegularExpression>

#include <cstdio>

namespace {

// Reads "LINE.COLUMN: " at `at` of `line`; the index after it, or -1.
qsizetype ReadPosition(QByteArrayView line, qsizetype at, qint64 &lineNumber, qint64 &column)
{
    auto number = [&](qsizetype &i, qint64 &value) {
        const qsizetype start = i;
        value = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
            // Further digits are read past but no longer counted, so a long run of them cannot
            // overflow: the value stays below 10 * 2^40.
            if (value < (qint64(1) << 40))
                value = value * 10 + (line[i] - '0');
            ++i;
        }
        return i > start;
    };
    qsizetype i = at;
    if (!number(i, lineNumber) || i >= line.size() || line[i] != '.')
        return -1;
    ++i;
    if (!number(i, column) || i + 1 >= line.size() || line[i] != ':' || line[i + 1] != ' ')
        return -1;
    // "7.12: x" read from 0 gives 6, the index of "x". On -1 the two numbers may already hold what
    // was read so far, so only the returned index tells whether they count.
    return i + 2;
}

// A message of another file: "NAME:LINE.COLUMN: text" with the first colon
// that such a position follows.
bool ReadOtherFileMessage(const QByteArray &line, TValidatorMessage &message)
{
    for (qsizetype colon = line.indexOf(':'); colon > 0; colon = line.indexOf(':', colon + 1)) {
        qint64 lineNumber = 0;
        qint64 column = 0;
        const qsizetype text = ReadPosition(line, colon + 1, lineNumber, column);
        if (text < 0)
            continue;
        message.File = line.left(colon);
        message.HasPosition = true;
        message.Line = lineNumber;
        message.Column = column;
        message.Text = line.mid(text);
        return true;
    }
    return false;
}

struct TWarningShape
{
    const char *Start;
    const char *Contains; // may be empty
};

// The messages that libxml2's parser and schema compiler send only as
// warnings, by the start of their text (and a part they always hold).
constexpr TWarningShape WarningShapes[] = {
    { "xmlns: URI ", " is not absolute" },
    { "xmlns:", ": URI " },
    { "xmlns: ", " not a valid URI" },
    { "Unsupported version '", "" },
    { "xmlParsePITarget: invalid name prefix 'xml'", "" },
    { "Malformed value for xml:lang", "" },
    { "Invalid value \"", "for xml:space" },
    { "Document labelled UTF-16 but has UTF-8 content", "" },
    { "Entity(", ") already defined in the internal subset" },
    { "Skipping import of schema located at", "" },
    { "Skipping attribute use prohibition", "" },
};

// The name of a file without its folder; on this platform only "/" parts them.
QString BaseName(const QString &path)
{
    // Without a "/" lastIndexOf gives -1, and the whole path is the name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

// The caret must be the very last byte, with only blanks and tabs before it: "  ^" and a lone "^"
// pass, "a ^" and "^ " do not.
bool IsCaretLine(QByteArrayView line)
{
    if (line.isEmpty() || line.back() != '^')
        return false;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (line[i] != ' ' && line[i] != '\t')
            return false;
    }
    return true;
}

// Exactly two lines count, the source line and the caret under it. With a third line the details
// are no longer taken for a mere quote, and MessageText shows them all.
bool QuotesSource(const TValidatorMessage &message)
{
    return message.Detail.size() == 2 && IsCaretLine(message.Detail.last());
}

bool IsWarningText(QByteArrayView text)
{
    for (const TWarningShape &shape : WarningShapes) {
        if (!text.startsWith(shape.Start))
            continue;
        // Several entries share a beginning ("xmlns:" opens three of them), so a missing part
        // rules out only this entry and the loop goes on.
        if (*shape.Contains == '\0' || QByteArrayView(text).indexOf(shape.Contains) >= 0)
            return true;
    }
    return false;
}

// A verdict needs a run that ended by itself with code 0 or 1, and an output line made of the
// copy's path and exactly " - valid" or " - invalid". The first such line decides; other lines are
// passed over.
TVerdict ReadVerdict(const TChildStatus &status, const QList<QByteArray> &outputLines, const QByteArray &copyPath)
{
    if (!status.Started || status.Signalled || status.Cancelled || status.Limited || status.OutOfMemory
        || status.TimedOut)
        return TVerdict::None;
    if (status.Code != 0 && status.Code != 1)
        return TVerdict::None;
    for (const QByteArray &line : outputLines) {
        if (!line.startsWith(copyPath) || line.size() <= copyPath.size())
            continue;
        const QByteArrayView rest = QByteArrayView(line).sliced(copyPath.size());
        if (rest == " - valid")
            return TVerdict::Valid;
        // With code 0 this line and the exit code contradict each other, which gives no verdict.
        if (rest == " - invalid")
            return status.Code == 1 ? TVerdict::Invalid : TVerdict::None;
    }
    return TVerdict::None;
}

// Messages about the document count only under the verdict Invalid; with any other verdict the
// answer is 0, however many there are.
qsizetype TCheckReport::Errors() const
{
    if (Verdict != TVerdict::Invalid)
        return 0;
    qsizetype count = 0;
    for (const TValidatorMessage &message : Document) {
        if (Counts(message))
            ++count;
    }
    return count;
}

TCheckReport ReadCheckReport(const TChildStatus &status, const QList<QByteArray> &outputLines,
    QList<QByteArray> errorLines, const QByteArray &copyPath)
{
    TCheckReport report;
    // No error line starts more than one message, so this list does not have to grow inside the
    // loop.
    report.Document.reserve(errorLines.size());
    report.Verdict = ReadVerdict(status, outputLines, copyPath);
    const QByteArray documentPrefix = copyPath + ':';
    // Which list the last message went to; the lines after it that start no
    // message of their own belong to it.
    TValidatorMessage *current = nullptr;
    // Set by the first message with a position in the copy and not taken back: from then on no
    // line can start a schema message.
    bool inDocument = false;
    for (qsizetype i = 0; i < errorLines.size(); ++i) {
        QByteArray &line = errorLines[i];
        // The source line a parser message quotes is followed by its caret
        // line: it is that message's, whatever it holds.
        if (inDocument && current->Detail.isEmpty() && i + 1 < errorLines.size() && IsCaretLine(errorLines.at(i + 1))) {
            // Detail now holds just the pair that QuotesSource looks for. Both lines are used up,
            // and the extra step of `i` keeps the caret line from being read again.
            current->Detail.append(std::move(line));
            current->Detail.append(std::move(errorLines[i + 1]));
            ++i;
            continue;
        }
        TValidatorMessage message;
        // An empty path would leave a lone ":" as the prefix, and a line such as ":3.1: x" would
        // pass for the document's.
        if (!copyPath.isEmpty() && line.startsWith(documentPrefix)) {
            const qsizetype text = ReadPosition(line, documentPrefix.size(), message.Line, message.Column);
            if (text >= 0) {
                message.File = copyPath;
                message.HasPosition = true;
                // The line's own buffer: dropping its start moves no byte.
                message.Text = std::move(line);
                message.Text.remove(0, text);
                message.Warning = IsWarningText(message.Text);
                report.Document.append(std::move(message));
                current = &report.Document.last();
                inDocument = true;
                continue;
            }
        }
        // Once the document has spoken, every further line is its message's
        // own: the source line it quotes may hold anything.
        if (inDocument) {
            current->Detail.append(std::move(line));
            continue;
        }
        // The schema's messages: a quoted source line with its caret line, a
        // caret line alone, or a message of its own.
        if (current && i + 1 < errorLines.size() && IsCaretLine(errorLines.at(i + 1))) {
            // Unlike in the document's part, several such pairs can join one message; from the
            // second on, QuotesSource no longer holds for it.
            current->Detail.append(line);
            current->Detail.append(errorLines.at(i + 1));
            ++i;
            continue;
        }
        if (current && IsCaretLine(line)) {
            current->Detail.append(line);
            continue;
        }
        // A line without a readable position becomes a message too, with the whole line as its
        // text and no file.
        if (!ReadOtherFileMessage(line, message))
            message.Text = line;
        message.Warning = IsWarningText(message.Text);
        report.Schema.append(std::move(message));
        // The append may have moved the earlier messages in memory, so the pointer is taken anew.
        current = &report.Schema.last();
    }
    // An invalid verdict must have at least one document message to show for it. Without one it is
    // withdrawn, and Unexplained tells this case from the other ways to end without a verdict.
    if (report.Verdict == TVerdict::Invalid && report.Document.isEmpty()) {
        report.Verdict = TVerdict::None;
        report.Unexplained = true;
    }
    // Code 2 has already kept ReadVerdict from a verdict. It counts as the schema's failure only
    // when the run ended by itself and the messages are all the schema's: a single "a.xsd:3.0:
    // text" sets the flag, one document message beside it clears it.
    report.SchemaFailure = report.Verdict == TVerdict::None && !report.Unexplained && status.Started
        && !status.Signalled && !status.Cancelled && !status.Limited && !status.OutOfMemory && !status.TimedOut
        && status.Code == 2 && !report.Schema.isEmpty() && report.Document.isEmpty();
    return report;
}

// With the joiner ' ', the text "a" and the details "b" and "c" give "a b c"; with the details
// "<x>" and " ^" the result is "a" alone.
QByteArray MessageText(const TValidatorMessage &message, char joiner)
{
    QByteArray text = message.Text;
    if (!QuotesSource(message)) {
        for (const QByteArray &more : message.Detail) {
            text += joiner;
            text += more;
        }
    }
    return text;
}

namespace {

// `value` as printf's "%04lld" writes it.
void AppendPadded(QByteArray &text, qint64 value)
{
    // The sign counts towards the width, so -5 becomes "-005". The digit loop below would go wrong
    // here, as `value % 10` is negative for such a value.
    if (value < 0) {
        char written[32];
        const int length = std::snprintf(written, sizeof written, "%04lld", static_cast<long long>(value));
        text.append(written, length);
        return;
    }
    char digits[20];
    int count = 0;
    // Digits come out last first and are written back in reverse. The loop runs at least once, so
    // 0 gives "0000"; 42 gives "0042" and 12345 keeps its five digits.
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count; i < 4; ++i)
        text.append('0');
    while (count > 0)
        text.append(digits[--count]);
}

} // namespace

QByteArray FormatFinding(qint64 line, qint64 column, bool note, QByteArrayView text)
{
    QByteArray finding;
    finding.reserve(48 + text.size());
    AppendPadded(finding, line);
    finding.append('-');
    AppendPadded(finding, column);
    finding.append(note ? QByteArrayView(": Hinweis: ") : QByteArrayView(": "));
    finding.append(text);
    return finding;
}

// Whether it is a note is for the caller to say; the message's own Warning flag is not looked at
// here.
QByteArray FormatFinding(const TValidatorMessage &message, bool note)
{
    return FormatFinding(message.Line, message.Column, note, MessageText(message));
}

QByteArray FindingIndent(qint64 line, qint64 column, bool note)
{
    return QByteArray(FormatFinding(line, column, note, {}).size(), ' ');
}

QString OtherFileLine(const TValidatorMessage &message)
{
    const QString text = DecodeOutsideText(MessageText(message));
    if (message.File.isEmpty())
        return text;
    const QString name = BaseName(DecodeOutsideText(message.File));
    if (!message.HasPosition)
        return name + QStringLiteral(": ") + text;
    return QStringLiteral("%1, Zeile %2, Spalte %3: %4").arg(name).arg(message.Line).arg(message.Column).arg(text);
}

// The first schema message that names a file decides, and that file may be another than
// `schemaPath`, which serves only when no message names one.
QString UnusableSchemaName(const TCheckReport &report, const QString &schemaPath)
{
    for (const TValidatorMessage &message : report.Schema) {
        if (!message.File.isEmpty())
            return BaseName(DecodeOutsideText(message.File));
    }
    return BaseName(schemaPath);
}

// Only the schema's messages are searched. An address ends before a quote, an apostrophe or a
// blank; a local path after the same words does not match. Each address is listed once, in the
// order of first appearance.
QStringList UnloadedAddresses(const TCheckReport &report)
{
    // The parser's and the schema reader's words for a file they could not load.
    static const QRegularExpression shape(QStringLiteral(
        "(?:failed to load external entity \"|Failed to load the document '|failed to load HTTP resource \"?)"
        "((?:https?|ftp)://[^\"' ]+)"));
    QStringList addresses;
    for (const TValidatorMessage &message : report.Schema) {
        const QString text = DecodeOutsideText(message.Text);
        for (const QRegularExpressionMatch &match : shape.globalMatch(text)) {
            if (!addresses.contains(match.captured(1)))
                addresses.append(match.captured(1));
        }
    }
    return addresses;
}
