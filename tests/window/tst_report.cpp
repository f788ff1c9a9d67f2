#include "errorboxes.h"
#include "formmain.h"
#include "installation.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

namespace {

// One element <a> per line whose value must be an integer: each value that is none is a finding.
const QByteArray IntSchema = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                             "  <xs:annotation><xs:documentation>Ganzzahlen</xs:documentation></xs:annotation>\n"
                             "  <xs:element name=\"r\"><xs:complexType><xs:sequence>\n"
                             "    <xs:element name=\"a\" type=\"xs:int\" maxOccurs=\"unbounded\"/>\n"
                             "  </xs:sequence></xs:complexType></xs:element>\n"
                             "</xs:schema>\n";

// Three findings, one of them a value that is markup and script once decoded.
const QByteArray Faulty = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n<a>x</a>\n<a>2</a>\n"
                          "<a>&lt;script&gt;alert(1)&lt;/script&gt;</a><a>Größe</a>\n</r>\n";

// The findings as the validator words them, and their German explanations.
QStringList Originals()
{
    const QString message = QStringLiteral("Element 'a': '%1' is not a valid value of the atomic type 'xs:int'.");
    return { message.arg(QStringLiteral("x")), message.arg(QStringLiteral("<script>alert(1)</script>")),
        message.arg(QStringLiteral("Größe")) };
}

QStringList Explanations()
{
    const QString explained = QStringLiteral(
        "Der Wert »%1« im Element »a« ist ungültig: erwartet wird eine ganze Zahl von -2147483648 bis 2147483647.");
    return { explained.arg(QStringLiteral("x")), explained.arg(QStringLiteral("<script>alert(1)</script>")),
        explained.arg(QStringLiteral("Größe")) };
}

// Without blanks and line breaks: a table cell breaks its text over lines where it must.
QString Flat(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s+")));
}

QString PdfText(const QString &path, QString *error)
{
    QProcess process;
    // In the order the page draws its text: each table cell whole.
    process.start(QStringLiteral("pdftotext"), { QStringLiteral("-raw"), path, QStringLiteral("-") });
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        *error = QString::fromLocal8Bit(process.readAllStandardError());
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QAction *SaveAction(TformMain &window)
{
    return window.findChild<QAction *>(QStringLiteral("actionSAVEREPORT"));
}

QAction *PrintAction(TformMain &window)
{
    return window.findChild<QAction *>(QStringLiteral("actionPRINTREPORT"));
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

    QTemporaryDir FTemp;

private slots:
    void initTestCase();
    void savedReport_data();
    void savedReport();
    void onlyAfterAFinishedCheck();
    void failedWriteIsTold();
    void pagesNumbered();
};

void TestReport::initTestCase()
{
    QVERIFY(FTemp.isValid());
    qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
}

void TestReport::savedReport_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("pdf");
    QTest::newRow("pdf") << QStringLiteral("bericht.pdf") << true;
    QTest::newRow("html") << QStringLiteral("bericht.html") << false;
    // The dialog adds the suffix of the kind chosen.
    QTest::newRow("pdf without suffix") << QStringLiteral("bericht") << true;
}

// A check's report saved through the button and the save dialog: the file,
// its size and SHA-256, the schema, the version, the verdict, every finding
// with its place, explanation and the validator's words, the notes; the lab
// file's text never becomes markup.
void TestReport::savedReport()
{
    QFETCH(QString, fileName);
    QFETCH(bool, pdf);
    if (pdf && QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed (Debian: poppler-utils): the PDF's text cannot be read");
    TTestInstallation inst;
    inst.Build(true, true, true, true, false);
    inst.WriteFile(QStringLiteral("XSD/int.xsd"), IntSchema);
    inst.WriteFile(QStringLiteral("Größe & <Probe>.xml"), Faulty);
    const QString target = inst.AppDir() + fileName;
    TBoxes boxes;
    QString shownFolder;
    QString shownName;
    TformMain::SetReportDialogRunner([&](QFileDialog &dialog) {
        shownFolder = dialog.directory().absolutePath();
        shownName = dialog.selectedFiles().value(0);
        dialog.selectFile(target);
        return int(QDialog::Accepted);
    });
    const auto restore = qScopeGuard([] { TformMain::SetReportDialogRunner({}); });

    TformMain window(inst.AppDir());
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("Größe & <Probe>.xml")));
    window.ValidateDocument();
    QVERIFY(window.HasCheckReport());
    auto *button = window.findChild<QToolButton *>(QStringLiteral("speedButtonREPORT"));
    QVERIFY(button && button->isEnabled() && button->menu());
    QCOMPARE(button->menu()->actions(), (QList<QAction *> { SaveAction(window), PrintAction(window) }));
    // The button's menu entry, as a click on it chooses it.
    button->menu()->actions().first()->trigger();
    QVERIFY2(boxes.Texts.isEmpty(), qPrintable(boxes.Texts.join(u'\n')));
    // The dialog offers a name after the lab file, in its folder.
    QCOMPARE(QDir(shownFolder).canonicalPath(), QDir(inst.AppDir()).canonicalPath());
    QVERIFY2(shownName.endsWith(QStringLiteral("Größe & <Probe>_Prüfbericht.pdf")), qPrintable(shownName));

    const QString written = fileName.contains(u'.') ? target : target + QStringLiteral(".pdf");
    QFile file(written);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(written));
    const QByteArray bytes = file.readAll();
    QString text;
    if (pdf) {
        QVERIFY(bytes.startsWith("%PDF-"));
        QString error;
        text = Flat(PdfText(written, &error));
        QVERIFY2(!text.isEmpty(), qPrintable(error));
        QVERIFY2(text.contains(QStringLiteral("Seite1von1")), qPrintable(text));
    } else {
        const QString html = QString::fromUtf8(bytes);
        // Nothing of the lab file or its name is markup, nothing runs, nothing is fetched.
        QVERIFY2(!html.contains(QStringLiteral("<script"), Qt::CaseInsensitive), qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("<Probe>")));
        QVERIFY(html.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));
        QVERIFY(!html.contains(QStringLiteral("src=")) && !html.contains(QStringLiteral("href=")));
        // Read as a page shows it: the entities as the characters they stand for.
        QTextDocument page;
        page.setHtml(html);
        text = Flat(page.toPlainText());
    }
    const auto holds = [&text](const QString &expected) { return text.contains(Flat(expected)); };
    QVERIFY2(holds(QStringLiteral("Prüfbericht")), qPrintable(text));
    QVERIFY2(holds(QStringLiteral("Größe & <Probe>.xml")), qPrintable(text));
    QVERIFY2(holds(QDir::toNativeSeparators(inst.AppDir())), qPrintable(text));
    QVERIFY2(holds(QString::number(Faulty.size()) + QStringLiteral(" Bytes")), qPrintable(text));
    QVERIFY2(holds(QString::fromLatin1(QCryptographicHash::hash(Faulty, QCryptographicHash::Sha256).toHex())),
        qPrintable(text));
    QVERIFY2(holds(QString::fromLatin1(QCryptographicHash::hash(IntSchema, QCryptographicHash::Sha256).toHex())),
        qPrintable(text));
    QVERIFY2(holds(QStringLiteral("Ganzzahlen")), qPrintable(text));
    QVERIFY2(holds(QStringLiteral("XSD/int.xsd")), qPrintable(text));
    QVERIFY2(holds(QStringLiteral("1.0.3.43")), qPrintable(text));
    QVERIFY2(holds(QStringLiteral("Nicht konform (3 Fehler)")), qPrintable(text));
    QVERIFY2(holds(QStringLiteral("Die Validierung von Größe & <Probe>.xml ergab 3 Fehler.")), qPrintable(text));
    for (const QString &original : Originals())
        QVERIFY2(holds(original), qPrintable(original + QStringLiteral("\n---\n") + text));
    for (const QString &explanation : Explanations())
        QVERIFY2(holds(explanation), qPrintable(explanation + QStringLiteral("\n---\n") + text));
    // Each finding's number, line and column in their columns, before its explanation.
    for (int i = 0; i < 3; ++i) {
        const QString place = QStringLiteral("%1 %2 ").arg(i + 1).arg(i == 0 ? QStringLiteral("3 9")
                : i == 1                                                     ? QStringLiteral("5 45")
                                                                             : QStringLiteral("5 57"));
        QVERIFY2(holds(place + Explanations().at(i)), qPrintable(place + QStringLiteral("\n---\n") + text));
    }
}

// Saving and printing wait for a finished check; a new check or another file
// takes the report away with the list; a check of a changed file gives a new one.
void TestReport::onlyAfterAFinishedCheck()
{
    TTestInstallation inst;
    inst.Build(true, true, true, true, false);
    inst.WriteFile(QStringLiteral("XSD/int.xsd"), IntSchema);
    inst.WriteFile(QStringLiteral("gut.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n<a>1</a>\n</r>\n");
    inst.WriteFile(QStringLiteral("schlecht.xml"), Faulty);
    TBoxes boxes;
    TformMain window(inst.AppDir());
    QVERIFY(SaveAction(window) && PrintAction(window));
    auto *button = window.findChild<QToolButton *>(QStringLiteral("speedButtonREPORT"));
    QVERIFY(!SaveAction(window)->isEnabled() && !PrintAction(window)->isEnabled() && !button->isEnabled());
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("gut.xml")));
    QVERIFY(!SaveAction(window)->isEnabled() && !window.HasCheckReport());
    window.ValidateDocument();
    QVERIFY(SaveAction(window)->isEnabled() && PrintAction(window)->isEnabled() && button->isEnabled());
    QVERIFY(window.CheckReportHtmlText().contains(QStringLiteral(">Konform<")));
    QVERIFY(window.CheckReportHtmlText().contains(QStringLiteral("Keine Befunde.")));

    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("schlecht.xml")));
    QVERIFY(!SaveAction(window)->isEnabled() && !PrintAction(window)->isEnabled() && !button->isEnabled()
        && !window.HasCheckReport());
    // Without a report the button does nothing, even when asked directly.
    QVERIFY(!window.SaveReport(inst.AppDir() + QStringLiteral("leer.html")));
    QVERIFY(!QFile::exists(inst.AppDir() + QStringLiteral("leer.html")));
    window.ValidateDocument();
    QVERIFY(SaveAction(window)->isEnabled());
    QVERIFY(window.CheckReportHtmlText().contains(QStringLiteral("Nicht konform (3 Fehler)")));
    QVERIFY2(boxes.Texts.isEmpty(), qPrintable(boxes.Texts.join(u'\n')));
}

// A report that cannot be written is told in German with what to do; the
// window keeps its report and can save it elsewhere.
void TestReport::failedWriteIsTold()
{
    TTestInstallation inst;
    inst.Build(true, true, true, true, false);
    inst.WriteFile(QStringLiteral("XSD/int.xsd"), IntSchema);
    inst.WriteFile(QStringLiteral("schlecht.xml"), Faulty);
    TBoxes boxes;
    TformMain window(inst.AppDir());
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("schlecht.xml")));
    window.ValidateDocument();
    for (const QString &name : { QStringLiteral("fehlt/bericht.pdf"), QStringLiteral("fehlt/bericht.html") }) {
        boxes.Texts.clear();
        QVERIFY(!window.SaveReport(inst.AppDir() + name));
        QCOMPARE(boxes.Texts.size(), 1);
        QCOMPARE(boxes.Captions.last(), QStringLiteral("Fehler"));
        QVERIFY2(boxes.Texts.first().startsWith(QStringLiteral("Der Prüfbericht konnte nicht gespeichert werden:")),
            qPrintable(boxes.Texts.first()));
        QVERIFY(boxes.Texts.first().contains(QDir::toNativeSeparators(inst.AppDir() + name)));
        QVERIFY(boxes.Texts.first().endsWith(QStringLiteral("Wählen Sie einen anderen Ordner oder Dateinamen.")));
        QVERIFY(!QFile::exists(inst.AppDir() + name));
    }
    QVERIFY(SaveAction(window)->isEnabled());
    QVERIFY(window.SaveReport(inst.AppDir() + QStringLiteral("bericht.pdf")));
    QVERIFY(QFile(inst.AppDir() + QStringLiteral("bericht.pdf")).size() > 0);
}

// A report longer than a page: every page says which of how many it is, and
// no finding is lost at a page's end.
void TestReport::pagesNumbered()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed (Debian: poppler-utils): the PDF's text cannot be read");
    TTestInstallation inst;
    inst.Build(true, true, true, true, false);
    inst.WriteFile(QStringLiteral("XSD/int.xsd"), IntSchema);
    QByteArray lab = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n";
    for (int i = 0; i < 80; ++i)
        lab += "<a>w" + QByteArray::number(i) + "</a>\n";
    inst.WriteFile(QStringLiteral("lang.xml"), lab + "</r>\n");
    TBoxes boxes;
    TformMain window(inst.AppDir());
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("lang.xml")));
    window.ValidateDocument();
    const QString path = inst.AppDir() + QStringLiteral("lang.pdf");
    QVERIFY(window.SaveReport(path));
    QString error;
    const QString text = Flat(PdfText(path, &error));
    QVERIFY2(!text.isEmpty(), qPrintable(error));
    const QRegularExpressionMatch last = QRegularExpression(QStringLiteral("Seite(\\d+)von\\1$")).match(text);
    QVERIFY2(last.hasMatch(), qPrintable(text.right(200)));
    const int pages = last.captured(1).toInt();
    QVERIFY2(pages >= 2, qPrintable(text.right(200)));
    for (int page = 1; page <= pages; ++page)
        QVERIFY(text.contains(QStringLiteral("Seite%1von%2").arg(page).arg(pages)));
    for (int i = 0; i < 80; ++i)
        QVERIFY2(
            text.contains(QStringLiteral("Element'a':'w%1'isnotavalidvalue").arg(i)), qPrintable(QString::number(i)));
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
