#include "errorboxes.h"
#include "formmain.h"
#include "installation.h"
#include "resultitems.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QScopeGuard>
#include <QToolButton>
#include <QtTest>

namespace {

struct TChooserWindow
{
    TTestInstallation Inst;
    std::unique_ptr<TformMain> Window;

    void Open()
    {
        Window = std::make_unique<TformMain>(Inst.AppDir());
        Window->show();
    }
    QComboBox *List() const { return Window->findChild<QComboBox *>(QStringLiteral("comboBoxXSDList")); }
    QLineEdit *Filter() const { return Window->findChild<QLineEdit *>(QStringLiteral("schemaFilter")); }
    QListView *Popup() const { return qobject_cast<QListView *>(List()->view()); }
    QStringList Shown() const
    {
        QStringList shown;
        for (int i = 0; i < List()->count(); ++i) {
            if (!Popup()->isRowHidden(i))
                shown.append(Window->SchemaFiles().at(i));
        }
        return shown;
    }
    int RowHeight(int row) const
    {
        QStyleOptionViewItem option;
        option.initFrom(Popup());
        return List()->itemDelegate()->sizeHint(option, List()->model()->index(row, 0)).height();
    }
};

// Answers the next file dialog with `path` (empty: cancels it).
void AnswerDialog(const QString &path)
{
    TformMain::SetDialogRunner([path](QFileDialog &dialog) {
        if (path.isEmpty())
            return int(QDialog::Rejected);
        dialog.selectFile(path);
        return int(QDialog::Accepted);
    });
}

const QByteArray Document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Befund>1</Befund>\n";
const QByteArray OtherSchema = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                               "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                               "  <xs:element name=\"Befund\" type=\"xs:int\"/>\n</xs:schema>\n";

} // namespace

class TestSchemaChooser : public QObject
{
    Q_OBJECT

    std::unique_ptr<TUserConfig> FUserConfig;

private slots:
    void initTestCase() { FUserConfig = std::make_unique<TUserConfig>(); }
    void cleanupTestCase()
    {
        TformMain::SetDialogRunner({});
        FUserConfig.reset();
    }
    void groupedBySet();
    void filterByTyping_data();
    void filterByTyping();
    void otherSchemaFileChecksAndStays();
    void unusableOtherSchemaFile_data();
    void unusableOtherSchemaFile();
};

// The files directly in the schema folder first, as before, then each set's
// entries under the set's name; entry n stays file n.
void TestSchemaChooser::groupedBySet()
{
    TChooserWindow w;
    w.Inst.Build();
    w.Inst.InstallPublishedSets();
    w.Open();
    const QStringList files = w.Window->SchemaFiles();
    QCOMPARE(files.mid(0, 3), (QStringList { "alpha.xsd", "beta.xsd", "gamma.xsd" }));
    QCOMPARE(w.List()->count(), files.size());
    QCOMPARE(w.Window->SchemaFilePath(), w.Inst.AppDir() + QStringLiteral("XSD/gamma.xsd")); // preselection as before
    // A header above the first entry of each set, none above the others.
    const int plain = w.RowHeight(0);
    QCOMPARE(w.RowHeight(1), plain);
    QStringList headed;
    for (int i = 0; i < files.size(); ++i) {
        if (w.RowHeight(i) > plain)
            headed.append(files.at(i).section(u'/', 0, 0));
    }
    QCOMPARE(headed, (QStringList { "CII-D16B", "EDIFACT-D14B", "UBL-2.5" }));
}

void TestSchemaChooser::filterByTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown"); // a part of each shown path; empty: every entry
    QTest::newRow("part of a name") << QStringLiteral("ubl-invoice-") << QStringList { "UBL-Invoice-2.5.xsd" };
    QTest::newRow("every word, by the path")
        << QStringLiteral("MAINDOC creditnote")
        << QStringList { "maindoc/UBL-CreditNote-2.5.xsd", "maindoc/UBL-SelfBilledCreditNote-2.5.xsd" };
    QTest::newRow("a file of the schema folder") << QStringLiteral("beta") << QStringList { "beta.xsd" };
}

// Typing in the search field shows only the entries whose label or path holds
// every word, and selects the first of them; emptying it shows all again.
void TestSchemaChooser::filterByTyping()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    TChooserWindow w;
    w.Inst.Build();
    w.Inst.InstallPublishedSets();
    w.Open();
    const int all = w.List()->count();
    w.Filter()->setFocus();
    QTest::keyClicks(w.Filter(), typed);
    const QStringList found = w.Shown();
    QCOMPARE(found.size(), shown.size());
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(found.at(i).endsWith(shown.at(i)), qPrintable(found.join(u'\n')));
    QCOMPARE(w.Window->SchemaFiles().at(w.List()->currentIndex()), found.first());
    QVERIFY(w.Window->SchemaFilePath().endsWith(shown.first()));
    // The arrow keys on the closed list go through the entries found only.
    w.List()->setFocus();
    for (int i = 1; i < shown.size() + 2; ++i) {
        QTest::keyClick(w.List(), Qt::Key_Down);
        QCOMPARE(w.Window->SchemaFiles().at(w.List()->currentIndex()), found.at(qMin(i, found.size() - 1)));
    }
    QTest::keyClick(w.List(), Qt::Key_Up);
    QCOMPARE(w.Window->SchemaFiles().at(w.List()->currentIndex()), found.at(qMax(0, found.size() - 2)));
    QTest::keyClick(w.List(), Qt::Key_Home);
    QCOMPARE(w.Window->SchemaFiles().at(w.List()->currentIndex()), found.first());
    QTest::keyClick(w.List(), Qt::Key_End);
    QCOMPARE(w.Window->SchemaFiles().at(w.List()->currentIndex()), found.last());
    w.Filter()->setFocus();
    // Nothing found: the selection stays, the field says so in its colour.
    const int selected = w.List()->currentIndex();
    QTest::keyClicks(w.Filter(), QStringLiteral("zzz"));
    QCOMPARE(w.Shown().size(), 0);
    QCOMPARE(w.List()->currentIndex(), selected);
    w.Filter()->clear();
    QCOMPARE(w.Shown().size(), all);
    QCOMPARE(w.List()->currentIndex(), selected);
}

// "Andere Schemadatei…": the file chosen is offered after the catalogue and
// selected, the check runs against it, and it is offered again after a
// restart, selected as it was; a catalogue entry chosen later is remembered
// beside it.
void TestSchemaChooser::otherSchemaFileChecksAndStays()
{
    TChooserWindow w;
    w.Inst.Build();
    w.Inst.WriteFile(QStringLiteral("p.xml"), Document);
    w.Inst.WriteFile(QStringLiteral("Eigene Schemas/befund.xsd"), OtherSchema);
    const QString path = w.Inst.AppDir() + QStringLiteral("Eigene Schemas/befund.xsd");
    const auto restore = qScopeGuard([] { TformMain::SetDialogRunner({}); });
    TBoxes boxes;
    w.Open();
    const int catalogued = w.List()->count();
    AnswerDialog(QString());
    w.Window->findChild<QToolButton *>(QStringLiteral("buttonOtherSchema"))->click();
    QCOMPARE(w.List()->count(), catalogued); // cancelled: nothing changes
    AnswerDialog(path);
    w.Window->findChild<QToolButton *>(QStringLiteral("buttonOtherSchema"))->click();
    QCOMPARE(w.List()->count(), catalogued + 1);
    QCOMPARE(w.List()->currentIndex(), catalogued);
    QCOMPARE(w.List()->currentText(), QStringLiteral("Andere Schemadatei: befund.xsd – Befund"));
    QCOMPARE(w.Window->SchemaFilePath(), path);
    QVERIFY(w.Window->LoadDocument(w.Inst.AppDir() + QStringLiteral("p.xml")));
    QCOMPARE(w.Window->SchemaFilePath(), path); // the root element finds it selected
    w.Window->ValidateDocument();
    QCOMPARE(Items(*w.Window).value(0), QStringLiteral("Validiere gegen XSD: ") + path);
    QCOMPARE(Items(*w.Window).value(1), QStringLiteral("Die XML-Datei ist technisch konform zum XML-Schema."));
    QCOMPARE(boxes.Texts, QStringList());

    w.Window.reset();
    w.Open();
    QCOMPARE(w.List()->count(), catalogued + 1);
    QCOMPARE(w.Window->SchemaFilePath(), path);
    // Searching finds it too.
    QTest::keyClicks(w.Filter(), QStringLiteral("andere"));
    QCOMPARE(w.Shown(), QStringList { path });

    w.List()->setCurrentIndex(0);
    w.Window.reset();
    w.Open();
    QCOMPARE(w.List()->count(), catalogued + 1);
    QCOMPARE(w.Window->SchemaFilePath(), w.Inst.AppDir() + QStringLiteral("XSD/alpha.xsd"));

    // Gone since: not offered, and the list says so; the catalogue's choice stands.
    QVERIFY(QFile::remove(path));
    w.Window.reset();
    w.Open();
    QCOMPARE(w.List()->count(), catalogued);
    QCOMPARE(w.Window->SchemaFilePath(), w.Inst.AppDir() + QStringLiteral("XSD/alpha.xsd"));
    QCOMPARE(Items(*w.Window).size(), 1);
    QVERIFY2(Items(*w.Window).first().startsWith(
                 QStringLiteral("Die zuletzt gewählte andere Schemadatei wird nicht mehr angeboten. "))
            && Items(*w.Window).first().contains(QStringLiteral("befund.xsd")),
        qPrintable(Items(*w.Window).join(u'\n')));
    QCOMPARE(boxes.Texts, QStringList());
}

void TestSchemaChooser::unusableOtherSchemaFile_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: no such file
    QTest::addColumn<QString>("message"); // a part of the box's text
    QTest::newRow("a lab file") << Document << QStringLiteral("ist kein XML-Schema");
    QTest::newRow("no XML at all") << QByteArray("kein XML\n") << QStringLiteral("kein lesbares XML");
    QTest::newRow("no element") << QByteArray("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>")
                                << QStringLiteral("deklariert kein Element");
    QTest::newRow("no such file") << QByteArray() << QStringLiteral("Bitte wählen Sie eine lesbare XSD-Datei.");
}

// A file that cannot serve as a schema is named with the reason in one box;
// the list and the selection stay, and the window goes on working.
void TestSchemaChooser::unusableOtherSchemaFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TChooserWindow w;
    w.Inst.Build();
    w.Inst.WriteFile(QStringLiteral("p.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Gamma>x</Gamma>\n");
    if (!bytes.isEmpty())
        w.Inst.WriteFile(QStringLiteral("falsch.xsd"), bytes);
    TBoxes boxes;
    w.Open();
    const int count = w.List()->count();
    const QString before = w.Window->SchemaFilePath();
    QVERIFY(!w.Window->UseOtherSchemaFile(w.Inst.AppDir() + QStringLiteral("falsch.xsd")));
    QCOMPARE(boxes.Texts.size(), 1);
    QVERIFY2(boxes.Texts.first().contains(message), qPrintable(boxes.Texts.first()));
    QVERIFY2(boxes.Texts.first().contains(QStringLiteral("falsch.xsd")), qPrintable(boxes.Texts.first()));
    QCOMPARE(w.List()->count(), count);
    QCOMPARE(w.Window->SchemaFilePath(), before);
    QVERIFY(w.Window->LoadDocument(w.Inst.AppDir() + QStringLiteral("p.xml")));
    w.Window->ValidateDocument();
    QVERIFY2(Items(*w.Window).contains(QStringLiteral("Die XML-Datei ist technisch konform zum XML-Schema.")),
        qPrintable(Items(*w.Window).join(u'\n')));
}

QTEST_MAIN(TestSchemaChooser)
#include "tst_schemachooser.moc"
