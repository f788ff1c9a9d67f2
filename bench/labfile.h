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
    int Results = 0;  // how many <Ergebnis> elements it holds
};

// About `size` bytes (never less), with `findings` faults spread evenly over
// the results. Asking for more faults than the results hold gives as many as
// they hold (five per result); Findings says how many there are.
TLabFile MakeLabFile(qint64 size, int findings);

// Shortest, mean and longest line length in characters (code points).
struct TLineLengths
{
    qsizetype Shortest = 0;
    double Mean = 0;
    qsizetype Longest = 0;
};

TLineLengths MeasureLines(const QByteArray &bytes);

bool WriteBytes(const QString &path, const QByteArray &bytes);
