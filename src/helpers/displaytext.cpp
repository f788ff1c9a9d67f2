/*
 * Copies the text character by character into a reserved result; a CR takes a following LF with
 * it, so "a\r\n\nb" becomes "a", two blanks and "b".
 */
#include "displaytext.h"

QString OneLine(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            result += u' ';
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            result += u' ';
        } else {
            result += c;
        }
    }
    return result;
}
