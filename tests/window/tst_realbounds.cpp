// The window on a real X display with a window manager, at the scale factor
// and screen size realdisplay.sh was given: its whole frame, title bar and
// borders included, lies on the screen at first start and with saved bounds
// from elsewhere, and the saved bounds stay as they were.

#include "formmain.h"
#include "installation.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QtTest>

namespace {

// A command's output, empty where it failed.
QString Output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// A number xwininfo gives, -1 where it gives none.
int InfoField(const QString &info, const char *name)
{
    const QRegularExpressionMatch m
        = QRegularExpression(QLatin1String(name) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The frame as the X server has it, in the screen's own pixels: the client
// window's place (xwininfo) grown by the frame the window manager announces
// (_NET_FRAME_EXTENTS: left, right, top, bottom).
QRect ServerFrame(WId window)
{
    const QString id = QString::number(window);
    const QString info = Output(QStringLiteral("xwininfo"), { QStringLiteral("-id"), id });
    const auto field = [&info](const char *name) { return InfoField(info, name); };
    const QRect client(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    const QRegularExpressionMatch extents
        = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
              .match(
                  Output(QStringLiteral("xprop"), { QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS") }));
    if (!extents.hasMatch() || client.width() <= 0)
        return QRect();
    return client.adjusted(-extents.captured(1).toInt(), -extents.captured(3).toInt(), extents.captured(2).toInt(),
        extents.captured(4).toInt());
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRealBounds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeFrameOnScreen_data();
    void wholeFrameOnScreen();
};

void TestRealBounds::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (run through realdisplay.sh)");
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty());
    const QScreen *screen = QGuiApplication::primaryScreen();
    qInfo("screen %dx%d device pixels, scale %s: %dx%d for the window",
        qRound(screen->geometry().width() * screen->devicePixelRatio()),
        qRound(screen->geometry().height() * screen->devicePixelRatio()), qgetenv("QT_SCALE_FACTOR").constData(),
        screen->geometry().width(), screen->geometry().height());
}

void TestRealBounds::wholeFrameOnScreen_data()
{
    QTest::addColumn<QByteArray>("settings"); // empty: no settings file
    QTest::newRow("first start") << QByteArray();
    QTest::newRow("saved on a bigger screen")
        << QByteArray("default.rect=100:200:1500:2700;\r\ndefault.xsd=beta.xsd;\r\n");
    QTest::newRow("saved as large as this screen")
        << QByteArray("default.rect=0:0:1080:1920;\r\ndefault.xsd=beta.xsd;\r\n");
    QTest::newRow("saved on a screen now gone")
        << QByteArray("default.rect=100:3000:700:3800;\r\ndefault.xsd=beta.xsd;\r\n");
    QTest::newRow("saved partly below and right")
        << QByteArray("default.rect=400:700:1000:1600;\r\ndefault.xsd=beta.xsd;\r\n");
    QTest::newRow("saved above and left") << QByteArray("default.rect=-300:-200:300:500;\r\ndefault.xsd=beta.xsd;\r\n");
}

void TestRealBounds::wholeFrameOnScreen()
{
    QFETCH(QByteArray, settings);
    TTestInstallation inst;
    inst.Build();
    const QString conf = inst.AppDir() + QStringLiteral("ZIDEZEROrezavere.CONF");
    if (!settings.isEmpty())
        inst.WriteFile(QStringLiteral("ZIDEZEROrezavere.CONF"), settings);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    {
        TformMain window(inst.AppDir());
        QVERIFY(window.Ready());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 10000));
        // The desktop frames the window, then the window settles where it belongs.
        QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry() != window.geometry(), 10000);
        QTest::qWait(1500);
        const QRect frame = window.frameGeometry();
        const QString where = QStringLiteral("frame %1,%2 %3x%4, client %5,%6 %7x%8, available %9x%10")
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height())
                                  .arg(window.geometry().x())
                                  .arg(window.geometry().y())
                                  .arg(window.width())
                                  .arg(window.height())
                                  .arg(area.width())
                                  .arg(area.height());
        qInfo("%s", qPrintable(where));
        QVERIFY2(frame.top() < window.geometry().top(), qPrintable(where)); // a title bar
        QVERIFY2(area.contains(frame), qPrintable(where));
        // The status bar at the bottom is seen whole.
        const QRect status(window.statusBar()->mapToGlobal(QPoint(0, 0)), window.statusBar()->size());
        QVERIFY2(area.contains(status), qPrintable(where));
        // As the X server has it, in the screen's own pixels.
        const QRect device = ServerFrame(window.winId());
        const QString root = Output(QStringLiteral("xwininfo"), { QStringLiteral("-root") });
        const QRect screenDevice(0, 0, InfoField(root, "Width"), InfoField(root, "Height"));
        qInfo("frame on the X server: %d,%d %dx%d on %dx%d", device.x(), device.y(), device.width(), device.height(),
            screenDevice.width(), screenDevice.height());
        QVERIFY2(device.width() > 0 && device.height() > window.height() && screenDevice.contains(device),
            qPrintable(where));
        // The window is not cut more than it must: at least the minimum, and
        // the first start's 750 x 550 where the screen has room.
        QVERIFY2(window.width() >= 400 && window.height() >= 300, qPrintable(where));
        if (settings.isEmpty()) {
            // (Within a pixel, and two off the edge, where a scale factor with a fraction rounds.)
            const int inset = screen->devicePixelRatio() == std::floor(screen->devicePixelRatio()) ? 0 : 2;
            const QSize wanted(std::min(750, area.width() - inset - (frame.width() - window.width())),
                std::min(550, area.height() - inset - (frame.height() - window.height())));
            QVERIFY2(std::abs(window.width() - wanted.width()) <= 1 && std::abs(window.height() - wanted.height()) <= 1,
                qPrintable(where));
        }
    }
    // Moving the window onto this screen did not change the saved bounds.
    if (settings.isEmpty())
        QCOMPARE(FileBytes(conf), QByteArray("default.rect=50:50:600:800;\r\ndefault.xsd=gamma.xsd;\r\n"));
    else
        QCOMPARE(FileBytes(conf), settings);
}

QTEST_MAIN(TestRealBounds)
#include "tst_realbounds.moc"
