/*
 * Collects the results of a run and writes them as one SARIF 2.1.0 log. Add is called for each
 * file and appends to lists held by TSarifLog; Document then wraps these lists and must come after
 * the last Add. Faults of a file become results tied to a rule, while files that could not be
 * checked become notifications of the tool. Rules are registered on first use, and results refer
 * to them by position, so the list of rules may only grow at its end.
 */
#include "sarif.h"

#include "explanations.h"
#include "filenames.h"
#include "validatoroutput.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The rule of the validator's messages whose shape is not known.
const QString UnknownShape = QStringLiteral("validator-message");
// Rule ids for results that stem from no validator message and so have no shape to be named after.
const QString RejectedRule = QStringLiteral("lab-file-rejected");
const QString NoSchemaRule = QStringLiteral("root-element-without-schema");

QJsonObject Text(const QString &text)
{
    QJsonObject message;
    message.insert(QStringLiteral("text"), text);
    return message;
}

QJsonObject Location(const QString &uri, qint64 line, qint64 column)
{
    QJsonObject artifact;
    artifact.insert(QStringLiteral("uri"), uri);
    QJsonObject physical;
    physical.insert(QStringLiteral("artifactLocation"), artifact);
    if (line > 0) {
        QJsonObject region;
        region.insert(QStringLiteral("startLine"), line);
        if (column > 0)
            region.insert(QStringLiteral("startColumn"), column);
        physical.insert(QStringLiteral("region"), region);
    }
    QJsonObject location;
    location.insert(QStringLiteral("physicalLocation"), physical);
    return location;
}

// The German explanation first, the validator's own words after it.
QString MessageWithExplanation(const TValidatorMessage &message)
{
    const QString original = ShownFileName(QString::fromUtf8(MessageText(message)));
    const QString explanation = ExplainValidatorMessage(message);
    return explanation.isEmpty() ? original : explanation + QStringLiteral(" \u2014 ") + original;
}

} // namespace

// Drops everything but letters and digits and capitalises what follows a gap: "lab-file-rejected"
// becomes "LabFileRejected". A digit after a gap uses up the capital, so "a-3b" becomes "A3b". Ids
// that differ only in their separators share a name, so the id stays the key.
QString RuleName(const QString &id)
{
    QString name;
    bool upper = true;
    for (const QChar c : id) {
        if (!c.isLetterOrNumber()) {
            upper = true;
            continue;
        }
        name += upper ? c.toUpper() : c;
        upper = false;
    }
    return name;
}

QString ArtifactUri(const QString &path)
{
    const QByteArray bytes = FileNameBytes(path);
    QString uri = bytes.startsWith('/') ? QStringLiteral("file://") : QString();
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xC3 would be negative and print as FFFFFFC3
        // instead of C3.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-'
            || byte == '.' || byte == '_' || byte == '~' || byte == '/')
            uri += QLatin1Char(c);
        else
            uri += QString::asprintf("%%%02X", unsigned(byte));
    }
    return uri;
}

TSarifLog::TSarifLog(const QString &version)
    : FVersion(version)
{
}

// Returns the rule's position in FRules and appends the rule if the id is new. FRuleIndex mirrors
// FRules, so both must change together.
int TSarifLog::Rule(const QString &id)
{
    const auto found = FRuleIndex.constFind(id);
    if (found != FRuleIndex.cend())
        return *found;
    QJsonObject rule;
    rule.insert(QStringLiteral("id"), id);
    rule.insert(QStringLiteral("name"), RuleName(id));
    FRules.append(rule);
    FRuleIndex.insert(id, int(FRules.size() - 1));
    return int(FRules.size() - 1);
}

// Both the id and the index come from the same ruleId, so they cannot disagree. A line or column
// of 0 leaves that part of the location out.
void TSarifLog::AddResult(
    const QString &ruleId, const QString &level, const QString &text, const QString &uri, qint64 line, qint64 column)
{
    QJsonObject result;
    result.insert(QStringLiteral("ruleId"), ruleId);
    result.insert(QStringLiteral("ruleIndex"), Rule(ruleId));
    result.insert(QStringLiteral("level"), level);
    result.insert(QStringLiteral("message"), Text(text));
    result.insert(QStringLiteral("locations"), QJsonArray { Location(uri, line, column) });
    FResults.append(result);
}

void TSarifLog::Add(const TFileResult &result, const QString &validatorPath)
{
    const QString uri = ArtifactUri(ShownPath(result));
    // Marks where this file's results begin. With 4 results before and 3 added by AddFile, the
    // loop below touches indices 4 to 6 and leaves earlier files alone. A file that added none is
    // not linked to its schema here.
    const qsizetype before = FResults.size();
    AddFile(result, validatorPath, uri);
    // Each result of a checked file names the schema it was checked against, as a place that belongs to it.
    if (!result.SchemaPath.isEmpty() && result.Validated) {
        QJsonObject schema = Location(ArtifactUri(result.SchemaPath), 0, 0);
        schema.insert(QStringLiteral("id"), 0);
        schema.insert(QStringLiteral("message"),
            Text(QStringLiteral("Geprüft gegen %1").arg(ShownFileName(QDir::toNativeSeparators(result.SchemaPath)))));
        for (qsizetype k = before; k < FResults.size(); ++k) {
            // The array hands out a copy, so the changed object has to be put back with replace.
            QJsonObject added = FResults.at(k).toObject();
            added.insert(QStringLiteral("relatedLocations"), QJsonArray { schema });
            FResults.replace(k, added);
        }
    }
    // The other schemas the root element chose: a note of the tool, not a fault of the file.
    const QString note = OtherSchemasNote(result);
    if (!note.isEmpty()) {
        QJsonObject notification;
        notification.insert(QStringLiteral("level"), QStringLiteral("note"));
        notification.insert(QStringLiteral("message"),
            Text(ShownFileName(QDir::toNativeSeparators(result.SchemaPath)) + QStringLiteral(": ") + note));
        notification.insert(QStringLiteral("locations"), QJsonArray { Location(uri, 0, 0) });
        FNotifications.append(notification);
    }
}

// A rejected file or one without a schema gives a single result, and an unchecked one a single
// notification; these return early. Conforming files go on with those that have findings, because
// they too can carry warnings and messages about the schema.
void TSarifLog::AddFile(const TFileResult &result, const QString &validatorPath, const QString &uri)
{
    switch (result.State) {
    case TFileState::Conforming:
    case TFileState::Findings:
        break;
    case TFileState::Rejected:
        AddResult(RejectedRule, QStringLiteral("error"),
            ShownFileName(result.Reason.isEmpty() ? result.Message : result.Message + u' ' + result.Reason), uri,
            result.RejectedLine, result.RejectedColumn);
        return;
    case TFileState::NoSchema:
        // The file names a root element no schema has: its own fault, as a rejection is.
        AddResult(NoSchemaRule, QStringLiteral("error"), ShownFileName(result.Message), uri, 0, 0);
        return;
    case TFileState::Unreadable:
    case TFileState::Schema:
    case TFileState::Failed:
    case TFileState::TimeLimit: {
        // Not checked: the tool's own failure, not a finding of the file.
        QStringList lines;
        for (const TCheckLine &line : ResultLines(result, validatorPath)) {
            if (line.Kind == rkError)
                lines.append(ShownFileName(line.Text));
        }
        // This branch returns before the loop over the schema's messages below, so they are added
        // to the notification here or would be lost.
        for (const TValidatorMessage &message : result.Report.Schema)
            lines.append(ShownFileName(QString::fromUtf8(MessageText(message))));
        QJsonObject notification;
        notification.insert(QStringLiteral("level"), QStringLiteral("error"));
        notification.insert(QStringLiteral("message"), Text(lines.join(u'\n')));
        notification.insert(QStringLiteral("locations"), QJsonArray { Location(uri, 0, 0) });
        FNotifications.append(notification);
        return;
    }
    }
    const TCheckReport &report = result.Report;
    for (const TValidatorMessage &message : report.Document) {
        // The shape of a recognised message serves as its rule id, which groups messages of the
        // same kind over all files. Those not recognised share one rule.
        const TExplanation explanation = ExplainMessage(QString::fromUtf8(MessageText(message, '\n')));
        AddResult(explanation.Known ? explanation.Shape : UnknownShape,
            report.IsNote(message) ? QStringLiteral("warning") : QStringLiteral("error"),
            MessageWithExplanation(message), uri, message.HasPosition ? message.Line : 0,
            message.HasPosition ? message.Column : 0);
    }
    // A schema's warnings name the schema's files; each is told once.
    for (const TValidatorMessage &message : report.Schema) {
        const QString file = message.File.isEmpty() ? result.SchemaPath : QString::fromUtf8(message.File);
        // File, position and text together make the key, with line breaks keeping the parts apart.
        // The set outlives the call, so when ten files use one schema, its warning is added with
        // the first file and skipped for the other nine.
        const QString key = file + u'\n' + QString::number(message.Line) + u':' + QString::number(message.Column)
            + u'\n' + QString::fromUtf8(MessageText(message));
        if (FSchemaMessages.contains(key))
            continue;
        FSchemaMessages.insert(key);
        const TExplanation explanation = ExplainMessage(QString::fromUtf8(MessageText(message, '\n')));
        AddResult(explanation.Known ? explanation.Shape : UnknownShape, QStringLiteral("note"),
            MessageWithExplanation(message), ArtifactUri(file), message.HasPosition ? message.Line : 0,
            message.HasPosition ? message.Column : 0);
    }
}

// Only assembles what Add collected and changes nothing. The rules go out in the order they were
// registered, since each "ruleIndex" points into that order.
QByteArray TSarifLog::Document(const TCheckCounts &counts) const
{
    QJsonObject driver;
    driver.insert(QStringLiteral("name"), QStringLiteral("dududozid-check"));
    driver.insert(QStringLiteral("fullName"), QStringLiteral("dududozid-check (KELB-XML-Dududozid)"));
    driver.insert(QStringLiteral("informationUri"), QStringLiteral(DUDUDOZID_WEBSITE));
    driver.insert(QStringLiteral("version"), FVersion);
    driver.insert(QStringLiteral("semanticVersion"), FVersion.section(u'.', 0, 2));
    driver.insert(QStringLiteral("language"), QStringLiteral("de-DE"));
    driver.insert(QStringLiteral("rules"), FRules);
    QJsonObject tool;
    tool.insert(QStringLiteral("driver"), driver);

    QJsonObject invocation;
    // Findings and rejected files leave this true, because the tool did its work; a single file
    // that was unreadable or ran out of time makes it false.
    invocation.insert(QStringLiteral("executionSuccessful"),
        counts.Unreadable + counts.SchemaUnusable + counts.Failed + counts.TimedOut == 0);
    if (!FNotifications.isEmpty())
        invocation.insert(QStringLiteral("toolExecutionNotifications"), FNotifications);

    QJsonObject run;
    run.insert(QStringLiteral("tool"), tool);
    run.insert(QStringLiteral("invocations"), QJsonArray { invocation });
    // Must fit the columns given to AddResult, which are the validator's own, counted in
    // characters; the byte columns of the gnu format are not used here.
    run.insert(QStringLiteral("columnKind"), QStringLiteral("unicodeCodePoints"));
    run.insert(QStringLiteral("results"), FResults);

    QJsonObject log;
    log.insert(QStringLiteral("$schema"), QStringLiteral("https://json.schemastore.org/sarif-2.1.0.json"));
    log.insert(QStringLiteral("version"), QStringLiteral("2.1.0"));
    log.insert(QStringLiteral("runs"), QJsonArray { run });
    return QJsonDocument(log).toJson(QJsonDocument::Indented);
}
