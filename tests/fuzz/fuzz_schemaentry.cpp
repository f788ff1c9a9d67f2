// A schema file's catalogue entry: the first element name and the first
// documentation text, and the order that preselects an entry.

#include "fuzzcheck.h"
#include "schemacatalogue.h"
#include "textlines.h"

namespace {

// The lazy run "OPEN.+?CLOSE" from the first OPEN on, as the patterns find it;
// the match's start and end, or nothing.
std::optional<std::pair<qsizetype, qsizetype>> FirstRun(
    QByteArrayView text, QByteArrayView open, QByteArrayView close, bool ignoreCase)
{
    const qsizetype start = FindWord(text, open, 0, ignoreCase);
    if (start < 0)
        return std::nullopt;
    const qsizetype closing = FindWord(text, close, start + open.size() + 1, ignoreCase);
    if (closing < 0)
        return std::nullopt; // a later OPEN would need a later CLOSE still
    return std::make_pair(start, closing + close.size());
}

std::optional<QByteArray> ReferenceName(QByteArrayView text)
{
    // One or two blanks after the tag: two tried first, then one.
    std::optional<std::pair<qsizetype, qsizetype>> best;
    for (const QByteArrayView open :
        { QByteArrayView("<xs:element  name=\""), QByteArrayView("<xs:element name=\"") }) {
        const auto run = FirstRun(text, open, "\"", true);
        if (run && (!best || run->first < best->first))
            best = run;
    }
    if (!best)
        return std::nullopt;
    // Inside the match the first quotation mark is the one after "name=", and
    // the run from it ends at the match's own end.
    const QByteArrayView match = text.sliced(best->first, best->second - best->first);
    const qsizetype quote = match.indexOf('"');
    return RemoveEvery(match.sliced(quote), "\"");
}

std::optional<QByteArray> ReferenceDocumentation(QByteArrayView text)
{
    const auto annotation = FirstRun(text, "<xs:annotation>", "</xs:annotation>", true);
    if (!annotation)
        return std::nullopt;
    const QByteArrayView inside = text.sliced(annotation->first, annotation->second - annotation->first);
    const auto documentation = FirstRun(inside, "<xs:documentation>", "</xs:documentation>", false);
    if (!documentation)
        return std::nullopt;
    const QByteArrayView match = inside.sliced(documentation->first, documentation->second - documentation->first);
    return RemoveEvery(RemoveEvery(match, "<xs:documentation>"), "</xs:documentation>");
}

bool ReferenceGreater(QByteArrayView a, QByteArrayView b)
{
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) > static_cast<unsigned char>(b[i]);
    }
    return a.size() > b.size();
}

bool SameEntry(const std::optional<TSchemaEntry> &a, const std::optional<TSchemaEntry> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->Name == b->Name && a->Documentation == b->Documentation);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const std::optional<TSchemaEntry> entry = ExtractSchemaEntry(bytes);

    // The same entry as the reference reading of the schema text.
    const QByteArray text = JoinLinesCrLf(SplitLines(bytes));
    const std::optional<QByteArray> name = ReferenceName(text);
    const std::optional<QByteArray> documentation = ReferenceDocumentation(text);
    const bool complete = name && !name->isEmpty() && documentation && !documentation->isEmpty();
    FUZZ_CHECK(entry.has_value() == complete);
    if (entry) {
        FUZZ_CHECK(entry->Name == *name);
        FUZZ_CHECK(entry->Documentation == *documentation);
        FUZZ_CHECK(!entry->Name.contains('"'));
        FUZZ_CHECK(entry->Text() == entry->Name + " - " + entry->Documentation);
    }

    // Line breaks of any kind read the same, and nothing behind a NUL counts.
    QByteArray lf = bytes;
    lf.replace("\r\n", "\n");
    lf.replace('\r', '\n');
    FUZZ_CHECK(SameEntry(ExtractSchemaEntry(lf), entry));
    FUZZ_CHECK(SameEntry(ExtractSchemaEntry(BeforeNul(bytes)), entry));

    // The preselection's order: unsigned bytes, a beginning is the smaller.
    const QByteArray first = bytes.left(bytes.size() / 2);
    const QByteArray second = bytes.mid(bytes.size() / 2);
    FUZZ_CHECK(DocumentationGreater(first, second) == ReferenceGreater(first, second));
    FUZZ_CHECK(DocumentationGreater(second, first) == ReferenceGreater(second, first));
    FUZZ_CHECK(!(DocumentationGreater(first, second) && DocumentationGreater(second, first)));
    FUZZ_CHECK(!DocumentationGreater(first, first));
    return 0;
}
