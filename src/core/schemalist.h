#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Rules of the window's schema list beyond the catalogue: finding an entry
// by typing, and a schema file taken from anywhere on disk for the check.

// Whether an entry is shown while `filter` is typed: every word of the
// filter (letter case ignored) stands in the entry's label or in its path.
// An empty filter shows every entry.
bool SchemaMatchesFilter(const QString &label, const QString &path, const QString &filter);

// The group that a schema file chosen from disk is listed in, after the sets.
QString OtherSchemaGroup();

// A schema file chosen from disk, read from its bytes.
struct TOtherSchema
{
    QString Problem; // why it cannot be used, in German with what to do; empty when it can
    QString Label; // "Andere Schemadatei: name.xsd"
    QString Text; // what the list shows, as for a set's entry
    QStringList Roots; // ElementKey of each global element it declares
};
// `path` is the file's whole path, as the validator is given it.
TOtherSchema ReadOtherSchema(const QString &path, const QByteArray &bytes);
