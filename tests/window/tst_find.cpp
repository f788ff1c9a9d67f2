// Finding a text in the loaded file through the find bar: keys, what is
// selected and copied, going round the ends, "nicht gefunden", and lines long
// enough to be shown through a window of columns.

#include "elidedlabel.h"
#include "errorboxes.h"
#include "findbar.h"
#include "formmain.h"
#include "installation.h"
#include "xmlview.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

QByteArray ReadSample(const char *name)
{
    QFile file(QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Line and column (from 1, in characters) just past the `nth` match (from 0)
// of `word` in `text`, letter case ignored, found without the program's rule.
QPair<int, int> PlaceAfter(const QByteArray &text, const QString &word, int nth)
{
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (int line = 0; line < lines.size(); ++line) {
        for (qsizetype at = lines.at(line).indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
             at = lines.at(line).indexOf(word, at + 1, Qt::CaseInsensitive)) {
            if (nth-- == 0) {
                const QString before = lines.at(line).left(at + word.size());
                return { line + 1, int(before.toUcs4().size()) + 1 };
            }
        }
    }
    return { -1, -1 };
}

// Types `text` into `widget` key by key; letters beyond ASCII come as a key
// with that text, as a keyboard layout sends them.
void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

struct TFindWindow
{
    TTestInstallation Inst;
    std::unique_ptr<TformMain> Window;
    QByteArray Text;

    explicit TFindWindow(const QByteArray &document)
    {
        Inst.Build();
        Inst.WriteFile(QStringLiteral("befund.xml"), document);
        Window = std::make_unique<TformMain>(Inst.AppDir());
        Window->show();
        Window->activateWindow();
    }
    bool Load()
    {
        if (!QTest::qWaitForWindowActive(Window.get()) || !Window->LoadDocument(Inst.AppDir() + "befund.xml"))
            return false;
        Text = View()->DocumentText();
        View()->setFocus();
        return true;
    }
    TXmlView *View() const { return Window->findChild<TXmlView *>(QStringLiteral("synEditXML")); }
    TFindBar *Bar() const { return Window->findChild<TFindBar *>(QStringLiteral("findBar")); }
    QLineEdit *Field() const { return Window->findChild<QLineEdit *>(QStringLiteral("findText")); }
    QString State() const { return Window->findChild<QLabel *>(QStringLiteral("findState"))->text(); }
    QString Position() const { return Window->findChild<QLabel *>(QStringLiteral("panelXMLSTATUSBAR"))->text(); }
    QPair<int, int> Caret() const { return { View()->CaretLine(), View()->CaretColumn() }; }
    // Clears the field and types `text` into it, as a user does.
    void Type(const QString &text) const
    {
        Field()->selectAll();
        QTest::keyClick(Field(), Qt::Key_Delete);
        TypeText(Field(), text);
    }
};

} // namespace

class TestFind : public QObject
{
    Q_OBJECT

    QTemporaryDir FTemp;

private slots:
    void initTestCase();
    void findInFaultySample();
    void notFoundAndCase();
    void keysWithBarClosed();
    void longLinesAndColumns();
    void nothingLoaded();
};

void TestFind::initTestCase()
{
    QVERIFY(FTemp.isValid());
    qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
}

// Strg+F, a word typed, Eingabetaste on and round the end, Umschalt+
// Eingabetaste back; the match is selected, the position line names it in
// characters, and Strg+C copies it.
void TestFind::findInFaultySample()
{
    TFindWindow w(ReadSample("Laborbefund_fehlerhaft.xml"));
    QVERIFY(w.Load());
    QVERIFY(!w.Bar()->isVisible());
    TBoxes boxes;

    QTest::keyClick(w.View(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.Bar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.Field()));
    // The word, in other letters than the file has it, twice in the sample.
    const QString word = QStringLiteral("göttingen");
    TypeText(w.Field(), word);
    const QPair<int, int> first = PlaceAfter(w.Text, word, 0);
    const QPair<int, int> second = PlaceAfter(w.Text, word, 1);
    QVERIFY(first.first > 0 && second.first > first.first);
    QCOMPARE(w.View()->SelectedText(), QByteArray("Göttingen"));
    QCOMPARE(w.Caret(), first);
    QVERIFY2(w.Position().startsWith(QStringLiteral(" Z: %1 / S: %2 ").arg(first.first).arg(first.second)),
        qPrintable(w.Position()));
    QCOMPARE(w.State(), QString());

    struct TStep
    {
        Qt::KeyboardModifiers modifiers;
        QPair<int, int> caret;
        QString state;
    };
    const TStep steps[] = {
        { Qt::NoModifier, second, QString() },
        { Qt::NoModifier, first, QStringLiteral("Ende erreicht, weiter am Anfang") },
        { Qt::ShiftModifier, second, QStringLiteral("Anfang erreicht, weiter am Ende") },
        { Qt::ShiftModifier, first, QString() },
    };
    for (const TStep &step : steps) {
        QTest::keyClick(w.Field(), Qt::Key_Return, step.modifiers);
        QCOMPARE(w.Caret(), step.caret);
        QCOMPARE(w.View()->SelectedText(), QByteArray("Göttingen"));
        QCOMPARE(w.State(), step.state);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.Field()));
    }
    // The buttons do what the keys do.
    w.Window->findChild<QPushButton *>(QStringLiteral("findNext"))->click();
    QCOMPARE(w.Caret(), second);
    w.Window->findChild<QPushButton *>(QStringLiteral("findPrevious"))->click();
    QCOMPARE(w.Caret(), first);

    // Strg+C in the field, which has nothing selected itself, copies the match.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(w.Field(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Göttingen"));

    // Esc closes the bar; the view has the focus and the selection, and copies it.
    QTest::keyClick(w.Field(), Qt::Key_Escape);
    QVERIFY(!w.Bar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.View()));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(w.View(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Göttingen"));
    QVERIFY(boxes.Texts.isEmpty());
}

// A word the file does not hold: "nicht gefunden" in the bar, no box, and
// the selection stays. The letter case counts only when asked to.
void TestFind::notFoundAndCase()
{
    TFindWindow w(ReadSample("Laborbefund_fehlerhaft.xml"));
    QVERIFY(w.Load());
    TBoxes boxes;
    QTest::keyClick(w.View(), Qt::Key_F, Qt::ControlModifier);
    w.Type(QStringLiteral("befundnummer"));
    const QPair<int, int> found = PlaceAfter(w.Text, QStringLiteral("befundnummer"), 0);
    QCOMPARE(w.Caret(), found);

    // Pasted at once (typed, its first letters would be found on their own).
    w.Field()->selectAll();
    w.Field()->insert(QStringLiteral("Zuckerwatte"));
    QCOMPARE(w.State(), QStringLiteral("nicht gefunden"));
    QCOMPARE(w.Caret(), found);
    QCOMPARE(w.View()->SelectedText(), QByteArray("Befundnummer"));
    QTest::keyClick(w.Field(), Qt::Key_Return);
    QCOMPARE(w.State(), QStringLiteral("nicht gefunden"));
    QVERIFY(boxes.Texts.isEmpty());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // Whole also in the narrowest window.
    w.Window->resize(200, w.Window->height());
    QTRY_VERIFY(w.Window->width() < 800);
    auto *state = w.Window->findChild<TElidedLabel *>(QStringLiteral("findState"));
    QTRY_COMPARE(state->ShownText(), QStringLiteral("nicht gefunden"));

    auto *matchCase = w.Window->findChild<QCheckBox *>(QStringLiteral("findMatchCase"));
    QCOMPARE(matchCase->text(), QStringLiteral("Groß-/Kleinschreibung"));
    w.Type(QStringLiteral("BEFUNDNUMMER"));
    QCOMPARE(w.State(), QString());
    matchCase->setChecked(true);
    QCOMPARE(w.State(), QStringLiteral("nicht gefunden"));
    w.Type(QStringLiteral("Befundnummer"));
    QCOMPARE(w.State(), QString());
    QCOMPARE(w.Caret(), found);
    // A new file: what the last step said is gone.
    w.Type(QStringLiteral("Zuckerwatte"));
    QCOMPARE(w.State(), QStringLiteral("nicht gefunden"));
    QVERIFY(w.Window->LoadDocument(w.Inst.AppDir() + "befund.xml"));
    QCOMPARE(w.State(), QString());
}

// F3 and Umschalt+F3 from the view, with the bar closed: the text of the
// last search (or the view's selection taken up by Strg+F) is found on.
void TestFind::keysWithBarClosed()
{
    TFindWindow w(ReadSample("Laborbefund_fehlerhaft.xml"));
    QVERIFY(w.Load());
    // Nothing to find yet: F3 opens the bar for the text.
    QTest::keyClick(w.View(), Qt::Key_F3);
    QVERIFY(w.Bar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.Field()));
    QTest::keyClick(w.Field(), Qt::Key_Escape);

    // A word selected in the view becomes the text to find.
    const QPair<int, int> first = PlaceAfter(w.Text, QStringLiteral("Göttingen"), 0);
    const QPair<int, int> second = PlaceAfter(w.Text, QStringLiteral("Göttingen"), 1);
    w.View()->SetCaret(first.first, first.second - 9);
    QTest::keyClick(w.View(), Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(w.View()->SelectedText(), QByteArray("Göttingen"));
    QTest::keyClick(w.View(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(w.Field()->text(), QStringLiteral("Göttingen"));
    QCOMPARE(w.Field()->selectedText(), QStringLiteral("Göttingen"));
    QCOMPARE(w.Caret(), first);
    QTest::keyClick(w.Field(), Qt::Key_Escape);
    QVERIFY(!w.Bar()->isVisible());

    QTest::keyClick(w.View(), Qt::Key_F3);
    QVERIFY(w.Bar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.View())); // the keys stay with the view
    QCOMPARE(w.Caret(), second);
    QTest::keyClick(w.View(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(w.Caret(), first);
    // Esc in the view closes the bar too.
    QTest::keyClick(w.View(), Qt::Key_Escape);
    QVERIFY(!w.Bar()->isVisible());
    QCOMPARE(w.View()->SelectedText(), QByteArray("Göttingen"));
}

// A report in one line, far longer than the component is given whole, with
// characters of two to four bytes before the word: the match lies deep in the
// line, its column is counted in characters, and a short line after it is
// reached and left as well.
void TestFind::longLinesAndColumns()
{
    QByteArray line = "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>";
    while (line.size() < 600'000)
        line += "<w>Hämoglobin 𠮷田 € 13,7</w>";
    const qsizetype wordAt = line.size();
    line += "<z>ZIELWORT</z>";
    while (line.size() < 1'200'000)
        line += "<w>Hämoglobin 𠮷田 € 13,7</w>";
    const QByteArray document = line + "</r>\n<!-- Zielwort -->\n";
    TFindWindow w(document);
    QVERIFY(w.Load());
    QVERIFY(w.View()->HoldsLongLines());
    const QPair<int, int> deep { 1, int(QString::fromUtf8(line.left(wordAt + 11)).toUcs4().size()) + 1 };
    const QPair<int, int> after { 2, 14 };

    QTest::keyClick(w.View(), Qt::Key_F, Qt::ControlModifier);
    TypeText(w.Field(), QStringLiteral("zielwort"));
    QCOMPARE(w.Caret(), deep);
    QCOMPARE(w.View()->SelectedText(), QByteArray("ZIELWORT"));
    QCOMPARE(w.View()->SelectedBytes(), std::make_pair(wordAt + 3, wordAt + 11));
    QTest::keyClick(w.Field(), Qt::Key_Return);
    QCOMPARE(w.Caret(), after);
    QCOMPARE(w.View()->SelectedText(), QByteArray("Zielwort"));
    QTest::keyClick(w.Field(), Qt::Key_Return);
    QCOMPARE(w.Caret(), deep);
    QCOMPARE(w.State(), QStringLiteral("Ende erreicht, weiter am Anfang"));
    QTest::keyClick(w.Field(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(w.Caret(), after);
    QCOMPARE(w.State(), QStringLiteral("Anfang erreicht, weiter am Ende"));
    QTest::keyClick(w.Field(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(w.Caret(), deep);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(w.Field(), Qt::Key_Escape);
    QTest::keyClick(w.View(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ZIELWORT"));
}

// Without a file the bar opens all the same and finds nothing.
void TestFind::nothingLoaded()
{
    TFindWindow w("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r/>\n");
    QVERIFY(QTest::qWaitForWindowActive(w.Window.get()));
    TBoxes boxes;
    QTest::keyClick(w.Window.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.Bar()->isVisible());
    TypeText(w.Field(), QStringLiteral("r"));
    QCOMPARE(w.State(), QStringLiteral("nicht gefunden"));
    QTest::keyClick(w.Field(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(w.State(), QStringLiteral("nicht gefunden"));
    QVERIFY(boxes.Texts.isEmpty());
}

QTEST_MAIN(TestFind)
#include "tst_find.moc"
