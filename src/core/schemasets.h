#pragma once

#include "filenames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// Schema sets as their publishers ship them: a subfolder of the schema folder
// holding a main schema that includes and imports others, at any depth. Their
// files are read as XML (any prefix, a default namespace, attributes on the
// documentation, any declared encoding), not with the catalogue's text
// patterns, which hold for the files directly in the schema folder only.

// What a catalogue needs of one schema file.
struct TSchemaFacts
{
    bool IsSchema = false; // the root element is the XML Schema's "schema"
    QString Error; // why the file is no readable schema, in German; empty when it is one
    QString TargetNamespace;
    QStringList Elements; // local names of the global element declarations, in order
    QStringList Locations; // the schemaLocation of each include, import, redefine and override
    QStringList
        Included; // those of Locations that include, redefine or override: their components become this schema's
    QString Documentation; // the first non-empty line of the schema's first documentation, trimmed
};
TSchemaFacts ReadSchemaFacts(const QByteArray &bytes);

// How an element is named across the program: "{namespace}name", or the
// name alone without a namespace.
QString ElementKey(const QString &ns, const QString &name);

// One schema a set offers: a schema that declares a global element of its
// own. Another schema including or importing it does not hide it: it stays
// an entry point for its own elements. Only a schema whose elements its
// includer declares itself anyway adds nothing and is left out.
struct TSetEntry
{
    QString File; // relative to the schema folder, with "/"
    QString Set; // the set's folder name
    QStringList Roots; // ElementKey of each global element the schema declares itself
    // ElementKey of the global elements it has through the schemas it
    // includes, at any depth (a schema without a target namespace taking the
    // includer's), which the validator takes as its own too; none of Roots.
    QStringList IncludedRoots;
    // "set: file.xsd", or "set: folder/file.xsd" where the file's name is
    // borne by other entries of the sets too (letter case ignored): one label
    // per entry.
    QString Label;
    QString Text; // what the schema list shows: the label, the elements, the documentation
};

struct TSetScan
{
    QList<TSetEntry> Entries; // sets in the order of their folder names, each's entries by path
    QStringList Notes; // German notes on what could not be used, each naming the file or set
};

// The sets in the subfolders of `schemaDir` (with its trailing "/"); with
// `onlySet`, only the set of that folder name (letter case ignored).
// `listNames` lists each of a set's folders as the system does: a folder or
// a schema file whose name is not valid UTF-8 cannot be read here nor handed
// to the validator (its arguments are text), so it is named in a note instead
// of vanishing (see UnreadableNameNotes; those directly in `schemaDir` are the
// catalogue's to name).
TSetScan ScanSchemaSets(const QString &schemaDir, const TListNames &listNames, const QString &onlySet = QString());

// German notes naming the entries of `folder` (`schemaDir` or a folder below
// it, with the trailing "/") whose names are not valid UTF-8: its folders (a
// set's, directly in `schemaDir`) and its schema files ("*.xsd" in any case),
// each with what to do; in the order of their names.
QStringList UnreadableNameNotes(const QString &schemaDir, const QString &folder, const TListNames &listNames);

// "set: file.xsd – A, B, C, … – documentation": the elements, the first three
// of many and "…", and the documentation shortened to fit one line. `file` is
// the name the label gives it.
QString SetEntryText(
    const QString &set, const QString &file, const QStringList &elements, const QString &documentation);

// How many characters must be added, removed or changed to make `a` into `b`.
qsizetype EditDistance(QStringView a, QStringView b);

// The namespace and local name of the document's root element, read only as
// far as its start tag; false when the bytes hold none before they end or
// stop being well-formed.
bool ReadRootElement(QByteArrayView document, QString &ns, QString &name);

// The entries that declare the root element `name` in the namespace `ns`
// (empty: none) themselves, in the catalogue's order; where none does, those
// that have it through a schema they include. `roots` holds each entry's own
// element keys (ElementKey), `includedRoots` those it includes: a schema that
// others include stays the entry point for its own elements, and a part
// included by a thousand documents does not make each of them a candidate.
QList<int> RootCandidates(
    const QList<QStringList> &roots, const QList<QStringList> &includedRoots, const QString &ns, const QString &name);

// Why no entry declares the root element: a German message naming the
// element and its namespace and, where entries declare an element of that
// name in other namespaces, the nearest of them ("Namensraum …Invoice-2.1
// statt …Invoice-2?"), with what to do.
QString NoRootCandidateMessage(
    const QList<QStringList> &roots, const QList<QStringList> &includedRoots, const QString &ns, const QString &name);

// The lasting note on the other schemas the root element chose too:
// "passt auch zu: A, B".
QString AlsoMatchingNote(const QStringList &others);

// Which schema a loaded file's root element chooses: the selected entry
// `current` where it is one of RootCandidates, else the first of them,
// whatever set it belongs to. `names` is what a message calls each entry.
struct TRootChoice
{
    int Index = -1; // the entry to select; -1 keeps the selection
    QString Message; // what the result list says; empty when nothing is to be said
};
TRootChoice ChooseSchemaByRoot(const QList<QStringList> &roots, const QList<QStringList> &includedRoots,
    const QStringList &names, int current, const QString &ns, const QString &name);
