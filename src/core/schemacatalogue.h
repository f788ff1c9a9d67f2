#pragma once

#include "filenames.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the catalogue shows of one schema: the name of its first element
// declaration and its first documentation text, both as they stand in the file.
struct TSchemaEntry
{
    QByteArray Name;
    QByteArray Documentation;

    QByteArray Text() const { return Name + " - " + Documentation; }
};

// The schema's entry, or nothing when the name or the documentation is missing.
// `fileBytes` are the file's bytes; its lines are read as CR LF lines up to the first NUL.
std::optional<TSchemaEntry> ExtractSchemaEntry(const QByteArray &fileBytes);

// Byte order, unsigned; a text that begins another one is the smaller.
bool DocumentationGreater(const QByteArray &candidate, const QByteArray &best);

// The schema files of a directory: names ending in ".xsd" in any case, hidden
// ones included; regular files and links to them only, never directories,
// pipes or devices; sorted by name ignoring case, so the catalogue shows the
// same order on every machine.
QStringList ListSchemaFiles(const QString &schemaDir);

// The catalogue's order of file names: ignoring case, then by case.
void SortFileNames(QStringList &names);

struct TSchemaCatalogue
{
    // Bare file names for the files directly in the schema folder, paths
    // relative to it (with "/") for the schemas sets offer; parallel to Entries.
    QStringList Files;
    QList<QByteArray> Entries; // entry texts, bytes of the schema files
    // What the list calls each entry: its file name for a file directly in the
    // schema folder, TSetEntry::Label for a set's ("UBL-2.5: UBL-Invoice-2.5.xsd").
    QStringList Labels;
    QList<QStringList> Roots; // each entry's own global elements as ElementKey gives them
    QList<QStringList> IncludedRoots; // each entry's global elements through the schemas it includes
    QStringList Sets; // each entry's set; empty for a file directly in the schema folder
    int Selected = -1; // the entry with the greatest documentation, among the files directly in the folder
    QString Error; // a file that could not be read ends the scan with this message
    QStringList Notes; // what could not be offered, and why
};

// Reads every schema of `schemaDir` (with a trailing separator) in listing
// order, then the schema sets in its subfolders, whose entries follow.
// `listNames` lists folders as the system does (ListFolderNames): a schema
// file, set or folder whose name is not valid UTF-8 cannot be offered (the
// validator takes its schema's name as text) and is named in Notes instead.
TSchemaCatalogue ScanSchemaDirectory(const QString &schemaDir, const TListNames &listNames);

// The catalogue's entry that SchemaIndex would find for `name` in a whole
// scan, read alone: for a bare file name only the files of that name directly
// in `schemaDir`, for a set's path (with "/") only that set. Files is empty
// when there is no such entry or a file on the way cannot be read; a whole
// scan then tells why (and which names come nearest).
TSchemaCatalogue ScanNamedSchema(const QString &schemaDir, const QString &name, const TListNames &listNames);

// The index of `name` in `files`, letter case ignored, the first equal entry
// counting; -1 when it is not catalogued.
int SchemaIndex(const QStringList &files, const QString &name);

// The entry a user's `name` (with "/" between folders) means, letter case
// ignored: its path within the schema folder, else its label, else (for a
// name without "/") the one entry whose file bears that name. Where several
// do, Index is -1 and Matches holds their paths, in catalogue order.
struct TNamedEntry
{
    int Index = -1;
    QStringList Matches;
};
TNamedEntry FindNamedEntry(const TSchemaCatalogue &catalogue, const QString &name);

// The (at most `count`) catalogued names nearest to a `name` that is not
// catalogued, nearest first: by the number of characters to add, remove or
// change (letter case ignored), to the whole entry or to its file name,
// whichever is fewer; equally near ones in catalogue order.
QStringList NearestSchemaNames(const QStringList &files, const QString &name, int count = 3);

// The entry a check uses when the user has not chosen: the saved schema (the
// settings file's schema entry, a bare file name) when it is catalogued, else
// the catalogue's preselection.
int PreselectedSchema(const TSchemaCatalogue &catalogue, const QByteArray &savedSchemaFile);
