/*
 * Cuts raw bytes into lines and puts lines together again. Joining writes CR LF or the given
 * separator, so the kind of break the bytes had before is not kept. Both joins add up the size
 * first, so that the text is allocated once.
 */
#include "textlines.h"

QList<QByteArray> SplitLines(QByteArrayView bytes, LineSplitOptions options)
{
    if (options.stopAtNul) {
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes = bytes.first(nul);
    }
    QList<QByteArray> lines;
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < size) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            lines.append(QByteArray(data + start, i - start));
            // A CR takes the LF right after it along: "a\r\nb" gives "a" and "b", but "a\n\rb"
            // gives "a", an empty line and "b".
            if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // When `start` equals `size`, the bytes were empty or ended in a break.
    if (start < size)
        lines.append(QByteArray(data + start, size - start));
    else if (size > 0 && options.trailingBreakAddsEmptyLine)
        lines.append(QByteArray());
    return lines;
}

QByteArray JoinLinesCrLf(const QList<QByteArray> &lines)
{
    QByteArray text;
    qsizetype total = 0;
    for (const QByteArray &line : lines)
        total += line.size() + 2;
    text.reserve(total);
    for (const QByteArray &line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

QByteArray JoinLines(const QList<QByteArray> &lines, QByteArrayView separator)
{
    QByteArray text;
    qsizetype total = 0;
    for (const QByteArray &line : lines)
        total += line.size() + separator.size();
    text.reserve(total);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += separator;
        text += lines.at(i);
    }
    return text;
}
