#pragma once

#include "childprocess.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The validator checks many files in one run and compiles the schema once:
// "val --err --xsd SCHEMA A B C ..." tells on standard output "A - valid" or
// "A - invalid" for each file in turn, and writes every finding with its
// file's name in front on standard error.

// The arguments for checking `copyPaths` against `schemaPath` in one run.
QStringList BatchValidatorArguments(const QString &schemaPath, const QStringList &copyPaths);

// What a run on one file alone would have given: how the validator ended,
// its verdict line on standard output and its lines on standard error.
struct TFileOutcome
{
    TChildStatus Status;
    QList<QByteArray> OutputLines;
    QList<QByteArray> ErrorLines;
};

// Splits the output of a run over `copyPaths` into what each file's own run
// gives. Standard-error lines before the first line that names a copy come
// from compiling the schema, which a run on any one file also prints: each
// file gets them. A line that begins with a copy's path and a colon is that
// copy's, and so is every line after it that names no copy (the source and
// caret lines after a malformed document's finding, a message that runs over
// several lines). A schema that does not compile ends the run before any file
// is read: each file gets all of its lines and the status 2.
//
// Answers false when the run cannot be split with certainty (it crashed, was
// stopped, went beyond the capture limits, ended with an unknown status, or
// its output does not account for every copy in order): the caller then
// checks each copy in a run of its own.
bool SplitBatchOutput(const QStringList &copyPaths, const TChildStatus &status, const QList<QByteArray> &outputLines,
    const QList<QByteArray> &errorLines, QList<TFileOutcome> &outcomes);
