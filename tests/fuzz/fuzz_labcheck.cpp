// Whether a file is a lab file the program shows: the UTF-8 declaration, the
// UTF-8 check and where the shown text begins; then the accepted text's lines.
// What is accepted makes the validator's library read nothing but these
// bytes: libxml2 itself loads the copy as "xmlstarlet val" does and says
// whether it asked for anything else.

#include "checkrules.h"
#include "fuzzcheck.h"
#include "labdocument.h"
#include "textlines.h"
#include "tokens.h"
#include "xmllines.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <sanitizer/lsan_interface.h>

namespace {

// Decodes character by character and checks each code point for its range.
bool ReferenceValidUtf8(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        const unsigned lead = static_cast<unsigned char>(bytes[i]);
        int length = 0;
        char32_t point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const unsigned next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        static constexpr char32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// The first declaration the pattern admits, before any NUL.
QByteArray ReferenceDeclaration(const QByteArray &bytes)
{
    const QByteArray text = BeforeNul(bytes);
    const auto blanks = [&](qsizetype &pos, int least, int most) {
        int count = 0;
        while (pos < text.size() && text[pos] == ' ' && count < most) {
            ++pos;
            ++count;
        }
        // A further blank cannot be matched by what follows.
        return count >= least && !(pos < text.size() && text[pos] == ' ');
    };
    const auto digits = [&](qsizetype &pos) {
        int count = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && count < 2) {
            ++pos;
            ++count;
        }
        return count >= 1;
    };
    const auto word = [&](qsizetype &pos, QByteArrayView w) {
        if (!MatchesAt(text, pos, w, true))
            return false;
        pos += w.size();
        return true;
    };
    for (qsizetype start = 0; start < text.size(); ++start) {
        qsizetype pos = start;
        if (word(pos, "<?xml") && blanks(pos, 1, 5) && word(pos, "version=\"") && digits(pos) && word(pos, ".")
            && digits(pos) && word(pos, "\"") && blanks(pos, 1, 5) && word(pos, "encoding=\"utf-8\"")
            && blanks(pos, 0, 2) && word(pos, "?>"))
            return text.mid(start, pos - start);
    }
    return QByteArray();
}

// Every file or address libxml2 asks for while it reads a document.
int LoadRequests = 0;

xmlParserInputPtr RefuseAndCount(const char *, const char *, xmlParserCtxtPtr)
{
    ++LoadRequests;
    return nullptr;
}

void Quiet(void *, const char *, ...) { }
void QuietStructured(void *, xmlErrorPtr) { }

// How many times libxml2 asks for another file or address while it reads
// `copy` with the options "xmlstarlet val" gives it (the document's DTD
// loaded, its default attributes applied, no network). Nothing is read: the
// request is counted and refused.
int LoadRequestsOf(const QByteArray &copy)
{
    static const bool ready = [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(RefuseAndCount);
        xmlSetGenericErrorFunc(nullptr, Quiet);
        xmlSetStructuredErrorFunc(nullptr, QuietStructured);
        return true;
    }();
    (void)ready;
    // What libxml2 keeps for itself is no finding of ours.
    __lsan_disable();
    LoadRequests = 0;
    xmlTextReaderPtr reader = xmlReaderForMemory(copy.constData(), int(copy.size()), "/nonexistent/copy.xml", nullptr,
        XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_NONET);
    if (reader) {
        while (xmlTextReaderRead(reader) == 1) { }
        xmlFreeTextReader(reader);
    }
    __lsan_enable();
    return LoadRequests;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);

    // The check in place agrees with a plain decoder, wherever the bytes
    // begin and end: the fast path reads 16 bytes at a time, so the input's
    // last and first byte also choose a start and an end within such a block.
    const bool valid = ReferenceValidUtf8(bytes);
    FUZZ_CHECK(IsValidUtf8(bytes) == valid);
    if (size > 0) {
        const QByteArrayView view(bytes);
        const qsizetype start = qMin(qsizetype(data[size - 1] % 16), view.size());
        const qsizetype end = qMin(qsizetype(data[0] % 16), view.size() - start);
        const QByteArrayView part = view.sliced(start).chopped(end);
        FUZZ_CHECK(IsValidUtf8(part) == ReferenceValidUtf8(part));
    }

    const QByteArray declaration = ReferenceDeclaration(bytes);
    FUZZ_CHECK(RegExFirstMatch(bytes, Utf8DeclarationPattern()) == declaration);

    const TLabCheck check = CheckLabFile(bytes);
    if (declaration.isEmpty()) {
        FUZZ_CHECK(check.verdict == TLabVerdict::NoUtf8Declaration);
    } else if (!valid) {
        FUZZ_CHECK(check.verdict == TLabVerdict::NotUtf8);
    } else {
        // Declared and UTF-8: accepted unless the text the validator gets
        // starts with a declaration of another encoding or refers to a file.
        const qsizetype opening = bytes.indexOf("<?xml");
        FUZZ_CHECK(check.textStart == (opening < 0 ? 0 : opening));
        const QByteArrayView text = QByteArrayView(bytes).sliced(check.textStart);
        if (check.verdict == TLabVerdict::NoUtf8Declaration) {
            FUZZ_CHECK(text.startsWith("<?xml ") || text.startsWith("<?xml\t") || text.startsWith("<?xml\n")
                || text.startsWith("<?xml\r"));
        } else if (check.verdict == TLabVerdict::ExternalReference) {
            // It names the construct: a document type declaration or a reference to a parameter entity.
            FUZZ_CHECK(check.referenceOffset >= check.textStart && check.referenceOffset < bytes.size());
            const QByteArrayView construct = QByteArrayView(bytes).sliced(check.referenceOffset);
            FUZZ_CHECK(construct.startsWith("<!DOCTYPE") || construct.startsWith("%"));
            FUZZ_CHECK(text.contains("<!DOCTYPE"));
        } else {
            FUZZ_CHECK(check.verdict == TLabVerdict::Accepted);
        }
    }
    FUZZ_CHECK(LabVerdictMessage(check.verdict).isEmpty() == (check.verdict == TLabVerdict::Accepted));
    // A rejection always says why, and the bad byte it names is the first one.
    FUZZ_CHECK(LabRejectionReason(bytes, check).isEmpty() == (check.verdict == TLabVerdict::Accepted));
    if (check.verdict == TLabVerdict::NotUtf8) {
        FUZZ_CHECK(ReferenceValidUtf8(QByteArrayView(bytes).first(check.invalidOffset)));
        FUZZ_CHECK(!ReferenceValidUtf8(QByteArrayView(bytes).sliced(check.invalidOffset)));
    }

    // The checker judges a file by its start: a start (cut at a character's
    // end) that holds the declaration and the same first "<?xml" is turned
    // away only where the whole is.
    if (size > 0 && !declaration.isEmpty()) {
        qsizetype end = qsizetype(data[size / 2]) * bytes.size() / 256;
        while (end > 0 && end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        const QByteArray start = bytes.first(end);
        if (start.contains(declaration) && start.indexOf("<?xml") == bytes.indexOf("<?xml")
            && CheckLabFile(start).verdict != TLabVerdict::Accepted)
            FUZZ_CHECK(check.verdict != TLabVerdict::Accepted);
    }

    if (check.verdict != TLabVerdict::Accepted)
        return 0;

    // The accepted text as the view gets it: the lines from the declaration
    // on, every byte kept, the file's own line break remembered.
    TXmlLines lines;
    QByteArray handedOver = bytes; // shares the data, as the loader's buffer does
    lines.SetAcceptedText(std::move(handedOver), check.textStart);
    const QList<QByteArray> expected
        = SplitLines(QByteArrayView(bytes).sliced(check.textStart), { .stopAtNul = false });
    FUZZ_CHECK(lines.Count() == expected.size());
    FUZZ_CHECK(lines.LfText() == JoinLines(expected, "\n"));
    FUZZ_CHECK(lines.LineBreak() == TXmlLines::DetectLineBreak(bytes));
    FUZZ_CHECK(bytes == FuzzBytes(data, size));

    // The copy the validator gets makes its library ask for nothing else.
    if (QByteArrayView(bytes).sliced(check.textStart).contains("<!"))
        FUZZ_CHECK(LoadRequestsOf(CopyBytes(lines)) == 0);
    return 0;
}
