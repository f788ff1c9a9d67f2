/*
 * Tests the file dialog that CreateOpenDocumentDialog builds, mostly by driving its real child
 * widgets with simulated clicks and keys, and reading the chosen path back through
 * OpenDialogFileName. A test gets a fresh temporary folder of look-alike file names from init,
 * opens the dialog on it through OpenedOnFolder, and compares what VisibleNames reads from the
 * list. The folder loads in the background, so the list is polled with the QTRY macros before
 * anything is clicked or typed. OpenDialogNameMatches is checked on its own, without a dialog. The
 * last two tests cover the dialog's texts without and with the German catalogues and depend on
 * their order.
 */
#include "opendialog.h"
#include "translations.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Compared literally with the dialog's filters, its selected filter and the combo's entries, so a
// change in spelling or in the pattern's letter case fails several tests at once.
const QString XmlFilter = QStringLiteral("XML-Datei (*.XML)");
const QString AllFilesFilter = QStringLiteral("Alle Dateien (*)");

// The names the dialog's list shows for its current folder, with whether
// each can be chosen.
QStringList VisibleNames(QFileDialog *dialog, bool *allEnabled = nullptr)
{
    // Finds the view by the object name Qt gives it inside its own widget dialog. If it is not
    // there, the placeholder returned below shows up in the failed comparison instead of a crash.
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    if (!view || !view->model())
        return { QStringLiteral("<no list view>") };
    const QAbstractItemModel *model = view->model();
    // The view's root is the folder being shown; rows have to be counted and indexed beneath it,
    // not at the top of the model.
    const QModelIndex root = view->rootIndex();
    QStringList names;
    // Starts as true, so an empty list also reports true. The flag means something only together
    // with a check of the names.
    if (allEnabled)
        *allEnabled = true;
    for (int row = 0; row < model->rowCount(root); ++row) {
        // A row hidden by the view is still counted by the model, so it has to be skipped here to
        // get what the user sees.
        if (view->isRowHidden(row))
            continue;
        const QModelIndex index = model->index(row, 0, root);
        names.append(index.data().toString());
        if (allEnabled && !(model->flags(index) & Qt::ItemIsEnabled))
            *allEnabled = false;
    }
    // Sorting makes the result independent of the view's own order. It is case-sensitive, with
    // capitals first: probe.XML, probe.Xml, probe.txt, probe.xml. Expected lists must be written
    // in that order.
    names.sort();
    return names;
}

// Presses the Open button with the mouse, so the dialog's own accept path runs, default suffix
// included. It must return void, because a failing QVERIFY leaves the function with a bare return.
void ClickOpen(QFileDialog *dialog)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(buttons && buttons->button(QDialogButtonBox::Open));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
}

// Creates or overwrites a file with seven bytes and tells whether all of them were taken. The file
// is closed when the local QFile goes out of scope.
bool Touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("<?xml?>") == 7;
}

} // namespace

// Qt Test runs the private slots: initTestCase once, init before every test function and again
// before every data row, and each _data slot to supply the rows of its namesake. OpenedOnFolder is
// a plain private method so that it is not run as a test.
class TestOpenDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void configuration();
    void opensInFolder();
    void filters_data();
    void filters();
    void userChoosesFilter();
    void pickedFileWithoutDot();
    void typedName_data();
    void typedName();
    void nameMatches_data();
    void nameMatches();
    // Slots run in the order declared here, so this one must stay above germanTexts. A test placed
    // after germanTexts would see Qt's texts in German.
    void englishTextsWithoutTranslations();
    void germanTexts();

private:
    // Replaced by each init, which deletes the previous folder with its contents. Paths from one
    // test or data row do not hold in the next.
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<QFileDialog> OpenedOnFolder();
};

void TestOpenDialog::initTestCase()
{
    // The dialog remembers its last folder in the user's settings.
    QStandardPaths::setTestModeEnabled(true);
}

void TestOpenDialog::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // Three of these names differ only in letter case, so the tests need a case-sensitive file
    // system. Elsewhere they would be one file, Touch would still succeed, and the expected lists
    // would not match.
    for (const char *name : { "probe.xml", "probe.Xml", "probe.XML", "probe.txt", "probe", "probe.xml.bak" })
        QVERIFY(Touch(FDir->filePath(QString::fromLatin1(name))));
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("ordner")));
}

// Returns before the folder's contents are loaded, so callers wait for the names they need. The
// caller owns the dialog, which has to be destroyed before FDir is replaced.
std::unique_ptr<QFileDialog> TestOpenDialog::OpenedOnFolder()
{
    std::unique_ptr<QFileDialog> dialog(CreateOpenDocumentDialog());
    dialog->setDirectory(FDir->path());
    dialog->show();
    return dialog;
}

void TestOpenDialog::configuration()
{
    std::unique_ptr<QFileDialog> dialog(CreateOpenDocumentDialog());
    // Without a parent, the unique_ptr is the dialog's only owner.
    QCOMPARE(dialog->parent(), nullptr);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("XML-Datei laden."));
    QCOMPARE(dialog->nameFilters(), QStringList({ XmlFilter, AllFilesFilter }));
    QCOMPARE(dialog->selectedNameFilter(), XmlFilter);
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("XML"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // AnyFile is what lets a name that does not exist yet be accepted, as typedName does with
    // "neu".
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    // The other tests look up Qt's own child widgets by name and so depend on the dialog not being
    // the platform's.
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    // With the details hidden, the combo would drop the patterns in brackets and the item texts
    // compared below would differ.
    QVERIFY(!dialog->testOption(QFileDialog::HideNameFilterDetails));
    QVERIFY(dialog->isSizeGripEnabled());
    auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), XmlFilter);
    QCOMPARE(combo->itemText(1), AllFilesFilter);
}

// Given a folder that exists, the dialog opens in it; otherwise where it
// opens without one.
void TestOpenDialog::opensInFolder()
{
    const QString folder = FDir->filePath(QStringLiteral("ordner"));
    // Makes sure the default folder is not already the one asked for; otherwise the next
    // comparison would prove nothing.
    QVERIFY(std::unique_ptr<QFileDialog>(CreateOpenDocumentDialog())->directory().absolutePath() != folder);
    std::unique_ptr<QFileDialog> dialog(CreateOpenDocumentDialog(folder));
    QCOMPARE(dialog->directory().absolutePath(), folder);
    dialog.reset();
    // Two paths that are not folders: one that does not exist and one that is a file. Both must
    // lead to the same place as giving no folder.
    for (const QString &other :
        { FDir->filePath(QStringLiteral("weg")), FDir->filePath(QStringLiteral("probe.xml")) }) {
        // Taken anew for each path, right before the comparison. Each temporary dialog is gone at
        // the end of its statement, so none is alive while the next is created.
        const QString plain = std::unique_ptr<QFileDialog>(CreateOpenDocumentDialog())->directory().absolutePath();
        QCOMPARE(std::unique_ptr<QFileDialog>(CreateOpenDocumentDialog(other))->directory().absolutePath(), plain);
    }
}

void TestOpenDialog::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");
    // The subfolder stays listed under either filter. Here probe.txt, probe and probe.xml.bak drop
    // out, the last because its name merely contains .xml and does not end in it.
    QTest::newRow("XML in any letter case")
        << XmlFilter << QStringList { "ordner", "probe.XML", "probe.Xml", "probe.xml" };
    QTest::newRow("every file, with or without a dot")
        << AllFilesFilter
        << QStringList { "ordner", "probe", "probe.XML", "probe.Xml", "probe.txt", "probe.xml", "probe.xml.bak" };
}

void TestOpenDialog::filters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, names);
    const std::unique_ptr<QFileDialog> dialog = OpenedOnFolder();
    dialog->selectNameFilter(filter);
    QCOMPARE(dialog->selectedNameFilter(), filter);
    bool allEnabled = false;
    // Each poll sets allEnabled afresh, so after a match the flag belongs to the very list that
    // matched.
    QTRY_COMPARE(VisibleNames(dialog.get(), &allEnabled), names);
    QVERIFY(allEnabled);
}

// Switching the filter the way a user does, back and forth.
void TestOpenDialog::userChoosesFilter()
{
    const std::unique_ptr<QFileDialog> dialog = OpenedOnFolder();
    auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QVERIFY(combo);
    const QStringList xmlNames { "ordner", "probe.XML", "probe.Xml", "probe.xml" };
    QTRY_COMPARE(VisibleNames(dialog.get()), xmlNames);

    // A key press makes the combo emit its activated signal, which a change of index from code
    // does not. Down goes from the XML entry to the second one, and Up below goes back.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(dialog->selectedNameFilter(), AllFilesFilter);
    QTRY_COMPARE(VisibleNames(dialog.get()),
        QStringList({ "ordner", "probe", "probe.XML", "probe.Xml", "probe.txt", "probe.xml", "probe.xml.bak" }));

    QTest::keyClick(combo, Qt::Key_Up);
    QCOMPARE(dialog->selectedNameFilter(), XmlFilter);
    QTRY_COMPARE(VisibleNames(dialog.get()), xmlNames);
}

// A file without a dot, clicked in the list under "all files", is the file
// chosen: the default suffix is added to typed names only.
void TestOpenDialog::pickedFileWithoutDot()
{
    const std::unique_ptr<QFileDialog> dialog = OpenedOnFolder();
    dialog->selectNameFilter(AllFilesFilter);
    QTRY_VERIFY(VisibleNames(dialog.get()).contains(QStringLiteral("probe")));
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    QVERIFY(view);
    // The exact match matters: by default match() accepts a prefix, and all the files made by init
    // begin with "probe".
    const QModelIndexList found = view->model()->match(
        view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, QStringLiteral("probe"), 1, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    // The click position below is in viewport coordinates, so the item has to be scrolled into
    // view or the click could miss it.
    view->scrollTo(found.constFirst());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(found.constFirst()).center());
    ClickOpen(dialog.get());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(OpenDialogFileName(dialog.get()), FDir->filePath(QStringLiteral("probe")));
}

// A typed name without a dot gets the default suffix, existing or not.
void TestOpenDialog::typedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    // Only "neu" gains a suffix. "probe.xml" must come back as typed, although probe.XML exists
    // beside it, and "neu.xml" keeps its lower-case extension.
    QTest::newRow("new name") << "neu"
                              << "neu.XML";
    QTest::newRow("existing xml") << "probe.xml"
                                  << "probe.xml";
    QTest::newRow("existing other") << "probe.txt"
                                    << "probe.txt";
    QTest::newRow("new name with extension") << "neu.xml"
                                             << "neu.xml";
}

void TestOpenDialog::typedName()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    const std::unique_ptr<QFileDialog> dialog = OpenedOnFolder();
    QTRY_VERIFY(VisibleNames(dialog.get()).contains(QStringLiteral("probe.xml")));
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->clear();
    QTest::keyClicks(edit, typed);
    ClickOpen(dialog.get());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(OpenDialogFileName(dialog.get()), FDir->filePath(chosen));
}

void TestOpenDialog::nameMatches_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("*.XML, lower case") << "probe.xml"
                                       << "*.XML" << true;
    QTest::newRow("*.XML, mixed case") << "probe.xMl"
                                       << "*.XML" << true;
    QTest::newRow("*.XML, other extension") << "probe.txt"
                                            << "*.XML" << false;
    QTest::newRow("*.XML, longer extension") << "probe.xmlx"
                                             << "*.XML" << false;
    QTest::newRow("*.XML, no dot") << "probexml"
                                   << "*.XML" << false;
    // The last letter is an l with an acute accent. Ignoring case must not go as far as ignoring
    // accents.
    QTest::newRow("*.XML, non-ascii letter") << "probe.xmĺ"
                                             << "*.XML" << false;
    // Taken literally, this pattern would demand a dot. The row fixes that it matches any name,
    // just as "*" does.
    QTest::newRow("*.*, no dot") << "probe"
                                 << "*.*" << true;
    QTest::newRow("*.*, dot") << "probe.txt"
                              << "*.*" << true;
    QTest::newRow("*, no dot") << "probe"
                               << "*" << true;
    QTest::newRow("*, dot") << "probe.txt"
                            << "*" << true;
}

void TestOpenDialog::nameMatches()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(OpenDialogNameMatches(name, { pattern }), matches);
}

namespace {

// The texts of Qt's own that the dialog shows: its labels and its two buttons.
QStringList QtTexts(QFileDialog *dialog)
{
    // A label that is not found gives a marker text, so the comparison names the gap instead of
    // dereferencing null.
    const auto label = [&](const char *name) {
        auto *control = dialog->findChild<QLabel *>(QString::fromLatin1(name));
        return control ? control->text() : QStringLiteral("<missing>");
    };
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    if (!buttons)
        return { QStringLiteral("<no buttons>") };
    // The order here is the order of the expected lists in both text tests. The texts keep their &
    // shortcut marks.
    return { label("lookInLabel"), label("fileNameLabel"), label("fileTypeLabel"),
        buttons->button(QDialogButtonBox::Open)->text(), buttons->button(QDialogButtonBox::Cancel)->text() };
}

} // namespace

void TestOpenDialog::englishTextsWithoutTranslations()
{
    // A copied installation folder on a machine without Qt's translations: the
    // dialog works with Qt's English texts and the program's own German ones.
    // Runs before germanTexts, which installs the German catalogues for good.
    QTemporaryDir noTranslations;
    QVERIFY(noTranslations.isValid());
    QVERIFY(!LoadGermanTranslations(noTranslations.path()));
    std::unique_ptr<QFileDialog> dialog(CreateOpenDocumentDialog());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(QtTexts(dialog.get()),
        (QStringList { QStringLiteral("Look in:"), QStringLiteral("File &name:"), QStringLiteral("Files of type:"),
            QStringLiteral("&Open"), QStringLiteral("Cancel") }));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("XML-Datei laden."));
    QCOMPARE(dialog->nameFilters(), (QStringList { XmlFilter, AllFilesFilter }));
}

void TestOpenDialog::germanTexts()
{
    // As at the program's start: Qt's own texts of the dialog are German.
    QVERIFY(LoadGermanTranslations());
    // Created after the catalogues are loaded, so its texts are looked up in German from the
    // start.
    std::unique_ptr<QFileDialog> dialog(CreateOpenDocumentDialog());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(QtTexts(dialog.get()),
        (QStringList { QStringLiteral("Suchen in:"), QStringLiteral("Datei&name:"), QStringLiteral("Dateien des Typs:"),
            QStringLiteral("&Öffnen"), QStringLiteral("Abbrechen") }));
    // The program's own texts stay as they are.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("XML-Datei laden."));
    QCOMPARE(dialog->nameFilters(), (QStringList { XmlFilter, AllFilesFilter }));
}

// Supplies main with the QApplication that widgets need. The .moc include below it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestOpenDialog)
#include "tst_opendialog.moc"
