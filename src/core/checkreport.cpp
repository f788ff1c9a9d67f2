/*
 * Gathers the outcome of a check into report data and lays that data out as one HTML page.
 * SetReportOutcome sorts the check's lines and messages into a TReportFile as plain text;
 * CheckReportHtml later writes the head of the page and calls AppendFile for each file. Text stays
 * unescaped in the data and passes through Html() only when the page is built, so it is escaped
 * exactly once. The helpers between them return finished HTML pieces or plain words, and no state
 * is shared beyond the structs passed in.
 */
#include "checkreport.h"

#include "explanations.h"
#include "filenames.h"

#include <QCryptographicHash>
#include <QLocale>

// Empty input has a hash as well, always 64 digits, so a file of 0 bytes differs from one that was
// not read, whose empty Sha256 is shown as a dash.
QByteArray Sha256Hex(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Expects a `file` whose Summary, Findings and Notes are still empty: findings and notes are
// appended, and a summary already there is kept, so a second call on the same file would list
// everything twice.
void SetReportOutcome(TReportFile &file, TGlance verdict, const TCheckReport &report, const QList<TCheckLine> &lines)
{
    file.Verdict = verdict;
    file.Errors = report.Errors();
    const QList<TCheckLine> closing = ClosingLines();
    for (const TCheckLine &line : lines) {
        // Such a line has no text of its own; it marks the place where the messages on the
        // document belong. Without one in `lines`, as when memory ran out, the file gets no
        // findings, whatever the report holds.
        if (line.Findings) {
            for (const TValidatorMessage &message : report.Document) {
                TReportFinding finding;
                finding.HasPosition = message.HasPosition;
                finding.Line = message.Line;
                finding.Column = message.Column;
                finding.Note = report.IsNote(message);
                finding.Explanation = ExplainValidatorMessage(message);
                finding.Original = QString::fromUtf8(MessageText(message, '\n'));
                file.Findings.append(finding);
            }
            continue;
        }
        // Trimming removes the indent that sets explanations under their message in the list; in
        // the report each note is an entry of its own.
        const QString text = line.Text.trimmed();
        // The whole untrimmed line is compared with the closing lines. Two of those are empty and
        // drop out by the first test, so the comparison matters for "Validierung beendet".
        if (text.isEmpty() || closing.contains(line))
            continue;
        // The first line left over is the outcome. For a valid file with one schema note, the
        // sentence on conformity becomes the summary, and the note and its explanation become two
        // entries in Notes.
        if (file.Summary.isEmpty())
            file.Summary = text;
        else
            file.Notes.append(text);
    }
}

QString ReportVerdictText(TGlance verdict, qsizetype errors)
{
    // `errors` counts only for Faulty. Both values without a judgement leave the switch and share
    // the text at the end, so neither can read as a pass.
    switch (verdict) {
    case TGlance::Conforming:
        return QStringLiteral("Konform");
    case TGlance::Faulty:
        return QStringLiteral("Nicht konform (%1 Fehler)").arg(errors);
    case TGlance::None:
    case TGlance::NotChecked:
        break;
    }
    return QStringLiteral("Nicht geprüft");
}

namespace {

// Text from outside as HTML text: markup characters as entities, control
// characters and the marks that turn the direction of text around spelt
// out ("\x1b", "\u202e"), so that nothing in a name or message can become
// markup, hide text or make it read otherwise than it stands. Foreign bytes
// of a name show as "\xHH" (ShownFileName).
QString Html(const QString &text, bool lines = false)
{
    // This has to come before the escaping: the loop then also escapes whatever ShownFileName puts
    // in, and ShownFileName never sees the entities.
    const QString shown = ShownFileName(text);
    QString html;
    html.reserve(shown.size() + 16);
    for (const QChar c : shown) {
        // Works on UTF-16 units. A character beyond U+FFFF comes as two surrogates; neither half
        // lies in a range tested below, so the pair is copied unchanged.
        const char16_t u = c.unicode();
        switch (u) {
        case u'<':
            html += QLatin1String("&lt;");
            break;
        case u'>':
            html += QLatin1String("&gt;");
            break;
        // Each character is looked at once, so the "&" of an entity already written is not escaped
        // again: "<&" becomes "&lt;&amp;".
        case u'&':
            html += QLatin1String("&amp;");
            break;
        case u'"':
            html += QLatin1String("&quot;");
            break;
        case u'\'':
            html += QLatin1String("&#39;");
            break;
        case u'\n':
            // Only texts that may have several lines ask for real breaks. In a name or path the
            // break is spelt out, so that a name cannot pose as two lines.
            html += lines ? QLatin1String("<br>") : QLatin1String("\\n");
            break;
        case u'\r':
            html += QLatin1String("\\r");
            break;
        case u'\t':
            // Needs its own case, since the default branch would spell a tab out as "\x09".
            html += c;
            break;
        default:
            if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
                html += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
            else if ((u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) || u == 0x200e || u == 0x200f
                || u == 0x061c)
                html += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
            else
                html += c;
        }
    }
    return html;
}

// Label and value go in as they are: a caller must pass text from outside through Html() first.
QString Row(const QString &label, const QString &valueHtml, const QString &valueClass = QString())
{
    const QString cell
        = valueClass.isEmpty() ? QStringLiteral("<td>") : QStringLiteral("<td class=\"%1\">").arg(valueClass);
    // One arg() call with all three strings fills the places in a single pass, so a "%1" inside a
    // path stays as it is. Chained calls would replace it.
    return QStringLiteral("<tr><th>%1</th>%2%3</td></tr>\n").arg(label, cell, valueHtml);
}

QString OrNone(const QByteArray &hex)
{
    return hex.isEmpty() ? QStringLiteral("–") : QString::fromLatin1(hex);
}

// These names are the classes of the style sheet in CheckReportHtml; renaming one here alone loses
// its colour.
const char *VerdictClass(TGlance verdict)
{
    switch (verdict) {
    case TGlance::Conforming:
        return "konform";
    case TGlance::Faulty:
        return "fehler";
    case TGlance::None:
    case TGlance::NotChecked:
        break;
    }
    return "ungeprueft";
}

void AppendFile(QString &html, const TReportFile &file, bool first, const QLocale &german)
{
    // The class "neu" carries the page break, so every file after the first starts on a new page,
    // while the first follows the head of the report.
    html += first ? QStringLiteral("<h2>") : QStringLiteral("<h2 class=\"neu\">");
    html += QStringLiteral("Datei: ") + Html(file.Name) + QStringLiteral("</h2>\n");
    html += QStringLiteral("<table class=\"fakten\" width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">\n");
    html += Row(QStringLiteral("Pfad"), Html(file.Path));
    // Only a negative size means not read; an empty file shows "0 Bytes". The German locale groups
    // digits, so 1234567 reads "1.234.567 Bytes".
    html += Row(QStringLiteral("Größe"),
        file.Size < 0 ? QStringLiteral("–") : german.toString(file.Size) + QStringLiteral(" Bytes"));
    html += Row(QStringLiteral("SHA-256"), OrNone(file.Sha256), QStringLiteral("hash"));
    // The path decides whether a schema was used, not the label; without it one row with a dash
    // stands for all three.
    if (file.SchemaPath.isEmpty()) {
        html += Row(QStringLiteral("Schema"), QStringLiteral("–"));
    } else {
        html += Row(QStringLiteral("Schema"), Html(file.SchemaLabel));
        html += Row(QStringLiteral("Schemapfad"), Html(file.SchemaPath));
        html += Row(QStringLiteral("SHA-256 des Schemas"), OrNone(file.SchemaSha256), QStringLiteral("hash"));
    }
    html += Row(QStringLiteral("Ergebnis"),
        QStringLiteral("<b class=\"%1\">%2</b>")
                .arg(QLatin1String(VerdictClass(file.Verdict)), Html(ReportVerdictText(file.Verdict, file.Errors)))
            + (file.Summary.isEmpty() ? QString() : QStringLiteral("<br>") + Html(file.Summary, true)));
    html += QStringLiteral("</table>\n");

    // Counts all findings, notes included, so this number can be greater than the number of errors
    // in the verdict above.
    html += QStringLiteral("<h3>Befunde (%1)</h3>\n").arg(file.Findings.size());
    if (file.Findings.isEmpty()) {
        html += QStringLiteral("<p>Keine Befunde.</p>\n");
    } else {
        html += QStringLiteral("<table class=\"befunde\" width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">\n"
                               "<thead><tr><th>Nr.</th><th>Zeile</th><th>Spalte</th><th>Erklärung</th>"
                               "<th>Meldung des Validators</th></tr></thead>\n<tbody>\n");
        for (qsizetype i = 0; i < file.Findings.size(); ++i) {
            const TReportFinding &finding = file.Findings.at(i);
            // From here on `explanation` is finished HTML and must not go through Html() again. A
            // note with an explanation reads "Hinweis: ...", a note without one just "Hinweis",
            // and an error without one gets a dash.
            QString explanation = finding.Note ? QStringLiteral("<i>Hinweis</i>") : QString();
            if (!finding.Explanation.isEmpty())
                explanation
                    += (explanation.isEmpty() ? QString() : QStringLiteral(": ")) + Html(finding.Explanation, true);
            else if (explanation.isEmpty())
                explanation = QStringLiteral("–");
            // The row number fills %1 before any outside text is in the string; the other four go
            // in together, so a "%5" in a message is not taken for a place.
            html += QStringLiteral(
                "<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td class=\"original\">%5</td></tr>\n")
                        .arg(i + 1)
                        .arg(finding.HasPosition ? QString::number(finding.Line) : QStringLiteral("–"),
                            finding.HasPosition ? QString::number(finding.Column) : QStringLiteral("–"), explanation,
                            Html(finding.Original, true));
        }
        html += QStringLiteral("</tbody>\n</table>\n");
    }
    if (!file.Notes.isEmpty()) {
        html += QStringLiteral("<h3>Hinweise</h3>\n<ul>\n");
        for (const QString &note : file.Notes)
            html += QStringLiteral("<li>") + Html(note, true) + QStringLiteral("</li>\n");
        html += QStringLiteral("</ul>\n");
    }
}

} // namespace

QString CheckReportHtml(const TReportData &data)
{
    // Fixed rather than taken from the system, so that numbers and dates match the German text on
    // every machine.
    const QLocale german(QLocale::German, QLocale::Germany);
    // Already escaped here, as it goes unchanged into both the title element and the heading.
    const QString title = data.Files.size() == 1 ? QStringLiteral("Prüfbericht – ") + Html(data.Files.first().Name)
                                                 : QStringLiteral("Prüfbericht");
    QString html;
    html += QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
        // Nothing is loaded and nothing runs, whatever a browser makes of the page.
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
        "<title>");
    html += title;
    // For print, the rule for thead repeats the column heads when the findings run over several
    // pages, and the rule for tr keeps a row from being split between two.
    html += QStringLiteral(
        "</title>\n<style>\n"
        "@page { size: A4; margin: 20mm 20mm 15mm 25mm; }\n"
        "body { font-family: 'Liberation Sans', Arial, Helvetica, sans-serif; font-size: 10pt; color: #000; }\n"
        "h1 { font-size: 16pt; margin-bottom: 4pt; }\n"
        "h2 { font-size: 13pt; margin-top: 14pt; }\n"
        "h2.neu { page-break-before: always; }\n"
        "h3 { font-size: 11pt; margin-top: 10pt; }\n"
        "table { border-collapse: collapse; width: 100%; }\n"
        "th, td { border: 1px solid #808080; padding: 3px; vertical-align: top; text-align: left; "
        "overflow-wrap: anywhere; }\n"
        "th { background-color: #e8e8e8; }\n"
        "table.fakten th { width: 28%; }\n"
        "thead { display: table-header-group; }\n"
        "tr { page-break-inside: avoid; }\n"
        ".hash, .original { font-family: 'Liberation Mono', 'Courier New', monospace; }\n"
        ".hash { font-size: 8pt; }\n"
        ".original { font-size: 9pt; }\n"
        ".konform { color: #006400; }\n"
        ".fehler { color: #b00000; }\n"
        ".ungeprueft { color: #805000; }\n"
        "</style>\n</head>\n<body>\n");
    html += QStringLiteral("<h1>") + title + QStringLiteral("</h1>\n");
    html += QStringLiteral("<table class=\"fakten\" width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">\n");
    html += Row(QStringLiteral("Programm"), QStringLiteral("KELB-XML-Dududozid ") + Html(data.Version));
    // The quoted words stand literally; unquoted, the "m" in "um" and the "h" in "Uhr" would be
    // read as minutes and hours.
    html += Row(
        QStringLiteral("Geprüft am"), german.toString(data.Checked, QStringLiteral("dd.MM.yyyy 'um' HH:mm:ss 'Uhr'")));
    // A report without files also gets this row, with 0, and then ends after the head.
    if (data.Files.size() != 1)
        html += Row(QStringLiteral("Dateien"), QString::number(data.Files.size()));
    if (!data.Summary.isEmpty())
        html += Row(QStringLiteral("Zusammenfassung"), Html(data.Summary));
    html += QStringLiteral("</table>\n");
    if (!data.Notes.isEmpty()) {
        html += QStringLiteral("<h3>Hinweise zu den Schemas</h3>\n<ul>\n");
        for (const QString &note : data.Notes)
            html += QStringLiteral("<li>") + Html(note, true) + QStringLiteral("</li>\n");
        html += QStringLiteral("</ul>\n");
    }
    for (qsizetype i = 0; i < data.Files.size(); ++i)
        AppendFile(html, data.Files.at(i), i == 0, german);
    html += QStringLiteral("</body>\n</html>\n");
    return html;
}
