// The view's long lines: which there are, the window of columns the editor
// component holds of each, and caret, selection and copying across them.

#include "xmlview.h"

#include "xmlcolouring.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The component's classes of characters for moving by words.
enum TCharClass { ccSpace, ccNewLine, ccWord, ccPunctuation };

TCharClass ClassOf(unsigned char c)
{
    if (c == '\n' || c == '\r')
        return ccNewLine;
    if (c < 0x20 || c == ' ')
        return ccSpace;
    if (c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
        return ccWord;
    return ccPunctuation;
}

// The start of the word after `pos` (forward) or of the one before it, as the
// component's word moves find it: over a run of one class and the blanks
// after it, or back over blanks and a run of one class.
qsizetype WordMove(QByteArrayView text, qsizetype pos, bool forward)
{
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(text[i]); };
    if (forward) {
        if (pos >= text.size())
            return pos;
        const TCharClass start = ClassOf(at(pos));
        while (pos < text.size() && ClassOf(at(pos)) == start)
            ++pos;
        while (pos < text.size() && ClassOf(at(pos)) == ccSpace)
            ++pos;
    } else {
        while (pos > 0 && ClassOf(at(pos - 1)) == ccSpace)
            --pos;
        if (pos > 0) {
            const TCharClass start = ClassOf(at(pos - 1));
            while (pos > 0 && ClassOf(at(pos - 1)) == start)
                --pos;
        }
    }
    // Never inside a character: its continuation bytes are words all the same.
    while (pos > 0 && pos < text.size() && (at(pos) & 0xC0) == 0x80)
        forward ? ++pos : --pos;
    return pos;
}

} // namespace

// ---- Long lines: which there are and what the component holds of them

void TXmlView::FindLongLines()
{
    if (FText.size() <= LongLineBytes)
        return;
    const char *data = FText.constData();
    const qsizetype size = FText.size();
    qsizetype start = 0;
    int line = 0;
    while (start <= size) {
        const void *lf = std::memchr(data + start, '\n', size_t(size - start));
        const qsizetype end = lf ? static_cast<const char *>(lf) - data : size;
        if (end - start > LongLineBytes) {
            TLongLine longLine;
            longLine.Line = line;
            longLine.Start = start;
            longLine.Size = end - start;
            longLine.Columns = TLineColumns(QByteArrayView(FText).sliced(start, end - start));
            FLongest = qMax(FLongest, longLine.Columns.Count());
            FLong.push_back(std::move(longLine));
        }
        if (!lf)
            break;
        start = end + 1;
        ++line;
    }
}

void TXmlView::LoadWindowed()
{
    FRestart = std::make_unique<TXmlRestartPoints>(FText);
    ResetScale();
    FWindow = WindowAround(0, VisibleColumns());
    // The short lines as they are, straight from the document; of each long
    // line the columns of the first window.
    qsizetype copied = 0;
    for (TLongLine &line : FLong) {
        if (line.Start > copied)
            SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(line.Start - copied), FText.constData() + copied);
        line.Window = FWindow;
        line.SliceStart = 0;
        line.SliceEnd = line.Columns.OffsetOf(line.Text(FText), FWindow.End);
        line.Pad = false;
        line.PadExtra = 0;
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(line.SliceEnd), FText.constData() + line.Start);
        copied = line.Start + line.Size;
    }
    if (FText.size() > copied)
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(FText.size() - copied), FText.constData() + copied);
}

void TXmlView::ResetScale()
{
    // Measured over many characters, since the component gives whole pixels.
    const QByteArray sample(8192, '0');
    const double width
        = double(SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_DEFAULT), sample.constData())) / 8192.0;
    FScale = TColumnScale(width, FLongest);
    for (TLongLine &line : FLong)
        line.Window = { -1, -1 }; // their tabs reach to places that have moved
}

const TXmlView::TLongLine *TXmlView::LongLine(int line) const
{
    const auto found = std::lower_bound(
        FLong.cbegin(), FLong.cend(), line, [](const TLongLine &l, int value) { return l.Line < value; });
    return found != FLong.cend() && found->Line == line ? &*found : nullptr;
}

TXmlView::TLongLine *TXmlView::LongLine(int line)
{
    return const_cast<TLongLine *>(std::as_const(*this).LongLine(line));
}

long TXmlView::ShownLineStart(int line) const
{
    return SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}

long TXmlView::ShownLineEnd(int line) const
{
    return SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
}

qsizetype TXmlView::LineStart(int line) const
{
    // Short lines follow the last long line before them as the component has them.
    const auto after = std::upper_bound(
        FLong.cbegin(), FLong.cend(), line, [](int value, const TLongLine &l) { return value < l.Line; });
    if (after == FLong.cbegin())
        return ShownLineStart(line);
    const TLongLine &before = *(after - 1);
    if (before.Line == line)
        return before.Start;
    return before.Start + before.Size + 1 + (ShownLineStart(line) - ShownLineStart(before.Line + 1));
}

qsizetype TXmlView::LineSize(int line) const
{
    if (const TLongLine *longLine = LongLine(line))
        return longLine->Size;
    return ShownLineEnd(line) - ShownLineStart(line);
}

QByteArrayView TXmlView::LineText(int line) const
{
    return QByteArrayView(FText).sliced(LineStart(line), LineSize(line));
}

qsizetype TXmlView::Absolute(const TPlace &place) const
{
    return LineStart(place.Line) + place.Offset;
}

qint64 TXmlView::ColumnOf(const TPlace &place) const
{
    if (const TLongLine *longLine = LongLine(place.Line))
        return longLine->Columns.ColumnOf(longLine->Text(FText), place.Offset) + place.Virtual;
    return CountCharacters(LineText(place.Line).first(place.Offset)) + place.Virtual;
}

TXmlView::TPlace TXmlView::PlaceAt(int line, qint64 column) const
{
    if (const TLongLine *longLine = LongLine(line)) {
        if (column <= longLine->Columns.Count())
            return { line, longLine->Columns.OffsetOf(longLine->Text(FText), column), 0 };
        return { line, longLine->Size, column - longLine->Columns.Count() };
    }
    const QByteArrayView text = LineText(line);
    const qsizetype characters = CountCharacters(text);
    if (column <= characters)
        return { line, SkipCharacters(text, column), 0 };
    return { line, text.size(), column - characters };
}

TXmlView::TPlace TXmlView::PlaceOfOffset(qsizetype offset) const
{
    offset = qBound<qsizetype>(0, offset, FText.size());
    while (offset < FText.size() && (static_cast<unsigned char>(FText.at(offset)) & 0xC0) == 0x80)
        ++offset; // inside a character: the start of the next one
    // In a long line, or in the short lines after the last long line before
    // the offset, which the component holds as they are.
    const auto after = std::upper_bound(
        FLong.cbegin(), FLong.cend(), offset, [](qsizetype value, const TLongLine &l) { return value < l.Start; });
    long shown = long(offset);
    if (after != FLong.cbegin()) {
        const TLongLine &before = *(after - 1);
        if (offset <= before.Start + before.Size)
            return { before.Line, offset - before.Start, 0 };
        shown = ShownLineStart(before.Line + 1) + long(offset - (before.Start + before.Size + 1));
    }
    const int line = int(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(shown)));
    return { line, offset - LineStart(line), 0 };
}

TXmlView::TPlace TXmlView::FromShown(const TShown &shown) const
{
    const int line = int(SendScintilla(SCI_LINEFROMPOSITION, shown.Position));
    const long offset = shown.Position - ShownLineStart(line);
    const TLongLine *longLine = LongLine(line);
    if (!longLine)
        return { line, offset, shown.Virtual };
    const int pad = longLine->Pad ? 1 : 0;
    if (offset < pad)
        return { line, 0, 0 }; // the start of the line, in front of the part held
    const qsizetype real = longLine->SliceStart + offset - pad;
    if (real >= longLine->Size)
        return { line, longLine->Size, shown.Virtual + longLine->PadExtra };
    return { line, real, 0 };
}

TXmlView::TShown TXmlView::ToShown(const TPlace &place) const
{
    const long start = ShownLineStart(place.Line);
    const TLongLine *longLine = LongLine(place.Line);
    if (!longLine)
        return { start + long(place.Offset), long(place.Virtual) };
    // Places outside the part held show at its edge; the view keeps the true place.
    const int pad = longLine->Pad ? 1 : 0;
    if (place.Offset < longLine->SliceStart)
        return { start, 0 };
    if (place.Offset > longLine->SliceEnd)
        return { ShownLineEnd(place.Line), 0 };
    const long shown = start + pad + long(place.Offset - longLine->SliceStart);
    if (place.Offset < longLine->Size)
        return { shown, 0 };
    const qint64 beyond = place.Virtual - longLine->PadExtra;
    return beyond < 0 ? TShown { start, 0 } : TShown { shown, long(beyond) };
}

TXmlView::TShown TXmlView::ShownCaret() const
{
    const long main = SendScintilla(SCI_GETMAINSELECTION);
    return { SendScintilla(SCI_GETSELECTIONNCARET, main), SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, main) };
}

TXmlView::TShown TXmlView::ShownAnchor() const
{
    const long main = SendScintilla(SCI_GETMAINSELECTION);
    return { SendScintilla(SCI_GETSELECTIONNANCHOR, main), SendScintilla(SCI_GETSELECTIONNANCHORVIRTUALSPACE, main) };
}

TXmlView::TPlace TXmlView::CurrentCaret() const
{
    const TShown shown = ShownCaret();
    return shown == FShownCaret ? FCaret : FromShown(shown);
}

TXmlView::TPlace TXmlView::CurrentAnchor() const
{
    const TShown shown = ShownAnchor();
    return shown == FShownAnchor ? FAnchor : FromShown(shown);
}

void TXmlView::TakeSelection()
{
    FCaret = CurrentCaret();
    FAnchor = CurrentAnchor();
    FShownCaret = ShownCaret();
    FShownAnchor = ShownAnchor();
}

void TXmlView::ShowSelection()
{
    const TShown caret = ToShown(FCaret);
    const TShown anchor = ToShown(FAnchor);
    if (caret != ShownCaret() || anchor != ShownAnchor()) {
        SendScintilla(SCI_SETSELECTION, static_cast<unsigned long>(caret.Position), anchor.Position);
        SendScintilla(SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, caret.Virtual);
        SendScintilla(SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0UL, anchor.Virtual);
    }
    FShownCaret = ShownCaret();
    FShownAnchor = ShownAnchor();
}

void TXmlView::Reslice(TLongLine &line)
{
    const QByteArrayView text = line.Text(FText);
    const qint64 count = line.Columns.Count();
    qsizetype sliceStart = line.Size;
    qsizetype sliceEnd = line.Size;
    qint64 padExtra = 0;
    if (FWindow.First < count) {
        sliceStart = line.Columns.OffsetOf(text, FWindow.First);
        sliceEnd = line.Columns.OffsetOf(text, qMin(FWindow.End, count));
    } else {
        padExtra = FWindow.First - count;
    }
    const bool pad = FWindow.First > 0;
    line.Window = FWindow;
    if (sliceStart == line.SliceStart && sliceEnd == line.SliceEnd && pad == line.Pad && padExtra == line.PadExtra)
        return;

    QByteArray shown;
    shown.reserve(sliceEnd - sliceStart + 1);
    if (pad)
        shown += '\t';
    shown += text.sliced(sliceStart, sliceEnd - sliceStart);
    SendScintilla(SCI_SETREADONLY, 0UL);
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(ShownLineStart(line.Line)), ShownLineEnd(line.Line));
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(shown.size()), shown.constData());
    SendScintilla(SCI_SETREADONLY, 1UL);
    SendScintilla(SCI_CLEARTABSTOPS, static_cast<unsigned long>(line.Line));
    if (pad)
        SendScintilla(
            SCI_ADDTABSTOP, static_cast<unsigned long>(line.Line), long(std::lround(FScale.X(FWindow.First))));
    line.SliceStart = sliceStart;
    line.SliceEnd = sliceEnd;
    line.Pad = pad;
    line.PadExtra = padExtra;
    if (!line.Underlined.empty())
        MarkLongLine(line);
}

void TXmlView::ResliceLines(int first, int last)
{
    auto it = std::lower_bound(
        FLong.begin(), FLong.end(), first, [](const TLongLine &l, int value) { return l.Line < value; });
    bool changed = false;
    for (; it != FLong.end() && it->Line <= last; ++it) {
        if (it->Window == FWindow)
            continue;
        if (!changed)
            TakeSelection();
        changed = true;
        Reslice(*it);
    }
    if (changed)
        ShowSelection();
}

qint64 TXmlView::VisibleColumns() const
{
    return qint64(qMax(1, viewport()->width() - MarginsWidth()) / FScale.CharacterWidth()) + 1;
}

int TXmlView::MarginsWidth() const
{
    int width = 0;
    for (int m = 0; m < 5; ++m)
        width += marginWidth(m);
    return width;
}

qint64 TXmlView::ColumnAtX(double x) const
{
    // Inside the window text stands at its own width from the window's
    // place on; elsewhere the scale tells.
    const double windowX = FScale.X(FWindow.First);
    const double windowEnd = windowX + double(FWindow.End - FWindow.First) * FScale.CharacterWidth();
    if (x >= windowX && x <= windowEnd)
        return FWindow.First + qint64((x - windowX) / FScale.CharacterWidth());
    return FScale.Column(x);
}

qint64 TXmlView::FirstVisibleColumn() const
{
    return ColumnAtX(double(SendScintilla(SCI_GETXOFFSET)));
}

void TXmlView::MoveWindow(const TColumnWindow &window)
{
    FWindow = window;
}

void TXmlView::KeepCaretInWindow()
{
    // On a short line the caret stands where its column would stand on a
    // long line at the same place across the view, which in the squeezed
    // part of the axis is a column further right.
    const qint64 column
        = LongLine(FCaret.Line) ? ColumnOf(FCaret) : ColumnAtX(double(ColumnOf(FCaret)) * FScale.CharacterWidth());
    if (WindowHolds(FWindow, column, column + 1, FLongest))
        return;
    const qint64 visible = VisibleColumns();
    MoveWindow(WindowAround(qMax<qint64>(0, column - visible / 2), column + visible / 2));
}

void TXmlView::FollowView()
{
    const qint64 visible = VisibleColumns();
    const qint64 first = FirstVisibleColumn();
    if (!WindowHolds(FWindow, first, first + visible, FLongest)) {
        // What stands at the left edge stays there: in the squeezed part of
        // the axis the window's place moves by more than its text.
        const double x = double(SendScintilla(SCI_GETXOFFSET));
        const double windowX = FScale.X(FWindow.First);
        double column = double(FScale.Column(x));
        if (x >= windowX && x <= windowX + double(FWindow.End - FWindow.First) * FScale.CharacterWidth())
            column = double(FWindow.First) + (x - windowX) / FScale.CharacterWidth();
        MoveWindow(WindowAround(first, first + visible));
        const double newX = FScale.X(FWindow.First) + (column - double(FWindow.First)) * FScale.CharacterWidth();
        if (std::abs(newX - x) >= 1)
            SendScintilla(SCI_SETXOFFSET, static_cast<unsigned long>(std::lround(newX)));
    }
    const int top = int(SendScintilla(SCI_GETFIRSTVISIBLELINE));
    const int bottom = top + int(SendScintilla(SCI_LINESONSCREEN)) + 1;
    ResliceLines(top, bottom);
    StyleThrough(qMin(bottom, LineCount() - 1));
    auto it = std::lower_bound(
        FLong.cbegin(), FLong.cend(), top, [](const TLongLine &l, int value) { return l.Line < value; });
    for (; it != FLong.cend() && it->Line <= bottom; ++it)
        WidenScroll(*it);
}

void TXmlView::WidenScroll(const TLongLine &line)
{
    const double end = FScale.X(line.Columns.Count()) + 2 * FScale.CharacterWidth();
    const long width = long(std::ceil(qMin(end, double(INT_MAX / 2))));
    if (width > SendScintilla(SCI_GETSCROLLWIDTH))
        SendScintilla(SCI_SETSCROLLWIDTH, static_cast<unsigned long>(width));
}

void TXmlView::StyleThrough(int lastLine)
{
    if (lastLine < 0)
        return;
    const long wanted = lastLine + 1 < LineCount() ? ShownLineStart(lastLine + 1) : SendScintilla(SCI_GETLENGTH);
    for (int guard = 0; guard <= int(FLong.size()) + 1; ++guard) {
        const long styled = SendScintilla(SCI_GETENDSTYLED);
        if (styled >= wanted)
            return;
        const int line = int(SendScintilla(SCI_LINEFROMPOSITION, styled));
        auto next = std::lower_bound(
            FLong.begin(), FLong.end(), line, [](const TLongLine &l, int value) { return l.Line < value; });
        if (next == FLong.end() || next->Line > lastLine) {
            SendScintilla(SCI_COLOURISE, static_cast<unsigned long>(ShownLineStart(line)), wanted);
            return;
        }
        // Short lines by the component's own colouring, long lines as the whole line is coloured.
        if (next->Line > line)
            SendScintilla(SCI_COLOURISE, static_cast<unsigned long>(ShownLineStart(line)), ShownLineStart(next->Line));
        ColourLongLine(*next);
    }
}

bool TXmlView::WithinScan(qsizetype pos) const
{
    return pos - FRestart->Scanned() <= FScanBudget;
}

void TXmlView::WaitForScan(qsizetype pos, int line)
{
    FScanTarget = qMax(FScanTarget, pos);
    FScanLine = FScanLine < 0 ? line : qMin(FScanLine, line);
    if (!FScanTimer->isActive())
        FScanTimer->start();
}

void TXmlView::ScanOn()
{
    if (!FRestart || FScanTarget < 0)
        return;
    // A piece at a time, each a short while, so that keys and paints come between.
    const qsizetype piece = qMax<qsizetype>(FScanBudget / 4, 4096);
    FRestart->Before(qMin(FScanTarget, FRestart->Scanned() + piece));
    if (FRestart->Scanned() < FScanTarget) {
        FScanTimer->start();
        return;
    }
    // Read far enough: the waiting line and what follows it are coloured again.
    const int line = FScanLine;
    FScanTarget = -1;
    FScanLine = -1;
    if (line >= 0 && line < LineCount())
        SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(ShownLineStart(line)), 0L);
    viewport()->update();
}

void TXmlView::ColourLongLine(TLongLine &line)
{
    const qsizetype first = line.Start + line.SliceStart;
    const qsizetype end = line.Start + line.SliceEnd;
    const qsizetype lineEnd = line.Start + line.Size;
    QByteArray styles;
    if (end > first && !WithinScan(end) && (first < FColouredFrom || end > FColouredFrom + FColouredFinal)) {
        // Far down the line: shown at once, coloured once the text before it has been read.
        styles = QByteArray(end - first, char(XmlStyle::Text));
        WaitForScan(end, line.Line);
    } else if (end > first) {
        if (first < FColouredFrom || end > FColouredFrom + FColouredFinal) {
            // From a place where the colouring starts afresh to one after the
            // part, so that it sees what follows each of the part's characters.
            const qsizetype from = FRestart->Before(first);
            qsizetype to = FRestart->After(end);
            qsizetype trusted = to;
            if (to > lineEnd) {
                to = qMin(FText.size(), qMax(end + 256, lineEnd));
                trusted = qMin(to, qMax(end, lineEnd));
            }
            FColoured = XmlStyles(QByteArrayView(FText).sliced(from, to - from));
            FColouredFrom = from;
            FColouredFinal = trusted - from;
        }
        styles = FColoured.mid(first - FColouredFrom, end - first);
    }
    const bool last = line.Line + 1 >= LineCount();
    if (!last && !line.EndKnown && !WithinScan(lineEnd)) {
        line.EndStyle = char(XmlStyle::Text);
        line.EndLineState = XmlTextState;
        WaitForScan(lineEnd, line.Line);
    } else if (!last && !line.EndKnown) {
        const qsizetype from = FRestart->Before(lineEnd);
        TXmlColourState state = XmlTextState;
        const QByteArray tail = XmlStyles(QByteArrayView(FText).sliced(from, lineEnd + 1 - from), &state);
        line.EndStyle = tail.back();
        line.EndLineState = state;
        line.EndKnown = true;
    }
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(ShownLineStart(line.Line)), 0L);
    if (line.Pad)
        SendScintilla(SCI_SETSTYLING, 1UL, 0L);
    if (!styles.isEmpty())
        SendScintilla(SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()), styles.constData());
    if (!last) {
        SendScintilla(SCI_SETSTYLING, 1UL, long(static_cast<unsigned char>(line.EndStyle)));
        SendScintilla(SCI_SETLINESTATE, static_cast<unsigned long>(line.Line), long(line.EndLineState));
    }
}

// ---- Caret, selection and copying with long lines

void TXmlView::MoveCaretTo(const TPlace &place, bool extend)
{
    FCaret = place;
    if (!extend)
        FAnchor = place;
    KeepCaretInWindow();
    const int page = int(SendScintilla(SCI_LINESONSCREEN));
    ResliceLines(place.Line - page - 1, place.Line + page + 1);
    ShowSelection();
    SendScintilla(SCI_SCROLLCARET);
    SendScintilla(SCI_CHOOSECARETX);
}

bool TXmlView::PrepareKey(QKeyEvent *event)
{
    TakeSelection();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const int key = event->key();
    const int last = LineCount() - 1;
    const qint64 visible = VisibleColumns();

    if (event->matches(QKeySequence::SelectAll)) {
        FAnchor = TPlace();
        FCaret = { last, LineSize(last), 0 };
        ShowSelection();
        return true;
    }
    if (control && !alt && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        // A word may be longer than the part held: the view finds its end
        // itself, in the document's text as the component would.
        const bool forward = key == Qt::Key_Right;
        const qsizetype from = Absolute({ FCaret.Line, FCaret.Offset, 0 });
        const qsizetype to = WordMove(FText, from, forward);
        const QByteArrayView crossed = QByteArrayView(FText).sliced(qMin(from, to), qAbs(to - from));
        const int line = FCaret.Line + int(forward ? crossed.count('\n') : -crossed.count('\n'));
        const TPlace place { line, to - LineStart(line), 0 };
        MoveCaretTo(place, shift);
        return true;
    }
    if (key == Qt::Key_Home) {
        MoveWindow(WindowAround(0, visible));
        ResliceLines(control ? 0 : FCaret.Line, control ? 0 : FCaret.Line);
    } else if (key == Qt::Key_End) {
        const int line = control ? last : FCaret.Line;
        const qint64 end = ColumnOf({ line, LineSize(line), 0 });
        MoveWindow(WindowAround(qMax<qint64>(0, end - visible), end));
        ResliceLines(line, line);
    } else {
        // The other keys that move the caret go a step or a page from it;
        // the rest (modifiers alone, copying) leave the window where it is.
        static const int steps[] = { Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp,
            Qt::Key_PageDown, Qt::Key_BracketLeft, Qt::Key_BracketRight, Qt::Key_Slash, Qt::Key_Backslash };
        if (std::find(std::cbegin(steps), std::cend(steps), key) == std::cend(steps))
            return false;
        KeepCaretInWindow();
    }
    const int page = int(SendScintilla(SCI_LINESONSCREEN));
    ResliceLines(FCaret.Line - page - 1, FCaret.Line + page + 1);
    ShowSelection();
    return false;
}

void TXmlView::WidenWordSelection()
{
    // A double click selects a word within the part held; a word may go on beyond it.
    TakeSelection();
    if (FCaret.Line != FAnchor.Line)
        return;
    const TLongLine *line = LongLine(FCaret.Line);
    if (!line)
        return;
    const QByteArrayView text = line->Text(FText);
    TPlace &left = FAnchor.Offset <= FCaret.Offset ? FAnchor : FCaret;
    TPlace &right = FAnchor.Offset <= FCaret.Offset ? FCaret : FAnchor;
    bool widened = false;
    if (left.Offset == line->SliceStart && left.Offset > 0 && left.Offset < text.size()) {
        const TCharClass word = ClassOf(static_cast<unsigned char>(text[left.Offset]));
        while (left.Offset > 0 && ClassOf(static_cast<unsigned char>(text[left.Offset - 1])) == word)
            --left.Offset;
        widened = true;
    }
    if (right.Offset == line->SliceEnd && right.Offset < text.size() && right.Offset > 0) {
        const TCharClass word = ClassOf(static_cast<unsigned char>(text[right.Offset - 1]));
        while (right.Offset < text.size() && ClassOf(static_cast<unsigned char>(text[right.Offset])) == word)
            ++right.Offset;
        widened = true;
    }
    if (widened)
        ShowSelection();
}

void TXmlView::WidenLineSelection()
{
    // Selecting whole lines (a triple click) reaches the end of the part held
    // of the last one; the line goes on to its own end.
    TakeSelection();
    TShown &high = FShownCaret.Position >= FShownAnchor.Position ? FShownCaret : FShownAnchor;
    TShown &low = FShownCaret.Position >= FShownAnchor.Position ? FShownAnchor : FShownCaret;
    TPlace &end = FShownCaret.Position >= FShownAnchor.Position ? FCaret : FAnchor;
    const int lowLine = int(SendScintilla(SCI_LINEFROMPOSITION, low.Position));
    const TLongLine *line = LongLine(end.Line);
    if (!line || line->SliceEnd >= line->Size || low.Position != ShownLineStart(lowLine)
        || high.Position != ShownLineEnd(end.Line) || end.Offset != line->SliceEnd)
        return;
    end.Offset = line->Size;
}

QByteArray TXmlView::TextBetween(const TPlace &from, const TPlace &to) const
{
    const qsizetype a = Absolute(from);
    const qsizetype b = Absolute(to);
    return FText.mid(qMin(a, b), qAbs(b - a));
}

QMimeData *TXmlView::toMimeData(const QByteArray &text, bool rectangular) const
{
    if (!HoldsLongLines())
        return QsciScintilla::toMimeData(text, rectangular);
    // The component copies what it holds; the document's text is copied
    // instead: the selection, or without one the caret's line.
    const TPlace caret = CurrentCaret();
    const TPlace anchor = CurrentAnchor();
    if (caret.Line == anchor.Line && caret.Offset == anchor.Offset && !rectangular) {
        QByteArray line = LineText(caret.Line).toByteArray();
        line += '\n';
        return QsciScintilla::toMimeData(line, false);
    }
    return QsciScintilla::toMimeData(SelectedText(), rectangular);
}
