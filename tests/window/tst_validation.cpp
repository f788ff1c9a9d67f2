#include "corpus.h"
#include "errorboxes.h"
#include "findinglines.h"
#include "findings.h"
#include "formmain.h"
#include "installation.h"
#include "listener.h"
#include "processes.h"
#include "resultitems.h"
#include "validatoroutput.h"
#include "xmlview.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

namespace {

// One element <a> per line whose value must be an integer: each "x" is a finding.
const QByteArray IntSchema = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                             "  <xs:annotation><xs:documentation>Ganzzahlen</xs:documentation></xs:annotation>\n"
                             "  <xs:element name=\"r\"><xs:complexType><xs:sequence>\n"
                             "    <xs:element name=\"a\" type=\"xs:int\" maxOccurs=\"unbounded\"/>\n"
                             "  </xs:sequence></xs:complexType></xs:element>\n"
                             "</xs:schema>\n";

// Copies of lab files anywhere in the temporary directory, and the check
// folders that held them.
QStringList LeftoverCopies()
{
    QStringList found;
    QDirIterator it(QDir::tempPath(), { QStringLiteral("*.XMLRES"), QStringLiteral("dududozid-*") },
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

void MakeExecutable(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class TestValidation : public QObject
{
    Q_OBJECT

    QTemporaryDir FTemp; // the temporary directory the program sees

private slots:
    void initTestCase();
    void init();
    void corpus();
    void conformingAndFaultyRun();
    void labTextMakesNoFinding();
    void navigation_data();
    void navigation();
    void navigationRules();
    void listKeysNavigate();
    void characterKeyFindsAnotherLine();
    void withoutSchema();
    void fakeValidators_data();
    void fakeValidators();
    void floodIsBounded();
    void stopDuringCheck_data();
    void stopDuringCheck();
    void missingTempDirectory();
    void noNetwork();
    void publishedSets();
    void rootChoiceNote_data();
    void rootChoiceNote();
};

void TestValidation::initTestCase()
{
    QVERIFY(FTemp.isValid());
    qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
    QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(FTemp.path()).canonicalPath());
}

void TestValidation::init()
{
    QVERIFY(LeftoverCopies().isEmpty());
}

// Every pair of the corpus: the result list holds exactly the validator's own
// lines in the finding form, in order, and no copy remains.
void TestValidation::corpus()
{
    QList<TCorpusPair> pairs;
    QString error;
    QVERIFY2(ReadCorpusPairs(pairs, error), qPrintable(error));
    QCOMPARE(pairs.size(), 230);

    TTestInstallation inst;
    inst.Build();
    TBoxes boxes;
    TformMain window(inst.AppDir());
    // The recorded lines name the schema and its includes relative to this folder.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(CorpusLabReadyDirectory()));
    int findings = 0;
    int unusable = 0;
    for (const TCorpusPair &pair : pairs) {
        QVERIFY(window.LoadDocument(pair.Instance));
        QCOMPARE(window.findChild<QToolButton *>(QStringLiteral("speedButtonVALIDATE"))->isEnabled(), true);
        window.RunCheck(pair.Schema);

        QStringList expected { QStringLiteral("Validiere gegen XSD: ") + pair.Schema };
        // The validator's verdict and its places; only the copy's name differs
        // from the recorded run, and the finding form drops it.
        TChildStatus status;
        status.Started = true;
        status.Code = pair.ExitStatus;
        const TCheckReport report = CorpusReport(pair.Instance, pair.ExitStatus, pair.StderrLines);
        for (const TCheckLine &line :
            CheckResultLines(status, report, QFileInfo(pair.Instance).fileName(), QString(), pair.Schema)) {
            if (!line.Findings) {
                expected.append(line.Text);
                continue;
            }
            for (const TValidatorMessage &message : report.Document) {
                expected += FindingLines(message, report.IsNote(message));
                ++findings;
            }
        }
        unusable += report.SchemaUnusable();
        QCOMPARE(Items(window), expected);
        QVERIFY(LeftoverCopies().isEmpty());
    }
    QDir::setCurrent(previous);
    // A schema the validator cannot use is an error the user is told of.
    QCOMPARE(unusable, 28);
    QCOMPARE(boxes.Texts.size(), unusable);
    QVERIFY(findings > 90);
}

void TestValidation::conformingAndFaultyRun()
{
    TTestInstallation inst;
    inst.Build(true, true, true, true, false);
    inst.WriteFile(QStringLiteral("XSD/int.xsd"), IntSchema);
    inst.WriteFile(QStringLiteral("good.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n<a>1</a>\n</r>\n");
    inst.WriteFile(QStringLiteral("bad.xml"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n<a>x</a>\n<a>2</a>\n<a>y</a><a>z</a>\n</r>\n");
    TformMain window(inst.AppDir());
    const QString schema = QDir::toNativeSeparators(inst.AppDir() + QStringLiteral("XSD/int.xsd"));

    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("good.xml")));
    window.Report(QStringLiteral("alt"), rkPlain);
    QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("speedButtonVALIDATE")), Qt::LeftButton);
    QCOMPARE(Items(window),
        (QStringList { QStringLiteral("Validiere gegen XSD: ") + schema,
            QStringLiteral("Die XML-Datei ist technisch konform zum XML-Schema."),
            QStringLiteral("Validierung beendet"), QString(), QString() }));
    // The verdict at a glance, in sign and word.
    auto *glance = window.findChild<QLabel *>(QStringLiteral("statusBarVerdict"));
    QCOMPARE(glance->text(), QStringLiteral("✔ Konform "));
    QCOMPARE(glance->accessibleName(), QStringLiteral("Prüfergebnis"));

    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("bad.xml")));
    auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
    view->SetCaret(4, 3);
    window.ValidateDocument();
    const QString message = QStringLiteral(": Element 'a': '%1' is not a valid value of the atomic type 'xs:int'.");
    // Each finding is explained in German on the line under it, where its message begins.
    const QString explained = QStringLiteral("           Der Wert »%1« im Element »a« ist ungültig: erwartet wird "
                                             "eine ganze Zahl von -2147483648 bis 2147483647.");
    QCOMPARE(Items(window),
        (QStringList { QStringLiteral("Validiere gegen XSD: ") + schema,
            QStringLiteral("Die Validierung von bad.xml ergab 3 Fehler."),
            QStringLiteral("0003-0009") + message.arg('x'), explained.arg('x'),
            QStringLiteral("0005-0009") + message.arg('y'), explained.arg('y'),
            QStringLiteral("0005-0017") + message.arg('z'), explained.arg('z'), QStringLiteral("Validierung beendet"),
            QString(), QString() }));
    QCOMPARE(glance->text(), QStringLiteral("✖ 3 Fehler "));
    QCOMPARE(glance->accessibleDescription(), QStringLiteral("✖ 3 Fehler"));
    // The mark's tool tip gives the explanation first, then the validator's words.
    QVERIFY2(view->FindingTip(3).startsWith(QStringLiteral("Der Wert »x« im Element »a« ist ungültig"))
            && view->FindingTip(3).contains(QStringLiteral("\n(Element 'a': 'x' is not a valid value")),
        qPrintable(view->FindingTip(3)));
    // The run leaves the caret at the start; the position line still shows where it was.
    QCOMPARE(view->CaretLine(), 1);
    QCOMPARE(view->CaretColumn(), 1);
    QVERIFY(LeftoverCopies().isEmpty());
    QVERIFY(window.findChild<QToolButton *>(QStringLiteral("speedButtonVALIDATE"))->isEnabled());
}

// A value whose lines begin like the validator's messages about the copy
// (by the names a copy in memory could have) makes no finding of its own:
// the copy's name is one no lab file can know.
void TestValidation::labTextMakesNoFinding()
{
    TTestInstallation inst;
    inst.Build(true, true, true, true, false);
    inst.WriteFile(QStringLiteral("XSD/int.xsd"), IntSchema);
    QByteArray value = "x";
    for (int handle = 3; handle < 100; ++handle)
        value += "\n/proc/self/fd/" + QByteArray::number(handle) + ":99.1: Element 'a': FAKE";
    inst.WriteFile(
        QStringLiteral("forged.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n<a>" + value + "</a>\n</r>\n");
    TformMain window(inst.AppDir());
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("forged.xml")));
    window.ValidateDocument();
    const QStringList items = Items(window);
    QCOMPARE(items.value(1), QStringLiteral("Die Validierung von forged.xml ergab 1 Fehler."));
    // The one finding is the value's, with every line of it.
    QVERIFY2(items.value(2).startsWith(QStringLiteral("0100-0045: Element 'a': 'x /proc/self/fd/3:99.1: ")),
        qPrintable(items.value(2)));
    for (const QString &item : items)
        QVERIFY2(!item.startsWith(QStringLiteral("0099-")), qPrintable(item));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("statusBarVerdict"))->text(), QStringLiteral("✖ 1 Fehler "));
}

void TestValidation::navigation_data()
{
    // A lab file's body (after the declaration line), its line breaks, and where
    // the single finding must put the caret.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("before"); // the characters just before the caret
    const QByteArray lead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    QTest::newRow("LF") << lead + "\n<r>\n<a>1</a><a>x</a>\n</r>\n" << 3 << 17 << QStringLiteral("</a>");
    QTest::newRow("CR LF") << lead + "\r\n<r>\r\n<a>1</a><a>x</a>\r\n</r>\r\n" << 3 << 17 << QStringLiteral("</a>");
    QTest::newRow("CR only") << lead + "\r<r>\r<a>1</a><a>x</a>\r</r>\r" << 3 << 17 << QStringLiteral("</a>");
    QTest::newRow("umlauts and beyond U+FFFF") << lead + "\n<r>\n<!--äöü😀𠮷--><a>1</a>\t<a>x</a>\n</r>\n"
                                               << 3 << 30 << QStringLiteral("</a>");
    QTest::newRow("comments before the declaration are dropped") << "<!-- vorher -->\n" + lead + "\n<r><a>x</a></r>\n"
                                                                 << 2 << 12 << QStringLiteral("</a>");
    QTest::newRow("beyond column 1024") << lead + "\n<r><!--" + QByteArray(1100, 'k') + "--><a>x</a></r>\n"
                                        << 2 << 1025 << QStringLiteral("kkkk");
    QByteArray many;
    for (int i = 0; i < 12000; ++i)
        many += "<a>1</a>\n";
    QTest::newRow("beyond line 9999") << lead + "\n<r>\n" + many + "<a>x</a>\n</r>\n"
                                      << 12003 << 9 << QStringLiteral("</a>");
}

void TestValidation::navigation()
{
    QFETCH(QByteArray, body);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, before);
    TTestInstallation inst;
    inst.Build(true, true, true, true, false);
    inst.WriteFile(QStringLiteral("XSD/int.xsd"), IntSchema);
    inst.WriteFile(QStringLiteral("probe.xml"), body);
    TBoxes boxes;
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("probe.xml")));
    window.ValidateDocument();
    QVERIFY(boxes.Texts.isEmpty());

    auto *list = window.findChild<QListView *>(QStringLiteral("listBoxVALRESULT"));
    QCOMPARE(Items(window).value(1), QStringLiteral("Die Validierung von probe.xml ergab 1 Fehler."));
    const QRect rect = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());

    auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
    QCOMPARE(view->CaretLine(), line);
    QCOMPARE(view->CaretColumn(), column);
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("panelXMLSTATUSBAR"))->text(),
        QStringLiteral(" Z: %1 / S: %2 - %3").arg(line).arg(column).arg(inst.AppDir() + "probe.xml"));
    // Columns count characters: the text before the caret, taken by characters, ends as expected.
    const QList<uint> characters = view->text(line - 1).toUcs4();
    QVERIFY(column - 1 <= characters.size());
    QVERIFY(QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), column - 1).endsWith(before));

    // The German explanation under the finding goes to the same place.
    QVERIFY(Items(window).value(3).startsWith(u' ')
        && Items(window).value(3).trimmed().startsWith(QStringLiteral("Der Wert »x«")));
    view->SetCaret(1, 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(3, 0)).center());
    QCOMPARE(view->CaretLine(), line);
    QCOMPARE(view->CaretColumn(), column);
}

void TestValidation::navigationRules()
{
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(QStringLiteral("acht.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Gamma>\n\n\n\n\n\nkurz\n");
    TformMain window(inst.AppDir());
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("acht.xml")));
    auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
    QCOMPARE(view->LineCount(), 8);

    window.Report(QStringLiteral("Validiere gegen XSD: x"), rkNote);
    window.Report(QStringLiteral("0012-0005: hinter dem Ende"), rkPlain);
    window.Report(QStringLiteral("0003-0200: weit rechts"), rkPlain);
    window.Report(QStringLiteral("0008-0002: Zeile 8"), rkPlain);
    window.Report(QStringLiteral("Die Validierung von x ergab 3 Fehler."), rkPlain);
    window.Report(QStringLiteral("0002-abcd: nur die Zeile"), rkPlain);

    window.GoToFinding(1); // beyond the document: its last line, the column kept
    QCOMPARE(view->CaretLine(), 8);
    QCOMPARE(view->CaretColumn(), 5);
    window.GoToFinding(2); // past the end of a short line: the caret stands there, not in later lines
    QCOMPARE(view->CaretLine(), 3);
    QCOMPARE(view->CaretColumn(), 200);
    window.GoToFinding(3);
    QCOMPARE(view->CaretLine(), 8);
    QCOMPARE(view->CaretColumn(), 2);
    window.GoToFinding(4); // not a finding: nothing moves
    QCOMPARE(view->CaretLine(), 8);
    QCOMPARE(view->CaretColumn(), 2);
    window.GoToFinding(5); // a line without a column: the line changes, the column stays
    QCOMPARE(view->CaretLine(), 2);
    QCOMPARE(view->CaretColumn(), 2);
    view->SetCaret(7, 1);
    window.GoToFinding(0); // the note of the run is never a finding
    window.GoToFinding(-1);
    window.GoToFinding(99);
    QCOMPARE(view->CaretLine(), 7);
}

void TestValidation::listKeysNavigate()
{
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(
        QStringLiteral("p.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Gamma>\n<a/>\n<b/>\n</Gamma>\n");
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("p.xml")));
    window.Report(QStringLiteral("Validiere gegen XSD: x"), rkNote);
    window.Report(QStringLiteral("0003-0002: a"), rkPlain);
    window.Report(QStringLiteral("0004-0003: b"), rkPlain);
    auto *list = window.findChild<QListView *>(QStringLiteral("listBoxVALRESULT"));
    auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));

    list->setCurrentIndex(list->model()->index(1, 0));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down); // moving the selection selects the finding
    QCOMPARE(view->CaretLine(), 4);
    QCOMPARE(view->CaretColumn(), 3);
    list->setCurrentIndex(list->model()->index(1, 0));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A); // a character key acts like a click
    QCOMPARE(view->CaretLine(), 3);
    QCOMPARE(view->CaretColumn(), 2);
}

void TestValidation::characterKeyFindsAnotherLine()
{
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(
        QStringLiteral("p.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Gamma>\n<a/>\n<b/>\n</Gamma>\n");
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("p.xml")));
    window.Report(QStringLiteral("Validiere gegen XSD: x"), rkNote);
    window.Report(QStringLiteral("Die Validierung von p.xml ergab 2 Fehler."), rkPlain);
    window.Report(QStringLiteral("0003-0002: a"), rkPlain);
    window.Report(QStringLiteral("0004-0003: b"), rkPlain);
    auto *list = window.findChild<QListView *>(QStringLiteral("listBoxVALRESULT"));
    auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
    auto *status = window.findChild<QLabel *>(QStringLiteral("panelXMLSTATUSBAR"));

    // After a finding was clicked, focus goes back to the list and "0"
    // finds the next line beginning with it: the highlighted finding, the
    // caret and the position line agree.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    QCOMPARE(view->CaretLine(), 3);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_0);
    QCOMPARE(list->currentIndex().row(), 3);
    QCOMPARE(view->CaretLine(), 4);
    QCOMPARE(view->CaretColumn(), 3);
    QVERIFY(status->text().startsWith(QStringLiteral(" Z: 4 / S: 3 - ")));

    // Dragging with the button held from one finding to another: where it is
    // released, that finding is shown.
    const QPoint onFirst = list->visualRect(list->model()->index(2, 0)).center();
    const QPoint onSecond = list->visualRect(list->model()->index(3, 0)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, onSecond);
    QCOMPARE(view->CaretLine(), 4);
    QMouseEvent move(QEvent::MouseMove, onFirst, list->viewport()->mapToGlobal(onFirst), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    QCOMPARE(list->currentIndex().row(), 2);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, onFirst);
    QTRY_COMPARE(view->CaretLine(), 3);
    QCOMPARE(view->CaretColumn(), 2);
    QVERIFY(status->text().startsWith(QStringLiteral(" Z: 3 / S: 2 - ")));
}

void TestValidation::withoutSchema()
{
    TTestInstallation inst;
    inst.Build(true, true, true, true, false);
    inst.WriteFile(QStringLiteral("p.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r/>\n");
    TBoxes boxes;
    TformMain window(inst.AppDir());
    QCOMPARE(boxes.Texts.size(), 1); // the installation message
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("p.xml")));
    window.ValidateDocument();
    QCOMPARE(boxes.Texts.size(), 2);
    QCOMPARE(Items(window).size(), 1);
    QVERIFY(Items(window).first().startsWith(QStringLiteral("Es ist kein XML-Schema ausgewählt.")));
    QCOMPARE(
        window.findChild<QLabel *>(QStringLiteral("statusBarVerdict"))->text(), QStringLiteral("– Nicht geprüft "));
    QVERIFY(LeftoverCopies().isEmpty());
}

void TestValidation::fakeValidators_data()
{
    // A script in place of the validator, and the lines the run must list after its note.
    QTest::addColumn<QByteArray>("script"); // empty: a validator that cannot be started
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("boxes");
    QTest::newRow("cannot be started") << QByteArray() << QStringList { QStringLiteral("START") } << 1;
    // The real validator names the copy ("$5") before each finding and says its verdict on standard output.
    QTest::newRow("much output before the errors")
        << QByteArray("#!/bin/sh\nhead -c 400000 /dev/zero | tr '\\0' 'o'\necho\necho \"$5:2.3: kaputt\" >&2\n"
                      "echo \"$5 - invalid\"\nexit 1\n")
        << QStringList { QStringLiteral("Die Validierung von p.xml ergab 1 Fehler."),
               QStringLiteral("0002-0003: kaputt") }
        << 0;
    const QString segv
        = QStringLiteral("Der Validator wurde unerwartet beendet (Signal 11, SIGSEGV: Speicherzugriffsfehler).");
    QTest::newRow("crash after a finding") << QByteArray("#!/bin/sh\necho \"$5:1.1: vorher\" >&2\nkill -SEGV $$\n")
                                           << QStringList { QStringLiteral("0001-0001: vorher"), segv } << 1;
    QTest::newRow("crash before writing") << QByteArray("#!/bin/sh\nkill -SEGV $$\n") << QStringList { segv } << 1;
    QTest::newRow("killed as for want of memory")
        << QByteArray("#!/bin/sh\nkill -KILL $$\n")
        << QStringList { QStringLiteral(
               "Der Validator wurde unerwartet beendet (Signal 9, SIGKILL: zwangsweise beendet, "
               "zum Beispiel wegen Speichermangels).") }
        << 1;
    QTest::newRow("failure status without a word")
        << QByteArray("#!/bin/sh\nexit 2\n")
        << QStringList { QStringLiteral("Der Validator hat kein Urteil über p.xml abgegeben (Beendigungsstatus 2).") }
        << 1;
    QTest::newRow("findings with an unknown status")
        << QByteArray("#!/bin/sh\necho \"$5:4.2: falsch\" >&2\nexit 3\n")
        << QStringList { QStringLiteral("0004-0002: falsch"),
               QStringLiteral("Der Validator wurde unerwartet beendet (Beendigungsstatus 3).") }
        << 1;
    QTest::newRow("NUL in a finding") << QByteArray(
        "#!/bin/sh\nprintf '%s:1.2: m\\000x\\n' \"$5\" >&2\necho \"$5 - invalid\"\nexit 1\n")
                                      << QStringList { QStringLiteral("Die Validierung von p.xml ergab 1 Fehler."),
                                             QStringLiteral("0001-0002: m x") }
                                      << 0;
    QTest::newRow("bytes that are not UTF-8: Windows-1252")
        << QByteArray("#!/bin/sh\nprintf '%s:1.2: Gr\\366\\337e \\200\\n' \"$5\" >&2\nprintf '%s:1.3: "
                      "Gr\\303\\266\\303\\237e\\n' \"$5\" >&2\necho \"$5 - invalid\"\nexit 1\n")
        << QStringList { QStringLiteral("Die Validierung von p.xml ergab 2 Fehler."),
               QStringLiteral("0001-0002: Größe €"), QStringLiteral("0001-0003: Größe") }
        << 0;
    QTest::newRow("a finding longer than the list shows")
        << QByteArray("#!/bin/sh\nprintf '%s:1.2: ' \"$5\" >&2\nhead -c 50000 /dev/zero | tr '\\0' 'x' >&2\necho >&2\n"
                      "echo \"$5 - invalid\"\nexit 1\n")
        << QStringList { QStringLiteral("Die Validierung von p.xml ergab 1 Fehler."),
               QStringLiteral("0001-0002: ") + QString(9989, QLatin1Char('x')) + QChar(0x2026) }
        << 0;
    // A validator that ends well but says nothing has not checked anything.
    QTest::newRow("says no verdict")
        << QByteArray("#!/bin/sh\necho valid\n")
        << QStringList { QStringLiteral("Der Validator hat kein Urteil über p.xml abgegeben (Beendigungsstatus 0).") }
        << 1;
    QTest::newRow("true in place of the validator")
        << QByteArray("#!/bin/sh\nexec true\n")
        << QStringList { QStringLiteral("Der Validator hat kein Urteil über p.xml abgegeben (Beendigungsstatus 0).") }
        << 1;
    QTest::newRow("valid with a warning")
        << QByteArray("#!/bin/sh\nprintf '%s:2.28: xmlns: URI x is not absolute\\n<r/>\\n ^\\n' \"$5\" >&2\n"
                      "echo \"$5 - valid\"\n")
        << QStringList { QStringLiteral("Die XML-Datei ist technisch konform zum XML-Schema."),
               QStringLiteral("0002-0028: Hinweis: xmlns: URI x is not absolute"),
               QStringLiteral("                    Die Namensraum-Angabe »x« ist keine vollständige Adresse; üblich "
                              "sind Formen wie »urn:…« oder »http://…«.") }
        << 0;
    QTest::newRow("quoted lab text is no finding of another file")
        << QByteArray("#!/bin/sh\nprintf '%s:2.3: Opening and ending tag mismatch: x line 2 and y\\n"
                      "<x>evil.xml:12.34: Fehler: X < </x>\\n  ^\\n' \"$5\" >&2\necho \"$5 - invalid\"\nexit 1\n")
        << QStringList { QStringLiteral("Die Validierung von p.xml ergab 1 Fehler."),
               QStringLiteral("0002-0003: Opening and ending tag mismatch: x line 2 and y"),
               QStringLiteral("           Das Element »x« aus Zeile 2 wird nicht richtig geschlossen: hier steht "
                              "»</y>« statt »</x>«.") }
        << 0;
}

void TestValidation::fakeValidators()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, lines);
    QFETCH(int, boxes);
    TTestInstallation inst;
    inst.Build(true, true, false);
    inst.WriteFile(QStringLiteral("TOOLS/XML.EXE"), script.isEmpty() ? QByteArray("kein Programm") : script);
    if (!script.isEmpty())
        QFile::setPermissions(
            inst.AppDir() + QStringLiteral("TOOLS/XML.EXE"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    inst.WriteFile(QStringLiteral("p.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r/>\n");
    TBoxes shown;
    TformMain window(inst.AppDir());
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("p.xml")));
    window.ValidateDocument();

    QStringList expected { QStringLiteral("Validiere gegen XSD: ") + window.SchemaFilePath() };
    for (const QString &line : lines)
        expected.append(line == QStringLiteral("START")
                ? QStringLiteral("Der Validator %1 konnte nicht gestartet werden.")
                      .arg(inst.AppDir() + QStringLiteral("TOOLS/XML.EXE"))
                : line);
    expected << QStringLiteral("Validierung beendet") << QString() << QString();
    QCOMPARE(Items(window), expected);
    QCOMPARE(shown.Texts.size(), boxes);
    // A line the list cuts is whole where it is copied from.
    const QStringList whole = Lines(window);
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const QString item = Items(window).at(i);
        if (item.endsWith(QChar(0x2026)))
            QVERIFY(whole.at(i).size() > item.size() && whole.at(i).startsWith(item.chopped(1)));
        else
            QCOMPARE(whole.at(i), item);
    }
    QVERIFY(LeftoverCopies().isEmpty());
    QVERIFY(window.findChild<QToolButton *>(QStringLiteral("speedButtonVALIDATE"))->isEnabled());
}

// A validator that never stops writing is ended; what was kept is listed and
// the list says that it is not all.
void TestValidation::floodIsBounded()
{
    TTestInstallation inst;
    inst.Build(true, true, false);
    inst.WriteFile(QStringLiteral("TOOLS/XML.EXE"), "#!/bin/sh\nyes \"$5:3.4: m\" >&2\n");
    MakeExecutable(inst.AppDir() + QStringLiteral("TOOLS/XML.EXE"));
    inst.WriteFile(QStringLiteral("p.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r/>\n");
    TBoxes shown;
    TformMain window(inst.AppDir());
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("p.xml")));
    window.ValidateDocument();

    const TResultList &list = window.ResultList();
    // What was kept of the flood, within the capture's bounds, is listed whole.
    const int kept = list.Count() - (1 + 1 + 1 + 3);
    QVERIFY(kept > 100000);
    QCOMPARE(list.Line(1), QStringLiteral("Die Validierung von p.xml ergab mehr als %1 Fehler.").arg(kept));
    QCOMPARE(list.Line(2), QStringLiteral("0003-0004: m"));
    // The last message may have been cut by the bound: what is left of it follows it.
    QCOMPARE(list.Line(kept), QStringLiteral("0003-0004: m"));
    QVERIFY(list.Line(kept + 1).startsWith(QStringLiteral("0003-0004: m")));
    const QString tooMuch
        = QStringLiteral("Die Ausgabe des Validators war zu umfangreich; die ersten %1 Meldungen werden angezeigt.")
              .arg(kept);
    QCOMPARE(list.Line(kept + 2), tooMuch);
    QCOMPARE(list.Line(kept + 3), QStringLiteral("Validierung beendet"));
    QCOMPARE(shown.Texts, QStringList { tooMuch });
    QVERIFY(LeftoverCopies().isEmpty());
}

void TestValidation::stopDuringCheck_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("windowStays");
    QTest::newRow("Esc") << QStringLiteral("esc") << true;
    QTest::newRow("close command") << QStringLiteral("close") << false;
    QTest::newRow("exit button") << QStringLiteral("exit") << false;
}

// A validator that never ends: the check can be stopped, the validator goes,
// the copy goes, and what was typed or clicked meanwhile is not carried out later.
void TestValidation::stopDuringCheck()
{
    QFETCH(QString, how);
    QFETCH(bool, windowStays);
    TTestInstallation inst;
    inst.Build(true, true, false);
    const QString pidFile = inst.AppDir() + QStringLiteral("validator.pid");
    inst.WriteFile(
        QStringLiteral("TOOLS/XML.EXE"), "#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 600\n");
    MakeExecutable(inst.AppDir() + QStringLiteral("TOOLS/XML.EXE"));
    inst.WriteFile(QStringLiteral("p.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r/>\n");
    TBoxes shown;
    int dialogs = 0;
    TformMain::SetDialogRunner([&dialogs](QFileDialog &) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    const auto restoreRunner = qScopeGuard([] { TformMain::SetDialogRunner({}); });
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("p.xml")));
    auto *list = window.findChild<QListView *>(QStringLiteral("listBoxVALRESULT"));
    auto *load = window.findChild<QToolButton *>(QStringLiteral("speedButtonLOAD"));

    qint64 validator = 0;
    QString statusText;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        QFile file(pidFile);
        if (validator || !file.open(QIODevice::ReadOnly))
            return;
        validator = file.readAll().trimmed().toLongLong();
        if (!validator)
            return;
        statusText = window.statusBar()->currentMessage();
        if (QGuiApplication::overrideCursor())
            cursor = QGuiApplication::overrideCursor()->shape();
        // Input that a running check does not take.
        QTest::mouseClick(load, Qt::LeftButton);
        QTest::keyClick(list, Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_Return);
        if (how == QStringLiteral("esc"))
            QTest::keyClick(list, Qt::Key_Escape);
        else if (how == QStringLiteral("close"))
            window.close();
        else
            QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("speedButtonEXIT")), Qt::LeftButton);
    });
    poll.start();
    window.ValidateDocument();
    poll.stop();

    QVERIFY(validator > 0);
    QVERIFY(!ProcessRuns(validator));
    QVERIFY(statusText.startsWith(QStringLiteral("Validierung läuft seit ")));
    QVERIFY(statusText.contains(QStringLiteral("Esc")));
    QCOMPARE(cursor, Qt::BusyCursor);
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(window.statusBar()->currentMessage().isEmpty());
    QCOMPARE(Items(window),
        (QStringList { QStringLiteral("Validiere gegen XSD: ") + window.SchemaFilePath(),
            QStringLiteral("Validierung abgebrochen.") }));
    QVERIFY(LeftoverCopies().isEmpty());
    QVERIFY(shown.Texts.isEmpty());
    QTest::qWait(100);
    QCOMPARE(dialogs, 0);
    QTRY_COMPARE(window.isVisible(), windowStays);
    QVERIFY(!window.Validating());
}

// Without its temporary directory there is no private folder for the name
// the validator gets: the check says so and stops. Nothing is ever written
// into the working folder instead.
void TestValidation::missingTempDirectory()
{
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(QStringLiteral("p.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r/>\n");
    TBoxes shown;
    TformMain window(inst.AppDir());
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("p.xml")));

    const QByteArray previous = qgetenv("TMPDIR");
    const QString missing = FTemp.path() + QStringLiteral("/fehlt");
    qputenv("TMPDIR", QFile::encodeName(missing));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(inst.AppDir()));
    window.ValidateDocument();
    QDir::setCurrent(before);
    qputenv("TMPDIR", previous);

    // The copy has nowhere to go: the box names the folder, nothing runs,
    // nothing is written anywhere else.
    QCOMPARE(shown.Texts.size(), 1);
    QVERIFY2(shown.Texts.first().contains(QDir::toNativeSeparators(missing)), qPrintable(shown.Texts.first()));
    QVERIFY2(
        shown.Texts.first().contains(QStringLiteral("kann nicht erstellt werden")), qPrintable(shown.Texts.first()));
    QVERIFY(Items(window).isEmpty());
    QVERIFY(QDir(inst.AppDir()).entryList({ QStringLiteral("*.XMLRES") }).isEmpty());
    QVERIFY(!QFileInfo::exists(missing));
}

// A schema that refers to an address in the network: the validator fetches
// nothing, and the list names the address that would need a local copy.
void TestValidation::noNetwork()
{
    TLocalListener listener;
    QVERIFY(listener.Ok());
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(listener.Port()) + "/teil.xsd";
    TTestInstallation inst;
    inst.Build(true, true, true, true, false);
    inst.WriteFile(QStringLiteral("XSD/fern.xsd"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
        "  <xs:annotation><xs:documentation>Fern</xs:documentation></xs:annotation>\n"
        "  <xs:include schemaLocation=\""
            + address + "\"/>\n  <xs:element name=\"Fern\" type=\"Teil\"/>\n</xs:schema>\n");
    inst.WriteFile(QStringLiteral("p.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Fern>x</Fern>\n");
    TBoxes boxes;
    TformMain window(inst.AppDir());
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("p.xml")));
    window.ValidateDocument();
    const QStringList items = Items(window);
    QVERIFY2(items.contains(QStringLiteral("Das Schema verweist auf %1 im Netz. Der Validator lädt nichts aus dem "
                                           "Netz: Legen Sie eine Kopie dieser Datei bei den Schemas ab und ordnen "
                                           "Sie sie der Adresse im XML-Katalog XSD/catalog.xml zu.")
                                .arg(QString::fromUtf8(address))),
        qPrintable(items.join(u'\n')));
    // The network lock holds also where no network namespace can be made.
    QCOMPARE(listener.Knocks(), 0);
    QVERIFY(LeftoverCopies().isEmpty());
}

// Published sets copied in as shipped: loading an example selects its set's
// schema by the root element, says so, and the check finds it conforming.
void TestValidation::publishedSets()
{
    TTestInstallation inst;
    inst.Build();
    inst.InstallPublishedSets();
    TBoxes boxes;
    TformMain window(inst.AppDir());
    QCOMPARE(window.SchemaFilePath(), inst.AppDir() + QStringLiteral("XSD/gamma.xsd")); // sets never preselect
    const QString examples = QStringLiteral(DUDUDOZID_TEST_DATA "/sets/examples/");
    const QList<QPair<QString, QString>> cases {
        { "UBL-Invoice-2.1-Example.xml", "UBL-2.5/maindoc/UBL-Invoice-2.5.xsd" },
        { "CII_business_example_01.xml",
            "CII-D16B/D16B SCRDM (Subset)/coupled clm/CII/uncefact/data/standard/CrossIndustryInvoice_100pD16B.xsd" },
        { "EDIFACT_EXAMPLE7.xml", "EDIFACT-D14B/INVOIC_D14B_ISO20625.xsd" },
    };
    for (const auto &[example, schema] : cases) {
        QVERIFY(window.LoadDocument(examples + example));
        QCOMPARE(window.SchemaFilePath(), inst.AppDir() + QStringLiteral("XSD/") + schema);
        QVERIFY2(Items(window).value(0).startsWith(QStringLiteral("Schema nach dem Wurzelelement gewählt: ") + schema),
            qPrintable(Items(window).join(u'\n')));
        window.ValidateDocument();
        QVERIFY2(Items(window).contains(QStringLiteral("Die XML-Datei ist technisch konform zum XML-Schema.")),
            qPrintable(Items(window).join(u'\n')));
    }
    QCOMPARE(boxes.Texts, QStringList());
}

// Two schemas of one set declare the loaded file's root element: a check
// tries the second where the first does not call the file valid, and the
// note naming the other stays in the list and the status bar, F5 after F5.
void TestValidation::rootChoiceNote_data()
{
    QTest::addColumn<QByteArray>("child");
    QTest::addColumn<QString>("used"); // the schema the verdict is for
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("valid against the second only") << QByteArray("B") << "Satz/b/dokument.xsd"
                                                   << "Satz/a/dokument.xsd"
                                                   << "Die XML-Datei ist technisch konform zum XML-Schema.";
    QTest::newRow("valid against none: the first one's findings") << QByteArray("C") << "Satz/a/dokument.xsd"
                                                                  << "Satz/b/dokument.xsd"
                                                                  << "Die Validierung von dokument.xml ergab 1 Fehler.";
}

void TestValidation::rootChoiceNote()
{
    QFETCH(QByteArray, child);
    QFETCH(QString, used);
    QFETCH(QString, other);
    QFETCH(QString, verdict);
    TTestInstallation inst;
    inst.Build();
    for (const char *name : { "a", "b" })
        inst.WriteFile(QStringLiteral("XSD/Satz/%1/dokument.xsd").arg(QLatin1String(name)),
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"Document\">"
            "<xs:complexType><xs:sequence><xs:element name=\""
                + QByteArray(name).toUpper() + "\"/></xs:sequence></xs:complexType></xs:element></xs:schema>\n");
    inst.WriteFile(QStringLiteral("dokument.xml"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Document><" + child + "/></Document>\n");
    TBoxes boxes;
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("dokument.xml")));
    QCOMPARE(Items(window).value(0),
        QStringLiteral("Schema nach dem Wurzelelement gewählt: Satz/a/dokument.xsd (passt auch zu: "
                       "Satz/b/dokument.xsd)"));
    const QString note = QStringLiteral("Nach dem Wurzelelement gewählt: %1; passt auch zu: %2").arg(used, other);
    for (int check = 0; check < 2; ++check) {
        QTest::keyClick(&window, Qt::Key_F5);
        const QStringList items = Items(window);
        QVERIFY2(items.contains(note), qPrintable(items.join(u'\n')));
        QVERIFY2(items.indexOf(note) + 1 == items.indexOf(verdict), qPrintable(items.join(u'\n')));
        QCOMPARE(window.SchemaFilePath(), inst.AppDir() + QStringLiteral("XSD/") + used);
        auto *panel = window.findChild<QLabel *>(QStringLiteral("statusBarSchema"));
        QCOMPARE(panel->text(), note);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->toolTip(), note);
    }
    // A schema the user picked that the root element did not choose is checked alone, without the note.
    auto *list = window.findChild<QComboBox *>(QStringLiteral("comboBoxXSDList"));
    list->setCurrentIndex(0);
    QTest::keyClick(&window, Qt::Key_F5);
    QVERIFY(!Items(window).join(u'\n').contains(QStringLiteral("passt auch zu")));
    QVERIFY(!window.findChild<QLabel *>(QStringLiteral("statusBarSchema"))->isVisible());
    QCOMPARE(boxes.Texts, QStringList());
}

QTEST_MAIN(TestValidation)
#include "tst_validation.moc"
