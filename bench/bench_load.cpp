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
#include <QKeyEvent>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Ends the process with status 2. In a child started with --one that means no sample is printed,
// since PrintSample comes after the checks.
void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(2);
}

// What happens after the call has returned, until the window answers: the
// first paint of the loaded text, a key that moves the caret and the paint
// after it. Gives the time and the peak resident memory once it is done.
QString AnswerInput(QWidget *window, QWidget *view)
{
    // Starts after the caller has read its own timer and peak, so the answer is timed apart from
    // the load.
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::processEvents();
    window->repaint();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    QCoreApplication::sendEvent(view, &release);
    window->repaint();
    QCoreApplication::processEvents();
    const double seconds = Seconds(timer);
    // Gives two fields with a blank between them, such as "0.034512 81234". The callers put the
    // line count in front, and Drive takes the three apart with Column. The peak is not reset in
    // between, so it covers the load as well.
    return QStringLiteral("%1 %2").arg(seconds, 0, 'f', 6).arg(PeakResidentKib());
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
    // Lets the empty window finish showing itself, so that its start counts towards the base and
    // not towards the load.
    QCoreApplication::processEvents();

    // The reset comes right before the base is read. Otherwise a peak from starting the window
    // could stand above what the load needs and pass for its growth.
    ResetPeakMemory();
    const qint64 base = ResidentKib();
    QElapsedTimer timer;
    timer.start();
    const bool loaded = window.LoadDocument(path);
    // Time and peak are read before anything else runs, even before the result is checked, so that
    // neither the checks nor the answer to the key count as loading.
    const double seconds = Seconds(timer);
    const qint64 peak = PeakResidentKib();
    if (!loaded || window.Lines().Count() == 0)
        Fail("the window did not load the file");
    // A plain QWidget will do here, since the view is only sent key events.
    auto *view = window.findChild<QWidget *>(QStringLiteral("synEditXML"));
    if (!view)
        Fail("the window has no view");
    const QString answer = AnswerInput(&window, view);
    // The order is line count, answer seconds, peak after the answer. Drive reads them as columns
    // 0, 1 and 2, so a new field belongs at the end.
    PrintSample(seconds, base, peak, QString::number(window.Lines().Count()) + u' ' + answer);
    return 0;
}

// The floor: one read, the UTF-8 check, the bytes into a bare editor.
int MeasureFloor(const QString &path)
{
    QsciScintilla view;
    view.setUtf8(true);
    // With undo collection on, Scintilla would also keep the appended text in its undo history and
    // the floor would need more memory. 0UL selects the integer overload, as a plain 0 could also
    // stand for a null pointer.
    view.SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 0UL);
    view.resize(880, 300);
    view.show();
    QCoreApplication::processEvents();

    // The same steps in the same order as in MeasureLoad, so that the two samples can be compared
    // field by field.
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
    // SCI_APPENDTEXT takes the length along with the pointer, so the text needs no terminating
    // zero and a zero byte inside it does not cut it short.
    view.SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    const double seconds = Seconds(timer);
    const qint64 peak = PeakResidentKib();
    // The bare editor is its own window, so it gets both the repaints and the key.
    const QString answer = AnswerInput(&view, &view);
    PrintSample(seconds, base, peak, QString::number(view.lines()) + u' ' + answer);
    return 0;
}

QString Ratio(double ours, double floor)
{
    // A floor of zero or less gives a dash instead of a division. Memory growth is a difference
    // and can come out that way. 130 against 100 gives "1.30".
    return floor > 0 ? QString::number(ours / floor, 'f', 2) : QStringLiteral("-");
}

struct TCase
{
    int Mib;
    bool OneLine;
    QString Name() const
    {
        // Serves as the row label in both tables: "10 MiB" for the file in lines, "10 MiB, 1 line"
        // for the joined one.
        return QStringLiteral("%1 MiB%2").arg(Mib).arg(OneLine ? QStringLiteral(", 1 line") : QString());
    }
};

QString Column(const QString &extra, int index)
{
    return extra.split(u' ').value(index);
}

int Drive(int runs, const QString &only)
{
    // Holds the lab files for the children, so it has to outlive the whole loop over the cases.
    QTemporaryDir dir;
    if (!dir.isValid())
        Fail("no temporary folder");
    // Tried here only to learn whether the system allows the reset, so that the note is printed
    // once. The children reset their own peaks.
    if (!ResetPeakMemory())
        std::printf("note: /proc/self/clear_refs refused; peaks include what the process held before the call\n");

    std::printf("Loading a lab file: TformMain::LoadDocument (offscreen window) against the floor\n"
                "(one QFile::readAll, IsValidUtf8, a bare QsciScintilla in UTF-8 mode with undo off:\n"
                "SCI_CLEARALL + SCI_APPENDTEXT). Every sample runs in a fresh process of its own, ours and\n"
                "the floor alternating, %d samples each; figures are medians, the time ratio is the median\n"
                "of the ratios within each pair of samples. Time: from the call until it returns.\n"
                "Memory: \"growth\" = VmHWM after the call minus VmRSS just before it (the peak is reset\n"
                "right before the call), \"peak\" = VmHWM after the call, whole process.\n"
                "Answer: from the return of the call until the window has painted the loaded text, taken a\n"
                "key (Right) and painted again; its growth is VmHWM then minus VmRSS before the call.\n\n",
        runs);

    QList<TCase> cases;
    // The files in lines come first, then those in one line, three sizes each. An empty only takes
    // both groups, which makes six cases.
    for (const bool oneLine : { false, true }) {
        if (only.isEmpty() || only == (oneLine ? QLatin1String("one") : QLatin1String("lines"))) {
            for (const int mib : { 1, 10, 50 })
                cases.append({ mib, oneLine });
        }
    }
    QList<QStringList> table;
    QList<QStringList> answers;
    for (const TCase &c : cases) {
        // MiB become bytes by the shift: 50 << 20 is 52428800.
        const TLabFile lab = MakeLabFile(qint64(c.Mib) << 20, 0);
        const QByteArray bytes = c.OneLine ? JoinedIntoOneLine(lab.Bytes) : lab.Bytes;
        const QString path = dir.filePath(QStringLiteral("befund_%1mb%2.xml").arg(c.Mib).arg(c.OneLine ? "_1z" : ""));
        if (!WriteBytes(path, bytes))
            Fail("cannot write the lab file");
        const TTextShape shape = MeasureText(bytes);
        std::printf("%-14s %lld bytes, %d results, lines of %lld..%lld characters (mean %.1f), %lld characters\n"
                    "               beyond ASCII, %lld of them beyond U+FFFF\n",
            qPrintable(c.Name()), static_cast<long long>(bytes.size()), lab.Results,
            static_cast<long long>(shape.Shortest), static_cast<long long>(shape.Longest), shape.Mean,
            static_cast<long long>(shape.NonAscii), static_cast<long long>(shape.BeyondBmp));
        std::fflush(stdout);

        // Entry i of every list comes from round i. PairedRatio relies on this, so a round must
        // add to ourTimes and floorTimes alike.
        QList<double> ourTimes, floorTimes, ourGrowth, floorGrowth, ourPeak, floorPeak;
        QList<double> ourAnswer, floorAnswer, ourAnswerGrowth, floorAnswerGrowth;
        QString ourLines, floorLines;
        for (int run = 0; run < runs; ++run) {
            // Alternating, so a slow phase of the machine hits both alike.
            const TSample ours = RunChildSample({ QStringLiteral("--one"), QStringLiteral("load"), path });
            // The words after --one are matched in main, which runs MeasureLoad or MeasureFloor in
            // the child.
            const TSample floor = RunChildSample({ QStringLiteral("--one"), QStringLiteral("floor"), path });
            ourTimes.append(ours.Seconds);
            floorTimes.append(floor.Seconds);
            ourGrowth.append(double(ours.GrowthKib()));
            floorGrowth.append(double(floor.GrowthKib()));
            ourPeak.append(double(ours.PeakKib));
            floorPeak.append(double(floor.PeakKib));
            ourAnswer.append(Column(ours.Extra, 1).toDouble());
            floorAnswer.append(Column(floor.Extra, 1).toDouble());
            // Column 2 is the peak after the answer, but the base is the one from before the load,
            // so this growth holds load and answer together: a peak of 260000 KiB over a base of
            // 60000 KiB gives 200000 KiB.
            ourAnswerGrowth.append(double(Column(ours.Extra, 2).toLongLong() - ours.BaseKib));
            floorAnswerGrowth.append(double(Column(floor.Extra, 2).toLongLong() - floor.BaseKib));
            // Overwritten in each round, so the line printed below shows the counts of the last
            // one.
            ourLines = Column(ours.Extra, 0);
            floorLines = Column(floor.Extra, 0);
        }
        // The window drops the break at the very end of the file, the bare editor shows an empty last line.
        std::printf("  lines shown: window %s, bare editor %s\n", qPrintable(ourLines), qPrintable(floorLines));

        const double ot = Median(ourTimes), ft = Median(floorTimes);
        const double og = Median(ourGrowth), fg = Median(floorGrowth);
        const double op = Median(ourPeak), fp = Median(floorPeak);
        // The time ratio is taken within the rounds, the memory ratios from the medians, and the
        // two ways can differ: ours 10, 20, 30 against 10, 10, 30 has the round ratios 1, 2, 1 and
        // so a median of 1, while the medians 20 and 10 would give 2.
        table.append({ c.Name(), QString::number(ot * 1000, 'f', 1), QString::number(ft * 1000, 'f', 1),
            QString::number(PairedRatio(ourTimes, floorTimes), 'f', 2), Mib(qint64(og)), Mib(qint64(fg)), Ratio(og, fg),
            Mib(qint64(op)), Mib(qint64(fp)), Ratio(op, fp) });
        answers.append({ c.Name(), QString::number(Median(ourAnswer) * 1000, 'f', 1),
            QString::number(Median(floorAnswer) * 1000, 'f', 1), Mib(qint64(Median(ourAnswerGrowth))),
            Mib(qint64(Median(floorAnswerGrowth))) });
    }

    // The headings, the units and the rows share this format, so figures arrive as finished
    // strings. Its ten columns must match the order in which the rows of table are filled above.
    const char *format = "%-14s %10s %10s %6s | %11s %11s %6s | %9s %9s %6s\n";
    std::printf("\n");
    std::printf(format, "size", "ours ms", "floor ms", "ratio", "ours growth", "floor grow.", "ratio", "ours peak",
        "flr peak", "ratio");
    std::printf(format, "", "", "", "", "MiB", "MiB", "", "MiB", "MiB", "");
    for (const QStringList &row : table) {
        std::printf(format, qPrintable(row[0]), qPrintable(row[1]), qPrintable(row[2]), qPrintable(row[3]),
            qPrintable(row[4]), qPrintable(row[5]), qPrintable(row[6]), qPrintable(row[7]), qPrintable(row[8]),
            qPrintable(row[9]));
    }
    // Five columns, filled in the order of the rows in answers.
    const char *answerFormat = "%-14s %12s %12s | %14s %14s\n";
    std::printf("\nAnswering after the load (first paint, a key, the paint after it):\n");
    std::printf(answerFormat, "size", "ours ms", "floor ms", "ours growth", "floor growth");
    std::printf(answerFormat, "", "", "", "MiB", "MiB");
    for (const QStringList &row : answers) {
        std::printf(answerFormat, qPrintable(row[0]), qPrintable(row[1]), qPrintable(row[2]), qPrintable(row[3]),
            qPrintable(row[4]));
    }
    std::printf("\nGoals: at 50 MiB in lines, time ratio <= 1.25 and memory growth ratio <= 1.30.\n"
                "At 1, 10 and 50 MiB in one line: time and memory growth ratios <= 1.5, the window\n"
                "answers within 200 ms.\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The children run through this main too, so they choose their platform here in the same way,
    // before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The form in which Drive starts its children. It is checked before the options, as the loop
    // below does not know --one. An unknown word after it therefore falls through to the usage
    // text.
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--one")) {
        if (arguments.at(2) == QLatin1String("load"))
            return MeasureLoad(arguments.at(3));
        if (arguments.at(2) == QLatin1String("floor"))
            return MeasureFloor(arguments.at(3));
    }
    // The size is given in MiB: "10" becomes 10485760 bytes. The status is 2 when the file could
    // not be written.
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--make")) {
        // The file of a given size alone, to look at or to profile a single load with.
        return WriteBytes(arguments.at(3), MakeLabFile(arguments.at(2).toLongLong() << 20, 0).Bytes) ? 0 : 2;
    }
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--make-one")) {
        const QByteArray bytes = JoinedIntoOneLine(MakeLabFile(arguments.at(2).toLongLong() << 20, 0).Bytes);
        return WriteBytes(arguments.at(3), bytes) ? 0 : 2;
    }
    int runs = 7;
    QString only;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--runs") && i + 1 < arguments.size()) {
            // Text that is no number reads as 0 and becomes 1, so Drive has at least one sample
            // for its medians.
            runs = qMax(1, arguments.at(++i).toInt());
        } else if (arguments.at(i) == QLatin1String("--only") && i + 1 < arguments.size()
            && (arguments.at(i + 1) == QLatin1String("lines") || arguments.at(i + 1) == QLatin1String("one"))) {
            // The condition has already checked the next word, so Drive gets "lines", "one" or the
            // empty default. Another word leads to the usage text.
            only = arguments.at(++i);
        } else {
            std::fprintf(stderr,
                "usage: %s [--runs N] [--only lines|one]\n"
                "       %s --make MIB FILE        (writes a lab file of MIB MiB)\n"
                "       %s --make-one MIB FILE    (the same in one line)\n"
                "       %s --one load|floor FILE  (one sample: seconds, KiB before, peak KiB, lines,\n"
                "                                  answer seconds, peak KiB after answering)\n",
                argv[0], argv[0], argv[0], argv[0]);
            return 1;
        }
    }
    return Drive(runs, only);
}
