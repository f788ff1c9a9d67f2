#pragma once

#include <QByteArray>
#include <QString>

// Lab files for the benchmarks: reports after the sample schema Laborbefund.xsd
// with realistic lines (60 to 120 characters, LF line ends), umlauts and some
// characters beyond U+FFFF. The faults are values the schema refuses, each
// giving exactly one finding line of the validator.
struct TLabFile
{
    QByteArray Bytes;
    int Findings = 0; // how many finding lines the validator gives for it
    int Results = 0; // how many <Ergebnis> elements it holds
};

// About `size` bytes (never less), with `findings` faults spread evenly over
// the results. Asking for more faults than the results hold gives as many as
// they hold (five per result); Findings says how many there are.
TLabFile MakeLabFile(qint64 size, int findings);

// The same report as export programs often write it: one line, without the
// line breaks and the indentation after them.
QByteArray JoinedIntoOneLine(const QByteArray &bytes);

// What the text is made of: shortest, mean and longest line in characters
// (code points), and how many characters lie beyond ASCII and beyond U+FFFF.
struct TTextShape
{
    qsizetype Shortest = 0;
    double Mean = 0;
    qsizetype Longest = 0;
    qsizetype NonAscii = 0;
    qsizetype BeyondBmp = 0;
};

TTextShape MeasureText(const QByteArray &bytes);

bool WriteBytes(const QString &path, const QByteArray &bytes);
