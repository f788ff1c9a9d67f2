// What marking a check's findings in the view costs: 100,000 findings in lab
// files of 10 and 50 MiB, from the validator's own lines to the marks drawn,
// beside the validator's own time for the same file.

#include "checkrules.h"
#include "childprocess.h"
#include "findings.h"
#include "labfile.h"
#include "xmlview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Sorts its own copy, so the caller's samples keep their order. Five values give the one at index
// 2, and an even number gives the upper of the middle two. The list must not be empty.
double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString schema = QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/XSD/Laborbefund.xsd");
    constexpr int Runs = 5;

    std::printf("%-22s %9s %12s %10s %10s\n", "case", "findings", "validator ms", "marks ms", "goal ms");
    for (const int mib : { 10, 50 }) {
        const TLabFile lab = MakeLabFile(qint64(mib) * 1024 * 1024, 100000);
        const QString path = dir.filePath(QStringLiteral("lab%1.xml").arg(mib));
        if (!WriteBytes(path, lab.Bytes))
            return 1;
        QElapsedTimer clock;
        clock.start();
        QList<QByteArray> output;
        QList<QByteArray> errors;
        TChildStatus status;
        // The validator runs once per file. Its lines and status are kept and read again in each
        // run below.
        if (!RunAndCapture(
                QStringLiteral(DUDUDOZID_XMLSTARLET), ValidatorArguments(schema, path), output, errors, &status))
            return 1;
        const double validatorMs = double(clock.nsecsElapsed()) / 1e6;

        TXmlView view;
        view.resize(800, 600);
        view.show();
        // One break at the very end is taken off, so the view does not get an empty line after the
        // last one.
        view.SetDocumentText(lab.Bytes.endsWith('\n') ? lab.Bytes.chopped(1) : lab.Bytes);
        QList<double> marks;
        QList<double> reading;
        for (int run = 0; run < Runs; ++run) {
            // Cleared before the clock starts, so each run marks an unmarked view and the clearing
            // is not counted.
            view.ClearFindingMarks();
            clock.restart();
            const QList<TFindingMark> found
                = FindingMarks(ReadCheckReport(status, output, errors, QFile::encodeName(path)));
            // The clock runs on after this reading, so the figure in marks includes it: 30 ms of
            // reading and 50 ms of marking and drawing are recorded as 30 and 80.
            reading.append(double(clock.nsecsElapsed()) / 1e6);
            view.SetFindingMarks(found);
            view.repaint(); // the marks in view are drawn
            marks.append(double(clock.nsecsElapsed()) / 1e6);
        }
        // The first figure is the number of faults built into the file, the second the number of
        // lines the validator wrote about them.
        std::printf("%3d MiB, %6d faults %9lld %12.0f %10.1f %10d   (reading the lines %.1f ms)\n", mib, lab.Findings,
            static_cast<long long>(errors.size()), validatorMs, Median(marks), 100, Median(reading));
    }
    std::printf("Goal: the marks add at most 100 ms to a check with 100,000 findings (median of %d runs).\n", Runs);
    return 0;
}
