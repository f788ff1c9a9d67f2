// The command-line checker on many files against the validator itself on
// the same files: the fast floor hands all files to N validator runs, the
// slow floor starts one validator per file; N runs at a time in both.

#include "benchtools.h"
#include "checkrules.h"
#include "labfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

// Ends the whole process with status 2 and does not return, so callers carry on after the call
// without a return or a check of their own.
void Fail(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(2);
}

// The process's peak resident memory so far, in KiB; 0 once it is gone.
qint64 PeakOf(qint64 pid)
{
    // Files under /proc report a size of 0 but still have content, so the text is read to its end
    // and not by its size. A process that is gone has no such file, and the open fails.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line looks like "VmHWM:     1234 kB": past the six characters of the label, trimmed
        // and cut at the first blank, it gives 1234. A process that has ended but is not yet
        // waited for has no such line, so the result is then 0.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

struct TTimed
{
    double Seconds = 0;
    // Stays 0 unless Run was asked to watch the memory, and also when the process ends before the
    // first reading.
    qint64 PeakKib = 0;
};

// Runs `program` with its output thrown away; with `watchMemory`, its peak
// resident memory is read every few milliseconds while it runs.
TTimed Run(const QString &program, const QStringList &arguments, const QByteArray &input, bool watchMemory,
    const QList<int> &goodExits, const QString &tempDirectory = QString())
{
    // Any failure to start, a crash or an exit code outside goodExits ends the benchmark through
    // Fail, so a time that comes back belongs to a run that did its work.
    QProcess process;
    if (!tempDirectory.isEmpty()) {
        // Starts from the system's environment and replaces only TMPDIR, because
        // setProcessEnvironment replaces the child's whole environment and PATH would otherwise be
        // lost.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), tempDirectory);
        process.setProcessEnvironment(environment);
    }
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Without input the child reads the null device and sees the end of its input at once; with
    // input it gets a pipe, which is filled after the start.
    if (input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    TTimed timed;
    QElapsedTimer timer;
    // The clock starts before the process does, so the cost of starting it counts for all
    // contenders alike.
    timer.start();
    process.start();
    if (!process.waitForStarted(-1))
        Fail(program + QStringLiteral(" did not start"));
    if (!input.isEmpty()) {
        process.write(input);
        // xargs reads its list until the end of input, so without closing the channel it would go
        // on waiting for more names.
        process.closeWriteChannel();
    }
    const qint64 pid = process.processId();
    // The timeout only sets how often the loop wakes: waitForFinished returns as soon as the
    // process ends, so the 1000 ms do not round the time up. With 5 ms, each wake takes one
    // reading, and the maximum keeps earlier readings when a late one gives 0.
    while (!process.waitForFinished(watchMemory ? 5 : 1000)) {
        if (watchMemory)
            timed.PeakKib = qMax(timed.PeakKib, PeakOf(pid));
    }
    timed.Seconds = Seconds(timer);
    if (process.exitStatus() != QProcess::NormalExit || !goodExits.contains(process.exitCode()))
        Fail(QStringLiteral("%1 ended with %2").arg(program).arg(process.exitCode()));
    return timed;
}

struct TSet
{
    QString Name;
    int Count;
    qint64 Size;
    // The highest allowed ratio of the checker's time to the fast floor's; 1.15 means at most 15 %
    // slower.
    double Goal;
    bool Slow = true; // also the slow floor (one validator per file)
};

// Makes the set's files, times the three contenders on them in every round, prints one table row
// and removes the files. Each list of times gets one entry per round, so equal indexes belong to
// the same round, which the paired ratios rely on.
void Measure(const TSet &set, const QString &folder, const QString &schema, int jobs, int rounds)
{
    QDir().mkpath(folder);
    QByteArray list; // NUL-separated, for xargs -0
    // The largest file as really written, not the size asked for, since the memory goal is derived
    // from it.
    qint64 largest = 0;
    for (int i = 0; i < set.Count; ++i) {
        // Half of the files with findings.
        const TLabFile file = MakeLabFile(set.Size, i % 2 ? qMax<int>(3, int(set.Size / (512 * 1024))) : 0);
        // The number is padded to four digits, as in befund_0007.xml, which fits the largest set
        // here, whose last index is 9999.
        const QString path = QStringLiteral("%1/befund_%2.xml").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
        if (!WriteBytes(path, file.Bytes))
            Fail(QStringLiteral("cannot write ") + path);
        largest = qMax<qint64>(largest, file.Bytes.size());
        list += QFile::encodeName(path) + '\0';
    }
    // Rounded up, so that no more than N groups arise: 20 files and 3 jobs give 22 / 3 = 7, thus
    // groups of 7, 7 and 6. Rounding down to 6 would leave 2 files for a fourth run.
    const QString perRun = QString::number((set.Count + jobs - 1) / jobs);
    const QString validator = QStringLiteral(DUDUDOZID_XMLSTARLET);
    const QString xargs = QStringLiteral("xargs");
    const QStringList fast { "-0", "-P", QString::number(jobs), "-n", perRun, validator, "val", "--err", "--xsd",
        schema };
    const QStringList slow { "-0", "-P", QString::number(jobs), "-n", "1", validator, "val", "--err", "--xsd", schema };
    // The checker is given the folder and finds the files itself, while the validators get their
    // names through xargs.
    const QStringList ours { "-j", QString::number(jobs), "-s", schema, folder };

    QList<double> oursTimes, fastTimes, slowTimes;
    qint64 peak = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each round starts with the next of the three, so none always comes first.
        for (int k = 0; k < 3; ++k) {
            // Round 0 runs checker, fast, slow; round 1 fast, slow, checker; round 2 slow,
            // checker, fast. After that the order repeats.
            switch ((round + k) % 3) {
            case 0: {
                // Exit code 1 is accepted beside 0 because half of the files have findings. For
                // the same reason 123 is accepted from xargs below, its status when a command it
                // ran ended with a code from 1 to 125.
                const TTimed timed = Run(QStringLiteral(DUDUDOZID_CLI), ours, QByteArray(), true, { 0, 1 });
                oursTimes.append(timed.Seconds);
                peak = qMax(peak, timed.PeakKib);
                break;
            }
            case 1:
                fastTimes.append(Run(xargs, fast, list, false, { 0, 123 }).Seconds);
                break;
            case 2:
                if (set.Slow)
                    slowTimes.append(Run(xargs, slow, list, false, { 0, 123 }).Seconds);
                break;
            }
        }
    }
    const double ratio = PairedRatio(oursTimes, fastTimes);
    // In KiB: 64 MiB plus the size of one largest file, however many files the set has. For files
    // of 5 MiB that is about 69 MiB.
    const qint64 memoryGoal = 64 * 1024 + largest / 1024;
    // Without the slow floor its list stays empty, so neither the median nor the ratio is asked
    // for and a dash of the same width keeps the columns aligned.
    const QString slowTime = set.Slow ? QString::asprintf("%7.3f s", Median(slowTimes)) : QStringLiteral("      -  ");
    const QString slowRatio
        = set.Slow ? QString::asprintf("%6.1f x", PairedRatio(slowTimes, oursTimes)) : QStringLiteral("     -  ");
    std::printf("| %-26s | %7.3f s | %7.3f s | %s | %5.2f x (<= %.2f %s) | %s | %6s MiB (<= %s %s) |\n",
        qPrintable(set.Name), Median(oursTimes), Median(fastTimes), qPrintable(slowTime), ratio, set.Goal,
        ratio <= set.Goal ? "ok" : "MISSED", qPrintable(slowRatio), qPrintable(Mib(peak)), qPrintable(Mib(memoryGoal)),
        peak <= memoryGoal ? "ok" : "MISSED");
    std::fflush(stdout);
    // Removed before the next set is made, so the sets do not add up on the disk.
    QDir(folder).removeRecursively();
}

// One small file's check with a temporary directory of 10,000 entries
// (files of other programs, as on a shared machine) against the same check
// with an empty one: what the clean-up of folders left by killed runs costs.
void MeasureFullTemp(const QString &folder, const QString &schema, int rounds)
{
    const QString empty = folder + QStringLiteral("/leer");
    const QString full = folder + QStringLiteral("/voll");
    QDir().mkpath(empty);
    QDir().mkpath(full);
    // Every tenth name has the checker's shape, which makes 1,000 of them beside 9,000 others. All
    // of these files are empty.
    for (int i = 0; i < 10000; ++i) {
        // Names as other programs leave them, some of them ours in shape but not in place.
        const QString name = i % 10 == 0 ? QStringLiteral("dududozid-%1-x").arg(i) : QStringLiteral("tmp.%1").arg(i);
        if (!WriteBytes(full + u'/' + name, QByteArray()))
            Fail(QStringLiteral("cannot write in ") + full);
    }
    // The lab file lies beside the two directories and not in one of them, so both kinds of run
    // check the same file and the empty directory starts out empty.
    const QString lab = folder + QStringLiteral("/befund.xml");
    if (!WriteBytes(lab, MakeLabFile(8 * 1024, 0).Bytes))
        Fail(QStringLiteral("cannot write ") + lab);
    const QStringList ours { "-s", schema, lab };
    QList<double> fullTimes, emptyTimes;
    // A single small check is short and its time scatters, so ten pairs are taken per round: 5
    // rounds give 50 samples for each directory.
    const int samples = 10 * rounds;
    for (int i = 0; i < samples; ++i) {
        for (int k = 0; k < 2; ++k) {
            // Even samples run the full directory first, odd ones the empty one, so neither gains
            // from always coming second. Only exit code 0 is accepted, as the file is made without
            // findings.
            if ((i + k) % 2 == 0)
                fullTimes.append(Run(QStringLiteral(DUDUDOZID_CLI), ours, QByteArray(), false, { 0 }, full).Seconds);
            else
                emptyTimes.append(Run(QStringLiteral(DUDUDOZID_CLI), ours, QByteArray(), false, { 0 }, empty).Seconds);
        }
    }
    const double extraMs = PairedDifference(fullTimes, emptyTimes) * 1000;
    std::printf("\nOne file of 8 KiB, %d samples each, alternating; the difference is the median within pairs.\n\n"
                "| $TMPDIR         | checker    | difference to empty $TMPDIR    |\n"
                "|-----------------|------------|--------------------------------|\n"
                "| empty           | %7.2f ms |                                |\n"
                "| 10,000 entries  | %7.2f ms | %+7.2f ms (<= 1.00 ms %-6s) |\n",
        samples, Median(emptyTimes) * 1000, Median(fullTimes) * 1000, extraMs, extraMs <= 1.0 ? "ok" : "MISSED");
    std::fflush(stdout);
    QDir(folder).removeRecursively();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // A missing or non-numeric value becomes 0 through value() and toInt(), and the test below
    // turns that into the usage message.
    const int jobs
        = arguments.contains(QStringLiteral("--jobs")) ? arguments.value(arguments.indexOf("--jobs") + 1).toInt() : 2;
    const int rounds = arguments.contains(QStringLiteral("--rounds"))
        ? arguments.value(arguments.indexOf("--rounds") + 1).toInt()
        : 5;
    if (jobs < 1 || rounds < 1)
        Fail(QStringLiteral("usage: bench_batch [--jobs N] [--rounds R] [--no-temp] [--only-temp] [--no-many] | --make "
                            "COUNT KIB FOLDER"));
    // indexOf gives -1 without the option, and index 0 is the program's own name, so only a
    // position above 0 counts.
    const qsizetype make = arguments.indexOf(QStringLiteral("--make"));
    if (make > 0) {
        // The files of one row, kept for looking at or profiling one run:
        // --make COUNT KIB FOLDER
        const int count = arguments.value(make + 1).toInt();
        const qint64 size = arguments.value(make + 2).toLongLong() * 1024;
        const QString folder = arguments.value(make + 3);
        if (count < 1 || size < 1 || folder.isEmpty() || !QDir().mkpath(folder))
            Fail(QStringLiteral("usage: bench_batch --make COUNT KIB FOLDER"));
        for (int i = 0; i < count; ++i) {
            // The same rule as in Measure, and it has to stay the same for these files to stand
            // for a row: with 8 KiB every second file gets 3 findings, with 5 MiB it gets 10.
            const TLabFile file = MakeLabFile(size, i % 2 ? qMax<int>(3, int(size / (512 * 1024))) : 0);
            if (!WriteBytes(QStringLiteral("%1/befund_%2.xml").arg(folder).arg(i, 4, 10, QLatin1Char('0')), file.Bytes))
                Fail(QStringLiteral("cannot write in ") + folder);
        }
        return 0;
    }
    // Everything below lives in this folder, which is removed when main returns.
    QTemporaryDir dir;
    if (!dir.isValid())
        Fail(QStringLiteral("no temporary folder"));
    const QString schema = QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/XSD/Laborbefund.xsd");

    // The arguments follow the order of the placeholders in the text, so a change to the one needs
    // the same change to the other. The load is read here, before the first measurement adds to
    // it.
    std::printf("dududozid-check -j %d -s Laborbefund.xsd FOLDER (text output to /dev/null) against the validator\n"
                "%s on the same files, all output to /dev/null: fast floor = xargs -P %d -n ceil(files/%d)\n"
                "(%d runs of many files), slow floor = xargs -P %d -n 1 (one run per file). Half of the files\n"
                "have findings. %d rounds, the three alternating and each round starting with the next; times\n"
                "are medians, ratios are medians of the ratios within each round. Memory: the checker's own\n"
                "peak resident set (VmHWM, read every 5 ms while it runs), the validators not counted.\n"
                "Load before the run: %s\n\n",
        jobs, DUDUDOZID_XMLSTARLET, jobs, jobs, jobs, jobs, rounds, qPrintable(QString::fromLatin1([] {
            QFile load(QStringLiteral("/proc/loadavg"));
            return load.open(QIODevice::ReadOnly) ? load.readAll().trimmed() : QByteArray("?");
        }())));
    std::printf("| files                      | checker   | fast floor| slow floor| checker / fast floor  | slow / "
                "checker | checker's peak memory      |\n"
                "|----------------------------|-----------|-----------|-----------|-----------------------|------------"
                "----|----------------------------|\n");
    // The two options are tested separately: --only-temp leaves out all the sets, --no-temp the
    // last measurement, and both together leave only the heading.
    if (!arguments.contains(QStringLiteral("--only-temp"))) {
        Measure({ QStringLiteral("1,000 files of 8 KiB"), 1000, 8 * 1024, 1.15 }, dir.filePath("small"), schema, jobs,
            rounds);
        Measure({ QStringLiteral("20 files of 5 MiB"), 20, 5 * 1024 * 1024, 1.05 }, dir.filePath("large"), schema, jobs,
            rounds);
        if (!arguments.contains(QStringLiteral("--no-many")))
            Measure({ QStringLiteral("10,000 files of 8 KiB"), 10000, 8 * 1024, 1.3, false }, dir.filePath("many"),
                schema, jobs, rounds);
    }
    if (!arguments.contains(QStringLiteral("--no-temp")))
        MeasureFullTemp(dir.filePath("temp"), schema, rounds);
    return 0;
}
