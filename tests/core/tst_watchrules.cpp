// The rules of watching a folder: which names are lab files, when a file is
// due, when a check is repeated, the options' seconds, the state file, and
// where a sorted file goes.

#include "filenames.h"
#include "watchrules.h"

#include <QTest>

// Declaring the type lets it travel inside a QVariant, which is how addColumn, newRow and QFETCH
// carry the cells of a table. The declaration has to stand before the first test that uses the
// type as a column.
Q_DECLARE_METATYPE(TWatchStamp)
Q_DECLARE_METATYPE(QList<TLotFile>)

class TestWatchRules : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void folders_data();
    void folders();
    void due_data();
    void due();
    void afterCheck_data();
    void afterCheck();
    void seconds_data();
    void seconds();
    void polling_data();
    void polling();
    void stateRoundTrip();
    void stateRefused_data();
    void stateRefused();
    void sorting_data();
    void sorting();
    void lotNotice_data();
    void lotNotice();
};

// The case of the extension does not matter, but something must stand before it: ".xml" alone is
// refused. The end of the name decides, so "Befund.tmp.xml" counts although "Befund.xml.part" does
// not. A leading dot refuses a name even when it ends in .xml.
void TestWatchRules::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("watched");
    QTest::newRow("lab file") << "Befund.xml" << true;
    QTest::newRow("upper case") << "BEFUND.XML" << true;
    QTest::newRow("no xml") << "Befund.txt" << false;
    QTest::newRow("only the extension") << ".xml" << false;
    QTest::newRow("hidden while written") << ".Befund.xml" << false;
    QTest::newRow("backup") << "Befund.xml~" << false;
    QTest::newRow("part") << "Befund.xml.part" << false;
    QTest::newRow("tmp") << "Befund.xml.TMP" << false;
    QTest::newRow("tmp before xml") << "Befund.tmp.xml" << true;
}

void TestWatchRules::names()
{
    QFETCH(QString, name);
    QFETCH(bool, watched);
    QCOMPARE(IsWatchedFileName(name), watched);
}

// "ok" and "fehler" are left out while sorting is on, because these are the folders SortFolderFor
// names; watching them would bring sorted files up again. The whole name is compared, so "okay"
// stays watched. A hidden folder is refused even without sorting.
void TestWatchRules::folders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("sorting");
    QTest::addColumn<bool>("watched");
    QTest::newRow("plain") << "eingang" << false << true;
    QTest::newRow("hidden") << ".snapshot" << false << false;
    QTest::newRow("ok without sorting") << "ok" << false << true;
    QTest::newRow("ok sorting") << "ok" << true << false;
    QTest::newRow("fehler sorting") << "fehler" << true << false;
    QTest::newRow("other sorting") << "okay" << true << true;
}

void TestWatchRules::folders()
{
    QFETCH(QString, name);
    QFETCH(bool, sorting);
    QFETCH(bool, watched);
    QCOMPARE(IsWatchedFolderName(name, sorting), watched);
}

// Each row is one look at the file that due() has settled, and dueAfter is the due time once that
// look is over. A changed stamp starts a new quiet period from the moment of the look, not from
// the old due time: a change seen at 1400 gives 1400 + 300 = 1700.
void TestWatchRules::due_data()
{
    QTest::addColumn<qint64>("now");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<TWatchStamp>("stamp");
    QTest::addColumn<int>("step");
    QTest::addColumn<qint64>("dueAfter");
    const TWatchStamp seen { 100, 5, 7 };
    // Settled at 1000 with a quiet period of 300: due at 1300.
    QTest::newRow("before due") << qint64(1299) << true << seen << int(TDueStep::Wait) << qint64(1300);
    // The due time itself already counts as due: 1300 leads to a check, while 1299 is one
    // millisecond too early.
    QTest::newRow("unchanged") << qint64(1300) << true << seen << int(TDueStep::Check) << qint64(1300);
    QTest::newRow("grown") << qint64(1300) << true << TWatchStamp { 200, 6, 7 } << int(TDueStep::Wait) << qint64(1600);
    // The size alone is not enough to call a file quiet. Here only the second value differs (5
    // became 9), in the next row only the third (7 became 8), and both wait again although the
    // size is still 100.
    QTest::newRow("rewritten, same size")
        << qint64(1400) << true << TWatchStamp { 100, 9, 7 } << int(TDueStep::Wait) << qint64(1700);
    QTest::newRow("replaced") << qint64(1400) << true << TWatchStamp { 100, 5, 8 } << int(TDueStep::Wait)
                              << qint64(1700);
    QTest::newRow("gone") << qint64(1300) << false << TWatchStamp() << int(TDueStep::Gone) << qint64(1300);
    // Whether the file exists matters only once the time is up. At 1200 a missing file is still
    // waited for, so one that is away for a moment is not given up early. The due time stays at
    // 1300 in both rows without a file.
    QTest::newRow("gone before due") << qint64(1200) << false << TWatchStamp() << int(TDueStep::Wait) << qint64(1300);
}

void TestWatchRules::due()
{
    QFETCH(qint64, now);
    QFETCH(bool, exists);
    QFETCH(TWatchStamp, stamp);
    QFETCH(int, step);
    QFETCH(qint64, dueAfter);
    // DueStep may move DueMs in the object it is given, so settling is not const and its due time
    // is compared after the step. The start is the stamp of the "unchanged" row, settled at 1000.
    TSettling settling = Settle(TWatchStamp { 100, 5, 7 }, 1000, 300);
    QCOMPARE(int(DueStep(settling, exists, stamp, now, 300)), step);
    QCOMPARE(settling.DueMs, dueAfter);
}

// A file that changed during the check is checked again at either attempt, since a verdict on
// bytes that moved says nothing. One that is merely not well-formed may be half written and gets a
// second look at attempt 0. At attempt 1 it is reported, or a file that stays broken would be
// checked without end.
void TestWatchRules::afterCheck_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("notWellFormed");
    QTest::addColumn<int>("attempt");
    QTest::addColumn<int>("decision");
    QTest::newRow("complete") << false << false << 0 << int(TAfterCheck::Report);
    QTest::newRow("broken, first look") << false << true << 0 << int(TAfterCheck::CheckAgain);
    QTest::newRow("broken, second look") << false << true << 1 << int(TAfterCheck::Report);
    QTest::newRow("changed while read") << true << false << 0 << int(TAfterCheck::CheckAgain);
    QTest::newRow("still growing") << true << true << 1 << int(TAfterCheck::CheckAgain);
}

void TestWatchRules::afterCheck()
{
    QFETCH(bool, changed);
    QFETCH(bool, notWellFormed);
    QFETCH(int, attempt);
    QFETCH(int, decision);
    QCOMPARE(int(AfterCheck(changed, notWellFormed, attempt)), decision);
}

void TestWatchRules::seconds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("milliseconds");
    QTest::newRow("whole") << "2" << true << qint64(2000);
    QTest::newRow("point") << "0.3" << true << qint64(300);
    // A comma is taken as the decimal sign too, so "1,5" is one and a half seconds.
    QTest::newRow("comma") << "1,5" << true << qint64(1500);
    QTest::newRow("below") << "0.05" << false << qint64(0);
    QTest::newRow("above") << "90000" << false << qint64(0);
    QTest::newRow("negative") << "-1" << false << qint64(0);
    // The form is refused here, not the value: 1e2 would be 100 seconds and within the limits.
    // Only plain decimal notation passes, which also keeps out words such as "inf".
    QTest::newRow("exponent") << "1e2" << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
    QTest::newRow("word") << "inf" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
}

void TestWatchRules::seconds()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, milliseconds);
    qint64 read = 0;
    // The limits are a tenth of a second and one day (86400 s); "0.05" and "90000" lie outside.
    // The result is compared only for accepted text, so the zeros in the refused rows are mere
    // fillers.
    QCOMPARE(ReadSeconds(text, 0.1, 86400, read), ok);
    if (ok)
        QCOMPARE(read, milliseconds);
}

// On network file systems the kernel's change notices miss what other machines write, so these
// types have to be polled. FUSE counts with or without a subtype after the dot. A type known only
// by its number is treated like a local one.
void TestWatchRules::polling_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("polled");
    QTest::newRow("ext4") << "ext4" << false;
    QTest::newRow("tmpfs") << "tmpfs" << false;
    QTest::newRow("nfs") << "nfs" << true;
    QTest::newRow("cifs") << "cifs" << true;
    QTest::newRow("smb2") << "smb2" << true;
    QTest::newRow("fuse") << "fuse" << true;
    QTest::newRow("sshfs") << "fuse.sshfs" << true;
    QTest::newRow("unknown number") << "0x1234" << false;
}

void TestWatchRules::polling()
{
    QFETCH(QString, type);
    QFETCH(bool, polled);
    QCOMPARE(NeedsPolling(type), polled);
}

// Every name survives, whatever it holds: quotes, line breaks, bytes that are no UTF-8.
void TestWatchRules::stateRoundTrip()
{
    QHash<QString, TWatchStamp> files;
    // The second value is above 2^53 and odd. Passed through a double, as JSON numbers often are,
    // it would be rounded and the file would look changed after the next start.
    files.insert(QStringLiteral("eingang/Befund.xml"), { 100, 1734500000123456789, 42 });
    // This name imitates the end of one entry and the start of the next. Written without escaping,
    // it would turn one file into two or break the document.
    files.insert(QStringLiteral("eingang/\"},\n{\"path\":\"x.xml"), { 0, 1, 2 });
    // The byte C4 followed by "r" is not valid UTF-8, so the name is built from bytes. The third
    // value, 2^60, checks that large unsigned numbers come back whole.
    files.insert(FileNameFromBytes("eingang/\xc4rger.xml"), { 7, 8, quint64(1) << 60 });
    files.insert(QStringLiteral("eingang/Größe 100%.xml"), { 5, 6, 7 });
    const QByteArray text = WatchStateText(files);
    QHash<QString, TWatchStamp> read;
    QString error;
    QVERIFY2(ReadWatchState(text, read, error), qPrintable(error));
    QCOMPARE(read, files);
    // The entry is looked up by its stamp, which no other file here has, so the name that was read
    // can be turned back into bytes and compared with the original ones.
    QCOMPARE(FileNameBytes(read.key({ 7, 8, quint64(1) << 60 })), QByteArray("eingang/\xc4rger.xml"));
    // The same state, the same bytes.
    QCOMPARE(WatchStateText(read), text);
}

void TestWatchRules::stateRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut short") << QByteArray("{\"format\":\"dududozid-beobachten\",\"version\":1,\"files\":[");
    QTest::newRow("other document") << QByteArray("{\"files\":[]}");
    QTest::newRow("other version") << QByteArray("{\"format\":\"dududozid-beobachten\",\"version\":2,\"files\":[]}");
    // The header is valid, but the entry lacks "changedNs" and "inode". One incomplete entry
    // refuses the whole state.
    QTest::newRow("entry without stamp") << QByteArray(
        "{\"format\":\"dududozid-beobachten\",\"version\":1,\"files\":[{\"path\":\"a.xml\",\"size\":1}]}");
    // All keys are present, so the size of 1.5 is the one reason to refuse: it must not be cut to
    // 1.
    QTest::newRow("fraction") << QByteArray("{\"format\":\"dududozid-beobachten\",\"version\":1,\"files\":[{\"path\":"
                                            "\"a.xml\",\"size\":1.5,\"changedNs\":1,\"inode\":1}]}");
}

void TestWatchRules::stateRefused()
{
    QFETCH(QByteArray, text);
    // The table starts with an entry, so that the last check proves a refused text empties it
    // rather than leaving old files in place.
    QHash<QString, TWatchStamp> read { { QStringLiteral("alt.xml"), {} } };
    QString error;
    QVERIFY(!ReadWatchState(text, read, error));
    QVERIFY(!error.isEmpty());
    QVERIFY(read.isEmpty());
}

void TestWatchRules::sorting_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("folder");
    QTest::newRow("conforming") << "conforming"
                                << "ok";
    QTest::newRow("findings") << "findings"
                              << "fehler";
    QTest::newRow("rejected") << "rejected"
                              << "fehler";
    QTest::newRow("noschema") << "noschema"
                              << "fehler";
    // An empty folder name means the file stays where it is. This holds for every status without a
    // verdict on the file, unlike "noschema", which is sorted among the errors.
    QTest::newRow("unreadable stays") << "unreadable"
                                      << "";
    QTest::newRow("failed stays") << "failed"
                                  << "";
    QTest::newRow("time limit stays") << "zeitlimit"
                                      << "";
    QTest::newRow("schema stays") << "schema"
                                  << "";
}

void TestWatchRules::sorting()
{
    QFETCH(QString, status);
    QFETCH(QString, folder);
    QCOMPARE(SortFolderFor(status), folder);
    // Number 0 leaves the name as it is; other numbers go before the last dot, so that the
    // extension stays and "a.b.xml" becomes "a.b_1.xml". A name without a dot gets the number at
    // its end. These checks do not depend on the row.
    QCOMPARE(SortedFileName(QStringLiteral("Befund.xml"), 0), QStringLiteral("Befund.xml"));
    QCOMPARE(SortedFileName(QStringLiteral("Befund.xml"), 2), QStringLiteral("Befund_2.xml"));
    QCOMPARE(SortedFileName(QStringLiteral("a.b.xml"), 1), QStringLiteral("a.b_1.xml"));
    QCOMPARE(SortedFileName(QStringLiteral("ohne"), 1), QStringLiteral("ohne_1"));
}

namespace {

// Names the files by their position, f0.xml, f1.xml and so on, so that an expected body tells
// which entries of the list were picked.
QList<TLotFile> Lot(const QStringList &statuses, const QString &folder = QStringLiteral("/srv/export/"))
{
    QList<TLotFile> files;
    for (qsizetype i = 0; i < statuses.size(); ++i)
        files.append({ folder + QStringLiteral("f%1.xml").arg(i), statuses.at(i) });
    return files;
}

} // namespace

void TestWatchRules::lotNotice_data()
{
    QTest::addColumn<QList<TLotFile>>("files");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("urgent");
    QTest::newRow("one, conforming") << Lot({ "conforming" }) << "1 Labordatei geprüft: konform"
                                     << "" << false;
    QTest::newRow("all conforming") << Lot({ "conforming", "conforming" }) << "2 Labordateien geprüft: alle konform"
                                    << "" << false;
    QTest::newRow("one with findings") << Lot({ "conforming", "findings", "conforming" })
                                       << "3 Labordateien geprüft: 1 mit Fehlern"
                                       << "f1.xml" << true;
    // "rejected" and "noschema" make the 2 errors, the other four statuses the 4 without a result.
    // Both kinds are listed in the order of the files; five names fit, and the sixth becomes "und
    // 1 weitere".
    QTest::newRow("rejected and no schema are errors, no verdict is said apart")
        << Lot({ "rejected", "noschema", "unreadable", "failed", "zeitlimit", "schema" })
        << "6 Labordateien geprüft: 2 mit Fehlern, 4 ohne Ergebnis"
        << "f0.xml\nf1.xml\nf2.xml\nf3.xml\nf4.xml\nund 1 weitere" << true;
    QStringList many(10000, QStringLiteral("conforming"));
    // Every even position gets findings: 5000 of 10000. The body names the first five, f0 to f8,
    // and counts the remaining 5000 - 5 = 4995.
    for (int i = 0; i < many.size(); i += 2)
        many[i] = QStringLiteral("findings");
    QTest::newRow("ten thousand at once: five names")
        << Lot(many) << "10000 Labordateien geprüft: 5000 mit Fehlern"
        << "f0.xml\nf2.xml\nf4.xml\nf6.xml\nf8.xml\nund 4995 weitere" << true;
    QTest::newRow("markup in a name is escaped")
        << QList<TLotFile> { { "/srv/export/<b>Ärger & Co<i>.xml", "findings" } }
        << "1 Labordatei geprüft: 1 mit Fehlern"
        << "&lt;b&gt;Ärger &amp; Co&lt;i&gt;.xml" << true;
    // The line break becomes a backslash and an "n", so one name cannot look like two lines of the
    // body. The escape byte is spelt out as well, and the harmless "[31m" after it stays.
    QTest::newRow("control characters are shown")
        << QList<TLotFile> { { "/srv/export/a\nb\x1b[31m.xml", "findings" } } << "1 Labordatei geprüft: 1 mit Fehlern"
        << "a\\nb\\x1b[31m.xml" << true;
    // A lot with nothing but a missing result is urgent too, although it counts no errors.
    QTest::newRow("a byte that is no UTF-8 is spelt out")
        << QList<TLotFile> { { FileNameFromBytes("/srv/export/\xC4rger.xml"), "failed" } }
        << "1 Labordatei geprüft: 1 ohne Ergebnis"
        << "\\xC4rger.xml" << true;
    QTest::newRow("the name, not the folder")
        << Lot({ "findings" }, QStringLiteral("/srv/<export>/")) << "1 Labordatei geprüft: 1 mit Fehlern"
        << "f0.xml" << true;
}

void TestWatchRules::lotNotice()
{
    QFETCH(QList<TLotFile>, files);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    QFETCH(bool, urgent);
    const TLotNotice notice = LotNotice(files);
    QCOMPARE(notice.Summary, summary);
    QCOMPARE(notice.Body, body);
    QCOMPARE(notice.Urgent, urgent);
}

QTEST_GUILESS_MAIN(TestWatchRules)
#include "tst_watchrules.moc"
