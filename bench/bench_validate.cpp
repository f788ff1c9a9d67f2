// How long the whole check takes in the window, against the validator alone
// on the same file and schema with its output thrown away.

#include "benchtools.h"
#include "checkrules.h"
#include "childprocess.h"
#include "formmain.h"
#include "labfile.h"
#include "textlines.h"
#include "xmlview.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Used by the parent and by the children started with --one. It does not return, so the checks
// need no else branch.
void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(2);
}

// The lines the result list holds besides the findings: the schema line, the
// verdict or the count, "Validierung beendet" and two empty lines.
constexpr int FrameLines = 5;

// The real window, started in a throwaway installation, with the file loaded:
// one check, from the call until it has returned and the window has laid out
// and painted the result list.
int MeasureValidate(const QString &path)
{
    FailOnErrorBox();
    TBenchInstallation installation;
    TformMain window(installation.AppDir());
    if (!window.Ready())
        Fail("the window did not start");
    window.show();
    if (!window.LoadDocument(path) || window.Lines().Count() == 0)
        Fail("the window did not load the file");
    // Finishes the showing and the loading, so that neither counts towards the check measured
    // next.
    QCoreApplication::processEvents();

    // The peak is reset before the base is read, so the growth reported later belongs to the check
    // and not to loading the file.
    ResetPeakMemory();
    const qint64 base = ResidentKib();
    QElapsedTimer timer;
    timer.start();
    window.ValidateDocument();
    // Laying out and painting the list wait in the event queue when the call returns. Handling
    // them here, before the timer is read, brings them into the measured time.
    QCoreApplication::processEvents();
    const double seconds = Seconds(timer);
    const qint64 peak = PeakResidentKib();

    const auto *list = window.findChild<QListView *>(QStringLiteral("listBoxVALRESULT"));
    // A missing list counts as zero rows and fails the check below, so the code after that check
    // can use the pointer and rows 0 to 4 without asking.
    const int count = list ? list->model()->rowCount() : 0;
    if (count < FrameLines)
        Fail("the result list is not as expected");
    // Row 1 tells the two outcomes apart, as it begins with these words when there are findings. A
    // list of 105 rows then holds 100 findings. With another text in row 1 the number is 0,
    // whatever the length.
    const bool faulty = list->model()->index(1, 0).data().toString().startsWith(QLatin1String("Die Validierung von"));
    const int findings = faulty ? count - FrameLines : 0;

    // Going to findings spread over those the list can go to (the finding
    // form names line and column with up to four digits each), each until the
    // window has painted the caret at its place; then the caret put straight
    // at columns spread over the whole first line, as a finding without the
    // limits of its form would ask.
    QList<int> rows;
    // Two of the frame lines stand before the findings and three after them: with 105 rows the
    // loop runs from row 2 to row 101, which are the 100 findings.
    for (int row = 2; row < count - 3; ++row) {
        const QString text = list->model()->index(row, 0).data().toString();
        // Accepts lines that begin like "0012-0034:", four characters, a hyphen, four more and a
        // colon. The length is checked first, because at(9) needs ten characters.
        if (text.size() > 9 && text.at(4) == u'-' && text.at(9) == u':')
            rows.append(row);
    }
    QList<double> gotoTimes;
    // At most 25 steps, and none if no row names a position.
    const int steps = int(qMin<qsizetype>(rows.size(), 25));
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer step;
        step.start();
        // Spreads the steps evenly from the first row to the last. With 1000 rows and 25 steps,
        // step 0 takes entry 0, step 12 entry 999 * 12 / 24 = 499 and step 24 entry 999. qMax
        // keeps the divisor at 1 when there is a single step.
        window.GoToFinding(rows.at(int(qint64(rows.size() - 1) * i / qMax(1, steps - 1))));
        window.repaint();
        gotoTimes.append(Seconds(step));
    }
    QList<double> caretTimes;
    auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
    qsizetype columns = 0;
    // Columns count characters, not bytes. In UTF-8 the bytes after the first of a character have
    // the form 10xxxxxx and are left out: "ä" is C3 A4, of which C3 counts and A4 does not.
    for (const char c : window.Lines().Line(0))
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80; // bytes that begin a character
    for (int i = 0; view && i < 25; ++i) {
        QElapsedTimer step;
        step.start();
        // Columns start at 1. In a line of 240 characters step 0 goes to column 1, step 12 to 121
        // and step 24 to 241, the place behind the last character.
        view->SetCaret(1, int(1 + columns * i / 24));
        window.repaint();
        caretTimes.append(Seconds(step));
    }
    // An empty list gives 0, since max_element would return the end iterator, which must not be
    // read.
    const auto longest = [](const QList<double> &times) {
        return times.isEmpty() ? 0.0 : *std::max_element(times.cbegin(), times.cend());
    };
    // Drive reads these six fields by position in measureOurs: findings, median and longest of
    // going to a finding, median and longest of placing the caret, number of steps. Both places
    // have to change together.
    PrintSample(seconds, base, peak,
        QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(findings)
            .arg(Median(gotoTimes), 0, 'f', 6)
            .arg(longest(gotoTimes), 0, 'f', 6)
            .arg(Median(caretTimes), 0, 'f', 6)
            .arg(longest(caretTimes), 0, 'f', 6)
            .arg(steps));
    return 0;
}

// The validator on its own: standard input, output and error on the null device.
double RunFloor(const QString &schema, const QString &path, const QString &errorFile = QString())
{
    QProcess validator;
    validator.setProgram(QStringLiteral(DUDUDOZID_XMLSTARLET));
    validator.setArguments(ValidatorArguments(schema, path));
    validator.setStandardInputFile(QProcess::nullDevice());
    validator.setStandardOutputFile(QProcess::nullDevice());
    // Drive passes a file once per case to count the findings. The timed calls leave it empty, so
    // the validator's messages go to the null device.
    validator.setStandardErrorFile(errorFile.isEmpty() ? QProcess::nullDevice() : errorFile);
    QElapsedTimer timer;
    // Started before the process is, so creating it is part of the floor, as it is part of the
    // captures.
    timer.start();
    validator.start();
    // -1 waits without a limit. The exit code is not looked at, so a file with findings is timed
    // like a conforming one.
    if (!validator.waitForFinished(-1))
        Fail("the validator did not run");
    return Seconds(timer);
}

// The capture as it was done before: both streams through pipes that QProcess
// reads whenever data arrives, in a local event loop without user input. Kept
// here to show, in the same run, what the capture files save.
double RunPipeCapture(const QString &schema, const QString &path, qsizetype &errorLines)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProgram(QStringLiteral(DUDUDOZID_XMLSTARLET));
    process.setArguments(ValidatorArguments(schema, path));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    QEventLoop loop;
    // Asks for the state first, because errorOccurred can also come while the process is still
    // running, and the loop must not end then.
    auto quitWhenEnded = [&]() {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    };
    // Both signals are needed: a process that fails to start reports errorOccurred but no
    // finished, and with finished alone the loop would wait forever.
    QObject::connect(&process, &QProcess::finished, &loop, quitWhenEnded);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, quitWhenEnded);
    process.start(QIODevice::ReadOnly);
    // The state is tested before the loop is entered. If the start has failed by then, quit has
    // already been called, and it has no effect on a loop that is not running yet.
    while (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A break at the end adds no line, so "a\nb\n" counts as two. That makes the number comparable
    // with the breaks Drive counts in the validator's own output.
    const LineSplitOptions options { .stopAtNul = true, .trailingBreakAddsEmptyLine = false };
    const QList<QByteArray> outputLines = SplitLines(process.readAllStandardOutput(), options);
    errorLines = SplitLines(process.readAllStandardError(), options).size();
    Q_UNUSED(outputLines); // split all the same, as the capture did
    return Seconds(timer);
}

// Size is in bytes. Findings is the number of faults asked for; how many were made is told by the
// TLabFile.
struct TCase
{
    QString Name;
    qint64 Size;
    int Findings;
    bool OneLine = false;
};

// Builds one file per case, takes the samples in rounds and prints the tables at the end. The
// window is measured in child processes, while the floor and the two captures are timed from this
// one.
int Drive(int runs, bool verbose, bool capturesOnly, bool oneLineOnly, bool findingsOnly)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        Fail("no temporary folder");
    TBenchInstallation installation; // only for the schema file
    const QString schema = installation.SchemaPath();

    std::printf("The check: TformMain::ValidateDocument (offscreen window, file loaded beforehand) from the call\n"
                "until it returns and the window has laid out the result list, against the floor: %s val --err --xsd\n"
                "on the same file and schema, started with QProcess, stdin/stdout/stderr on /dev/null, timed\n"
                "from start() until it has ended. \"capt.\" is RunAndCapture alone (same validator and\n"
                "arguments, no window); \"pipes\" is the former capture through pipes read as data arrives,\n"
                "for comparison. Every sample of ours runs in a fresh process; ours, the floor and the two\n"
                "captures alternate, each round starting with the next one, %d samples each. Times are\n"
                "medians; \"ratio\" and \"extra\" are medians of the ratios and differences to the floor\n"
                "within each round (samples taken close together share the machine's load). Memory of\n"
                "ours: growth = VmHWM after the call minus VmRSS just before it (peak reset right before),\n"
                "peak = VmHWM of that process.\n\n",
        DUDUDOZID_XMLSTARLET, runs);

    // The small faulty case asks for 100000 faults in 8192 bytes, more than fit. The line printed
    // for each case therefore shows the number of faults made.
    const QList<TCase> cases {
        { QStringLiteral("small, conforming"), 8 << 10, 0 },
        { QStringLiteral("small, faulty"), 8 << 10, 100000 },
        { QStringLiteral("10 MiB, conforming"), 10 << 20, 0 },
        { QStringLiteral("10 MiB, 100000 findings"), 10 << 20, 100000 },
        { QStringLiteral("50 MiB, conforming"), 50LL << 20, 0 },
        { QStringLiteral("50 MiB, 100000 findings"), 50LL << 20, 100000 },
        { QStringLiteral("1 MiB, 1 line"), 1 << 20, 0, true },
        { QStringLiteral("10 MiB, 1 line"), 10 << 20, 0, true },
        { QStringLiteral("50 MiB, 1 line"), 50LL << 20, 0, true },
        { QStringLiteral("10 MiB, 1 line, 100000 f."), 10 << 20, 100000, true },
        { QStringLiteral("50 MiB, 1 line, 100000 f."), 50LL << 20, 100000, true },
    };
    QList<QStringList> table;
    QList<QStringList> gotos;
    for (const TCase &c : cases) {
        // With --findings the size limit of 1 MiB also drops the small faulty file, which leaves
        // four cases, two in lines and two in one line. Together with --one-line two remain.
        if ((oneLineOnly && !c.OneLine) || (findingsOnly && (c.Findings == 0 || c.Size < (1 << 20))))
            continue;
        TLabFile lab = MakeLabFile(c.Size, c.Findings);
        if (c.OneLine)
            lab.Bytes = JoinedIntoOneLine(lab.Bytes);
        // The name does not tell one line from many: both conforming files of 10 MiB are
        // befund_10485760_0.xml. The path therefore belongs to the current case alone.
        const QString path = dir.filePath(QStringLiteral("befund_%1_%2.xml").arg(c.Size).arg(c.Findings));
        if (!WriteBytes(path, lab.Bytes))
            Fail("cannot write the lab file");
        // Kept for the printed line, as the bytes are dropped next.
        const qsizetype fileSize = lab.Bytes.size();
        lab.Bytes.clear(); // starting the floor from a lean process keeps the comparison fair

        // What the validator says about the file, once, to know the findings.
        const QString errorFile = dir.filePath(QStringLiteral("findings.txt"));
        // Not timed; the returned seconds are ignored. What counts is the error file.
        RunFloor(schema, path, errorFile);
        QFile errors(errorFile);
        if (!errors.open(QIODevice::ReadOnly))
            Fail("cannot read the validator's findings");
        // One line per finding, so the number of breaks is the number of findings. The window and
        // both captures are compared with it.
        const qsizetype validatorFindings = errors.readAll().count('\n');
        errors.close();
        errors.remove();
        std::printf("%-24s %lld bytes, %d results, %d faults made, the validator lists %lld\n", qPrintable(c.Name),
            static_cast<long long>(fileSize), lab.Results, lab.Findings, static_cast<long long>(validatorFindings));
        std::fflush(stdout);

        QList<double> ourTimes, floorTimes, captureTimes, pipeTimes, ourGrowth, ourPeak, gotoMedian, gotoMax;
        QList<double> caretMedian, caretMax;
        QString gotoCount;
        // With --captures no window fills this in, so it starts with the validator's number and
        // the comparison after the rounds stays quiet.
        QString listed = capturesOnly ? QString::number(validatorFindings) : QString();
        // Takes one sample from a fresh process. The fields of Extra come in the order in which
        // MeasureValidate prints them. listed and gotoCount keep the values of the last sample.
        const auto measureOurs = [&]() {
            const TSample ours = RunChildSample({ QStringLiteral("--one"), QStringLiteral("validate"), path });
            ourTimes.append(ours.Seconds);
            ourGrowth.append(double(ours.GrowthKib()));
            ourPeak.append(double(ours.PeakKib));
            const QStringList extra = ours.Extra.split(u' ');
            listed = extra.value(0);
            gotoMedian.append(extra.value(1).toDouble());
            gotoMax.append(extra.value(2).toDouble());
            caretMedian.append(extra.value(3).toDouble());
            caretMax.append(extra.value(4).toDouble());
            gotoCount = extra.value(5);
        };
        const auto measureFloor = [&]() { floorTimes.append(RunFloor(schema, path)); };
        const auto measureCapture = [&]() {
            QList<QByteArray> output, errorLines;
            QElapsedTimer timer;
            timer.start();
            if (!RunAndCapture(
                    QStringLiteral(DUDUDOZID_XMLSTARLET), ValidatorArguments(schema, path), output, errorLines))
                Fail("RunAndCapture did not start the validator");
            captureTimes.append(Seconds(timer));
            // A differing count is reported but the time is kept, so the note is the sign that the
            // figures of this case do not compare like with like.
            if (errorLines.size() != validatorFindings)
                std::printf("  note: RunAndCapture got %lld lines\n", static_cast<long long>(errorLines.size()));
        };
        const auto measurePipes = [&]() {
            qsizetype pipeLines = 0;
            pipeTimes.append(RunPipeCapture(schema, path, pipeLines));
            if (pipeLines != validatorFindings)
                std::printf("  note: the pipe capture got %lld lines\n", static_cast<long long>(pipeLines));
        };
        // The lambdas hold references to the lists above, so they may be called only within this
        // turn of the loop.
        QList<std::function<void()>> measurements { measureFloor, measureCapture, measurePipes };
        if (!capturesOnly) // without the window (--captures) only the floor and the two captures are timed
            measurements.prepend(measureOurs);
        // With four measurements, round 0 runs 0 1 2 3, round 1 runs 1 2 3 0 and round 4 starts at
        // 0 again. Each one runs once per round, so entry r of every time list belongs to round r,
        // as the paired ratios need.
        for (int run = 0; run < runs; ++run) {
            // Alternating, and each round starting with the next one, so that
            // neither a slow phase of the machine nor the order favours one.
            for (qsizetype i = 0; i < measurements.size(); ++i)
                measurements.at((run + i) % measurements.size())();
            if (verbose) {
                // The last entry of each list is the one from this round, since the round has just
                // added one to each.
                const QString ours
                    = capturesOnly ? QStringLiteral("-") : QString::number(ourTimes.constLast() * 1000, 'f', 0) + " ms";
                std::printf("  sample %d: ours %s, floor %.0f ms, capt. %.0f ms, pipes %.0f ms\n", run + 1,
                    qPrintable(ours), floorTimes.constLast() * 1000, captureTimes.constLast() * 1000,
                    pipeTimes.constLast() * 1000);
            }
        }
        // Compares the number from the last sample of the window with the validator's own.
        if (listed.toLongLong() != validatorFindings)
            std::printf("  note: the window listed %s findings\n", qPrintable(listed));

        const double ot = Median(ourTimes), ft = Median(floorTimes), ct = Median(captureTimes);
        const double pt = Median(pipeTimes);
        const QString none = QStringLiteral("-");
        // Pairs each time with the floor of the same round before the median is taken, so a slow
        // round weighs on both sides.
        const auto ratio
            = [&](const QList<double> &times) { return QString::number(PairedRatio(times, floorTimes), 'f', 3); };
        // Twelve fields in the order of the format further down, with the floor ahead of ours.
        // With --captures the lists of ours are empty, so their columns get a dash.
        table.append({ c.Name, listed, QString::number(ft * 1000, 'f', 0),
            capturesOnly ? none : QString::number(ot * 1000, 'f', 0), capturesOnly ? none : ratio(ourTimes),
            capturesOnly ? none : QString::number(PairedDifference(ourTimes, floorTimes) * 1000, 'f', 0),
            QString::number(ct * 1000, 'f', 0), ratio(captureTimes), QString::number(pt * 1000, 'f', 0),
            ratio(pipeTimes), capturesOnly ? none : Mib(qint64(Median(ourGrowth))),
            capturesOnly ? none : Mib(qint64(Median(ourPeak))) });
        if (!capturesOnly) {
            // Reads through the iterator without a check. That holds because runs is at least 1
            // and each round adds an entry when the window is measured.
            const auto most = [](const QList<double> &times) {
                return QString::number(*std::max_element(times.cbegin(), times.cend()) * 1000, 'f', 1);
            };
            // The medians are medians of the children's medians, but the longest times are the
            // maximum over all samples, so one slow step stays visible.
            gotos.append({ c.Name, gotoCount, QString::number(Median(gotoMedian) * 1000, 'f', 1), most(gotoMax),
                QString::number(Median(caretMedian) * 1000, 'f', 1), most(caretMax) });
        }
    }

    // All columns are strings, so the heading, the line of units and the rows can share the format
    // and a dash can stand where a figure is left out.
    const char *format = "%-24s %7s %8s %8s %6s %8s | %8s %6s | %8s %6s | %7s %7s\n";
    std::printf("\n");
    std::printf(format, "case", "listed", "floor ms", "ours ms", "ratio", "extra ms", "capt. ms", "ratio", "pipes ms",
        "ratio", "growth", "peak");
    std::printf(format, "", "", "", "", "", "", "", "", "", "", "MiB", "MiB");
    for (const QStringList &row : table) {
        std::printf(format, qPrintable(row[0]), qPrintable(row[1]), qPrintable(row[2]), qPrintable(row[3]),
            qPrintable(row[4]), qPrintable(row[5]), qPrintable(row[6]), qPrintable(row[7]), qPrintable(row[8]),
            qPrintable(row[9]), qPrintable(row[10]), qPrintable(row[11]));
    }
    // Empty with --captures, or when the options leave no case over; the second table is then left
    // out.
    if (!gotos.isEmpty()) {
        std::printf("\nAfter the check: going to findings (GoToFinding and the window's paint, up to 25 findings\n"
                    "spread over those whose form names a position) and putting the caret at columns spread\n"
                    "over the whole first line (SetCaret and the window's paint, 25 columns); medians of the\n"
                    "samples' medians and the longest of all.\n");
        const char *gotoFormat = "%-26s %9s %10s %8s | %10s %8s\n";
        std::printf(gotoFormat, "case", "findings", "median ms", "max ms", "median ms", "max ms");
        for (const QStringList &row : gotos) {
            std::printf(gotoFormat, qPrintable(row[0]), qPrintable(row[1]), qPrintable(row[2]), qPrintable(row[3]),
                qPrintable(row[4]), qPrintable(row[5]));
        }
    }
    std::printf("\nGoals: ratio <= 1.10 at 10 MiB and above; 100,000 findings listed within 500 ms beyond the\n"
                "validator's own time (\"extra ms\"). In one line at 1, 10 and 50 MiB: ratio <= 1.20; going\n"
                "to a finding, and the caret to any column, within 50 ms.\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication reads it. The children started by Drive pass through here as well.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The call Drive makes for a sample of the window. It stands before the options because the
    // loop below would answer --one with the usage text.
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--one")
        && arguments.at(2) == QLatin1String("validate"))
        return MeasureValidate(arguments.at(3));
    int runs = 9;
    bool verbose = false;
    bool capturesOnly = false;
    bool oneLineOnly = false;
    bool findingsOnly = false;
    // The options can be combined in any order. One that is not known, or --runs without a number
    // behind it, ends with status 1, while Fail ends with 2.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--runs") && i + 1 < arguments.size()) {
            runs = qMax(1, arguments.at(++i).toInt());
        } else if (arguments.at(i) == QLatin1String("--verbose")) {
            verbose = true;
        } else if (arguments.at(i) == QLatin1String("--captures")) {
            capturesOnly = true;
        } else if (arguments.at(i) == QLatin1String("--one-line")) {
            oneLineOnly = true;
        } else if (arguments.at(i) == QLatin1String("--findings")) {
            findingsOnly = true; // the files of 10 and 50 MiB with 100,000 findings only
        } else {
            std::fprintf(stderr,
                "usage: %s [--runs N] [--verbose] [--captures] [--one-line] [--findings]\n"
                "       %s --one validate FILE  (one sample: seconds, KiB before, peak KiB, findings listed,\n"
                "                               median and longest seconds of going to a finding and of\n"
                "                               putting the caret at a column, findings gone to)\n",
                argv[0], argv[0]);
            return 1;
        }
    }
    return Drive(runs, verbose, capturesOnly, oneLineOnly, findingsOnly);
}
