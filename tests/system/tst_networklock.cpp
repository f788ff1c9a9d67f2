#include "checkrules.h"
#include "childprocess.h"
#include "installation.h"
#include "installationlayout.h"
#include "listener.h"
#include "validatoroutput.h"

#include <QFile>
#include <QtTest>

// The validator's network lock on its own: the validator runs as a check
// runs it, with the catalogs the program names, but in the machine's network
// (as where no network namespace can be made). A listener on the loopback
// stands for the network: nobody may knock. What a catalog of the
// installation maps to a local copy is still taken from there.
class TestNetworkLock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nothingReachesTheNetwork_data();
    void nothingReachesTheNetwork();
    void withoutTheLockTheNetworkIsReached();

private:
    struct TRun
    {
        TCheckReport Report;
        QStringList Lines;
    };
    static TRun Check(const TTestInstallation &installation, const QString &schema, const QString &catalogs);
};

void TestNetworkLock::initTestCase()
{
    // A proxy named by the environment would take the connections elsewhere.
    for (const char *name : { "http_proxy", "HTTP_PROXY", "ftp_proxy", "FTP_PROXY", "no_proxy", "NO_PROXY" })
        qunsetenv(name);
}

TestNetworkLock::TRun TestNetworkLock::Check(
    const TTestInstallation &installation, const QString &schema, const QString &catalogs)
{
    const QString lab = installation.AppDir() + QStringLiteral("lab.xml");
    TRunOptions options;
    options.Offline = false;
    options.CatalogFiles = catalogs;
    options.TimeLimitMs = 60000;
    QList<QByteArray> output;
    QList<QByteArray> errors;
    TChildStatus status;
    RunAndCapture(
        QStringLiteral(DUDUDOZID_XMLSTARLET), ValidatorArguments(schema, lab), output, errors, &status, options);
    TRun run;
    run.Report = ReadCheckReport(status, output, errors, QFile::encodeName(lab));
    for (const TCheckLine &line :
        CheckResultLines(status, run.Report, QStringLiteral("lab.xml"), ValidatorPath(installation.AppDir()), schema))
        run.Lines.append(line.Text);
    return run;
}

// schema: the main schema, %1 standing for the listener's port; own: the
// installation's XSD/catalog.xml (none when empty); conforms: the verdict,
// else the schema cannot be used; named: the address said to lie in the
// network, %1 for the port (none when empty).
void TestNetworkLock::nothingReachesTheNetwork_data()
{
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("own");
    QTest::addColumn<bool>("conforms");
    QTest::addColumn<QString>("named");

    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    const QString open = QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n");
    const QString include = head + open
        + QStringLiteral("  <xs:include schemaLocation=\"%2://127.0.0.1:%1/teil.xsd\"/>\n"
                         "  <xs:element name=\"Fern\" type=\"Teil\"/>\n</xs:schema>\n");
    const QString parameterEntity = head
        + QStringLiteral("<!DOCTYPE xs:schema [<!ENTITY % teil SYSTEM \"http://127.0.0.1:%1/teil.ent\"> %teil;]>\n")
        + open + QStringLiteral("  <xs:element name=\"Fern\" type=\"xs:string\"/>\n</xs:schema>\n");
    const QString catalog = QStringLiteral("<?xml version=\"1.0\"?>\n"
                                           "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
                                           "  %1\n</catalog>\n");

    QTest::newRow("include over http") << include.arg(QStringLiteral("%1"), QStringLiteral("http")) << QString()
                                       << false << "http://127.0.0.1:%1/teil.xsd";
    QTest::newRow("include over https") << include.arg(QStringLiteral("%1"), QStringLiteral("https")) << QString()
                                        << false << "https://127.0.0.1:%1/teil.xsd";
    QTest::newRow("include over ftp") << include.arg(QStringLiteral("%1"), QStringLiteral("ftp")) << QString() << false
                                      << "ftp://127.0.0.1:%1/teil.xsd";
    QTest::newRow("import over http") << head
            + QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:t=\"urn:teil\">\n"
                             "  <xs:import namespace=\"urn:teil\" schemaLocation=\"http://127.0.0.1:%1/teil.xsd\"/>\n"
                             "  <xs:element name=\"Fern\" type=\"t:Teil\"/>\n</xs:schema>\n")
                                      << QString() << false << "http://127.0.0.1:%1/teil.xsd";
    // The schema stays usable without the entity's declarations; the note on
    // it names the address.
    QTest::newRow("parameter entity in the schema's DTD")
        << parameterEntity << QString() << true << "http://127.0.0.1:%1/teil.ent";
    QTest::newRow("include mapped by the installation's catalog")
        << include.arg(QStringLiteral("%1"), QStringLiteral("http"))
        << catalog.arg(QStringLiteral("<uri name=\"http://127.0.0.1:%1/teil.xsd\" uri=\"teil.xsd\"/>")) << true
        << QString();
    QTest::newRow("include rewritten by the installation's catalog")
        << include.arg(QStringLiteral("%1"), QStringLiteral("http"))
        << catalog.arg(QStringLiteral("<rewriteURI uriStartString=\"http://127.0.0.1:%1/\" rewritePrefix=\"./\"/>"))
        << true << QString();
    QTest::newRow("parameter entity rewritten by the installation's catalog")
        << parameterEntity
        << catalog.arg(
               QStringLiteral("<rewriteSystem systemIdStartString=\"http://127.0.0.1:%1/\" rewritePrefix=\"lokal/\"/>"))
        << true << QString();
}

void TestNetworkLock::nothingReachesTheNetwork()
{
    QFETCH(QString, schema);
    QFETCH(QString, own);
    QFETCH(bool, conforms);
    QFETCH(QString, named);
    TLocalListener listener;
    QVERIFY(listener.Ok());
    listener.HangUpOnArrival();
    const QString port = QString::number(listener.Port());
    TTestInstallation installation;
    installation.Build(true, true, true, false, false);
    installation.WriteFile(QStringLiteral("XSD/fern.xsd"), schema.arg(port).toUtf8());
    if (!own.isEmpty())
        installation.WriteFile(QStringLiteral("XSD/catalog.xml"), own.arg(port).toUtf8());
    // The local copies a catalog may map the addresses to.
    installation.WriteFile(QStringLiteral("XSD/teil.xsd"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
        "  <xs:simpleType name=\"Teil\"><xs:restriction base=\"xs:string\"/></xs:simpleType>\n</xs:schema>\n");
    installation.WriteFile(QStringLiteral("XSD/lokal/teil.ent"), "<!ENTITY wort \"Wert\">\n");
    installation.WriteFile(QStringLiteral("lab.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Fern>x</Fern>\n");

    const TRun run = Check(installation, installation.AppDir() + QStringLiteral("XSD/fern.xsd"),
        ValidatorCatalogFiles(installation.AppDir()));
    const QString lines = run.Lines.join(u'\n');
    QCOMPARE(listener.Knocks(), 0);
    QVERIFY2((run.Report.Verdict == TVerdict::Valid) == conforms, qPrintable(lines));
    QCOMPARE(run.Report.SchemaUnusable(), !conforms);
    if (named.isEmpty()) {
        QVERIFY2(!lines.contains(QStringLiteral("im Netz")), qPrintable(lines));
        QVERIFY2(run.Report.Schema.isEmpty(), qPrintable(lines));
    } else {
        // The address the user must map, as the schema names it.
        const QString address = named.arg(port);
        const auto namesIt
            = [&](const QString &line) { return line.contains(address) && line.contains(QStringLiteral("im Netz")); };
        QVERIFY2(std::any_of(run.Lines.cbegin(), run.Lines.cend(), namesIt), qPrintable(lines));
        if (!conforms)
            QVERIFY2(run.Lines.contains(NetworkAddressMessage(address)), qPrintable(lines));
    }
}

// What the lock is for: the same check with the catalogs the validator had
// before it reaches the listener. Shows that the test above can see a knock.
void TestNetworkLock::withoutTheLockTheNetworkIsReached()
{
    TLocalListener listener;
    QVERIFY(listener.Ok());
    listener.HangUpOnArrival();
    TTestInstallation installation;
    installation.Build(true, true, true, false, false);
    installation.WriteFile(QStringLiteral("XSD/fern.xsd"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
        "  <xs:include schemaLocation=\"http://127.0.0.1:"
            + QByteArray::number(listener.Port()) + "/teil.xsd\"/>\n</xs:schema>\n");
    installation.WriteFile(QStringLiteral("lab.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Fern>x</Fern>\n");
    Check(installation, installation.AppDir() + QStringLiteral("XSD/fern.xsd"),
        QStringLiteral("file:///etc/xml/catalog"));
    QVERIFY(listener.Knocks() > 0);
}

QTEST_GUILESS_MAIN(TestNetworkLock)
#include "tst_networklock.moc"
