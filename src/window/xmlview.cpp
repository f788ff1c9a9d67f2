#include "xmlview.h"

#include "uifonts.h"
#include "xmlcolouring.h"
#include "xmllexer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int NumberMargin = 0;
constexpr int MarginPadding = 6;

QFont NumberFont()
{
    QFont font = MonoFont(11);
    font.setPointSize(8);
    return font;
}

// The editor component's accessible text counts the characters from the
// document's start to the caret whenever the view changes (a quarter of a
// second at the end of 50 MB), and Qt asks for a widget's accessible as soon
// as anything about the widget changes, whether an assistive technology
// listens or not. While none is active the view has a plain one; when one
// becomes active, that goes, and the next question gets the component's.
class TPlainViewAccessible : public QAccessibleWidget
{
public:
    explicit TPlainViewAccessible(QWidget *view)
        : QAccessibleWidget(view, QAccessible::EditableText)
    {
    }
};

// Whether an assistive technology has become active since the start, as
// the platform told its observers.
bool &AccessibilityActivated()
{
    static bool activated = false;
    return activated;
}

QAccessibleInterface *ViewAccessible(const QString &, QObject *object)
{
    auto *view = qobject_cast<TXmlView *>(object);
    if (!view || QAccessible::isActive() || AccessibilityActivated())
        return nullptr; // the component's own
    return new TPlainViewAccessible(view);
}

class TAccessibilityWatch : public QAccessible::ActivationObserver
{
public:
    void accessibilityActiveChanged(bool active) override
    {
        AccessibilityActivated() = active;
        if (!active)
            return;
        for (QWidget *widget : QApplication::allWidgets()) {
            if (!qobject_cast<TXmlView *>(widget))
                continue;
            QAccessibleInterface *plain = QAccessible::queryAccessibleInterface(widget);
            if (dynamic_cast<TPlainViewAccessible *>(plain))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(plain));
        }
    }
};

} // namespace

TXmlView::TXmlView(QWidget *parent)
    : QsciScintilla(parent)
{
    // Asked before the component's, which it installs with its first view.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(ViewAccessible);
        QAccessible::installActivationObserver(new TAccessibilityWatch);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    // The editor component sizes its fonts in points: 10 and 8 points are the
    // 13 and 11 pixels of the rest of the window at 96 dots per inch.
    QFont font = MonoFont(13);
    font.setPointSize(10);
    FLexer = new TXmlLexer(this);
    FLexer->setObjectName(QStringLiteral("synxmlsyn"));
    FLexer->setDefaultFont(font);
    FLexer->setFont(font);
    setLexer(FLexer);

    setUtf8(true);
    setEolMode(EolUnix);
    setReadOnly(true);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL); // a read-only view needs no undo copy of a large file
    setFrameShape(QFrame::NoFrame);
    setEdgeMode(EdgeNone);
    setWrapMode(WrapNone);
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(192, 220, 192));
    setTabWidth(8);
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, SCVS_USERACCESSIBLE | SCVS_RECTANGULARSELECTION);
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);

    // Scintilla numbers lines without leading zeros; the margin is drawn here.
    setMarginType(NumberMargin, SymbolMarginDefaultBackgroundColor);
    setMarginSensitivity(NumberMargin, false);
    setMarginsFont(NumberFont());
    for (int m = 1; m < 5; ++m)
        setMarginWidth(m, 0);
    UpdateNumberMargin();
    SetUpFindingMarks();
    FScanTimer = new QTimer(this);
    FScanTimer->setSingleShot(true);
    FScanTimer->setInterval(0);
    connect(FScanTimer, &QTimer::timeout, this, [this] { ScanOn(); });
    // Going to a finding keeps a few lines around the caret and scrolls
    // sideways no further than the caret needs.
    SendScintilla(SCI_SETYCARETPOLICY, CARET_SLOP | CARET_STRICT | CARET_EVEN, 3);
    SendScintilla(SCI_SETXCARETPOLICY, CARET_SLOP | CARET_EVEN, 24);

    // A new zoom changes the width of the characters, and with it where long lines' parts stand.
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, [this] {
        if (HoldsLongLines()) {
            ResetScale();
            viewport()->update();
        }
    });
}

TXmlView::~TXmlView() = default;

void TXmlView::SetDocumentText(const QByteArray &lfText)
{
    ClearFindingMarks();
    const bool heldLongLines = HoldsLongLines();
    FLexer->SetSkippableText(QByteArray()); // lets the text before go now
    FText = lfText;
    FLong.clear();
    FLongest = 0;
    FRestart.reset();
    FColoured.clear();
    FColouredFrom = FColouredFinal = 0;
    FScanTimer->stop();
    FScanTarget = -1;
    FScanLine = -1;
    FindLongLines();
    // Without long lines the component holds the document as it is: its colouring may pass over lines.
    if (!HoldsLongLines())
        FLexer->SetSkippableText(FText);

    // For each modification event QScintilla decodes the whole inserted or
    // removed text into a QString for its accessibility event, whether or not
    // anything listens: for a large file that is a third of the load time and
    // twice the file's size in memory. Unless an assistive technology is
    // active, the events are switched off while the text is replaced; nothing
    // else here listens to them.
    const bool quiet = !QAccessible::isActive();
    const long eventMask = SendScintilla(SCI_GETMODEVENTMASK);
    if (quiet)
        SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    setReadOnly(false);
    SendScintilla(SCI_CLEARALL);
    if (HoldsLongLines())
        LoadWindowed();
    else if (!lfText.isEmpty())
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(lfText.size()), lfText.constData());
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    if (quiet)
        SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(eventMask));
    setReadOnly(true);
    if (HoldsLongLines()) {
        // The caret goes to the start without the line it is in being laid
        // out for it: the first paint lays out what it shows anyway, and the
        // caret's place across the line is taken after that.
        SendScintilla(SCI_SETEMPTYSELECTION, 0UL);
        FCaretXPending = true;
    } else {
        SendScintilla(SCI_GOTOPOS, 0UL);
        FCaretXPending = false;
    }
    SendScintilla(SCI_SETXOFFSET, 0UL);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, 0UL);
    if (heldLongLines || HoldsLongLines()) {
        // The width follows what has been in view, as for short lines; a long line counts whole.
        SendScintilla(SCI_SETSCROLLWIDTH, 1);
        const int screen = int(SendScintilla(SCI_LINESONSCREEN)) + 1;
        for (auto it = FLong.cbegin(); it != FLong.cend() && it->Line <= screen; ++it)
            WidenScroll(*it);
    }
    FCaret = FAnchor = TPlace();
    FShownCaret = ShownCaret();
    FShownAnchor = ShownAnchor();
    UpdateNumberMargin();
}

void TXmlView::ClearDocument()
{
    SetDocumentText(QByteArray());
}

int TXmlView::LineCount() const
{
    return lines();
}

int TXmlView::CaretLine() const
{
    if (HoldsLongLines())
        return CurrentCaret().Line + 1;
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    return int(SendScintilla(SCI_LINEFROMPOSITION, pos)) + 1;
}

int TXmlView::CaretColumn() const
{
    if (HoldsLongLines())
        return int(qMin<qint64>(ColumnOf(CurrentCaret()), INT_MAX - 1)) + 1;
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, pos);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long characters = SendScintilla(SCI_COUNTCHARACTERS, start, pos);
    const long main = SendScintilla(SCI_GETMAINSELECTION);
    const long virtualSpace = SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, main);
    return int(characters + virtualSpace) + 1;
}

void TXmlView::SetCaret(int line, int column)
{
    const int count = LineCount();
    line = qBound(1, line, qMax(1, count));
    column = qMax(1, column);
    if (HoldsLongLines()) {
        MoveCaretTo(PlaceAt(line - 1, column - 1), false);
        ShowCaretInContext();
        return;
    }
    // Lines here are short: counting one costs little.
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line - 1);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line - 1);
    const long characters = SendScintilla(SCI_COUNTCHARACTERS, start, end);
    long pos = end;
    long virtualSpace = 0;
    if (column - 1 <= characters)
        pos = SendScintilla(SCI_POSITIONRELATIVE, start, long(column - 1));
    else
        virtualSpace = column - 1 - characters;
    SendScintilla(SCI_SETEMPTYSELECTION, pos);
    SendScintilla(SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, virtualSpace);
    SendScintilla(SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0UL, virtualSpace);
    SendScintilla(SCI_SCROLLCARET);
    SendScintilla(SCI_CHOOSECARETX);
    ShowCaretInContext();
}

void TXmlView::ShowCaretInContext()
{
    const long main = SendScintilla(SCI_GETMAINSELECTION);
    const long caret = SendScintilla(SCI_GETSELECTIONNCARET, main);
    const long virtualSpace = SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, main);
    const long blank = SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_DEFAULT), " ");
    const long x = SendScintilla(SCI_POINTXFROMPOSITION, 0UL, caret) + virtualSpace * blank;
    const long offset = SendScintilla(SCI_GETXOFFSET);
    const long wanted = CaretContextOffset(x, MarginsWidth(), viewport()->width(), offset, blank);
    if (wanted != offset)
        SendScintilla(SCI_SETXOFFSET, static_cast<unsigned long>(wanted));
}

QByteArray TXmlView::SelectedText() const
{
    if (!HoldsLongLines()) {
        // The length with the terminating NUL, then the text and the NUL.
        const long size = SendScintilla(SCI_GETSELTEXT, 0UL, static_cast<void *>(nullptr));
        QByteArray text(qMax(1L, size), '\0');
        SendScintilla(SCI_GETSELTEXT, 0UL, text.data());
        text.chop(1);
        return text;
    }
    const TPlace caret = CurrentCaret();
    const TPlace anchor = CurrentAnchor();
    if (!SendScintilla(SCI_SELECTIONISRECTANGLE))
        return TextBetween(anchor, caret);
    // A rectangle: the columns between caret and anchor on each line, each followed by a line break.
    const qint64 left = qMin(ColumnOf(caret), ColumnOf(anchor));
    const qint64 right = qMax(ColumnOf(caret), ColumnOf(anchor));
    QByteArray text;
    for (int line = qMin(caret.Line, anchor.Line); line <= qMax(caret.Line, anchor.Line); ++line) {
        TPlace from = PlaceAt(line, left);
        TPlace to = PlaceAt(line, right);
        from.Virtual = to.Virtual = 0;
        text += TextBetween(from, to);
        text += '\n';
    }
    return text;
}

void TXmlView::SelectBytes(qsizetype start, qsizetype end)
{
    const TPlace anchor = PlaceOfOffset(start);
    const TPlace caret = PlaceOfOffset(end);
    if (HoldsLongLines()) {
        FAnchor = anchor;
        MoveCaretTo(caret, true);
        ShowCaretInContext();
        return;
    }
    // Without long lines the component holds the document as it is: its
    // positions are the document's byte offsets.
    const long from = long(Absolute(anchor));
    const long to = long(Absolute(caret));
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(from), to);
    SendScintilla(SCI_SCROLLRANGE, static_cast<unsigned long>(from), to);
    SendScintilla(SCI_CHOOSECARETX);
    ShowCaretInContext();
}

std::pair<qsizetype, qsizetype> TXmlView::SelectedBytes() const
{
    if (!HoldsLongLines())
        return { qsizetype(SendScintilla(SCI_GETSELECTIONSTART)), qsizetype(SendScintilla(SCI_GETSELECTIONEND)) };
    const qsizetype caret = Absolute(CurrentCaret());
    const qsizetype anchor = Absolute(CurrentAnchor());
    return { qMin(caret, anchor), qMax(caret, anchor) };
}

// ---- Events

void TXmlView::paintEvent(QPaintEvent *event)
{
    if (HoldsLongLines() && !FPreparing) {
        // Before the component paints: the long lines in view hold the
        // columns in view and are coloured. Changing them asks for another
        // paint, which finds nothing left to change.
        FPreparing = true;
        TakeSelection();
        FollowView();
        FPreparing = false;
    } else if (FLexer->HasHoles()) {
        // Lines the colouring passed over are coloured before any of them is shown.
        const long top = SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE));
        const long bottom = top + SendScintilla(SCI_LINESONSCREEN) + 1;
        const long end = bottom + 1 < LineCount()
            ? SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(bottom + 1))
            : SendScintilla(SCI_GETLENGTH);
        FLexer->ColourHoles(SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(top)), end);
    }
    MarkFindingsInView();
    QsciScintilla::paintEvent(event);
    SettleCaretX(); // its line is laid out now

    const int width = marginWidth(NumberMargin);
    if (width <= 0 || length() == 0)
        return;
    const int lineHeight = int(SendScintilla(SCI_TEXTHEIGHT, 0UL));
    if (lineHeight <= 0)
        return;
    const int first = int(SendScintilla(SCI_GETFIRSTVISIBLELINE));
    const int count = LineCount();
    const int visible = viewport()->height() / lineHeight + 1;

    QPainter painter(viewport());
    painter.setFont(NumberFont());
    painter.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i <= visible; ++i) {
        const int docLine = int(SendScintilla(SCI_DOCLINEFROMVISIBLE, first + i));
        if (docLine >= count || (i > 0 && docLine == int(SendScintilla(SCI_DOCLINEFROMVISIBLE, first + i - 1))))
            break;
        const QRect cell(0, i * lineHeight, width - MarginPadding, lineHeight);
        painter.drawText(
            cell, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1").arg(docLine + 1, 3, 10, QLatin1Char('0')));
    }
}

void TXmlView::SettleCaretX()
{
    if (!FCaretXPending)
        return;
    FCaretXPending = false;
    SendScintilla(SCI_CHOOSECARETX);
}

void TXmlView::keyPressEvent(QKeyEvent *event)
{
    SettleCaretX();
    if (!HoldsLongLines()) {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    if (PrepareKey(event)) {
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
    TakeSelection();
}

void TXmlView::mousePressEvent(QMouseEvent *event)
{
    if (HoldsLongLines())
        TakeSelection();
    QsciScintilla::mousePressEvent(event);
    if (HoldsLongLines())
        WidenLineSelection();
}

void TXmlView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QsciScintilla::mouseDoubleClickEvent(event);
    if (HoldsLongLines())
        WidenWordSelection();
}

void TXmlView::mouseMoveEvent(QMouseEvent *event)
{
    QsciScintilla::mouseMoveEvent(event);
    if (HoldsLongLines())
        WidenLineSelection();
}

void TXmlView::mouseReleaseEvent(QMouseEvent *event)
{
    QsciScintilla::mouseReleaseEvent(event);
    if (HoldsLongLines())
        TakeSelection();
}

void TXmlView::UpdateNumberMargin()
{
    int digits = 3;
    for (int n = LineCount(); n >= 1000; n /= 10)
        ++digits;
    if (digits == FMarginDigits)
        return;
    FMarginDigits = digits;
    const QFontMetrics metrics(NumberFont());
    setMarginWidth(NumberMargin, metrics.horizontalAdvance(QString(digits, QLatin1Char('0'))) + 2 * MarginPadding);
}
