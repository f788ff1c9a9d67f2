/*
 * Drives the program's main window, TformMain, through Qt Test. A test lays out an installation
 * folder with TTestInstallation, constructs the window on it, and then checks widgets, message
 * boxes caught by TBoxes, or the settings file. Many expectations concern construction and
 * destruction: the constructor reads settings and schemas and reports errors, and the end of the
 * window's scope writes the settings. That is why windows often stand in a block of their own,
 * with the file read after it. The application title, dialog runner, shell handler and clipboard
 * are shared by the whole process, so a value set in one test would otherwise reach the next.
 */
#include "desktopshell.h"
#include "elidedlabel.h"
#include "errorboxes.h"
#include "formmain.h"
#include "installation.h"
#include "recentfiles.h"
#include "resultitems.h"
#include "windowtitles.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMimeDatabase>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

// Looks a child widget up by object name at any depth. The match also needs the type T or a class
// derived from it, so the same label can be fetched as QLabel for its text or as TElidedLabel for
// its shortened text.
template <typename T> T *Control(QWidget &window, const char *name)
{
    T *control = window.findChild<T *>(QString::fromLatin1(name));
    // A missing control ends the whole run through qFatal, so callers may use the returned pointer
    // without a check of their own.
    if (!control)
        qFatal("control %s missing", name);
    return control;
}

} // namespace

namespace {

// The design's client area of 880 x 450 at the origin, cut to the screen the
// tests run on (no frame offscreen).
QRect DesignBoundsOnScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A screen of 800 x 600 gives 800 x 450, and one of 1920 x 1080 gives the full 880 x 450.
    // Tests compare with this instead of fixed numbers because the window is cut to the screen.
    return QRect(0, 0, std::min(880, area.width()), std::min(450, area.height()));
}

} // namespace

// Qt Test calls the private slots in the order of their declaration. A slot whose name ends in
// _data supplies the rows for the slot of the same name, which then runs once for each row.
class TestFormMain : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. The object is held in a member so that it stays in force
    // for the whole run, and cleanupTestCase() releases it after the last test.
    void initTestCase() { FUserConfig = std::make_unique<TUserConfig>(); }
    void cleanupTestCase() { FUserConfig.reset(); }
    // Runs before each test and each data row. The title is static and outlives a window, so
    // without this a test would start with the title left by the one before;
    // incompleteInstallation() relies on finding "Tarvik" unchanged.
    void init() { TformMain::SetApplicationTitle(QStringLiteral("Tarvik")); }
    void completeInstallation();
    void incompleteInstallation_data();
    void incompleteInstallation();
    void unreadableFirstSchema();
    void schemaEntryOnOneLine();
    void dropDownWithinTheWindow();
    void reportAndCopy();
    void resultLineAsShown_data();
    void resultLineAsShown();
    void errorBoxCentred_data();
    void errorBoxCentred();
    void documentName();
    void shownTitles();
    void longPathsKeepTheWindowSize_data();
    void longPathsKeepTheWindowSize();
    void minimumSizeAndTwoThirds_data();
    void minimumSizeAndTwoThirds();
    void splitterKeepsUserSplit();
    void settingsSurviveRestart();
    void dialogOpensInLastFolder();
    void recentFilesMenu();
    void boundsOffEveryScreen_data();
    void boundsOffEveryScreen();
    void unreadableSettingsFile_data();
    void unreadableSettingsFile();
    void readOnlyInstallation();
    void writableInstallationKeepsItsFile();
    void unwritableUserFolder();
    void helpPageOpensInBrowser();
    void exitClosesWindow();

private:
    // No test reads or writes the settings of the user who runs it.
    std::unique_ptr<TUserConfig> FUserConfig;
};

namespace {

// A file that cannot be opened yields "(missing)" instead of empty bytes. A comparison with the
// expected content then fails with a readable difference, and an absent file is not mistaken for
// an empty one.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

void TestFormMain::completeInstallation()
{
    TTestInstallation inst;
    inst.Build();
    // Must exist before the window, since start-up messages are raised inside the constructor.
    TBoxes boxes;
    TformMain window(inst.AppDir());

    QCOMPARE(window.windowTitle(), QStringLiteral("KELB-XML-Dududozid 1.0.3.43"));
    // The start replaced the "Tarvik" set by init(). The application title carries the name alone,
    // while the window title adds the version.
    QCOMPARE(TformMain::ApplicationTitle(), QStringLiteral("KELB-XML-Dududozid"));
    QCOMPARE(Control<QLabel>(window, "staticTextXML")->text(), QStringLiteral(" XML: "));
    QCOMPARE(Control<QLabel>(window, "panelXMLSTATUSBAR")->text(), QStringLiteral(" Z: 1 / S: 1 "));
    QCOMPARE(Control<QToolButton>(window, "speedButtonHELP")->toolTip(), QStringLiteral("Programmhilfe. (F1)"));
    // Panel 1 shows the settings file in use, here the one beside the program because that folder
    // can be written. The path is shown although the file does not exist yet.
    QCOMPARE(window.StatusPanelText(1), inst.AppDir() + QStringLiteral("ZIDEZEROrezavere.CONF"));
    QCOMPARE(window.StatusPanelText(0), QString());
    QVERIFY(window.Ready());
    QVERIFY(boxes.Texts.isEmpty());
    QVERIFY(Items(window).isEmpty());
    // Loading is possible at once. Validating needs a document and copying needs a line in the
    // result list, so both start disabled.
    QVERIFY(Control<QToolButton>(window, "speedButtonLOAD")->isEnabled());
    QVERIFY(!Control<QToolButton>(window, "speedButtonVALIDATE")->isEnabled());
    QVERIFY(!Control<QToolButton>(window, "speedButtonCOPYTOCLIPBOARD")->isEnabled());
    // The list's tip says what it holds and how it is used.
    const QString listTip = Control<QListView>(window, "listBoxVALRESULT")->toolTip();
    for (const QString &part : { QStringLiteral("Validierungsergebnisse"), QStringLiteral("auswählen"),
             QStringLiteral("F8"), QStringLiteral("Umschalt+F8"), QStringLiteral("Strg+C") })
        QVERIFY2(listTip.contains(part), qPrintable(listTip));

    auto *combo = Control<QComboBox>(window, "comboBoxXSDList");
    // The default Build() supplies three schemas. Without a settings file the preselection falls
    // on gamma, although index 0 is alpha, as settingsSurviveRestart() shows.
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentText(), QStringLiteral("Gamma - Gamma-Schema"));
    QCOMPARE(window.SchemaFilePath(), inst.AppDir() + QStringLiteral("XSD/gamma.xsd"));

    // Every button has its picture, and the help picture says the page is there.
    for (const char *name : { "speedButtonLOAD", "speedButtonVALIDATE", "speedButtonCOPYTOCLIPBOARD", "speedButtonINFO",
             "speedButtonHELP", "speedButtonEXIT" })
        QVERIFY2(!Control<QToolButton>(window, name)->icon().isNull(), name);
    // QPixmap has no comparison operator, so both pictures are turned into images and compared by
    // their pixels. Picture 14 is the counterpart for a missing help page.
    QCOMPARE(
        Control<QToolButton>(window, "speedButtonHELP")->icon().pixmap(32).toImage(), window.Picture(13).toImage());
    QCOMPARE(window.Picture(13).size(), QSize(32, 32));
    // The program's icon, in the small and the large size the desktop asks for.
    const QList<QSize> iconSizes = window.windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(16, 16)));
    QVERIFY(iconSizes.contains(QSize(256, 256)));
}

void TestFormMain::incompleteInstallation_data()
{
    // The flags stand in the order of Build()'s parameters, and each row switches off one part, so
    // the expected message can be traced to that part alone.
    QTest::addColumn<QList<bool>>("parts"); // tools, xsd dir, validator, help, schemas
    QTest::addColumn<QString>("message");
    // The rows keep %1 as a place for the installation folder, whose path is known only once the
    // test has built it.
    const QString again = QStringLiteral("\r\n\r\nBitte installieren Sie das Programm erneut.");
    QTest::newRow("no TOOLS") << QList<bool> { false, true, true, true, true }
                              << QStringLiteral("Das Verzeichnis %1TOOLS/ ist nicht vorhanden.") + again;
    QTest::newRow("no XSD") << QList<bool> { true, false, true, true, true }
                            << QStringLiteral("Das Verzeichnis %1XSD/ ist nicht vorhanden.") + again;
    QTest::newRow("no validator") << QList<bool> { true, true, false, true, true }
                                  << QStringLiteral("XML.EXE im Verzeichnis %1TOOLS/ ist nicht vorhanden.") + again;
    QTest::newRow("no schema") << QList<bool> { true, true, true, true, false }
                               << QStringLiteral("SCHEMA.XSD im Verzeichnis %1XSD/ ist nicht vorhanden.") + again;
}

void TestFormMain::incompleteInstallation()
{
    QFETCH(QList<bool>, parts);
    QFETCH(QString, message);
    TTestInstallation inst;
    inst.Build(parts[0], parts[1], parts[2], parts[3], parts[4]);
    // Settings that would be seen if they were applied. The order is top:left:bottom:right, so
    // 10:10:500:700 would place a window of 690 x 490 at 10, 10, which differs from the design
    // bounds expected below.
    inst.WriteFile(QStringLiteral("ZIDEZEROrezavere.CONF"), "default.rect=10:10:500:700;\r\n");
    TBoxes boxes;
    TformMain window(inst.AppDir());

    const QString expected = message.arg(inst.AppDir());
    // One message takes three forms. The box gets each CR LF as a line feed, the stored line keeps
    // CR LF, and the shown item has a blank for each, so the empty line in the message becomes two
    // blanks. The copies are needed because replace() changes the string it is called on.
    QCOMPARE(boxes.Texts, QStringList { QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) });
    QCOMPARE(Lines(window), QStringList { expected });
    QCOMPARE(Items(window), QStringList { QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral(" ")) });
    QVERIFY(!window.Ready());
    // A failed start leaves the title as init() set it, and the heading stays " XML" without the
    // colon a complete start gives it.
    QCOMPARE(TformMain::ApplicationTitle(), QStringLiteral("Tarvik"));
    QCOMPARE(Control<QLabel>(window, "staticTextXML")->text(), QStringLiteral(" XML"));
    QCOMPARE(Control<QComboBox>(window, "comboBoxXSDList")->count(), 0);
    // The message itself is a line in the result list, so there is something to copy even though
    // the installation is unusable.
    QVERIFY(Control<QToolButton>(window, "speedButtonCOPYTOCLIPBOARD")->isEnabled());
    QVERIFY(!Control<QToolButton>(window, "speedButtonVALIDATE")->isEnabled());
    QVERIFY(Control<QToolButton>(window, "speedButtonLOAD")->isEnabled());
    // The settings are not applied: the window keeps its design size, cut to the screen.
    QCOMPARE(window.geometry(), DesignBoundsOnScreen());
    // The help page lies in TOOLS/, so a missing folder also means missing help, whatever the help
    // flag of the row says.
    if (!parts[0])
        QCOMPARE(Control<QToolButton>(window, "speedButtonHELP")->toolTip(),
            QStringLiteral("Die Programmhilfe ist im Verzeichnis TOOLS/ nicht vorhanden. (F1)"));
}

// The link leads to the process's own memory. Opening it succeeds, but a read at offset 0 hits an
// address that is not mapped and fails with EIO. Taking away permission bits would not do, because
// an administrator's process ignores them.
void TestFormMain::unreadableFirstSchema()
{
    TTestInstallation inst;
    inst.Build(true, true, true, true, false);
    // A schema no one can read from its start, not even an administrator.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), inst.AppDir() + QStringLiteral("XSD/a.xsd")));
    // A readable schema after the broken one. The empty drop-down at the end shows that the
    // program does not go on with the remaining schemas once the first has failed.
    inst.WriteFile(QStringLiteral("XSD/b.xsd"), TTestInstallation::Schema("Beta", "Beta-Schema"));
    TBoxes boxes;
    TformMain window(inst.AppDir());

    // One box at start-up: the file error, which names the file and the cause.
    const QString path = inst.AppDir() + QStringLiteral("XSD/a.xsd");
    // Comparing the whole list also proves that the missing schema, which the result list reports,
    // does not raise a second box.
    QCOMPARE(boxes.Texts,
        QStringList {
            QStringLiteral("Datei %1 kann nicht geöffnet werden. Systemfehler: Input/output error").arg(path) });
    // The list says what it means for the installation.
    QCOMPARE(Lines(window),
        QStringList { QStringLiteral("SCHEMA.XSD im Verzeichnis %1XSD/ ist nicht vorhanden.\r\n\r\nBitte "
                                     "installieren Sie das Programm erneut.")
                          .arg(inst.AppDir()) });
    QVERIFY(!window.Ready());
    QCOMPARE(Control<QComboBox>(window, "comboBoxXSDList")->count(), 0);
}

// A set with long entries: the drop-down opens no wider than the window.
void TestFormMain::dropDownWithinTheWindow()
{
    TTestInstallation inst;
    inst.Build();
    // Long element names, a long path and 200 characters of documentation make an entry far wider
    // than the window of 700 pixels, so a drop-down that followed its content would stick out.
    QByteArray elements;
    for (int i = 0; i < 6; ++i)
        elements += "<element name=\"EinSehrLangerElementnameDerKeinEndeNimmt" + QByteArray::number(i) + "\"/>";
    inst.WriteFile(
        QStringLiteral("XSD/Ein sehr langer Name eines Schemasatzes/unterordner/hauptschema-mit-langem-namen.xsd"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<schema xmlns=\"http://www.w3.org/2001/XMLSchema\">"
        "<annotation><documentation>"
            + QByteArray(200, 'D') + "</documentation></annotation>" + elements + "</schema>");
    TformMain window(inst.AppDir());
    window.resize(700, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *combo = Control<QComboBox>(window, "comboBoxXSDList");
    // The three schemas of the default installation and the one just written. The new file lies
    // two folders below XSD/, so the count also shows that subfolders are searched.
    QCOMPARE(combo->count(), 4);
    combo->showPopup();
    // The view sits inside a top-level container of its own. That container is what appears on the
    // screen, so its geometry is the one to measure.
    QWidget *popup = combo->view()->window();
    QTRY_VERIFY(popup->isVisible());
    // A top-level widget's geometry is in screen coordinates, so the client area is mapped to the
    // same system before the two are compared. QRect::right() is the last column inside the
    // rectangle, on both sides of the comparison.
    const QRect frame(window.mapToGlobal(QPoint(0, 0)), window.size());
    QVERIFY2(popup->geometry().width() <= frame.width() && popup->geometry().left() >= frame.left()
            && popup->geometry().right() <= frame.right(),
        qPrintable(QStringLiteral("%1,%2 %3 wide in a window at %4 %5 wide")
                       .arg(popup->x())
                       .arg(popup->y())
                       .arg(popup->width())
                       .arg(frame.left())
                       .arg(frame.width())));
    combo->hidePopup();
}

void TestFormMain::schemaEntryOnOneLine()
{
    // The same entry once with its documentation over two lines, once on one
    // line with a blank for the line break: both are drawn alike.
    TTestInstallation twoLines;
    twoLines.Build(true, true, true, true, false);
    twoLines.WriteFile(QStringLiteral("XSD/a.xsd"), TTestInstallation::Schema("Befund", "Zeile eins\n   Zeile zwei"));
    TTestInstallation oneLine;
    oneLine.Build(true, true, true, true, false);
    // Four blanks: one stands for the line break and three for the indentation of the second line
    // in the other file.
    oneLine.WriteFile(QStringLiteral("XSD/a.xsd"), TTestInstallation::Schema("Befund", "Zeile eins    Zeile zwei"));

    TformMain first(twoLines.AppDir());
    TformMain second(oneLine.AppDir());
    // The first index is the window, the second the kind of picture, so the comparisons below pair
    // the same kind across both windows.
    QImage images[2][2]; // closed list, pop-up entry
    int i = 0;
    for (TformMain *window : { &first, &second }) {
        window->resize(750, 550);
        window->show();
        // The picture is taken after the window has been exposed, when its layout and size are
        // settled. Both windows have the same size, or the pictures could differ for that reason
        // alone.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *combo = Control<QComboBox>(*window, "comboBoxXSDList");
        images[i][0] = combo->grab().toImage();
        // The delegate is called directly with a made-up row, so the entry can be compared without
        // opening the pop-up. Rectangle and font are set by hand because initFrom() takes them
        // from the view.
        QStyleOptionViewItem option;
        option.initFrom(combo->view());
        option.rect = QRect(0, 0, combo->width(), 24);
        option.font = combo->font();
        QImage entry(option.rect.size(), QImage::Format_ARGB32);
        entry.fill(Qt::white);
        QPainter painter(&entry);
        combo->view()->itemDelegate()->paint(&painter, option, combo->model()->index(0, 0));
        // Painting is finished before the image is stored for the comparison.
        painter.end();
        images[i][1] = entry;
        ++i;
    }
    // The entry keeps its text as the schema gives it.
    QCOMPARE(Control<QComboBox>(first, "comboBoxXSDList")->itemText(0),
        QStringLiteral("Befund - Zeile eins\r\n   Zeile zwei"));
    QCOMPARE(images[0][0], images[1][0]);
    QCOMPARE(images[0][1], images[1][1]);
    // Something is drawn at all.
    QImage blank(images[0][1].size(), images[0][1].format());
    // Without this check two empty pictures would pass the comparisons above.
    blank.fill(Qt::white);
    QVERIFY(images[0][1] != blank);
}

void TestFormMain::reportAndCopy()
{
    TTestInstallation inst;
    inst.Build();
    TBoxes boxes;
    TformMain window(inst.AppDir());
    auto *copy = Control<QToolButton>(window, "speedButtonCOPYTOCLIPBOARD");

    // An empty text still counts as a line: it enables the button, takes its place in the list and
    // adds a line break to the copied text.
    window.Report(QString(), rkNote);
    QVERIFY(copy->isEnabled());
    window.Report(QStringLiteral("a"), rkPlain);
    QVERIFY(boxes.Texts.isEmpty());
    // Of the three kinds used here, rkError is the one that opens a box. It adds its line to the
    // list as well.
    window.Report(QStringLiteral("b\r\nzweite Zeile"), rkError);
    QCOMPARE(boxes.Texts, QStringList { QStringLiteral("b\nzweite Zeile") });
    QCOMPARE(boxes.Captions, QStringList { QStringLiteral("Fehler") });
    // The outer parentheses are needed because the preprocessor would take the commas between the
    // braces as separators of the macro's arguments.
    QCOMPARE(Lines(window), (QStringList { QString(), QStringLiteral("a"), QStringLiteral("b\r\nzweite Zeile") }));
    QCOMPARE(Items(window), (QStringList { QString(), QStringLiteral("a"), QStringLiteral("b zweite Zeile") }));

    QTest::mouseClick(copy, Qt::LeftButton);
    // Each line is followed by CR LF, the last one too. The empty line therefore gives the leading
    // break, and the break inside the third line is copied as it was reported, not as the blank
    // the list shows.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\r\na\r\nb\r\nzweite Zeile\r\n"));

    // Clearing the list leaves the button enabled; copying then gives the empty text.
    inst.WriteFile(QStringLiteral("p.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Gamma/>\n");
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("p.xml"))); // loading clears the list
    QVERIFY(Items(window).isEmpty());
    QVERIFY(copy->isEnabled());
    QTest::mouseClick(copy, Qt::LeftButton);
    // The clipboard still held the text of the first click, so an empty result proves that the
    // second click replaced it.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

void TestFormMain::resultLineAsShown_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // Each CR LF becomes one blank, so the pair between the sentences gives two. The next row
    // shows that a lone line feed becomes one blank as well.
    QTest::newRow("line breaks") << QStringLiteral("Kurz.\r\n\r\nNoch kürzer.")
                                 << QStringLiteral("Kurz.  Noch kürzer.");
    QTest::newRow("a break before a long rest") << QStringLiteral("Kurz.\n") + QString(300, QLatin1Char('z'))
                                                << QStringLiteral("Kurz. ") + QString(300, QLatin1Char('z'));
    // 90 umlauts are 180 bytes in UTF-8, and the 90 characters of the next row take 180 UTF-16
    // units. Both must be shown whole, without a character split or lost.
    QTest::newRow("umlauts count once") << QString(90, QChar(0xE4)) << QString(90, QChar(0xE4));
    QTest::newRow("characters beyond U+FFFF count once")
        << QStringLiteral("\U0001F600").repeated(90) << QStringLiteral("\U0001F600").repeated(90);
    // A line is cut after 10,000 characters and an ellipsis is added, which makes 10,001 shown.
    // The next row is the boundary: exactly 10,000 characters stay whole and get no ellipsis.
    QTest::newRow("more than 10,000 characters")
        << QString(300000, QLatin1Char('y')) << QString(10000, QLatin1Char('y')) + QChar(0x2026);
    QTest::newRow("exactly 10,000 characters") << QString(10000, QLatin1Char('y')) << QString(10000, QLatin1Char('y'));
}

void TestFormMain::resultLineAsShown()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    TTestInstallation inst;
    inst.Build();
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // rkPlain opens no box, so no catcher is needed and the call returns without waiting for a
    // user.
    window.Report(message, rkPlain);
    auto *list = Control<QListView>(window, "listBoxVALRESULT");
    QCOMPARE(Items(window), QStringList { shown });
    QVERIFY(!list->grab().isNull());

    // The list scrolls sideways exactly as far as the shown line needs.
    QCoreApplication::processEvents();
    // The width of a zero serves as the unit for the margin at the end of the line, so the limits
    // below follow whatever font the tests run with.
    const int characterWidth = list->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int shownWidth = list->fontMetrics().horizontalAdvance(shown);
    // The scroll bar's maximum is the part that does not fit, so adding the visible width gives
    // the width of the whole content.
    const int scrollWidth = list->horizontalScrollBar()->maximum() + list->viewport()->width();
    // A line that fits with two characters to spare must not scroll at all. A longer one may have
    // a margin of up to three characters: for a line of 1000 pixels, a viewport of 700 and zeros 8
    // wide, the maximum must lie between 300 and 324.
    if (shownWidth + 2 * characterWidth <= list->viewport()->width())
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    else
        QVERIFY2(scrollWidth >= shownWidth && scrollWidth <= shownWidth + 3 * characterWidth,
            qPrintable(QStringLiteral("%1 for %2").arg(scrollWidth).arg(shownWidth)));

    // Copying gives the whole line.
    QTest::mouseClick(Control<QToolButton>(window, "speedButtonCOPYTOCLIPBOARD"), Qt::LeftButton);
    // The shortening concerns the display alone. In the row with 300,000 characters all of them
    // reach the clipboard, followed by CR LF.
    QCOMPARE(QGuiApplication::clipboard()->text(), message + QStringLiteral("\r\n"));
}

void TestFormMain::errorBoxCentred_data()
{
    // Three shapes of box, since the size decides where the corner must lie: a small one, one with
    // several lines, and a single text of 510 characters.
    QTest::addColumn<QString>("message");
    QTest::newRow("short") << QStringLiteral("Fehler");
    QTest::newRow("installation message")
        << QStringLiteral("Das Verzeichnis /opt/labor/dududozid/TOOLS/ ist nicht vorhanden.\r\n\r\nBitte "
                          "installieren Sie das Programm erneut.");
    QTest::newRow("long line") << QStringLiteral("Ein langer Satz, ").repeated(30);
}

void TestFormMain::errorBoxCentred()
{
    QFETCH(QString, message);
    TTestInstallation inst;
    inst.Build();
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The real box, not the tests' catcher: where it stands once it is shown.
    QRect shown;
    QString caption;
    // Report() does not return until the modal box is closed. The timer keeps firing in the box's
    // own event loop, finds the box there, notes its place and closes it; without it the test
    // would wait for ever.
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        QWidget *box = QApplication::activeModalWidget();
        // The timer may fire before the box is up. The round is then skipped and the next one, 20
        // milliseconds later, tries again.
        if (!box || !box->isVisible())
            return;
        // Lets pending moves and resizes take effect, so that the geometry read next is the final
        // one.
        QCoreApplication::processEvents();
        shown = box->frameGeometry();
        caption = box->windowTitle();
        box->close();
    });
    poll.start(20);
    window.Report(message, rkError);
    poll.stop();

    QCOMPARE(caption, QStringLiteral("Fehler"));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Whole pixels cannot always be halved evenly, so a difference of up to two pixels, counted
    // over both axes together, is accepted.
    QVERIFY2((shown.center() - centre).manhattanLength() <= 2,
        qPrintable(QStringLiteral("box %1,%2 %3x%4, screen centre %5,%6")
                       .arg(shown.x())
                       .arg(shown.y())
                       .arg(shown.width())
                       .arg(shown.height())
                       .arg(centre.x())
                       .arg(centre.y())));
}

void TestFormMain::documentName()
{
    TTestInstallation inst;
    inst.Build();
    TformMain window(inst.AppDir());

    // The two titles differ on purpose: the application title joins the file name with a hyphen
    // and has no version, the window title uses a long dash and has one.
    window.ShowDocumentName(QStringLiteral("/daten/labor/probe.xml"));
    QCOMPARE(TformMain::ApplicationTitle(), QStringLiteral("probe.xml - KELB-XML-Dududozid"));
    QCOMPARE(Control<QLabel>(window, "staticTextXML")->text(), QStringLiteral(" XML: probe.xml"));
    QCOMPARE(window.windowTitle(), QStringLiteral("probe.xml \u2014 KELB-XML-Dududozid 1.0.3.43"));
    // The position panel is refreshed by a call of its own, which is made before its text is
    // checked. It shows the whole path where the heading shows the file name.
    window.xmlShowStatus();
    QCOMPARE(
        Control<QLabel>(window, "panelXMLSTATUSBAR")->text(), QStringLiteral(" Z: 1 / S: 1 - /daten/labor/probe.xml"));

    // A name of nothing but blanks counts as no name in both titles, yet DocumentPath() returns it
    // unchanged.
    window.ShowDocumentName(QStringLiteral(" \t "));
    QCOMPARE(TformMain::ApplicationTitle(), QStringLiteral("KELB-XML-Dududozid"));
    QCOMPARE(window.windowTitle(), QStringLiteral("KELB-XML-Dududozid 1.0.3.43"));
    QCOMPARE(window.DocumentPath(), QStringLiteral(" \t "));

    window.ShowDocumentName(QString());
    window.xmlShowStatus();
    // Once a name has been set, even a null one, the separator stays in the panel. Before the
    // first document it is absent, as completeInstallation() shows.
    QCOMPARE(Control<QLabel>(window, "panelXMLSTATUSBAR")->text(), QStringLiteral(" Z: 1 / S: 1 - "));
}

void TestFormMain::shownTitles()
{
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(QStringLiteral("Laborbefund.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r/>\n");
    {
        // An installation that fails keeps the application title "Tarvik"; the caption is the same.
        TTestInstallation broken;
        broken.Build(false);
        // Catches the start-up error inside this block. The catcher must be gone further down,
        // where real boxes have to appear so that their captions can be read.
        TBoxes boxes;
        TformMain window(broken.AppDir());
        QCOMPARE(ShownTitle(&window), QStringLiteral("KELB-XML-Dududozid 1.0.3.43"));
    }
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(ShownTitle(&window), QStringLiteral("KELB-XML-Dududozid 1.0.3.43"));
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("Laborbefund.xml")));
    QCOMPARE(ShownTitle(&window), QStringLiteral("Laborbefund.xml \u2014 KELB-XML-Dududozid 1.0.3.43"));
    QCOMPARE(TformMain::ApplicationTitle(), QStringLiteral("Laborbefund.xml - KELB-XML-Dududozid"));

    // Every dialog and box shows exactly its own caption, with a document loaded too.
    QStringList shown;
    // Has to be called before the action that opens the box. That action blocks until the box is
    // closed, so the zero timer runs inside the box's event loop, where the box is the active
    // modal widget; closing it lets the blocked call return.
    const auto answerNextModal = [&shown] {
        QTimer::singleShot(0, [&shown] {
            QWidget *modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            shown.append(ShownTitle(modal));
            modal->close();
        });
    };
    answerNextModal();
    window.Report(QStringLiteral("Ein Fehler"), rkError);
    answerNextModal();
    QTest::mouseClick(Control<QToolButton>(window, "speedButtonINFO"), Qt::LeftButton);
    // The file dialog goes through a runner that can be replaced. This one notes the caption and
    // answers as if the user had cancelled, so no file is loaded.
    TformMain::SetDialogRunner([&shown](QFileDialog &dialog) {
        shown.append(ShownTitle(&dialog));
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(Control<QToolButton>(window, "speedButtonLOAD"), Qt::LeftButton);
    // The runner is static and refers to a local list, so it is taken out again before that list
    // goes out of scope.
    TformMain::SetDialogRunner({});
    QCOMPARE(shown,
        (QStringList { QStringLiteral("Fehler"), QStringLiteral("KELB-XML-Dududozid - Info"),
            QStringLiteral("XML-Datei laden.") }));
}

void TestFormMain::longPathsKeepTheWindowSize_data()
{
    QTest::addColumn<QString>("folder"); // of the document, below the installation
    QTest::addColumn<QString>("fileName");
    // Ten names of 26 characters and nine slashes make 269. With a slash and the 15 characters of
    // the file name that is 285, even before the installation's own path.
    const QString deep = QStringList(10, QStringLiteral("Laborbefunde_der_Abteilung")).join(QLatin1Char('/'));
    QTest::newRow("long folder") << deep << QStringLiteral("Laborbefund.xml");
    // The name has 204 characters, which stays below the limit of 255 bytes that common file
    // systems set for a single name.
    QTest::newRow("long file name") << QStringLiteral("kurz")
                                    << QString(200, QLatin1Char('n')) + QStringLiteral(".xml");
}

void TestFormMain::longPathsKeepTheWindowSize()
{
    QFETCH(QString, folder);
    QFETCH(QString, fileName);
    TTestInstallation inst;
    inst.Build();
    const QString relative = folder + QLatin1Char('/') + fileName;
    inst.WriteFile(relative, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r/>\n");
    const QString path = inst.AppDir() + relative;
    const QString conf = inst.AppDir() + QStringLiteral("ZIDEZEROrezavere.CONF");
    {
        TformMain window(inst.AppDir());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(750, 550));
        // Taken before the document is loaded. A label that asked for room for its full text would
        // raise this value, and the layout would then widen the window.
        const QSize minimum = window.minimumSizeHint();
        QVERIFY(window.LoadDocument(path));
        // Guards the test itself: it makes sure the row really supplies a long path or a long
        // name, without which the checks below would prove nothing.
        QVERIFY(path.size() > 280 || fileName.size() > 200);
        // A layout change caused by the new texts is carried out in the event loop, so it has to
        // run before the sizes are compared.
        QCoreApplication::processEvents();
        QCOMPARE(window.minimumSizeHint(), minimum);
        QCOMPARE(window.size(), QSize(750, 550));

        // The texts are whole; shown, a long path is cut in its middle, the whole path is the tool tip.
        auto *heading = Control<TElidedLabel>(window, "staticTextXML");
        auto *position = Control<TElidedLabel>(window, "panelXMLSTATUSBAR");
        QCOMPARE(position->text(), QStringLiteral(" Z: 1 / S: 1 - ") + path);
        QCOMPARE(heading->text(), QStringLiteral(" XML: ") + fileName);
        QCOMPARE(heading->toolTip(), path);
        QCOMPARE(position->toolTip(), path);
        const QString shown = position->ShownText();
        // The path is long in both rows, so the position panel is cut in both. The heading holds
        // the file name alone and is cut only in the row with the long name.
        QVERIFY2(shown.contains(QChar(0x2026)) && shown.size() < position->text().size(), qPrintable(shown));
        if (fileName.size() > 100)
            QVERIFY(heading->ShownText().contains(QChar(0x2026)));
        else
            QCOMPARE(heading->ShownText(), heading->text());
        // The cut must spare both ends: the prefix tells what the label is, and the end shows the
        // type of the file.
        QVERIFY(heading->ShownText().startsWith(QStringLiteral(" XML: ")));
        QVERIFY(position->ShownText().startsWith(QStringLiteral(" Z: 1 / S: 1 - ")));
        QVERIFY(position->ShownText().endsWith(fileName.right(4)));
        QVERIFY(heading->ShownText().endsWith(QStringLiteral(".xml")));

        // The two-thirds rule and the minimum client size stay as they are.
        window.resize(100, 100);
        // The request for 100 x 100 is raised to 400 x 300, and two thirds of 300 are the 200
        // checked next.
        QTRY_COMPARE(window.size(), QSize(400, 300));
        QCOMPARE(Control<QWidget>(window, "panelXML")->height(), 200);
        window.resize(750, 550);
        QTRY_COMPARE(window.size(), QSize(750, 550));
    }
    QFile file(conf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first 28 bytes are the bounds entry up to its carriage return. The bottom is 50 + 550 =
    // 600 and the right edge 50 + 750 = 800, so neither the long path nor the resizing in between
    // has left a trace.
    QCOMPARE(file.readAll().left(28), QByteArray("default.rect=50:50:600:800;\r"));
}

void TestFormMain::minimumSizeAndTwoThirds_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("xmlHeight");
    // The height is divided before it is multiplied: 431 / 3 is 143, which doubled gives 286,
    // whereas multiplying first would give 287.
    QTest::newRow("431 high") << QSize(800, 431) << QSize(800, 431) << 286;
    QTest::newRow("450 high") << QSize(800, 450) << QSize(800, 450) << 300;
    QTest::newRow("301 high") << QSize(800, 301) << QSize(800, 301) << 200;
    // The two thirds are taken from the raised height, 300, and not from the requested 100, which
    // would give 66.
    QTest::newRow("too small") << QSize(200, 100) << QSize(400, 300) << 200;
    // Width and height are limited separately: the width is raised to 400 while the height of 700
    // stays, with 700 / 3 = 233 doubled to 466.
    QTest::newRow("too narrow") << QSize(10, 700) << QSize(400, 700) << 466;
}

void TestFormMain::minimumSizeAndTwoThirds()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, client);
    QFETCH(int, xmlHeight);
    TTestInstallation inst;
    inst.Build();
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(requested);
    // Resizing takes effect through the event loop, so the checks are repeated until they hold or
    // time runs out.
    QTRY_COMPARE(window.size(), client);
    QTRY_COMPARE(Control<QWidget>(window, "panelXML")->height(), xmlHeight);
}

void TestFormMain::splitterKeepsUserSplit()
{
    TTestInstallation inst;
    inst.Build();
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(800, 900);
    auto *panelXML = Control<QWidget>(window, "panelXML");
    QTRY_COMPARE(panelXML->height(), 600);

    // The user drags the splitter up by 100 pixels.
    auto *splitter = Control<QSplitter>(window, "splitterXML_VALIDATE");
    // QSplitter numbers its handles after the widget that follows them. Handle 1 is therefore the
    // one between the two panes, and handle 0 is never visible.
    QWidget *handle = splitter->handle(1);
    const QPoint start(handle->width() / 2, handle->height() / 2);
    // The drag is played as press, move and release, because the window must see it as the user's
    // doing. A size set from code would not stand for that.
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start - QPoint(0, 100));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start - QPoint(0, 100));
    QVERIFY(window.SplitterMoved());
    const int userSplit = panelXML->height();
    // From 600 the drag should arrive near 500. The range leaves room for the distance and handle
    // width of the style in use, while an unmoved splitter at 600 would fail.
    QVERIFY2(userSplit < 580 && userSplit > 450, qPrintable(QString::number(userSplit)));

    window.resize(800, 1000); // larger: the split stays
    QTRY_COMPARE(window.height(), 1000);
    QCOMPARE(panelXML->height(), userSplit);
    window.resize(800, userSplit + 100); // smaller, still above the splitter's top: stays
    QTRY_COMPARE(window.height(), userSplit + 100);
    QCOMPARE(panelXML->height(), userSplit);
    // With a split at 500 the window is now 499 high, and 499 / 3 = 166 doubled gives 332.
    window.resize(800, userSplit - 1); // below the splitter's top: two thirds again
    QTRY_COMPARE(window.height(), userSplit - 1);
    QCOMPARE(panelXML->height(), (window.height() / 3) * 2);
    const int twoThirds = panelXML->height();
    window.resize(800, 1000); // the user's split is not restored
    QTRY_COMPARE(window.height(), 1000);
    // Once the two thirds have replaced the user's split, the pane keeps that height. In the
    // example it stays at 332 and neither returns to 500 nor grows to 666, which would be two
    // thirds of 1000.
    QCOMPARE(panelXML->height(), twoThirds);
}

void TestFormMain::settingsSurviveRestart()
{
    TTestInstallation inst;
    inst.Build();
    const QString conf = inst.AppDir() + QStringLiteral("ZIDEZEROrezavere.CONF");
    {
        TformMain window(inst.AppDir());
        // No settings file: 50, 50 with 750 x 550, and the catalogue's choice.
        QCOMPARE(window.geometry(), QRect(50, 50, 750, 550));
        QCOMPARE(window.SchemaFilePath(), inst.AppDir() + QStringLiteral("XSD/gamma.xsd"));
        // Left of the screen on purpose. The end of the block writes it as top 30, left -20,
        // bottom 30 + 480 = 510 and right -20 + 640 = 620.
        window.setGeometry(-20, 30, 640, 480);
        Control<QComboBox>(window, "comboBoxXSDList")->setCurrentIndex(0);
    }
    QFile file(conf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("default.rect=30:-20:510:620;\r\ndefault.xsd=alpha.xsd;\r\n"));
    file.close();

    // The name is found ignoring case; the bounds come back as saved, moved
    // wholly onto the screen; the file keeps them as they were.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The entries stand in the other order, the name is in capitals, and one key is unknown. The
    // file is closed before the next window starts, so that nothing is left in the buffer.
    file.write("default.xsd=BETA.XSD;\r\ndefault.rect=30:-20:510:620;\r\nother=1\r\n");
    file.close();
    {
        TformMain window(inst.AppDir());
        // The left edge moves from -20 to 0 and the size stays. The saved value is not touched by
        // this, as the file below still says -20.
        QCOMPARE(window.geometry(), QRect(0, 30, 640, 480));
        QCOMPARE(window.SchemaFilePath(), inst.AppDir() + QStringLiteral("XSD/beta.xsd"));
        // The settings keep the name as the file spelled it. What is written at the end comes from
        // the chosen schema, hence beta.xsd in small letters.
        QCOMPARE(window.Conf().SchemaFile, QByteArray("BETA.XSD"));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is written anew in the usual order, and the unknown entry is not carried over.
    QCOMPARE(file.readAll(), QByteArray("default.rect=30:-20:510:620;\r\ndefault.xsd=beta.xsd;\r\n"));
    file.close();

    // A schema that is gone leaves the catalogue's preselection.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("default.rect=30:-20:510:620;\r\ndefault.xsd=weg.xsd;\r\n");
    file.close();
    TformMain window(inst.AppDir());
    QCOMPARE(window.SchemaFilePath(), inst.AppDir() + QStringLiteral("XSD/gamma.xsd"));
}

// The file dialog opens in the folder of the last file loaded, also after a
// restart; a folder that is gone since leaves the dialog where Qt opens it.
void TestFormMain::dialogOpensInLastFolder()
{
    TTestInstallation inst;
    inst.Build();
    // The blank and the umlaut test how the folder is written to the settings file and read back.
    const QString folder = inst.AppDir() + QStringLiteral("Befunde März");
    inst.WriteFile(QStringLiteral("Befunde März/p.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Gamma/>\n");
    QString opened;
    // Notes the folder the dialog would open in and cancels, so that opening the dialog never
    // loads a document or changes the remembered folder.
    TformMain::SetDialogRunner([&opened](QFileDialog &dialog) {
        opened = dialog.directory().absolutePath();
        return int(QDialog::Rejected);
    });
    // A failed check leaves the function at once. The guard takes the runner out on that way as
    // well, since it refers to a local variable.
    const auto restore = qScopeGuard([] { TformMain::SetDialogRunner({}); });
    {
        TformMain window(inst.AppDir());
        window.OpenDocumentDialog();
        // A new installation remembers no folder, so this one must not come up before a file in it
        // has been loaded.
        QVERIFY(opened != folder);
        QVERIFY(window.LoadDocument(folder + QStringLiteral("/p.xml")));
        window.OpenDocumentDialog();
        QCOMPARE(opened, folder);
    }
    QFile conf(inst.AppDir() + QStringLiteral("ZIDEZEROrezavere.CONF"));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    // The umlaut is written as its two UTF-8 bytes in percent form, giving "Befunde M%C3%A4rz",
    // while the blank stays as it is. The line break in front shows that the entry starts a line
    // and is not the first one.
    QVERIFY(conf.readAll().contains(
        "\r\ndefault.dir=" + QFile::encodeName(folder).replace("\xc3\xa4", "%C3%A4") + ";\r\n"));
    conf.close();
    {
        TformMain window(inst.AppDir());
        opened.clear();
        window.OpenDocumentDialog();
        QCOMPARE(opened, folder);
    }
    QVERIFY(QDir(folder).removeRecursively());
    TformMain window(inst.AppDir());
    opened.clear();
    window.OpenDocumentDialog();
    // The dialog must still open when its folder is gone. An empty text would mean that the runner
    // was never called.
    QVERIFY(!opened.isEmpty());
    QVERIFY(opened != folder);
}

void TestFormMain::recentFilesMenu()
{
    TTestInstallation inst;
    inst.Build();
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Gamma/>\n";
    // The ampersand matters because menus take it as the mark of a shortcut key, and weg.xml is
    // removed later.
    for (const char *name : { "Befunde/a&b.xml", "Befunde/weg.xml", "Befunde/c.xml" })
        inst.WriteFile(QString::fromUtf8(name), text);
    const QString folder = inst.AppDir() + QStringLiteral("Befunde/");
    // Rebuilds the menu and returns the entries that stand for files, leaving out separators and
    // the clearing command. Rebuilding may replace the actions, so the tests fetch a new list
    // after each change.
    const auto entries = [](TRecentFilesMenu *menu) {
        menu->Rebuild();
        QList<QAction *> files;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && action->text() != QStringLiteral("Liste leeren"))
                files.append(action);
        }
        return files;
    };
    {
        TformMain window(inst.AppDir());
        auto *menu = window.findChild<TRecentFilesMenu *>(QStringLiteral("menuRECENTFILES"));
        QVERIFY(menu);
        QCOMPARE(Control<QToolButton>(window, "speedButtonLOAD")->menu(), menu);
        QList<QAction *> none = entries(menu);
        // Without any file there is still one entry, a disabled one, so that the menu does not
        // open empty.
        QCOMPARE(none.size(), 1);
        QVERIFY(!none.first()->isEnabled());
        // c.xml is loaded twice. The second time moves it to the top instead of adding it again,
        // which leaves the order c.xml, a&b.xml, weg.xml.
        for (const char *name : { "c.xml", "weg.xml", "a&b.xml", "c.xml" })
            QVERIFY(window.LoadDocument(folder + QString::fromUtf8(name)));
    }
    QVERIFY(QFile::remove(folder + QStringLiteral("weg.xml")));

    // After a restart: newest first, each once, the missing one shown as gone.
    TformMain window(inst.AppDir());
    auto *menu = window.findChild<TRecentFilesMenu *>(QStringLiteral("menuRECENTFILES"));
    QList<QAction *> files = entries(menu);
    QCOMPARE(files.size(), 3);
    QVERIFY(files.at(0)->text().startsWith(QStringLiteral("&1  c.xml")));
    // The first ampersand makes the digit the shortcut key, and the doubled one is how Qt shows a
    // single ampersand in a menu text.
    QVERIFY(files.at(1)->text().startsWith(QStringLiteral("&2  a&&b.xml")));
    QVERIFY(files.at(2)->text().contains(QStringLiteral("weg.xml")));
    QVERIFY(files.at(2)->text().endsWith(QStringLiteral("(nicht mehr vorhanden)")));
    QCOMPARE(files.at(2)->isEnabled(), false);
    QVERIFY(files.at(0)->isEnabled() && files.at(1)->isEnabled());
    // A tool tip does not treat the ampersand specially, so the path is given there without
    // doubling.
    QCOMPARE(files.at(1)->toolTip(), QDir::toNativeSeparators(folder + QStringLiteral("a&b.xml")));

    // Chosen: the file is loaded and moves to the top.
    files.at(1)->trigger();
    QCOMPARE(window.DocumentPath(), folder + QStringLiteral("a&b.xml"));
    QVERIFY(window.Lines().Count() > 0);
    QVERIFY(Control<QToolButton>(window, "speedButtonVALIDATE")->isEnabled());
    files = entries(menu);
    QVERIFY(files.at(0)->text().startsWith(QStringLiteral("&1  a&&b.xml")));

    // Emptied on request.
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("Liste leeren"))
            action->trigger();
    }
    files = entries(menu);
    QCOMPARE(files.size(), 1);
    QVERIFY(!files.first()->isEnabled());
}

void TestFormMain::boundsOffEveryScreen_data()
{
    QTest::addColumn<QByteArray>("rect");
    QTest::addColumn<QRect>("placed");
    QTest::addColumn<bool>("moved"); // the user moves the window before it closes
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The saved height is 900 - 100 = 800, cut to the screen. This also keeps the upper limit
    // given to std::clamp below from falling under the lower one.
    const int height = std::min(800, area.height());
    // The width is 5700 - 5000 = 700. QRect::right() is the last column inside, so 1 is added: on
    // a screen 1920 wide the window starts at 1919 + 1 - 700 = 1220 and ends at the edge.
    QTest::newRow("right of the screen") << QByteArray("100:5000:900:5700")
                                         << QRect(area.right() + 1 - 700,
                                                std::clamp(100, area.top(), area.bottom() + 1 - height), 700, height)
                                         << false;
    // The largest 32-bit numbers, where adding to an edge would overflow. The window must come out
    // exactly as large as the screen.
    QTest::newRow("the largest numbers") << QByteArray("0:0:2147483647:2147483647")
                                         << QRect(0, 0, area.width(), area.height()) << false;
    // The width is 420 + 20 = 440 and the height 330 - 30 = 300. Just the left edge changes, from
    // -20 to 0.
    QTest::newRow("partly left: onto the screen") << QByteArray("30:-20:330:420") << QRect(0, 30, 440, 300) << false;
    // The saved 90 x 90 is raised to the minimum of 400 x 300, while the corner stays at 10, 10.
    QTest::newRow("smaller than the minimum") << QByteArray("10:10:100:100") << QRect(10, 10, 400, 300) << false;
    QTest::newRow("moved by the user") << QByteArray("30:-20:330:420") << QRect(0, 30, 440, 300) << true;
}

void TestFormMain::boundsOffEveryScreen()
{
    QFETCH(QByteArray, rect);
    QFETCH(QRect, placed);
    QFETCH(bool, moved);
    // The expected rectangles hold for a single screen that begins at 0, 0, so this is checked
    // before they are used.
    QCOMPARE(QGuiApplication::screens().size(), 1);
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().topLeft(), QPoint(0, 0));
    TTestInstallation inst;
    inst.Build();
    const QByteArray settings = "default.rect=" + rect + ";\r\n";
    inst.WriteFile(QStringLiteral("ZIDEZEROrezavere.CONF"), settings);
    QRect shown;
    {
        TformMain window(inst.AppDir());
        QCOMPARE(window.geometry(), placed);
        // Stands for a move by the user. The window goes from 0, 30 to 5, 37, and from then on its
        // actual place has to be saved.
        if (moved)
            window.move(window.pos() + QPoint(5, 7));
        shown = window.geometry();
    }
    QFile file(inst.AppDir() + QStringLiteral("ZIDEZEROrezavere.CONF"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The file is read back with the program's own parser, so the comparison works with numbers
    // and does not depend on how they are written.
    const TBounds saved = ParseSettings(written, QByteArray()).Bounds;
    if (moved) // where the user left the window
        QCOMPARE(QRect(saved.Left, saved.Top, saved.Right - saved.Left, saved.Bottom - saved.Top), shown);
    else // moving it onto the screen changed nothing in the file
        QVERIFY2(written.startsWith(settings), written.constData());
}

// A settings "file" that exists as a name but cannot be read: the window
// comes up with its defaults after one message and writes nothing over it at
// exit; a pipe is never waited on.
void TestFormMain::unreadableSettingsFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to nowhere") << QStringLiteral("dangling");
    QTest::newRow("pipe") << QStringLiteral("pipe");
    QTest::newRow("link to a pipe") << QStringLiteral("link to pipe");
    QTest::newRow("folder") << QStringLiteral("folder");
}

void TestFormMain::unreadableSettingsFile()
{
    QFETCH(QString, kind);
    TTestInstallation inst;
    inst.Build();
    const QString conf = inst.AppDir() + QStringLiteral("ZIDEZEROrezavere.CONF");
    const QString target = inst.AppDir() + QStringLiteral("elsewhere/target");
    // The folder exists, so a write through the dangling link would succeed and create the target.
    // Its absence at the end is then proof that nothing was written.
    QVERIFY(QDir().mkpath(inst.AppDir() + QStringLiteral("elsewhere")));
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(conf).constData(), 0600), 0);
    if (kind == QLatin1String("link to pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(conf));
    if (kind == QLatin1String("dangling") || kind == QLatin1String("link to pipe"))
        QVERIFY(QFile::link(target, conf));
    TBoxes boxes;
    {
        TformMain window(inst.AppDir());
        // An unreadable file is not treated like a missing one. Without a file the window starts
        // at 50, 50 with 750 x 550; here it keeps its design bounds.
        QCOMPARE(window.geometry(), DesignBoundsOnScreen());
        QCOMPARE(window.SchemaFilePath(), inst.AppDir() + QStringLiteral("XSD/gamma.xsd"));
    }
    // Counted after the window is gone, so it covers start and end together: the failed reading is
    // reported once, and closing adds no second message.
    QCOMPARE(boxes.Texts.size(), 1);
    if (kind != QLatin1String("dangling"))
        QVERIFY2(
            boxes.Texts.first().contains(QStringLiteral("keine gewöhnliche Datei")), qPrintable(boxes.Texts.first()));
    // Nothing was written in its place or through it.
    const QFileInfo info(conf);
    // QFileInfo follows links for isFile() and isDir(), while isSymLink() looks at the name
    // itself. Together they show that the settings name is still the kind of object made above and
    // not a new file.
    if (kind == QLatin1String("folder"))
        QVERIFY(info.isDir());
    else if (kind == QLatin1String("pipe"))
        QVERIFY(!info.isFile() && !info.isSymLink() && info.exists());
    else
        QVERIFY(info.isSymLink() && !QFileInfo(target).isFile());
}

void TestFormMain::readOnlyInstallation()
{
    TTestInstallation inst;
    inst.Build();
    TUserConfig config;
    const QString own = TUserConfig::OwnFile();
    const QString beside = inst.AppDir() + QStringLiteral("ZIDEZEROrezavere.CONF");
    // The administrator's settings beside the program are every user's start.
    const QByteArray defaults("default.rect=40:30:500:700;\r\ndefault.xsd=beta.xsd;\r\n");
    // Written before the folder is made read-only, since it could not be created afterwards.
    inst.WriteFile(QStringLiteral("ZIDEZEROrezavere.CONF"), defaults);
    TReadOnlyFolder readOnly(inst.AppDir());
    TBoxes boxes;
    {
        TformMain window(inst.AppDir());
        QVERIFY(window.Ready());
        // As the program's folder cannot be written, the panel names the user's own file, although
        // the values of this first start come from the file beside the program.
        QCOMPARE(window.StatusPanelText(1), own);
        // Top 40, left 30, bottom 500 and right 700 give a width of 700 - 30 = 670 and a height of
        // 500 - 40 = 460.
        QCOMPARE(window.geometry(), QRect(30, 40, 670, 460));
        QCOMPARE(window.SchemaFilePath(), inst.AppDir() + QStringLiteral("XSD/beta.xsd"));
        window.setGeometry(-20, 30, 640, 480);
        Control<QComboBox>(window, "comboBoxXSDList")->setCurrentIndex(0);
    }
    QCOMPARE(boxes.Texts, QStringList());
    // The changes went to the user's file, with the left edge still at -20, and the
    // administrator's file is byte for byte as before.
    QCOMPARE(FileBytes(own), QByteArray("default.rect=30:-20:510:620;\r\ndefault.xsd=alpha.xsd;\r\n"));
    QCOMPARE(FileBytes(beside), defaults);

    // The next start reads the user's own file (and moves the window wholly onto the screen).
    {
        TformMain window(inst.AppDir());
        QCOMPARE(window.StatusPanelText(1), own);
        // From now on the user's file wins over the one beside the program. The left edge is moved
        // from -20 to 0 for display.
        QCOMPARE(window.geometry(), QRect(0, 30, 640, 480));
        QCOMPARE(window.SchemaFilePath(), inst.AppDir() + QStringLiteral("XSD/alpha.xsd"));
        window.setGeometry(10, 20, 700, 500);
    }
    QCOMPARE(boxes.Texts, QStringList());
    // Set by the code this time: top 20, left 10, bottom 20 + 500 = 520 and right 10 + 700 = 710.
    QCOMPARE(FileBytes(own), QByteArray("default.rect=20:10:520:710;\r\ndefault.xsd=alpha.xsd;\r\n"));
    QCOMPARE(FileBytes(beside), defaults);
}

void TestFormMain::writableInstallationKeepsItsFile()
{
    TTestInstallation inst;
    inst.Build();
    TUserConfig config;
    // A user's file from a system-wide installation does not count in a portable one.
    const QByteArray other("default.rect=1:2:600:700;\r\ndefault.xsd=beta.xsd;\r\n");
    // The folder of the user's file may not exist yet, and QFile does not create folders when it
    // opens a file for writing.
    QVERIFY(QDir().mkpath(QFileInfo(TUserConfig::OwnFile()).absolutePath()));
    QFile file(TUserConfig::OwnFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(other);
    file.close();
    {
        TformMain window(inst.AppDir());
        QCOMPARE(window.StatusPanelText(1), inst.AppDir() + QStringLiteral("ZIDEZEROrezavere.CONF"));
        // The values of a start without settings, which shows that the user's file was not read.
        // At the end it must also be unchanged.
        QCOMPARE(window.geometry(), QRect(50, 50, 750, 550));
        QCOMPARE(window.SchemaFilePath(), inst.AppDir() + QStringLiteral("XSD/gamma.xsd"));
    }
    QCOMPARE(FileBytes(inst.AppDir() + QStringLiteral("ZIDEZEROrezavere.CONF")),
        QByteArray("default.rect=50:50:600:800;\r\ndefault.xsd=gamma.xsd;\r\n"));
    QCOMPARE(FileBytes(TUserConfig::OwnFile()), other);
}

void TestFormMain::unwritableUserFolder()
{
    TTestInstallation inst;
    inst.Build();
    // The user's settings folder cannot be made: a file stands where its parent should be.
    inst.WriteFile(QStringLiteral("keinordner"), "x");
    // The settings folder is to lie below a plain file, which no process can do, so creating it
    // fails for an administrator too. OwnFile() is asked afterwards, when this setting is in
    // force.
    TUserConfig config(inst.AppDir() + QStringLiteral("keinordner"));
    const QString own = TUserConfig::OwnFile();
    TReadOnlyFolder readOnly(inst.AppDir());
    TBoxes boxes;
    {
        TformMain window(inst.AppDir());
        QVERIFY(window.Ready());
        QCOMPARE(window.StatusPanelText(1), own);
        // A user's file that is not there yet is no error at the start. The message comes when the
        // window goes and tries to write it.
        QVERIFY(boxes.Texts.isEmpty());
    }
    // One file error, and the window is gone all the same.
    QCOMPARE(boxes.Texts.size(), 1);
    QVERIFY2(boxes.Texts.first().startsWith(
                 QStringLiteral("Datei \"") + own + QStringLiteral("\" kann nicht erstellt werden.")),
        qPrintable(boxes.Texts.first()));
    QCOMPARE(boxes.Captions, QStringList { QStringLiteral("Fehler") });
    // The failure does not make the program fall back to writing beside itself.
    QVERIFY(!QFileInfo::exists(inst.AppDir() + QStringLiteral("ZIDEZEROrezavere.CONF")));
}

void TestFormMain::helpPageOpensInBrowser()
{
    TTestInstallation inst;
    inst.Build();
    const QString help = inst.AppDir() + QStringLiteral("TOOLS/ZIDEZEROrezavere.html");
    QVERIFY(QFileInfo(help).isFile());
    // The desktop's own type detection takes it for a web page, which the browser opens.
    QCOMPARE(QMimeDatabase().mimeTypeForFile(help).name(), QStringLiteral("text/html"));

    QList<QUrl> opened;
    // The handler takes the place of the desktop, so no browser opens during the test. It notes
    // each address and reports success; the previous handler is kept and put back at the end.
    const TShellHandler previous = SetShellHandler([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    {
        TformMain window(inst.AppDir());
        auto *button = Control<QToolButton>(window, "speedButtonHELP");
        QCOMPARE(button->toolTip(), QStringLiteral("Programmhilfe. (F1)"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl> { QUrl::fromLocalFile(help) });
    }
    // A desktop without a program for it: a box names the page to open by hand.
    SetShellHandler([](const QUrl &) { return false; });
    {
        TBoxes boxes;
        TformMain window(inst.AppDir());
        QTest::mouseClick(Control<QToolButton>(window, "speedButtonHELP"), Qt::LeftButton);
        QCOMPARE(boxes.Captions, QStringList { QStringLiteral("Programmhilfe") });
        // The path stands on a line of its own at the end of the message, where it is easy to
        // copy.
        QVERIFY2(boxes.Texts.first().endsWith(u'\n' + help), qPrintable(boxes.Texts.first()));
        QCOMPARE(Items(window), QStringList()); // nothing for the result list
    }
    // Counts again in place of the failing handler. The list still holds the one address from the
    // first block, so a size of 1 after the last click means that nothing was opened.
    SetShellHandler([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    // Without the page the button says so and opens nothing.
    QVERIFY(QFile::remove(help));
    {
        TformMain window(inst.AppDir());
        auto *button = Control<QToolButton>(window, "speedButtonHELP");
        QCOMPARE(
            button->toolTip(), QStringLiteral("Die Programmhilfe ist im Verzeichnis TOOLS/ nicht vorhanden. (F1)"));
        // Picture 14 takes the place of picture 13 when the page is missing.
        QCOMPARE(button->icon().pixmap(32).toImage(), window.Picture(14).toImage());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
    }
    SetShellHandler(previous);
}

void TestFormMain::exitClosesWindow()
{
    TTestInstallation inst;
    inst.Build();
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Puts a line into the result list first, so that the test also shows that pending results do
    // not hold up the closing.
    window.Report(QStringLiteral("eine Zeile"), rkPlain);
    QTest::mouseClick(Control<QToolButton>(window, "speedButtonEXIT"), Qt::LeftButton);
    // The window is a local object, so closing hides it and it can still be asked here.
    QVERIFY(!window.isVisible());
}

// Creates the application object, runs the tests and returns the result to the caller. The include
// after it brings in the code moc generates for the class, which is needed because the class with
// Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestFormMain)
#include "tst_formmain.moc"
