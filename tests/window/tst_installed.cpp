// A real installation folder, as built or as unpacked from the package, run
// once through the window: it starts without an error box, checks the sample
// lab files against the sample schemas and ends without an error box.
//
// The folder is the build's own unless DUDUDOZID_INSTALLED_APPDIR names
// another one (the packaging check points it at the unpacked package).

#include "errorboxes.h"
#include "formmain.h"
#include "installation.h"
#include "resultitems.h"

#include <QComboBox>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TestInstalled : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void checkSamples_data();
    void checkSamples();

private:
    QString FAppDir;
    std::unique_ptr<TUserConfig> FUserConfig;
    TWritableCheck FPreviousCheck;
};

void TestInstalled::initTestCase()
{
    FAppDir = qEnvironmentVariable("DUDUDOZID_INSTALLED_APPDIR", QStringLiteral(DUDUDOZID_BUILD_APPDIR));
    if (!FAppDir.endsWith(QLatin1Char('/')))
        FAppDir += QLatin1Char('/');
    qInfo("Installation folder: %s", qPrintable(FAppDir));
    QVERIFY(QFileInfo(FAppDir + QStringLiteral("dududozid")).isExecutable());
    // Run as a system-wide installation: the settings go to the test's own user folder, the folder stays as it is.
    FUserConfig = std::make_unique<TUserConfig>();
    FPreviousCheck = SetWritableCheck([](const QString &) { return false; });
}

void TestInstalled::cleanupTestCase()
{
    SetWritableCheck(FPreviousCheck);
    FUserConfig.reset();
}

void TestInstalled::checkSamples_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QStringList>("findings"); // each finding's position, then a word of its message
    QTest::newRow("Laborbefund with faults")
        << "Laborbefund_fehlerhaft.xml"
        << "Laborbefund.xsd"
        << QStringList { "0004-0041:", "Befundnummer", "0006-0042:", "Befundstatus", "0015-0013:", "Telefax",
               "0028-0094:", "Geburtsdatum", "0039-0037:", "Material", "0051-0089:", "Wert", "0065-0014:", "Freigabe",
               "0066-0015:", "ErgebnisZuProbe" };
    QTest::newRow("valid Laborbefund") << "Laborbefund_gueltig.xml"
                                       << "Laborbefund.xsd" << QStringList();
    QTest::newRow("valid Ringversuch") << "Ringversuch_gueltig.xml"
                                       << "Ringversuch.xsd" << QStringList();
    QTest::newRow("valid Probenbegleitschein") << "Probenbegleitschein_gueltig.xml"
                                               << "Probenbegleitschein.xsd" << QStringList();
}

void TestInstalled::checkSamples()
{
    QFETCH(QString, sample);
    QFETCH(QString, schema);
    QFETCH(QStringList, findings);
    TBoxes boxes;
    {
        TformMain window(FAppDir);
        QCOMPARE(boxes.Texts, QStringList());
        QVERIFY(window.Ready());
        QCOMPARE(window.findChild<QToolButton *>(QStringLiteral("speedButtonHELP"))->toolTip(),
            QStringLiteral("Programmhilfe. (F1)"));
        QVERIFY(QFileInfo(window.LicenseFilePath()).isFile());

        const qsizetype index = window.SchemaFiles().indexOf(schema);
        QVERIFY2(index >= 0, qPrintable(window.SchemaFiles().join(QLatin1Char(' '))));
        window.findChild<QComboBox *>(QStringLiteral("comboBoxXSDList"))->setCurrentIndex(int(index));

        // The file comes in as the file manager hands it over.
        const QString path = QStringLiteral(DUDUDOZID_SOURCE_DIR "/dist/samples/") + sample;
        window.HandleCommandLine({ path });
        QCOMPARE(window.DocumentPath(), path);
        QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("speedButtonVALIDATE")), Qt::LeftButton);

        const QStringList items = Items(window);
        QCOMPARE(boxes.Texts, QStringList());
        QCOMPARE(items.value(0), QStringLiteral("Validiere gegen XSD: ") + FAppDir + QStringLiteral("XSD/") + schema);
        if (findings.isEmpty()) {
            QCOMPARE(items.value(1), QStringLiteral("Die XML-Datei ist technisch konform zum XML-Schema."));
        } else {
            QCOMPARE(items.value(1),
                QStringLiteral("Die Validierung von %1 ergab %2 Fehler.").arg(sample).arg(findings.size() / 2));
            // Every finding, and under each its German explanation, indented.
            for (qsizetype i = 0; i < findings.size() / 2; ++i) {
                const QString line = items.value(2 + 2 * i);
                QVERIFY2(
                    line.startsWith(findings.at(2 * i)) && line.contains(findings.at(2 * i + 1)), qPrintable(line));
                const QString explanation = items.value(3 + 2 * i);
                QVERIFY2(
                    explanation.startsWith(QString(11, u' ')) && explanation.at(11) != u' ', qPrintable(explanation));
            }
        }
        QCOMPARE(items.value(items.size() - 3), QStringLiteral("Validierung beendet"));
    }
    // The settings are kept at exit without a word.
    QCOMPARE(boxes.Texts, QStringList());
    QVERIFY(QFileInfo::exists(TUserConfig::OwnFile()));
}

QTEST_MAIN(TestInstalled)
#include "tst_installed.moc"
