/*
 * Runs the reading of a validator's result from the child's exit status and its output lines
 * through to the text shown to the user. ReadCheckReport turns status, standard output, standard
 * error and the checked file's name into a report. The tests compare its verdict and message
 * counts, first with hand-kept rows and then with the whole corpus. FindingMarks and
 * CheckResultLines are fed from such reports, while FormatFinding gets a message built by hand and
 * ReadFindingPosition must recover the position from its text. The validator itself is not started
 * here.
 */
#include "checkrules.h"
#include "corpus.h"
#include "findings.h"
#include "validatoroutput.h"

#include <QtTest>

// The validator's verdict and its messages, read from what it writes: real
// runs recorded from the validator, and the corpus of libxml2's own tests.
class TestValidatorOutput : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot with the suffix _data first and then runs the test slot once per row,
    // so the two names must stay paired.
    void report_data();
    void report();
    void corpusVerdictsAndPlaces();
    void findingLinePositions_data();
    void findingLinePositions();
    void resultLines_data();
    void resultLines();
};

namespace {

// Started is set for each status built here, so the rows differ only in exit code and signal.
TChildStatus Ended(int code, bool signalled = false)
{
    TChildStatus status;
    status.Started = true;
    status.Code = code;
    status.Signalled = signalled;
    return status;
}

QList<QByteArray> Lines(const char *text)
{
    // Splitting "a\nb\n" gives "a", "b" and an empty element after the last newline. Only that one
    // is dropped; blank lines in between stay, and an empty text becomes an empty list.
    QList<QByteArray> lines = QByteArray(text).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The rows put this name before their places and ReadCheckReport gets the same name, which is how
// a message is told to belong to the document. It holds no colon, so the first colon after it
// starts the position.
const QByteArray Copy = "/tmp/dududozid-1/20261215_120000.XMLRES";

} // namespace

void TestValidatorOutput::report_data()
{
    // The order of the columns is the order of the values streamed into each row, and their names
    // and types must match the QFETCH calls in report().
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("signalled");
    QTest::addColumn<QList<QByteArray>>("output");
    QTest::addColumn<QList<QByteArray>>("errors");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("errorCount");
    QTest::addColumn<int>("documentMessages");
    QTest::addColumn<int>("schemaMessages");
    QTest::addColumn<bool>("schemaUnusable");

    const QByteArray valid = Copy + " - valid";
    const QByteArray invalid = Copy + " - invalid";
    // The verdict travels as an int, so the enum needs no metatype declaration to serve as a
    // column.
    const int none = int(TVerdict::None);
    const int isValid = int(TVerdict::Valid);
    const int isInvalid = int(TVerdict::Invalid);

    // Recorded from xmlstarlet 1.6.1 on libxml2 2.9.14.
    QTest::newRow("valid, silent") << 0 << false << QList { valid } << QList<QByteArray>() << isValid << 0 << 0 << 0
                                   << false;
    // Three lines make one message, because the quoted source and the caret belong to the place
    // above them. With exit status 0 it is a warning: one document message, no errors.
    QTest::newRow("valid with a warning and its quoted line")
        << 0 << false << QList { valid }
        << QList<QByteArray> { Copy + ":2.28: xmlns: URI myNS.tempuri.org is not absolute",
               "<a xmlns=\"myNS.tempuri.org\">", "                           ^" }
        << isValid << 0 << 1 << 0 << false;
    QTest::newRow("two schema faults")
        << 1 << false << QList { invalid }
        << QList<QByteArray> { Copy + ":3.17: Element 'b': 'x' is not a valid value of the atomic type 'xs:int'.",
               Copy + ":4.3: Element 'c': This element is not expected. Expected is ( b )." }
        << isInvalid << 2 << 2 << 0 << false;
    QTest::newRow("malformed: one place, not three lines")
        << 1 << false << QList { invalid }
        << QList<QByteArray> { Copy + ":3.17: Opening and ending tag mismatch: b line 3 and c", "<b>1</b><b>2</c>",
               "                ^" }
        << isInvalid << 1 << 1 << 0 << false;
    // Six lines, two findings. The quoted "evil.xml:99.1: nothing" has the form of a place but
    // does not start with the name of the copy, so it must be counted neither for the document nor
    // for the schema.
    QTest::newRow("quoted lab text that looks like a finding of another file")
        << 1 << false << QList { invalid }
        << QList<QByteArray> { Copy + ":12.5: Opening and ending tag mismatch: x line 12 and y",
               "<x>evil.xml:12.34: Fehler: X < </x>", "    ^", Copy + ":13.1: Premature end of data in tag a line 2",
               "evil.xml:99.1: nothing", "^" }
        << isInvalid << 2 << 2 << 0 << false;
    // A message may contain line breaks: "b" and the line after it continue the finding at 3.0.
    // Column 0 is a valid position.
    QTest::newRow("a value over several lines")
        << 1 << false << QList { invalid }
        << QList<QByteArray> { Copy + ":3.0: Element 'u': 'a", "b", "c' is not a valid value of the union type 'T'." }
        << isInvalid << 1 << 1 << 0 << false;
    // The place names a different file, so the message goes to the schema's list and leaves the
    // verdict and the error count alone.
    QTest::newRow("schema warning beside a valid document")
        << 0 << false << QList { valid }
        << QList<QByteArray> { "/opt/k/XSD/s.xsd:10.0: Element '{http://www.w3.org/2001/XMLSchema}attribute': "
                               "Skipping attribute use prohibition, since it is pointless when extending a type." }
        << isValid << 0 << 0 << 1 << false;
    // The first line has neither file nor position and still counts as a schema message, which
    // gives two. Status 2 without a verdict makes the schema unusable.
    QTest::newRow("missing include: the schema's fault")
        << 2 << false << QList<QByteArray>()
        << QList<QByteArray> { "failed to load external entity \"missing.xsd\"",
               "/opt/k/XSD/bad.xsd:1.0: Element '{http://www.w3.org/2001/XMLSchema}include': Failed to load the "
               "document 'missing.xsd' for inclusion." }
        << none << 0 << 0 << 2 << true;
    QTest::newRow("type that does not resolve")
        << 2 << false << QList<QByteArray>()
        << QList<QByteArray> { "/opt/k/XSD/t.xsd:3.0: Element '{http://www.w3.org/2001/XMLSchema}element', "
                               "attribute 'type': The QName value 'undefinedT' does not resolve to a(n) type "
                               "definition." }
        << none << 0 << 0 << 1 << true;
    // Four lines, two messages: the quoted source and caret are folded into the message before
    // them for schema files too.
    QTest::newRow("malformed schema with its quoted line")
        << 2 << false << QList<QByteArray>()
        << Lines("/opt/k/XSD/m.xsd:3.5: Opening and ending tag mismatch: a line 2 and b\n</b>\n    ^\n"
                 "/opt/k/XSD/m.xsd:4.1: Failed to parse the XML resource '/opt/k/XSD/m.xsd'.\n")
        << none << 0 << 0 << 2 << true;
    // The finding stays in the report as a document message, but without a verdict it does not
    // count as an error. The schema is not blamed for the crash.
    QTest::newRow("crash after a finding: no verdict")
        << 11 << true << QList<QByteArray>() << QList<QByteArray> { Copy + ":3.1: Element 'b': not expected." } << none
        << 0 << 1 << 0 << false;
    // A pass needs both the status and the line naming the copy; the next rows take away or
    // contradict one of the two.
    QTest::newRow("exit 0 without a word is no pass")
        << 0 << false << QList<QByteArray>() << QList<QByteArray>() << none << 0 << 0 << 0 << false;
    QTest::newRow("verdict of another file only") << 0 << false << QList<QByteArray> { "/tmp/other.xml - valid" }
                                                  << QList<QByteArray>() << none << 0 << 0 << 0 << false;
    QTest::newRow("invalid said, status 0")
        << 0 << false << QList { invalid } << QList<QByteArray>() << none << 0 << 0 << 0 << false;
    // The line says "valid", yet a status outside the known ones outweighs it.
    QTest::newRow("unknown status") << 3 << false << QList { valid } << QList<QByteArray>() << none << 0 << 0 << 0
                                    << false;
    // Under "invalid" a warning must still be told from an error: the namespace note at 2.28 is a
    // document message only, so two messages give one error.
    QTest::newRow("invalid with a warning among the errors")
        << 1 << false << QList { invalid }
        << QList<QByteArray> { Copy + ":2.28: xmlns: URI rel is not absolute", "<a xmlns=\"rel\">", "        ^",
               Copy + ":3.3: Element 'c': This element is not expected." }
        << isInvalid << 1 << 2 << 0 << false;
}

void TestValidatorOutput::report()
{
    QFETCH(int, code);
    QFETCH(bool, signalled);
    QFETCH(QList<QByteArray>, output);
    QFETCH(QList<QByteArray>, errors);
    QFETCH(int, verdict);
    QFETCH(int, errorCount);
    QFETCH(int, documentMessages);
    QFETCH(int, schemaMessages);
    QFETCH(bool, schemaUnusable);

    const TCheckReport report = ReadCheckReport(Ended(code, signalled), output, errors, Copy);
    QCOMPARE(int(report.Verdict), verdict);
    QCOMPARE(report.Errors(), qsizetype(errorCount));
    QCOMPARE(report.Document.size(), qsizetype(documentMessages));
    QCOMPARE(report.Schema.size(), qsizetype(schemaMessages));
    QCOMPARE(report.SchemaUnusable(), schemaUnusable);
    // Every document message is placed in the document's copy; nothing else is.
    for (const TValidatorMessage &message : report.Document) {
        QCOMPARE(message.File, Copy);
        QVERIFY(message.HasPosition);
    }
    for (const TValidatorMessage &message : report.Schema)
        QVERIFY(message.File != Copy);
    // Marks follow the findings: none beside "valid", the counted places of
    // "invalid", and what a run without a verdict said.
    const qsizetype marked = verdict == int(TVerdict::Valid) ? 0
        : verdict == int(TVerdict::Invalid)                  ? errorCount
                                                             : documentMessages;
    // For "valid with a warning" this is 0 although Document holds one message; for the crash row
    // it is 1 although Errors() is 0.
    QCOMPARE(FindingMarks(report).size(), marked);
}

void TestValidatorOutput::corpusVerdictsAndPlaces()
{
    QList<TCorpusPair> pairs;
    QString error;
    QVERIFY2(ReadCorpusPairs(pairs, error), qPrintable(error));
    // A corpus read only in part would otherwise pass the loop below with fewer checks.
    QCOMPARE(pairs.size(), qsizetype(230));
    int schemaFailures = 0;
    int withWarnings = 0;
    for (const TCorpusPair &pair : pairs) {
        // The recorded error lines carry this name, so it takes the part that Copy has in the rows
        // above.
        const QByteArray instance = pair.Instance.toUtf8();
        // Standard output as the validator writes it for one file.
        QList<QByteArray> output;
        // Other statuses leave the output empty, as in the rows for an unusable schema.
        if (pair.ExitStatus == 0)
            output.append(instance + " - valid");
        else if (pair.ExitStatus == 1)
            output.append(instance + " - invalid");
        const TCheckReport report = ReadCheckReport(Ended(pair.ExitStatus), output, pair.StderrLines, instance);
        const QString row = pair.Schema + u' ' + pair.Instance;
        // The places: lines that start with the instance and a position.
        static const QRegularExpression place(QStringLiteral("^[^:]+:[0-9]+\\.[0-9]+: "));
        // Counted apart from the reader under test, as a check on it. The prefix rules out places
        // in the schema; the pattern also demands "line.column: " after the first colon.
        qsizetype places = 0;
        for (const QByteArray &line : pair.StderrLines) {
            if (line.startsWith(instance + ':') && place.match(QString::fromUtf8(line)).hasMatch())
                ++places;
        }
        QCOMPARE(report.Document.size(), places);
        switch (pair.ExitStatus) {
        case 0:
            QVERIFY2(report.Verdict == TVerdict::Valid, qPrintable(row));
            QCOMPARE(report.Errors(), 0);
            // A message about the schema beside a valid document can only be a warning here.
            if (!report.Schema.isEmpty())
                ++withWarnings;
            break;
        case 1:
            QVERIFY2(report.Verdict == TVerdict::Invalid, qPrintable(row));
            QVERIFY2(report.Errors() > 0, qPrintable(row));
            // In the corpus each place in an invalid document is an error; the mixed case with a
            // warning is covered by a row of report_data().
            QCOMPARE(report.Errors(), places);
            break;
        // Takes any status but 0 and 1, and expects the fault to lie wholly with the schema.
        default:
            QVERIFY2(report.SchemaUnusable(), qPrintable(row));
            QVERIFY2(report.Document.isEmpty(), qPrintable(row));
            ++schemaFailures;
            break;
        }
    }
    // The totals show that the branches were really reached: 28 of the 230 pairs end here, so 202
    // have a verdict.
    QCOMPARE(schemaFailures, 28);
    QCOMPARE(withWarnings, 1); // derivation-ok-extension_0
}

void TestValidatorOutput::findingLinePositions_data()
{
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("column");
    QTest::addColumn<QString>("start");

    // Line and column are padded with zeros to at least four digits. Four is a minimum, so larger
    // numbers in the rows below must come out uncut.
    QTest::newRow("small") << qint64(3) << qint64(17) << QStringLiteral("0003-0017: ");
    QTest::newRow("four digits") << qint64(9999) << qint64(1) << QStringLiteral("9999-0001: ");
    QTest::newRow("line past 9999") << qint64(12000) << qint64(5) << QStringLiteral("12000-0005: ");
    QTest::newRow("column past 9999") << qint64(1) << qint64(1048577) << QStringLiteral("0001-1048577: ");
    // 65536 does not fit into 16 unsigned bits; a narrowed column would come back as 0.
    QTest::newRow("both") << qint64(123456) << qint64(65536) << QStringLiteral("123456-65536: ");
}

void TestValidatorOutput::findingLinePositions()
{
    QFETCH(qint64, line);
    QFETCH(qint64, column);
    QFETCH(QString, start);

    TValidatorMessage message;
    message.HasPosition = true;
    message.Line = line;
    message.Column = column;
    message.Text = "Element 'b': This element is not expected.";
    const QString shown = QString::fromUtf8(FormatFinding(message, false));
    QVERIFY2(shown.startsWith(start), qPrintable(shown));
    QVERIFY(shown.endsWith(QStringLiteral(": Element 'b': This element is not expected.")));
    // The list reads the position back whole.
    const TFindingPosition read = ReadFindingPosition(shown);
    // The flags are checked first, since a number means something only when its part was found.
    QVERIFY(read.HasLine);
    QVERIFY(read.HasColumn);
    QCOMPARE(qint64(read.Line), line);
    QCOMPARE(qint64(read.Column), column);
    // With true, the word for a note goes between position and text: "0003-0017: Hinweis: " in the
    // first row. The position stays at the front.
    QVERIFY(QString::fromUtf8(FormatFinding(message, true)).startsWith(start + QStringLiteral("Hinweis: ")));
}

void TestValidatorOutput::resultLines_data()
{
    // There is no signal column, so resultLines() relies on the default of Ended().
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<QByteArray>>("output");
    QTest::addColumn<QList<QByteArray>>("errors");
    QTest::addColumn<QStringList>("expected"); // the lines' texts; "*" for the findings' place

    const QByteArray valid = Copy + " - valid";
    const QByteArray invalid = Copy + " - invalid";
    // Each row ends with this text and two blank lines, whatever the verdict.
    const QStringList closing { QStringLiteral("Validierung beendet"), QString(), QString() };

    // The warning does not change the sentence on conformity, but its findings still get their
    // place in the list.
    QTest::newRow("valid with a note")
        << 0 << QList { valid } << QList<QByteArray> { Copy + ":2.28: xmlns: URI x is not absolute", "<a>", " ^" }
        << QStringList { QStringLiteral("Die XML-Datei ist technisch konform zum XML-Schema."), QStringLiteral("*") }
            + closing;
    // Six error lines hold two places, hence "2 Fehler". The empty element is a quoted source line
    // that is itself blank.
    QTest::newRow("invalid counts places")
        << 1 << QList { invalid }
        << QList<QByteArray> { Copy + ":3.17: Opening and ending tag mismatch: b line 3 and c", "<b>", "   ^",
               Copy + ":4.1: Premature end of data in tag a line 2", "", "^" }
        << QStringList { QStringLiteral("Die Validierung von a.xml ergab 2 Fehler."), QStringLiteral("*") } + closing;
    // The heading names bad.xsd, taken from the message, and not the s.xsd handed to
    // CheckResultLines. The German explanation follows the first message only, although both name
    // missing.xsd.
    QTest::newRow("unusable schema")
        << 2 << QList<QByteArray>()
        << QList<QByteArray> { "failed to load external entity \"missing.xsd\"",
               "/opt/k/XSD/bad.xsd:1.0: Element 'include': Failed to load the document 'missing.xsd' for inclusion." }
        << QStringList { QStringLiteral("Das Schema bad.xsd kann nicht verwendet werden:"),
               QStringLiteral("  failed to load external entity \"missing.xsd\""),
               QStringLiteral("    Die Datei »missing.xsd« konnte nicht geladen werden; prüfen Sie, ob es sie gibt "
                              "und ob sie lesbar ist."),
               QStringLiteral("  bad.xsd, Zeile 1, Spalte 0: Element 'include': Failed to load the document "
                              "'missing.xsd' for inclusion.") }
            + closing;
    // Without findings there is no "*" entry, and the sentence shows the exit status.
    QTest::newRow("silent exit 0 is not conforming")
        << 0 << QList<QByteArray>() << QList<QByteArray>()
        << QStringList { QStringLiteral("Der Validator hat kein Urteil über a.xml abgegeben (Beendigungsstatus 0).") }
            + closing;
}

void TestValidatorOutput::resultLines()
{
    QFETCH(int, code);
    QFETCH(QList<QByteArray>, output);
    QFETCH(QList<QByteArray>, errors);
    QFETCH(QStringList, expected);

    const TChildStatus status = Ended(code);
    const TCheckReport report = ReadCheckReport(status, output, errors, Copy);
    QStringList texts;
    // The user's name a.xml is passed for display, while the validator's lines speak of Copy. A
    // line flagged as Findings is reduced to "*", so only its place in the sequence is compared.
    for (const TCheckLine &line : CheckResultLines(
             status, report, QStringLiteral("a.xml"), QStringLiteral("/p/XML.EXE"), QStringLiteral("/opt/k/XSD/s.xsd")))
        texts.append(line.Findings ? QStringLiteral("*") : line.Text);
    // The whole list is compared, so order and blank lines count too.
    QCOMPARE(texts, expected);
}

// Creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestValidatorOutput)
#include "tst_validatoroutput.moc"
