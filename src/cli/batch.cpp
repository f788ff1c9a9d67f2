#include "batch.h"

#include "checkrules.h"

#include <QFile>
#include <QHash>

QStringList BatchValidatorArguments(const QString &schemaPath, const QStringList &copyPaths)
{
    QStringList arguments = ValidatorArguments(schemaPath, QString());
    arguments.removeLast();
    arguments += copyPaths;
    return arguments;
}

namespace {

// The copy a standard-error line names at its start, or -1.
class TCopyNames
{
public:
    explicit TCopyNames(const QStringList &copyPaths)
    {
        for (qsizetype i = 0; i < copyPaths.size(); ++i)
            FIndex.insert(QFile::encodeName(copyPaths.at(i)), int(i));
        // All copies share their folder: only what follows it has to be looked up.
        if (!copyPaths.isEmpty()) {
            FFolder = QFile::encodeName(copyPaths.first());
            FFolder.truncate(FFolder.lastIndexOf('/') + 1);
            for (const QString &path : copyPaths) {
                if (!QFile::encodeName(path).startsWith(FFolder))
                    FFolder.clear();
            }
        }
    }

    int Of(const QByteArray &line) const
    {
        if (!line.startsWith(FFolder))
            return -1;
        // Copy names hold no colon; the folder's own colons are skipped.
        const qsizetype colon = line.indexOf(':', FFolder.size());
        if (colon < 0)
            return -1;
        return FIndex.value(QByteArray::fromRawData(line.constData(), colon), -1);
    }

private:
    QByteArray FFolder;
    QHash<QByteArray, int> FIndex;
};

} // namespace

bool SplitBatchOutput(const QStringList &copyPaths, const TChildStatus &status, const QList<QByteArray> &outputLines,
    const QList<QByteArray> &errorLines, QList<TFileOutcome> &outcomes)
{
    outcomes.clear();
    if (!status.Started || status.Signalled || status.Cancelled || status.Limited || status.OutOfMemory
        || status.TimedOut)
        return false;
    const qsizetype count = copyPaths.size();
    const TCopyNames names(copyPaths);

    if (status.Code == 2) {
        // The schema did not compile: no file was read.
        if (!outputLines.isEmpty())
            return false;
        for (const QByteArray &line : errorLines) {
            if (names.Of(line) >= 0)
                return false;
        }
        TFileOutcome each;
        each.Status = status;
        each.ErrorLines = errorLines;
        outcomes = QList<TFileOutcome>(count, each);
        return true;
    }
    if (status.Code != 0 && status.Code != 1)
        return false;

    // Standard output: one verdict per copy, in the order given.
    if (outputLines.size() != count)
        return false;
    QList<TFileOutcome> split(count);
    bool anyInvalid = false;
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray path = QFile::encodeName(copyPaths.at(i));
        const QByteArray &line = outputLines.at(i);
        split[i].Status.Started = true;
        split[i].OutputLines = { line };
        if (line == path + " - valid") {
            split[i].Status.Code = 0;
        } else if (line == path + " - invalid") {
            split[i].Status.Code = 1;
            anyInvalid = true;
        } else {
            return false;
        }
    }
    if (status.Code != (anyInvalid ? 1 : 0))
        return false;

    // Standard error: the schema's lines, then each copy's lines in turn.
    qsizetype first = 0;
    while (first < errorLines.size() && names.Of(errorLines.at(first)) < 0)
        ++first;
    const QList<QByteArray> schemaLines = errorLines.mid(0, first);
    for (TFileOutcome &outcome : split)
        outcome.ErrorLines = schemaLines;
    int current = -1;
    for (qsizetype i = first; i < errorLines.size(); ++i) {
        const QByteArray &line = errorLines.at(i);
        const int named = names.Of(line);
        if (named >= 0) {
            if (named < current)
                return false; // the files are read in turn: an earlier one cannot speak again
            current = named;
        }
        split[current].ErrorLines.append(line);
    }
    outcomes = std::move(split);
    return true;
}
