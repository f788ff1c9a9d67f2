// A published e-invoice with one fault, checked on a real X display of
// 1280 x 720 with a window manager: the finding's German explanation is read
// whole on the screen, copied with Strg+C, and the schema list is searched
// by typing, all through the X server's own mouse and keys (xdotool).

#include "findingdetail.h"
#include "formmain.h"
#include "installation.h"
#include "resultitems.h"
#include "xmlview.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QtTest>

namespace {

bool Xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A click of the real mouse at `point` of `widget`.
bool ClickAt(QWidget *widget, QPoint point)
{
    const QPoint global = widget->mapToGlobal(point);
    return Xdotool({ QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
        QStringLiteral("click"), QStringLiteral("1") });
}

// How many pixels of `area` on the screen are drawn darker than the area's
// lightest pixel by a text's measure.
int InkedPixels(const QImage &screen, const QRect &area)
{
    int lightest = 0;
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            lightest = std::max(lightest, qGray(screen.pixel(x, y)));
    int inked = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            inked += qGray(screen.pixel(x, y)) < lightest - 96 ? 1 : 0;
    return inked;
}

} // namespace

class TestRealFindings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void explanationReadAndCopied();
    void schemaListSearchedByTyping();

private:
    bool Start(std::unique_ptr<TformMain> &window);
    TTestInstallation FInst;
    int FFaultLine = 0;
};

void TestRealFindings::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (run through realdisplay.sh)");
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1280, 720));
    FInst.Build();
    FInst.InstallPublishedSets();
    // The published example with an element the schema does not allow there.
    QFile example(QStringLiteral(DUDUDOZID_TEST_DATA "/sets/examples/UBL-Invoice-2.1-Example.xml"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    QByteArray invoice = example.readAll();
    const qsizetype at = invoice.indexOf("<cac:LegalMonetaryTotal>");
    QVERIFY(at > 0);
    invoice.insert(at, "<cbc:Telefax>0</cbc:Telefax>\n\t");
    FFaultLine = int(invoice.left(at).count('\n')) + 1;
    FInst.WriteFile(QStringLiteral("Rechnung.xml"), invoice);
    // The window as large as the screen lets it be.
    FInst.WriteFile(QStringLiteral("ZIDEZEROrezavere.CONF"), "default.rect=0:0:720:1280;\r\n");
}

bool TestRealFindings::Start(std::unique_ptr<TformMain> &window)
{
    window = std::make_unique<TformMain>(FInst.AppDir());
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get(), 10000))
        return false;
    // The desktop frames and places the window a moment after it is shown;
    // a click goes where the window stands after that.
    QRect before;
    for (int i = 0; i < 40 && before != window->frameGeometry(); ++i) {
        before = window->frameGeometry();
        QTest::qWait(250);
    }
    return true;
}

// A click on the finding: the explanation stands whole beside the list, its
// last word on the screen without scrolling sideways; the keys stay in the
// list, and Strg+C copies the finding with its explanation.
void TestRealFindings::explanationReadAndCopied()
{
    std::unique_ptr<TformMain> window;
    QVERIFY(Start(window));
    QVERIFY(window->LoadDocument(FInst.AppDir() + QStringLiteral("Rechnung.xml")));
    QVERIFY(Xdotool({ QStringLiteral("key"), QStringLiteral("F5") }));
    QTRY_VERIFY_WITH_TIMEOUT(Items(*window).contains(QStringLiteral("Validierung beendet")), 60000);
    const TResultList &results = window->ResultList();
    int row = -1;
    for (int i = 0; i < results.Count() && row < 0; ++i)
        row = results.IsFinding(i) && results.IsExplanation(i + 1) ? i : -1;
    QVERIFY2(row > 0, qPrintable(Lines(*window).join(u'\n')));
    const QString explanation = results.Line(row + 1).trimmed();
    QVERIFY(explanation.contains(QStringLiteral("Telefax")));

    auto *list = window->findChild<QListView *>(QStringLiteral("listBoxVALRESULT"));
    // Near the line's start: the line is wider than the list.
    QVERIFY(ClickAt(list->viewport(), QPoint(40, list->visualRect(list->model()->index(row, 0)).center().y())));
    QTRY_COMPARE_WITH_TIMEOUT(list->currentIndex().row(), row, 10000);
    auto *view = window->findChild<TXmlView *>(QStringLiteral("synEditXML"));
    QTRY_COMPARE_WITH_TIMEOUT(view->CaretLine(), FFaultLine, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(list->hasFocus(), 10000);

    // The explanation whole, first in the area, and its last word in sight.
    auto *detail = window->findChild<QPlainTextEdit *>(QStringLiteral("findingDetail"));
    const TResultList::TFindingParts finding = results.FindingParts(row);
    const QString shown
        = ShortenNames(explanation, ElementPlaceAt(window->Lines().LfText(), finding.Line, finding.Column).Prefixes);
    QVERIFY(!shown.contains(QStringLiteral("{urn:")));
    QTRY_COMPARE_WITH_TIMEOUT(detail->document()->firstBlock().text(), shown, 10000);
    QCOMPARE(detail->horizontalScrollBar()->maximum(), 0);
    QTextCursor end(detail->document()->firstBlock());
    end.movePosition(QTextCursor::EndOfBlock);
    // The last word, as blanks part words (»LegalMonetaryTotal«. as the explanation ends now).
    QTextCursor start(detail->document()->firstBlock());
    start.setPosition(start.position() + int(shown.lastIndexOf(u' ')) + 1);
    QVERIFY(start.positionInBlock() > 0 && start.positionInBlock() < shown.size());
    const QRect first = detail->cursorRect(start);
    const QRect last = detail->cursorRect(end);
    // Where a long word is broken, its first part up to the line's end.
    const QRect word = first.top() == last.top()
        ? QRect(first.topLeft(), last.bottomRight())
        : QRect(first.topLeft(), QPoint(detail->viewport()->width() - 1, first.bottom()));
    QVERIFY(detail->viewport()->rect().contains(first) && detail->viewport()->rect().contains(last));
    const QRect onScreen(detail->viewport()->mapToGlobal(word.topLeft()), word.size());
    QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(onScreen));
    // And drawn there: the screen's pixels show ink where the word stands.
    QTest::qWait(200);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QVERIFY2(InkedPixels(screen, onScreen) > 40, qPrintable(QString::number(InkedPixels(screen, onScreen))));

    QGuiApplication::clipboard()->clear();
    QVERIFY(Xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+c") }));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(),
        results.Line(row) + QStringLiteral("\r\n") + results.Line(row + 1) + QStringLiteral("\r\n"), 10000);
}

// Typing in the search field leaves only the matching schemas; the arrow
// down opens the list of them.
void TestRealFindings::schemaListSearchedByTyping()
{
    std::unique_ptr<TformMain> window;
    QVERIFY(Start(window));
    auto *field = window->findChild<QLineEdit *>(QStringLiteral("schemaFilter"));
    auto *combo = window->findChild<QComboBox *>(QStringLiteral("comboBoxXSDList"));
    auto *popup = qobject_cast<QListView *>(combo->view());
    QVERIFY(ClickAt(field, field->rect().center()));
    QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), 10000);
    QVERIFY(Xdotool(
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("ubl creditnote") }));
    QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("ubl creditnote"), 10000);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) {
        if (!popup->isRowHidden(i))
            shown.append(window->SchemaFiles().at(i));
    }
    QCOMPARE(shown,
        (QStringList { "UBL-2.5/maindoc/UBL-CreditNote-2.5.xsd", "UBL-2.5/maindoc/UBL-SelfBilledCreditNote-2.5.xsd" }));
    QCOMPARE(window->SchemaFilePath(), FInst.AppDir() + QStringLiteral("XSD/") + shown.first());
    QVERIFY(Xdotool({ QStringLiteral("key"), QStringLiteral("Down") }));
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 10000);
    QVERIFY(Xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), 10000);
}

QTEST_MAIN(TestRealFindings)
#include "tst_realfindings.moc"
