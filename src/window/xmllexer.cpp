/*
 * Colours XML for the editor component, leaving out large stretches before the lines in view.
 * styleText widens a request to whole lines and may record a hole; Colour then styles the rest,
 * starting from the state StateAtLine finds, and stores the state after each line for later
 * requests. ColourHoles fills recorded holes through the same Colour. All positions are byte
 * offsets into the component's text, so holes and restart points hold only until that text
 * changes, when SetSkippableText has to be called.
 */
#include "xmllexer.h"

#include "xmlcolouring.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>

// Style numbers go to FLook unchanged, so each must equal the component's own number or a part
// would get another part's colour and font.
static_assert(XmlStyle::Tag == QsciLexerHTML::Tag && XmlStyle::UnknownTag == QsciLexerHTML::UnknownTag
    && XmlStyle::Attribute == QsciLexerHTML::Attribute
    && XmlStyle::DoubleQuoted == QsciLexerHTML::HTMLDoubleQuotedString
    && XmlStyle::SingleQuoted == QsciLexerHTML::HTMLSingleQuotedString && XmlStyle::InTag == QsciLexerHTML::OtherInTag
    && XmlStyle::Comment == QsciLexerHTML::HTMLComment && XmlStyle::Entity == QsciLexerHTML::Entity
    && XmlStyle::EmptyTagEnd == QsciLexerHTML::XMLTagEnd && XmlStyle::InstructionStart == QsciLexerHTML::XMLStart
    && XmlStyle::InstructionEnd == QsciLexerHTML::XMLEnd && XmlStyle::CData == QsciLexerHTML::CDATA
    && XmlStyle::Value == QsciLexerHTML::HTMLValue && XmlStyle::Declaration == QsciLexerHTML::SGMLDefault
    && XmlStyle::DeclarationKeyword == QsciLexerHTML::SGMLCommand
    && XmlStyle::DeclarationDoubleQuoted == QsciLexerHTML::SGMLDoubleQuotedString
    && XmlStyle::DeclarationSingleQuoted == QsciLexerHTML::SGMLSingleQuotedString
    && XmlStyle::DeclarationComment == QsciLexerHTML::SGMLComment);

TXmlLexer::TXmlLexer(QObject *parent)
    : QsciLexerCustom(parent)
{
}

const char *TXmlLexer::language() const
{
    return "XML";
}

QString TXmlLexer::description(int style) const
{
    return FLook.description(style);
}

QColor TXmlLexer::defaultColor(int style) const
{
    return FLook.defaultColor(style);
}

QColor TXmlLexer::defaultPaper(int style) const
{
    return FLook.defaultPaper(style);
}

QFont TXmlLexer::defaultFont(int style) const
{
    return FLook.defaultFont(style);
}

bool TXmlLexer::defaultEolFill(int style) const
{
    return FLook.defaultEolFill(style);
}

void TXmlLexer::SetSkippableText(const QByteArray &text)
{
    FText = text;
    // The restart points were worked out from the text before and are made anew when next needed.
    FRestart.reset();
    FHoles.Clear();
}

void TXmlLexer::styleText(int start, int end)
{
    QsciScintilla *view = editor();
    if (!view || end <= start)
        return;
    // Whole lines, from the state the line before ended in.
    const long length = view->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    int line = int(view->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
    long from = view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lastLine = view->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end - 1));
    long to = view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lastLine + 1));
    // After the last line there may be no next line start to use, so the range stops at the text's
    // end.
    if (to < end || to > length)
        to = length;
    if (to <= from)
        return;
    // Skipping needs FText to match the component's text, since the state after a hole is computed
    // from FText; differing lengths switch it off.
    if (!FText.isEmpty() && FText.size() == length && to - from > SkipBytes) {
        // Far ahead of what is coloured: from a screen above what is in view on.
        const long screen = view->SendScintilla(QsciScintilla::SCI_LINESONSCREEN);
        const long top = view->SendScintilla(
            QsciScintilla::SCI_DOCLINEFROMVISIBLE, view->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE));
        const int shownLine = int(qMax(0L, top - screen - 1));
        const long shownFrom
            = view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(shownLine));
        // A gap of 256 KiB or less is coloured straight away. If the view begins behind the
        // requested range, nothing is skipped either, as no part of the range would be left to
        // colour.
        if (shownFrom - from > SkipBytes && shownFrom < to) {
            FHoles.Add(from, shownFrom);
            line = shownLine;
            from = shownFrom;
        }
    }
    Colour(line, from, to);
}

TXmlColourState TXmlLexer::StateAtLine(int line, long from)
{
    if (line <= 0)
        return XmlTextState;
    // from - 1 is the last byte of the line before. Inside a hole that line's stored state was
    // never set for this text, so it must not be read.
    if (!FHoles.Contains(from - 1))
        return TXmlColourState(
            editor()->SendScintilla(QsciScintilla::SCI_GETLINESTATE, static_cast<unsigned long>(line - 1)));
    // The line before was passed over: the state there from the nearest place the colouring starts afresh.
    if (!FRestart)
        FRestart = std::make_unique<TXmlRestartPoints>(FText);
    return FRestart->StateAt(from);
}

void TXmlLexer::Colour(int line, long from, long to)
{
    QsciScintilla *view = editor();
    TXmlColourState state = StateAtLine(line, from);
    // Points into the component's own buffer, so the text must not change until ColourXml is done.
    const char *text = reinterpret_cast<const char *>(
        view->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
    if (!text)
        return;
    // Items never reach past a line break, and the range ends after one or at the text's end.
    const QByteArrayView range(text, to - from);
    QByteArray styles(range.size(), Qt::Uninitialized);
    // The callback counts the lines itself, so it relies on being called once per line, in order.
    ColourXml(range, 0, range.size(), state, styles.data(), [&](qsizetype, TXmlColourState after) {
        view->SendScintilla(QsciScintilla::SCI_SETLINESTATE, static_cast<unsigned long>(line), long(after));
        ++line;
    });
    view->SendScintilla(QsciScintilla::SCI_STARTSTYLING, static_cast<unsigned long>(from), 0L);
    view->SendScintilla(QsciScintilla::SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()), styles.constData());
    // Only now are the styles in place; when the text could not be had, the return above leaves
    // the hole recorded.
    FHoles.Remove(from, to);
}

void TXmlLexer::ColourHoles(long from, long to)
{
    QsciScintilla *view = editor();
    if (!view || FHoles.IsEmpty())
        return;
    // Fetched once before the loop, because Colour takes each finished range out of FHoles.
    const auto parts = FHoles.Within(from, to);
    if (parts.empty())
        return;
    // Colouring moves where the component takes the colours to end; the text after stays coloured.
    const long styled = view->SendScintilla(QsciScintilla::SCI_GETENDSTYLED);
    const long length = view->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    for (const auto &[partFrom, partTo] : parts) {
        const int line
            = int(view->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(partFrom)));
        // A part may begin or end within a line, but a state is known only at line starts, so it
        // is widened to whole lines.
        const long lineFrom
            = view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long lastLine
            = view->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(partTo - 1));
        long lineTo
            = view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lastLine + 1));
        if (lineTo < partTo || lineTo > length)
            lineTo = length;
        Colour(line, lineFrom, lineTo);
    }
    // Puts the end of styling back to where it was; otherwise the component would ask again for
    // text after the last part.
    view->SendScintilla(QsciScintilla::SCI_STARTSTYLING, static_cast<unsigned long>(styled), 0L);
}
