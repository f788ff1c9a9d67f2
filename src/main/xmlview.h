#pragma once

#include <Qsci/qsciscintilla.h>

#include <QByteArray>

class QsciLexerXML;

// The read-only XML view: UTF-8 text in LF lines, XML colouring, line numbers
// with at least three digits and leading zeros, and a caret that may stand
// past the end of its line. Lines and columns are counted from 1, columns in
// characters (a tab counts one).
class TXmlView : public QsciScintilla
{
    Q_OBJECT

public:
    explicit TXmlView(QWidget *parent = nullptr);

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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void UpdateNumberMargin();

    QsciLexerXML *FLexer = nullptr;
    int FMarginDigits = 0;
};
