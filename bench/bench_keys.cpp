// How long the window takes to answer the keys that jump to the ends of a
// lab file in one line (End, Umschalt+Pos1 and the like), against the least
// any program must do for such a jump: one scan of the line for its end.

#include "benchtools.h"
#include "formmain.h"
#include "labfile.h"
#include "xmlview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Does not return, so the code after a check can rely on what was checked, as main does with the
// view pointer.
void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(2);
}

// From the key until the window has painted its answer.
double Press(QWidget *window, QWidget *view, int key, Qt::KeyboardModifiers modifiers)
{
    // sendEvent delivers straight to the view and comes back once the handler has run, so the
    // handler's whole work lies between the start of the timer and its reading.
    QElapsedTimer timer;
    timer.start();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(view, &press);
    QCoreApplication::sendEvent(view, &release);
    // repaint draws at once where update would only ask for a paint later. processEvents then runs
    // what the handler left in the queue, so put-off work counts too.
    window->repaint();
    QCoreApplication::processEvents();
    return Seconds(timer);
}

// The floor: the line's end found by one pass over its bytes.
double Scan(const QByteArray &bytes)
{
    QElapsedTimer timer;
    timer.start();
    const void *end = std::memchr(bytes.constData(), '\n', size_t(bytes.size()));
    // The volatile write makes the result of memchr count as used. Without it the optimiser could
    // drop the search and the floor would be close to zero.
    volatile bool found = end != nullptr;
    (void)found;
    return Seconds(timer);
}

struct TKey
{
    const char *Name;
    int Key;
    Qt::KeyboardModifiers Modifiers;
};

} // namespace

int main(int argc, char *argv[])
{
    // Has to happen before QApplication is built, because its constructor picks the platform
    // plugin. A value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes { 100, 1024 };
    int runs = 3;
    const QStringList arguments = QCoreApplication::arguments();
    // An option that stands last without its value fails the i + 1 test and ends in the usage
    // text. A value that is no number reads as 0 and is raised to 1.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--runs") && i + 1 < arguments.size()) {
            runs = qMax(1, arguments.at(++i).toInt());
        } else if (arguments.at(i) == QLatin1String("--mib") && i + 1 < arguments.size()) {
            sizes = { qMax(1, arguments.at(++i).toInt()) };
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--mib SIZE]\n", argv[0]);
            return 2;
        }
    }
    std::printf("Jumps in a lab file of one line: a key sent to the view of the offscreen window until the\n"
                "window has painted again, against the floor of one memchr over the file's bytes for the\n"
                "line's end. Each key %d times in the order below; \"first\" is its first press, the other\n"
                "figures are medians.\n\n",
        runs);
    // The order is part of the measurement: the presses of one key all come before the next key,
    // on the same window, so each key starts from the caret and selection the one before it left.
    const TKey keys[] = { { "End", Qt::Key_End, Qt::NoModifier }, { "Pos1", Qt::Key_Home, Qt::NoModifier },
        { "Umschalt+Ende", Qt::Key_End, Qt::ShiftModifier }, { "Umschalt+Pos1", Qt::Key_Home, Qt::ShiftModifier },
        { "Strg+Ende", Qt::Key_End, Qt::ControlModifier },
        { "Strg+Umschalt+Pos1", Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier },
        { "Strg+Pos1", Qt::Key_Home, Qt::ControlModifier } };

    QTemporaryDir dir;
    FailOnErrorBox();
    const char *format = "%-10s %-20s %10s %10s %10s %8s\n";
    std::printf(format, "size", "key", "first ms", "ours ms", "floor ms", "ratio");
    for (const int mib : sizes) {
        const QString path = dir.filePath(QStringLiteral("befund_%1mb_1z.xml").arg(mib));
        {
            // The inner block frees these bytes before the window loads the file. The cast to
            // qint64 comes before the shift: 1024 << 20 is 1073741824, and 2048 would already
            // overflow an int.
            const QByteArray bytes = JoinedIntoOneLine(MakeLabFile(qint64(mib) << 20, 0).Bytes);
            if (!WriteBytes(path, bytes))
                Fail("cannot write the lab file");
        }
        // Built anew for each size, so the first press meets a view that has not jumped yet.
        TBenchInstallation installation;
        TformMain window(installation.AppDir());
        if (!window.Ready())
            Fail("the window did not start");
        window.show();
        if (!window.LoadDocument(path))
            Fail("the window did not load the file");
        auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
        if (!view)
            Fail("the window has no view");
        view->setFocus();
        // Works off what loading and focusing have queued, which would otherwise be charged to the
        // first key.
        QCoreApplication::processEvents();
        const QByteArray text = window.Lines().LfText();

        QList<double> floor;
        for (int run = 0; run < runs; ++run)
            floor.append(Scan(text));
        const double floorSeconds = Median(floor);
        // Negative means not measured yet. The wait below sets it to zero or more, so it runs at
        // most once per size.
        double coloured = -1;
        for (const TKey &key : keys) {
            QList<double> ours;
            for (int run = 0; run < runs; ++run) {
                ours.append(Press(&window, view, key.Key, key.Modifiers));
                if (coloured < 0 && view->ColoursPending()) {
                    // The first jump to the far end: until the colours are there too.
                    QElapsedTimer timer;
                    // The wait has its own timer, outside the one in Press, and the press is added
                    // afterwards: a press of 0.020 s and a wait of 1.500 s give 1.520 s, while
                    // ours keeps the 0.020 s.
                    timer.start();
                    while (view->ColoursPending())
                        QCoreApplication::processEvents();
                    window.repaint();
                    coloured = Seconds(timer) + ours.back();
                }
            }
            // The median covers all presses of the key, the first included. With --runs 1 both
            // columns show the same press.
            const double oursSeconds = Median(ours);
            std::printf(format, qPrintable(QStringLiteral("%1 MiB").arg(mib)), key.Name,
                qPrintable(QString::number(ours.first() * 1000, 'f', 1)),
                qPrintable(QString::number(oursSeconds * 1000, 'f', 1)),
                qPrintable(QString::number(floorSeconds * 1000, 'f', 1)),
                qPrintable(QString::number(floorSeconds > 0 ? oursSeconds / floorSeconds : 0, 'f', 1)));
            std::fflush(stdout);
        }
        if (coloured >= 0)
            std::printf("%-10s %-20s %10s  (from the first jump to the end until its colours are shown)\n",
                qPrintable(QStringLiteral("%1 MiB").arg(mib)), "Farben am Ende",
                qPrintable(QString::number(coloured * 1000, 'f', 1)));
    }
    std::printf("\nGoal: every key answers within 1000 ms, also at 1 GiB. A part of the line that the colouring\n"
                "has not read yet is shown at once and coloured when the text before it has been read.\n");
    return 0;
}
