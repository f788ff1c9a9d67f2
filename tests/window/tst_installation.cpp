// The installation folder the build assembles beside the program.

#include "forminfo.h"
#include "installationlayout.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QtTest>

class TestInstallation : public QObject
{
    Q_OBJECT

    const QString FAppDir = QStringLiteral(DUDUDOZID_APPDIR "/");

private slots:
    void layout();
    void helpPage();
    void validatorLicence();
};

void TestInstallation::layout()
{
    QVERIFY(QFileInfo(FAppDir + QStringLiteral("TOOLS/XML.EXE")).isExecutable());
    QVERIFY(!QDir(FAppDir + QStringLiteral("XSD")).entryList({ QStringLiteral("*.xsd") }, QDir::Files).isEmpty());
    // The validator's network lock, which the installation check asks for.
    QVERIFY(QFileInfo(FAppDir + QStringLiteral("TOOLS/Netzsperre.xml")).isFile());
    QCOMPARE(CheckInstallationFolder(FAppDir), TInstallationProblem::None);
}

void TestInstallation::helpPage()
{
    // The desktop decides a file's type by its extension: the page must be one its browser opens.
    const QString help = FAppDir + QStringLiteral("TOOLS/ZIDEZEROrezavere.html");
    QVERIFY(QFileInfo(help).isFile());
    QCOMPARE(QMimeDatabase().mimeTypeForFile(help).name(), QStringLiteral("text/html"));
    QCOMPARE(QMimeDatabase().mimeTypeForFile(help, QMimeDatabase::MatchExtension).name(), QStringLiteral("text/html"));
}

void TestInstallation::validatorLicence()
{
    // The validator's own notice and permission text, not the packaging file around it.
    QFile file(FAppDir + QStringLiteral("TOOLS/License.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString licence = QString::fromUtf8(file.readAll());
    QVERIFY(licence.contains(QStringLiteral("Copyright (c) 2002-2004 Mikhail Grushinskiy")));
    QVERIFY(licence.contains(QStringLiteral("Permission is hereby granted, free of charge")));
    QVERIFY(licence.trimmed().endsWith(QStringLiteral("OTHER DEALINGS IN THE SOFTWARE.")));
    QVERIFY(!licence.contains(QStringLiteral("Files:")));
    QVERIFY(!licence.contains(QStringLiteral("debian")));
    // The packaging file is kept whole beside the other notices.
    QFile packaging(FAppDir + QStringLiteral("TOOLS/licenses/xmlstarlet-debian-copyright.txt"));
    QVERIFY(packaging.open(QIODevice::ReadOnly));
    QVERIFY(packaging.readAll().contains("Files: *"));

    // The licence panel of the information dialog shows all of it.
    QWidget mainWindow;
    const auto form = CreateInfoDialog(&mainWindow, file.fileName(), QPixmap());
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->imageXMLSTARLICENSEMouseEnter();
    QPlainTextEdit *memo = form->memoXMLSTARLICENSE;
    QVERIFY(memo->isVisible());
    QCOMPARE(memo->toPlainText(), licence.trimmed());
    QCOMPARE(memo->verticalScrollBar()->maximum(), 0);
    const QFontMetrics metrics(memo->font());
    const int lines = int(memo->document()->size().height());
    QVERIFY2(lines * metrics.lineSpacing() <= memo->viewport()->height(),
        qPrintable(QStringLiteral("%1 lines in %2 pixels").arg(lines).arg(memo->viewport()->height())));
}

QTEST_MAIN(TestInstallation)
#include "tst_installation.moc"
