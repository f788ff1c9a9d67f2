// Finding a text in a lab file of 50 MiB, in lines and in one line: the
// search rule on its own (TTextFinder) and a step of the window's find bar
// until the window has painted the match, against the floor of a plain byte
// search (memmem) over the same bytes for the same word as it stands in the
// file.

#include "benchtools.h"
#include "findbar.h"
#include "formmain.h"
#include "labfile.h"
#include "textsearch.h"
#include "xmlview.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(2);
}

// Puts `comment` on a line of its own after the line that holds `fraction` of the text.
void Plant(QByteArray &text, double fraction, const QByteArray &comment)
{
    const qsizetype at = text.indexOf('\n', qsizetype(double(text.size()) * fraction));
    text.insert(at < 0 ? text.size() : at + 1, comment + '\n');
}

double Time(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return Seconds(timer);
}

// The floor: memmem over bytes [from, to) of the text for `bytes`.
double Floor(const QByteArray &text, qsizetype from, qsizetype to, const QByteArray &bytes)
{
    return Time([&] {
        const void *found = memmem(text.constData() + from, size_t(to - from), bytes.constData(), size_t(bytes.size()));
        volatile bool seen = found != nullptr;
        (void)seen;
    });
}

// One case of the rule: the search as the bar starts it, and the floor over
// the bytes the search has to read to answer.
struct TCase
{
    const char *Name;
    QString Needle;
    bool MatchCase;
    bool Forward;
    QByteArray Found; // the word as the file has it; empty: not in the file
};

QString Ms(double seconds)
{
    return QString::number(seconds * 1000, 'f', 1);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 7;
    int mib = 50;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--runs") && i + 1 < arguments.size())
            runs = qMax(1, arguments.at(++i).toInt());
        else if (arguments.at(i) == QLatin1String("--mib") && i + 1 < arguments.size())
            mib = qMax(1, arguments.at(++i).toInt());
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--mib SIZE]\n", argv[0]);
            return 2;
        }
    }
    std::printf("Finding a word in a lab file of %d MiB. \"rule\": TTextFinder::Next/Previous on the text;\n"
                "\"window\": one step of the find bar (F3 or Umschalt+F3) until the window has painted the\n"
                "match. Floor: memmem for the word as the file has it over the bytes the search reads (from\n"
                "where it starts to the match; the whole text for a word the file does not hold). Medians of\n"
                "%d runs; the ratio is the median of the ratios within each run.\n\n",
        mib, runs);

    QByteArray lines = MakeLabFile(qint64(mib) << 20, 0).Bytes;
    Plant(lines, 0.01, "<!-- Anfangswort -->");
    Plant(lines, 0.99, "<!-- Zielwort, Zielwörter -->");
    const TCase cases[] = {
        { "at the end, either case", QStringLiteral("zielwort"), false, true, "Zielwort" },
        { "umlaut at the end", QStringLiteral("ZIELWÖRTER"), false, true, "Zielwörter" },
        { "at the end, match case", QStringLiteral("Zielwort"), true, true, "Zielwort" },
        { "back to the start", QStringLiteral("anfangswort"), false, false, "Anfangswort" },
        { "not in the file", QStringLiteral("Zuckerwatte"), false, true, QByteArray() },
        { "not in the file, back", QStringLiteral("Zuckerwatte"), false, false, QByteArray() },
        // A first letter on nearly every line: many places to try.
        { "not in the file, common e", QStringLiteral("Einheitenliste"), false, true, QByteArray() },
    };

    QTemporaryDir dir;
    FailOnErrorBox();
    QStringList firstSteps;
    const char *format = "%-14s %-26s %9s %9s %7s %10s %7s\n";
    std::printf(format, "file", "case", "floor ms", "rule ms", "ratio", "window ms", "ratio");
    for (const bool oneLine : { false, true }) {
        const QString path = dir.filePath(QStringLiteral("befund.xml"));
        if (!WriteBytes(path, oneLine ? JoinedIntoOneLine(lines) : lines))
            Fail("cannot write the lab file");
        TBenchInstallation installation;
        TformMain window(installation.AppDir());
        if (!window.Ready())
            Fail("the window did not start");
        window.show();
        if (!window.LoadDocument(path))
            Fail("the window did not load the file");
        auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
        auto *bar = window.findChild<TFindBar *>(QStringLiteral("findBar"));
        auto *field = window.findChild<QLineEdit *>(QStringLiteral("findText"));
        if (!view || !bar || !field)
            Fail("the window has no find bar");
        QCoreApplication::processEvents();
        const QByteArray &text = view->DocumentText();
        // The first step after loading: the view reads the text up to the
        // match for the colouring's state there before it can show it.
        field->setText(QString());
        view->SelectBytes(0, 0);
        window.repaint();
        QCoreApplication::processEvents();
        field->setText(cases[0].Needle);
        view->SelectBytes(0, 0);
        const double first = Time([&] {
            bar->FindNext();
            window.repaint();
            QCoreApplication::processEvents();
        });
        firstSteps.append(QStringLiteral("%1: %2 ms").arg(oneLine ? "in one line" : "in lines", Ms(first)));

        for (const TCase &c : cases) {
            const TTextFinder finder(c.Needle, c.MatchCase);
            // Forward from the start, back from the end: the far side of the text.
            const qsizetype from = c.Forward ? 0 : text.size();
            const TTextMatch match = c.Forward ? finder.Next(text, from) : finder.Previous(text, from);
            if (match.Found() != !c.Found.isEmpty()
                || (match.Found() && text.mid(match.Start, match.End - match.Start) != c.Found))
                Fail("the rule did not find the word where it stands");
            const qsizetype readFrom = match.Found() && !c.Forward ? match.Start : 0;
            const qsizetype readTo = match.Found() && c.Forward ? match.End : text.size();
            const QByteArray floorBytes = c.Found.isEmpty() ? c.Needle.toUtf8() : c.Found;

            // The bar is given the word once (that already searches), then steps.
            view->SelectBytes(from, from);
            field->setText(c.Needle);
            QList<double> floor, rule, windowed, ruleRatios, windowRatios;
            for (int run = 0; run < runs; ++run) {
                // Back, the floor reads the same bytes forward: past the match, which it skips.
                const double f = c.Forward ? Floor(text, readFrom, readTo, floorBytes)
                                           : Floor(text, readFrom + 1, readTo, floorBytes);
                const double r = Time([&] {
                    const TTextMatch again = c.Forward ? finder.Next(text, from) : finder.Previous(text, from);
                    if (again != match)
                        Fail("the rule answered differently");
                });
                view->SelectBytes(from, from);
                window.repaint();
                QCoreApplication::processEvents();
                const double w = Time([&] {
                    c.Forward ? bar->FindNext() : bar->FindPrevious();
                    window.repaint();
                    QCoreApplication::processEvents();
                });
                if (match.Found() && view->SelectedBytes() != std::make_pair(match.Start, match.End))
                    Fail("the bar did not select the match");
                floor.append(f);
                rule.append(r);
                windowed.append(w);
                ruleRatios.append(r / f);
                windowRatios.append(w / f);
            }
            std::printf(format, oneLine ? "in one line" : "in lines", c.Name, qPrintable(Ms(Median(floor))),
                qPrintable(Ms(Median(rule))), qPrintable(QString::number(Median(ruleRatios), 'f', 1)),
                qPrintable(Ms(Median(windowed))), qPrintable(QString::number(Median(windowRatios), 'f', 1)));
            std::fflush(stdout);
        }
    }
    std::printf("\nThe first step to the end after loading (\"at the end, either case\"), in the window:\n");
    for (const QString &line : firstSteps)
        std::printf("  %s\n", qPrintable(line));
    std::printf("\nGoal: the next match in the window within 200 ms (\"window ms\").\n");
    return 0;
}
