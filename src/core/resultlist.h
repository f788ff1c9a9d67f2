#pragma once

#include "validatoroutput.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// The lines of the result list. A check may report a hundred thousand
// findings: they are kept as the validator's text with their position, and
// put into the finding form and decoded only when a line is shown, copied or
// selected.
class TResultList : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void Append(const QString &message);
    // The document's messages of a check, one finding line each
    // (FormatFinding), put into that form only when a line is shown, copied
    // or selected. A message of a known form is followed by its German
    // explanation, indented under the message, on a line of its own.
    void AppendFindings(const TCheckReport &report);
    void Clear();

    int Count() const { return int(FLines.size()); }
    // The size of one line of the monospace list font: every line gets the
    // height, and the list is as wide as its longest shown line (measured by
    // `textWidth`, in pixels), so that it scrolls sideways as far as the
    // shown text needs and no further.
    void SetCellSize(int characterWidth, int lineHeight, std::function<int(const QString &)> textWidth = {});
    // The whole line, as copied.
    QString Line(int index) const;
    // Whether line `index` is a finding line: a validator line in the finding form.
    bool IsFinding(int index) const;
    // Whether line `index` explains the finding line just above it in German.
    bool IsExplanation(int index) const;
    // The finding line after (step 1) or before (step -1) line `from`; from
    // -1 forward starts at the top, backward at the end. Past the last
    // (first) finding it goes round to the first (last) one and sets
    // `wrapped`; -1 when there is none.
    int NeighbourFinding(int from, int step, bool *wrapped = nullptr) const;
    // What the list draws: the line on one line, cut after its first
    // MaxShownCharacters characters.
    QString ShownLine(int index) const;
    // The line's first characters, without forming a long line whole.
    QString LineStart(int index, int characters) const;
    // The finding that line `index` belongs to (its finding line, or the
    // explanation under it), in its parts; Row is -1 for any other line.
    struct TFindingParts
    {
        int Row = -1;
        qint64 Line = 0;
        qint64 Column = 0;
        bool Note = false;
        QString Message; // the validator's own words, without the position
        QString Explanation; // in German; empty where the message's form is not known
    };
    TFindingParts FindingParts(int index) const;
    // The lines that copying line `index` alone gives, each as Copy writes
    // it, followed by CR LF: a finding's line with its explanation's, any
    // other line by itself.
    QString CopiedLines(int index) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct TLine
    {
        QByteArray Bytes; // UTF-8, or the validator's bytes
        bool Finding = false;
        bool Note = false; // a finding line that is a note
        qint64 Line = 0; // a finding's position
        qint64 Column = 0;
        bool Explanation = false; // the German explanation of the finding above
    };
    QByteArray LineBytes(int index) const;

    QList<TLine> FLines;
    // The list's width: the longest message as shown, measured exactly, and
    // for the findings, which are put into their form only when shown, the
    // characters of the longest validator line (never fewer than shown).
    qsizetype FLongestMessage = 0; // characters of the longest shown message
    int FLongestMessageRow = -1;
    qsizetype FLongestFinding = 0;
    mutable int FWidth = -1; // pixels; -1 until measured
    // Shown form of lines too long to form again at every paint.
    mutable QHash<int, QString> FShownLong;
    int FCharacterWidth = 0;
    int FLineHeight = 0;
    std::function<int(const QString &)> FTextWidth;
};
