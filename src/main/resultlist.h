#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>

// The lines of the result list. A check may report a hundred thousand
// findings: they are kept as the validator wrote them and put into the
// finding form only when a line is shown, copied or selected.
class TResultList : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void Append(const QString &message);
    // Validator lines, each listed in the finding form.
    void AppendFindings(const QList<QByteArray> &validatorLines);
    void Clear();

    int Count() const { return int(FLines.size()); }
    // The size of one line of the monospace list font: every line gets the
    // height, and the list is as wide as its longest line, so that it scrolls
    // sideways instead of cutting messages off.
    void SetCellSize(int characterWidth, int lineHeight);
    QString Line(int index) const;
    // Whether line `index` is a finding line: a validator line in the finding form.
    bool IsFinding(int index) const;
    // The finding line after (step 1) or before (step -1) line `from`; from
    // -1 forward starts at the top, backward at the end. At the last (first)
    // finding it is `from` itself; -1 when there is none.
    int NeighbourFinding(int from, int step) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct TLine
    {
        QByteArray Bytes; // UTF-8
        bool Finding = false;
    };
    QList<TLine> FLines;
    qsizetype FLongest = 0; // bytes of the longest line, at least its characters
    int FCharacterWidth = 0;
    int FLineHeight = 0;
};
