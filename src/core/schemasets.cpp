/*
 * Reads the facts of schema files, works out which schemas of each set folder to offer, and
 * matches a document's root element against the offered ones. ScanSchemaSets drives the first
 * half: it lists a set's files, reads them on several threads, links them by their includes, drops
 * those that would only repeat an includer, and labels the rest once all sets are known. Element
 * keys, a local name with its namespace in braces before it, join the two halves: the scan files
 * them under Roots or IncludedRoots, and RootCandidates looks the document's key up there. Trouble
 * with a single file or set becomes a German note and does not stop the scan.
 */
#include "schemasets.h"

#include "filenames.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

const QString XsdNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema");

// More files than any published set ships; a folder with more is read up to here.
constexpr int MaxSetFiles = 20000;
// Larger than any schema file; a larger one is not read.
constexpr qint64 MaxSchemaBytes = qint64(64) << 20;
// How long an entry's documentation may be before it is cut.
constexpr qsizetype MaxDocumentation = 80;

void SortNames(QStringList &names)
{
    // The exact comparison settles names that differ only in case, so that entries and notes come
    // in the same order on every run.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

QString FirstLine(const QString &text)
{
    for (const QString &line : text.split(u'\n')) {
        // simplified() also shrinks inner runs of spaces and tabs to one space and drops a
        // carriage return, so the result fits on one list line.
        const QString trimmed = line.simplified();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QString();
}

bool IsRemote(const QString &location)
{
    return location.contains(QStringLiteral("://")) || location.startsWith(QStringLiteral("urn:"));
}

TSchemaFacts ReadFileFacts(const QString &path)
{
    QFile in(path);
    TSchemaFacts read;
    // The size is checked before readAll, so an oversized file is never loaded into memory; one of
    // exactly MaxSchemaBytes is still read.
    if (!in.open(QIODevice::ReadOnly))
        read.Error = QStringLiteral("Die Datei kann nicht gelesen werden (%1).").arg(in.errorString());
    else if (in.size() > MaxSchemaBytes)
        read.Error = QStringLiteral("Die Datei ist zu groß für ein Schema.");
    else
        read = ReadSchemaFacts(in.readAll());
    return read;
}

// The facts of every file, read on as many threads as the machine has cores:
// a large installation holds thousands of schema files.
std::vector<TSchemaFacts> ReadAllSchemaFacts(const QString &schemaDir, const QStringList &files)
{
    // Sized in full before the threads start: each writes only to the slots whose index it drew,
    // so no lock is needed, but the vector must not grow while they run.
    std::vector<TSchemaFacts> facts(size_t(files.size()));
    std::atomic<qsizetype> next { 0 };
    const auto work = [&] {
        // The atomic counter hands out each index once, which also evens out the load when some
        // files are much larger than others. A thread stops at the first index past the end.
        for (qsizetype k = next++; k < files.size(); k = next++)
            facts[size_t(k)] = ReadFileFacts(schemaDir + files.at(k));
    };
    const unsigned cores = std::thread::hardware_concurrency();
    // The calling thread works too, hence the minus one, and at most 8 threads run in all. With 8
    // cores and 40 files it is min(7, 40 / 16) = 2 helpers; below 16 files there are none.
    // hardware_concurrency may return 0, which qBound raises to 1.
    const qsizetype helpers = qMin<qsizetype>(qBound(1u, cores, 8u) - 1, files.size() / 16);
    std::vector<std::thread> threads;
    for (qsizetype t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    work();
    // All helpers must have ended before the return, as they use `facts` and `next` by reference.
    for (std::thread &thread : threads)
        thread.join();
    return facts;
}

// The namespace and the local name of an element key.
std::pair<QString, QString> SplitElementKey(const QString &key)
{
    // Undoes ElementKey: "{urn:a}Invoice" gives "urn:a" and "Invoice". An XML name cannot begin
    // with a brace, so the first character tells whether there is a namespace.
    if (!key.startsWith(u'{'))
        return { QString(), key };
    const qsizetype close = key.indexOf(u'}');
    return { key.mid(1, close - 1), key.mid(close + 1) };
}

// A schema a set offers, with what its text shows.
struct TFound
{
    TSetEntry Entry;
    // The file's own elements, kept until the labels are settled, because the entry's text is
    // built only then.
    QStringList Elements;
    QString Documentation;
};

// The readable schemas of one set, and which of them include which.
struct TSetFiles
{
    QHash<QString, TSchemaFacts> Facts; // by path
    QHash<QString, QStringList> Includes; // the schemas each includes, redefines or overrides
    QHash<QString, int> Declaring; // how many schemas declare an element of each local name

    // The element keys of `file` and of the schemas it includes, at any depth,
    // leaving `skip` out: a schema without a target namespace takes that of
    // the schema including it, `ns` for `file` itself.
    void Collect(const QString &file, const QString &ns, const QString &skip, QSet<QString> &visited, QStringList &keys,
        QSet<QString> &seen) const
    {
        // `visited` ends the recursion where schemas include each other in a circle. It also means
        // a file is taken once, so a schema without a namespace gets that of the first includer to
        // reach it.
        if (file == skip || visited.contains(file))
            return;
        visited.insert(file);
        const TSchemaFacts facts = Facts.value(file);
        const QString own = facts.TargetNamespace.isEmpty() ? ns : facts.TargetNamespace;
        for (const QString &element : facts.Elements) {
            const QString key = ElementKey(own, element);
            // The set answers quickly whether a key is known, while the list keeps the order of
            // first appearance: a file's own elements before those of its includes.
            if (!seen.contains(key)) {
                seen.insert(key);
                keys.append(key);
            }
        }
        for (const QString &target : Includes.value(file))
            Collect(target, own, skip, visited, keys, seen);
    }

    QStringList Roots(const QString &file, const QString &skip = QString()) const
    {
        QSet<QString> visited;
        QSet<QString> seen;
        QStringList keys;
        Collect(file, Facts.value(file).TargetNamespace, skip, visited, keys, seen);
        return keys;
    }

    // True when a schema including `file` declares every element of it (in
    // the includer's namespace where it has none) without it: offered, it
    // would only repeat an entry.
    bool AddsNothing(const QString &file) const
    {
        const TSchemaFacts facts = Facts.value(file);
        // An element no other schema names is this one's to offer: no includer needs to be looked through.
        for (const QString &element : facts.Elements) {
            // The count includes this file, so 1 means that nobody else has the element. It goes
            // by local name whatever the namespace, so 2 or more proves nothing yet; the loop
            // below compares full keys.
            if (Declaring.value(element) < 2)
                return false;
        }
        for (auto it = Includes.cbegin(); it != Includes.cend(); ++it) {
            if (!it->contains(file) || it.key() == file)
                continue;
            const QString ns = Facts.value(it.key()).TargetNamespace;
            // Leaving `file` out also leaves out what the includer reaches only through it, so the
            // keys that remain come by another way. With main.xsd including a.xsd, a.xsd is
            // dropped only if main.xsd or its other includes declare all of its elements as well.
            const QStringList without = Roots(it.key(), file);
            const QString own = facts.TargetNamespace.isEmpty() ? ns : facts.TargetNamespace;
            if (std::all_of(facts.Elements.cbegin(), facts.Elements.cend(),
                    [&](const QString &element) { return without.contains(ElementKey(own, element)); }))
                return true;
        }
        return false;
    }
};

} // namespace

TSchemaFacts ReadSchemaFacts(const QByteArray &bytes)
{
    TSchemaFacts facts;
    QXmlStreamReader xml(bytes);
    // The number of open elements: 1 is the schema element, 2 its direct children. Calls that read
    // past an end tag themselves must be followed by a decrement, or later siblings would seem one
    // level deeper and be missed.
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        // Judged by namespace, so it does not matter which prefix the file uses.
        const bool xsd = xml.namespaceUri() == XsdNamespace;
        const QStringView name = xml.name();
        if (depth == 1) {
            if (!xsd || name != u"schema") {
                facts.Error = QStringLiteral("Die Datei ist kein XML-Schema (ihr oberstes Element ist »%1«).")
                                  .arg(xml.qualifiedName());
                return facts;
            }
            facts.IsSchema = true;
            // Without the attribute the value is empty, which stands for "no namespace" from here
            // on.
            facts.TargetNamespace = xml.attributes().value(QStringLiteral("targetNamespace")).toString();
        } else if (depth == 2 && xsd) {
            if (name == u"element") {
                const QString element = xml.attributes().value(QStringLiteral("name")).toString();
                if (!element.isEmpty())
                    facts.Elements.append(element);
                xml.skipCurrentElement();
                --depth;
            } else if (name == u"include" || name == u"import" || name == u"redefine" || name == u"override") {
                const QString location = xml.attributes().value(QStringLiteral("schemaLocation")).toString();
                if (!location.isEmpty()) {
                    facts.Locations.append(location);
                    // An import brings in another namespace. Its location is checked for existence
                    // by the scan, but its elements do not count as roots of this schema.
                    if (name != u"import")
                        facts.Included.append(location);
                }
            } else if (name != u"annotation") {
                xml.skipCurrentElement(); // types, groups, attributes: nothing the catalogue needs
                --depth;
            }
        } else if (depth == 3 && xsd && name == u"documentation") {
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            --depth; // the documentation's end has been read
            // Later documentation is used only while the earlier ones held nothing but white
            // space.
            if (facts.Documentation.isEmpty())
                facts.Documentation = FirstLine(text);
        }
    }
    if (xml.hasError()) {
        // The error may come after the schema element and many declarations were read. Elements
        // then still holds those, so callers must look at IsSchema or Error first.
        facts.IsSchema = false;
        facts.Error = QStringLiteral("Die Datei ist kein lesbares XML (Zeile %1, Spalte %2: %3).")
                          .arg(xml.lineNumber())
                          .arg(xml.columnNumber())
                          .arg(xml.errorString());
    } else if (!facts.IsSchema) {
        facts.Error = QStringLiteral("Die Datei enthält kein XML-Element.");
    }
    return facts;
}

QString ElementKey(const QString &ns, const QString &name)
{
    // "Invoice" in "urn:a" becomes "{urn:a}Invoice"; without a namespace the key is the bare name.
    // Keys are compared as plain strings, so every one must be built here.
    return ns.isEmpty() ? name : u'{' + ns + u'}' + name;
}

QString SetEntryText(const QString &set, const QString &file, const QStringList &elements, const QString &documentation)
{
    // At most three names are shown: A, B, C and D become "A, B, C, …".
    QString names = elements.mid(0, 3).join(QStringLiteral(", "));
    if (elements.size() > 3)
        names += QStringLiteral(", …");
    QString text = set + QStringLiteral(": ") + file + QStringLiteral(" – ") + names;
    if (!documentation.isEmpty()) {
        QString shown = documentation;
        if (shown.size() > MaxDocumentation)
            shown = shown.left(MaxDocumentation - 1).trimmed() + u'…';
        text += QStringLiteral(" – ") + shown;
    }
    return text;
}

QStringList UnreadableNameNotes(const QString &schemaDir, const QString &folder, const TListNames &listNames)
{
    QStringList notes;
    if (!listNames)
        return notes;
    QList<TListedName> names = listNames(folder);
    // The system lists names in no promised order; sorting keeps the notes the same from run to
    // run.
    std::sort(names.begin(), names.end(), [](const TListedName &a, const TListedName &b) { return a.Name < b.Name; });
    const bool top = folder == schemaDir;
    // Relies on `folder` beginning with `schemaDir` and ending in a slash: "/d/XSD/" and
    // "/d/XSD/A/" give "XSD/A/", to which the name is added. For the schema folder itself only
    // "XSD/" is left.
    const QString where = QDir::toNativeSeparators(QStringLiteral("XSD/") + folder.mid(schemaDir.size()));
    for (const TListedName &entry : std::as_const(names)) {
        if (!HasForeignBytes(entry.Name))
            continue;
        const QString path = QDir::toNativeSeparators(where + entry.Name);
        if (entry.Folder && top)
            notes.append(QStringLiteral("Der Schemasatz »%1« wird nicht gelesen: der Name seines Ordners ist kein "
                                        "gültiges UTF-8. Bitte benennen Sie den Ordner %2 um.")
                             .arg(entry.Name, path));
        else if (entry.Folder)
            notes.append(QStringLiteral("Der Ordner %1 wird nicht gelesen: sein Name ist kein gültiges UTF-8. Bitte "
                                        "benennen Sie ihn um.")
                             .arg(path));
        else if (entry.Name.endsWith(QStringLiteral(".xsd"), Qt::CaseInsensitive))
            notes.append(QStringLiteral("Die Schema-Datei %1 wird nicht gelesen: ihr Name ist kein gültiges UTF-8. "
                                        "Bitte benennen Sie sie um.")
                             .arg(path));
    }
    return notes;
}

TSetScan ScanSchemaSets(const QString &schemaDir, const TListNames &listNames, const QString &onlySet)
{
    TSetScan scan;
    const QDir root(schemaDir);
    // The slash at the end keeps a neighbour such as "XSD-old" from passing as a part of "XSD".
    const QString rootCanonical = QFileInfo(schemaDir).canonicalFilePath() + u'/';
    const auto inside = [&rootCanonical](const QString &path) {
        // Compares the paths with links resolved. A path that does not exist resolves to an empty
        // one and so counts as outside.
        return (QFileInfo(path).canonicalFilePath() + u'/').startsWith(rootCanonical);
    };
    QStringList sets = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // A null `onlySet` means every set. Several sets can remain, as their names may differ in case
    // alone.
    if (!onlySet.isNull())
        sets.removeIf([&onlySet](const QString &set) { return set.compare(onlySet, Qt::CaseInsensitive) != 0; });
    SortNames(sets);
    QList<TFound> entries;
    for (const QString &set : sets) {
        const QString setDir = schemaDir + set;
        if (!inside(setDir)) {
            scan.Notes.append(QStringLiteral("Der Schemasatz »%1« ist eine Verknüpfung aus dem Ordner XSD hinaus "
                                             "und wird nicht gelesen.")
                                  .arg(set));
            continue;
        }
        // Qt lists no name that is not UTF-8: those are named from the system's listing of each folder.
        scan.Notes += UnreadableNameNotes(schemaDir, setDir + u'/', listNames);
        // The folders get a pass of their own: one without schema files would not turn up in the
        // file listing below.
        QDirIterator folders(setDir, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        for (int listed = 0; folders.hasNext() && listed < MaxSetFiles; ++listed) {
            const QString folder = folders.next();
            if (!folders.fileInfo().isSymLink()) // not entered by the scan either
                scan.Notes += UnreadableNameNotes(schemaDir, folder + u'/', listNames);
        }

        QStringList files;
        bool cut = false;
        QDirIterator it(setDir, { QStringLiteral("*.xsd") }, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Tested before adding, so a set with exactly MaxSetFiles files is read whole without
            // a note; only a further file sets `cut`.
            if (files.size() >= MaxSetFiles) {
                cut = true;
                break;
            }
            // Folders that are links are not entered; a file that is a link is checked.
            if (it.fileInfo().isSymLink() && !inside(path)) {
                scan.Notes.append(QStringLiteral("%1 führt aus dem Ordner XSD hinaus und wird nicht gelesen.")
                                      .arg(root.relativeFilePath(path)));
                continue;
            }
            files.append(root.relativeFilePath(path));
        }
        if (cut)
            scan.Notes.append(QStringLiteral("Der Schemasatz »%1« hat mehr als %2 Schema-Dateien; nur so viele werden "
                                             "gelesen.")
                                  .arg(set)
                                  .arg(MaxSetFiles));
        // The iterator's order depends on the file system, and the entries and notes below follow
        // this list.
        SortNames(files);

        const std::vector<TSchemaFacts> allFacts = ReadAllSchemaFacts(schemaDir, files);
        TSetFiles schemas;
        QList<std::pair<QString, QString>> included; // includer, included file
        for (qsizetype k = 0; k < files.size(); ++k) {
            const QString &file = files.at(k);
            const TSchemaFacts &read = allFacts[size_t(k)];
            if (!read.Error.isEmpty()) {
                scan.Notes.append(file + QStringLiteral(": ") + read.Error);
                // A file with an error never gets into Facts, so it is neither offered nor
                // followed as an include.
                continue;
            }
            const QString folder = QFileInfo(file).path();
            for (const QString &location : read.Locations) {
                if (IsRemote(location))
                    continue; // mapped by a catalog or named when the validator cannot load it
                // Gives the form the names in `files` have, so that the two can be compared as
                // strings: "../common/b.xsd" in "A/main/a.xsd" becomes "A/common/b.xsd".
                const QString target = QDir::cleanPath(folder + u'/' + location);
                if (!QFileInfo(schemaDir + target).isFile())
                    scan.Notes.append(QStringLiteral("%1 bindet %2 ein, die es nicht gibt.").arg(file, target));
                else if (read.Included.contains(location))
                    included.append({ file, target });
            }
            // Through a set, so that a schema naming an element twice counts once; otherwise
            // AddsNothing would take the element as declared elsewhere too.
            for (const QString &element : QSet<QString>(read.Elements.cbegin(), read.Elements.cend()))
                ++schemas.Declaring[element];
            schemas.Facts.insert(file, read);
        }
        // Done only when all files are in Facts, because an included file may sort after its
        // includer. Targets that were not read, such as files of another set, are dropped here.
        for (const auto &[file, target] : std::as_const(included)) {
            if (schemas.Facts.contains(target))
                schemas.Includes[file].append(target);
        }

        qsizetype offered = 0;
        for (const QString &file : files) {
            const auto found = schemas.Facts.constFind(file);
            if (found == schemas.Facts.cend() || found->Elements.isEmpty() || schemas.AddsNothing(file))
                continue;
            TFound entry;
            entry.Entry.File = file;
            entry.Entry.Set = set;
            const QString ownNs = found->TargetNamespace;
            // Splits the reachable keys: those this file declares itself go to Roots, the others
            // to IncludedRoots. The split lets RootCandidates prefer a declaring schema to one
            // that merely includes it. The namespace is compared as well, since an included file
            // may declare the same local name in another one.
            for (const QString &key : schemas.Roots(file)) {
                const auto [ns, name] = SplitElementKey(key);
                (ns == ownNs && found->Elements.contains(name) ? entry.Entry.Roots : entry.Entry.IncludedRoots)
                    .append(key);
            }
            entry.Elements = found->Elements;
            entry.Documentation = found->Documentation;
            entries.append(entry);
            ++offered;
        }
        if (offered == 0)
            scan.Notes.append(QStringLiteral("Der Schemasatz »%1« bietet kein Schema an: keine seiner Dateien "
                                             "deklariert ein globales Element.")
                                  .arg(set));
    }

    // A label names its file by its name alone while no other entry bears
    // that name; else by its path within the set, which no other entry of
    // that set has.
    QHash<QString, int> named;
    // Counted over the entries of all sets, ignoring case, so labelling has to wait until the last
    // set is read.
    for (const TFound &found : std::as_const(entries))
        ++named[QFileInfo(found.Entry.File).fileName().toCaseFolded()];
    for (TFound &found : entries) {
        TSetEntry &entry = found.Entry;
        const QString name = QFileInfo(entry.File).fileName();
        // Where the name occurs twice, the set's name and the slash are cut off the path:
        // "A/main/x.xsd" is labelled "A: main/x.xsd".
        const QString shown = named.value(name.toCaseFolded()) > 1 ? entry.File.mid(entry.Set.size() + 1) : name;
        entry.Label = entry.Set + QStringLiteral(": ") + shown;
        entry.Text = SetEntryText(entry.Set, shown, found.Elements, found.Documentation);
        scan.Entries.append(std::move(entry));
    }
    return scan;
}

bool ReadRootElement(QByteArrayView document, QString &ns, QString &name)
{
    // Fed a piece at a time: the start tag stands near the beginning, and a
    // file of many megabytes is not read further than to it.
    constexpr qsizetype Piece = 65536;
    // The reader starts without data, so the first readNext reports a premature end and thereby
    // asks for the first piece.
    QXmlStreamReader xml;
    qsizetype fed = 0;
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ns = xml.namespaceUri().toString();
            name = xml.name().toString();
            return true;
        }
        // This error is not final for QXmlStreamReader: after addData it goes on where it stopped.
        // Once the whole document has been fed, the same error means there is no start tag, and
        // `ns` and `name` stay untouched.
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && fed < document.size()) {
            const qsizetype size = qMin(Piece, document.size() - fed);
            xml.addData(document.sliced(fed, size).toByteArray());
            fed += size;
            continue;
        }
        if (xml.hasError() || token == QXmlStreamReader::EndDocument)
            return false;
    }
}

qsizetype EditDistance(QStringView a, QStringView b)
{
    // One row of the edit-distance table is enough: after round i, row[j] is the distance between
    // the first i characters of `a` and the first j of `b`. It starts as the cost of inserting j
    // characters, so an empty `a` gives b.size().
    QList<qsizetype> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // The old value is needed as the diagonal of the next column, so it is saved before
            // being overwritten. For "ab" and "b" the row goes from 0 1 to 1 1 to 2 1, and the
            // distance is 1.
            const qsizetype above = row[j];
            row[j] = std::min({ row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[b.size()];
}

namespace {

QString NamespaceWords(const QString &ns)
{
    return ns.isEmpty() ? QStringLiteral("ohne Namensraum") : QStringLiteral("im Namensraum »%1«").arg(ns);
}

// "…Invoice-2.1 statt …Invoice-2": the two namespaces from the part where
// they differ, back to the separator before it, so that the eye finds the
// difference in a long name.
QString NamespaceContrast(const QString &document, const QString &schema)
{
    // The two namespaces passed in differ, as the caller skips equal ones, so at most one of them
    // is empty.
    if (document.isEmpty())
        return QStringLiteral("Namensraum fehlt statt »%1«?").arg(schema);
    if (schema.isEmpty())
        return QStringLiteral("Namensraum »%1« statt keinem?").arg(document);
    qsizetype common = 0;
    while (common < document.size() && common < schema.size() && document.at(common) == schema.at(common))
        ++common;
    // Goes back to just after the last ":", "/" or "#" so that no word is cut in two.
    // "urn:example:ns:Invoice-2.1" and "urn:example:ns:Invoice-2" agree for 24 characters; the cut
    // moves back to 15 and leaves "Invoice-2.1" and "Invoice-2".
    qsizetype cut = common;
    while (cut > 0 && !QStringView(u":/#").contains(document.at(cut - 1)))
        --cut;
    // A short name is easier to read whole.
    constexpr qsizetype ShortPrefix = 12;
    if (cut < ShortPrefix)
        return QStringLiteral("Namensraum »%1« statt »%2«?").arg(document, schema);
    return QStringLiteral("Namensraum …%1 statt …%2?").arg(document.mid(cut), schema.mid(cut));
}

} // namespace

QList<int> RootCandidates(
    const QList<QStringList> &roots, const QList<QStringList> &includedRoots, const QString &ns, const QString &name)
{
    const QString key = ElementKey(ns, name);
    QList<int> candidates;
    for (qsizetype i = 0; i < roots.size(); ++i) {
        if (roots.at(i).contains(key))
            candidates.append(int(i));
    }
    // Schemas that merely include a declaration come into play only when none declares the element
    // itself; otherwise they would crowd the list of matches.
    if (!candidates.isEmpty())
        return candidates;
    for (qsizetype i = 0; i < includedRoots.size(); ++i) {
        if (includedRoots.at(i).contains(key))
            candidates.append(int(i));
    }
    return candidates;
}

QString NoRootCandidateMessage(
    const QList<QStringList> &roots, const QList<QStringList> &includedRoots, const QString &ns, const QString &name)
{
    QString message = QStringLiteral("Kein installiertes Schema deklariert das Wurzelelement »%1« %2.")
                          .arg(name, NamespaceWords(ns));
    // The namespaces the schemas declare an element of this name in, nearest first, the first equally near one.
    QString nearest;
    qsizetype best = -1;
    // The schemas' own elements come first in the joined list, so they win over included ones at
    // the same distance.
    for (const QStringList &keys : roots + includedRoots) {
        for (const QString &key : keys) {
            const auto [otherNs, otherName] = SplitElementKey(key);
            if (otherName != name || otherNs == ns)
                continue;
            const qsizetype distance = EditDistance(ns, otherNs);
            // A negative `best` means nothing found yet. The strict comparison keeps the first of
            // equally near namespaces.
            if (best < 0 || distance < best) {
                best = distance;
                nearest = otherNs;
            }
        }
    }
    if (best < 0)
        return message
            + QStringLiteral(" Auch in keinem anderen Namensraum ist ein Element »%1« deklariert: wählen Sie das "
                             "Schema selbst oder installieren Sie es im Ordner XSD.")
                  .arg(name);
    return message
        + QStringLiteral(" Am nächsten kommt ein Schema, das »%1« %2 deklariert: %3 Prüfen Sie den Namensraum "
                         "(xmlns) in der Datei.")
              .arg(name, NamespaceWords(nearest), NamespaceContrast(ns, nearest));
}

QString AlsoMatchingNote(const QStringList &others)
{
    return QStringLiteral("passt auch zu: %1").arg(others.join(QStringLiteral(", ")));
}

TRootChoice ChooseSchemaByRoot(const QList<QStringList> &roots, const QList<QStringList> &includedRoots,
    const QStringList &names, int current, const QString &ns, const QString &name)
{
    TRootChoice choice;
    const QList<int> candidates = RootCandidates(roots, includedRoots, ns, name);
    // The current schema stays whenever it is a candidate, even if others come before it, and no
    // message is given. One that only includes the element is no candidate while another declares
    // it, so the choice then moves on.
    if (candidates.contains(current))
        return choice;
    if (candidates.isEmpty()) {
        choice.Message = NoRootCandidateMessage(roots, includedRoots, ns, name);
        return choice;
    }
    // The first candidate in catalogue order wins; the others are named in the message, so the
    // user can see that the choice was not the only one.
    choice.Index = candidates.first();
    choice.Message = QStringLiteral("Schema nach dem Wurzelelement gewählt: %1").arg(names.value(choice.Index));
    QStringList others;
    for (qsizetype k = 1; k < candidates.size(); ++k)
        others.append(names.value(candidates.at(k)));
    if (!others.isEmpty())
        choice.Message += QStringLiteral(" (%1)").arg(AlsoMatchingNote(others));
    return choice;
}
