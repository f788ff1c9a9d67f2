/*
 * Reads this process's memory figures from Linux's /proc, condenses timings into medians and
 * carries one measurement from a child process to its parent. The parent calls RunChildSample,
 * which starts the same executable again; the child answers through PrintSample, and the parent
 * splits that line back into a TSample, so both must agree on the order of the fields. A failed
 * child or an error box ends the whole program.
 */
#include "benchtools.h"

#include "messagebox.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

qint64 StatusKib(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // From "VmRSS:   1234 kB" this takes 1234: the name and colon are cut off, then the
        // padding, then the unit.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

qint64 ResidentKib()
{
    return StatusKib("VmRSS");
}

qint64 PeakResidentKib()
{
    return StatusKib("VmHWM");
}

bool ResetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // QFile buffers the write, so the kernel's refusal may show only at the flush.
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1 && clearRefs.flush();
}

double Median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    // Sorts its own copy, so the caller's samples stay paired by round. 4, 1, 3, 2 gives (2 + 3) /
    // 2 = 2.5.
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2;
}

double PairedRatio(const QList<double> &ours, const QList<double> &floor)
{
    QList<double> ratios;
    for (qsizetype i = 0; i < qMin(ours.size(), floor.size()); ++i) {
        // Rounds without a positive floor are left out; if none remains, the result is 0.
        if (floor.at(i) > 0)
            ratios.append(ours.at(i) / floor.at(i));
    }
    return Median(ratios);
}

double PairedDifference(const QList<double> &ours, const QList<double> &floor)
{
    QList<double> differences;
    for (qsizetype i = 0; i < qMin(ours.size(), floor.size()); ++i)
        differences.append(ours.at(i) - floor.at(i));
    return Median(differences);
}

double Seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

QString Mib(qint64 kib)
{
    return QString::number(double(kib) / 1024.0, 'f', 1);
}

void PrintSample(double seconds, qint64 baseKib, qint64 peakKib, const QString &extra)
{
    std::printf("%.6f %lld %lld %s\n", seconds, static_cast<long long>(baseKib), static_cast<long long>(peakKib),
        qPrintable(extra));
    // Into a pipe, the C library holds the line back until it is flushed.
    std::fflush(stdout);
}

TSample RunChildSample(const QStringList &arguments)
{
    QProcess child;
    // The child's warnings (offscreen platform, runtime folder) are shown only when it fails.
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "%s\nchild %s failed\n", child.readAllStandardError().constData(),
            qPrintable(arguments.join(u' ')));
        std::exit(2);
    }
    // Nothing may precede the sample on the child's standard output, or the fields shift. Trimming
    // drops the space left by an empty extra.
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() < 3) {
        std::fprintf(stderr, "child %s printed no figures\n", qPrintable(arguments.join(u' ')));
        std::exit(2);
    }
    TSample sample;
    sample.Seconds = fields.at(0).toDouble();
    sample.BaseKib = fields.at(1).toLongLong();
    sample.PeakKib = fields.at(2).toLongLong();
    sample.Extra = QString::fromUtf8(fields.mid(3).join(' '));
    return sample;
}

TBenchInstallation::TBenchInstallation()
{
    Build(true, true, true, true, false);
    QFile schema(QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/XSD/Laborbefund.xsd"));
    if (!schema.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(schema.fileName()));
        std::exit(2);
    }
    WriteFile(QStringLiteral("XSD/Laborbefund.xsd"), schema.readAll());
}

void FailOnErrorBox()
{
    // In a child, exit code 3 makes RunChildSample print this message in the parent.
    SetErrorBoxHandler([](const QString &caption, const QString &text) {
        std::fprintf(stderr, "error box \"%s\": %s\n", qPrintable(caption), qPrintable(text));
        std::exit(3);
    });
}
