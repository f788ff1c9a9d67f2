#pragma once

#include <Qsci/qsciscintilla.h>

#include "findings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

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

    // Marks the findings of a check: a bar in the margin of each line with a
    // finding, a squiggle under the character of its column (under the line's
    // last character when the column lies beyond it), and the messages as a
    // tool tip on the line. Loading a document removes them.
    void SetFindingMarks(const QList<TFindingMark> &marks);
    void ClearFindingMarks();
    // What the tool tip of line `line` (from 1) says; empty for a line without findings.
    QString FindingTip(int line) const;
    // The lines (from 1) with a bar, and each underlined character as (line, column).
    QList<int> MarkedLines() const;
    QList<QPair<int, int>> UnderlinedCharacters() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateNumberMargin();
    void SetUpFindingMarks();

    QsciLexerXML *FLexer = nullptr;
    int FMarginDigits = 0;
    QHash<int, QStringList> FFindingMessages; // line (from 1) -> messages
};
