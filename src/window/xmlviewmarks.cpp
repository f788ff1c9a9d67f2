// The marks a check leaves in the XML view.
#include "xmlview.h"

#include "explanations.h"
#include "findings.h"

#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <climits>

namespace {

constexpr int FindingMarker = 0; // drawn in the line-number margin
constexpr int FindingIndicator = 8; // the first indicator number free for programs
// A line of a machine-written file can carry thousands of findings: the tool
// tip names the first ones.
constexpr int MaxTipMessages = 20;
// How many lines are marked at once when they come near the view.
constexpr int MarkBlockLines = 256;

} // namespace

void TXmlView::SetUpFindingMarks()
{
    markerDefine(QsciScintilla::LeftRectangle, FindingMarker);
    setMarkerBackgroundColor(QColor(208, 32, 32), FindingMarker);
    setMarkerForegroundColor(QColor(208, 32, 32), FindingMarker);
    setMarginMarkerMask(0, 1 << FindingMarker);
    SendScintilla(SCI_INDICSETSTYLE, FindingIndicator, INDIC_SQUIGGLE);
    SendScintilla(SCI_INDICSETFORE, FindingIndicator, QColor(208, 32, 32));
    SendScintilla(SCI_INDICSETUNDER, FindingIndicator, 1L);
    viewport()->installEventFilter(this);
}

void TXmlView::ClearFindingMarks()
{
    if (FFindingMarks.isEmpty())
        return;
    FFindingMarks.clear();
    FMarkedBlocks.clear();
    for (TLongLine &line : FLong)
        line.Underlined.clear();
    SendScintilla(SCI_MARKERDELETEALL, FindingMarker);
    SendScintilla(SCI_SETINDICATORCURRENT, FindingIndicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0L, SendScintilla(SCI_GETLENGTH));
}

void TXmlView::SetFindingMarks(QList<TFindingMark> marks)
{
    ClearFindingMarks();
    const int lineCount = LineCount();
    FFindingMarks = std::move(marks);
    FFindingMarks.removeIf([lineCount](const TFindingMark &mark) { return mark.Line < 1 || mark.Line > lineCount; });
    // The validator reports in document order, as a rule.
    const auto before = [](const TFindingMark &a, const TFindingMark &b) {
        return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
    };
    if (!std::is_sorted(FFindingMarks.cbegin(), FFindingMarks.cend(), before))
        std::stable_sort(FFindingMarks.begin(), FFindingMarks.end(), before);
    if (!FFindingMarks.isEmpty())
        FMarkedBlocks.assign(std::size_t(lineCount / MarkBlockLines + 1), false);
    MarkFindingsInView();
}

void TXmlView::MarkFindingsInView()
{
    if (FFindingMarks.isEmpty())
        return;
    // Marking a hundred thousand findings costs the component far more than
    // reading them: it is done for the lines around the view only, a block of
    // lines at a time, when they come near it.
    const int top = int(SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE)));
    const int bottom = top + int(SendScintilla(SCI_LINESONSCREEN)) + 1;
    const int firstBlock = qMax(0, top - MarkBlockLines / 2) / MarkBlockLines;
    const int lastBlock = qMin<int>(int(FMarkedBlocks.size()) - 1, (bottom + MarkBlockLines / 2) / MarkBlockLines);
    for (int block = firstBlock; block <= lastBlock; ++block) {
        if (FMarkedBlocks[std::size_t(block)])
            continue;
        FMarkedBlocks[std::size_t(block)] = true;
        MarkLines(block * MarkBlockLines + 1, (block + 1) * MarkBlockLines);
    }
}

void TXmlView::MarkLines(int first, int last)
{
    const auto byLine = [](const TFindingMark &mark, int line) { return mark.Line < line; };
    const auto from = std::lower_bound(FFindingMarks.cbegin(), FFindingMarks.cend(), first, byLine);
    const auto to = std::lower_bound(from, FFindingMarks.cend(), last + 1, byLine);
    if (from == to)
        return;
    SendScintilla(SCI_SETINDICATORCURRENT, FindingIndicator);
    // The whole text, to find the element or attribute a finding names. Where
    // lines are shown through a window the component holds parts of them only:
    // there each mark stays on its one character.
    QByteArrayView document;
    if (!HoldsLongLines()) {
        const auto *text = reinterpret_cast<const char *>(SendScintilla(SCI_GETCHARACTERPOINTER));
        if (text)
            document = QByteArrayView(text, qsizetype(SendScintilla(SCI_GETLENGTH)));
    }
    int line = 0;
    TLongLine *longLine = nullptr;
    qsizetype offset = 0; // of character `column` in a long line
    long lineStart = 0;
    long lineEnd = 0;
    long characters = 0;
    long position = 0; // of character `column`
    long column = 1;
    // In line and column order the character positions are found walking
    // forward through each line once, however many findings it has.
    for (auto mark = from; mark != to; ++mark) {
        if (mark->Line != line) {
            if (longLine)
                MarkLongLine(*longLine);
            line = mark->Line;
            longLine = LongLine(line - 1);
            if (longLine) {
                // The component holds a part of it only: the places are kept
                // in the line's own bytes and drawn for each part held.
                longLine->Underlined.clear();
                characters = long(qMin<qint64>(longLine->Columns.Count(), LONG_MAX));
                offset = 0;
            } else {
                lineStart = SendScintilla(SCI_POSITIONFROMLINE, line - 1);
                lineEnd = SendScintilla(SCI_GETLINEENDPOSITION, line - 1);
                characters = SendScintilla(SCI_COUNTCHARACTERS, lineStart, lineEnd);
                position = lineStart;
            }
            column = 1;
            SendScintilla(SCI_MARKERADD, line - 1, FindingMarker);
        }
        if (characters == 0)
            continue; // an empty line has only its bar
        // Beyond the line's end the last character stands for it.
        const long target = std::clamp<long>(mark->Column, 1, characters);
        if (longLine) {
            const QByteArrayView text = longLine->Text(FText);
            if (target != column) {
                // Forward from the last mark, so a line is walked once however many it has.
                offset += SkipCharacters(text.sliced(offset), target - column);
                column = target;
            }
            const qsizetype size = qMax<qsizetype>(1, SkipCharacters(text.sliced(offset), 1));
            if (longLine->Underlined.empty() || longLine->Underlined.back().first != offset)
                longLine->Underlined.emplace_back(offset, size);
            continue;
        }
        if (target != column) {
            position = SendScintilla(SCI_POSITIONRELATIVE, position, target - column);
            column = target;
        }
        if (!document.isEmpty()) {
            const TByteRange range = FindingRange(document, position, mark->Message);
            if (range.End > range.Start) {
                SendScintilla(
                    SCI_INDICATORFILLRANGE, static_cast<unsigned long>(range.Start), long(range.End - range.Start));
                continue;
            }
        }
        const long next = SendScintilla(SCI_POSITIONAFTER, position);
        SendScintilla(SCI_INDICATORFILLRANGE, position, std::max(1L, next - position));
    }
    if (longLine)
        MarkLongLine(*longLine);
}

void TXmlView::MarkLongLine(const TLongLine &line)
{
    // What was underlined before belongs to the part held before.
    const long start = ShownLineStart(line.Line);
    const long end = ShownLineEnd(line.Line);
    SendScintilla(SCI_SETINDICATORCURRENT, FindingIndicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(start), end - start);
    const int pad = line.Pad ? 1 : 0;
    auto it = std::lower_bound(line.Underlined.cbegin(), line.Underlined.cend(), line.SliceStart,
        [](const std::pair<qsizetype, qsizetype> &mark, qsizetype value) { return mark.first < value; });
    for (; it != line.Underlined.cend() && it->first < line.SliceEnd; ++it) {
        const long from = start + pad + long(it->first - line.SliceStart);
        const long size = long(qMin(it->second, line.SliceEnd - it->first));
        SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from), size);
    }
}

QString TXmlView::FindingTip(int line) const
{
    auto mark = std::lower_bound(FFindingMarks.cbegin(), FFindingMarks.cend(), line,
        [](const TFindingMark &m, int value) { return m.Line < value; });
    QStringList shown;
    // Each message's German explanation first, the validator's own words under it.
    for (; mark != FFindingMarks.cend() && mark->Line == line; ++mark) {
        if (shown.size() == MaxTipMessages) {
            shown.append(QStringLiteral("…"));
            break;
        }
        const TExplanation explanation = ExplainMessage(mark->Message);
        shown.append(
            explanation.Known ? explanation.Text + QStringLiteral("\n(") + mark->Message + u')' : mark->Message);
    }
    return shown.join(u'\n');
}

QList<int> TXmlView::MarkedLines() const
{
    QList<int> lines;
    long line = SendScintilla(SCI_MARKERNEXT, 0L, 1L << FindingMarker);
    while (line >= 0) {
        lines.append(int(line) + 1);
        line = SendScintilla(SCI_MARKERNEXT, line + 1, 1L << FindingMarker);
    }
    return lines;
}

QList<QPair<int, int>> TXmlView::UnderlinedCharacters() const
{
    QList<QPair<int, int>> found;
    const long length = SendScintilla(SCI_GETLENGTH);
    long position = 0;
    while (position < length) {
        if (SendScintilla(SCI_INDICATORVALUEAT, FindingIndicator, position) == 0) {
            const long next = SendScintilla(SCI_INDICATOREND, FindingIndicator, position);
            if (next <= position)
                break;
            position = next;
            continue;
        }
        const long line = SendScintilla(SCI_LINEFROMPOSITION, position);
        if (LongLine(int(line))) {
            const qint64 column = ColumnOf(FromShown({ position, 0 }));
            found.append({ int(line) + 1, int(qMin<qint64>(column, INT_MAX - 1)) + 1 });
        } else {
            const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
            found.append({ int(line) + 1, int(SendScintilla(SCI_COUNTCHARACTERS, start, position)) + 1 });
        }
        position = SendScintilla(SCI_POSITIONAFTER, position);
    }
    return found;
}

bool TXmlView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const long height = SendScintilla(SCI_TEXTHEIGHT, 0UL);
        QString tip;
        if (height > 0 && !FFindingMarks.isEmpty()) {
            const long visible = SendScintilla(SCI_GETFIRSTVISIBLELINE) + help->pos().y() / height;
            const long line = SendScintilla(SCI_DOCLINEFROMVISIBLE, visible);
            if (line < LineCount())
                tip = FindingTip(int(line) + 1);
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QsciScintilla::eventFilter(watched, event);
}
