#pragma once

#include <Qsci/qscilexercustom.h>
#include <Qsci/qscilexerxml.h>

// The view's XML colouring (see xmlcolouring.h) as the editor component's
// lexer, with the colours and fonts of the component's own XML colouring.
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

private:
    QsciLexerXML FLook; // colours and fonts only: it colours nothing
};
