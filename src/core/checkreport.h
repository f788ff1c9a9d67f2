#pragma once

#include "checkrules.h"
#include "validatoroutput.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The check report: what was checked, against what, by which version, when,
// and what came of it, as one HTML page that the window prints (or saves as
// PDF) and the checker writes (--format html). Every text in it that comes
// from a lab file, a file name or the validator is shown as text, never
// taken as markup.

// One message the validator placed in the document.
struct TReportFinding
{
    bool HasPosition = false;
    qint64 Line = 0;
    qint64 Column = 0;
    bool Note = false; // a note or warning: it does not count as a fault
    QString Explanation; // German; empty where the message's form is not known
    QString Original; // the validator's own words
};

// One checked file.
struct TReportFile
{
    QString Name; // the file name without its folder
    QString Path; // the full path as the program shows it
    qint64 Size = -1; // bytes; -1 where the file could not be read
    QByteArray Sha256; // hexadecimal, of the bytes read and judged; empty where not read
    QString SchemaLabel; // as the schema list names it; empty where none was used
    QString SchemaPath;
    QByteArray SchemaSha256; // hexadecimal; empty where the schema could not be read
    TGlance Verdict = TGlance::NotChecked;
    qsizetype Errors = 0;
    QString Summary; // the check's own sentence on the outcome
    QList<TReportFinding> Findings;
    QStringList Notes; // everything else the check said, in its order
};

struct TReportData
{
    QString Version; // the program's version
    QDateTime Checked; // when the check ended, local time
    QList<TReportFile> Files;
    QString Summary; // for several files: how many ended how
    QStringList Notes; // notes of the whole run (schemas that could not be offered)
};

// The SHA-256 of `bytes` in lower-case hexadecimal.
QByteArray Sha256Hex(QByteArrayView bytes);

// Fills the outcome of a check into `file`: the verdict from the report, the
// summary and the notes from the lines the check reports (CheckResultLines)
// without the closing lines, and one finding per message the validator
// placed in the document, with its German explanation.
void SetReportOutcome(TReportFile &file, TGlance verdict, const TCheckReport &report, const QList<TCheckLine> &lines);

// The verdict in words: "Konform", "Nicht konform (3 Fehler)", "Nicht geprüft".
QString ReportVerdictText(TGlance verdict, qsizetype errors);

// The whole report as a self-contained HTML page in UTF-8: no scripts, no
// external resources, laid out for A4.
QString CheckReportHtml(const TReportData &data);
