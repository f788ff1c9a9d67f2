#pragma once

#include <QByteArrayView>
#include <QString>

// How texts are drawn in controls of one line height (the schema list, the
// result list): the text itself stays as it is; these give what is drawn.

// Every line break (CR LF, CR, LF, or the Unicode line and paragraph
// separators, which Qt draws as breaks) drawn as one blank.
QString OneLine(const QString &text);

// Bytes from outside (the validator's output) as text: UTF-8 when they are
// valid UTF-8, otherwise Windows-1252, the code page such lines were made for.
QString DecodeOutsideText(QByteArrayView bytes);

// The result list shows at most this many characters of a line, followed
// by "…"; a line of hundreds of megabytes cannot be laid out for drawing.
constexpr qsizetype MaxShownCharacters = 10000;

// What the result list draws for a line given as UTF-8 or as outside bytes
// (see DecodeOutsideText): on one line, cut after MaxShownCharacters
// characters. Only the beginning of a long line is decoded.
QString ShownListLine(QByteArrayView bytes);

// The first `characters` UTF-16 units of the text of `bytes`, decoded as
// DecodeOutsideText does, without decoding the rest.
QString OutsideTextStart(QByteArrayView bytes, qsizetype characters);

// Characters (Unicode code points) of a text.
qsizetype CodePoints(const QString &text);

// Bytes written where one line is one record or a terminal shows them (the
// checker's text and gnu formats): every control character but the tab (the
// C0 codes, DEL, and C1 codes written in UTF-8) as a backslash escape, "\n",
// "\r" or "\x1b" and the like, "\u0085" for C1, so that a name or a quoted
// line can neither split a record nor steer the terminal.
QByteArray TerminalSafe(QByteArrayView bytes);
// The same, appended to `text`.
void AppendTerminalSafe(QByteArray &text, QByteArrayView bytes);

// The column in bytes (1-based) of the `column`-th character (1-based,
// Unicode code points, as the validator counts) on line `line` (1-based,
// lines end at LF) of the UTF-8 text `text`. A place beyond the line's end
// or the text's end is counted on in single bytes from there.
qint64 ByteColumn(QByteArrayView text, qint64 line, qint64 column);
