/*
 * Checks that file errors come out as fixed German sentences, whether they start as an errno code,
 * as Qt's wording or as text that is already German. One test feeds codes straight into the
 * message functions; the other provokes real failures in a temporary folder and passes on what
 * QFile reports, before and after Qt's German translation is loaded. Qt Test runs a test slot once
 * per row of the slot of the same name ending in _data, so column names and types there must match
 * the QFETCH lines.
 */
#include "filemessages.h"

#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>

class TestFileMessages : public QObject
{
    Q_OBJECT

private slots:
    void codes_data();
    void codes();
    void realFailures_data();
    void realFailures();
};

void TestFileMessages::codes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << ENOENT << QStringLiteral("Die Datei oder das Verzeichnis ist nicht vorhanden.");
    QTest::newRow("access") << EACCES << QStringLiteral("Zugriff verweigert.");
    // EPERM shares its sentence with EACCES, so the text does not tell the two codes apart.
    QTest::newRow("not permitted") << EPERM << QStringLiteral("Zugriff verweigert.");
    QTest::newRow("folder") << EISDIR << QStringLiteral("Der Pfad bezeichnet ein Verzeichnis, keine Datei.");
    QTest::newRow("file in the path") << ENOTDIR << QStringLiteral("Ein Teil des Pfades ist kein Verzeichnis.");
    QTest::newRow("read-only") << EROFS << QStringLiteral("Das Dateisystem ist schreibgeschützt.");
    QTest::newRow("disk full") << ENOSPC
                               << QStringLiteral("Auf dem Datenträger ist nicht genügend Speicherplatz vorhanden.");
    QTest::newRow("quota") << EDQUOT << QStringLiteral("Das Speicherkontingent auf dem Datenträger ist erschöpft.");
    QTest::newRow("name too long") << ENAMETOOLONG << QStringLiteral("Der Dateiname oder der Pfad ist zu lang.");
    QTest::newRow("link loop") << ELOOP << QStringLiteral("Der Pfad enthält zu viele symbolische Verknüpfungen.");
    QTest::newRow("too many links") << EMLINK << QStringLiteral("Zu viele Verknüpfungen.");
    QTest::newRow("memory") << ENOMEM << QStringLiteral("Nicht genügend Arbeitsspeicher.");
    // A code without a sentence of its own gets the prefix and the system's wording, so this row
    // depends on the C library's text for EIO.
    QTest::newRow("other") << EIO << QStringLiteral("Systemfehler: Input/output error");
}

void TestFileMessages::codes()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(SystemErrorText(code), text);
    // As Qt's file classes word it, and once more: the German text stays.
    QCOMPARE(SystemErrorText(qt_error_string(code)), text);
    // A second pass must change nothing: "Systemfehler: Input/output error" may not gain another
    // prefix.
    QCOMPARE(SystemErrorText(text), text);
    QCOMPARE(CannotCreateFileMessage(QStringLiteral("/tmp/x.XMLRES"), qt_error_string(code)),
        QStringLiteral("Datei \"/tmp/x.XMLRES\" kann nicht erstellt werden. ") + text);
}

void TestFileMessages::realFailures_data()
{
    QTest::addColumn<QString>("path"); // relative to a fresh folder, unless absolute
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("code");
    QTest::newRow("missing file") << QStringLiteral("fehlt.xml") << false << ENOENT;
    QTest::newRow("missing folder") << QStringLiteral("fehlt/neu.XMLRES") << true << ENOENT;
    QTest::newRow("a file where a folder belongs") << QStringLiteral("datei/neu.XMLRES") << true << ENOTDIR;
    QTest::newRow("a folder where a file belongs") << QStringLiteral("ordner") << false << EISDIR;
    // 300 characters exceed the 255 that common file systems allow for one name.
    QTest::newRow("name too long") << QString(300, QLatin1Char('n')) << false << ENAMETOOLONG;
    QTest::newRow("links in a circle") << QStringLiteral("kreis") << false << ELOOP;
#ifdef Q_OS_LINUX
    // Opening this device succeeds; the data written to it is what fails.
    QTest::newRow("disk full") << QStringLiteral("/dev/full") << true << ENOSPC;
    // Here too the open succeeds, and only the read at offset 0 fails.
    QTest::newRow("read error") << QStringLiteral("/proc/self/mem") << false << EIO;
#endif
}

void TestFileMessages::realFailures()
{
    QFETCH(QString, path);
    QFETCH(bool, write);
    QFETCH(int, code);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("ordner")));
    QFile file(dir.filePath(QStringLiteral("datei")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The first link points to a name that does not exist yet; the second one closes the circle.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("kreis2")), dir.filePath(QStringLiteral("kreis"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("kreis")), dir.filePath(QStringLiteral("kreis2"))));
    if (!path.startsWith(QLatin1Char('/')))
        path = dir.filePath(path);

    // Once in Qt's own words, once with its German translation loaded, as the program runs.
    QTranslator translator;
    for (const bool german : { false, true }) {
        if (german) {
            QVERIFY(translator.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
            QCoreApplication::installTranslator(&translator);
        }
        QFile probe(path);
        bool failed = false;
        if (write)
            failed = !probe.open(QIODevice::WriteOnly) || probe.write("x") != 1 || !probe.flush();
        else
            failed = !probe.open(QIODevice::ReadOnly) || probe.read(1).isEmpty();
        QVERIFY(failed);
        const QString message = CannotOpenFileMessage(path, probe.errorString());
        // Both passes expect the same sentence, so the loaded translation must make no difference.
        QCOMPARE(message, QStringLiteral("Datei %1 kann nicht geöffnet werden. %2").arg(path, SystemErrorText(code)));
    }
    // The next row's first pass needs Qt's untranslated words again.
    QCoreApplication::removeTranslator(&translator);
}

QTEST_GUILESS_MAIN(TestFileMessages)
#include "tst_filemessages.moc"
