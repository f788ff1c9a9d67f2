#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Splits bytes into lines at CR, LF or the pair CR LF (LF CR are two breaks).
// Bytes stay as they are; no character decoding takes place.
struct LineSplitOptions
{
    // The text ends at its first NUL byte.
    bool stopAtNul = true;
    // A break as the very last byte adds an empty last line.
    bool trailingBreakAddsEmptyLine = false;
};

QList<QByteArray> SplitLines(QByteArrayView bytes, LineSplitOptions options = {});

// Every line followed by CR LF, the last one included.
QByteArray JoinLinesCrLf(const QList<QByteArray> &lines);

// The lines with `separator` between them and none after the last.
QByteArray JoinLines(const QList<QByteArray> &lines, QByteArrayView separator);
