// What the view's own XML colouring costs against the editor component's XML
// colouring it replaced: the whole of a lab file of 10 and 50 MiB in lines
// coloured at once, as going to its end does.

#include "labfile.h"
#include "xmlview.h"

#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Takes the list by value, so sorting leaves the caller's order of runs alone. It needs at least
// one value; with five, the result is the third smallest.
double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void Fill(QsciScintilla &editor, const QByteArray &text)
{
    // Undo is switched off first, otherwise the editor would also record the whole text as an
    // undoable step.
    editor.SendScintilla(QsciScintilla::SCI_SETUNDOCOLLECTION, 0UL);
    editor.SendScintilla(QsciScintilla::SCI_CLEARALL);
    editor.SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.constData());
}

double ColourAll(QsciScintilla &editor)
{
    QElapsedTimer clock;
    clock.start();
    // The range from 0 to -1 is the whole document, so every run colours everything again,
    // including what an earlier run has already coloured.
    editor.SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, -1L);
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before QApplication, which chooses its platform when it is constructed. A platform
    // set from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int Runs = 5;

    std::printf("Colouring a whole lab file in lines: the view (its own XML colouring) against a bare\n"
                "editor component with its XML colouring, SCI_COLOURISE over everything; medians of %d runs,\n"
                "the ratio is the median of the ratios within each run.\n\n",
        Runs);
    std::printf("%-16s %10s %10s %8s\n", "size", "ours ms", "comp. ms", "ratio");
    for (const int mib : { 10, 50 }) {
        QByteArray text = MakeLabFile(qint64(mib) * 1024 * 1024, 0).Bytes;
        if (text.endsWith('\n'))
            text.chop(1);
        TXmlView view;
        view.SetDocumentText(text);
        QsciScintilla component;
        component.setUtf8(true);
        // setLexer does not take ownership, so the component is made the lexer's parent and
        // deletes it.
        component.setLexer(new QsciLexerXML(&component));
        Fill(component, text);
        QList<double> ours, theirs, ratios;
        for (int run = 0; run < Runs; ++run) {
            // Both are timed back to back within a run, so a slow moment of the machine tends to
            // hit both and the ratio suffers less: 120 ms against 150 ms gives 0.80.
            const double a = ColourAll(view);
            const double b = ColourAll(component);
            ours.append(a);
            theirs.append(b);
            ratios.append(a / b);
        }
        std::printf("%3d MiB in lines %10.1f %10.1f %8.2f\n", mib, Median(ours), Median(theirs), Median(ratios));
    }
    std::printf("\nGoal: ratio <= 1.0 (no slower than the colouring it replaced).\n");
    return 0;
}
