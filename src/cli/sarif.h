#pragma once

#include "checker.h"
#include "output.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QString>

// A SARIF 2.1.0 log of one run, as code-scanning views read it: every finding
// a result with its rule (the message's shape), its level and its place,
// columns counted in Unicode code points; files that were not checked are
// the tool's notifications. Built file by file, written once at the end.
class TSarifLog
{
public:
    explicit TSarifLog(const QString &version);

    void Add(const TFileResult &result, const QString &validatorPath);
    QByteArray Document(const TCheckCounts &counts) const;

private:
    void AddFile(const TFileResult &result, const QString &validatorPath, const QString &uri);
    int Rule(const QString &id);
    void AddResult(const QString &ruleId, const QString &level, const QString &text, const QString &uri, qint64 line,
        qint64 column);

    QString FVersion;
    QJsonArray FRules;
    QHash<QString, int> FRuleIndex;
    QJsonArray FResults;
    QJsonArray FNotifications;
    QSet<QString> FSchemaMessages; // each schema message once, though every file's check repeats it
};

// A rule's name as SARIF readers want it beside its id: the id's words
// joined, each begun in capitals ("facet-pattern" is "FacetPattern").
QString RuleName(const QString &id);

// A file's name as a SARIF artifact location: a relative URI reference for a
// relative path, a "file:" URI for an absolute one, every byte but the
// unreserved characters and "/" percent-encoded.
QString ArtifactUri(const QString &path);
