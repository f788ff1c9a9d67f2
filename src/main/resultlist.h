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
