/*
 * Builds the list of schemas a user can choose from and finds entries in it by name. A whole scan
 * reads the files directly in the schema folder first and then appends what ScanSchemaSets offers
 * from the subfolders; a scan for one name reads only the files or the set that can match. Both
 * fill the catalogue through AppendFileEntry and AppendSetEntry, which add one element to every
 * parallel list, so that one index addresses the same entry in each of them. Name lookups ignore
 * letter case and take the first equal entry, so the sorted listing order decides between names
 * that differ only in case.
 */
#include "schemacatalogue.h"

#include "filemessages.h"
#include "schemasets.h"
#include "textlines.h"
#include "tokens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// Works by text search, not by an XML parse: the prefix must be xs, and the name must be the first
// attribute, after one or two spaces. A schema written with another prefix gives no entry and is
// left out of the catalogue.
std::optional<TSchemaEntry> ExtractSchemaEntry(const QByteArray &fileBytes)
{
    const QByteArray text = JoinLinesCrLf(SplitLines(fileBytes));

    TSchemaEntry entry;
    const QByteArray element = RegExFirstMatch(text, "(?i)<xs:element\\x20{1,2}name=\".+?\"");
    if (!element.isEmpty()) {
        const QByteArray quoted = RegExFirstMatch(element, "\".+?\"");
        if (!quoted.isEmpty())
            entry.Name = ReplaceAll(quoted, "\"", "");
    }
    const QByteArray annotation = RegExFirstMatch(text, "(?i)<xs:annotation>.+?</xs:annotation>");
    if (!annotation.isEmpty()) {
        // Looks only inside the first annotation, and only for a documentation tag without
        // attributes; if there is none, Documentation stays empty and the file is refused below.
        const QByteArray documentation = RegExFirstMatch(annotation, "<xs:documentation>.+?</xs:documentation>");
        if (!documentation.isEmpty())
            entry.Documentation
                = ReplaceAll(ReplaceAll(documentation, "<xs:documentation>", ""), "</xs:documentation>", "");
    }
    if (entry.Name.isEmpty() || entry.Documentation.isEmpty())
        return std::nullopt;
    return entry;
}

bool DocumentationGreater(const QByteArray &candidate, const QByteArray &best)
{
    // QByteArray compares with memcmp, that is byte by byte as unsigned values.
    return candidate > best;
}

QStringList ListSchemaFiles(const QString &schemaDir)
{
    QDir dir(schemaDir);
#ifdef Q_OS_WIN
    // On Windows QDir::System stands for files that carry the system attribute, which can be read
    // like others.
    const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
#else
    // Pipes, sockets and devices are no schemas: opening a pipe to read
    // waits for a writer that never comes.
    const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot;
#endif
    // Unsorted here because SortFileNames puts the names in order once the filtering is done.
    QStringList names = dir.entryList({ QStringLiteral("*.xsd") }, filters, QDir::NoSort);
    // Regular files and links to them only; a link's target is looked at too.
    names.removeIf([&dir](const QString &name) { return !QFileInfo(dir.filePath(name)).isFile(); });
    // QDir matches name filters ignoring case unless told otherwise.
    SortFileNames(names);
    return names;
}

void SortFileNames(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // Names equal but for case fall back to the exact comparison, so A.xsd comes before a.xsd.
        // Without it their order would be left to std::sort, which does not keep equal elements in
        // place.
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

namespace {

// A schema file directly in the folder as the catalogue's next entry, with the root elements it declares.
void AppendFileEntry(
    TSchemaCatalogue &catalogue, const QString &file, const TSchemaEntry &entry, const QByteArray &bytes)
{
    catalogue.Files.append(file);
    catalogue.Entries.append(entry.Text());
    catalogue.Labels.append(file);
    QStringList roots;
    // The facts come from an XML parse, independent of the text search that made the entry. Their
    // Error is not looked at: a file whose top element is no schema is still listed, with an empty
    // root list.
    const TSchemaFacts facts = ReadSchemaFacts(bytes);
    for (const QString &element : facts.Elements)
        roots.append(ElementKey(facts.TargetNamespace, element));
    catalogue.Roots.append(roots);
    catalogue.IncludedRoots.append(QStringList());
    catalogue.Sets.append(QString());
}

// A published set's entry point as the catalogue's next entry.
void AppendSetEntry(TSchemaCatalogue &catalogue, const TSetEntry &entry)
{
    catalogue.Files.append(entry.File);
    catalogue.Entries.append(entry.Text.toUtf8());
    catalogue.Labels.append(entry.Label);
    catalogue.Roots.append(entry.Roots);
    catalogue.IncludedRoots.append(entry.IncludedRoots);
    catalogue.Sets.append(entry.Set);
}

} // namespace

TSchemaCatalogue ScanSchemaDirectory(const QString &schemaDir, const TListNames &listNames)
{
    TSchemaCatalogue catalogue;
    QByteArray best;
    for (const QString &name : ListSchemaFiles(schemaDir)) {
        const QString path = schemaDir + name;
        QFile file(path);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        // Covers both a failed open and a read that broke off midway. An empty file is no error:
        // it reads as no bytes, gives no entry and is skipped.
        if (!file.isOpen() || file.error() != QFileDevice::NoError) {
            catalogue.Error = CannotOpenFileMessage(path, file.errorString());
            break;
        }
        const std::optional<TSchemaEntry> entry = ExtractSchemaEntry(bytes);
        if (!entry)
            continue;
        AppendFileEntry(catalogue, name, *entry, bytes);
        // `best` starts empty and an entry's documentation never is, so the first entry is always
        // selected at first. Of equal texts the earlier entry stays selected, since only a greater
        // one replaces it.
        if (DocumentationGreater(entry->Documentation, best)) {
            best = entry->Documentation;
            catalogue.Selected = int(catalogue.Entries.size()) - 1;
        }
    }
    // After a read error the sets are not scanned; the entries gathered before the failing file
    // stay in the result beside Error.
    if (!catalogue.Error.isEmpty())
        return catalogue;
    const TSetScan sets = ScanSchemaSets(schemaDir, listNames);
    for (const TSetEntry &entry : sets.Entries)
        AppendSetEntry(catalogue, entry);
    catalogue.Notes = UnreadableNameNotes(schemaDir, schemaDir, listNames) + sets.Notes;
    return catalogue;
}

TSchemaCatalogue ScanNamedSchema(const QString &schemaDir, const QString &name, const TListNames &listNames)
{
    TSchemaCatalogue catalogue;
    const qsizetype slash = name.indexOf(u'/');
    if (slash < 0) {
        // In listing order, as the whole scan meets them: the first that is a catalogue entry counts.
        for (const QString &file : ListSchemaFiles(schemaDir)) {
            if (file.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            QFile schema(schemaDir + file);
            QByteArray bytes;
            if (schema.open(QIODevice::ReadOnly))
                bytes = schema.readAll();
            if (!schema.isOpen() || schema.error() != QFileDevice::NoError)
                return {};
            const std::optional<TSchemaEntry> entry = ExtractSchemaEntry(bytes);
            // Where names differ only in case, a file that gives no entry must not end the search:
            // the whole scan would skip it and find the next one.
            if (!entry)
                continue;
            AppendFileEntry(catalogue, file, *entry, bytes);
            catalogue.Selected = 0;
            return catalogue;
        }
        return catalogue;
    }
    // The part before the first slash names the set. The set is scanned whole even for one file,
    // because whether a schema is offered depends on the others that include it. Labels are told
    // apart only among the entries scanned here, so one can be shorter than in a whole scan.
    const TSetScan sets = ScanSchemaSets(schemaDir, listNames, name.left(slash));
    for (const TSetEntry &entry : sets.Entries) {
        if (entry.File.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        AppendSetEntry(catalogue, entry);
        catalogue.Notes = sets.Notes;
        return catalogue;
    }
    return catalogue;
}

int SchemaIndex(const QStringList &files, const QString &name)
{
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (files.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

TNamedEntry FindNamedEntry(const TSchemaCatalogue &catalogue, const QString &name)
{
    TNamedEntry found;
    found.Index = SchemaIndex(catalogue.Files, name);
    if (found.Index < 0)
        found.Index = SchemaIndex(catalogue.Labels, name);
    // A name with a slash is a path and cannot equal a bare file name, so the search by file name
    // is left to names without one.
    if (found.Index >= 0 || name.contains(u'/'))
        return found;
    QList<int> bearers;
    for (qsizetype i = 0; i < catalogue.Files.size(); ++i) {
        const QString &file = catalogue.Files.at(i);
        // For a file directly in the folder lastIndexOf gives -1, and the slice from 0 is the
        // whole name.
        if (QStringView(file).sliced(file.lastIndexOf(u'/') + 1).compare(name, Qt::CaseInsensitive) == 0)
            bearers.append(int(i));
    }
    // With no bearer at all the loop below adds nothing: Index stays -1 and Matches empty, which
    // tells "unknown" from "ambiguous".
    if (bearers.size() == 1)
        found.Index = bearers.first();
    else
        for (const int i : std::as_const(bearers))
            found.Matches.append(catalogue.Files.at(i));
    return found;
}

QStringList NearestSchemaNames(const QStringList &files, const QString &name, int count)
{
    // EditDistance compares characters exactly, so both sides are case-folded first.
    const QString wanted = name.toCaseFolded();
    QList<std::pair<qsizetype, qsizetype>> ranked; // distance, index
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString entry = files.at(i).toCaseFolded();
        const qsizetype slash = entry.lastIndexOf(u'/');
        qsizetype distance = EditDistance(wanted, entry);
        // Without this a missing folder would count as typing errors: "invoic.xsd" is 5 away from
        // "ubl/invoice.xsd" but only 1 from its file name.
        if (slash >= 0)
            distance = std::min(distance, EditDistance(wanted, QStringView(entry).sliced(slash + 1)));
        ranked.append({ distance, i });
    }
    // The sort has to be stable to keep equally near names in catalogue order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList nearest;
    for (qsizetype k = 0; k < ranked.size() && k < count; ++k)
        nearest.append(files.at(ranked.at(k).second));
    return nearest;
}

int PreselectedSchema(const TSchemaCatalogue &catalogue, const QByteArray &savedSchemaFile)
{
    // Only Files is searched, not Labels. An empty catalogue gives -1, the initial value of
    // Selected.
    const int saved = SchemaIndex(catalogue.Files, QFile::decodeName(savedSchemaFile));
    return saved >= 0 ? saved : catalogue.Selected;
}
