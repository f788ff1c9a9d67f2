#pragma once

#include "checker.h"
#include "options.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// How many files ended how; the closing summary and the exit status.
struct TCheckCounts
{
    int Files = 0;
    int Conforming = 0;
    int WithFindings = 0;
    qsizetype Findings = 0; // the validator's lines over all files with findings
    int Rejected = 0;
    int Unreadable = 0;

    void Add(const TFileResult &result);
    bool AllConform() const { return Conforming == Files; }
};

// "Geprüft: 3 Dateien, konform: 1, mit Fehlern: 1 (4 Fehler), abgelehnt: 1, nicht lesbar: 0"
QString SummaryLine(const TCheckCounts &counts);

// One finding of the validator as the gnu and json forms tell it.
struct TGnuFinding
{
    bool HasPosition = false;
    int Line = 0;
    int Column = 0;
    QByteArray File; // the file the validator names when it is not the document (the schema), else empty
    QByteArray Message;
};

// Reads a validator line by the window's finding rule (its line, column and
// message as FormatFinding writes them); `copyPath` is the document's copy.
TGnuFinding ReadValidatorLine(const QByteArray &line, const QString &copyPath);

// The formats: each gives the UTF-8 bytes for one file, in argument order.
QByteArray TextBlock(const TFileResult &result, const QString &validatorPath);
QByteArray GnuLines(const TFileResult &result, const QString &validatorPath);
QJsonObject JsonFile(const TFileResult &result, const QString &validatorPath);

// The whole JSON document; `files` from JsonFile.
QByteArray JsonDocument(const QString &schemaPath, const QList<QJsonObject> &files, const TCheckCounts &counts);

// A JUnit report: one test case per file, a failure for findings or a
// rejected file, an error for a file that could not be read.
QByteArray JunitDocument(const QString &schemaPath, const QList<TFileResult> &results, const QString &validatorPath,
    const TCheckCounts &counts);
