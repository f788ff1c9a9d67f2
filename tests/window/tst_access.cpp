// What a screen reader gets from the window: its accessible tree walked over
// the accessibility bus by accesswalk.py (run through accessibility.sh), and
// the window used with keys alone through the X server (xdotool).

#include "formmain.h"
#include "installation.h"
#include "resultitems.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

namespace {

// Gamma holds text only: the element inside is one error.
const QByteArray Faulty = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Gamma><x/></Gamma>\n";

void PressKey(const QString &key)
{
    QProcess::execute(QStringLiteral("xdotool"), { QStringLiteral("key"), key });
}

// The walker run while the window keeps answering the bus; its output is
// printed, and its exit status is the answer.
struct TWalk
{
    QProcess Process;
    QString Output;

    void Start(const QStringList &arguments)
    {
        Process.setProcessChannelMode(QProcess::MergedChannels);
        Process.start(qEnvironmentVariable("DUDUDOZID_PYTHON", QStringLiteral("/usr/bin/python3")),
            QStringList { QStringLiteral(DUDUDOZID_ACCESSWALK), QString::number(QCoreApplication::applicationPid()) }
                + arguments);
    }
    bool Finish()
    {
        if (!QTest::qWaitFor([this] { return Process.state() == QProcess::NotRunning; }, 120000)) {
            Process.kill();
            Process.waitForFinished();
        }
        Output = QString::fromUtf8(Process.readAll());
        qInfo().noquote() << Output;
        return Process.exitStatus() == QProcess::NormalExit && Process.exitCode() == 0;
    }
};

bool Walk(const QStringList &arguments)
{
    TWalk walk;
    walk.Start(arguments);
    return walk.Finish();
}

} // namespace

class TestAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void treeAndVerdict();
    void errorBoxReadAndClosed();
    void keysAlone();

private:
    bool Start(TTestInstallation &inst, std::unique_ptr<TformMain> &window);
};

void TestAccess::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display with the accessibility bus (run through accessibility.sh)");
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
}

bool TestAccess::Start(TTestInstallation &inst, std::unique_ptr<TformMain> &window)
{
    inst.Build();
    inst.WriteFile(QStringLiteral("p.xml"), Faulty);
    window = std::make_unique<TformMain>(inst.AppDir());
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get(), 10000))
        return false;
    return window->LoadDocument(inst.AppDir() + QStringLiteral("p.xml"));
}

// Names, roles and descriptions of the controls and the list's entries; after
// a check started by its key, the verdict and the findings reach the tree.
void TestAccess::treeAndVerdict()
{
    TTestInstallation inst;
    std::unique_ptr<TformMain> window;
    QVERIFY(Start(inst, window));
    QVERIFY(QAccessible::isActive());
    const QString schema = window->findChild<QComboBox *>(QStringLiteral("comboBoxXSDList"))->currentText();
    QCOMPARE(schema, QStringLiteral("Gamma - Gamma-Schema"));
    QVERIFY2(Walk(QStringList { QStringLiteral("window"), schema, QString() } + Items(*window)),
        "the tree before the check");

    PressKey(QStringLiteral("F5"));
    auto *verdict = window->findChild<QLabel *>(QStringLiteral("statusBarVerdict"));
    QTRY_VERIFY_WITH_TIMEOUT(!verdict->text().isEmpty() && !window->Validating(), 60000);
    const QString said = verdict->text().trimmed();
    QVERIFY2(said.contains(QStringLiteral("1 Fehler")), qPrintable(said));
    QVERIFY2(Items(*window).join(u'\n').contains(QStringLiteral("Gamma")), qPrintable(Items(*window).join(u'\n')));
    QVERIFY2(Walk(QStringList { QStringLiteral("window"), schema, said } + Items(*window)), "the tree after the check");
}

// An error box is read out: its caption and text are in the tree, and its
// button can be pressed there.
void TestAccess::errorBoxReadAndClosed()
{
    TTestInstallation inst;
    std::unique_ptr<TformMain> window;
    QVERIFY(Start(inst, window));
    inst.WriteFile(QStringLiteral("bad.xml"), "kein XML\n");
    QString shown;
    // A box the walker cannot close is closed here, so that a fault never hangs the run.
    QTimer guard;
    QElapsedTimer open;
    connect(&guard, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (shown.isEmpty()) {
            shown = box->text();
            open.start();
        } else if (open.elapsed() > 60000) {
            box->done(0);
        }
    });
    guard.start(100);
    TWalk walk;
    walk.Start({ QStringLiteral("errorbox") });
    window->LoadDocument(inst.AppDir() + QStringLiteral("bad.xml")); // returns once the box is closed
    QVERIFY(open.isValid() && open.elapsed() < 60000);
    QVERIFY(walk.Finish());
    QVERIFY(!shown.isEmpty());
    QVERIFY2(walk.Output.contains(QStringLiteral("BOXTEXT: ") + QString(shown).replace(u'\n', QStringLiteral("\\n"))),
        qPrintable(shown));
}

// Tab goes through the controls that take keys in the order they stand, and
// the keys reach what the mouse reaches: the schema list with its search and
// other file, the result list's findings and the selected one in full, the view.
void TestAccess::keysAlone()
{
    TTestInstallation inst;
    std::unique_ptr<TformMain> window;
    QVERIFY(Start(inst, window));
    auto *view = window->findChild<QWidget *>(QStringLiteral("synEditXML"));
    auto *schemas = window->findChild<QComboBox *>(QStringLiteral("comboBoxXSDList"));
    auto *results = window->findChild<QListView *>(QStringLiteral("listBoxVALRESULT"));
    view->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), view);
    auto *search = window->findChild<QWidget *>(QStringLiteral("schemaFilter"));
    auto *other = window->findChild<QWidget *>(QStringLiteral("buttonOtherSchema"));
    auto *detail = window->findChild<QWidget *>(QStringLiteral("findingDetail"));
    const QList<QWidget *> order { schemas, search, other, results, detail, view };
    for (QWidget *next : order) {
        PressKey(QStringLiteral("Tab"));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), next, 5000);
    }
    for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
        PressKey(QStringLiteral("shift+Tab"));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), *it, 5000);
    }
    PressKey(QStringLiteral("shift+Tab"));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), view, 5000);

    // The schema list by its keys: the next entry, then back.
    PressKey(QStringLiteral("Tab"));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), schemas, 5000);
    const int chosen = schemas->currentIndex();
    PressKey(chosen > 0 ? QStringLiteral("Up") : QStringLiteral("Down"));
    QTRY_VERIFY_WITH_TIMEOUT(schemas->currentIndex() != chosen, 5000);
    PressKey(chosen > 0 ? QStringLiteral("Down") : QStringLiteral("Up"));
    QTRY_COMPARE_WITH_TIMEOUT(schemas->currentIndex(), chosen, 5000);

    // A check by its key, then F8 selects the finding and the view's caret goes there.
    PressKey(QStringLiteral("F5"));
    auto *verdict = window->findChild<QLabel *>(QStringLiteral("statusBarVerdict"));
    QTRY_VERIFY_WITH_TIMEOUT(!verdict->text().isEmpty() && !window->Validating(), 60000);
    PressKey(QStringLiteral("F8"));
    QTRY_VERIFY_WITH_TIMEOUT(results->currentIndex().isValid(), 5000);
    QVERIFY2(results->currentIndex().data().toString().contains(QStringLiteral("Gamma")),
        qPrintable(results->currentIndex().data().toString()));
    QTRY_COMPARE_WITH_TIMEOUT(
        window->findChild<QLabel *>(QStringLiteral("panelXMLSTATUSBAR"))->text().section(u'/', 0, 0),
        QStringLiteral(" Z: 2 "), 5000);
}

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
