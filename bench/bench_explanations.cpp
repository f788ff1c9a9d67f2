// How many of the validator's messages get a German explanation, over the
// schema test corpus's recorded runs, with the messages that get none listed
// by their form and frequency; and what explaining costs per 100,000 messages.

#include "benchtools.h"
#include "corpus.h"
#include "displaytext.h"
#include "explanations.h"
#include "validatoroutput.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace {

// A message's form: quoted names and values and numbers taken out.
QString Form(const QString &message)
{
    static const QRegularExpression quoted(QStringLiteral("'[^']*'|\"[^\"]*\"|\\{[^}]*\\}|[0-9]+"));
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
        const TCheckReport report = CorpusReport(pair.Instance, pair.ExitStatus, pair.StderrLines);
        for (const TValidatorMessage &message : report.Document)
            findingMessages.append(DecodeOutsideText(MessageText(message)));
        for (const TValidatorMessage &message : report.Schema)
            messages.append(DecodeOutsideText(MessageText(message)));
    }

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
        for (int k = 0; k < 100000; ++k)
            known += ExplainMessage(messages.at(k % messages.size())).Known ? 1 : 0;
        times.append(Seconds(timer));
        if (known < 0)
            return 3;
    }
    std::printf("\nExplaining 100,000 of these messages: %.1f ms (median of 5).\n", Median(times) * 1000);
    return 0;
}
