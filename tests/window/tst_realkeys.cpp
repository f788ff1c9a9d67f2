// The window on a real X display with a window manager, driven by keys that
// come through the X server (xdotool), as a user's keyboard sends them.

#include "formmain.h"
#include "installation.h"
#include "resultitems.h"

#include <QApplication>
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

private:
    // An installation whose validator crashes, the window on it with `lab` loaded and focused.
    bool Start(TTestInstallation &inst, std::unique_ptr<TformMain> &window, const QByteArray &validator);
};

void TestRealKeys::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (run through realdisplay.sh)");
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
}

bool TestRealKeys::Start(TTestInstallation &inst, std::unique_ptr<TformMain> &window, const QByteArray &validator)
{
    inst.Build();
    if (!validator.isEmpty())
        inst.WriteValidator(validator);
    inst.WriteFile(QStringLiteral("p.xml"), Gamma);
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

QTEST_MAIN(TestRealKeys)
#include "tst_realkeys.moc"
