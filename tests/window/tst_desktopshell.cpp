/*
 * Tests how files, addresses and mails are handed to the desktop, and what the user is told when
 * nothing takes them. The shell operations pass a QUrl to a replaceable handler; init installs one
 * that appends to FOpened and answers FAccept, so a test can compare URLs and choose the answer
 * without starting a program. The opener tests at the end bypass that handler and put a script
 * named xdg-open into PATH instead. Qt Test runs initTestCase once, then init and cleanup around
 * each data row, so recorded URLs do not carry over.
 */
#include "desktopopener.h"
#include "desktopshell.h"
#include "errorboxes.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

// Everything the shell operations would open is recorded instead.
class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void trimmedBeforeOpening_data();
    void trimmedBeforeOpening();
    void directoryTrimmedAndUsed();
    void urlForPathOrAddress_data();
    void urlForPathOrAddress();
    void nothingToOpen_data();
    void nothingToOpen();
    void onlyTheOpenVerb_data();
    void onlyTheOpenVerb();
    void resultTellsAcceptance();
    void handlerReplacedAndRestored();

    void mailUrlRoundTrip_data();
    void mailUrlRoundTrip();
    void mailUrlExactForSupportRequest();
    void mailRecipientEncodedOnlyWhereNeeded_data();
    void mailRecipientEncodedOnlyWhereNeeded();
    void composeOpensTheMailUrl();

    void helpFileOpenedOnlyWhenPresent();
    void notOpenedSaysWhereToFindIt_data();
    void notOpenedSaysWhereToFindIt();
    void boxCopiesPathOrAddress();
    void openerStatusDecides_data();
    void openerStatusDecides();
    void openerRunningOnIsNotReported();

private:
    QTemporaryDir FDir;
    QString FFile; // an existing file with a blank in its name
    // URLs in the order the handler installed by init received them, refused ones included.
    QList<QUrl> FOpened;
    // What the recording handler answers: true stands for a desktop that took the URL, false for
    // one without a program for it.
    bool FAccept = true;
};

// Runs before the data functions too, which is why their rows can already use FFile and FDir. The
// file has to exist on disk, since the tests tell an existing file from a missing one.
void TestShell::initTestCase()
{
    QVERIFY(FDir.isValid());
    FFile = FDir.filePath(QStringLiteral("Hilfe Datei.html"));
    QFile file(FFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html></html>");
}

// Renews both the record and the answer for each row, so a test may set FAccept to false or swap
// the handler without putting it back for the next one.
void TestShell::init()
{
    FOpened.clear();
    FAccept = true;
    SetShellHandler([this](const QUrl &url) {
        FOpened << url;
        return FAccept;
    });
}

void TestShell::cleanup()
{
    SetShellHandler({});
}

// Five kinds of surroundings for both entry points, ten rows in all. The control characters
// include \x01 and \x1F, so trimming that knew white space alone would fail here.
void TestShell::trimmedBeforeOpening_data()
{
    QTest::addColumn<bool>("asDocument");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    const QString controls = QStringLiteral("\t\x01\x1F\r\n ");
    for (const bool asDocument : { false, true }) {
        const char *via = asDocument ? "ShellOpenDocument" : "ShellOpen";
        QTest::addRow("%s, nothing around", via) << asDocument << QString() << QString();
        QTest::addRow("%s, blanks around", via) << asDocument << QStringLiteral("   ") << QStringLiteral("  ");
        QTest::addRow("%s, control characters around", via) << asDocument << controls << controls;
        QTest::addRow("%s, only leading", via) << asDocument << controls << QString();
        QTest::addRow("%s, only trailing", via) << asDocument << QString() << controls;
    }
}

// The inner blank of the file name stays; only the ends are trimmed.
void TestShell::trimmedBeforeOpening()
{
    QFETCH(bool, asDocument);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    const QString given = prefix + FFile + suffix;
    const QString address = prefix + QStringLiteral("https://www.kelb-labor.de/") + suffix;
    if (asDocument) {
        ShellOpenDocument(0, given);
        ShellOpenDocument(0, address);
    } else {
        ShellOpen(0, given, QString(), QString());
        ShellOpen(0, address, QString(), QString());
    }
    // One path and one address go through the same call with the same surroundings. The comparison
    // is of the whole list, so it also fixes the order and that neither was opened twice.
    QCOMPARE(FOpened, (QList<QUrl> { QUrl::fromLocalFile(FFile), QUrl(QStringLiteral("https://www.kelb-labor.de/")) }));
}

void TestShell::directoryTrimmedAndUsed()
{
    // Each argument has its own surroundings: a blank and a tab around the name, \x02 and a line
    // break around the directory. The joined path only equals FFile if both are trimmed before
    // they are put together; the inner blank of the name has to survive.
    ShellOpen(
        0, QStringLiteral(" Hilfe Datei.html\t"), QStringLiteral("  "), QStringLiteral("\x02 ") + FDir.path() + " \n");
    QCOMPARE(FOpened, QList<QUrl> { QUrl::fromLocalFile(FFile) });
}

void TestShell::urlForPathOrAddress_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QUrl>("expected");

    QTest::newRow("existing file") << FFile << QString() << QUrl::fromLocalFile(FFile);
    // A missing file is still handed on as a file URL; whether it exists is not decided at this
    // level. OpenHelpFile is the one that is tested to hold back missing files.
    QTest::newRow("missing absolute path") << QStringLiteral("/nicht/da/hilfe.html") << QString()
                                           << QUrl::fromLocalFile(QStringLiteral("/nicht/da/hilfe.html"));
    QTest::newRow("relative name in a directory")
        << QStringLiteral("Hilfe Datei.html") << FDir.path() << QUrl::fromLocalFile(FFile);
    QTest::newRow("relative name in the current directory") << QStringLiteral(
        "hilfe.html") << QString() << QUrl::fromLocalFile(QDir::current().absoluteFilePath("hilfe.html"));
    // Read as a URL, "C:/Programme/hilfe.html" would have the scheme "c". The expected value goes
    // through QFileInfo, so it follows the platform: where drive letters mean nothing, the name is
    // relative and ends up below the current directory.
    QTest::newRow("drive letter is no scheme")
        << QStringLiteral("C:/Programme/hilfe.html") << QString()
        << QUrl::fromLocalFile(QFileInfo(QStringLiteral("C:/Programme/hilfe.html")).absoluteFilePath());
    QTest::newRow("https") << QStringLiteral("https://www.riverbankcomputing.com/software/qscintilla/") << QString()
                           << QUrl(QStringLiteral("https://www.riverbankcomputing.com/software/qscintilla/"));
    QTest::newRow("http") << QStringLiteral("http://xmlstar.sourceforge.net/") << QString()
                          << QUrl(QStringLiteral("http://xmlstar.sourceforge.net/"));
    QTest::newRow("mailto") << QStringLiteral("mailto:support@kelb-labor.de") << QString()
                            << QUrl(QStringLiteral("mailto:support@kelb-labor.de"));
    // A directory applies to relative file names. Joined to an address it would give a path below
    // FDir, so the address has to be recognised first.
    QTest::newRow("address with a directory stays an address") << QStringLiteral(
        "https://www.kelb-labor.de") << FDir.path() << QUrl(QStringLiteral("https://www.kelb-labor.de"));

    // A file that happens to look like an address is still the file.
    const QString schemeLike = FDir.filePath(QStringLiteral("http:hilfe"));
    // The name starts like an http address, so the existing file must win over the scheme. The row
    // is added only where the file system accepts a colon in a file name; elsewhere it is left out
    // and does not fail.
    QFile file(schemeLike);
    if (file.open(QIODevice::WriteOnly)) {
        file.close();
        QTest::newRow("existing file named like an address")
            << QStringLiteral("http:hilfe") << FDir.path() << QUrl::fromLocalFile(schemeLike);
    }
}

void TestShell::urlForPathOrAddress()
{
    QFETCH(QString, file);
    QFETCH(QString, directory);
    QFETCH(QUrl, expected);
    // With FAccept true the call has to return exactly 42. The other tests rely only on the limit
    // of 32: above it the document was opened, at or below it was not.
    QCOMPARE(ShellExec(0, QStringLiteral("open"), file, QString(), directory, swShowNormal), 42);
    QCOMPARE(FOpened, QList<QUrl> { expected });
    QVERIFY(FOpened.first().isValid());
}

// Input that leaves nothing to hand over: nothing at all, nothing after trimming, and an address
// with a blank in its host, which QUrl rejects as invalid.
void TestShell::nothingToOpen_data()
{
    QTest::addColumn<QString>("document");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks and control characters only") << QStringLiteral(" \t\r\n\x01 ");
    QTest::newRow("address that is no valid URL") << QStringLiteral("https://www.kelb labor.de/");
}

void TestShell::nothingToOpen()
{
    QFETCH(QString, document);
    // Both entry points must return 2, which is below the limit of 32, and the handler must not be
    // called at all, not even with an empty or invalid URL.
    QCOMPARE(ShellOpenDocument(0, document), 2);
    QCOMPARE(ShellOpen(0, document, QString(), QString()), 2);
    QVERIFY(FOpened.isEmpty());
}

// The verb is compared without regard to case, and an empty verb means open. Any other verb must
// be refused before the handler is reached, or a request to print would open the file.
void TestShell::onlyTheOpenVerb_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<bool>("opens");
    QTest::newRow("open") << QStringLiteral("open") << true;
    QTest::newRow("Open") << QStringLiteral("Open") << true;
    QTest::newRow("no verb") << QString() << true;
    QTest::newRow("print") << QStringLiteral("print") << false;
    QTest::newRow("edit") << QStringLiteral("edit") << false;
}

void TestShell::onlyTheOpenVerb()
{
    QFETCH(QString, verb);
    QFETCH(bool, opens);
    const int result = ShellExec(0, verb, FFile, QString(), QString(), swShowNormal);
    QCOMPARE(result > 32, opens);
    QCOMPARE(FOpened.size(), opens ? 1 : 0);
}

void TestShell::resultTellsAcceptance()
{
    QVERIFY(ShellOpenDocument(0, FFile) > 32);
    FAccept = false;
    // A refusal has to come back as a value from 1 to 32, so callers that test for more than 32
    // see a failure. The record still grows to two, because the handler was asked both times and
    // only its answer differed.
    const int refused = ShellOpenDocument(0, FFile);
    QVERIFY(refused <= 32);
    QVERIFY(refused > 0);
    QCOMPARE(FOpened.size(), 2);
}

void TestShell::handlerReplacedAndRestored()
{
    QList<QUrl> second;
    // SetShellHandler returns the handler it replaces, here the recording one from init. The new
    // one captures a local list by reference, so it must be replaced before that list goes out of
    // scope; the test does so by putting the previous handler back.
    const TShellHandler previous = SetShellHandler([&second](const QUrl &url) {
        second << url;
        return true;
    });
    QVERIFY(previous);
    ShellOpenDocument(0, FFile);
    QCOMPARE(second.size(), 1);
    QVERIFY(FOpened.isEmpty());

    SetShellHandler(previous);
    ShellOpenDocument(0, FFile);
    QCOMPARE(second.size(), 1);
    QCOMPARE(FOpened.size(), 1);
}

namespace {

// The query fields exactly as the URL carries them to the mail program.
QList<std::pair<QByteArray, QString>> QueryFields(const QUrl &url)
{
    const QByteArray encoded = url.toEncoded();
    const qsizetype question = encoded.indexOf('?');
    if (question < 0)
        return {};
    QList<std::pair<QByteArray, QString>> fields;
    for (const QByteArray &field : encoded.mid(question + 1).split('&')) {
        const qsizetype equals = field.indexOf('=');
        fields.append({ field.left(equals), QUrl::fromPercentEncoding(field.mid(equals + 1)) });
    }
    return fields;
}

} // namespace

void TestShell::mailUrlRoundTrip_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");

    const QString support = QStringLiteral("support@kelb-labor.de");
    QTest::newRow("support request") << support << QStringLiteral("Supportanfrage KELB-XML-Dududozid 1.0.3.43")
                                     << QStringLiteral("Sehr geehrte Damen und Herren,");
    QTest::newRow("empty subject and body") << support << QString() << QString();
    QTest::newRow("umlauts and sharp s") << support << QStringLiteral("Prüfung äöü ÄÖÜ ß €")
                                         << QStringLiteral("Grüße aus der Maßanalyse");
    // The values contain the characters that structure a URL, and even a complete "&body=" and a
    // literal "%20". They must return as plain text: an unescaped "&" would add a field, and an
    // unescaped "%20" would come back as a blank.
    QTest::newRow("URL delimiters") << support << QStringLiteral("a&b=c?d#e%f+g;h/i:j@k")
                                    << QStringLiteral("&body=x?subject=y#z%20+%");
    // CR LF, a lone LF and a lone CR stand side by side, so any unifying of line ends on the way
    // into the URL would show.
    QTest::newRow("line breaks") << support << QStringLiteral("eine Zeile")
                                 << QStringLiteral("Zeile 1\r\nZeile 2\nZeile 3\rEnde\r\n");
    QTest::newRow("blanks at the ends stay")
        << support << QStringLiteral("  Betreff  ") << QStringLiteral("\t Text \n");
    QTest::newRow("quotes and brackets") << support << QStringLiteral("\"x\" 'y' <z> [1] {2} (3) \\ | ^ ` ~")
                                         << QStringLiteral("*!$,");
    QTest::newRow("empty recipient") << QString() << QStringLiteral("Betreff") << QStringLiteral("Text");
}

void TestShell::mailUrlRoundTrip()
{
    QFETCH(QString, recipient);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    const QUrl url = TMail::ComposeUrl(recipient, subject, body);
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    QCOMPARE(url.path(QUrl::FullyDecoded), recipient);

    const QByteArray encoded = url.toEncoded();
    QVERIFY(!encoded.contains(' '));
    // Holds for the whole URL because no recipient in these rows has a plus; the recipient part
    // itself may keep one, as the row "plus and dots" further down shows.
    QVERIFY(!encoded.contains('+')); // many mail programs read "+" as a blank
    const auto fields = QueryFields(url);
    // Exactly two fields in a fixed order, subject and then body, even if both are empty. A third
    // field would mean that a delimiter within a value was left unescaped.
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields.at(0).first, QByteArray("subject"));
    QCOMPARE(fields.at(0).second, subject);
    QCOMPARE(fields.at(1).first, QByteArray("body"));
    QCOMPARE(fields.at(1).second, body);

    // Qt's own reading of the query, as the desktop portal does it.
    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
    QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), body);
}

void TestShell::mailUrlExactForSupportRequest()
{
    // Fixes the encoding byte for byte, which the round trip cannot do since several encodings
    // decode to the same text: blanks become %20 and the comma %2C, while dots and hyphens stay.
    // Empty texts keep their fields, giving "?subject=&body=".
    QCOMPARE(TMail::ComposeUrl(QStringLiteral("support@kelb-labor.de"),
                 QStringLiteral("Supportanfrage KELB-XML-Dududozid 1.0.3.43"),
                 QStringLiteral("Sehr geehrte Damen und Herren,"))
                 .toEncoded(),
        QByteArray("mailto:support@kelb-labor.de?subject=Supportanfrage%20KELB-XML-Dududozid%201.0.3.43"
                   "&body=Sehr%20geehrte%20Damen%20und%20Herren%2C"));
    QCOMPARE(TMail::ComposeUrl(QStringLiteral("support@kelb-labor.de"), QString(), QString()).toEncoded(),
        QByteArray("mailto:support@kelb-labor.de?subject=&body="));
}

// In the recipient "@", "+", "." and the comma between two addresses stay readable. A "?" or "#"
// would end the address part early, and a bare "%" would start an escape, so "d%e" becomes
// "d%25e". Other characters go through UTF-8 first: the one letter ü turns into the two bytes
// %C3%BC.
void TestShell::mailRecipientEncodedOnlyWhereNeeded_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("plain address") << QStringLiteral("support@kelb-labor.de") << QByteArray("support@kelb-labor.de");
    QTest::newRow("plus and dots") << QStringLiteral("first.last+info@kelb-labor.de")
                                   << QByteArray("first.last+info@kelb-labor.de");
    QTest::newRow("two recipients") << QStringLiteral("a@kelb-labor.de,b@kelb-labor.de")
                                    << QByteArray("a@kelb-labor.de,b@kelb-labor.de");
    QTest::newRow("question mark and hash") << QStringLiteral("a?b#c@x.de") << QByteArray("a%3Fb%23c@x.de");
    QTest::newRow("ampersand, semicolon, equals, percent")
        << QStringLiteral("a&b;c=d%e@x.de") << QByteArray("a%26b%3Bc%3Dd%25e@x.de");
    QTest::newRow("blank and slash") << QStringLiteral("a b/c@x.de") << QByteArray("a%20b%2Fc@x.de");
    QTest::newRow("umlaut") << QStringLiteral("jürgen@x.de") << QByteArray("j%C3%BCrgen@x.de");
}

void TestShell::mailRecipientEncodedOnlyWhereNeeded()
{
    QFETCH(QString, recipient);
    QFETCH(QByteArray, encoded);
    const QUrl url = TMail::ComposeUrl(recipient, QStringLiteral("s"), QStringLiteral("b"));
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QCOMPARE(url.toEncoded(), QByteArray("mailto:") + encoded + QByteArray("?subject=s&body=b"));
    QCOMPARE(url.path(QUrl::FullyDecoded), recipient);
}

void TestShell::composeOpensTheMailUrl()
{
    const QString recipient = QStringLiteral("support@kelb-labor.de");
    const QString subject = QStringLiteral("Frage zu Prüfläufen & Co.");
    const QString body = QStringLiteral("Sehr geehrte Damen und Herren,\r\n\r\n100% #1?");
    TMail::Compose(recipient, subject, body);
    // Compose must hand over exactly one URL, the one ComposeUrl builds from the same arguments.
    // That ties the detailed ComposeUrl tests above to what is really opened; the fields are then
    // read back once more, with "&", "%", "#" and "?" in the texts.
    QCOMPARE(FOpened.size(), 1);
    QCOMPARE(FOpened.first().toEncoded(), TMail::ComposeUrl(recipient, subject, body).toEncoded());
    const auto fields = QueryFields(FOpened.first());
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields.at(0).second, subject);
    QCOMPARE(fields.at(1).second, body);
}

void TestShell::helpFileOpenedOnlyWhenPresent()
{
    OpenHelpFile(FFile);
    QCOMPARE(FOpened, QList<QUrl> { QUrl::fromLocalFile(FFile) });

    // The record is cleared after the successful call, so the empty list at the end speaks for the
    // three calls that follow: a missing file, an existing directory and an empty name.
    FOpened.clear();
    OpenHelpFile(FDir.filePath(QStringLiteral("fehlt.html")));
    OpenHelpFile(FDir.path()); // a directory is no help file
    OpenHelpFile(QString());
    QVERIFY(FOpened.isEmpty());
}

// Without a program on the desktop for the help page or for e-mail, a box
// says so and gives the path or the address; with one, no box comes.
void TestShell::notOpenedSaysWhereToFindIt_data()
{
    QTest::addColumn<bool>("mail");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("help page, no program") << false << false;
    QTest::newRow("help page opened") << false << true;
    QTest::newRow("mail, no program") << true << false;
    QTest::newRow("mail opened") << true << true;
}

void TestShell::notOpenedSaysWhereToFindIt()
{
    QFETCH(bool, mail);
    QFETCH(bool, accepted);
    FAccept = accepted;
    TBoxes boxes;
    const QString address = QStringLiteral("support@kelb-labor.de");
    if (mail)
        TMail::Compose(address, QStringLiteral("Supportanfrage"), QStringLiteral("Sehr geehrte Damen und Herren,"));
    else
        OpenHelpFile(FFile);
    // The handler is asked once in either case; the box depends on its answer and not on a check
    // made beforehand.
    QCOMPARE(FOpened.size(), 1);
    if (accepted) {
        QVERIFY(boxes.Texts.isEmpty());
        return;
    }
    QCOMPARE(boxes.Captions, QStringList { mail ? QStringLiteral("Supportanfrage") : QStringLiteral("Programmhilfe") });
    const QString text = boxes.Texts.first();
    // The path or address has to stand alone on the last line, where it can be read and copied
    // without the sentence around it. The path is compared in the platform's own notation, hence
    // toNativeSeparators.
    QVERIFY2(text.endsWith(u'\n' + (mail ? address : QDir::toNativeSeparators(FFile))), qPrintable(text));
    QVERIFY2(text.contains(mail ? QStringLiteral("E-Mail") : QStringLiteral("Programmhilfe")), qPrintable(text));
}

// The real box: its text can be selected, and its button puts exactly the
// path on the clipboard.
void TestShell::boxCopiesPathOrAddress()
{
    FAccept = false;
    // An empty handler brings back the real message box, which this test needs. The clipboard is
    // cleared next, so that text left from earlier cannot pass for the copied path.
    const TErrorBoxHandler previous = SetErrorBoxHandler({});
    QGuiApplication::clipboard()->clear();
    QString seen;
    Qt::TextInteractionFlags flags;
    // OpenHelpFile does not return while the box is open, so the box has to be worked from a timer
    // that fires in the box's own event loop. Text and flags are read before the click, because
    // the box may be gone after it.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = box->text();
        flags = box->textInteractionFlags();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QStringLiteral("Pfad kopieren"))
                button->click();
        }
    });
    QTimer guard; // never left waiting: a box still open is closed
    connect(&guard, &QTimer::timeout, this, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(5000);
    OpenHelpFile(FFile);
    // The handler is put back before the checks, since a failing QVERIFY returns at once and would
    // leave the real box in place for the tests that follow.
    SetErrorBoxHandler(previous);
    QVERIFY2(seen.endsWith(QDir::toNativeSeparators(FFile)), qPrintable(seen));
    QVERIFY(flags & Qt::TextSelectableByMouse);
    QCOMPARE(QGuiApplication::clipboard()->text(), QDir::toNativeSeparators(FFile));
}

// The desktop's opener (here one of the test's own in PATH) is handed the
// file and tells by its exit status whether it had a program for it.
void TestShell::openerStatusDecides_data()
{
    // "ending" is the last line of the opener script, "box" whether the user must be told. Besides
    // non-zero statuses there is a script that kills itself by a signal: it has no exit status of
    // its own and must count as a failure too.
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<bool>("box");
    QTest::newRow("opened") << QByteArray("exit 0") << false;
    QTest::newRow("opened after a while") << QByteArray("sleep 0.3; exit 0") << false;
    QTest::newRow("no program for it") << QByteArray("exit 3") << true;
    QTest::newRow("program failed") << QByteArray("exit 4") << true;
    QTest::newRow("ended by a signal") << QByteArray("kill -TERM $$") << true;
}

void TestShell::openerStatusDecides()
{
    QFETCH(QByteArray, ending);
    QFETCH(bool, box);
    SetShellHandler({});
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString handed = bin.filePath(QStringLiteral("handed"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // The script writes its first argument to the file "handed" and then ends as the row says.
    // printf with '%s' adds no line break, so the content can be compared with the path as it is.
    opener.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(handed) + "'\n" + ending + "\n");
    opener.close();
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    // The test's folder comes first, so its xdg-open is found before an installed one; the system
    // folders stay in PATH because the script calls sleep. The scope guard restores PATH even if a
    // check fails and returns early.
    qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
    const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
    TBoxes boxes;
    OpenHelpFile(FFile);
    QVERIFY(FOpened.isEmpty()); // not the test handler: the desktop's way
    if (box) {
        QTRY_COMPARE_WITH_TIMEOUT(boxes.Captions, QStringList { QStringLiteral("Programmhilfe") }, 10000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(handed), 10000);
        // That no box comes can only be shown by waiting. The file "handed" appears before the
        // script's ending runs, so 800 ms leave room for the slowest row, which sleeps 0.3 s
        // before it exits.
        QTest::qWait(800);
        QVERIFY(boxes.Texts.isEmpty());
    }
    QFile written(handed);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QFile::decodeName(written.readAll()), FFile);
}

// An opener that runs longer than it is watched has found a program (it may
// wait for it): whatever it ends with later is not reported.
void TestShell::openerRunningOnIsNotReported()
{
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nsleep 1\nexit 3\n");
    opener.close();
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
    const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
    int reports = 0;
    // The script exits with 3 after about 1 s but is watched for 300 ms only, so the callback must
    // stay silent about that failure.
    QVERIFY(StartDesktopOpener(
        FFile, [&reports](bool) { ++reports; }, 300));
    int quick = 0;
    // The counter-check: the same script, watched for 5000 ms, ends within that time and is
    // reported once. Without it, a count of zero above could simply mean that the script never ran
    // or that callbacks never come.
    QVERIFY(StartDesktopOpener(
        FFile, [&quick](bool) { ++quick; }, 5000));
    QTRY_COMPARE_WITH_TIMEOUT(quick, 1, 5000);
    // The first script started earlier and sleeps just as long, so it is due to end at about the
    // same time as the second. The extra 500 ms give a late report the chance to arrive before the
    // count is checked.
    QTest::qWait(500);
    QCOMPARE(reports, 0);
    // Without an opener in PATH nothing is started.
    qputenv("PATH", QFile::encodeName(FDir.path()));
    // FDir holds no file named xdg-open and is now the whole PATH, so the start itself must fail,
    // told by the return value and not through the callback.
    QVERIFY(!StartDesktopOpener(FFile, [](bool) {}));
}

QTEST_MAIN(TestShell)
#include "tst_desktopshell.moc"
