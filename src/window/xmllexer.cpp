#include "xmllexer.h"

#include "xmlcolouring.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>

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

void TXmlLexer::styleText(int start, int end)
{
    QsciScintilla *view = editor();
    if (!view || end <= start)
        return;
    // Whole lines, from the state the line before ended in.
    const long length = view->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    int line = int(view->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
    const long from = view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lastLine = view->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end - 1));
    long to = view->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lastLine + 1));
    if (to < end || to > length)
        to = length;
    if (to <= from)
        return;
    TXmlColourState state = line > 0
        ? TXmlColourState(view->SendScintilla(QsciScintilla::SCI_GETLINESTATE, static_cast<unsigned long>(line - 1)))
        : XmlTextState;

    const char *text = reinterpret_cast<const char *>(
        view->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
    if (!text)
        return;
    // Items never reach past a line break, and the range ends after one or at the text's end.
    const QByteArrayView range(text, to - from);
    QByteArray styles(range.size(), Qt::Uninitialized);
    ColourXml(range, 0, range.size(), state, styles.data(), [&](qsizetype, TXmlColourState after) {
        view->SendScintilla(QsciScintilla::SCI_SETLINESTATE, static_cast<unsigned long>(line), long(after));
        ++line;
    });
    view->SendScintilla(QsciScintilla::SCI_STARTSTYLING, static_cast<unsigned long>(from), 0L);
    view->SendScintilla(QsciScintilla::SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()), styles.constData());
}
