#pragma once

// The schema test corpus (DUDUDOZID_CORPUS_DIR): pairs of schema and lab file
// with the validator's exit status and its exact standard error, as measured
// when it ran inside lab-ready/ with the relative paths named here.

#include "childstatus.h"
#include "validatoroutput.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

struct TCorpusPair
{
    QString Schema; // relative to CorpusLabReadyDirectory()
    QString Instance; // likewise
    int ExitStatus = 0; // 0 valid, 1 invalid, 2 the schema does not compile
    QByteArray Stderr; // decoded, without the final line break
    QList<QByteArray> StderrLines; // Stderr split at its line breaks
};

// The folder the corpus runs took place in, ending with "/".
inline QString CorpusLabReadyDirectory()
{
    return QStringLiteral(DUDUDOZID_CORPUS_DIR "/lab-ready/");
}

// Undoes the manifest's escapes, left to right: "\n" ends a line, "\t" is TAB,
// "\r" is CR, "\\" a backslash. Gives the lines and the whole decoded text.
inline QList<QByteArray> DecodeCorpusStderr(const QByteArray &field, QByteArray *text = nullptr)
{
    QList<QByteArray> lines;
    QByteArray decoded;
    QByteArray line;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c != '\\' || i + 1 == field.size()) {
            line += c;
            decoded += c;
            continue;
        }
        const char next = field.at(++i);
        switch (next) {
        case 'n':
            lines.append(line);
            line.clear();
            decoded += '\n';
            break;
        case 't':
            line += '\t';
            decoded += '\t';
            break;
        case 'r':
            line += '\r';
            decoded += '\r';
            break;
        case '\\':
            line += '\\';
            decoded += '\\';
            break;
        default: // not an escape the manifest writes: keep it as it stands
            line += c;
            line += next;
            decoded += c;
            decoded += next;
            break;
        }
    }
    if (!field.isEmpty())
        lines.append(line); // an empty field means no standard error at all
    if (text)
        *text = decoded;
    return lines;
}

// Reads lab-ready/pairs.tsv (or `path`); false with `error` set when the file
// cannot be read or a row does not have the manifest's shape.
inline bool ReadCorpusPairs(QList<TCorpusPair> &pairs, QString &error, const QString &path = QString())
{
    const QString fileName = path.isEmpty() ? CorpusLabReadyDirectory() + QStringLiteral("pairs.tsv") : path;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = fileName + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const QList<QByteArray> rows = file.readAll().split('\n');
    pairs.clear();
    for (qsizetype r = 1; r < rows.size(); ++r) { // row 0 holds the column names
        const QByteArray &row = rows.at(r);
        if (row.isEmpty() && r == rows.size() - 1)
            break; // after the final line break
        const QList<QByteArray> fields = row.split('\t');
        bool statusRead = false;
        TCorpusPair pair;
        if (fields.size() == 4)
            pair.ExitStatus = fields.at(2).toInt(&statusRead);
        if (!statusRead) {
            error = QStringLiteral("%1: row %2 is not schema, instance, status, stderr").arg(fileName).arg(r + 1);
            return false;
        }
        pair.Schema = QString::fromUtf8(fields.at(0));
        pair.Instance = QString::fromUtf8(fields.at(1));
        pair.StderrLines = DecodeCorpusStderr(fields.at(3), &pair.Stderr);
        pairs.append(pair);
    }
    return true;
}

// What the validator said about `path` in a run that ended with `exitCode`,
// as a run on that file alone gives it (its verdict on standard output).
inline TCheckReport CorpusReport(const QString &path, int exitCode, const QList<QByteArray> &lines)
{
    TChildStatus status;
    status.Started = true;
    status.Code = exitCode;
    QList<QByteArray> output;
    if (exitCode == 0 || exitCode == 1)
        output.append(path.toUtf8() + (exitCode == 0 ? " - valid" : " - invalid"));
    return ReadCheckReport(status, output, lines, path.toUtf8());
}
