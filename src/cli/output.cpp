/*
 * Turns the results of checked files into the bytes of each output format. TextBlock, GnuLines,
 * JsonFile and ReportFile each handle one result; JsonDocument, JunitDocument and HtmlReport put
 * together a whole run and take counts that were filled through TCheckCounts::Add beforehand. The
 * wording of verdicts comes from ResultLines, which the formats reach directly or through
 * WindowLines and Messages, so they agree on what happened to a file. Names pass through
 * ShownNativePath before they are shown, while files are opened by their raw paths. Nothing is
 * kept between calls.
 */
#include "output.h"

#include "checkrules.h"
#include "displaytext.h"
#include "drops.h"
#include "explanations.h"
#include "filenames.h"
#include "regularfile.h"
#include "validatoroutput.h"
#include "version.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamWriter>

// Files goes up for every result and one state counter with it, so the state counters add up to
// Files. AllConform rests on that: it compares Conforming with Files and looks at nothing else. A
// new state needs its own case here; there is no default label, so a compiler can warn about a
// missing one.
void TCheckCounts::Add(const TFileResult &result)
{
    ++Files;
    switch (result.State) {
    case TFileState::Conforming:
        ++Conforming;
        break;
    case TFileState::Findings:
        ++WithFindings;
        // Adds the errors within the file, not the file itself: two files with 3 and 1 errors give
        // WithFindings 2 and Findings 4.
        Findings += result.Report.Errors();
        break;
    case TFileState::Rejected:
        ++Rejected;
        break;
    case TFileState::Unreadable:
        ++Unreadable;
        break;
    case TFileState::Schema:
        ++SchemaUnusable;
        break;
    case TFileState::NoSchema:
        ++NoSchema;
        break;
    case TFileState::Failed:
        ++Failed;
        break;
    case TFileState::TimeLimit:
        ++TimedOut;
        break;
    }
}

QString SummaryLine(const TCheckCounts &counts)
{
    // The chained arg calls fill the lowest numbered marker left, so their order must follow %1 to
    // %7. The inserted values are numbers and fixed words without a percent sign, so no later call
    // can mistake one for a marker.
    QString line
        = QStringLiteral("Geprüft: %1 %2, konform: %3, mit Fehlern: %4 (%5 Fehler), abgelehnt: %6, nicht lesbar: %7")
              .arg(counts.Files)
              .arg(counts.Files == 1 ? QStringLiteral("Datei") : QStringLiteral("Dateien"))
              .arg(counts.Conforming)
              .arg(counts.WithFindings)
              .arg(counts.Findings)
              .arg(counts.Rejected)
              .arg(counts.Unreadable);
    // The outcomes from here on are named only when they occurred, while the ones above are shown
    // even at zero. A run without them ends after "nicht lesbar".
    if (counts.NoSchema > 0)
        line += QStringLiteral(", ohne passendes Schema: %1").arg(counts.NoSchema);
    if (counts.SchemaUnusable > 0)
        line += QStringLiteral(", Schema unbrauchbar: %1").arg(counts.SchemaUnusable);
    if (counts.Failed > 0)
        line += QStringLiteral(", nicht geprüft: %1").arg(counts.Failed);
    if (counts.TimedOut > 0)
        line += QStringLiteral(", Zeitlimit: %1").arg(counts.TimedOut);
    return line;
}

namespace {

QByteArray Utf8(const QString &text)
{
    QString plain = ShownFileName(text);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return plain.toUtf8();
}

// A path as the output names a file: one shown form for each name.
QString ShownNativePath(const QString &path)
{
    // DistinctFileName sees the path as the program holds it; separators are changed last and for
    // display only. The result is no longer fit for opening the file.
    return QDir::toNativeSeparators(DistinctFileName(path));
}

QByteArray NativePath(const QString &path)
{
    return ShownNativePath(path).toUtf8();
}

// The lines of the window's result list for the file, findings in their form,
// each followed by its explanation as the window shows it.
QList<QByteArray> WindowLines(const TFileResult &result, const QString &validatorPath)
{
    QList<QByteArray> lines;
    for (const TCheckLine &line : ResultLines(result, validatorPath)) {
        // A line marked Findings is a placeholder: its own text is not used, and all messages
        // about the document take its place. The lines before and after it keep the order
        // ResultLines gave them.
        if (line.Findings) {
            for (const TValidatorMessage &message : result.Report.Document) {
                const bool note = result.Report.IsNote(message);
                lines.append(FormatFinding(message, note));
                const QString explanation = ExplainValidatorMessage(message);
                // The indent is worked out from the same line, column and note flag as the finding
                // above it, so all three must stay the same in both calls. A message without an
                // explanation adds no second line.
                if (!explanation.isEmpty())
                    lines.append(FindingIndent(message.Line, message.Column, note) + explanation.toUtf8());
            }
        } else {
            lines.append(Utf8(line.Text));
        }
    }
    return lines;
}

// These words are the "status" in the JSON output and the "type" attribute in the JUnit report.
// Programs reading those formats may compare them, so changing a word changes the format.
QString StateName(TFileState state)
{
    switch (state) {
    case TFileState::Conforming:
        return QStringLiteral("conforming");
    case TFileState::Findings:
        return QStringLiteral("findings");
    case TFileState::Rejected:
        return QStringLiteral("rejected");
    case TFileState::Unreadable:
        return QStringLiteral("unreadable");
    case TFileState::Schema:
        return QStringLiteral("schema");
    case TFileState::NoSchema:
        return QStringLiteral("noschema");
    case TFileState::Failed:
        return QStringLiteral("failed");
    case TFileState::TimeLimit:
        return QStringLiteral("zeitlimit");
    }
    // Each state returns inside the switch; this is reached only by a value outside the
    // enumeration and gives an empty name.
    return QString();
}

// The messages of a file besides its findings: why it was not checked, or how the validator failed.
QStringList Messages(const TFileResult &result, const QString &validatorPath)
{
    QStringList messages;
    for (const TCheckLine &line : ResultLines(result, validatorPath)) {
        // The way through Utf8 and back gives the message the same escapes and line breaks it has
        // in the text block, so the formats do not differ in its wording.
        if (line.Kind == rkError)
            messages.append(QString::fromUtf8(Utf8(line.Text)));
    }
    return messages;
}

// Lines for the JUnit report, control characters escaped (TerminalSafe): bytes
// that are no UTF-8 in a validator's line show as U+FFFD, and what else XML
// cannot hold is escaped as in names, never left out.
QString XmlText(const QByteArray &lines)
{
    return ShownFileName(QString::fromUtf8(lines));
}

// Shared by findings and schema messages. Findings leave out the file, since the enclosing object
// already has its path; schema messages pass withFile as true because they can name another file.
QJsonObject JsonMessage(const TValidatorMessage &message, bool withFile)
{
    QJsonObject object;
    if (withFile && !message.File.isEmpty())
        object.insert(QStringLiteral("file"), QDir::toNativeSeparators(QString::fromUtf8(message.File)));
    // Without a position the keys stay and hold null, so a reader can tell "no position" from a
    // number and need not test whether the key exists.
    object.insert(QStringLiteral("line"), message.HasPosition ? QJsonValue(message.Line) : QJsonValue());
    object.insert(QStringLiteral("column"), message.HasPosition ? QJsonValue(message.Column) : QJsonValue());
    // The line break passed here can stay in the text, as JSON escapes it within a string. The
    // formats with one line per message call MessageText without it.
    object.insert(QStringLiteral("message"), QString::fromUtf8(MessageText(message, '\n')));
    const QString explanation = ExplainValidatorMessage(message);
    if (!explanation.isEmpty())
        object.insert(QStringLiteral("erklaerung"), explanation);
    // The detail lines become "context" only where they quote the source; otherwise the key is
    // absent rather than an empty array.
    if (QuotesSource(message)) {
        QJsonArray context;
        for (const QByteArray &line : message.Detail)
            context.append(QString::fromUtf8(line));
        object.insert(QStringLiteral("context"), context);
    }
    return object;
}

// What a file was checked against, as the window's list starts a check, and
// the other schemas its root element chose.
QList<QByteArray> SchemaLines(const TFileResult &result)
{
    QList<QByteArray> lines;
    // SchemaPath may be set for a file that was never validated, so Validated decides whether a
    // check is claimed. With neither a check nor other schemas the list is empty, and the callers
    // add nothing.
    if (result.Validated)
        lines.append(CheckNoteLine(DistinctFileName(result.SchemaPath)).toUtf8());
    const QString note = OtherSchemasNote(result);
    if (!note.isEmpty())
        lines.append(note.toUtf8());
    return lines;
}

} // namespace

// Writes the path, then the schema lines, then the lines of the result list, each ended by a line
// break. Escaping happens as the bytes go into the block, so the pieces collected before it are
// still raw.
QByteArray TextBlock(const TFileResult &result, const QString &validatorPath)
{
    const QByteArray path = NativePath(ShownPath(result));
    const QList<QByteArray> lines = SchemaLines(result) + WindowLines(result, validatorPath);
    // Counts the path with two line breaks and each line with one. A path of 10 bytes with lines
    // of 20 and 30 gives 12 + 21 + 31 = 64, and 128 bytes are reserved. Escapes that need more
    // only cost a reallocation.
    qsizetype size = path.size() + 2;
    for (const QByteArray &line : lines)
        size += line.size() + 1;
    QByteArray block;
    block.reserve(size + 64); // a few escaped controls
    AppendTerminalSafe(block, path);
    block += '\n';
    for (const QByteArray &line : lines) {
        AppendTerminalSafe(block, line);
        block += '\n';
    }
    // Only a file that was not validated gets this extra line break; the block of a validated one
    // ends with the last line from ResultLines.
    if (!result.Validated)
        block += '\n';
    return block;
}

// Gives one line per message in a fixed order: the file's own errors, the note on other schemas,
// the findings, and the schema's messages. A conforming file without any of these gives no bytes
// at all.
QByteArray GnuLines(const TFileResult &result, const QString &validatorPath)
{
    // Escaped once here because it starts most of the lines below. The colons and numbers put
    // after it need no escaping, and escaping the joined line again is not needed.
    const QByteArray path = TerminalSafe(NativePath(ShownPath(result)));
    // A file rejected for a byte that is no UTF-8 is placed at that byte, as a finding is.
    const QByteArray where = result.RejectedLine > 0
        ? path + ':' + QByteArray::number(result.RejectedLine) + ':' + QByteArray::number(result.RejectedColumn)
        : path;
    // With RejectedLine 3 and RejectedColumn 7, a file a.xml gives "a.xml:3:7: Fehler: " and the
    // message. With RejectedLine 0 the line starts with the path alone.
    QByteArray lines;
    for (const QString &message : Messages(result, validatorPath))
        lines += where + ": Fehler: " + TerminalSafe(message.toUtf8()) + '\n';
    // A line of its own names the schema used where others were chosen too.
    const QString note = OtherSchemasNote(result);
    if (!note.isEmpty())
        lines += path + ": Hinweis: "
            + TerminalSafe(
                (QStringLiteral("Geprüft gegen %1. ").arg(ShownNativePath(result.SchemaPath)) + note).toUtf8())
            + '\n';
    const TCheckReport &report = result.Report;
    for (qsizetype i = 0; i < report.Document.size(); ++i) {
        const TValidatorMessage &message = report.Document.at(i);
        const QByteArray kind = report.IsNote(message) ? ": Warnung: " : ": Fehler: ";
        // ByteColumns runs parallel to Report.Document by index, so neither may be sorted or
        // filtered alone. Where it is empty or too short, the validator's character column is
        // used. With one "ä" before the place, character column 5 is byte column 6, since UTF-8
        // stores that letter in two bytes.
        const qint64 column = i < result.ByteColumns.size() ? result.ByteColumns.at(i) : message.Column;
        // The German explanation where there is one, the validator's words after it.
        const QString explanation = ExplainValidatorMessage(message);
        // The three escaped bytes are an em dash in UTF-8, written out because the text is joined
        // as bytes. The space after them also ends the last hex escape.
        const QByteArray text = explanation.isEmpty() ? MessageText(message)
                                                      : explanation.toUtf8() + " \xe2\x80\x94 " + MessageText(message);
        lines += path + ':' + QByteArray::number(message.Line) + ':' + QByteArray::number(column) + kind
            + TerminalSafe(text) + '\n';
    }
    // The schema's messages name the schema's files, never the lab file.
    const QByteArray schemaKind = report.SchemaUnusable() ? ": Fehler: " : ": Warnung: ";
    // The word chosen above holds for all of the schema's messages: if the schema was unusable
    // each is a "Fehler", otherwise each is a "Warnung".
    for (const TValidatorMessage &message : report.Schema) {
        // A message that names no file is put down to the schema itself. The name is still raw
        // here and is escaped when the line is built, after the position has been added.
        QByteArray where = message.File.isEmpty() ? NativePath(result.SchemaPath) : message.File;
        if (message.HasPosition)
            where += ':' + QByteArray::number(message.Line) + ':' + QByteArray::number(message.Column);
        lines += TerminalSafe(where) + schemaKind + TerminalSafe(MessageText(message)) + '\n';
    }
    return lines;
}

// The keys "path", "status", "findings" and "warnings" are present for every file, the last two
// even as empty arrays. The schema keys and "messages" appear only when there is something to say,
// so readers must allow for their absence.
QJsonObject JsonFile(const TFileResult &result, const QString &validatorPath)
{
    QJsonObject file;
    file.insert(QStringLiteral("path"), ShownNativePath(ShownPath(result)));
    file.insert(QStringLiteral("status"), StateName(result.State));
    if (!result.SchemaPath.isEmpty())
        file.insert(QStringLiteral("schema"), ShownNativePath(result.SchemaPath));
    if (!result.OtherSchemas.isEmpty()) {
        QJsonArray others;
        for (const QString &schema : result.OtherSchemas)
            others.append(ShownNativePath(schema));
        file.insert(QStringLiteral("otherSchemas"), others);
        file.insert(QStringLiteral("schemaNote"), OtherSchemasNote(result));
    }
    QJsonArray messages;
    // These objects hold only "message", while the schema's messages appended to the same array
    // below also have "line" and "column".
    for (const QString &message : Messages(result, validatorPath)) {
        QJsonObject object;
        object.insert(QStringLiteral("message"), message);
        messages.append(object);
    }
    // The schema's messages, each with the file it names.
    for (const TValidatorMessage &message : result.Report.Schema)
        messages.append(JsonMessage(message, true));
    if (!messages.isEmpty())
        file.insert(QStringLiteral("messages"), messages);
    QJsonArray findings;
    QJsonArray warnings;
    // The conditional selects one of the two arrays itself, not a copy, so the append reaches it.
    // Each array keeps the order of the report.
    for (const TValidatorMessage &message : result.Report.Document)
        (result.Report.IsNote(message) ? warnings : findings).append(JsonMessage(message, false));
    file.insert(QStringLiteral("findings"), findings);
    file.insert(QStringLiteral("warnings"), warnings);
    return file;
}

QByteArray JsonDocument(
    const QString &schemaPath, const QList<QJsonObject> &files, const TCheckCounts &counts, const QStringList &notes)
{
    // QJsonObject keeps its keys sorted, so the order of the inserts here does not show in the
    // output. The order within arrays does, and the files stay as the caller listed them.
    QJsonObject root;
    // Without one schema for all files, each file names its own.
    root.insert(
        QStringLiteral("schema"), schemaPath.isEmpty() ? QJsonValue() : QJsonValue(ShownNativePath(schemaPath)));
    QJsonArray catalogueNotes;
    for (const QString &note : notes)
        catalogueNotes.append(ShownFileName(note));
    root.insert(QStringLiteral("notes"), catalogueNotes);
    QJsonArray list;
    for (const QJsonObject &file : files)
        list.append(file);
    root.insert(QStringLiteral("files"), list);
    // Repeats the counters under names of their own, zeros included, unlike SummaryLine, which
    // drops the rarer outcomes at zero.
    QJsonObject summary;
    summary.insert(QStringLiteral("files"), counts.Files);
    summary.insert(QStringLiteral("conforming"), counts.Conforming);
    summary.insert(QStringLiteral("withFindings"), counts.WithFindings);
    summary.insert(QStringLiteral("findings"), qint64(counts.Findings));
    summary.insert(QStringLiteral("rejected"), counts.Rejected);
    summary.insert(QStringLiteral("unreadable"), counts.Unreadable);
    summary.insert(QStringLiteral("schema"), counts.SchemaUnusable);
    summary.insert(QStringLiteral("noSchema"), counts.NoSchema);
    summary.insert(QStringLiteral("failed"), counts.Failed);
    summary.insert(QStringLiteral("zeitlimit"), counts.TimedOut);
    root.insert(QStringLiteral("summary"), summary);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The totals are attributes of the opening elements and so are written before any result is looked
// at. The counts must therefore come from exactly these results, or the totals contradict the test
// cases that follow.
QByteArray JunitDocument(const QString &schemaPath, const QList<TFileResult> &results, const QString &validatorPath,
    const TCheckCounts &counts)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // This grouping must match the one that picks the element for each test case below. For five
    // files, one conforming, two with findings, one rejected and one timed out, it gives 3
    // failures, 1 error and 5 tests.
    const QString failures = QString::number(counts.WithFindings + counts.Rejected + counts.NoSchema);
    const QString errors = QString::number(counts.Unreadable + counts.SchemaUnusable + counts.Failed + counts.TimedOut);
    const QString tests = QString::number(counts.Files);
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("dududozid-check"));
    xml.writeAttribute(QStringLiteral("tests"), tests);
    xml.writeAttribute(QStringLiteral("failures"), failures);
    xml.writeAttribute(QStringLiteral("errors"), errors);
    // There is a single suite, so it carries the same totals as the element around it.
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(
        QStringLiteral("name"), schemaPath.isEmpty() ? QStringLiteral("Wurzelelement") : ShownNativePath(schemaPath));
    xml.writeAttribute(QStringLiteral("tests"), tests);
    xml.writeAttribute(QStringLiteral("failures"), failures);
    xml.writeAttribute(QStringLiteral("errors"), errors);
    for (const TFileResult &result : results) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("classname"), QStringLiteral("dududozid-check"));
        const QByteArray path = TerminalSafe(NativePath(ShownPath(result)));
        xml.writeAttribute(QStringLiteral("name"), QString::fromUtf8(path));
        // A test case without a failure or error element counts as passed, so nothing in this
        // block may be written for a conforming file.
        if (result.State != TFileState::Conforming) {
            // True for the states in which no verdict on the file was reached: unreadable, schema
            // unusable, failed or out of time. Conforming was ruled out by the condition above.
            const bool error = result.State != TFileState::Findings && result.State != TFileState::Rejected
                && result.State != TFileState::NoSchema;
            // One line per finding as compilers write them, FILE:LINE:COLUMN: MESSAGE, its
            // explanation indented below; the file's other messages after its name.
            QList<QByteArray> lines;
            for (const QString &message : Messages(result, validatorPath))
                lines.append(path + ": " + TerminalSafe(message.toUtf8()));
            for (const TValidatorMessage &message : result.Report.Document) {
                lines.append(path + ':' + QByteArray::number(message.Line) + ':' + QByteArray::number(message.Column)
                    + ": " + TerminalSafe(MessageText(message)));
                const QString explanation = ExplainValidatorMessage(message);
                if (!explanation.isEmpty())
                    lines.append("    " + TerminalSafe(explanation.toUtf8()));
            }
            for (const TValidatorMessage &message : result.Report.Schema) {
                QByteArray where = message.File.isEmpty() ? NativePath(result.SchemaPath) : message.File;
                if (message.HasPosition)
                    where += ':' + QByteArray::number(message.Line) + ':' + QByteArray::number(message.Column);
                lines.append(TerminalSafe(where) + ": " + TerminalSafe(MessageText(message)));
            }
            // The writer accepts attributes only right after the start element, so "message" and
            // "type" must both be written before the characters.
            xml.writeStartElement(error ? QStringLiteral("error") : QStringLiteral("failure"));
            // The message is the file's verdict as the window gives it first.
            const QList<QByteArray> window = WindowLines(result, validatorPath);
            xml.writeAttribute(
                QStringLiteral("message"), window.isEmpty() ? QString() : XmlText(TerminalSafe(window.first())));
            xml.writeAttribute(QStringLiteral("type"), StateName(result.State));
            QByteArray text;
            for (const QByteArray &line : lines)
                text += line + '\n';
            // The writer escapes markup such as "<" and "&" itself; XmlText deals with the
            // characters XML cannot hold even when escaped.
            xml.writeCharacters(XmlText(text));
            xml.writeEndElement();
        }
        // The schema used and the others the root element chose, however the file ended.
        QByteArray schemaText;
        for (const QByteArray &line : SchemaLines(result))
            schemaText += TerminalSafe(line) + '\n';
        // Written after the failure or error element, the order common JUnit schemas expect, and
        // left out when there is nothing to name.
        if (!schemaText.isEmpty())
            xml.writeTextElement(QStringLiteral("system-out"), XmlText(schemaText));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    bytes += '\n';
    return bytes;
}

// Prepares one file for HtmlReport. SchemaPath stays raw because HtmlReport still has to open the
// schema by it, and stays unset for a file that was not validated, which HtmlReport then passes
// over.
TReportFile ReportFile(const TFileResult &result, const QString &validatorPath)
{
    TReportFile file;
    file.Name = FileNamePart(ShownPath(result));
    file.Path = ShownNativePath(ShownPath(result));
    file.Size = result.Size;
    file.Sha256 = result.Sha256;
    if (result.Validated)
        file.SchemaPath = result.SchemaPath; // named and read by HtmlReport
    // Folds the states into three verdicts: a rejected file counts as not checked here, just like
    // one that ran out of time, though the summary counts them apart.
    const TGlance verdict = result.State == TFileState::Conforming ? TGlance::Conforming
        : result.State == TFileState::Findings                     ? TGlance::Faulty
                                                                   : TGlance::NotChecked;
    // Comes before the note is prepended, so that the note on other schemas stands first whatever
    // this call leaves in Notes.
    SetReportOutcome(file, verdict, result.Report, ResultLines(result, validatorPath));
    if (!OtherSchemasNote(result).isEmpty())
        file.Notes.prepend(OtherSchemasNote(result));
    return file;
}

// Takes the list by value because it fills in the schema fields and then moves the list into the
// report data; the caller's list is not changed.
QByteArray HtmlReport(QList<TReportFile> files, const TCheckCounts &counts, const QStringList &notes,
    const std::function<QString(const QString &schemaPath)> &schemaLabel)
{
    QHash<QString, QByteArray> digests;
    for (TReportFile &file : files) {
        if (file.SchemaPath.isEmpty())
            continue;
        // The digest is kept under the raw path, so a hundred files checked against one schema
        // cause one read. An unreadable schema is stored with an empty digest, which also keeps it
        // from being tried again for the next file.
        if (!digests.contains(file.SchemaPath)) {
            QByteArray bytes;
            QString unused;
            digests.insert(
                file.SchemaPath, ReadRegularFile(file.SchemaPath, bytes, &unused) ? Sha256Hex(bytes) : QByteArray());
        }
        // The digest and the label both need the raw path, so the shown form replaces it last.
        // Done earlier, the lookup could miss its key and the label function would get a changed
        // path.
        file.SchemaSha256 = digests.value(file.SchemaPath);
        file.SchemaLabel = schemaLabel(file.SchemaPath);
        file.SchemaPath = ShownNativePath(file.SchemaPath);
    }
    TReportData data;
    data.Version = GetFileVersionString(RunningExecutablePath());
    // The local time at which the report is put together, after the results have been collected.
    data.Checked = QDateTime::currentDateTime();
    data.Files = std::move(files);
    data.Summary = SummaryLine(counts);
    data.Notes = notes;
    return CheckReportHtml(data).toUtf8();
}
