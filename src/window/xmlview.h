#pragma once

#include <QTimer>

#include "findings.h"
#include "longlines.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class TXmlLexer;

// The read-only XML view: UTF-8 text in LF lines, XML colouring, line numbers
// with at least three digits and leading zeros, and a caret that may stand
// past the end of its line. Lines and columns are counted from 1, columns in
// characters (a tab counts one).
//
// Lines longer than LongLineBytes are handed to the editor component only in
// part: the columns of a window around what is in view (the same columns for
// every long line), behind a tab that reaches to where those columns stand.
// The window follows the view, the caret and the keys that move it; the view
// keeps the document's caret and selection itself, colours the part it holds
// as the whole line would be coloured, and copies the document's text.
class TXmlView : public QsciScintilla
{
    Q_OBJECT

public:
    explicit TXmlView(QWidget *parent = nullptr);
    ~TXmlView() override;

    // Replaces the text with `lfText` (all bytes, NUL included) and puts the
    // caret on line 1, column 1 at the top left of the view.
    void SetDocumentText(const QByteArray &lfText);
    void ClearDocument();

    int LineCount() const;
    int CaretLine() const;
    int CaretColumn() const;
    // Line limited to the document; the column is taken as it is (past the
    // end of a line the caret stands in virtual space).
    void SetCaret(int line, int column);

    // The selected text of the document, as copying gives it.
    QByteArray SelectedText() const;
    // The document as the view holds it: its lines joined by LF.
    const QByteArray &DocumentText() const { return FText; }
    // Selects bytes [start, end) of DocumentText() (offsets inside a
    // character count as its start), the caret at `end`, and scrolls the
    // selection into view.
    void SelectBytes(qsizetype start, qsizetype end);
    // The selection as bytes [first, second) of DocumentText(); the caret's
    // place twice when nothing is selected (virtual space not counted).
    std::pair<qsizetype, qsizetype> SelectedBytes() const;
    // Whether some lines are shown through a window.
    bool HoldsLongLines() const { return !FLong.empty(); }
    // How far ahead of what it has read the colouring reads at once before a
    // part of a long line is shown (64 MiB). A part further on is shown
    // uncoloured at once and coloured when the text up to it has been read,
    // a piece at a time, while the window keeps answering. For tests.
    void SetColourScanBudget(qsizetype bytes) { FScanBudget = qMax<qsizetype>(bytes, 1); }
    // Whether a part waits for its colours.
    bool ColoursPending() const { return FScanTarget >= 0; }

    // Marks the findings of a check: a bar in the margin of each line with a
    // finding, a squiggle under the element's start tag or the attribute the
    // finding names (FindingRange), else under the character of its column
    // (the line's last character when the column lies beyond it), and the
    // messages as a tool tip on the line. Loading a document removes them.
    // The component is given the bars and squiggles of the lines near what
    // the view shows, a block of lines at a time as the view comes to them.
    void SetFindingMarks(QList<TFindingMark> marks);
    void ClearFindingMarks();
    // What the tool tip of line `line` (from 1) says; empty for a line without findings.
    QString FindingTip(int line) const;
    // The lines (from 1) with a bar, and each underlined character shown as
    // (line, column), as the component holds them.
    QList<int> MarkedLines() const;
    QList<QPair<int, int>> UnderlinedCharacters() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const override;

private:
    // A place in the document: line (from 0), byte offset in the line, and
    // the columns past the line's end.
    struct TPlace
    {
        int Line = 0;
        qsizetype Offset = 0;
        qint64 Virtual = 0;
        bool operator==(const TPlace &) const = default;
    };
    // A line longer than LongLineBytes and the part of it the component holds.
    struct TLongLine
    {
        int Line = 0;
        qsizetype Start = 0; // in the document's text
        qsizetype Size = 0;
        TLineColumns Columns;
        TColumnWindow Window { -1, -1 }; // what its part was made for
        qsizetype SliceStart = 0; // the part held: bytes [SliceStart, SliceEnd) of the line
        qsizetype SliceEnd = 0;
        bool Pad = false; // a tab in front of the part
        qint64 PadExtra = 0; // columns between the line's end and the window, when it ends before it
        bool EndKnown = false; // how the colouring leaves the line
        // The characters of findings to underline, as (byte offset, bytes) in
        // the line, in order: drawn again whenever the part held changes.
        std::vector<std::pair<qsizetype, qsizetype>> Underlined;
        char EndStyle = 0;
        int EndLineState = 0;
        QByteArrayView Text(const QByteArray &all) const { return QByteArrayView(all).sliced(Start, Size); }
    };
    // A caret or anchor as the component shows it.
    struct TShown
    {
        long Position = -1;
        long Virtual = 0;
        bool operator==(const TShown &) const = default;
    };

    void UpdateNumberMargin();
    void ShowCaretInContext();
    // Takes the caret's place across the line as the one the keys that go up
    // and down keep to, where loading a document left that for later.
    void SettleCaretX();
    int MarginsWidth() const; // where the text area begins in the viewport
    void SetUpFindingMarks();
    void MarkFindingsInView();
    void MarkLines(int first, int last); // from 1
    void MarkLongLine(const TLongLine &line);

    // ---- long lines
    void FindLongLines();
    void LoadWindowed();
    const TLongLine *LongLine(int line) const;
    TLongLine *LongLine(int line);
    long ShownLineStart(int line) const;
    long ShownLineEnd(int line) const;
    qsizetype LineStart(int line) const; // in the document's text
    qsizetype LineSize(int line) const;
    QByteArrayView LineText(int line) const;
    qint64 ColumnOf(const TPlace &place) const;
    TPlace PlaceAt(int line, qint64 column) const;
    TPlace PlaceOfOffset(qsizetype offset) const; // a byte offset of the document's text
    TPlace FromShown(const TShown &shown) const;
    TShown ToShown(const TPlace &place) const;
    TShown ShownCaret() const;
    TShown ShownAnchor() const;
    TPlace CurrentCaret() const;
    TPlace CurrentAnchor() const;
    void TakeSelection();
    void ShowSelection();
    void Reslice(TLongLine &line);
    void ResliceLines(int first, int last);
    qint64 VisibleColumns() const;
    qint64 ColumnAtX(double x) const;
    qint64 FirstVisibleColumn() const;
    void MoveWindow(const TColumnWindow &window);
    void KeepCaretInWindow();
    void FollowView();
    void StyleThrough(int lastLine);
    void ColourLongLine(TLongLine &line);
    bool WithinScan(qsizetype pos) const;
    void WaitForScan(qsizetype pos, int line);
    void ScanOn();
    void WidenScroll(const TLongLine &line);
    bool PrepareKey(QKeyEvent *event);
    void MoveCaretTo(const TPlace &place, bool extend);
    void WidenWordSelection();
    void WidenLineSelection();
    QByteArray TextBetween(const TPlace &from, const TPlace &to) const;
    qsizetype Absolute(const TPlace &place) const;
    void ResetScale();

    TXmlLexer *FLexer = nullptr;
    int FMarginDigits = 0;
    // The findings of the last check, in line and column order, and which
    // blocks of lines have their marks in the component.
    QList<TFindingMark> FFindingMarks;
    std::vector<bool> FMarkedBlocks;

    QByteArray FText; // the document, lines joined by LF
    std::vector<TLongLine> FLong; // ordered by line
    qint64 FLongest = 0;
    TColumnScale FScale;
    TColumnWindow FWindow;
    std::unique_ptr<TXmlRestartPoints> FRestart;
    // The colours of the text last coloured on its own, [FColouredFrom,
    // FColouredFrom + FColoured.size()), of which the first FColouredFinal
    // bytes are as the whole text has them: the next part held usually lies
    // elsewhere, but where no restart place comes for long, all of a line
    // is coloured once and kept.
    qsizetype FColouredFrom = 0;
    qsizetype FColouredFinal = 0;
    QByteArray FColoured;
    // Reading ahead for a part far down a long line: up to where, and the
    // first line whose colours wait for it (-1: none wait).
    QTimer *FScanTimer = nullptr;
    qsizetype FScanBudget = qsizetype(64) << 20;
    qsizetype FScanTarget = -1;
    int FScanLine = -1;
    TPlace FCaret;
    TPlace FAnchor;
    TShown FShownCaret;
    TShown FShownAnchor;
    bool FPreparing = false;
    bool FCaretXPending = false; // see SettleCaretX
};
