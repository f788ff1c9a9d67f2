/*
 * Keeps the result list as compact rows and writes most of their text only when it is asked for.
 * AppendFindings puts an explanation's row directly below its finding and leaves it without text,
 * so the order of the two must be kept: LineBytes writes the explanation from the row above. Line,
 * ShownLine and LineStart all take their text from LineBytes. Rows are added at the end or cleared
 * all together, so row numbers stay valid as keys of the cached shown forms. An FWidth of -1 means
 * the width must be worked out again.
 */
#include "resultlist.h"

#include "displaytext.h"
#include "explanations.h"

#include <QSize>

#include <algorithm>

namespace {

// Lines of more bytes than this may be cut when shown; their shown form is kept.
constexpr qsizetype LongLineBytes = 4 * (MaxShownCharacters + 1);

} // namespace

void TResultList::Append(const QString &message)
{
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    FLines.append({ message.toUtf8(), false, false, 0, 0, false });
    const QString shown = ShownListLine(FLines.constLast().Bytes);
    if (FLines.constLast().Bytes.size() > LongLineBytes)
        FShownLong.insert(row, shown);
    const qsizetype length = CodePoints(shown);
    // The test of the row lets a first message that is empty, with length 0, still become the
    // longest one.
    if (length > FLongestMessage || FLongestMessageRow < 0) {
        FLongestMessage = length;
        FLongestMessageRow = row;
        FWidth = -1;
    }
    endInsertRows();
}

void TResultList::AppendFindings(const TCheckReport &report)
{
    // An empty report would otherwise announce an insertion whose last row lies before its first.
    if (report.Document.isEmpty())
        return;
    QList<TLine> added;
    added.reserve(report.Document.size() * 2);
    for (const TValidatorMessage &message : report.Document) {
        const bool note = report.IsNote(message);
        added.append({ MessageText(message), true, note, message.Line, message.Column, false });
        // The finding form adds at least eleven characters; a line of more
        // bytes than are shown is cut.
        qsizetype bound
            = std::min<qsizetype>(added.constLast().Bytes.size() + (note ? 20 : 11), MaxShownCharacters + 1);
        // Only whether there is an explanation is asked now; it is written when shown.
        if (IsExplainable(DecodeOutsideText(added.constLast().Bytes))) {
            // A message of 100 bytes that is no note has the bound 111 so far; its explanation
            // raises that to 2 * 100 + 20 = 220, unless the limit of shown characters is lower.
            added.append({ QByteArray(), false, note, message.Line, message.Column, true });
            // An explanation is rarely longer than twice the message it explains.
            bound = std::max(
                bound, std::min<qsizetype>(2 * added.at(added.size() - 2).Bytes.size() + 20, MaxShownCharacters + 1));
        }
        if (bound > FLongestFinding) {
            FLongestFinding = bound;
            FWidth = -1;
        }
    }
    // The rows are gathered beforehand because beginInsertRows must be told their number before
    // the list changes.
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row + int(added.size()) - 1);
    FLines.append(std::move(added));
    endInsertRows();
}

void TResultList::Clear()
{
    if (FLines.isEmpty())
        return;
    beginResetModel();
    FLines.clear();
    // An entry left here would be shown for a new line that gets the same row.
    FShownLong.clear();
    FLongestMessage = 0;
    FLongestMessageRow = -1;
    FLongestFinding = 0;
    FWidth = -1;
    endResetModel();
}

QByteArray TResultList::LineBytes(int index) const
{
    const TLine &line = FLines.at(index);
    if (line.Explanation && index > 0) {
        // Under the message, where the message begins after the position.
        const TLine &finding = FLines.at(index - 1);
        return FindingIndent(line.Line, line.Column, line.Note)
            + ExplainMessage(DecodeOutsideText(finding.Bytes)).Text.toUtf8();
    }
    return line.Finding ? FormatFinding(line.Line, line.Column, line.Note, line.Bytes) : line.Bytes;
}

QString TResultList::Line(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    return DecodeOutsideText(LineBytes(index));
}

QString TResultList::ShownLine(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    const auto cached = FShownLong.constFind(index);
    if (cached != FShownLong.constEnd())
        return *cached;
    const QByteArray bytes = LineBytes(index);
    const QString shown = ShownListLine(bytes);
    if (bytes.size() > LongLineBytes)
        FShownLong.insert(index, shown);
    return shown;
}

QString TResultList::LineStart(int index, int characters) const
{
    if (index < 0 || index >= Count())
        return QString();
    return OutsideTextStart(LineBytes(index), characters);
}

TResultList::TFindingParts TResultList::FindingParts(int index) const
{
    if (IsExplanation(index))
        --index;
    if (!IsFinding(index))
        return {};
    const TLine &line = FLines.at(index);
    TFindingParts parts { index, line.Line, line.Column, line.Note, DecodeOutsideText(line.Bytes), QString() };
    if (IsExplanation(index + 1))
        parts.Explanation = ExplainMessage(parts.Message).Text;
    return parts;
}

QString TResultList::CopiedLines(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    // Asked for the explanation, it starts at the finding, so both rows of a pair copy the same
    // text.
    if (IsExplanation(index) && IsFinding(index - 1))
        --index;
    QString text = Line(index) + QStringLiteral("\r\n");
    if (IsFinding(index) && IsExplanation(index + 1))
        text += Line(index + 1) + QStringLiteral("\r\n");
    return text;
}

int TResultList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Count();
}

void TResultList::SetCellSize(int characterWidth, int lineHeight, std::function<int(const QString &)> textWidth)
{
    FCharacterWidth = characterWidth;
    FLineHeight = lineHeight;
    FTextWidth = std::move(textWidth);
    FWidth = -1;
}

QVariant TResultList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return ShownLine(index.row());
    // A list of lines of one height takes every line's size from the first.
    if (role == Qt::SizeHintRole && FLineHeight > 0) {
        // Measured once after each change, with a margin of two characters.
        if (FWidth < 0) {
            // With no plain message the row is -1 and ShownLine gives an empty string, so the
            // findings alone decide the width.
            const QString message = ShownLine(FLongestMessageRow);
            // A run of zeros as long as the bound stands for the longest finding, which saves
            // writing and measuring each one.
            const QString finding(FLongestFinding, QLatin1Char('0'));
            // Without a measuring function, lengths of 100 and 111 at 8 pixels a character give
            // 888, and 904 with the margin.
            FWidth = FTextWidth ? std::max(FTextWidth(message), FTextWidth(finding))
                                : int(std::max(FLongestMessage, FLongestFinding)) * FCharacterWidth;
            FWidth += 2 * FCharacterWidth;
        }
        return QSize(FWidth, FLineHeight);
    }
    return QVariant();
}

bool TResultList::IsExplanation(int index) const
{
    if (index < 0 || index >= Count())
        return false;
    return FLines.at(index).Explanation;
}

bool TResultList::IsFinding(int index) const
{
    if (index < 0 || index >= Count())
        return false;
    return FLines.at(index).Finding;
}

int TResultList::NeighbourFinding(int from, int step, bool *wrapped) const
{
    if (wrapped)
        *wrapped = false;
    if (step == 0)
        return IsFinding(from) ? from : -1;
    step = step > 0 ? 1 : -1;
    int row = from;
    // A start outside the list is moved just before the first row or just after the last, so the
    // first loop covers the whole list and no second round is needed.
    if (row < 0 || row >= Count())
        row = step > 0 ? -1 : Count();
    for (int i = row + step; i >= 0 && i < Count(); i += step) {
        if (IsFinding(i))
            return i;
    }
    // Round from the other end, up to and including the line it started from.
    if (row < 0 || row >= Count())
        return -1;
    // With findings in rows 1 and 3 of five, going down from 3 finds nothing in row 4, goes on at
    // 0 and returns 1 with wrapped set. Were row 3 the only finding, it would be returned itself,
    // also as wrapped.
    for (int i = step > 0 ? 0 : Count() - 1; i >= 0 && i < Count(); i += step) {
        if (IsFinding(i)) {
            if (wrapped)
                *wrapped = true;
            return i;
        }
        if (i == row)
            break;
    }
    return -1;
}
