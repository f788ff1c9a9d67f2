// The view's XML colouring: any bytes are coloured to their end, line by line
// as a whole, and from every restart place as from the start. And the element
// a finding's place names, which reads the same markup: on a document that
// libxml2 (the validator's parser) and Qt's XML parser read without fault, the
// one Qt's parser sees there.

#include "findingdetail.h"
#include "fuzzcheck.h"
#include "longlines.h"
#include "parsedplaces.h"
#include "xmlcolouring.h"

#include <libxml/parser.h>

#include <algorithm>
#include <vector>

namespace {

bool KnownStyle(char style)
{
    static const char known[] = { XmlStyle::Text, XmlStyle::Tag, XmlStyle::UnknownTag, XmlStyle::Attribute,
        XmlStyle::DoubleQuoted, XmlStyle::SingleQuoted, XmlStyle::InTag, XmlStyle::Comment, XmlStyle::Entity,
        XmlStyle::EmptyTagEnd, XmlStyle::InstructionStart, XmlStyle::InstructionEnd, XmlStyle::CData, XmlStyle::Value,
        XmlStyle::Declaration, XmlStyle::DeclarationKeyword, XmlStyle::DeclarationDoubleQuoted,
        XmlStyle::DeclarationSingleQuoted, XmlStyle::DeclarationComment };
    return std::find(std::begin(known), std::end(known), style) != std::end(known);
}

QByteArray Colour(QByteArrayView text, TXmlColourState state = XmlTextState)
{
    QByteArray styles(text.size(), '\x7f');
    const qsizetype end = ColourXml(text, 0, text.size(), state, styles.data(), [](qsizetype, TXmlColourState) {});
    FUZZ_CHECK(end == text.size());
    return styles;
}

void QuietParser(void *, const char *, ...) { }

// Every element as Qt's parser sees it, where libxml2 and Qt's parser both
// read the text as a well-formed UTF-8 document; empty otherwise.
std::vector<TParsedElement> Parsed(const QByteArray &text)
{
    // Lab files are UTF-8: the parser gets the characters, whatever the declaration says.
    const QString characters = QString::fromUtf8(text);
    if (characters.toUtf8() != text || characters.startsWith(QChar(0xFEFF)))
        return {};
    // Qt's parser lets some faults pass (control characters, names XML does
    // not allow); libxml2 decides, without the network or outside entities.
    static const bool quiet = [] {
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, QuietParser);
        xmlSetStructuredErrorFunc(nullptr, [](void *, xmlErrorPtr) {});
        return true;
    }();
    Q_UNUSED(quiet);
    xmlDocPtr document
        = xmlReadMemory(text.constData(), int(text.size()), "/nonexistent/f.xml", "UTF-8", XML_PARSE_NONET);
    if (!document)
        return {};
    xmlFreeDoc(document);
    return ParsedElements(characters);
}

// At each start tag's ">" and just after each end tag (where the validator
// places its messages), up to 64 places.
void CheckElementPlaces(const QByteArray &text)
{
    const std::vector<TParsedElement> elements = Parsed(text);
    int checked = 0;
    ForEachMessagePlace(text, false, [&](qint64 line, qint64 column, qint64 character) {
        const TElementPlace found = ElementPlaceAt(text, line, column);
        FUZZ_CHECK(found.Path.isEmpty() || found.Path.startsWith(u'/'));
        if (!elements.empty()) {
            const TParsedElement *expected = InnermostAt(elements, character);
            FUZZ_CHECK(found.Path == (expected ? expected->Path : QString()));
            FUZZ_CHECK(found.Prefixes == (expected ? expected->Prefixes : QHash<QString, QString>()));
        }
        return ++checked < 64;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = FuzzBytes(data, size);
    const QByteArray whole = Colour(text);
    for (const char style : whole)
        FUZZ_CHECK(KnownStyle(style));

    // Line by line, each line on its own, with the state the line before left.
    QByteArray byLines;
    TXmlColourState state = XmlTextState;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype lf = text.indexOf('\n', start);
        const qsizetype end = lf < 0 ? text.size() : lf + 1;
        const QByteArray line = text.mid(start, end - start);
        QByteArray styles(line.size(), '\x7f');
        TXmlColourState reported = -1;
        ColourXml(line, 0, line.size(), state, styles.data(),
            [&reported](qsizetype, TXmlColourState after) { reported = after; });
        FUZZ_CHECK(lf < 0 || reported == state);
        byLines += styles;
        start = end;
    }
    FUZZ_CHECK(byLines == whole);

    // From restart places as from the start; the kept ones are among them.
    const std::vector<qsizetype> all = TXmlRestartPoints::All(text);
    FUZZ_CHECK(text.isEmpty() || (!all.empty() && all.front() == 0));
    const size_t step = std::max<size_t>(1, all.size() / 16);
    for (size_t k = 0; k < all.size(); k += step)
        FUZZ_CHECK(Colour(QByteArrayView(text).sliced(all[k])) == whole.mid(all[k]));
    // The scan that passes over runs keeping the state keeps the same places
    // as one from item to item, whatever the block size.
    for (const qsizetype block : { 1, 7, 64 }) {
        std::vector<qsizetype> expected { 0 };
        for (const qsizetype p : all) {
            if (p / block > expected.back() / block)
                expected.push_back(p);
        }
        std::vector<qsizetype> points { 0 };
        TXmlColourState state = XmlTextState;
        ScanXmlStates(text, 0, text.size(), state, block, points);
        FUZZ_CHECK(points == expected);
    }
    TXmlRestartPoints kept(text);
    for (qsizetype pos = 0; pos < text.size(); pos += 1 + text.size() / 8) {
        const qsizetype before = kept.Before(pos);
        FUZZ_CHECK(before <= pos && std::binary_search(all.cbegin(), all.cend(), before));
        const qsizetype after = kept.After(pos);
        FUZZ_CHECK(after > pos && (after == text.size() || std::binary_search(all.cbegin(), all.cend(), after)));
    }
    CheckElementPlaces(text);
    return 0;
}
