// How long the whole check takes in the window, against the validator alone
// on the same file and schema with its output thrown away.

#include "benchtools.h"
#include "childprocess.h"
#include "formmain.h"
#include "labfile.h"
#include "validation.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(2);
}

// The lines the result list holds besides the findings: the schema line, the
// verdict or the count, "Validierung beendet" and two empty lines.
constexpr int FrameLines = 5;

// The real window, started in a throwaway installation, with the file loaded:
// one check, from the call until it returns.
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
    QCoreApplication::processEvents();

    ResetPeakMemory();
    const qint64 base = ResidentKib();
    QElapsedTimer timer;
    timer.start();
    window.ValidateDocument();
    const double seconds = Seconds(timer);
    const qint64 peak = PeakResidentKib();

    const auto *list = window.findChild<QListWidget *>(QStringLiteral("listBoxVALRESULT"));
    if (!list || list->count() < FrameLines)
        Fail("the result list is not as expected");
    const bool faulty = list->item(1)->text().startsWith(QLatin1String("Die Validierung von"));
    PrintSample(seconds, base, peak, QString::number(faulty ? list->count() - FrameLines : 0));
    return 0;
}

QStringList FloorArguments(const QString &schema, const QString &path)
{
    return { QStringLiteral("val"), QStringLiteral("--err"), QStringLiteral("--xsd"), schema, path };
}

// The validator on its own: standard input, output and error on the null device.
double RunFloor(const QString &schema, const QString &path, const QString &errorFile = QString())
{
    QProcess validator;
    validator.setProgram(QStringLiteral(DUDUDOZID_XMLSTARLET));
    validator.setArguments(FloorArguments(schema, path));
    validator.setStandardInputFile(QProcess::nullDevice());
    validator.setStandardOutputFile(QProcess::nullDevice());
    validator.setStandardErrorFile(errorFile.isEmpty() ? QProcess::nullDevice() : errorFile);
    QElapsedTimer timer;
    timer.start();
    validator.start();
    if (!validator.waitForFinished(-1))
        Fail("the validator did not run");
    return Seconds(timer);
}

struct TCase
{
    QString Name;
    qint64 Size;
    int Findings;
};

int Drive(int runs)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        Fail("no temporary folder");
    TBenchInstallation installation; // only for the schema file
    const QString schema = installation.SchemaPath();

    std::printf("The check: TformMain::ValidateDocument (offscreen window, file loaded beforehand) from the call\n"
                "until it returns with the last result line listed, against the floor: %s val --err --xsd\n"
                "on the same file and schema, started with QProcess, stdin/stdout/stderr on /dev/null, timed\n"
                "from start() until it has ended. \"capture\" is RunAndCapture alone (same validator and\n"
                "arguments, no window). Every sample of ours runs in a fresh process; ours, the floor and the\n"
                "capture alternate, %d samples each; figures are medians. Memory of ours: growth = VmHWM after\n"
                "the call minus VmRSS just before it (peak reset right before), peak = VmHWM of that process.\n\n",
        DUDUDOZID_XMLSTARLET, runs);

    const QList<TCase> cases {
        { QStringLiteral("small, conforming"), 4 << 10, 0 },
        { QStringLiteral("small, faulty"), 4 << 10, 100000 },
        { QStringLiteral("10 MiB, conforming"), 10 << 20, 0 },
        { QStringLiteral("10 MiB, 100000 findings"), 10 << 20, 100000 },
        { QStringLiteral("50 MiB, conforming"), 50LL << 20, 0 },
        { QStringLiteral("50 MiB, 100000 findings"), 50LL << 20, 100000 },
    };
    QList<QStringList> table;
    for (const TCase &c : cases) {
        const TLabFile lab = MakeLabFile(c.Size, c.Findings);
        const QString path = dir.filePath(QStringLiteral("befund_%1_%2.xml").arg(c.Size).arg(c.Findings));
        if (!WriteBytes(path, lab.Bytes))
            Fail("cannot write the lab file");

        // What the validator says about the file, once, to know the findings.
        const QString errorFile = dir.filePath(QStringLiteral("findings.txt"));
        RunFloor(schema, path, errorFile);
        QFile errors(errorFile);
        if (!errors.open(QIODevice::ReadOnly))
            Fail("cannot read the validator's findings");
        const qsizetype validatorFindings = errors.readAll().count('\n');
        errors.close();
        errors.remove();
        std::printf("%-24s %lld bytes, %d results, %d faults made, the validator lists %lld\n", qPrintable(c.Name),
            static_cast<long long>(lab.Bytes.size()), lab.Results, lab.Findings,
            static_cast<long long>(validatorFindings));
        std::fflush(stdout);

        QList<double> ourTimes, floorTimes, captureTimes, ourGrowth, ourPeak;
        QString listed;
        for (int run = 0; run < runs; ++run) {
            const TSample ours = RunChildSample({ QStringLiteral("--one"), QStringLiteral("validate"), path });
            floorTimes.append(RunFloor(schema, path));
            QList<QByteArray> output, errorLines;
            QElapsedTimer timer;
            timer.start();
            if (!RunAndCapture(QStringLiteral(DUDUDOZID_XMLSTARLET), ValidatorArguments(schema, path), output,
                    errorLines))
                Fail("RunAndCapture did not start the validator");
            captureTimes.append(Seconds(timer));
            if (errorLines.size() != validatorFindings)
                std::printf("  note: RunAndCapture got %lld lines\n", static_cast<long long>(errorLines.size()));
            ourTimes.append(ours.Seconds);
            ourGrowth.append(double(ours.GrowthKib()));
            ourPeak.append(double(ours.PeakKib));
            listed = ours.Extra;
        }
        if (listed.toLongLong() != validatorFindings)
            std::printf("  note: the window listed %s findings\n", qPrintable(listed));

        const double ot = Median(ourTimes), ft = Median(floorTimes), ct = Median(captureTimes);
        table.append({ c.Name, listed, QString::number(ft * 1000, 'f', 0), QString::number(ot * 1000, 'f', 0),
            QString::number(ot / ft, 'f', 3), QString::number((ot - ft) * 1000, 'f', 0),
            QString::number(ct * 1000, 'f', 0), QString::number(ct / ft, 'f', 3),
            Mib(qint64(Median(ourGrowth))), Mib(qint64(Median(ourPeak))) });
    }

    const char *format = "%-24s %8s %9s %9s %6s %8s | %8s %6s | %8s %8s\n";
    std::printf("\n");
    std::printf(format, "case", "listed", "floor ms", "ours ms", "ratio", "extra ms", "capt. ms", "ratio", "growth",
        "peak");
    std::printf(format, "", "", "", "", "", "", "", "", "MiB", "MiB");
    for (const QStringList &row : table) {
        std::printf(format, qPrintable(row[0]), qPrintable(row[1]), qPrintable(row[2]), qPrintable(row[3]),
            qPrintable(row[4]), qPrintable(row[5]), qPrintable(row[6]), qPrintable(row[7]), qPrintable(row[8]),
            qPrintable(row[9]));
    }
    std::printf("\nGoals: ratio <= 1.10 at 10 MiB and above; 100,000 findings listed within 500 ms beyond the\n"
                "validator's own time (\"extra ms\").\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--one") && arguments.at(2) == QLatin1String("validate"))
        return MeasureValidate(arguments.at(3));
    int runs = 5;
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--runs"))
        runs = qMax(1, arguments.at(2).toInt());
    else if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
        return 1;
    }
    return Drive(runs);
}
