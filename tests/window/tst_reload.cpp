/*
 * Tests how a check deals with a lab file that changed on disk after it was loaded. One
 * data-driven test works on the stamp alone: it takes one from an opened file, alters the file,
 * and compares what DocumentChange reports. The other goes through the window: load, alter,
 * validate, then read the list, the boxes and the view. In both, the string in the "edit" column
 * picks the alteration by comparison in an if chain, so a new row needs a matching branch, and
 * "none" matches no branch on purpose.
 */
#include "checkrules.h"
#include "documentstamp.h"
#include "errorboxes.h"
#include "formmain.h"
#include "installation.h"
#include "resultitems.h"

#include <QDir>
#include <QLabel>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Writes `bytes` over the file and sets its modification time back to what it was.
void RewriteKeepingTime(const QString &path, const QByteArray &bytes)
{
    // Read before the file is opened, because truncating and writing move the modification time.
    const QDateTime modified = QFileInfo(path).lastModified();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    // The bytes must reach the file before its time is set; a write left in the buffer until close
    // would move the time again.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    // Proves that the file system kept the time exactly. Otherwise a changed time could give the
    // edit away, and the rows that rely on equal times would prove nothing.
    QCOMPARE(QFileInfo(path).lastModified(), modified);
}

} // namespace

// A check never reports on text the file no longer holds: a file changed on
// disk since it was loaded is loaded again before it is checked.
class TestReload : public QObject
{
    Q_OBJECT

    QTemporaryDir FTemp;

private slots:
    void initTestCase();
    void documentChange_data();
    void documentChange();
    void changedFileIsLoadedAgain_data();
    void changedFileIsLoadedAgain();
};

void TestReload::initTestCase()
{
    QVERIFY(FTemp.isValid());
    // Temporary folders made from here on land inside FTemp and go away with it. FTemp itself was
    // created with the test object, before the variable was set.
    qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
}

void TestReload::documentChange_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("expected");
    QTest::newRow("untouched") << QStringLiteral("none") << int(TDocumentChange::Unchanged);
    QTest::newRow("touched, same bytes") << QStringLiteral("touch") << int(TDocumentChange::Unchanged);
    // "4,1" becomes "9,9": as many bytes as before and the old time, so neither size nor
    // modification time tells the two apart.
    QTest::newRow("same size and time, other bytes") << QStringLiteral("same size") << int(TDocumentChange::Changed);
    QTest::newRow("longer") << QStringLiteral("longer") << int(TDocumentChange::Changed);
    QTest::newRow("replaced by another file") << QStringLiteral("replace") << int(TDocumentChange::Changed);
    QTest::newRow("deleted") << QStringLiteral("delete") << int(TDocumentChange::Gone);
    QTest::newRow("replaced by a folder") << QStringLiteral("folder") << int(TDocumentChange::Gone);
    // Opening a pipe for reading normally blocks until a writer comes, so this row would hang if
    // the path were opened that way.
    QTest::newRow("replaced by a pipe") << QStringLiteral("pipe") << int(TDocumentChange::Gone);
}

void TestReload::documentChange()
{
    QFETCH(QString, edit);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Befund.xml"));
    const QByteArray first = Declaration + "<r>Kalium 4,1</r>\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(first);
    }
    QFile opened;
    TFileIdentity identity;
    QVERIFY(OpenRegularFile(opened, path, nullptr, &identity));
    // Identity and bytes come from the same open file, so the stamp describes one state of it. It
    // is not const: DocumentChange gets it below and may bring it up to date.
    TDocumentStamp stamp = StampDocument(identity, opened.readAll());
    opened.close();

    if (edit == QStringLiteral("touch")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A minute ahead, so the new time differs from the one at loading even where file times
        // are coarse. Opening without Truncate leaves the bytes alone.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    } else if (edit == QStringLiteral("same size")) {
        RewriteKeepingTime(path, Declaration + "<r>Kalium 9,9</r>\n");
    } else if (edit == QStringLiteral("longer")) {
        RewriteKeepingTime(path, Declaration + "<r>Kalium 14,1</r>\n");
    } else if (edit == QStringLiteral("replace")) {
        const QString other = dir.filePath(QStringLiteral("neu.xml"));
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Declaration + "<r>Natrium 1,0</r>\n");
        file.close();
        // QFile::rename does not overwrite an existing file, so the old one has to go first.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(other, path));
    } else if (edit == QStringLiteral("delete")) {
        QVERIFY(QFile::remove(path));
    } else if (edit == QStringLiteral("folder")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else if (edit == QStringLiteral("pipe")) {
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    QString error;
    QCOMPARE(int(DocumentChange(path, stamp, &error)), expected);
    // A reason is given exactly when the file is gone; the other two results leave the text empty.
    QCOMPARE(error.isEmpty(), expected != int(TDocumentChange::Gone));
    // Once compared and found the same, the bytes are not read again.
    if (expected == int(TDocumentChange::Unchanged)) {
        // In the "touch" row the file's time has moved since the stamp was taken, so the two are
        // equal here only if DocumentChange stored the new identity in the stamp.
        TFileIdentity now;
        QVERIFY(FileIdentity(path, now));
        QVERIFY(now == stamp.Identity);
    }
}

void TestReload::changedFileIsLoadedAgain_data()
{
    QTest::addColumn<QString>("edit");
    // Each entry is compared as the beginning of a line, so paths and counts that follow it may
    // vary.
    QTest::addColumn<QStringList>("expected"); // the first lines of the list afterwards
    QTest::addColumn<QByteArray>("shown"); // the view's text afterwards
    QTest::addColumn<int>("boxes");

    // Without the line break that ends the file, since the view's text is compared without it.
    const QByteArray fixed = Declaration + "<r>\n<a>7</a>\n</r>";
    QTest::newRow("unchanged") << QStringLiteral("none") << QStringList { QStringLiteral("Validiere gegen XSD: ") }
                               << Declaration + "<r>\n<a>x</a>\n</r>" << 0;
    QTest::newRow("content changed, same size and time")
        << QStringLiteral("fix")
        << QStringList { QStringLiteral("Die Datei wurde seit dem Laden geändert und wurde neu geladen."),
               QStringLiteral("Validiere gegen XSD: "), QStringLiteral("Die XML-Datei ist technisch konform") }
        << fixed << 0;
    // Gone: not checked, and the view keeps the text it showed, said to be no longer the file.
    const QStringList notChecked { QStringLiteral("Datei "), DocumentGoneText() };
    const QByteArray kept = Declaration + "<r>\n<a>x</a>\n</r>";
    // One box is expected for a single check; the test validates twice for this row and drops the
    // second box before it compares the count.
    QTest::newRow("deleted") << QStringLiteral("delete") << notChecked << kept << 1;
    QTest::newRow("replaced by a folder") << QStringLiteral("folder") << notChecked << kept << 1;
    QTest::newRow("now Latin-1") << QStringLiteral("latin1")
                                 << QStringList { QStringLiteral("XML muss UTF-8 codiert sein.") } << QByteArray() << 1;
}

void TestReload::changedFileIsLoadedAgain()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, expected);
    QFETCH(QByteArray, shown);
    QFETCH(int, boxes);

    TTestInstallation inst;
    inst.Build(true, true, true, true, false);
    // Allows integers in <a>: the loaded "x" breaks the schema and the rewritten "7" meets it, so
    // a conforming verdict can come only from the new text.
    inst.WriteFile(QStringLiteral("XSD/int.xsd"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
        "  <xs:annotation><xs:documentation>Ganzzahlen</xs:documentation></xs:annotation>\n"
        "  <xs:element name=\"r\"><xs:complexType><xs:sequence>\n"
        "    <xs:element name=\"a\" type=\"xs:int\" maxOccurs=\"unbounded\"/>\n"
        "  </xs:sequence></xs:complexType></xs:element>\n"
        "</xs:schema>\n");
    const QString path = inst.AppDir() + QStringLiteral("Befund.xml");
    inst.WriteFile(QStringLiteral("Befund.xml"), Declaration + "<r>\n<a>x</a>\n</r>\n");
    TBoxes shownBoxes;
    TformMain window(inst.AppDir());
    QVERIFY(window.LoadDocument(path));

    if (edit == QStringLiteral("fix"))
        RewriteKeepingTime(path, Declaration + "<r>\n<a>7</a>\n</r>\n");
    else if (edit == QStringLiteral("delete") || edit == QStringLiteral("folder"))
        QVERIFY(QFile::remove(path));
    // A second chain, not a continuation of the first: "folder" passes through both, first
    // removing the file, then making a folder under its name.
    if (edit == QStringLiteral("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (edit == QStringLiteral("latin1"))
        RewriteKeepingTime(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>\xe4</r>\n");
    window.ValidateDocument();

    const QStringList items = Items(window);
    // Checked first because at() in the loop below must not go past the end of the list.
    QVERIFY2(items.size() >= expected.size(), qPrintable(items.join(u'|')));
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(items.at(i).startsWith(expected.at(i)), qPrintable(items.at(i)));
    if (edit == QStringLiteral("delete") || edit == QStringLiteral("folder")) {
        QCOMPARE(items.size(), 2);
        QVERIFY2(items.at(0).startsWith(
                     QStringLiteral("Datei %1 kann nicht geöffnet werden. ").arg(QDir::toNativeSeparators(path))),
            qPrintable(items.at(0)));
        // Nothing claims a reload, and a second try says the same again.
        window.ValidateDocument();
        // The same two lines again: the second check replaces the list instead of adding to it.
        QCOMPARE(Items(window), items);
        QCOMPARE(shownBoxes.Texts.size(), 2);
        // Leaves one text, so that the count shared by all rows at the end holds here too.
        shownBoxes.Texts.removeLast();
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("staticTextXML"))->text().endsWith(DocumentGoneMark()));
    }
    if (edit == QStringLiteral("latin1"))
        QCOMPARE(items.size(), 2); // the rejection and its reason; no check of the rejected text
    QCOMPARE(window.Lines().LfText(), shown);
    QCOMPARE(shownBoxes.Texts.size(), boxes);
}

QTEST_MAIN(TestReload)
#include "tst_reload.moc"
