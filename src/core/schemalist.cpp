/*
 * Decides which entries stay visible while the user types, and turns a schema file from anywhere
 * on disk into an entry for the same list. ReadOtherSchema parses the bytes with ReadSchemaFacts
 * and fills either Problem alone or Label, Text and Roots. The text and the root keys come from
 * the same functions as those of a set's entry, so both kinds read and match alike.
 */
#include "schemalist.h"

#include "filenames.h"
#include "schemasets.h"

#include <QDir>

bool SchemaMatchesFilter(const QString &label, const QString &path, const QString &filter)
{
    // Skipping empty parts makes a filter of spaces equal to an empty one: no words, so every
    // entry passes.
    const QStringList words = filter.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (!label.contains(word, Qt::CaseInsensitive) && !path.contains(word, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

QString OtherSchemaGroup()
{
    return QStringLiteral("Andere Schemadatei");
}

TOtherSchema ReadOtherSchema(const QString &path, const QByteArray &bytes)
{
    TOtherSchema schema;
    const QString shown = QDir::toNativeSeparators(ShownFileName(path));
    const TSchemaFacts facts = ReadSchemaFacts(bytes);
    if (!facts.IsSchema) {
        schema.Problem
            = QStringLiteral("%1 kann nicht als Schema verwendet werden: %2\r\n\r\nBitte wählen Sie eine "
                             "XSD-Datei, die ein XML-Schema enthält.")
                  .arg(shown, facts.Error.isEmpty() ? QStringLiteral("Die Datei ist kein XML-Schema.") : facts.Error);
        return schema;
    }
    // Only elements declared in the file itself count, as includes are not followed here.
    if (facts.Elements.isEmpty()) {
        schema.Problem = QStringLiteral("Das Schema %1 deklariert kein Element, mit dem eine XML-Datei beginnen kann; "
                                        "gegen es lässt sich keine Datei prüfen.\r\n\r\nBitte wählen Sie das "
                                        "Hauptschema des Schemasatzes (es bindet die übrigen Dateien ein).")
                             .arg(shown);
        return schema;
    }
    // Without a slash lastIndexOf gives -1, and the whole path is taken as the name.
    const QString name = ShownFileName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    schema.Label = OtherSchemaGroup() + QStringLiteral(": ") + name;
    schema.Text = SetEntryText(OtherSchemaGroup(), name, facts.Elements, facts.Documentation);
    for (const QString &element : facts.Elements)
        schema.Roots.append(ElementKey(facts.TargetNamespace, element));
    return schema;
}
