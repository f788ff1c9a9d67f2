#include "desktopshell.h"
#include "errorboxes.h"
#include "formmain.h"
#include "installation.h"
#include "resultitems.h"
#include "resultpanel.h"
#include "xmlview.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

namespace {

const QByteArray Document
    = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n<a>eins</a>\n<a>zwei</a>\n<a>drei</a>\n</r>\n";

// A validator with two findings, the first going on over a second line.
const QByteArray TwoFindings
    = "#!/bin/sh\n"
      "printf 'f.XMLRES:2.3: erster\\nohne Position\\nf.XMLRES:4.2: zweiter\\n' | sed \"s|^f\\\\.XMLRES:|$5:|\" >&2\n"
      "echo \"$5 - invalid\"\nexit 1\n";

// A finding of a known form in a document whose namespace has a prefix:
// its German explanation follows it in the list.
const QByteArray LongNamespace = "urn:example:lab:schema:xsd:CommonAggregateComponents-2";
const QByteArray PrefixedDocument = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<cac:r xmlns:cac=\"" + LongNamespace
    + "\">\n<cac:a>eins</cac:a>\n<cac:Telefax>0</cac:Telefax>\n</cac:r>\n";
const QByteArray NotExpected = "#!/bin/sh\n"
                               "sed \"s|^f\\\\.XMLRES:|$5:|\" \"$(dirname \"$0\")/out\" >&2\n"
                               "echo \"$5 - invalid\"\nexit 1\n";
const QByteArray NotExpectedOut = "f.XMLRES:4.14: Element '{" + LongNamespace
    + "}Telefax': This element is not expected. "
      "Expected is ( {"
    + LongNamespace + "}Email ).\n";

struct TKeyWindow
{
    TTestInstallation Inst;
    std::unique_ptr<TformMain> Window;

    explicit TKeyWindow(const QByteArray &validator = QByteArray())
    {
        Inst.Build(true, true, validator.isEmpty());
        if (!validator.isEmpty()) {
            Inst.WriteValidator(validator);
        }
        Inst.WriteFile(QStringLiteral("p.xml"), Document);
        Window = std::make_unique<TformMain>(Inst.AppDir());
        Window->show();
        Window->activateWindow();
    }
    QListView *List() const { return Window->findChild<QListView *>(QStringLiteral("listBoxVALRESULT")); }
    TXmlView *View() const { return Window->findChild<TXmlView *>(QStringLiteral("synEditXML")); }
    int Row() const { return List()->currentIndex().isValid() ? List()->currentIndex().row() : -1; }
};

} // namespace

// Every button can be worked from the keyboard, and findings one after the other.
class TestKeys : public QObject
{
    Q_OBJECT

    QTemporaryDir FTemp;

private slots:
    void initTestCase();
    void hintsNameTheKeys();
    void keysDoWhatButtonsDo();
    void nextAndPreviousFinding();
    void noFindingsNoMove();
    void nothingLoadedNothingChecked();
    void copySelectedLine();
    void copyFindingWithExplanation();
    void findingInFull();
    void menuOfTheList();
    void clickKeepsTheKeysInTheList();
};

void TestKeys::initTestCase()
{
    QVERIFY(FTemp.isValid());
    qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
}

void TestKeys::hintsNameTheKeys()
{
    TKeyWindow w;
    const QList<QPair<const char *, QString>> expected {
        { "speedButtonLOAD", QStringLiteral("XML-Datei laden. (Strg+O)") },
        { "speedButtonVALIDATE", QStringLiteral("XML-Datei validieren. (F5)") },
        { "speedButtonCOPYTOCLIPBOARD", QStringLiteral("Ergebnisse in Zwischenablage kopieren. (Strg+Umschalt+C)") },
        { "speedButtonHELP", QStringLiteral("Programmhilfe. (F1)") },
        { "speedButtonINFO", QStringLiteral("Programminformationen. (Strg+I)") },
        { "speedButtonEXIT", QStringLiteral("Dududozid beenden. (Strg+Q)") },
    };
    for (const auto &[name, hint] : expected) {
        auto *button = w.Window->findChild<QToolButton *>(QString::fromLatin1(name));
        QCOMPARE(button->toolTip(), hint);
        QCOMPARE(button->accessibleName(), hint);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus); // flat, out of the Tab order as designed
    }
}

void TestKeys::keysDoWhatButtonsDo()
{
    TKeyWindow w;
    QVERIFY(QTest::qWaitForWindowActive(w.Window.get()));
    TBoxes boxes;
    QWidget *target = w.View();

    // F5 without a document: its button is disabled, so nothing happens.
    QTest::keyClick(target, Qt::Key_F5);
    QVERIFY(Items(*w.Window).isEmpty());

    int dialogs = 0;
    TformMain::SetDialogRunner([&](QFileDialog &dialog) {
        ++dialogs;
        dialog.selectFile(w.Inst.AppDir() + QStringLiteral("p.xml"));
        return int(QDialog::Accepted);
    });
    QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
    TformMain::SetDialogRunner({});
    QCOMPARE(dialogs, 1);
    QCOMPARE(w.Window->DocumentPath(), w.Inst.AppDir() + QStringLiteral("p.xml"));

    QTest::keyClick(target, Qt::Key_F5);
    QVERIFY(Items(*w.Window).value(0).startsWith(QStringLiteral("Validiere gegen XSD: ")));

    QGuiApplication::clipboard()->clear();
    QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(
        QGuiApplication::clipboard()->text(), Items(*w.Window).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    QList<QUrl> opened;
    const TShellHandler previous = SetShellHandler([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    QTest::keyClick(target, Qt::Key_F1);
    SetShellHandler(previous);
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first().toLocalFile().startsWith(w.Inst.AppDir() + QStringLiteral("TOOLS/")));

    QString shownDialog;
    QTimer::singleShot(0, this, [&shownDialog] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            shownDialog = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    QTest::keyClick(target, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(shownDialog, QStringLiteral("TformInfo"));

    w.Window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.Window.get()));
    QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!w.Window->isVisible());
    QVERIFY(boxes.Texts.isEmpty());
}

void TestKeys::nextAndPreviousFinding()
{
    TKeyWindow w(TwoFindings);
    QVERIFY(QTest::qWaitForWindowActive(w.Window.get()));
    QVERIFY(w.Window->LoadDocument(w.Inst.AppDir() + QStringLiteral("p.xml")));
    w.Window->ValidateDocument();
    QCOMPARE(Items(*w.Window).value(1), QStringLiteral("Die Validierung von p.xml ergab 2 Fehler."));
    QCOMPARE(Items(*w.Window).value(2), QStringLiteral("0002-0003: erster ohne Position"));
    QCOMPARE(Items(*w.Window).value(3), QStringLiteral("0004-0002: zweiter"));

    // From anywhere in the window: the view has the focus after each step.
    struct TStep
    {
        Qt::KeyboardModifiers modifiers;
        int row;
        int line;
        int column;
        QString message; // what the status bar says
    };
    const QString roundForward = QStringLiteral("Ende der Liste erreicht, weiter beim ersten Fehler.");
    const QString roundBack = QStringLiteral("Anfang der Liste erreicht, weiter beim letzten Fehler.");
    const TStep steps[] = {
        { Qt::NoModifier, 2, 2, 3, QString() }, // from nothing selected: the first finding, past the lines before it
        { Qt::NoModifier, 3, 4, 2, QString() },
        { Qt::NoModifier, 2, 2, 3, roundForward }, // past the last one: round to the first
        { Qt::NoModifier, 3, 4, 2, QString() }, // a plain step again says nothing
        { Qt::ShiftModifier, 2, 2, 3, QString() },
        { Qt::ShiftModifier, 3, 4, 2, roundBack }, // before the first one: round to the last
    };
    for (const TStep &step : steps) {
        w.View()->SetCaret(1, 1);
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : w.Window.get();
        QTest::keyClick(focus, Qt::Key_F8, step.modifiers);
        QCOMPARE(w.Row(), step.row);
        QCOMPARE(w.View()->CaretLine(), step.line);
        QCOMPARE(w.View()->CaretColumn(), step.column);
        QCOMPARE(w.Window->statusBar()->currentMessage(), step.message);
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.View()));

    // From the list as well, and with nothing selected Umschalt+F8 takes the last one.
    w.List()->setCurrentIndex(QModelIndex());
    w.List()->setFocus();
    QTest::keyClick(w.List(), Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(w.Row(), 3);
}

void TestKeys::noFindingsNoMove()
{
    TKeyWindow w("#!/bin/sh\necho \"$5 - valid\"\n");
    QVERIFY(QTest::qWaitForWindowActive(w.Window.get()));
    QVERIFY(w.Window->LoadDocument(w.Inst.AppDir() + QStringLiteral("p.xml")));
    w.Window->ValidateDocument();
    QCOMPARE(Items(*w.Window).value(1), QStringLiteral("Die XML-Datei ist technisch konform zum XML-Schema."));
    w.View()->SetCaret(3, 4);
    for (Qt::KeyboardModifiers modifiers : { Qt::NoModifier, Qt::ShiftModifier }) {
        w.Window->statusBar()->clearMessage();
        QTest::keyClick(w.View(), Qt::Key_F8, modifiers);
        QCOMPARE(w.Row(), -1);
        QCOMPARE(w.View()->CaretLine(), 3);
        QCOMPARE(w.View()->CaretColumn(), 4);
        QCOMPARE(w.Window->statusBar()->currentMessage(), QStringLiteral("Keine Fehler"));
    }
}

// F5 with no accepted document in the view, at start or after a rejected
// file, says so and never runs the validator.
void TestKeys::nothingLoadedNothingChecked()
{
    TTestInstallation inst;
    inst.Build(true, true, false);
    const QByteArray runs = QFile::encodeName(inst.AppDir() + QStringLiteral("runs"));
    inst.WriteValidator("#!/bin/sh\necho run >> '" + runs + "'\necho \"$5 - valid\"\n");
    inst.WriteFile(QStringLiteral("latin1.xml"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>\xe4</r>\n");
    TBoxes boxes;
    TformMain window(inst.AppDir());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    window.ValidateDocument();
    window.LoadDocument(inst.AppDir() + QStringLiteral("latin1.xml"));
    const QStringList rejected = Items(window);
    QVERIFY(rejected.contains(QStringLiteral("XML muss UTF-8 codiert sein.")));
    QVERIFY(window.findChild<QToolButton *>(QStringLiteral("speedButtonVALIDATE"))->isEnabled());
    QTest::keyClick(&window, Qt::Key_F5);
    // The boxes: nothing at start, the rejection, nothing after it.
    QCOMPARE(boxes.Texts.size(), 3);
    QCOMPARE(boxes.Texts.first(), QStringLiteral("Keine XML-Datei geladen."));
    QCOMPARE(boxes.Texts.last(), QStringLiteral("Keine XML-Datei geladen."));
    QCOMPARE(Items(window), rejected + QStringList { QStringLiteral("Keine XML-Datei geladen.") });
    QVERIFY(!QFileInfo::exists(QFile::decodeName(runs)));
}

void TestKeys::copySelectedLine()
{
    TKeyWindow w(TwoFindings);
    QVERIFY(QTest::qWaitForWindowActive(w.Window.get()));
    QVERIFY(w.Window->LoadDocument(w.Inst.AppDir() + QStringLiteral("p.xml")));
    w.Window->ValidateDocument();
    w.List()->setCurrentIndex(w.List()->model()->index(3, 0));
    w.List()->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(w.List(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0004-0002: zweiter\r\n"));
    QCOMPARE(w.Row(), 3); // copying moves nothing
}

namespace {

// The window with the one finding of NotExpected reported: the note, the
// summary, the finding line and its explanation.
bool CheckPrefixedDocument(TKeyWindow &w)
{
    w.Inst.WriteFile(QStringLiteral("TOOLS/out"), NotExpectedOut);
    w.Inst.WriteFile(QStringLiteral("n.xml"), PrefixedDocument);
    if (!w.Window->LoadDocument(w.Inst.AppDir() + "n.xml"))
        return false;
    w.Window->ValidateDocument();
    return w.Window->ResultList().Count() >= 4 && w.Window->ResultList().IsExplanation(3);
}

} // namespace

// Strg+C on a finding, or on its explanation, copies both lines as copying
// all of them writes them.
void TestKeys::copyFindingWithExplanation()
{
    TKeyWindow w(NotExpected);
    QVERIFY(QTest::qWaitForWindowActive(w.Window.get()));
    QVERIFY2(CheckPrefixedDocument(w), qPrintable(Lines(*w.Window).join(u'\n')));
    const QStringList lines = Lines(*w.Window);
    QVERIFY(lines.at(2).startsWith(QStringLiteral("0004-0014: Element '{urn:example:")));
    QVERIFY(!lines.at(3).trimmed().isEmpty());
    const QString expected = lines.at(2) + QStringLiteral("\r\n") + lines.at(3) + QStringLiteral("\r\n");
    for (int row : { 2, 3 }) {
        w.List()->setCurrentIndex(w.List()->model()->index(row, 0));
        w.List()->setFocus();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(w.List(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    }
    // Any other line alone.
    w.List()->setCurrentIndex(w.List()->model()->index(1, 0));
    QTest::keyClick(w.List(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), lines.at(1) + QStringLiteral("\r\n"));
}

// The selected finding in full beside the list: the explanation, the
// element's path, the expected names and the validator's words, long
// namespaces written with the document's prefix and named in the tool tip.
void TestKeys::findingInFull()
{
    TKeyWindow w(NotExpected);
    QVERIFY(QTest::qWaitForWindowActive(w.Window.get()));
    QVERIFY2(CheckPrefixedDocument(w), qPrintable(Lines(*w.Window).join(u'\n')));
    auto *detail = w.Window->findChild<QPlainTextEdit *>(QStringLiteral("findingDetail"));
    QVERIFY(detail);
    w.List()->setCurrentIndex(w.List()->model()->index(3, 0));
    const QString text = detail->toPlainText();
    QString explanation = w.Window->ResultList().Line(3).trimmed();
    QVERIFY2(text.startsWith(explanation.replace(QStringLiteral("{") + LongNamespace + "}", QStringLiteral("cac:"))),
        qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Stelle: Zeile 4, Spalte 14, Element /r/Telefax")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Erwartet: cac:Email")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Meldung des Prüfprogramms: Element 'cac:Telefax': This element is not "
                                          "expected. Expected is ( cac:Email ).")),
        qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("{urn:")));
    QCOMPARE(detail->toolTip(),
        QStringLiteral("cac:Email = {%1}Email\ncac:Telefax = {%1}Telefax").arg(QLatin1String(LongNamespace)));
    // Another line is shown whole; with nothing selected, nothing.
    w.List()->setCurrentIndex(w.List()->model()->index(1, 0));
    QCOMPARE(detail->toPlainText(), w.Window->ResultList().Line(1));
    w.Window->LoadDocument(w.Inst.AppDir() + "n.xml");
    QCOMPARE(detail->toPlainText(), QString());
    // Another document of the same size: the place is read in it, not in the one before.
    QByteArray other = PrefixedDocument;
    other.replace("Telefax", "Telefay");
    w.Inst.WriteFile(QStringLiteral("n.xml"), other);
    QVERIFY(w.Window->LoadDocument(w.Inst.AppDir() + "n.xml"));
    w.Window->ValidateDocument();
    w.List()->setCurrentIndex(w.List()->model()->index(3, 0));
    QVERIFY2(detail->toPlainText().contains(QStringLiteral("Stelle: Zeile 4, Spalte 14, Element /r/Telefay")),
        qPrintable(detail->toPlainText()));
}

// The list's menu: copy the finding, copy everything, go to the place.
void TestKeys::menuOfTheList()
{
    TKeyWindow w(NotExpected);
    QVERIFY(QTest::qWaitForWindowActive(w.Window.get()));
    QVERIFY2(CheckPrefixedDocument(w), qPrintable(Lines(*w.Window).join(u'\n')));
    auto *panel = w.Window->findChild<TResultPanel *>();
    QVERIFY(panel);
    w.List()->setCurrentIndex(w.List()->model()->index(2, 0));
    std::unique_ptr<QMenu> menu(panel->CreateMenu(2));
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0)->text().section(u'\t', 0, 0), QStringLiteral("Meldung kopieren"));
    QCOMPARE(actions.at(1)->text().section(u'\t', 0, 0), QStringLiteral("Alle Ergebnisse kopieren"));
    QCOMPARE(actions.at(2)->text().section(u'\t', 0, 0), QStringLiteral("Zur Stelle springen"));
    const QStringList lines = Lines(*w.Window);
    actions.at(0)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), lines.at(2) + "\r\n" + lines.at(3) + "\r\n");
    actions.at(1)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    w.View()->SetCaret(1, 1);
    w.List()->setFocus();
    actions.at(2)->trigger();
    QCOMPARE(w.View()->CaretLine(), 4);
    QCOMPARE(w.View()->CaretColumn(), 14);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.View()));
    // The right button on a finding selects it as a click does, then opens the menu.
    w.List()->setCurrentIndex(w.List()->model()->index(1, 0));
    w.View()->SetCaret(1, 1);
    const QPoint at(20, w.List()->visualRect(w.List()->model()->index(2, 0)).center().y());
    QTest::mousePress(w.List()->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, w.List()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w.List()->viewport(), &menuEvent);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QCOMPARE(w.Row(), 2);
    QCOMPARE(w.View()->CaretLine(), 4);
    QApplication::activePopupWidget()->close();
    QTest::mouseRelease(w.List()->viewport(), Qt::RightButton, {}, at);
    // A line that is no finding has nowhere to go.
    std::unique_ptr<QMenu> other(panel->CreateMenu(1));
    QVERIFY(other->actions().at(0)->isEnabled());
    QVERIFY(!other->actions().at(2)->isEnabled());
}

// A click on a finding shows its place and leaves the keys in the list, so
// that Strg+C copies it; Eingabe goes there with the keys.
void TestKeys::clickKeepsTheKeysInTheList()
{
    TKeyWindow w(NotExpected);
    QVERIFY(QTest::qWaitForWindowActive(w.Window.get()));
    QVERIFY2(CheckPrefixedDocument(w), qPrintable(Lines(*w.Window).join(u'\n')));
    w.View()->SetCaret(1, 1);
    w.List()->setFocus();
    QTRY_VERIFY(w.List()->hasFocus());
    QTest::mouseClick(
        w.List()->viewport(), Qt::LeftButton, {}, w.List()->visualRect(w.List()->model()->index(2, 0)).center());
    QCOMPARE(w.View()->CaretLine(), 4);
    QCOMPARE(w.View()->CaretColumn(), 14);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.List()));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(w.List(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("0004-0014: ")));
    w.View()->SetCaret(1, 1);
    QTest::keyClick(w.List(), Qt::Key_Return);
    QCOMPARE(w.View()->CaretLine(), 4);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.View()));
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
