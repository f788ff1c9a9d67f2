// How many of the validator's messages get a German explanation, over the
// schema test corpus's recorded runs, with the messages that get none listed
// by their form and frequency; and what explaining costs per 100,000 messages.

#include "benchtools.h"
#include "corpus.h"
#include "displaytext.h"
#include "explanations.h"
#include "checkrules.h"
#include "childprocess.h"
#include "labfile.h"
#include "validatoroutput.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// A message's form: quoted names and values and numbers taken out.
QString Form(const QString &message)
{
    // A quoted part is taken out whole, with any digits in it, so "Element 'a1': 35 allowed"
    // becomes "Element …: … allowed" and messages that differ only in such parts count as one
    // form.
    static const QRegularExpression quoted(QStringLiteral("'[^']*'|\"[^\"]*\"|\\{[^}]*\\}|[0-9]+"));
    // Only the first line counts; further lines would split one form into many.
    QString form = message.section(u'\n', 0, 0);
    form.replace(quoted, QStringLiteral("…"));
    return form;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<TCorpusPair> pairs;
    QString error;
    if (!ReadCorpusPairs(pairs, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    QStringList messages;
    QStringList findingMessages;
    for (const TCorpusPair &pair : pairs) {
        // Each report is built from the recorded exit status and error lines, so this part runs no
        // validator.
        const TCheckReport report = CorpusReport(pair.Instance, pair.ExitStatus, pair.StderrLines);
        for (const TValidatorMessage &message : report.Document)
            findingMessages.append(DecodeOutsideText(MessageText(message)));
        for (const TValidatorMessage &message : report.Schema)
            messages.append(DecodeOutsideText(MessageText(message)));
    }

    // The findings are counted on their own before the two lists are joined, since afterwards they
    // can no longer be told apart from the schemas' messages.
    qsizetype explainedFindings = 0;
    for (const QString &message : findingMessages)
        explainedFindings += ExplainMessage(message).Known ? 1 : 0;
    const qsizetype findings = findingMessages.size();
    messages = findingMessages + messages;
    qsizetype explained = 0;
    QHash<QString, int> unexplained;
    for (const QString &message : messages) {
        if (ExplainMessage(message).Known)
            ++explained;
        else
            ++unexplained[Form(message)];
    }
    std::printf("Explanations over the corpus's %lld recorded runs (lab-ready/pairs.tsv): %lld messages\n"
                "(findings in the lab files and the schemas' own messages), %lld explained: %.1f %%.\n",
        static_cast<long long>(pairs.size()), static_cast<long long>(messages.size()),
        static_cast<long long>(explained),
        messages.isEmpty() ? 0.0 : 100.0 * double(explained) / double(messages.size()));
    std::printf("Of them %lld findings in the lab files, %lld explained: %.1f %%.\n", static_cast<long long>(findings),
        static_cast<long long>(explainedFindings),
        findings == 0 ? 0.0 : 100.0 * double(explainedFindings) / double(findings));
    // A hash has no useful order, so its entries are turned into pairs of count and form and
    // sorted by count, largest first. Forms with equal counts come in no fixed order.
    QList<QPair<int, QString>> forms;
    for (auto it = unexplained.cbegin(); it != unexplained.cend(); ++it)
        forms.append({ it.value(), it.key() });
    std::sort(forms.begin(), forms.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::printf("\nUnexplained forms by frequency:\n");
    for (const auto &[count, form] : forms)
        std::printf("%6d  %s\n", count, qPrintable(form.left(150)));

    // The cost: every message explained again until 100,000 have been.
    QList<double> times;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        int known = 0;
        // The index wraps around the list, so the work is the same for any size of corpus: 3,000
        // messages would be explained 33 or 34 times each.
        for (int k = 0; k < 100000; ++k)
            known += ExplainMessage(messages.at(k % messages.size())).Known ? 1 : 0;
        times.append(Seconds(timer));
        // Cannot be true for a count that starts at 0 and only grows; it keeps the result in use,
        // so that the timed loop has a purpose the compiler must respect.
        if (known < 0)
            return 3;
    }
    std::printf("\nExplaining 100,000 of these messages: %.1f ms (median of 5).\n", Median(times) * 1000);

    // What a check of 100,000 findings asks of every one of them before any
    // is shown: whether it has an explanation (bench_validate's lab file of
    // 10 MiB, the validator's own messages).
    QTemporaryDir dir;
    TBenchInstallation installation;
    const QString path = dir.filePath(QStringLiteral("befund.xml"));
    // 10 << 20 is 10,485,760 bytes, thus 10 MiB. The distinct exit codes from here on tell which
    // step failed: 4 for the lab file, 5 for the validator run.
    if (!dir.isValid() || !WriteBytes(path, MakeLabFile(10 << 20, 100000).Bytes))
        return 4;
    QList<QByteArray> output;
    QList<QByteArray> errors;
    TChildStatus status;
    const QByteArray copyPath = QFile::encodeName(path);
    // Runs the validator once, outside all timing; the loops below work on its captured messages.
    if (!RunAndCapture(QStringLiteral(DUDUDOZID_XMLSTARLET), ValidatorArguments(installation.SchemaPath(), path),
            output, errors, &status))
        return 5;
    // The error lines are moved into the call, so they must not be used afterwards.
    const TCheckReport report = ReadCheckReport(status, output, std::move(errors), copyPath);
    QList<double> askTimes;
    qsizetype explainable = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Set back in every run, so the number printed at the end is that of one pass and not the
        // sum of five.
        explainable = 0;
        for (const TValidatorMessage &message : report.Document)
            explainable += IsExplainable(DecodeOutsideText(MessageText(message))) ? 1 : 0;
        askTimes.append(Seconds(timer));
    }
    // The loop above also decodes each text before asking. Timing the decoding alone shows how
    // much of that time belongs to it and how much is left for IsExplainable.
    QList<double> decodeTimes;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        qsizetype characters = 0;
        for (const TValidatorMessage &message : report.Document)
            characters += DecodeOutsideText(MessageText(message)).size();
        decodeTimes.append(Seconds(timer));
        // As with the count above, this only keeps the sum in use and is not reached with sizes
        // that are never negative.
        if (characters < 0)
            return 6;
    }
    std::printf("Their texts alone, decoded as the list does: %.1f ms (median of 5).\n", Median(decodeTimes) * 1000);
    std::printf("The %lld findings of a 10 MiB lab file with 100,000 faults, each asked IsExplainable: %.1f ms "
                "(median of 5), %lld explainable.\n",
        static_cast<long long>(report.Document.size()), Median(askTimes) * 1000, static_cast<long long>(explainable));
    return 0;
}
