// How long loading a lab file takes in the window, and how much memory it
// needs, against the least any program must do to show the same file: read
// it, check it as UTF-8 and hand it to the editor component.

#include "benchtools.h"
#include "formmain.h"
#include "labdocument.h"
#include "labfile.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(2);
}

// The real window, started in a throwaway installation, loading one file.
int MeasureLoad(const QString &path)
{
    FailOnErrorBox();
    TBenchInstallation installation;
    TformMain window(installation.AppDir());
    if (!window.Ready())
        Fail("the window did not start");
    window.show();
    QCoreApplication::processEvents();

    ResetPeakMemory();
    const qint64 base = ResidentKib();
    QElapsedTimer timer;
    timer.start();
    const bool loaded = window.LoadDocument(path);
    const double seconds = Seconds(timer);
    const qint64 peak = PeakResidentKib();
    if (!loaded || window.Lines().Count() == 0)
        Fail("the window did not load the file");
    PrintSample(seconds, base, peak, QString::number(window.Lines().Count()));
    return 0;
}

// The floor: one read, the UTF-8 check, the bytes into a bare editor.
int MeasureFloor(const QString &path)
{
    QsciScintilla view;
    view.setUtf8(true);
    view.SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 0UL);
    view.resize(880, 300);
    view.show();
    QCoreApplication::processEvents();

    ResetPeakMemory();
    const qint64 base = ResidentKib();
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail("cannot read the file");
    const QByteArray bytes = file.readAll();
    if (!IsValidUtf8(bytes))
        Fail("the file is not UTF-8");
    view.SendScintilla(QsciScintilla::SCI_CLEARALL);
    view.SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    const double seconds = Seconds(timer);
    const qint64 peak = PeakResidentKib();
    PrintSample(seconds, base, peak, QString::number(view.lines()));
    return 0;
}

QString Ratio(double ours, double floor)
{
    return floor > 0 ? QString::number(ours / floor, 'f', 2) : QStringLiteral("-");
}

int Drive(int runs)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        Fail("no temporary folder");
    if (!ResetPeakMemory())
        std::printf("note: /proc/self/clear_refs refused; peaks include what the process held before the call\n");

    std::printf("Loading a lab file: TformMain::LoadDocument (offscreen window) against the floor\n"
                "(one QFile::readAll, IsValidUtf8, a bare QsciScintilla in UTF-8 mode with undo off:\n"
                "SCI_CLEARALL + SCI_APPENDTEXT). Every sample runs in a fresh process of its own, ours and\n"
                "the floor alternating, %d samples each; figures are medians, the time ratio is the median\n"
                "of the ratios within each pair of samples. Time: from the call until it returns.\n"
                "Memory: \"growth\" = VmHWM after the call minus VmRSS just before it (the peak is reset\n"
                "right before the call), \"peak\" = VmHWM after the call, whole process.\n\n",
        runs);

    const QList<int> sizes { 1, 10, 50 };
    QList<QStringList> table;
    for (const int mib : sizes) {
        const TLabFile lab = MakeLabFile(qint64(mib) << 20, 0);
        const QString path = dir.filePath(QStringLiteral("befund_%1mb.xml").arg(mib));
        if (!WriteBytes(path, lab.Bytes))
            Fail("cannot write the lab file");
        const TTextShape shape = MeasureText(lab.Bytes);
        std::printf(
            "%2d MiB file: %lld bytes, %d results, lines of %lld..%lld characters (mean %.1f), %lld characters\n"
            "            beyond ASCII, %lld of them beyond U+FFFF\n",
            mib, static_cast<long long>(lab.Bytes.size()), lab.Results, static_cast<long long>(shape.Shortest),
            static_cast<long long>(shape.Longest), shape.Mean, static_cast<long long>(shape.NonAscii),
            static_cast<long long>(shape.BeyondBmp));
        std::fflush(stdout);

        QList<double> ourTimes, floorTimes, ourGrowth, floorGrowth, ourPeak, floorPeak;
        QString ourLines, floorLines;
        for (int run = 0; run < runs; ++run) {
            // Alternating, so a slow phase of the machine hits both alike.
            const TSample ours = RunChildSample({ QStringLiteral("--one"), QStringLiteral("load"), path });
            const TSample floor = RunChildSample({ QStringLiteral("--one"), QStringLiteral("floor"), path });
            ourTimes.append(ours.Seconds);
            floorTimes.append(floor.Seconds);
            ourGrowth.append(double(ours.GrowthKib()));
            floorGrowth.append(double(floor.GrowthKib()));
            ourPeak.append(double(ours.PeakKib));
            floorPeak.append(double(floor.PeakKib));
            ourLines = ours.Extra;
            floorLines = floor.Extra;
        }
        // The window drops the break at the very end of the file, the bare editor shows an empty last line.
        std::printf("  lines shown: window %s, bare editor %s\n", qPrintable(ourLines), qPrintable(floorLines));

        const double ot = Median(ourTimes), ft = Median(floorTimes);
        const double og = Median(ourGrowth), fg = Median(floorGrowth);
        const double op = Median(ourPeak), fp = Median(floorPeak);
        table.append({ QStringLiteral("%1 MiB").arg(mib), QString::number(ot * 1000, 'f', 1),
            QString::number(ft * 1000, 'f', 1), QString::number(PairedRatio(ourTimes, floorTimes), 'f', 2),
            Mib(qint64(og)), Mib(qint64(fg)), Ratio(og, fg), Mib(qint64(op)), Mib(qint64(fp)), Ratio(op, fp) });
    }

    std::printf("\n%-8s %10s %10s %6s | %11s %11s %6s | %9s %9s %6s\n", "size", "ours ms", "floor ms", "ratio",
        "ours growth", "floor grow.", "ratio", "ours peak", "flr peak", "ratio");
    std::printf(
        "%-8s %10s %10s %6s | %11s %11s %6s | %9s %9s %6s\n", "", "", "", "", "MiB", "MiB", "", "MiB", "MiB", "");
    for (const QStringList &row : table) {
        std::printf("%-8s %10s %10s %6s | %11s %11s %6s | %9s %9s %6s\n", qPrintable(row[0]), qPrintable(row[1]),
            qPrintable(row[2]), qPrintable(row[3]), qPrintable(row[4]), qPrintable(row[5]), qPrintable(row[6]),
            qPrintable(row[7]), qPrintable(row[8]), qPrintable(row[9]));
    }
    const QStringList &last = table.constLast();
    std::printf("\nGoal at 50 MiB: time ratio <= 1.25 (now %s), memory growth ratio <= 1.30 (now %s).\n",
        qPrintable(last[3]), qPrintable(last[6]));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--one")) {
        if (arguments.at(2) == QLatin1String("load"))
            return MeasureLoad(arguments.at(3));
        if (arguments.at(2) == QLatin1String("floor"))
            return MeasureFloor(arguments.at(3));
    }
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--make")) {
        // The file of a given size alone, to look at or to profile a single load with.
        return WriteBytes(arguments.at(3), MakeLabFile(arguments.at(2).toLongLong() << 20, 0).Bytes) ? 0 : 2;
    }
    int runs = 7;
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--runs"))
        runs = qMax(1, arguments.at(2).toInt());
    else if (arguments.size() != 1) {
        std::fprintf(stderr,
            "usage: %s [--runs N]\n"
            "       %s --make MIB FILE        (writes a lab file of MIB MiB)\n"
            "       %s --one load|floor FILE  (one sample: seconds, KiB before, peak KiB, lines)\n",
            argv[0], argv[0], argv[0]);
        return 1;
    }
    return Drive(runs);
}
