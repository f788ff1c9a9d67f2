#pragma once

#include "checker.h"
#include "checkreport.h"
#include "options.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

// How many files ended how; the closing summary and the exit status.
struct TCheckCounts
{
    int Files = 0;
    int Conforming = 0;
    int WithFindings = 0;
    qsizetype Findings = 0; // the places the validator found faults at, over all files
    int Rejected = 0;
    int Unreadable = 0;
    int SchemaUnusable = 0; // the validator could not use the schema
    int NoSchema = 0; // no schema declares the root element
    int Failed = 0; // the validator gave no verdict
    int TimedOut = 0; // the validator ran beyond the time limit

    void Add(const TFileResult &result);
    bool AllConform() const { return Conforming == Files; }
};

// "Geprüft: 3 Dateien, konform: 1, mit Fehlern: 1 (4 Fehler), abgelehnt: 1, nicht lesbar: 0", and
// ", ohne passendes Schema: N", ", Schema unbrauchbar: N" and ", nicht geprüft: N" where there are such files.
QString SummaryLine(const TCheckCounts &counts);

// The formats: each gives the UTF-8 bytes for one file, in argument order.
QByteArray TextBlock(const TFileResult &result, const QString &validatorPath);
QByteArray GnuLines(const TFileResult &result, const QString &validatorPath);
QJsonObject JsonFile(const TFileResult &result, const QString &validatorPath);

// The whole JSON document; `files` from JsonFile, `notes` what the schema
// catalogue could not offer, once for the run.
QByteArray JsonDocument(
    const QString &schemaPath, const QList<QJsonObject> &files, const TCheckCounts &counts, const QStringList &notes);

// A JUnit report: one test case per file, a failure for findings, a rejected
// file or one without a schema for its root element, an error for a file
// that could not be read or checked. The suite is named after `schemaPath`,
// or "Wurzelelement" where it is empty: each file's root element chose.
QByteArray JunitDocument(const QString &schemaPath, const QList<TFileResult> &results, const QString &validatorPath,
    const TCheckCounts &counts);

// The check report (--format html): ReportFile for each file in argument
// order, HtmlReport for all of them, each schema named by `schemaLabel` (as
// the schema list names it) and read once for its SHA-256.
TReportFile ReportFile(const TFileResult &result, const QString &validatorPath);
QByteArray HtmlReport(QList<TReportFile> files, const TCheckCounts &counts, const QStringList &notes,
    const std::function<QString(const QString &schemaPath)> &schemaLabel);
