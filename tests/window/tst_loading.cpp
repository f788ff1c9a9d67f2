/*
 * Exercises every way a document reaches the main window: a direct load, the file dialog, drops
 * and the command line. Each test writes files into its own TTestInstallation, opens a TformMain
 * on that folder, triggers a load and then compares the editor text, the window's lines, the
 * labels, the result list and the box texts gathered in TBoxes. The dialog runner and the memory
 * probe are static on TformMain and so outlive a single window; a test that sets one has to clear
 * it again. Loads through a real drop event are awaited with QTRY macros, while direct calls are
 * checked at once.
 */
#include "errorboxes.h"
#include "filenames.h"
#include "folderlisting.h"
#include "formmain.h"
#include "installation.h"
#include "resultitems.h"
#include "xmlview.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ends without a line break, so that each test can append the kind it wants to try: LF, CR or
// CRLF.
const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// The dialog answers with `path`, or is cancelled when `path` is empty.
struct TDialogAnswer
{
    // The runner is static and applies to every window until it is cleared. The path is captured
    // by value, so the caller's string may be a temporary.
    explicit TDialogAnswer(const QString &path)
    {
        TformMain::SetDialogRunner([path](QFileDialog &dialog) {
            if (path.isEmpty())
                return int(QDialog::Rejected);
            // Accepted is returned without running the dialog, so the dialog never checks that the
            // file exists. That is how dialogPath gets a missing name through to the window.
            dialog.selectFile(path);
            return int(QDialog::Accepted);
        });
    }
    // Clears the runner instead of restoring an earlier one, so two answers must not be nested.
    // The tests give each its own block.
    ~TDialogAnswer() { TformMain::SetDialogRunner({}); }
};

// A drag from the file manager as the platform delivers it: enter, move and
// drop at one point of the window, each to the window itself, which finds the
// widget under the point. Answers whether the drop was accepted.
bool DropOnto(QWidget &window, QWidget *target, const QList<QUrl> &urls)
{
    // The events keep only a pointer to this object, so it has to outlive all of them. It is gone
    // once the function returns, so the receiver must have taken the URLs out by then, even if it
    // loads the file later.
    QMimeData data;
    data.setUrls(urls);
    // The target must be a descendant of the window, because mapTo walks up the parents. The
    // centre is used so that the point falls inside the target and not on a border shared with a
    // neighbour.
    const QPoint where = target->mapTo(&window, target->rect().center());
    // A widget has no window handle until its native window exists, so the caller has to show the
    // window first.
    QWindow *handle = window.windowHandle();
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    // As the platform does, the move carries the answer to the enter.
    QDragMoveEvent move(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // An enter that was accepted with IgnoreAction counts as refused, so the move then starts out
    // unaccepted. Otherwise a target that decides at the enter and leaves the move alone keeps its
    // answer.
    if (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction) {
        move.setDropAction(enter.dropAction());
        move.accept();
    }
    QCoreApplication::sendEvent(handle, &move);
    // A refused drag ends with a leave instead of a drop. This closes the drag for the window, so
    // that the next call starts with a fresh enter.
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(handle, &leave);
        return false;
    }
    QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &drop);
    // Tells only that the event was taken, not that a file was loaded: a dropped text file is
    // accepted here and refused afterwards by a message box.
    return drop.isAccepted();
}

// Reads the editor's own buffer, so that tests can compare what is displayed with what the window
// holds in Lines(). The result is raw bytes and keeps embedded NULs.
QByteArray ViewBytes(TXmlView *view)
{
    const int length = view->length();
    // Scintilla ends the text with a NUL and counts it in the size passed. For "<r/>" the length
    // is 4, the buffer and the request are 5, and chopping one byte leaves the 4 bytes of text.
    QByteArray bytes(length + 1, '\0');
    view->SendScintilla(QsciScintilla::SCI_GETTEXT, static_cast<unsigned long>(length + 1), bytes.data());
    bytes.chop(1);
    return bytes;
}

} // namespace

// Qt Test runs the private slots in order, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test builds its own installation and window, so none relies on what
// an earlier one loaded.
class TestLoading : public QObject
{
    Q_OBJECT

private slots:
    void shownText_data();
    void shownText();
    void dialogPath();
    void dropPath();
    void foreignName();
    void droppedEventsReachTheWindow();
    void commandLine_data();
    void commandLine();
    void dropsOnEveryPart_data();
    void dropsOnEveryPart();
    void unreadableFile();
    void specialFilesNotRead_data();
    void specialFilesNotRead();
    void tooLargeForMemory();
    void positionLineFollowsCaret();
};

// An accepted row has an empty message and reason; a rejected one has an empty view and both
// texts. The expected views also fix the normalisation: every line break becomes LF, and one break
// at the end of the file is dropped.
void TestLoading::shownText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("view"); // empty: rejected
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason"); // the start of the line under the message, in the list and in the box
    QTest::newRow("umlauts and beyond U+FFFF kept") << Declaration + "\n<r>Größe 😀 𠮷</r>\n"
                                                    << Declaration + "\n<r>Größe 😀 𠮷</r>" << QString() << QString();
    // The length is given because a NUL would end the literal early: one break, "<r>", "a", NUL,
    // "b" and "</r>" make 1 + 3 + 1 + 1 + 1 + 4 = 11 bytes.
    QTest::newRow("NUL kept") << Declaration + QByteArray("\n<r>a\0b</r>", 11)
                              << Declaration + QByteArray("\n<r>a\0b</r>", 11) << QString() << QString();
    QTest::newRow("byte-order mark and comment dropped")
        << "\xef\xbb\xbf<!-- Kopf -->\r\n" + Declaration + "\r\n<r/>\r\n"
        << Declaration + "\n<r/>" << QString() << QString();
    // The file still counts as UTF-8, but the comment before the declaration stays, unlike in the
    // row above, where everything ahead of the lower-case declaration is cut.
    QTest::newRow("declaration in capitals drops nothing")
        << QByteArray("<!--x-->\n<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>\n<r/>")
        << QByteArray("<!--x-->\n<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>\n<r/>") << QString() << QString();
    // Three CRs come in. The first becomes the LF after the declaration, the last is dropped as
    // the final break, and the one between them remains as the LF after "<r/>".
    QTest::newRow("two breaks at the end leave one empty line")
        << Declaration + "\r<r/>\r\r" << Declaration + "\n<r/>\n"
        << QString() << QString();
    QTest::newRow("Latin-1 declaration") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r/>")
                                         << QByteArray() << QStringLiteral("XML muss UTF-8 codiert sein.")
                                         << QStringLiteral("Die XML-Deklaration nennt die Codierung »ISO-8859-1«; "
                                                           "erwartet wird »utf-8«.");
    QTest::newRow("Windows-1252 umlaut") << Declaration + "\n<r>\xe4x</r>" << QByteArray()
                                         << QStringLiteral(
                                                "XML enthält Zeichen, die nicht im UTF-8 Zeichensatz enthalten sind.")
                                         << QStringLiteral("Zeile 2, Spalte 4: Byte 0xE4 ist kein gültiges UTF-8");
    // Named as what it is, not as a file without a declaration.
    QTest::newRow("UTF-16") << QByteArray("\xff\xfe<\0?\0x\0m\0l\0", 12) << QByteArray()
                            << QStringLiteral("XML muss UTF-8 codiert sein.")
                            << QStringLiteral("Die Datei ist in UTF-16LE gespeichert");
    // An empty file is a rejection, not a valid empty document. The view is empty in both cases,
    // so only the message tells them apart.
    QTest::newRow("empty file") << QByteArray() << QByteArray() << QStringLiteral("XML muss UTF-8 codiert sein.")
                                << QStringLiteral("Die Datei hat keine XML-Deklaration.");
}

void TestLoading::shownText()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, view);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(QStringLiteral("probe.xml"), file);
    TBoxes boxes;
    TformMain window(inst.AppDir());
    // Puts a line into the result list before the load, so that the checks below fail if loading
    // does not clear it.
    window.Report(QStringLiteral("alte Zeile"), rkPlain);
    const QString path = inst.AppDir() + QStringLiteral("probe.xml");
    // True is expected for the rejected rows as well: it means the file was read and dealt with,
    // not that its content was accepted. False is what unreadableFile and specialFilesNotRead
    // expect.
    QVERIFY(window.LoadDocument(path));

    auto *xml = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
    QCOMPARE(ViewBytes(xml), view);
    QCOMPARE(window.Lines().LfText(), view);
    QCOMPARE(window.StatusPanelText(0), message.isEmpty() ? QStringLiteral("UTF-8") : QStringLiteral("ANSI"));
    // The box says why itself, under the message, as the list does.
    QCOMPARE(boxes.Texts.size(), message.isEmpty() ? 0 : 1);
    // The old lines are gone; what stays is the rejection, or the note on the root element that no schema declares.
    QStringList items = Items(window);
    // An accepted document may leave the schema note in the list. Removing it lets the same checks
    // serve both kinds of row: no items if accepted, message and reason if rejected.
    items.removeIf([](const QString &item) { return item.startsWith(QStringLiteral("Kein installiertes Schema")); });
    // A rejection is followed by its reason.
    QCOMPARE(items.mid(0, 1), message.isEmpty() ? QStringList() : QStringList { message });
    // A failing QCOMPARE leaves the function, so items.at(1) below is reached only when there are
    // two items.
    QCOMPARE(items.size(), message.isEmpty() ? 0 : 2);
    if (!message.isEmpty()) {
        QVERIFY2(items.at(1).startsWith(reason), qPrintable(items.at(1)));
        QCOMPARE(boxes.Texts.first(), message + u'\n' + items.at(1));
    }
    // Accepted or not, the name is shown and the position line starts over.
    QCOMPARE(TformMain::ApplicationTitle(), QStringLiteral("probe.xml - KELB-XML-Dududozid"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("staticTextXML"))->text(), QStringLiteral(" XML: probe.xml"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("panelXMLSTATUSBAR"))->text(),
        QStringLiteral(" Z: 1 / S: 1 - ") + path);
    // Holds for rejected rows too. The dialog differs: after a rejected file dialogPath expects
    // the button to be disabled.
    QVERIFY(window.findChild<QToolButton *>(QStringLiteral("speedButtonVALIDATE"))->isEnabled());
}

// The steps share one window and build on each other: the document loaded in the second must
// survive the cancelled dialog and the missing file that follow. The last step replaces it with a
// rejected one.
void TestLoading::dialogPath()
{
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(QStringLiteral("gut.xml"), Declaration + "\n<r/>\n");
    inst.WriteFile(QStringLiteral("schlecht.xml"), "<r/>\n");
    TBoxes boxes;
    TformMain window(inst.AppDir());
    auto *load = window.findChild<QToolButton *>(QStringLiteral("speedButtonLOAD"));
    auto *validate = window.findChild<QToolButton *>(QStringLiteral("speedButtonVALIDATE"));

    {
        TDialogAnswer answer { QString() }; // cancelled with nothing shown
        QTest::mouseClick(load, Qt::LeftButton);
        QVERIFY(!validate->isEnabled());
    }
    {
        TDialogAnswer answer(inst.AppDir() + QStringLiteral("gut.xml"));
        QTest::mouseClick(load, Qt::LeftButton);
        QVERIFY(validate->isEnabled());
        // The declaration and "<r/>"; the break at the end of the file does not add a third line.
        QCOMPARE(window.Lines().Count(), 2);
    }
    {
        TDialogAnswer answer { QString() }; // cancelled with a document shown
        QTest::mouseClick(load, Qt::LeftButton);
        QVERIFY(validate->isEnabled());
    }
    {
        TDialogAnswer answer(inst.AppDir() + QStringLiteral("fehlt.xml")); // a typed name that does not exist
        QTest::mouseClick(load, Qt::LeftButton);
        QVERIFY(validate->isEnabled());
        QCOMPARE(window.Lines().Count(), 2);
        QCOMPARE(window.DocumentPath(), inst.AppDir() + QStringLiteral("gut.xml"));
    }
    {
        TDialogAnswer answer(inst.AppDir() + QStringLiteral("schlecht.xml")); // rejected: nothing to check
        QTest::mouseClick(load, Qt::LeftButton);
        QVERIFY(!validate->isEnabled());
        QCOMPARE(window.Lines().Count(), 0);
        // Compares the whole list, which also proves that neither the cancelled dialogs nor the
        // missing file raised a box.
        QCOMPARE(boxes.Texts,
            QStringList { QStringLiteral("XML muss UTF-8 codiert sein.\nDie Datei hat keine XML-Deklaration.") });
    }
}

// Calls the drop handler directly, without drag events, so every result can be checked right after
// the call.
void TestLoading::dropPath()
{
    TTestInstallation inst;
    inst.Build();
    // The extensions are in mixed case on purpose: the name test must ignore case, or these files
    // would be turned away as not being XML.
    inst.WriteFile(QStringLiteral("schlecht.XML"), "<r/>\n");
    inst.WriteFile(QStringLiteral("gut.Xml"), Declaration + "\n<r/>\n");
    inst.WriteFile(QStringLiteral("notiz.txt"), Declaration + "\n<r/>\n");
    QVERIFY(QDir().mkpath(inst.AppDir() + QStringLiteral("ordner.xml")));
    TBoxes boxes;
    TformMain window(inst.AppDir());
    auto *validate = window.findChild<QToolButton *>(QStringLiteral("speedButtonVALIDATE"));
    const auto url = [&](const char *name) { return QUrl::fromLocalFile(inst.AppDir() + QString::fromUtf8(name)); };

    // A rejected file leaves the button enabled with an empty view: the drop does not look again.
    window.HandleDroppedFiles({ url("schlecht.XML") });
    QVERIFY(validate->isEnabled());
    QCOMPARE(window.Lines().Count(), 0);
    // Taking the text out of the list keeps it empty between steps, so the isEmpty checks further
    // down show that nothing else was reported.
    QCOMPARE(
        boxes.Texts.takeLast(), QStringLiteral("XML muss UTF-8 codiert sein.\nDie Datei hat keine XML-Deklaration."));

    // One of the two files is not XML, yet the message about the number of files is expected: the
    // count is judged before the extension.
    window.HandleDroppedFiles({ url("gut.Xml"), url("notiz.txt") });
    QCOMPARE(boxes.Texts.takeLast(),
        QStringLiteral("Es kann nur eine Datei verarbeitet werden. Bitte wiederholen Sie die Drag-and-Drop-Aktion."));
    QCOMPARE(window.Lines().Count(), 0);

    window.HandleDroppedFiles({ url("notiz.txt") });
    QCOMPARE(boxes.Texts.takeLast(),
        QStringLiteral(
            "Es können nur XML-Dateien verarbeitet werden. Bitte wiederholen Sie die Drag-and-Drop-Aktion."));

    window.HandleDroppedFiles({ url("ordner.xml") }); // passes the name test, but is no file
    window.HandleDroppedFiles({ QUrl(QStringLiteral("https://example.org/probe.xml")) }); // no local file
    QVERIFY(boxes.Texts.isEmpty());

    window.HandleDroppedFiles({ url("gut.Xml") });
    QCOMPARE(window.Lines().Count(), 2);
    QCOMPARE(window.StatusPanelText(0), QStringLiteral("UTF-8"));
    QVERIFY(boxes.Texts.isEmpty());
}

// A file whose name is no UTF-8 (Latin-1 from an old system) opens as
// dropped, as named on the command line and as picked in the file dialog,
// which gives such a name back with U+FFFD.
void TestLoading::foreignName()
{
    TTestInstallation inst;
    inst.Build();
    // 0xC4 opens a two-byte sequence in UTF-8, and "r" cannot continue it, so the name cannot be
    // decoded.
    const QByteArray bytes = QFile::encodeName(inst.AppDir()) + "\xc4rger.xml";
    {
        // Created with POSIX calls because the name must reach the disk as exactly these bytes.
        // O_EXCL makes the test fail instead of overwriting a file that is already there.
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        const QByteArray content = Declaration + "\n<r>\n</r>\n";
        QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
        ::close(fd);
    }
    // Runs on a failed check as well. It is declared after the installation and therefore
    // destroyed before it, while the folder still exists.
    const auto removeFile = qScopeGuard([&] { ::unlink(bytes.constData()); });
    const QString path = FileNameFromBytes(bytes);
    TBoxes boxes;
    TformMain window(inst.AppDir());
    auto *name = window.findChild<QLabel *>(QStringLiteral("staticTextXML"));
    QVERIFY(name);

    // Dropped: the file manager's address escapes the byte.
    window.HandleDroppedFiles({ QUrl::fromEncoded(QByteArray("file://") + bytes.toPercentEncoding("/")) });
    QCOMPARE(window.Lines().Count(), 3);
    // The undecodable byte is shown as the four characters \xC4, so the label and the title stay
    // readable.
    QCOMPARE(name->text(), QStringLiteral(" XML: \\xC4rger.xml"));
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("\\xC4rger.xml")));

    window.HandleDroppedFiles({ QUrl::fromLocalFile(inst.AppDir() + QStringLiteral("nichts.xml")) });
    window.HandleCommandLine({ path });
    QCOMPARE(window.Lines().Count(), 3);
    QVERIFY(boxes.Texts.isEmpty());

    // The dialog's spelling is looked up in the folder.
    const QString lossy = inst.AppDir() + QChar(QChar::ReplacementCharacter) + QStringLiteral("rger.xml");
    QCOMPARE(ResolveLossyPath(lossy), path);
    // A name without U+FFFD comes back unchanged, and so does one with U+FFFD that fits no entry
    // of the folder.
    QCOMPARE(ResolveLossyPath(inst.AppDir() + QStringLiteral("TOOLS")), inst.AppDir() + QStringLiteral("TOOLS"));
    QCOMPARE(ResolveLossyPath(inst.AppDir() + QChar(QChar::ReplacementCharacter)),
        inst.AppDir() + QChar(QChar::ReplacementCharacter));
}

// Sends the events to the window widget itself, whereas DropOnto goes through the native window
// and lets it find the widget.
void TestLoading::droppedEventsReachTheWindow()
{
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(QStringLiteral("probe.xml"), Declaration + "\n<r/>\n");
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.acceptDrops());

    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(inst.AppDir() + QStringLiteral("probe.xml")) });
    const QPointF where(200, 200);
    QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    // Waits with the event loop running, because the load need not be finished when the drop event
    // returns.
    QTRY_COMPARE(window.Lines().Count(), 2);
    QCOMPARE(window.DocumentPath(), inst.AppDir() + QStringLiteral("probe.xml"));
}

void TestLoading::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments"); // "@" stands for the installation folder
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("document"); // in the installation folder; empty: nothing shown
    const QString tooMany
        = QStringLiteral("Es kann nur eine Datei verarbeitet werden. Bitte wiederholen Sie die Drag-and-Drop-Aktion.");
    const QString notXml = QStringLiteral(
        "Es können nur XML-Dateien verarbeitet werden. Bitte wiederholen Sie die Drag-and-Drop-Aktion.");
    QTest::newRow("no argument") << QStringList() << QStringList() << QString();
    QTest::newRow("relative name") << QStringList { "gut.xml" } << QStringList() << "gut.xml";
    QTest::newRow("absolute path") << QStringList { "@gut.xml" } << QStringList() << "gut.xml";
    // Read as a URL, the "#" would start a fragment and cut the name short, so the argument has to
    // be taken as a plain file name.
    QTest::newRow("name with blanks and #")
        << QStringList { "Probe #2 Müller.XML" } << QStringList() << "Probe #2 Müller.XML";
    QTest::newRow("missing file") << QStringList { "fehlt.xml" } << QStringList() << QString();
    QTest::newRow("folder") << QStringList { "ordner.xml" } << QStringList() << QString();
    // The name is tested before the kind of entry: this folder gets the message about XML files,
    // while "ordner.xml" passes the name test and is then ignored silently.
    QTest::newRow("folder without extension") << QStringList { "@XSD" } << QStringList { notXml } << QString();
    QTest::newRow("wrong extension") << QStringList { "notiz.txt" } << QStringList { notXml } << QString();
    // Both arguments name the same file, but they are counted, not compared.
    QTest::newRow("two files") << QStringList { "gut.xml", "@gut.xml" } << QStringList { tooMany } << QString();
    QTest::newRow("not utf-8") << QStringList { "schlecht.xml" }
                               << QStringList { QStringLiteral(
                                      "XML muss UTF-8 codiert sein.\nDie Datei hat keine XML-Deklaration.") }
                               << "schlecht.xml";
}

void TestLoading::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, boxes);
    QFETCH(QString, document);
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(QStringLiteral("gut.xml"), Declaration + "\n<r/>\n");
    inst.WriteFile(QStringLiteral("Probe #2 Müller.XML"), Declaration + "\n<r/>\n");
    inst.WriteFile(QStringLiteral("schlecht.xml"), "<r/>\n");
    inst.WriteFile(QStringLiteral("notiz.txt"), Declaration + "\n<r/>\n");
    QVERIFY(QDir().mkpath(inst.AppDir() + QStringLiteral("ordner.xml")));
    // Relative names are taken from the folder the program was started in.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(inst.AppDir()));
    // The current folder belongs to the whole process, so it is restored even when a check fails,
    // and before the installation it points to is destroyed.
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    // The rows are built before the installation exists, so its path can only be filled in here.
    // AppDir() ends with a slash, so "@gut.xml" becomes the folder followed by "gut.xml".
    for (QString &argument : arguments)
        argument.replace(QLatin1Char('@'), inst.AppDir());

    // Records the boxes that really appear; "boxes" is the column with the expected ones.
    TBoxes shown;
    TformMain window(inst.AppDir());
    window.HandleCommandLine(arguments);
    QCOMPARE(shown.Texts, boxes);
    // The path is absolute even if the argument was relative, and a rejected document is still
    // named by it.
    QCOMPARE(window.DocumentPath(), document.isEmpty() ? QString() : inst.AppDir() + document);
    QCOMPARE(window.Lines().Count(), document == u"gut.xml" || document.startsWith(u"Probe") ? 2 : 0);
}

void TestLoading::dropsOnEveryPart_data()
{
    QTest::addColumn<QString>("target");
    for (const char *name : { "synEditXML", "staticTextXML", "panelXMLSTATUSBAR", "panelCtrl", "listBoxVALRESULT",
             "comboBoxXSDList", "statusBar" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The two refused drops come first, so that the line count of 0 proves they loaded nothing. The
// last one repeats a refusal with a document on show, which must then stay.
void TestLoading::dropsOnEveryPart()
{
    QFETCH(QString, target);
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(QStringLiteral("probe.xml"), Declaration + "\n<r/>\n");
    inst.WriteFile(QStringLiteral("notiz.txt"), Declaration + "\n<r/>\n");
    TBoxes boxes;
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *widget = window.findChild<QWidget *>(target);
    QVERIFY(widget);
    const auto url = [&](const char *name) { return QUrl::fromLocalFile(inst.AppDir() + QString::fromUtf8(name)); };

    // Every drop ends where a drop on the window ends: loaded, or refused with the message.
    QVERIFY(DropOnto(window, widget, { url("notiz.txt") }));
    QTRY_COMPARE(boxes.Texts.size(), 1);
    QCOMPARE(boxes.Texts.takeLast(),
        QStringLiteral(
            "Es können nur XML-Dateien verarbeitet werden. Bitte wiederholen Sie die Drag-and-Drop-Aktion."));
    QVERIFY(DropOnto(window, widget, { url("probe.xml"), url("notiz.txt") }));
    QTRY_COMPARE(boxes.Texts.size(), 1);
    QCOMPARE(boxes.Texts.takeLast(),
        QStringLiteral("Es kann nur eine Datei verarbeitet werden. Bitte wiederholen Sie die Drag-and-Drop-Aktion."));
    QCOMPARE(window.Lines().Count(), 0);
    QVERIFY(DropOnto(window, widget, { url("probe.xml") }));
    QTRY_COMPARE(window.Lines().Count(), 2);
    QCOMPARE(window.DocumentPath(), inst.AppDir() + QStringLiteral("probe.xml"));
    QVERIFY(boxes.Texts.isEmpty());
    // A view that shows a document refuses nothing on its own either.
    QVERIFY(DropOnto(window, widget, { url("notiz.txt") }));
    QTRY_COMPARE(boxes.Texts.size(), 1);
    QCOMPARE(window.Lines().Count(), 2);
}

void TestLoading::unreadableFile()
{
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(QStringLiteral("gut.xml"), Declaration + "\n<r/>\n");
    TBoxes boxes;
    TformMain window(inst.AppDir());
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("gut.xml")));
    window.Report(QStringLiteral("Zeile"), rkPlain);

    // This file opens but cannot be read, whoever runs the test.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    // Reading starts at offset 0, an address the process has not mapped, so the read fails with
    // EIO although the open succeeded. This ties the test to Linux.
    QVERIFY(!window.LoadDocument(unreadable));
    QCOMPARE(boxes.Texts.size(), 1);
    QCOMPARE(boxes.Texts.first(),
        QStringLiteral("Datei /proc/self/mem kann nicht geöffnet werden. Systemfehler: Input/output error"));
    // The list is already empty; view, encoding and title stay as they were.
    QCOMPARE(window.findChild<QListView *>(QStringLiteral("listBoxVALRESULT"))->model()->rowCount(), 0);
    QCOMPARE(window.Lines().Count(), 2);
    QCOMPARE(window.DocumentPath(), inst.AppDir() + QStringLiteral("gut.xml"));
    QCOMPARE(window.StatusPanelText(0), QStringLiteral("UTF-8"));

    // A directory is no file: nothing happens at all.
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("TOOLS")));
    QCOMPARE(boxes.Texts.size(), 1);
}

void TestLoading::specialFilesNotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << QStringLiteral("fifo");
    QTest::newRow("link to an endless device") << QStringLiteral("zero");
    QTest::newRow("link to an empty device") << QStringLiteral("null");
}

// Neither waits for a writer nor reads without end: refused before a byte is read,
// through every way a file comes in.
void TestLoading::specialFilesNotRead()
{
    QFETCH(QString, kind);
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(QStringLiteral("gut.xml"), Declaration + "\n<r/>\n");
    const QString special = inst.AppDir() + QStringLiteral("Befund.xml");
    // Opening a pipe for reading blocks until a writer comes, /dev/zero never ends, and /dev/null
    // would pass for an empty file. The entry is named .xml so that it gets past the name test,
    // and the links require the check to look at their target.
    if (kind == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(special).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(
            kind == QStringLiteral("zero") ? QStringLiteral("/dev/zero") : QStringLiteral("/dev/null"), special));

    TBoxes boxes;
    TformMain window(inst.AppDir());
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("gut.xml")));
    const QByteArray shown = window.Lines().LfText();

    const QString expected = QStringLiteral("Datei %1 kann nicht geöffnet werden. Dies ist keine gewöhnliche Datei.")
                                 .arg(QDir::toNativeSeparators(special));
    QVERIFY(!window.LoadDocument(special));
    QCOMPARE(boxes.Texts, QStringList { expected });
    QCOMPARE(window.Lines().LfText(), shown);

    window.HandleDroppedFiles({ QUrl::fromLocalFile(special) });
    // The refusal is added a second time, so a special file is reported when dropped, unlike a
    // folder, which dropPath expects to be ignored.
    QCOMPARE(boxes.Texts, (QStringList { expected, expected }));
    QCOMPARE(window.Lines().LfText(), shown);
}

void TestLoading::tooLargeForMemory()
{
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(QStringLiteral("gut.xml"), Declaration + "\n<r/>\n");
    // A file of 1 GiB that takes no room on the disk: it is never read.
    QFile huge(inst.AppDir() + QStringLiteral("gross.xml"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    // Extending the file leaves a hole instead of written data. The cast makes the shift 64 bits
    // wide.
    QVERIFY(huge.resize(qint64(1) << 30));
    huge.close();
    TBoxes boxes;
    TformMain window(inst.AppDir());
    QVERIFY(window.LoadDocument(inst.AppDir() + QStringLiteral("gut.xml")));
    window.Report(QStringLiteral("Zeile"), rkPlain);

    // Claims 2 GiB free for a file of 1 GiB, and the load is still refused: room for twice the
    // file's size is not enough.
    TformMain::SetMemoryProbe([] { return qint64(2) << 30; });
    const bool loaded = window.LoadDocument(huge.fileName());
    // Cleared before the result is checked, because a failing QVERIFY leaves the function at once
    // and the static probe would then stay set for later tests.
    TformMain::SetMemoryProbe({});
    QVERIFY(!loaded);
    QCOMPARE(boxes.Texts,
        QStringList { QStringLiteral("Datei %1 kann nicht geöffnet werden. Nicht genügend Arbeitsspeicher.")
                          .arg(QDir::toNativeSeparators(huge.fileName())) });
    // Nothing of it is shown: the document before stays, the list is empty as at every load.
    QCOMPARE(window.findChild<QListView *>(QStringLiteral("listBoxVALRESULT"))->model()->rowCount(), 0);
    QCOMPARE(window.Lines().Count(), 2);
    QCOMPARE(ViewBytes(window.findChild<TXmlView *>(QStringLiteral("synEditXML"))), Declaration + "\n<r/>");
    QCOMPARE(window.DocumentPath(), inst.AppDir() + QStringLiteral("gut.xml"));

    // A small file is read however little memory is said to be left.
    TformMain::SetMemoryProbe([] { return qint64(0); });
    const bool small = window.LoadDocument(inst.AppDir() + QStringLiteral("gut.xml"));
    TformMain::SetMemoryProbe({});
    QVERIFY(small);
    QCOMPARE(boxes.Texts.size(), 1);
}

void TestLoading::positionLineFollowsCaret()
{
    TTestInstallation inst;
    inst.Build();
    inst.WriteFile(QStringLiteral("p.xml"), Declaration + "\n<r>\n\t<a>ä😀</a>\n</r>\n");
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString path = inst.AppDir() + QStringLiteral("p.xml");
    QVERIFY(window.LoadDocument(path));
    auto *view = window.findChild<TXmlView *>(QStringLiteral("synEditXML"));
    auto *status = window.findChild<QLabel *>(QStringLiteral("panelXMLSTATUSBAR"));
    const auto shown
        = [&](int line, int column) { return QStringLiteral(" Z: %1 / S: %2 - %3").arg(line).arg(column).arg(path); };

    view->setFocus();
    // Focus arrives through the event loop, so it is awaited before keys are sent.
    QTRY_VERIFY(view->hasFocus());
    // A key press shows the position before the key acts, its release the position after it.
    QTest::keyPress(view, Qt::Key_Down);
    QCOMPARE(status->text(), shown(1, 1));
    QTest::keyRelease(view, Qt::Key_Down);
    QCOMPARE(status->text(), shown(2, 1));
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_End); // a tab and a character beyond U+FFFF count one each
    QCOMPARE(status->text(), shown(3, 11));

    // A click shows where the caret went; scrolling alone changes nothing.
    view->SetCaret(1, 1);
    QCOMPARE(status->text(), shown(3, 11));
    const QPoint onLine2(
        view->viewport()->width() - 20, view->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL) * 3 / 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onLine2);
    QCOMPARE(view->CaretLine(), 2);
    // The column comes from the view because it depends on the font and the width of the window.
    QCOMPARE(status->text(), shown(2, view->CaretColumn()));
    QVERIFY(view->CaretColumn() > 4); // the click lands in the virtual space behind the line's end
}

// Supplies main() with the QApplication that widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestLoading)
#include "tst_loading.moc"
