/*
 * Checks the settings entries on their way from bytes to values and back, the choice of the file
 * that holds them, and the place of the window they describe. The text tests call the formatter
 * and the parser directly, while the file tests put a real file, link, pipe or folder into a
 * temporary directory of their own and go through load and save. Bounds are written as top, left,
 * bottom, right but compared here as left, top, right, bottom, so numbers change places between a
 * row's text and its expectation. The tests share no members; the replaceable check for writable
 * folders outlasts a call, so the test that changes it puts it back.
 */
#include "settings.h"
#include "settingsfile.h"

#include <QFile>
#include <QScopeGuard>
#include <QSize>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>

// Qt Test calls the private slots by name: a slot ending in _data fills a table, and the slot with
// the same name before that ending then runs once for each row. The two names have to change
// together, or the test runs without its rows. A failing QVERIFY or QCOMPARE returns from the slot
// at once, so clean-up that must happen belongs in a destructor or a scope guard.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void formatRoundTrip();
    void lastFolder_data();
    void lastFolder();
    void recentFiles_data();
    void recentFiles();
    void rememberRecentFile();
    void otherSchemaFile_data();
    void otherSchemaFile();
    void placeOnScreen_data();
    void placeOnScreen();
    void badFiles_data();
    void badFiles();
    void saveKeepsOldFileOnFailure();
    void choosePaths_data();
    void choosePaths();
    void pathsFromFileSystem();
    void saveMakesUserFolder();
    void specialFilesNeverTouched_data();
    void specialFilesNeverTouched();
    void linkToFileKeptAsLink();
    void largeFileReadToItsLimit_data();
    void largeFileReadToItsLimit();
};

// Two sets of defaults meet in these rows. Without a usable rect entry the bounds are 50, 50, 800,
// 600; once an entry is found, each field that is missing or unreadable gets its own default,
// which is 600 for the right edge and 400 for the bottom.
void TestSettings::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<int>>("ltrb");
    QTest::addColumn<QByteArray>("schema");
    using R = QList<int>;
    // The text gives top 80, left 100, bottom 620, right 900, hence 100, 80, 900, 620 in the order
    // of the column.
    QTest::newRow("as written") << QByteArray("default.rect=80:100:620:900;\r\ndefault.xsd=a.xsd;\r\n")
                                << R { 100, 80, 900, 620 } << QByteArray("a.xsd");
    QTest::newRow("no file") << QByteArray() << R { 50, 50, 800, 600 } << QByteArray("FALLBACK");
    // Only top and left are there, so right and bottom come from the defaults for single fields,
    // 600 and 400, and not from the 800 and 600 of a file without the entry.
    QTest::newRow("two fields") << QByteArray("default.rect=10:20;\r\n") << R { 20, 10, 600, 400 }
                                << QByteArray("FALLBACK");
    QTest::newRow("all fields unreadable")
        << QByteArray("default.rect=a:b:c:d;\r\n") << R { 50, 50, 600, 400 } << QByteArray("FALLBACK");
    QTest::newRow("negative") << QByteArray("default.rect=-20:-1000:400:-300;\r\n") << R { -1000, -20, -300, 400 }
                              << QByteArray("FALLBACK");
    // A dollar sign or 0x marks a hexadecimal number, and leading blanks and a plus sign are
    // accepted: $10 is 16 for the top, 0x20 is 32 for the left.
    QTest::newRow("hex and blanks") << QByteArray("default.rect= $10:0x20:+30:  40;\r\n") << R { 32, 16, 40, 30 }
                                    << QByteArray("FALLBACK");
    // A number too large for 32 bits counts as unreadable and is neither clipped nor wrapped: the
    // right edge becomes 600 while the other three fields keep their values.
    QTest::newRow("out of 32-bit range") << QByteArray("default.rect=1:2:3:99999999999;\r\n") << R { 2, 1, 600, 3 }
                                         << QByteArray("FALLBACK");
    // The entry is found whatever the case of its key, but a key in capitals is not cut off the
    // value. The first field is then "DEFAULT.RECT=80", no number, so the top falls back to 50
    // while 100, 620 and 900 are read; the schema name keeps its key in the same way.
    QTest::newRow("key in upper case stays in value")
        << QByteArray("DEFAULT.RECT=80:100:620:900;\r\nDEFAULT.XSD=a.xsd;\r\n") << R { 100, 50, 900, 620 }
        << QByteArray("DEFAULT.XSD=a.xsd");
    QTest::newRow("schema name with semicolon")
        << QByteArray("default.xsd=a;b.xsd;\r\n") << R { 50, 50, 800, 600 } << QByteArray("a");
    QTest::newRow("other order, one line")
        << QByteArray("default.xsd=b.xsd;default.rect=1:2:3:4;\r\n") << R { 2, 1, 4, 3 } << QByteArray("b.xsd");
    // With nothing between the equals sign and the semicolon, the value extends to the next
    // semicolon. Its first field ends in "7" but starts with the skipped semicolon and line break,
    // so the top is 50; the second field gives 8 for the left.
    QTest::newRow("empty rect value runs on")
        << QByteArray("default.rect=;\r\n7:8;\r\n") << R { 8, 50, 600, 400 } << QByteArray("FALLBACK");
    // Here no later semicolon ends the value, so the entry counts as absent and the bounds are
    // those of a missing file.
    QTest::newRow("empty rect value, no further semicolon")
        << QByteArray("default.rect=;\r\n") << R { 50, 50, 800, 600 } << QByteArray("FALLBACK");
    QTest::newRow("extra fields ignored")
        << QByteArray("default.rect=1:2:3:4:5:6;") << R { 2, 1, 4, 3 } << QByteArray("FALLBACK");
}

void TestSettings::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<int>, ltrb);
    QFETCH(QByteArray, schema);
    const TAppConf conf = ParseSettings(text, "FALLBACK");
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between the macro's arguments.
    QCOMPARE((QList<int> { conf.Bounds.Left, conf.Bounds.Top, conf.Bounds.Right, conf.Bounds.Bottom }), ltrb);
    QCOMPARE(conf.SchemaFile, schema);
}

void TestSettings::formatRoundTrip()
{
    const TBounds bounds { 100, 80, 900, 620 };
    const QByteArray schema("a.xsd");
    const QByteArray content = FormatSettings(bounds, &schema);
    QCOMPARE(content, QByteArray("default.rect=80:100:620:900;\r\ndefault.xsd=a.xsd;\r\n"));
    // A null schema pointer leaves the whole xsd line out instead of writing an empty value.
    QCOMPARE(FormatSettings(bounds, nullptr), QByteArray("default.rect=80:100:620:900;\r\n"));

    // Negative edges occur on a screen to the left of or above the main one, so the minus signs
    // have to survive the way through the text.
    const TBounds negative { -1200, -30, -400, 500 };
    const TAppConf back = ParseSettings(FormatSettings(negative, &schema), "");
    QCOMPARE(back.Bounds.Left, -1200);
    QCOMPARE(back.Bounds.Top, -30);
    QCOMPARE(back.Bounds.Right, -400);
    QCOMPARE(back.Bounds.Bottom, 500);

    QTemporaryDir dir;
    // The folder is passed with its closing slash, as everywhere in these tests.
    const QString path = SettingsFilePath(dir.path() + '/');
    QVERIFY(path.endsWith(QStringLiteral("/ZIDEZEROrezavere.CONF")));
    QString error;
    QVERIFY(SaveSettingsText(path, content, &error));
    const TSettingsRead read = LoadSettingsText(path);
    QVERIFY(read.ok);
    QCOMPARE(read.text, content);
}

// The folder of the last file loaded comes back byte for byte, whatever its
// name holds, and a reader that knows only the other two entries reads them
// as from a file without it.
void TestSettings::lastFolder_data()
{
    // The folder is held as bytes and not as QString, because a file name on Unix need not be
    // valid UTF-8; decoding it would lose such names.
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("written"); // the folder as the line shows it
    QTest::newRow("plain") << QByteArray("/home/anna/Befunde") << QByteArray("/home/anna/Befunde");
    QTest::newRow("blanks") << QByteArray("/mnt/Labor Daten/2024 März")
                            << QByteArray("/mnt/Labor Daten/2024 M%C3%A4rz");
    QTest::newRow("not UTF-8") << QByteArray("/daten/M\xfcller") << QByteArray("/daten/M%FCller");
    // The percent sign is escaped as well, as %25. Otherwise a folder really named "c%41" would be
    // read back as "cA".
    QTest::newRow("semicolon, equals, percent") << QByteArray("/a;b=c%41") << QByteArray("/a%3Bb%3Dc%2541");
    QTest::newRow("line breaks") << QByteArray("/x\r\ny\nz\r") << QByteArray("/x%0D%0Ay%0Az%0D");
    // Escaping the equals sign breaks up the text "default.xsd=" inside the name, and escaping the
    // semicolon keeps the value in one piece. Colons, dots and slashes stay readable, since they
    // end nothing here.
    QTest::newRow("another entry's text") << QByteArray("/t/default.xsd=evil.xsd;default.rect=1:2:3:4;")
                                          << QByteArray("/t/default.xsd%3Devil.xsd%3Bdefault.rect%3D1:2:3:4%3B");
}

void TestSettings::lastFolder()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, written);
    const TBounds bounds { 100, 80, 900, 620 };
    const QByteArray schema("a.xsd");
    // Runs with and without a chosen schema, as the line before the folder entry differs. The cast
    // gives both list items one type, without which the loop could not deduce the list's type.
    for (const QByteArray *chosen : { &schema, static_cast<const QByteArray *>(nullptr) }) {
        const QByteArray content = FormatSettings(bounds, chosen, folder);
        const QByteArray without = FormatSettings(bounds, chosen);
        // The folder line is appended behind the others, and what comes before it is the same,
        // byte for byte, as without a folder.
        QCOMPARE(content, without + "default.dir=" + written + ";\r\n");
        const TAppConf read = ParseSettings(content, "FALLBACK");
        QCOMPARE(read.LastFolder, folder);
        const TAppConf old = ParseSettings(without, "FALLBACK");
        // In the row holding another entry's text and without a chosen schema, both sides must be
        // FALLBACK; "evil.xsd" would show that the folder's name was taken for an entry.
        QCOMPARE(read.SchemaFile, old.SchemaFile);
        // Turned into the setting's text, the four edges can be compared in one step.
        QCOMPARE(RectToSetting(read.Bounds), RectToSetting(old.Bounds));
        QVERIFY(old.LastFolder.isEmpty());
    }
    // The key in other letters, as the other entries are read.
    QCOMPARE(ParseSettings("DEFAULT.DIR=" + written + ";\r\n", "").LastFolder, folder);
    // A line that only holds the key further on is no folder entry.
    QVERIFY(ParseSettings("x default.dir=" + written + ";\r\n", "").LastFolder.isEmpty());
}

void TestSettings::recentFiles_data()
{
    // The same awkward names serve for files: the test appends a plain file name to each folder,
    // which needs no escaping, so the written form grows by the same text. A new row there has to
    // hold for both tests.
    lastFolder_data();
}

void TestSettings::recentFiles()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, written);
    const TBounds bounds { 100, 80, 900, 620 };
    const QByteArray schema("a.xsd");
    const QByteArray file = folder + "/Befund.xml";
    const QList<QByteArray> recent { file, "/daten/zweite.xml" };
    // The empty fourth argument stands for no schema file from elsewhere, so no such line comes
    // between the folder and the recent files.
    const QByteArray content = FormatSettings(bounds, &schema, "/daten", {}, recent);
    // Each file gets a line of its own, in list order, so the position in the file is what keeps
    // the newest first.
    QCOMPARE(content,
        FormatSettings(bounds, &schema, "/daten") + "recent.file=" + written
            + "/Befund.xml;\r\nrecent.file=/daten/zweite.xml;\r\n");
    const TAppConf read = ParseSettings(content, "FALLBACK");
    QCOMPARE(read.RecentFiles, recent);
    // No name makes another entry: the schema, the folder and the bounds stay as written.
    QCOMPARE(read.SchemaFile, schema);
    QCOMPARE(read.LastFolder, QByteArray("/daten"));
    QCOMPARE(RectToSetting(read.Bounds), RectToSetting(bounds));
}

void TestSettings::rememberRecentFile()
{
    QList<QByteArray> list;
    // Each call puts the name in front and drops what exceeds the limit. After 0 to 11 the list
    // runs from 11.xml down to 2.xml: ten names, with 0.xml and 1.xml gone.
    for (int i = 0; i < 12; ++i)
        list = RememberRecentFile(list, QByteArray::number(i) + ".xml");
    QCOMPARE(list.size(), RecentFileCount);
    QCOMPARE(list.first(), QByteArray("11.xml"));
    QCOMPARE(list.last(), QByteArray("2.xml"));
    // Opened again: first, and only once.
    list = RememberRecentFile(list, "5.xml");
    QCOMPARE(list.size(), RecentFileCount);
    QCOMPARE(list.first(), QByteArray("5.xml"));
    QCOMPARE(list.count("5.xml"), 1);
    // Moving 5.xml to the front only shifts the names that stood before it, so the former first
    // one is now second and nothing falls off the end.
    QCOMPARE(list.at(1), QByteArray("11.xml"));

    // A file written by hand: twelve lines, one twice, one empty, keys in other letters.
    QByteArray text = "default.rect=1:2:3:4;\r\nRECENT.FILE=/a.xml;\r\nrecent.file=;\r\nrecent.file=/a.xml;\r\n";
    for (int i = 0; i < 12; ++i)
        text += "recent.file=/" + QByteArray::number(i) + ".xml;\r\n";
    // Reading keeps the first lines and skips the empty one and the repeated /a.xml. /a.xml and
    // /0.xml to /8.xml make ten, so /9.xml and the two after it are left out.
    const TAppConf read = ParseSettings(text, "");
    QCOMPARE(read.RecentFiles.size(), RecentFileCount);
    QCOMPARE(read.RecentFiles.first(), QByteArray("/a.xml"));
    QCOMPARE(read.RecentFiles.last(), QByteArray("/8.xml"));
    // Written back, no more than the window keeps.
    QCOMPARE(FormatSettings({}, nullptr, {}, {}, list + list).count("recent.file="), RecentFileCount);
}

void TestSettings::otherSchemaFile_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("written"); // the path as the line shows it
    QTest::newRow("plain") << QByteArray("/home/anna/Schemas/Befund.xsd")
                           << QByteArray("/home/anna/Schemas/Befund.xsd");
    QTest::newRow("semicolon, equals, line break, not UTF-8")
        << QByteArray("/s;x=y/\r\nM\xfcller.xsd") << QByteArray("/s%3Bx%3Dy/%0D%0AM%FCller.xsd");
    // The path contains the key of the chosen schema. Escaped, it cannot be mistaken for a
    // default.xsd entry, which would win over the path itself.
    QTest::newRow("another entry's text")
        << QByteArray("/t/default.xsd=evil.xsd;.xsd") << QByteArray("/t/default.xsd%3Devil.xsd%3B.xsd");
}

// A schema file from elsewhere is offered again after a start; chosen when
// no catalogue entry was, and a file without the line reads as before.
void TestSettings::otherSchemaFile()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, written);
    const TBounds bounds { 100, 80, 900, 620 };
    const QByteArray folder("/daten");
    const QByteArray schema("a.xsd");

    // A null schema together with a path means that the path is the choice: only the other.xsd
    // line is written, and the parser then returns it both as the offered file and as the chosen
    // one, ahead of the fallback.
    const QByteArray chosen = FormatSettings(bounds, nullptr, folder, path);
    QCOMPARE(chosen, FormatSettings(bounds, nullptr, folder) + "other.xsd=" + written + ";\r\n");
    const TAppConf readChosen = ParseSettings(chosen, "FALLBACK");
    QCOMPARE(readChosen.OtherSchemaFile, path);
    QCOMPARE(readChosen.SchemaFile, path);
    QCOMPARE(readChosen.LastFolder, folder);

    // Offered, while a catalogue entry is the chosen one.
    const TAppConf readOffered = ParseSettings(FormatSettings(bounds, &schema, folder, path), "FALLBACK");
    QCOMPARE(readOffered.OtherSchemaFile, path);
    // A default.xsd entry takes precedence over the path, which remains only on offer.
    QCOMPARE(readOffered.SchemaFile, schema);

    // Files written before, or without one: nothing offered, the fallback as before.
    const TAppConf old = ParseSettings(FormatSettings(bounds, nullptr, folder), "FALLBACK");
    QVERIFY(old.OtherSchemaFile.isEmpty());
    QCOMPARE(old.SchemaFile, QByteArray("FALLBACK"));
    QCOMPARE(ParseSettings("default.rect=1:2:3:4;\r\ndefault.xsd=b.xsd;\r\n", "F").SchemaFile, QByteArray("b.xsd"));
    // Only a line that begins with the key is the entry.
    QVERIFY(ParseSettings("x other.xsd=" + written + ";\r\n", "").OtherSchemaFile.isEmpty());
    QCOMPARE(ParseSettings("OTHER.XSD=" + written + ";\r\n", "").OtherSchemaFile, path);
}

namespace {

// A screen of `device` pixels at a scale factor, in the pixels the window
// works in: Qt divides the screen's size by the factor and rounds.
QRect Scaled(QSize device, double scale)
{
    // Rounding can go up: 1366 x 768 at 1.5 is 910.67 x 512 and becomes 911 x 512, a little wider
    // than the real screen. The fractional rows below depend on this.
    return QRect(QPoint(0, 0), (QSizeF(device) / scale).toSize());
}

} // namespace

// The rows show the order of the rules: pick a screen, limit the size to its available area but
// not below the minimum, then shift the window just far enough to lie inside. Right and bottom are
// exclusive, so width is right minus left.
void TestSettings::placeOnScreen_data()
{
    QTest::addColumn<QList<TScreenArea>>("screens");
    QTest::addColumn<QList<int>>("saved"); // left, top, right, bottom as read
    QTest::addColumn<QList<int>>("frame"); // left, top, right, bottom
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QList<int>>("placed");
    using R = QList<int>;
    const R none { 0, 0, 0, 0 };
    const QSize any(0, 0);
    // 1024 x 768 with a task bar of 28 pixels at the bottom.
    const QList<TScreenArea> one { { QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 740) } };
    // A second screen of 1280 x 1024 to the right, its top 100 pixels lower.
    const QList<TScreenArea> two
        = one + QList<TScreenArea> { { QRect(1024, 100, 1280, 1024), QRect(1024, 100, 1280, 1024) } };

    QTest::newRow("as usual") << one << R { 50, 50, 800, 600 } << none << any << R { 50, 50, 800, 600 };
    // The width of 700 fits and is kept, so the left edge is 1024 - 700 = 324. The height of 800
    // does not fit into 740 and is cut, which leaves 0 as the only top.
    QTest::newRow("off to the right, taller than the screen")
        << one << R { 1200, 100, 1900, 900 } << none << any << R { 324, 0, 1024, 740 };
    QTest::newRow("the largest numbers") << one << R { 0, 0, 2147483647, 2147483647 } << none << any
                                         << R { 0, 0, 1024, 740 };
    QTest::newRow("larger than the screen, its top edge on it")
        << one << R { 100, 100, 2100, 2100 } << none << any << R { 0, 0, 1024, 740 };
    QTest::newRow("partly left of the screen")
        << one << R { -20, 30, 620, 510 } << none << any << R { 0, 30, 640, 510 };
    QTest::newRow("partly right of the screen")
        << one << R { 900, 100, 1540, 580 } << none << any << R { 384, 100, 1024, 580 };
    QTest::newRow("top edge above the screen")
        << one << R { 100, -300, 740, 180 } << none << any << R { 100, 0, 740, 480 };
    QTest::newRow("below the screen") << one << R { 100, 2000, 740, 2480 } << none << any << R { 100, 260, 740, 740 };
    // The width is -2147483000 + 2147483648 = 648 and stays. The height is 2147483648, one more
    // than a 32-bit int holds, so the difference needs a wider type before it can be cut to 740.
    // The smallest int is written as a subtraction because 2147483648 is no int literal.
    QTest::newRow("far off, the smallest numbers")
        << one << R { -2147483647 - 1, -2147483647 - 1, -2147483000, 0 } << none << any << R { 0, 0, 648, 740 };
    // The right edge equals the left and the bottom lies above the top: both sizes become 0, and
    // the position on the screen is kept.
    QTest::newRow("no width: one pixel of edge counts, no size")
        << one << R { 100, 100, 100, 50 } << none << any << R { 100, 100, 100, 100 };
    QTest::newRow("on the second screen")
        << two << R { 1500, 200, 2300, 800 } << none << any << R { 1500, 200, 2300, 800 };
    // The second screen starts at y = 100, so the window moves down by 50 and keeps its height of
    // 600.
    QTest::newRow("above the second screen: onto it")
        << two << R { 1500, 50, 2300, 650 } << none << any << R { 1500, 100, 2300, 700 };
    // Of the width of 600, 124 pixels lie on the first screen and 476 on the second. The second
    // takes the whole window, starting at its left edge, 1024.
    QTest::newRow("between both, more on the second")
        << two << R { 900, 120, 1500, 500 } << none << any << R { 1024, 120, 1624, 500 };
    QTest::newRow("beyond the second") << two << R { 4000, 300, 5600, 1500 } << none << any
                                       << R { 1024, 100, 2304, 1124 };
    // Without any screen there is nothing to fit to, and the saved bounds come back unchanged.
    QTest::newRow("no screens") << QList<TScreenArea>() << R { 1200, 100, 1900, 900 } << none << any
                                << R { 1200, 100, 1900, 900 };

    // The window's own minimum and a desktop frame: a title bar of 15 pixels
    // and borders of 1 at the scale factor in use.
    const R frame { 1, 15, 1, 1 };
    const QSize minimum(400, 300);
    const R firstStart { 50, 50, 800, 600 }; // the bounds without a settings file
    // The bar is given in scaled pixels, as it is taken off after the scaling. At 1.25 the screen
    // of 1366 x 768 is 1093 x 614, and a bar of 26 leaves a height of 588.
    const auto screen = [](QSize device, double scale, int bar = 0) {
        const QRect all = Scaled(device, scale);
        return QList<TScreenArea> { { all, all.adjusted(0, 0, 0, -bar), scale } };
    };
    QTest::newRow("100 % on 1280 x 720: first start as saved")
        << screen({ 1280, 720 }, 1) << firstStart << frame << minimum << firstStart;
    // At factors that are not whole, two more pixels stay free at the right and at the bottom
    // beside the frame. The bottom is 588 - 1 - 2 = 585, and the height of 550 puts the top at 35.
    QTest::newRow("125 % on 1366 x 768 with a task bar: moved up")
        << screen({ 1366, 768 }, 1.25, 26) << firstStart << frame << minimum << R { 50, 35, 800, 585 };
    // The bottom can be at most 512 - 1 - 2 = 509 and the top at least 15 for the title bar, so
    // the height shrinks from 550 to 494. The width of 750 fits and keeps its place.
    QTest::newRow("150 % on 1366 x 768: first start cut to the screen")
        << screen({ 1366, 768 }, 1.5) << firstStart << frame << minimum << R { 50, 15, 800, 509 };
    // At the whole factor 2 only the border is taken off: the screen is 960 x 540, so the bottom
    // is 540 - 1 = 539.
    QTest::newRow("200 % on 1920 x 1080: first start cut to the screen")
        << screen({ 1920, 1080 }, 2) << firstStart << frame << minimum << R { 50, 15, 800, 539 };
    QTest::newRow("150 % on 1366 x 768: saved on a bigger screen")
        << screen({ 1366, 768 }, 1.5) << R { 200, 150, 1800, 1150 } << frame << minimum << R { 1, 15, 908, 509 };
    QTest::newRow("200 % on 1920 x 1080: saved on a bigger screen")
        << screen({ 1920, 1080 }, 2) << R { 0, 0, 2500, 1400 } << frame << minimum << R { 1, 15, 959, 539 };
    // The width of 800 is kept and pushed against the right limit, 911 - 1 - 2 = 908, which gives
    // 108 for the left edge.
    QTest::newRow("150 % on 1366 x 768: saved on a screen no longer there")
        << screen({ 1366, 768 }, 1.5) << R { 2500, 100, 3300, 700 } << frame << minimum << R { 108, 15, 908, 509 };
    QTest::newRow("150 % on 1280 x 720: a small window grows to the minimum")
        << screen({ 1280, 720 }, 1.5) << R { 0, 0, 100, 100 } << frame << minimum << R { 1, 15, 401, 315 };
    // The right limit is 853 - 3 = 850 and the bottom limit 480 - 3 = 477; with 400 x 300 kept,
    // the corner lands at 450, 177.
    QTest::newRow("150 % on 1280 x 720: the minimum fits below the title bar")
        << screen({ 1280, 720 }, 1.5) << R { 500, 200, 900, 500 } << frame << minimum << R { 450, 177, 850, 477 };
    // The minimum wins over the screen. The window hangs out at the right and bottom, while the
    // title bar's start stays visible, so the window can still be moved.
    QTest::newRow("a screen smaller than the minimum: title bar at the corner")
        << screen({ 320, 240 }, 1) << firstStart << frame << minimum << R { 1, 15, 401, 315 };
}

void TestSettings::placeOnScreen()
{
    QFETCH(QList<TScreenArea>, screens);
    QFETCH(QList<int>, saved);
    QFETCH(QList<int>, frame);
    QFETCH(QSize, minimum);
    QFETCH(QList<int>, placed);
    // The bounds describe the window without its frame, and their right and bottom are exclusive.
    // The outer rectangle below therefore adds the frame on each side and takes 1 off, because a
    // QRect made from two points includes its second corner.
    const TBounds result = PlaceOnScreen(
        { saved[0], saved[1], saved[2], saved[3] }, screens, { frame[0], frame[1], frame[2], frame[3] }, minimum);
    QCOMPARE((QList<int> { result.Left, result.Top, result.Right, result.Bottom }), placed);
    if (screens.isEmpty())
        return;
    // Whatever the case, the frame lies on one screen's available area where it fits there.
    const QRect outer(QPoint(result.Left - frame[0], result.Top - frame[1]),
        QPoint(result.Right + frame[2] - 1, result.Bottom + frame[3] - 1));
    // Leaves out the case where even the minimum with its frame is larger than the screen: 400 + 2
    // by 300 + 16 does not fit on 320 x 240, and there the window may stick out.
    const bool fitsSomewhere = std::any_of(screens.begin(), screens.end(), [&](const TScreenArea &s) {
        return s.Available.width() >= minimum.width() + frame[0] + frame[2]
            && s.Available.height() >= minimum.height() + frame[1] + frame[3];
    });
    // The row without a size gives an empty outer rectangle. QRect::contains answers false for a
    // null rectangle, hence the second condition.
    if (fitsSomewhere)
        QVERIFY(std::any_of(screens.begin(), screens.end(),
            [&](const TScreenArea &s) { return s.Available.contains(outer) || outer.isEmpty(); }));
}

void TestSettings::badFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The length is given because the leading zero byte would otherwise end the string: 4 bytes
    // and 21 characters make 25. The literal is split since the d, e, f and a of "default" would
    // be read as further digits of the hex escape. The entry behind these bytes is expected not to
    // count.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01"
                                          "default.rect=1:2:3:4;",
        25);
    QTest::newRow("garbage") << QByteArray("}{;;:::::\xc3\x28 default.rectangle");
    // The closing semicolon is missing, so the entry does not count at all; otherwise the top
    // would be 80.
    QTest::newRow("truncated") << QByteArray("default.rect=80:100:6");
    // Both splits end an escape: "\xfe" would go on into "def", and "\0" followed by "1" would be
    // an octal number. Two bytes for the mark and 15 characters of two bytes each make 32.
    QTest::newRow("utf-16") << QByteArray("\xff\xfe"
                                          "d\0e\0f\0a\0u\0l\0t\0.\0r\0e\0c\0t\0=\0"
                                          "1\0;\0",
        32);
    QTest::newRow("huge") << QByteArray(20 * 1024 * 1024, ';');
}

void TestSettings::badFiles()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = SettingsFilePath(dir.path() + '/');
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out what QFile still buffers, so the load below, which opens the file by its
    // path, sees all bytes.
    file.close();

    const TSettingsRead read = LoadSettingsText(path);
    // Odd content is no reading error: the load succeeds, and it is left to the parser to fall
    // back to defaults.
    QVERIFY(read.ok);
    const TAppConf conf = ParseSettings(read.text, "FALLBACK");
    // Defaults where nothing readable stands: the window at 50, 50 with 750 x 550.
    QCOMPARE(conf.Bounds.Left, 50);
    QCOMPARE(conf.Bounds.Top, 50);
    // 800 is the right edge without a usable entry, 600 the one where an entry was found but its
    // field could not be read; the rows may end in either.
    QVERIFY(conf.Bounds.Right == 800 || conf.Bounds.Right == 600);
    QCOMPARE(conf.SchemaFile, QByteArray("FALLBACK"));
}

void TestSettings::saveKeepsOldFileOnFailure()
{
    QTemporaryDir dir;
    const QString path = SettingsFilePath(dir.path() + '/');
    QString error;
    QVERIFY(SaveSettingsText(path, "default.rect=1:2:3:4;\r\n", &error));

    // A file that cannot be made (here: its folder is a file) gives the German message.
    const QString blocked = dir.path() + QStringLiteral("/blocked/ZIDEZEROrezavere.CONF");
    QFile blocker(dir.path() + QStringLiteral("/blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!SaveSettingsText(blocked, "default.rect=9:9:9:9;\r\n", &error));
    QVERIFY(error.startsWith(QStringLiteral("Datei \"")));
    QVERIFY(error.contains(QStringLiteral("kann nicht erstellt werden.")));

    // A settings path that is a directory cannot be replaced either.
    const QString dirPath = dir.path() + QStringLiteral("/asdir/");
    QVERIFY(QDir().mkpath(dirPath + QStringLiteral("ZIDEZEROrezavere.CONF")));
    // The path is taken by a directory, which the save has to refuse and leave in place, as the
    // next check shows.
    QVERIFY(!SaveSettingsText(SettingsFilePath(dirPath), "x", &error));
    QVERIFY(QFileInfo(SettingsFilePath(dirPath)).isDir());
    // The file saved first, at a path of its own, still has its text after both refusals.
    QCOMPARE(LoadSettingsText(path).text, QByteArray("default.rect=1:2:3:4;\r\n"));
}

void TestSettings::choosePaths_data()
{
    QTest::addColumn<bool>("appDirWritable");
    QTest::addColumn<QString>("userDir");
    QTest::addColumn<bool>("userFileExists");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("write");
    const QString beside = QStringLiteral("/opt/p/ZIDEZEROrezavere.CONF");
    const QString own = QStringLiteral("/home/u/.config/p/ZIDEZEROrezavere.CONF");
    const QString user = QStringLiteral("/home/u/.config/p/");
    // A portable folder keeps its file, whatever the user's folder holds.
    QTest::newRow("writable folder") << true << user << false << beside << beside;
    QTest::newRow("writable folder, user has a file") << true << user << true << beside << beside;
    // Read and write differ only in this case: the settings beside the program serve as a start
    // until the user's own file exists, and saving already goes to the user's folder.
    QTest::newRow("read-only folder, first run") << false << user << false << beside << own;
    QTest::newRow("read-only folder, user has a file") << false << user << true << own << own;
    // An empty user folder means there is no second place, so the path beside the program is used
    // although the folder is not writable.
    QTest::newRow("read-only folder, no user folder") << false << QString() << false << beside << beside;
}

void TestSettings::choosePaths()
{
    QFETCH(bool, appDirWritable);
    QFETCH(QString, userDir);
    QFETCH(bool, userFileExists);
    QFETCH(QString, read);
    QFETCH(QString, write);
    const TSettingsPaths paths
        = ChooseSettingsPaths(QStringLiteral("/opt/p/"), appDirWritable, userDir, userFileExists);
    QCOMPARE(paths.Read, read);
    QCOMPARE(paths.Write, write);
}

void TestSettings::pathsFromFileSystem()
{
    QTemporaryDir dir;
    const QString app = dir.path() + QStringLiteral("/app/");
    const QString user = dir.path() + QStringLiteral("/config/dududozid/");
    QVERIFY(QDir().mkpath(app));

    QCOMPARE(SettingsPaths(app, user).Write, SettingsFilePath(app));
    QVERIFY(DirectoryWritable(app));
    QVERIFY(!DirectoryWritable(dir.path() + QStringLiteral("/missing/")));

    // Without write permission. Where the system grants it all the same (a
    // test run as root), the check is told so.
    QVERIFY(QFile::setPermissions(app, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Permission bits do not bind root, so the real check may still say yes here. Only then is it
    // replaced, by one that refuses just this folder.
    const bool ignoresPermissions = DirectoryWritable(app);
    TWritableCheck previous;
    if (ignoresPermissions)
        previous = SetWritableCheck([app](const QString &folder) { return folder != app; });
    // Set up before the next checks, since each of them leaves the function when it fails and the
    // replaced check would stay in force for later tests. Locals are destroyed in reverse order,
    // so the permissions are back before the temporary directory is removed.
    const auto restore = qScopeGuard([&] {
        if (ignoresPermissions)
            SetWritableCheck(previous);
        QFile::setPermissions(app, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    QVERIFY(!DirectoryWritable(app));

    // The user's folder does not exist yet, and working out the paths is expected to name it for
    // writing all the same.
    TSettingsPaths paths = SettingsPaths(app, user);
    QCOMPARE(paths.Read, SettingsFilePath(app));
    QCOMPARE(paths.Write, SettingsFilePath(user));

    // The user's file counts once it is there, even as a link that leads nowhere:
    // reading it then says so instead of silently taking the other file.
    QVERIFY(QDir().mkpath(user));
    // QFile::exists follows a link and answers no when the target is missing, so the link itself
    // has to be looked at for this file to count.
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/gone"), SettingsFilePath(user)));
    paths = SettingsPaths(app, user);
    QCOMPARE(paths.Read, SettingsFilePath(user));
    QVERIFY(!LoadSettingsText(paths.Read).ok);
}

void TestSettings::saveMakesUserFolder()
{
    QTemporaryDir dir;
    const QString path = SettingsFilePath(dir.path() + QStringLiteral("/config/dududozid/"));
    QString error;
    // Neither "config" nor "dududozid" exists at this point; the save has to make both levels
    // before it writes the file.
    QVERIFY(SaveSettingsFile(path, "default.rect=1:2:3:4;\r\n", &error));
    QCOMPARE(LoadSettingsText(path).text, QByteArray("default.rect=1:2:3:4;\r\n"));

    // A folder that cannot be made (a file stands in its way) gives the German message for the file.
    QFile blocker(dir.path() + QStringLiteral("/blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString blocked = SettingsFilePath(dir.path() + QStringLiteral("/blocked/dududozid/"));
    QVERIFY(!SaveSettingsFile(blocked, "x", &error));
    // The message names the settings file, not the folder that could not be made.
    QVERIFY2(error.startsWith(QStringLiteral("Datei \"") + blocked + QStringLiteral("\" kann nicht erstellt werden.")),
        qPrintable(error));
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
}

void TestSettings::largeFileReadToItsLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("ltrb");
    QTest::addColumn<QByteArray>("schema");
    using R = QList<int>;
    const QByteArray entries("default.rect=10:20:500:700;\r\ndefault.xsd=b.xsd;\r\n");
    const QByteArray filler(20 * 1024 * 1024, 'x');
    QTest::newRow("entries, then 20 MiB of other text")
        << entries + filler << R { 20, 10, 700, 500 } << QByteArray("b.xsd");
    // The entries start 2 bytes after 20 MiB, beyond what is read, so the result is that of a file
    // without entries.
    QTest::newRow("entries behind the first 16 MiB")
        << filler + "\r\n" + entries << R { 50, 50, 800, 600 } << QByteArray("FALLBACK");
    // The filler and the line break end 14 bytes before the limit, which leaves room for exactly
    // "default.rect=1". With no semicolon the cut entry is dropped; taken as it stands, it would
    // give a wrong top of 1 instead of 10.
    QTest::newRow("an entry cut at 16 MiB") << QByteArray(16 * 1024 * 1024 - 16, 'x') + "\r\n" + entries
                                            << R { 50, 50, 800, 600 } << QByteArray("FALLBACK");
}

void TestSettings::largeFileReadToItsLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, ltrb);
    QFETCH(QByteArray, schema);
    QTemporaryDir dir;
    const QString path = SettingsFilePath(dir.path() + '/');
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Compares the number of bytes written, so a full disk shows up here and not as a puzzling
    // parser result.
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    // The first 16 MiB are the settings text.
    const TSettingsRead read = LoadSettingsText(path);
    QVERIFY(read.ok);
    QVERIFY(read.exists);
    const TAppConf conf = ParseSettings(read.text, "FALLBACK");
    QCOMPARE((QList<int> { conf.Bounds.Left, conf.Bounds.Top, conf.Bounds.Right, conf.Bounds.Bottom }), ltrb);
    QCOMPARE(conf.SchemaFile, schema);
}

// A pipe, a folder, or a link to either, in the settings file's place: read
// without waiting, refused with the German text, and never written over.
void TestSettings::specialFilesNeverTouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("viaLink");
    QTest::newRow("pipe") << "pipe" << false;
    QTest::newRow("link to a pipe") << "pipe" << true;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("link to a folder") << "folder" << true;
}

void TestSettings::specialFilesNeverTouched()
{
    QFETCH(QString, kind);
    QFETCH(bool, viaLink);
    QTemporaryDir dir;
    const QString path = SettingsFilePath(dir.path() + '/');
    // With a link the special file lies beside it under another name; without one it stands at the
    // settings path itself.
    const QString target = viaLink ? dir.path() + QStringLiteral("/target") : path;
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(target));
    if (viaLink)
        QVERIFY(QFile::link(target, path));

    const TSettingsRead read = LoadSettingsText(path);
    QVERIFY(!read.ok);
    // A special file counts as present though it cannot be used, which sets it apart from a first
    // start without any file.
    QVERIFY(read.exists);
    QVERIFY2(read.error.contains(QStringLiteral("keine gewöhnliche Datei")), qPrintable(read.error));

    QString error;
    QVERIFY(!SaveSettingsFile(path, "default.rect=1:2:3:4;\r\n", &error));
    QVERIFY2(error.startsWith(QStringLiteral("Datei \"")) && error.contains(QStringLiteral("keine gewöhnliche Datei")),
        qPrintable(error));
    struct stat info
    {
    };
    // lstat looks at the entry itself and follows no link, so a regular file or a link put in the
    // target's place would be noticed.
    QCOMPARE(::lstat(QFile::encodeName(target).constData(), &info), 0);
    QVERIFY(kind == QLatin1String("pipe") ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode));
    // The link, too, must still be one after the refused save, and a path that was none must not
    // have become one.
    QCOMPARE(QFileInfo(path).isSymLink(), viaLink);
}

// A dotfile manager's link to a regular file is followed: the file behind it
// takes the new text, the link stays a link.
void TestSettings::linkToFileKeptAsLink()
{
    QTemporaryDir dir;
    const QString path = SettingsFilePath(dir.path() + '/');
    const QString target = dir.path() + QStringLiteral("/dotfiles/settings");
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/dotfiles")));
    QString error;
    QVERIFY(SaveSettingsText(target, "default.rect=1:2:3:4;\r\n", &error));
    QVERIFY(QFile::link(target, path));
    QCOMPARE(LoadSettingsText(path).text, QByteArray("default.rect=1:2:3:4;\r\n"));
    QVERIFY(SaveSettingsText(path, "default.rect=5:6:7:8;\r\n", &error));
    // Saving by renaming a new file onto this path would replace the link itself and leave the
    // target with its old text, so the save has to work on the file the link leads to.
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(LoadSettingsText(target).text, QByteArray("default.rect=5:6:7:8;\r\n"));
}

// Runs the tests without creating an application object; a test that needs an event loop or a real
// screen would need another main macro. The screens above are plain rectangles for that reason.
QTEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
