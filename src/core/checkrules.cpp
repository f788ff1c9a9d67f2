/*
 * Holds the rules around one validator run: its arguments, the bytes it is given, and how its end
 * and its messages become a verdict and German lines. Before the run, CopyBytesInPlace decides
 * through OriginalFit whether the file's own bytes will do, while CopyBytes builds the bytes from
 * the document's lines. After it, GlanceOf reduces the report to a short verdict and
 * CheckResultLines words the whole result, using the smaller text functions. The functions keep no
 * state and depend only on what they are passed.
 */
#include "checkrules.h"

#include "explanations.h"
#include "longlines.h"
#include "offlinecatalog.h"

#include <QDir>

#include <cstring>

// The schema must directly follow --xsd, and the document comes last. Each path is an element of
// its own, so spaces in it do not split it.
QStringList ValidatorArguments(const QString &schemaPath, const QString &copyPath)
{
    return { QStringLiteral("val"), QStringLiteral("--err"), QStringLiteral("--xsd"), schemaPath, copyPath };
}

// A document broken by lone CRs contains no LF, so anything that counts lines by LF would see a
// single line. With LF in the copy its line numbers match the document's; the other kinds of break
// are kept.
TLineBreak CopyLineBreak(TLineBreak documentLineBreak)
{
    return documentLineBreak == lbCr ? lbLf : documentLineBreak;
}

QByteArray CopyBytes(const TXmlLines &lines)
{
    return lines.ToBytes(CopyLineBreak(lines.LineBreak()));
}

TOriginalFit OriginalFit(QByteArrayView fileBytes, qsizetype textStart)
{
    // A text that does not start at the first byte has something before it that the copy would not
    // have, so the original cannot stand in for it.
    if (textStart != 0 || fileBytes.isEmpty())
        return TOriginalFit::Other;
    const char *const begin = fileBytes.data();
    const char *const end = begin + fileBytes.size();
    // Without any CR the breaks can only be LF, or there are none, and the last byte alone decides
    // between the two fits.
    if (!std::memchr(begin, '\r', size_t(fileBytes.size())))
        return fileBytes.back() == '\n' ? TOriginalFit::TrailingBreak : TOriginalFit::Exact;
    // CR LF throughout: every CR before an LF, every LF after a CR.
    for (const char *cr = begin; (cr = static_cast<const char *>(std::memchr(cr, '\r', size_t(end - cr))));) {
        // The test for the end has to come first, since cr[1] would otherwise read past the last
        // byte.
        if (cr + 1 == end || cr[1] != '\n')
            return TOriginalFit::Other;
        // Skips the LF just matched. This may reach `end`; memchr then searches 0 bytes, finds
        // nothing and ends the loop.
        cr += 2;
    }
    // The first loop only proved that each CR has its LF. "a\r\nb\n" passes it and is turned down
    // here, at the last LF. Testing `lf == begin` first keeps lf[-1] inside the buffer.
    for (const char *lf = begin; (lf = static_cast<const char *>(std::memchr(lf, '\n', size_t(end - lf))));) {
        if (lf == begin || lf[-1] != '\r')
            return TOriginalFit::Other;
        ++lf;
    }
    return fileBytes.endsWith("\r\n") ? TOriginalFit::TrailingBreak : TOriginalFit::Exact;
}

// The result points into `fileBytes` and is valid only as long as those bytes are. For Other it is
// a null view, whereas a file holding just "\n" gives an empty view that is not null.
QByteArrayView CopyBytesInPlace(QByteArrayView fileBytes, qsizetype textStart)
{
    switch (OriginalFit(fileBytes, textStart)) {
    case TOriginalFit::Exact:
        return fileBytes;
    case TOriginalFit::TrailingBreak:
        // Takes off one break, not all of them: "<a/>\n\n" becomes "<a/>\n", and a CR LF at the
        // end goes as a pair.
        return fileBytes.chopped(fileBytes.endsWith("\r\n") ? 2 : 1);
    case TOriginalFit::Other:
        break;
    }
    return QByteArrayView();
}

bool RejectedBytePosition(QByteArrayView bytes, const TLabCheck &check, qint64 &line, qint64 &column)
{
    // `line` and `column` are left untouched when this fails. An offset equal to the size is
    // accepted and means the place just after the last byte.
    if (check.verdict != TLabVerdict::NotUtf8 || check.invalidOffset < 0 || check.invalidOffset > bytes.size())
        return false;
    // Counted once, where the rejection's reason counts it.
    const TBytePlace place = BytePlace(bytes, check.invalidOffset);
    line = place.Line;
    column = place.Column;
    return true;
}

QString CheckNoteLine(const QString &schemaPath)
{
    return QStringLiteral("Validiere gegen XSD: ") + QDir::toNativeSeparators(schemaPath);
}

TGlance GlanceOf(const TCheckReport &report)
{
    // A report without a verdict becomes NotChecked, never TGlance::None, which GlanceText shows
    // as no text at all.
    switch (report.Verdict) {
    case TVerdict::Valid:
        return TGlance::Conforming;
    case TVerdict::Invalid:
        return TGlance::Faulty;
    case TVerdict::None:
        break;
    }
    return TGlance::NotChecked;
}

QString GlanceText(TGlance glance, qsizetype errors)
{
    switch (glance) {
    case TGlance::None:
        break;
    case TGlance::NotChecked:
        return QStringLiteral("\u2013 Nicht geprüft");
    case TGlance::Conforming:
        return QStringLiteral("\u2714 Konform");
    case TGlance::Faulty:
        // The German word is the same for one and for many, so a count of 1 needs no case of its
        // own.
        return QStringLiteral("\u2716 %1 Fehler").arg(errors);
    }
    return QString();
}

QString NetworkAddressMessage(const QString &address)
{
    return QStringLiteral("Das Schema verweist auf %1 im Netz. Der Validator lädt nichts aus dem Netz: Legen Sie eine "
                          "Kopie dieser Datei bei den Schemas ab und ordnen Sie sie der Adresse im XML-Katalog "
                          "XSD/catalog.xml zu.")
        .arg(address);
}

QString DocumentGoneText()
{
    return QStringLiteral("Die Datei wurde nicht geprüft. Die Ansicht zeigt den zuletzt geladenen Stand, "
                          "nicht mehr die Datei auf dem Datenträger.");
}

QString DocumentGoneMark()
{
    return QStringLiteral(" (nicht mehr auf dem Datenträger)");
}

QString NoSchemaMessage(const QString &schemaDirectory)
{
    return QStringLiteral("Es ist kein XML-Schema ausgewählt. Bitte installieren Sie die XML-Schemas im "
                          "Verzeichnis %1 und starten Sie das Programm erneut.")
        .arg(QDir::toNativeSeparators(schemaDirectory));
}

namespace {

// A schema message's German explanation, indented under it, when it has one.
void AppendExplanation(QList<TCheckLine> &lines, const TValidatorMessage &message, qsizetype indent)
{
    // A message without an explanation adds no line, so callers need not ask first.
    const QString explanation = ExplainValidatorMessage(message);
    if (!explanation.isEmpty())
        lines.append({ rkPlain, QString(indent, u' ') + explanation });
}

QString SignalText(int signal)
{
    struct TName
    {
        int Number;
        const char *Name;
        const char *Words;
    };
    // The signals a validator meets; the numbers are those of Linux.
    static const TName names[] = {
        { 1, "SIGHUP", "Verbindung zum Terminal beendet" },
        { 2, "SIGINT", "unterbrochen" },
        { 3, "SIGQUIT", "Abbruch angefordert" },
        { 4, "SIGILL", "ungültiger Maschinenbefehl" },
        { 6, "SIGABRT", "Programm hat sich selbst abgebrochen" },
        { 7, "SIGBUS", "Busfehler" },
        { 8, "SIGFPE", "Rechenfehler" },
        { 9, "SIGKILL", "zwangsweise beendet, zum Beispiel wegen Speichermangels" },
        { 11, "SIGSEGV", "Speicherzugriffsfehler" },
        { 13, "SIGPIPE", "Schreiben in eine geschlossene Verbindung" },
        { 14, "SIGALRM", "Zeitgeber abgelaufen" },
        { 15, "SIGTERM", "zum Beenden aufgefordert" },
        { 24, "SIGXCPU", "Rechenzeitgrenze überschritten" },
        { 25, "SIGXFSZ", "Dateigrößengrenze überschritten" },
    };
    // A signal not in the table still gets its number: 9 gives "Signal 9, SIGKILL: ..." and 42
    // just "Signal 42".
    for (const TName &name : names) {
        if (name.Number == signal)
            return QStringLiteral("Signal %1, %2: %3")
                .arg(signal)
                .arg(QLatin1String(name.Name), QString::fromUtf8(name.Words));
    }
    return QStringLiteral("Signal %1").arg(signal);
}

} // namespace

QStringList UnloadedNetworkAddresses(const TCheckReport &report)
{
    // The addresses are restored in a copy, so the report keeps its messages as they were. Only
    // the schema's messages are copied; those on the document take no part in the search.
    TCheckReport restored;
    restored.Schema = report.Schema;
    for (TValidatorMessage &message : restored.Schema)
        message.Text = RestoreBlockedAddresses(std::move(message.Text));
    return UnloadedAddresses(restored);
}

QString ChildEndText(const TChildStatus &status)
{
    // Code has two meanings, told apart by Signalled: 15 is either the signal SIGTERM or the exit
    // status 15.
    return status.Signalled ? SignalText(status.Code) : QStringLiteral("Beendigungsstatus %1").arg(status.Code);
}

QList<TCheckLine> ClosingLines()
{
    // CheckResultLines appends these lines and SetReportOutcome filters them out by comparing with
    // this same list, so a change of wording here reaches both.
    return { { rkNote, QStringLiteral("Validierung beendet") }, { rkNote, QString() }, { rkNote, QString() } };
}

QList<TCheckLine> OutOfMemoryLines()
{
    return QList<TCheckLine> { { rkError, QStringLiteral("Nicht genügend Arbeitsspeicher.") } } + ClosingLines();
}

QList<TCheckLine> CheckResultLines(const TChildStatus &status, const TCheckReport &report, const QString &documentName,
    const QString &validatorPath, const QString &schemaPath)
{
    // The first branch that fits wins. A failed start, a stop by the user, lack of memory and
    // cut-off output are asked about before the verdict, so that what such a run left behind is
    // not presented as a full result.
    QList<TCheckLine> lines;
    // A marker without text: whoever shows the lines puts the messages of report.Document in its
    // place.
    const TCheckLine findings { rkPlain, QString(), true };
    // Messages of the schema or of files it includes are never placed in the
    // document; while the schema can be used they are notes.
    auto schemaNotes = [&] {
        for (const TValidatorMessage &message : report.Schema) {
            // The prefix is 20 characters long, and the explanation is indented by the same 20, so
            // it starts right under the message.
            lines.append({ rkPlain, QStringLiteral("Hinweis zum Schema: ") + OtherFileLine(message) });
            AppendExplanation(lines, message, 20);
        }
    };
    if (!status.Started) {
        lines.append({ rkError,
            QStringLiteral("Der Validator %1 konnte nicht gestartet werden.")
                .arg(QDir::toNativeSeparators(validatorPath)) });
    } else if (status.Cancelled) {
        // A check the user stopped has not ended as a check ends: this line
        // stands alone at the end of the list.
        return { { rkNote, QStringLiteral("Validierung abgebrochen.") } };
    } else if (status.OutOfMemory) {
        // Returned at once because these lines already include the closing ones; going on to the
        // end would add them twice.
        return OutOfMemoryLines();
    } else if (status.Limited) {
        // What was kept is listed, but it is not the whole verdict.
        const qsizetype kept = report.Document.size();
        // The number kept is only a lower bound, hence "mehr als": with 100 messages kept the line
        // speaks of more than 100 errors.
        lines.append({ rkPlain,
            QStringLiteral("Die Validierung von %1 ergab mehr als %2 Fehler.").arg(documentName).arg(kept) });
        lines.append(findings);
        lines.append({ rkError,
            QStringLiteral("Die Ausgabe des Validators war zu umfangreich; die ersten %1 Meldungen werden angezeigt.")
                .arg(kept) });
    } else if (report.Verdict == TVerdict::Valid) {
        lines.append({ rkNote, QStringLiteral("Die XML-Datei ist technisch konform zum XML-Schema.") });
        // A valid document can still have notes; without any, the marker would stand for an empty
        // list.
        if (!report.Document.isEmpty())
            lines.append(findings); // the validator's notes on the document
        schemaNotes();
    } else if (report.Verdict == TVerdict::Invalid) {
        lines.append({ rkPlain,
            QStringLiteral("Die Validierung von %1 ergab %2 Fehler.").arg(documentName).arg(report.Errors()) });
        lines.append(findings);
        schemaNotes();
    } else if (report.SchemaUnusable()) {
        lines.append({ rkError,
            QStringLiteral("Das Schema %1 kann nicht verwendet werden:").arg(UnusableSchemaName(report, schemaPath)) });
        // Here the schema's messages are the reason for the failure, not notes. They are indented
        // by 2 and their explanations by 4, to stand under the error line.
        for (const TValidatorMessage &message : report.Schema) {
            lines.append({ rkPlain, QStringLiteral("  ") + OtherFileLine(message) });
            AppendExplanation(lines, message, 4);
        }
        // Comes after all messages, with one line of advice for each address.
        for (const QString &address : UnloadedNetworkAddresses(report))
            lines.append({ rkError, NetworkAddressMessage(address) });
    } else if (report.Unexplained) {
        lines.append({ rkError,
            QStringLiteral("Der Validator nannte %1 ungültig, ohne einen Fehler darin zu nennen: die Datei ist nicht "
                           "geprüft.")
                .arg(documentName) });
        for (const TValidatorMessage &message : report.Schema)
            lines.append({ rkPlain, QStringLiteral("  ") + OtherFileLine(message) });
    } else {
        // A crash, an unknown status or a run without a verdict is never a pass.
        if (!report.Document.isEmpty())
            lines.append(findings);
        schemaNotes();
        // Even status 0 ends here as an error when the report has no verdict. Status 1 gives "kein
        // Urteil" with the number; status 3 or signal 11 counts as an unexpected end.
        const bool normalEnd = !status.Signalled && status.Code >= 0 && status.Code <= 2;
        lines.append({ rkError,
            normalEnd ? QStringLiteral("Der Validator hat kein Urteil über %1 abgegeben (%2).")
                            .arg(documentName, ChildEndText(status))
                      : QStringLiteral("Der Validator wurde unerwartet beendet (%1).").arg(ChildEndText(status)) });
    }
    return lines + ClosingLines();
}
