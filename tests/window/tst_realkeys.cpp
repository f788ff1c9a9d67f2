// The window on a real X display with a window manager, driven by keys that
// come through the X server (xdotool), as a user's keyboard sends them.

#include "findbar.h"
#include "formmain.h"
#include "installation.h"
#include "resultitems.h"
#include "xmlview.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

const QByteArray Gamma = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Gamma>x</Gamma>\n";

// A key pressed on the real keyboard, as X names it.
void PressKey(const QString &key)
{
    QProcess::startDetached(QStringLiteral("xdotool"), { QStringLiteral("key"), key });
}

// Keys pressed or text typed on the real keyboard, in order; returns once
// they have been sent (the window reads them as its event loop runs).
bool Keys(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Watches for message boxes while the test waits: `answer` is called with
// each one that has become the active window. A box still open after the
// time allowed is closed by hand and counted as stuck, so that a fault never
// hangs the run.
class TBoxWatch : public QObject
{
public:
    explicit TBoxWatch(std::function<void(QMessageBox *)> answer)
        : FAnswer(std::move(answer))
    {
        connect(&FPoll, &QTimer::timeout, this, [this] { Look(); });
        FPoll.start(100);
    }

    QStringList Seen;
    bool Stuck = false;

private:
    void Look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            FCurrent = nullptr;
            return;
        }
        if (box != FCurrent) {
            FCurrent = box;
            FAnswered = false;
            FShown.start();
        }
        if (!FAnswered && box->isActiveWindow()) {
            FAnswered = true;
            Seen.append(box->text());
            FAnswer(box);
        } else if (FShown.elapsed() > 15000) {
            Stuck = true;
            box->done(0);
        }
    }

    std::function<void(QMessageBox *)> FAnswer;
    QTimer FPoll;
    QPointer<QMessageBox> FCurrent;
    bool FAnswered = false;
    QElapsedTimer FShown;
};

} // namespace

class TestRealKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void errorBoxTakesKeys_data();
    void errorBoxTakesKeys();
    void goneFileIsNotChecked();
    void findInFaultySample();
    void nextFindingGoesRound();
    void escStopsTheCheck();

private:
    // An installation with `validator` (empty: the real one), the window on
    // it with `lab` loaded and active.
    bool Start(TTestInstallation &inst, std::unique_ptr<TformMain> &window, const QByteArray &validator,
        const QByteArray &lab = Gamma);
};

void TestRealKeys::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (run through realdisplay.sh)");
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
}

bool TestRealKeys::Start(
    TTestInstallation &inst, std::unique_ptr<TformMain> &window, const QByteArray &validator, const QByteArray &lab)
{
    inst.Build();
    if (!validator.isEmpty())
        inst.WriteValidator(validator);
    inst.WriteFile(QStringLiteral("p.xml"), lab);
    window = std::make_unique<TformMain>(inst.AppDir());
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get(), 10000))
        return false;
    return window->LoadDocument(inst.AppDir() + QStringLiteral("p.xml"));
}

// After a check that ended in an error, the box closes with the keys every
// box closes with, and the status bar stops counting the check's time.
void TestRealKeys::errorBoxTakesKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Return") << QStringLiteral("Return");
    QTest::newRow("Esc") << QStringLiteral("Escape");
    QTest::newRow("Space") << QStringLiteral("space");
}

void TestRealKeys::errorBoxTakesKeys()
{
    QFETCH(QString, key);
    TTestInstallation inst;
    std::unique_ptr<TformMain> window;
    QVERIFY(Start(inst, window, "#!/bin/sh\nkill -SEGV $$\n"));
    TBoxWatch watch([&key](QMessageBox *) { PressKey(key); });
    PressKey(QStringLiteral("F5"));
    QTRY_VERIFY_WITH_TIMEOUT(!watch.Seen.isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 30000);
    QVERIFY2(!watch.Stuck, "the error box did not take the key");
    QVERIFY2(watch.Seen.first().contains(QStringLiteral("unerwartet beendet")), qPrintable(watch.Seen.first()));
    // The check has ended: nothing counts its time any more, then or later.
    QTRY_COMPARE_WITH_TIMEOUT(window->statusBar()->currentMessage(), QString(), 5000);
    QTest::qWait(1500);
    QCOMPARE(window->statusBar()->currentMessage(), QString());
    // The window takes the next check as the first.
    PressKey(QStringLiteral("F5"));
    QTRY_COMPARE_WITH_TIMEOUT(watch.Seen.size(), 2, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 30000);
    QVERIFY(!watch.Stuck);
}

// The lab file deleted before F5: one box gives the reason and closes with
// Return, the list says the file was not checked, and the view keeps its text.
void TestRealKeys::goneFileIsNotChecked()
{
    TTestInstallation inst;
    std::unique_ptr<TformMain> window;
    QVERIFY(Start(inst, window, QByteArray()));
    QVERIFY(QFile::remove(inst.AppDir() + QStringLiteral("p.xml")));
    TBoxWatch watch([](QMessageBox *) { PressKey(QStringLiteral("Return")); });
    PressKey(QStringLiteral("F5"));
    QTRY_COMPARE_WITH_TIMEOUT(Items(*window).size(), 2, 30000);
    QVERIFY2(Items(*window).at(1).startsWith(QStringLiteral("Die Datei wurde nicht geprüft.")),
        qPrintable(Items(*window).join(u'\n')));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 30000);
    QVERIFY(!watch.Stuck);
    QCOMPARE(watch.Seen.size(), 1);
    QVERIFY2(watch.Seen.first().contains(QStringLiteral("kann nicht geöffnet werden")), qPrintable(watch.Seen.first()));
    QCOMPARE(window->Lines().LfText(), Gamma.trimmed());
}

// Strg+F in the faulty sample report: the word typed is found and selected,
// Strg+C copies it, a word the file does not hold is "nicht gefunden" in the
// bar (no box), and Esc gives the view the focus again.
void TestRealKeys::findInFaultySample()
{
    QFile sample(QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/Laborbefund_fehlerhaft.xml"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    TTestInstallation inst;
    std::unique_ptr<TformMain> window;
    QVERIFY(Start(inst, window, QByteArray(), sample.readAll()));
    auto *view = window->findChild<TXmlView *>(QStringLiteral("synEditXML"));
    auto *bar = window->findChild<TFindBar *>(QStringLiteral("findBar"));
    auto *field = window->findChild<QLineEdit *>(QStringLiteral("findText"));
    auto *state = window->findChild<QLabel *>(QStringLiteral("findState"));
    view->setFocus();
    TBoxWatch watch([](QMessageBox *box) { box->done(0); });

    QVERIFY(Keys({ QStringLiteral("key"), QStringLiteral("ctrl+f") }));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible() && field->hasFocus(), 10000);
    QVERIFY(
        Keys({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("einsender") }));
    QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("einsender"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(view->SelectedText(), QByteArray("Einsender"), 10000);
    const int first = view->CaretLine();
    // On to the next "Einsender" (in "Einsendernummer"), then copied from the field.
    QVERIFY(Keys({ QStringLiteral("key"), QStringLiteral("Return") }));
    QTRY_VERIFY_WITH_TIMEOUT(view->CaretLine() > first, 10000);
    QCOMPARE(view->SelectedText(), QByteArray("Einsender"));
    QGuiApplication::clipboard()->clear();
    QVERIFY(Keys({ QStringLiteral("key"), QStringLiteral("ctrl+c") }));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("Einsender"), 10000);

    QVERIFY(Keys({ QStringLiteral("key"), QStringLiteral("ctrl+a") }));
    QVERIFY(Keys(
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Zuckerwatte") }));
    QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("Zuckerwatte"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("nicht gefunden"), 10000);
    QVERIFY(state->isVisible());

    QVERIFY(Keys({ QStringLiteral("key"), QStringLiteral("Escape") }));
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(view->hasFocus(), 10000);
    QVERIFY(watch.Seen.isEmpty());
}

// F8 past the last finding goes round to the first, Umschalt+F8 before the
// first to the last, and the status bar says so.
void TestRealKeys::nextFindingGoesRound()
{
    TTestInstallation inst;
    std::unique_ptr<TformMain> window;
    QVERIFY(Start(inst, window,
        "#!/bin/sh\n"
        "printf 'f.XMLRES:1.2: erster\\nf.XMLRES:2.3: zweiter\\n' | sed \"s|^f\\\\.XMLRES:|$5:|\" >&2\n"
        "echo \"$5 - invalid\"\nexit 1\n"));
    window->ValidateDocument();
    auto *list = window->findChild<QListView *>(QStringLiteral("listBoxVALRESULT"));
    const auto row = [list] { return list->currentIndex().isValid() ? list->currentIndex().row() : -1; };
    QCOMPARE(Items(*window).value(2), QStringLiteral("0001-0002: erster"));
    QCOMPARE(Items(*window).value(3), QStringLiteral("0002-0003: zweiter"));
    const QString roundForward = QStringLiteral("Ende der Liste erreicht, weiter beim ersten Fehler.");
    const QString roundBack = QStringLiteral("Anfang der Liste erreicht, weiter beim letzten Fehler.");
    const struct
    {
        const char *key;
        int row;
        QString message;
    } steps[] = { { "F8", 2, QString() }, { "F8", 3, QString() }, { "F8", 2, roundForward },
        { "shift+F8", 3, roundBack }, { "shift+F8", 2, QString() } };
    for (const auto &step : steps) {
        QVERIFY(Keys({ QStringLiteral("key"), QLatin1String(step.key) }));
        QTRY_COMPARE_WITH_TIMEOUT(row(), step.row, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(window->statusBar()->currentMessage(), step.message, 10000);
    }
}

// Esc during a check stops it: the list ends with "Validierung abgebrochen."
// alone, and no "Validierung beendet" comes after it.
void TestRealKeys::escStopsTheCheck()
{
    TTestInstallation inst;
    std::unique_ptr<TformMain> window;
    QVERIFY(Start(inst, window, "#!/bin/sh\nsleep 60\n"));
    bool pressed = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (window->Validating() && !pressed) {
            pressed = true;
            PressKey(QStringLiteral("Escape"));
        }
    });
    poll.start(200);
    QElapsedTimer clock;
    clock.start();
    PressKey(QStringLiteral("F5"));
    QTRY_VERIFY_WITH_TIMEOUT(pressed && !window->Validating(), 30000);
    QVERIFY(clock.elapsed() < 30000);
    const QStringList items = Items(*window);
    QCOMPARE(items.size(), 2);
    QVERIFY(items.first().startsWith(QStringLiteral("Validiere gegen XSD: ")));
    QCOMPARE(items.last(), QStringLiteral("Validierung abgebrochen."));
}

QTEST_MAIN(TestRealKeys)
#include "tst_realkeys.moc"
