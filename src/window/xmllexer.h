#pragma once

#include "longlines.h"

#include <Qsci/qscilexercustom.h>
#include <Qsci/qscilexerxml.h>

#include <QByteArray>

#include <memory>

// The view's XML colouring (see xmlcolouring.h) as the editor component's
// lexer, with the colours and fonts of the component's own XML colouring.
//
// The component asks for the colours of all text up to what it is about to
// show. After a jump far into a large text, of which it would colour every
// line in between, the lexer colours only the lines from a screen above
// what is in view on, from the state the fast state-only scan finds there,
// and keeps the lines passed over as holes. Holes are coloured before any of
// their lines is shown (ColourHoles), so what is shown is always coloured as
// the whole text is.
class TXmlLexer : public QsciLexerCustom
{
    Q_OBJECT

public:
    explicit TXmlLexer(QObject *parent = nullptr);

    const char *language() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;
    bool defaultEolFill(int style) const override;
    void styleText(int start, int end) override;

    // Lets the colouring pass over lines of `text`, which must be exactly the
    // component's text; an empty text colours every line as asked. Forgets
    // the holes of the text before.
    void SetSkippableText(const QByteArray &text);
    // Colours the holes' parts in the component's positions [from, to) (by whole lines).
    void ColourHoles(long from, long to);
    // Whether lines passed over wait for their colours.
    bool HasHoles() const { return !FHoles.IsEmpty(); }

    // Requests that reach this many bytes past the text shown pass over what lies before it.
    static constexpr long SkipBytes = 256 * 1024;

private:
    TXmlColourState StateAtLine(int line, long from);
    void Colour(int line, long from, long to);

    QsciLexerXML FLook; // colours and fonts only: it colours nothing
    QByteArray FText;
    std::unique_ptr<TXmlRestartPoints> FRestart; // made at the first jump
    TByteRanges FHoles; // lines passed over, in the component's positions
};
