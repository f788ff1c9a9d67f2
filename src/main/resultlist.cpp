/*
 * Feeds a list view with message lines and validator lines, kept as UTF-8 bytes. Appending and
 * clearing happen between the model's begin and end calls, which keep attached views in step.
 * Line() formats a finding only when asked, and data() and the search for neighbouring findings
 * work from the same stored lines.
 */
#include "resultlist.h"

#include "findings.h"

#include <QSize>

#include <algorithm>

void TResultList::Append(const QString &message)
{
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    FLines.append({ message.toUtf8(), false });
    FLongest = std::max(FLongest, FLines.constLast().Bytes.size());
    endInsertRows();
}

void TResultList::AppendFindings(const QList<QByteArray> &validatorLines)
{
    // With no lines the last row would lie before the first, which beginInsertRows does not allow.
    if (validatorLines.isEmpty())
        return;
    const int row = Count();
    // The last row is inclusive: 3 lines added to 5 take rows 5 to 7.
    beginInsertRows(QModelIndex(), row, row + int(validatorLines.size()) - 1);
    FLines.reserve(FLines.size() + validatorLines.size());
    for (const QByteArray &line : validatorLines) {
        FLines.append({ line, true });
        FLongest = std::max(FLongest, line.size()); // the finding form is never longer
    }
    endInsertRows();
}

void TResultList::Clear()
{
    if (FLines.isEmpty())
        return;
    beginResetModel();
    FLines.clear();
    FLongest = 0;
    endResetModel();
}

QString TResultList::Line(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    const TLine &line = FLines.at(index);
    return QString::fromUtf8(line.Finding ? FormatFinding(line.Bytes) : line.Bytes);
}

int TResultList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Count();
}

void TResultList::SetCellSize(int characterWidth, int lineHeight)
{
    FCharacterWidth = characterWidth;
    FLineHeight = lineHeight;
}

// The width hint is in pixels: 80 bytes at 8 pixels give (80 + 2) * 8 = 656. Until SetCellSize has
// set a height, no hint is given.
QVariant TResultList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return Line(index.row());
    // A list of lines of one height takes every line's size from the first.
    if (role == Qt::SizeHintRole && FLineHeight > 0)
        return QSize(int(std::min<qsizetype>(FLongest + 2, 100000)) * FCharacterWidth, FLineHeight);
    return QVariant();
}

bool TResultList::IsFinding(int index) const
{
    if (index < 0 || index >= Count())
        return false;
    const TLine &line = FLines.at(index);
    // A validator line without a position is listed as it came and is no finding line.
    return line.Finding && FormatFinding(line.Bytes) != line.Bytes;
}

int TResultList::NeighbourFinding(int from, int step) const
{
    if (step == 0)
        return IsFinding(from) ? from : -1;
    step = step > 0 ? 1 : -1;
    // A start outside the list moves just beyond its end: with 5 lines, -1 going backward becomes
    // 5, so row 4 is tested first.
    int row = from;
    if (row < 0 || row >= Count())
        row = step > 0 ? -1 : Count();
    for (int i = row + step; i >= 0 && i < Count(); i += step) {
        if (IsFinding(i))
            return i;
    }
    return IsFinding(from) ? from : -1;
}
