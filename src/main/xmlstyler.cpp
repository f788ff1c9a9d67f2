#include "xmlstyler.h"

#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

namespace {

// The editor component's range of text with styles (its Sci_TextRange).
struct TStyledRange
{
    long First;
    long End;
    char *Text;
};

} // namespace

TXmlStyler::TXmlStyler()
    : FEditor(std::make_unique<QsciScintilla>())
{
    FEditor->setLexer(new QsciLexerXML(FEditor.get()));
    FEditor->setUtf8(true);
    FEditor->setEolMode(QsciScintilla::EolUnix);
    FEditor->SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 0UL);
    // Nobody listens to its changes; without the events no copy of the text is decoded.
    FEditor->SendScintilla(QsciScintilla::SCI_SETMODEVENTMASK, 0UL);
}

TXmlStyler::~TXmlStyler() = default;

QByteArray TXmlStyler::Styles(QByteArrayView text, int *lastLineState)
{
    FEditor->SendScintilla(QsciScintilla::SCI_CLEARALL);
    if (!text.isEmpty())
        FEditor->SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
    FEditor->SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, -1L);
    QByteArray pairs(2 * text.size() + 2, Qt::Uninitialized);
    TStyledRange range { 0, long(text.size()), pairs.data() };
    FEditor->SendScintilla(QsciScintilla::SCI_GETSTYLEDTEXT, 0UL, static_cast<void *>(&range));
    QByteArray styles(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        styles[i] = pairs[2 * i + 1];
    if (lastLineState) {
        const long lines = FEditor->SendScintilla(QsciScintilla::SCI_GETLINECOUNT);
        *lastLineState = lines >= 2 ? int(FEditor->SendScintilla(QsciScintilla::SCI_GETLINESTATE, lines - 2)) : 0;
    }
    FEditor->SendScintilla(QsciScintilla::SCI_CLEARALL);
    return styles;
}
