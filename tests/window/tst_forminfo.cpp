/*
 * Drives an info dialog through Qt Test: what it shows, where its controls sit, how it displays a
 * licence file, and what its links and keys do. The tests create dialogs over one shared parent
 * window, usually through Build, with licence files written into a temporary directory. Before a
 * test runs, the shell and the error box are replaced by recorders, so an opened link or a
 * reported error ends up in a list that the test compares. The parent window, the directory and
 * the certificate picture must exist before the first dialog is built and stay for the whole run.
 */
#include "desktopshell.h"
#include "forminfo.h"
#include "messagebox.h"
#include "version.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

// Qt Test calls the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row. The members are shared by all
// tests, so anything a test leaves in them has to be reset in init or cleanup.
class TestFormInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Runs before each test function and, where there is a table, before each of its rows; cleanup
    // runs after each of them in the same way.
    void init();
    void cleanup();

    void captionAndTexts_data();
    void captionAndTexts();
    void labelLook_data();
    void labelLook();
    void windowLook();
    void geometry_data();
    void geometry();
    void stacking();
    void logos();
    void centredOverMainWindow();

    void licensePicture_data();
    void licensePicture();
    void licenseText_data();
    void licenseText();
    void licenseReadAnewAtEveryOpening();
    void largeLicenseOpens();
    void unreadableLicense_data();
    void unreadableLicense();
    void unreadableLicenseShowsNoDialog();

    void licensePanelFollowsThePointer();
    void openedTwice();

    void linkOpensItsOwnText_data();
    void linkOpensItsOwnText();
    void linkNeedsPressAndReleaseOnIt();
    void supportMail();

    void keys_data();
    void keys();
    void modalRunFocusAndOk();
    void keyboardReachesLinks();

private:
    // The caller owns the dialog. The result is null when the licence file exists but cannot be
    // read, as unreadableLicense expects; an empty path gives a dialog without a licence.
    std::unique_ptr<TformInfo> Build(const QString &licenseFile);
    // Writes the content to one fixed file and returns its path, so a later call replaces what an
    // earlier one wrote.
    QString LicensePath(const QByteArray &content);
    // Taken from the running test executable, so the expected texts follow the version built into
    // it and need no change with a new one.
    QString Version() const { return GetFileVersionString(RunningExecutablePath()); }

    // Removes the directory with its content when destroyed.
    std::unique_ptr<QTemporaryDir> FDir;
    // Parent of the dialogs and the window they are centred over, so it has to outlive them.
    std::unique_ptr<QWidget> FMainWindow;
    // Stands in for the certificate picture; null until initTestCase fills it.
    QPixmap FCertificate;
    // Addresses handed to the shell in the current test, in the order they were opened.
    QList<QUrl> FOpened;
    // Error boxes raised in the current test, each stored as caption, a bar and the text, for
    // example "Fehler|Datei ...".
    QStringList FErrors;
};

void TestFormInfo::initTestCase()
{
    // The pictures live in the window library; the main window does the same.
    Q_INIT_RESOURCE(resources);

    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FMainWindow = std::make_unique<QWidget>();
    // A fixed place and size, so that centring is measured against a window that is not simply in
    // the middle of the screen.
    FMainWindow->setGeometry(50, 40, 700, 500);
    FMainWindow->show();
    // The window has to be on the screen before its frame geometry can be compared with that of a
    // dialog.
    QVERIFY(QTest::qWaitForWindowExposed(FMainWindow.get()));

    // One plain colour makes the later image comparison simple, and 32 by 32 pixels fit into the
    // picture control of 34 by 45.
    FCertificate = QPixmap(32, 32);
    FCertificate.fill(Qt::red);
}

void TestFormInfo::cleanupTestCase()
{
    // Widgets may be destroyed only while the application object exists; doing it here does not
    // leave the moment to the destruction of the test object.
    FMainWindow.reset();
}

void TestFormInfo::init()
{
    // Without this, entries from the test or row before would be counted in this one.
    FOpened.clear();
    FErrors.clear();
    // Returning true reports the address as opened. supportMail puts in a handler returning false
    // to reach the error path.
    SetShellHandler([this](const QUrl &url) {
        FOpened << url;
        return true;
    });
    // Recording the text in place of a box also means that no test stands still waiting for
    // someone to press a button.
    SetErrorBoxHandler([this](const QString &caption, const QString &text) { FErrors << caption + u'|' + text; });
}

void TestFormInfo::cleanup()
{
    // The handlers capture this object, so they are taken out again after each test; a handler set
    // within a test, as in supportMail, goes with them.
    SetShellHandler({});
    SetErrorBoxHandler({});
}

std::unique_ptr<TformInfo> TestFormInfo::Build(const QString &licenseFile)
{
    // The main window becomes the Qt parent while the unique_ptr owns the dialog. This works
    // because a deleted child removes itself from its parent, and the dialogs go at the end of
    // each test, well before the parent.
    return CreateInfoDialog(FMainWindow.get(), licenseFile, FCertificate);
}

QString TestFormInfo::LicensePath(const QByteArray &content)
{
    const QString path = FDir->filePath(QStringLiteral("License.txt"));
    QFile file(path);
    // A fixture that could not be written in full would make later checks fail for a misleading
    // reason, so the whole run is aborted here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write the licence fixture");
    // The QFile is closed on return, which flushes its buffer, so the caller finds the complete
    // content on disk.
    return path;
}

void TestFormInfo::captionAndTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("labelInfo") << "labelInfo" << QStringLiteral("KELB-XML-Dududozid");
    QTest::newRow("labelINFO2") << "labelINFO2"
                                << QString::fromUtf8(DUDUDOZID_COPYRIGHT) + QStringLiteral("\nVersion ") + Version();
    QTest::newRow("labelKELBLNK") << "labelKELBLNK" << QString::fromUtf8(DUDUDOZID_WEBSITE);
    QTest::newRow("labelOPENSOURCETITLE")
        << "labelOPENSOURCETITLE" << QStringLiteral("Die verwendeten Open-Source-Programme:");
    QTest::newRow("labelSYNEDIT") << "labelSYNEDIT" << QStringLiteral("XML-Datei Darstellung mit QScintilla.");
    QTest::newRow("labelSYNEDITLNK") << "labelSYNEDITLNK"
                                     << QStringLiteral("https://www.riverbankcomputing.com/software/qscintilla/");
    QTest::newRow("labelXMLSTAR") << "labelXMLSTAR"
                                  << QStringLiteral("XML-Datei Validierung mit XMLStarlet (XML.EXE).\n"
                                                    "Copyright (c) 2002-2004 Mikhail Grushinskiy");
    QTest::newRow("labelXMLSTARTLNK") << "labelXMLSTARTLNK" << QStringLiteral("https://xmlstar.sourceforge.net/");
    QTest::newRow("labelSUPPORT") << "labelSUPPORT" << QStringLiteral("Supportanfragen bitte per E-Mail an:");
    QTest::newRow("labelSUPPORTMAILTO") << "labelSUPPORTMAILTO" << QString::fromUtf8(DUDUDOZID_SUPPORT_MAIL);
}

void TestFormInfo::captionAndTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // With an empty version the label check could pass although nothing follows the word
    // "Version", so this is ruled out first.
    QVERIFY(!Version().isEmpty());
    const auto form = Build(QString());
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("KELB-XML-Dududozid - Info"));
    // Looks the label up by its object name, so the names in the table have to match the names set
    // in the dialog.
    const auto *label = form->findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), expected);
}

void TestFormInfo::labelLook_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("link");
    // The title alone is bold and has 16 pixels; the other labels have 13, and the heading of the
    // open-source list is the one in italics.
    QTest::newRow("labelInfo") << "labelInfo" << 16 << true << false << false;
    QTest::newRow("labelXMLSTAR") << "labelXMLSTAR" << 13 << false << false << false;
    QTest::newRow("labelSUPPORT") << "labelSUPPORT" << 13 << false << false << false;
    QTest::newRow("labelINFO2") << "labelINFO2" << 13 << false << false << false;
    QTest::newRow("labelXMLSTARTLNK") << "labelXMLSTARTLNK" << 13 << false << false << true;
    QTest::newRow("labelSUPPORTMAILTO") << "labelSUPPORTMAILTO" << 13 << false << false << true;
    QTest::newRow("labelKELBLNK") << "labelKELBLNK" << 13 << false << false << true;
    QTest::newRow("labelOPENSOURCETITLE") << "labelOPENSOURCETITLE" << 13 << false << true << false;
    QTest::newRow("labelSYNEDIT") << "labelSYNEDIT" << 13 << false << false << false;
    QTest::newRow("labelSYNEDITLNK") << "labelSYNEDITLNK" << 13 << false << false << true;
}

// Plain text (an "&" or "<" in a configured text shows as it is), top-left,
// cut off rather than wrapped; links are underlined with the hand pointer and
// keep the window-text colour.
void TestFormInfo::labelLook()
{
    QFETCH(QString, name);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, link);
    const auto form = Build(QString());
    const auto *label = form->findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(!label->wordWrap());
    QCOMPARE(label->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask), Qt::AlignLeft | Qt::AlignTop);
    // A font sized in points reports -1 here, so this also requires the size to be set in pixels.
    QCOMPARE(label->font().pixelSize(), pixelSize);
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(label->font().italic(), italic);
    QCOMPARE(label->font().underline(), link);
    QCOMPARE(label->cursor().shape(), link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QCOMPARE(label->foregroundRole(), QPalette::WindowText);
    // Compared with the application's palette, not a fixed colour, so the check holds under any
    // desktop theme.
    QCOMPARE(label->palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::WindowText));
}

void TestFormInfo::windowLook()
{
    const auto form = Build(QString());
    QCOMPARE(form->parentWidget(), FMainWindow.get());
    // Equal minimum and maximum sizes keep the user from resizing the dialog, on which the
    // absolute positions in geometry_data rely.
    QCOMPARE(form->minimumSize(), QSize(607, 344));
    QCOMPARE(form->maximumSize(), QSize(607, 344));
    const Qt::WindowFlags flags = form->windowFlags();
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    QCOMPARE(form->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(form->panelINFO->palette().color(QPalette::Window), QColor(Qt::white));
    // A child widget paints its palette's window colour only when it fills its own background, so
    // the white set above would not show without this.
    QVERIFY(form->panelINFO->autoFillBackground());
    QCOMPARE(form->panelINFO->frameShape(), QFrame::Panel);
    QCOMPARE(form->panelINFO->frameShadow(), QFrame::Raised);
    QCOMPARE(form->panelINFO->lineWidth(), 1);

    // The element type is spelled out because the three pointers have different types, from which
    // a braced list could not deduce a common one.
    for (const QWidget *plain :
        std::initializer_list<const QWidget *> { form.get(), form->buttonOK, form->memoXMLSTARLICENSE })
        QCOMPARE(plain->font().pixelSize(), 11);
    QCOMPARE(form->buttonOK->text(), QStringLiteral("OK"));
    // A default button takes Enter from controls that leave the key unhandled;
    // keyboardReachesLinks expects Enter on a link to leave the dialog open.
    QVERIFY(!form->buttonOK->isDefault());

    const QColor yellow(0xFF, 0xFF, 0xB7);
    QCOMPARE(form->panelXMLSTARLIZENZ->frameShape(), QFrame::Box);
    QCOMPARE(form->panelXMLSTARLIZENZ->lineWidth(), 1);
    QCOMPARE(form->panelXMLSTARLIZENZ->layout()->contentsMargins(), QMargins(2, 2, 2, 2));
    QVERIFY(form->panelXMLSTARLIZENZ->autoFillBackground());
    QCOMPARE(form->panelXMLSTARLIZENZ->palette().color(QPalette::Window), yellow);
    const QPlainTextEdit *memo = form->memoXMLSTARLICENSE;
    QCOMPARE(memo->palette().color(QPalette::Base), yellow);
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->frameShape(), QFrame::NoFrame);
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // OK first, then the links in reading order, the licence text right after
    // its picture; nothing else takes the focus.
    const auto nextTabStop = [](QWidget *widget) {
        // Steps past the given widget first, then on until one accepts Tab. The focus chain is a
        // ring, so the search from the last link comes round to OK. Visibility is not looked at,
        // which is why the certificate counts here although this dialog has no licence and is not
        // shown.
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus));
        return widget;
    };
    // Only the joints of the order are checked here; keyboardReachesLinks walks the complete ring
    // with real Tab keys.
    QCOMPARE(nextTabStop(form->buttonOK), form->labelKELBLNK);
    QCOMPARE(nextTabStop(form->imageXMLSTARLICENSE), memo);
    QCOMPARE(nextTabStop(form->memoXMLSTARLICENSE), form->labelSYNEDITLNK);
    QCOMPARE(nextTabStop(form->labelSYNEDITLNK), form->buttonOK);
}

void TestFormInfo::geometry_data()
{
    // The rectangles overlap on purpose: labelSUPPORT covers rows 114 to 133 and
    // labelSUPPORTMAILTO starts at 128. Which control wins in such places is checked in stacking.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    // A top of -1 lies one pixel above the client area, on the panel's border of one pixel, and is
    // row 0 of the panel itself.
    QTest::newRow("imageKELB") << "imageKELB" << QRect(8, -1, 221, 123);
    QTest::newRow("labelInfo") << "labelInfo" << QRect(221, 11, 372, 28);
    QTest::newRow("labelXMLSTAR") << "labelXMLSTAR" << QRect(221, 200, 372, 32);
    QTest::newRow("labelSUPPORT") << "labelSUPPORT" << QRect(221, 114, 372, 20);
    QTest::newRow("labelINFO2") << "labelINFO2" << QRect(221, 37, 372, 60);
    QTest::newRow("labelXMLSTARTLNK") << "labelXMLSTARTLNK" << QRect(221, 233, 291, 18);
    QTest::newRow("labelSUPPORTMAILTO") << "labelSUPPORTMAILTO" << QRect(221, 128, 372, 20);
    QTest::newRow("labelKELBLNK") << "labelKELBLNK" << QRect(221, 79, 372, 18);
    QTest::newRow("labelOPENSOURCETITLE") << "labelOPENSOURCETITLE" << QRect(221, 180, 372, 23);
    QTest::newRow("labelSYNEDIT") << "labelSYNEDIT" << QRect(221, 267, 291, 20);
    QTest::newRow("labelSYNEDITLNK") << "labelSYNEDITLNK" << QRect(221, 283, 372, 20);
    QTest::newRow("imageXMLSTARLICENSE") << "imageXMLSTARLICENSE" << QRect(518, 215, 34, 45);
    QTest::newRow("imageORLE") << "imageORLE" << QRect(8, 111, 173, 105);
    QTest::newRow("imageBRUN") << "imageBRUN" << QRect(8, 231, 207, 80);
    QTest::newRow("buttonOK") << "buttonOK" << QRect(518, 310, 75, 25);
    // Ends at column 511, left of the certificate at 518, so the open panel leaves the picture
    // uncovered.
    QTest::newRow("panelXMLSTARLIZENZ") << "panelXMLSTARLIZENZ" << QRect(24, 14, 488, 320);
}

// Positions count from the top left of panelINFO's client area, inside its border.
void TestFormInfo::geometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    // With a readable licence the certificate is visible too, so its position is measured as the
    // user sees it.
    const auto form = Build(LicensePath("MIT"));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->size(), QSize(607, 344));
    QCOMPARE(form->panelINFO->geometry(), form->rect());
    QCOMPARE(form->panelINFO->frameWidth(), 1);

    const auto *control = form->findChild<QWidget *>(name);
    QVERIFY(control);
    QVERIFY(form->panelINFO->isAncestorOf(control));
    // The border is one pixel wide, so this origin is (1, 1) in the panel's own coordinates.
    const QPoint clientOrigin = form->panelINFO->contentsRect().topLeft();
    // mapTo works at any depth of nesting. The OK button, for example, has its corner at (519,
    // 311) in the panel, and taking off (1, 1) gives the (518, 310) of the table.
    const QPoint topLeft = control->mapTo(form->panelINFO, QPoint(0, 0)) - clientOrigin;
    QCOMPARE(QRect(topLeft, control->size()), rect);
}

// Later controls lie above earlier ones; the licence panel above all.
void TestFormInfo::stacking()
{
    const auto form = Build(LicensePath("MIT"));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QPoint origin = form->panelINFO->mapTo(form.get(), form->panelINFO->contentsRect().topLeft());
    // childAt returns the deepest visible child, which may be an unnamed inner widget, so the
    // search goes up to the nearest widget with a name. An empty string means that nothing lies at
    // the point.
    const auto controlAt = [&](int x, int y) {
        QWidget *widget = form->childAt(origin + QPoint(x, y));
        while (widget && widget->objectName().isEmpty())
            widget = widget->parentWidget();
        return widget ? widget->objectName() : QString();
    };
    // Each point lies in two rectangles of geometry_data. Row 115, for example, is within
    // imageKELB, which ends at 121, and within imageORLE, which starts at 111.
    QCOMPARE(controlAt(50, 115), QStringLiteral("imageORLE")); // over imageKELB
    QCOMPARE(controlAt(300, 130), QStringLiteral("labelSUPPORTMAILTO")); // over labelSUPPORT
    QCOMPARE(controlAt(300, 90), QStringLiteral("labelKELBLNK")); // over labelINFO2

    // The event is sent to the picture directly, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(form->imageXMLSTARLICENSE, &enter);
    QVERIFY(form->panelXMLSTARLIZENZ->isVisible());
    // The first four points lie over imageKELB, labelInfo, labelSUPPORTMAILTO and imageBRUN, the
    // last near the lower right corner of the licence panel.
    for (const QPoint &point :
        { QPoint(30, 20), QPoint(300, 20), QPoint(300, 130), QPoint(100, 300), QPoint(505, 325) }) {
        QWidget *widget = form->childAt(origin + point);
        // The point may hit the panel's own margin or the text inside it; both count as the panel
        // being on top.
        QVERIFY2(widget == form->panelXMLSTARLIZENZ || form->panelXMLSTARLIZENZ->isAncestorOf(widget),
            qPrintable(QStringLiteral("at %1,%2").arg(point.x()).arg(point.y())));
    }
}

void TestFormInfo::logos()
{
    const auto form = Build(QString());
    const struct
    {
        const QLabel *label;
        QSize size;
    } logos[] = { { form->imageKELB, QSize(221, 123) }, { form->imageORLE, QSize(173, 105) },
        { form->imageBRUN, QSize(160, 42) } };
    for (const auto &logo : logos) {
        QCOMPARE(logo.label->pixmap().size(), logo.size);
        QVERIFY(logo.label->text().isEmpty());
    }
    // This picture is 160 by 42 pixels in a control of 207 by 80, so its alignment can be seen,
    // whereas the two logos above fill their controls exactly.
    QVERIFY(form->imageBRUN->alignment() & Qt::AlignHCenter);
    QVERIFY(form->imageBRUN->alignment() & Qt::AlignVCenter);
    QVERIFY(form->imageXMLSTARLICENSE->alignment() & Qt::AlignHCenter);
    QVERIFY(form->imageXMLSTARLICENSE->alignment() & Qt::AlignVCenter);
}

void TestFormInfo::centredOverMainWindow()
{
    const auto form = Build(QString());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Frame geometry includes the title bar, so it is read only after the window has been exposed.
    const QPoint offset = form->frameGeometry().center() - FMainWindow->frameGeometry().center();
    // Allows for rounding, such as one pixel in each direction when a width or height is odd.
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
}

void TestFormInfo::licensePicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("shown");
    QTest::newRow("licence file") << LicensePath("Copyright (c) 2002-2004 Mikhail Grushinskiy") << true;
    QTest::newRow("empty licence file") << LicensePath(QByteArray()) << true;
    QTest::newRow("missing file") << FDir->filePath(QStringLiteral("fehlt/License.txt")) << false;
    // Creates a directory under the file's name, so the path exists but is not a file that could
    // be read.
    QDir(FDir->path()).mkpath(QStringLiteral("ordner/License.txt"));
    QTest::newRow("directory named like the file") << FDir->filePath(QStringLiteral("ordner/License.txt")) << false;
    QTest::newRow("no path") << QString() << false;
}

void TestFormInfo::licensePicture()
{
    QFETCH(QString, path);
    QFETCH(bool, shown);
    const auto form = Build(path);
    QVERIFY(form);
    // A path without a licence file is a normal case: the dialog is built and no error is
    // reported. Compare unreadableLicense, where the file exists.
    QVERIFY(FErrors.isEmpty());
    // isVisible is true only while the parents are shown as well, so the dialog has to be on the
    // screen before the picture is asked.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->imageXMLSTARLICENSE->isVisible(), shown);
    QCOMPARE(form->imageXMLSTARLICENSE->isEnabled(), shown);
    // The picture is given either way.
    QCOMPARE(form->imageXMLSTARLICENSE->pixmap().toImage(), FCertificate.toImage());
    QVERIFY(!form->panelXMLSTARLIZENZ->isVisible());
}

void TestFormInfo::licenseText_data()
{
    // The rows expect CR LF, CR and LF to be turned into LF and one break at the end to be
    // dropped.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CR LF") << QByteArray("Zeile 1\r\nZeile 2\r\n") << QStringLiteral("Zeile 1\nZeile 2");
    QTest::newRow("LF") << QByteArray("Zeile 1\nZeile 2") << QStringLiteral("Zeile 1\nZeile 2");
    QTest::newRow("CR") << QByteArray("Zeile 1\rZeile 2\r") << QStringLiteral("Zeile 1\nZeile 2");
    // CR LF counts as one break, so "\r\n\n" gives two and leaves one empty line; "\r\r" does the
    // same after the b.
    QTest::newRow("mixed, empty lines kept") << QByteArray("a\r\n\nb\r\rc") << QStringLiteral("a\n\nb\n\nc");
    QTest::newRow("UTF-8") << QByteArray("Mònica Ramírez Arceda ©\n") << QStringLiteral("Mònica Ramírez Arceda ©");
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFLizenz") << QStringLiteral("Lizenz");
    // The length is given because the constructor would otherwise stop at the NUL itself: 6 bytes,
    // the NUL and 4 more make 11.
    QTest::newRow("text ends at a NUL byte") << QByteArray("Lizenz\0Rest", 11) << QStringLiteral("Lizenz");
    QTest::newRow("empty") << QByteArray() << QString();
    // The pair is a single break and also the last one, so nothing is left. An empty and a null
    // QString compare as equal.
    QTest::newRow("only a line break") << QByteArray("\r\n") << QString();
}

void TestFormInfo::licenseText()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    // The file is written within the row, not in the table function, so each row reads its own
    // bytes from the shared path.
    const auto form = Build(LicensePath(content));
    QVERIFY(form);
    QCOMPARE(form->memoXMLSTARLICENSE->toPlainText(), expected);
}

void TestFormInfo::licenseReadAnewAtEveryOpening()
{
    const QString path = LicensePath("Erste Fassung");
    {
        // The inner block destroys the first dialog before the file changes.
        const auto form = Build(path);
        QCOMPARE(form->memoXMLSTARLICENSE->toPlainText(), QStringLiteral("Erste Fassung"));
    }
    // The returned path is the same as above, so only the content changes for the second dialog.
    LicensePath("Zweite Fassung\nmit zwei Zeilen");
    const auto form = Build(path);
    QCOMPARE(form->memoXMLSTARLICENSE->toPlainText(), QStringLiteral("Zweite Fassung\nmit zwei Zeilen"));
}

void TestFormInfo::largeLicenseOpens()
{
    QByteArray content;
    QString expected;
    const QByteArray line = "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED.";
    while (content.size() < 1024 * 1024) {
        content += line + "\r\n";
        expected += QString::fromLatin1(line) + u'\n';
    }
    // The last line break is dropped by the dialog as well.
    expected.chop(1);
    const auto form = Build(LicensePath(content));
    QVERIFY(form);
    QCOMPARE(form->memoXMLSTARLICENSE->toPlainText(), expected);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Calls the enter handler directly, with no event in between.
    form->imageXMLSTARLICENSEMouseEnter();
    QVERIFY(form->panelXMLSTARLIZENZ->isVisible());
    // grab paints the text into a picture, so drawing a text of one megabyte is tried too, not
    // just loading it.
    QVERIFY(!form->memoXMLSTARLICENSE->grab().isNull());
}

void TestFormInfo::unreadableLicense_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("systemError");
    // The path is a marker, not a file: the test replaces it, so that the file is created and
    // locked within the row itself.
    QTest::newRow("no permission to read") << QStringLiteral("permission") << QStringLiteral("Zugriff verweigert.");
#ifdef Q_OS_LINUX
    // A regular file that no one can read from at its start, not even an administrator.
    QTest::newRow("read error") << QStringLiteral("/proc/self/mem")
                                << QStringLiteral("Systemfehler: Input/output error");
#endif
}

void TestFormInfo::unreadableLicense()
{
    QFETCH(QString, path);
    QFETCH(QString, systemError);
    if (path == QStringLiteral("permission")) {
        path = LicensePath("geheim");
        // Takes all rights away after writing; the other way round the content could not be
        // written.
        QFile::setPermissions(path, QFileDevice::Permissions());
        QFile probe(path);
        // An administrator can open the file in spite of its mode, and then the case cannot be set
        // up, so the row is skipped.
        if (probe.open(QIODevice::ReadOnly)) {
            // The rights are given back because the next LicensePath call has to write to the same
            // file.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QSKIP("Running with rights that read any file (root): file modes cannot make the licence unreadable.");
        }
    }
    const auto form = Build(path);
    // Done before the checks, since a failing check leaves the function at once and would keep the
    // file locked for later tests. A path outside the temporary directory is not touched.
    if (path.startsWith(FDir->path()))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(!form);
    // Comparing the whole list also proves that one box was raised, not two.
    QCOMPARE(FErrors,
        QStringList { QStringLiteral("Fehler|")
            + QStringLiteral("Datei %1 kann nicht geöffnet werden. %2")
                  .arg(QDir::toNativeSeparators(path), systemError) });
}

// The info button with an unreadable licence: the error box, and no dialog waits for an answer.
void TestFormInfo::unreadableLicenseShowsNoDialog()
{
#ifndef Q_OS_LINUX
    QSKIP("Needs a file that cannot be read even with full rights.");
#endif
    QWidget *modal = nullptr;
    QTimer guard;
    guard.setSingleShot(true);
    // If a dialog did open, its event loop would run this timer, which notes the window and closes
    // it; the test then fails instead of hanging.
    connect(&guard, &QTimer::timeout, this, [&modal] {
        modal = QApplication::activeModalWidget();
        if (modal)
            modal->close();
    });
    guard.start(0);
    ShowInfoDialog(FMainWindow.get(), QStringLiteral("/proc/self/mem"), FCertificate);
    QCOMPARE(FErrors.size(), 1);
    // ShowInfoDialog may return without having processed events, so the loop is run here until the
    // timer has fired. Only then does a null window mean that no dialog was waiting.
    QTRY_VERIFY(!guard.isActive());
    QCOMPARE(modal, nullptr);
}

void TestFormInfo::licensePanelFollowsThePointer()
{
    const auto form = Build(LicensePath("Lizenztext"));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QLabel *picture = form->imageXMLSTARLICENSE;
    QFrame *panel = form->panelXMLSTARLIZENZ;
    // The panel never covers the picture, so showing it cannot make the pointer leave.
    QVERIFY(!panel->geometry().intersects(picture->geometry()));

    QVERIFY(!panel->isVisible());
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    // sendEvent returns after the handler has run, so the panel can be checked at once.
    QCoreApplication::sendEvent(picture, &enter);
    QVERIFY(panel->isVisible());
    QCOMPARE(form->memoXMLSTARLICENSE->toPlainText(), QStringLiteral("Lizenztext"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(picture, &leave);
    QVERIFY(!panel->isVisible());
    QCoreApplication::sendEvent(picture, &enter);
    QVERIFY(panel->isVisible());

    // Entering other controls does nothing.
    QCoreApplication::sendEvent(picture, &leave);
    QCoreApplication::sendEvent(form->imageBRUN, &enter);
    QCoreApplication::sendEvent(form->labelXMLSTARTLNK, &enter);
    QVERIFY(!panel->isVisible());
}

void TestFormInfo::openedTwice()
{
    const QString path = LicensePath("Lizenz");
    // Texts of the first opening, with which the second has to agree, so that nothing is carried
    // over from one dialog to the next.
    QStringList firstTexts;
    for (int opening = 0; opening < 2; ++opening) {
        const auto form = Build(path);
        QVERIFY(form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(!form->panelXMLSTARLIZENZ->isVisible());
        QStringList texts { form->windowTitle(), form->memoXMLSTARLICENSE->toPlainText() };
        for (const QLabel *label : form->findChildren<QLabel *>())
            texts << label->objectName() + u'=' + label->text();
        if (opening == 0)
            firstTexts = texts;
        else
            QCOMPARE(texts, firstTexts);
        // The dialog is closed with the licence panel open, so the check at the top of the next
        // round shows that a new dialog starts with it hidden.
        form->imageXMLSTARLICENSEMouseEnter();
        form->buttonOK->click();
        QVERIFY(!form->isVisible());
    }
}

void TestFormInfo::linkOpensItsOwnText_data()
{
    QTest::addColumn<QString>("name");
    // A null string leaves the label's own text in place.
    QTest::addColumn<QString>("changedText");
    QTest::addColumn<QUrl>("expected");
    QTest::newRow("maker") << "labelKELBLNK" << QString() << QUrl(QString::fromUtf8(DUDUDOZID_WEBSITE));
    QTest::newRow("validator") << "labelXMLSTARTLNK" << QString()
                               << QUrl(QStringLiteral("https://xmlstar.sourceforge.net/"));
    QTest::newRow("editor component") << "labelSYNEDITLNK" << QString()
                                      << QUrl(
                                             QStringLiteral("https://www.riverbankcomputing.com/software/qscintilla/"));
    // Changing the label before the click shows that the address is read from the label at that
    // moment, not from a fixed value.
    QTest::newRow("maker, text changed") << "labelKELBLNK" << QStringLiteral("https://example.org/anders")
                                         << QUrl(QStringLiteral("https://example.org/anders"));
    // Blanks around the text are expected to be removed before it is opened.
    QTest::newRow("validator, text changed") << "labelXMLSTARTLNK" << QStringLiteral(" http://example.org/x ")
                                             << QUrl(QStringLiteral("http://example.org/x"));
}

void TestFormInfo::linkOpensItsOwnText()
{
    QFETCH(QString, name);
    QFETCH(QString, changedText);
    QFETCH(QUrl, expected);
    const auto form = Build(QString());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *link = form->findChild<QLabel *>(name);
    QVERIFY(link);
    if (!changedText.isNull())
        link->setText(changedText);
    QTest::mouseClick(link, Qt::LeftButton);
    // The whole list is compared, so a click that opened the address twice would fail as well.
    QCOMPARE(FOpened, QList<QUrl> { expected });
    QVERIFY(form->isVisible());
}

void TestFormInfo::linkNeedsPressAndReleaseOnIt()
{
    const auto form = Build(QString());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QLabel *link = form->labelKELBLNK;
    QTest::mouseClick(link, Qt::RightButton);
    QTest::mousePress(link, Qt::LeftButton);
    // The point lies 20 pixels to the left of the label, but the release still goes to the label
    // that was pressed.
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(-20, 5)); // released outside
    QTest::mouseRelease(form->labelXMLSTARTLNK, Qt::LeftButton); // released without a press there
    QTest::mouseClick(form->labelSUPPORT, Qt::LeftButton); // plain text, no link
    QVERIFY(FOpened.isEmpty());
    // A proper click still works afterwards, so the empty list above was not due to a link that
    // does nothing at all.
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(FOpened.size(), 1);
}

void TestFormInfo::supportMail()
{
    const auto form = Build(QString());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QString subject = QStringLiteral("Supportanfrage KELB-XML-Dududozid ") + Version();
    const QString body = QStringLiteral("Sehr geehrte Damen und Herren,");

    // The second address is not the configured one and shows that the recipient comes from the
    // label's text.
    for (const QString &recipient :
        { QString::fromUtf8(DUDUDOZID_SUPPORT_MAIL), QStringLiteral("hilfe@labor.example") }) {
        // Emptied in each round, so that the count of one below refers to the current recipient.
        FOpened.clear();
        form->labelSUPPORTMAILTO->setText(recipient);
        QTest::mouseClick(form->labelSUPPORTMAILTO, Qt::LeftButton);
        QCOMPARE(FOpened.size(), 1);
        const QUrl url = FOpened.first();
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        QCOMPARE(url.path(QUrl::FullyDecoded), recipient);
        const QUrlQuery query(url);
        // The items are compared decoded and in order, subject before body, so the blanks and the
        // comma are checked as a mail program would read them.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded),
            (QList<std::pair<QString, QString>> {
                { QStringLiteral("subject"), subject }, { QStringLiteral("body"), body } }));
        QCOMPARE(url.toEncoded(), TMail::ComposeUrl(recipient, subject, body).toEncoded());
    }
    QVERIFY(FErrors.isEmpty());
    // No mail program on the desktop: a box gives the address to write to.
    SetShellHandler([](const QUrl &) { return false; });
    QTest::mouseClick(form->labelSUPPORTMAILTO, Qt::LeftButton);
    QCOMPARE(FErrors.size(), 1);
    QVERIFY2(FErrors.first().startsWith(QStringLiteral("Supportanfrage|")), qPrintable(FErrors.first()));
    // The label still holds the second recipient from the loop, so that is the address the box has
    // to name.
    QVERIFY2(FErrors.first().endsWith(QStringLiteral("\nhilfe@labor.example")), qPrintable(FErrors.first()));
}

void TestFormInfo::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << true;
}

void TestFormInfo::keys()
{
    QFETCH(int, key);
    QFETCH(bool, closes);
    const auto form = Build(LicensePath("Lizenz"));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // OK has the focus from the start, which is why Enter or Space closes the dialog without a Tab
    // before it.
    QCOMPARE(form->focusWidget(), form->buttonOK);
    QTest::keyClick(form->buttonOK, Qt::Key(key));
    QCOMPARE(form->isVisible(), !closes);
    if (!closes) {
        // Escape aimed at the dialog itself is ignored as well.
        QTest::keyClick(form.get(), Qt::Key_Escape);
        QVERIFY(form->isVisible());
    }
}

// The modal run as the info button does it: OK has the focus and ends it.
void TestFormInfo::modalRunFocusAndOk()
{
    const auto form = Build(LicensePath("Lizenz"));
    QWidget *focused = nullptr;
    QWidget *modal = nullptr;
    // exec blocks until the dialog ends, so the click is queued first and runs inside its event
    // loop. The values are only noted there, because a failing check in the lambda would leave the
    // lambda and not the test.
    QTimer::singleShot(0, form.get(), [&] {
        modal = QApplication::activeModalWidget();
        focused = form->focusWidget();
        QTest::mouseClick(form->buttonOK, Qt::LeftButton);
    });
    // Should the click not end the run, this ends it so the failure shows.
    QTimer::singleShot(5000, form.get(), [&] { form->done(-1); });
    const int result = form->exec();
    QCOMPARE(modal, form.get());
    QCOMPARE(focused, form->buttonOK);
    // OK ends the dialog with Rejected, so callers cannot tell it from closing by this value. The
    // emergency end uses -1, which fails here.
    QCOMPARE(result, int(QDialog::Rejected));
}

// Without a mouse: Tab reaches every link and the certificate, Enter or Space
// opens a link, the focused link looks different, and the licence text shows
// while the certificate (or the text itself) has the focus.
void TestFormInfo::keyboardReachesLinks()
{
    const auto form = Build(LicensePath("Lizenztext"));
    form->show();
    form->activateWindow();
    // QApplication::focusWidget returns null while no window of the application is active.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form->buttonOK));
    // Taken while OK has the focus, as the picture to compare with the focused link below.
    const QImage unfocused = form->labelKELBLNK->grab().toImage();

    QStringList order;
    QStringList panelShown;
    // Six controls follow OK, so the seventh Tab has to come back to it and close the ring.
    for (int i = 0; i < 7; ++i) {
        // The key goes to whatever has the focus now, so each step starts from where the last one
        // ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
        if (form->panelXMLSTARLIZENZ->isVisible())
            panelShown << order.last();
    }
    QCOMPARE(order,
        (QStringList { "labelKELBLNK", "labelSUPPORTMAILTO", "labelXMLSTARTLNK", "imageXMLSTARLICENSE",
            "memoXMLSTARLICENSE", "labelSYNEDITLNK", "buttonOK" }));
    QCOMPARE(panelShown, (QStringList { "imageXMLSTARLICENSE", "memoXMLSTARLICENSE" }));

    form->labelKELBLNK->setFocus();
    // Any difference in the pixels is enough; how the focus is drawn is left open.
    QVERIFY(form->labelKELBLNK->grab().toImage() != unfocused);
    QTest::keyClick(form->labelKELBLNK, Qt::Key_Return);
    form->labelSYNEDITLNK->setFocus();
    QTest::keyClick(form->labelSYNEDITLNK, Qt::Key_Space);
    form->labelXMLSTARTLNK->setFocus();
    QTest::keyClick(form->labelXMLSTARTLNK, Qt::Key_Enter);
    // Return, Space and the keypad's Enter each opened one link, in the order pressed.
    QCOMPARE(FOpened,
        (QList<QUrl> { QUrl(QString::fromUtf8(DUDUDOZID_WEBSITE)),
            QUrl(QStringLiteral("https://www.riverbankcomputing.com/software/qscintilla/")),
            QUrl(QStringLiteral("https://xmlstar.sourceforge.net/")) }));
    form->labelSUPPORTMAILTO->setFocus();
    QTest::keyClick(form->labelSUPPORTMAILTO, Qt::Key_Return);
    // The mail link is the fourth entry; the list has not been cleared since the three web links.
    QCOMPARE(FOpened.size(), 4);
    QCOMPARE(FOpened.last().scheme(), QStringLiteral("mailto"));
    QVERIFY(form->isVisible()); // Enter on a link does not press OK
}

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestFormInfo)
#include "tst_forminfo.moc"
