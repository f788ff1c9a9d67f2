#pragma once

#include "installation.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

// What the benchmarks share: clocks, medians, the process's memory figures and
// running this very program again for a measurement in a process of its own.

// Resident memory now and its peak since the start or the last ResetPeakMemory(), in KiB.
qint64 ResidentKib();
qint64 PeakResidentKib();
// Lets the peak start again from what is resident now (Linux 4.0 and later);
// false where the system does not allow it.
bool ResetPeakMemory();

double Median(QList<double> values);
// Medians of the ratios and of the differences of samples taken in the same
// round: two samples taken close together share the machine's mood, which on
// a shared virtual machine changes by a third from one second to the next.
double PairedRatio(const QList<double> &ours, const QList<double> &floor);
double PairedDifference(const QList<double> &ours, const QList<double> &floor);

// One measurement made in a child process: its time and memory.
struct TSample
{
    double Seconds = 0;
    qint64 BaseKib = 0; // resident just before the measured call
    qint64 PeakKib = 0; // peak resident when the call had returned
    QString Extra; // whatever else the child reported
    qint64 GrowthKib() const { return PeakKib - BaseKib; }
};

// Runs this executable with `arguments`; the child prints one line
// "seconds base-KiB peak-KiB extra" (see PrintSample). Stops the program
// with a message when the child fails.
TSample RunChildSample(const QStringList &arguments);
void PrintSample(double seconds, qint64 baseKib, qint64 peakKib, const QString &extra = QString());

double Seconds(const QElapsedTimer &timer);
QString Mib(qint64 kib);

// A throwaway installation folder (TOOLS/XML.EXE linked to the validator,
// XSD/ with the sample schema Laborbefund.xsd only), so the window starts
// without a message.
struct TBenchInstallation : TTestInstallation
{
    TBenchInstallation();
    QString SchemaPath() const { return AppDir() + QStringLiteral("XSD/Laborbefund.xsd"); }
};

// Answers the window's error boxes by printing them and ending the program: a
// benchmark whose window complains measures nothing.
void FailOnErrorBox();
