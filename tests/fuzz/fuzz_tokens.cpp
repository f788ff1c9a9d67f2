// The token and pattern helpers with every pattern the program uses.

#include "fuzzcheck.h"
#include "tokens.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

const char *const Patterns[] = {
    R"((?i)<\?xml\x20{1,5}version="[0-9]{1,2}\.[0-9]{1,2}"\x20{1,5}encoding="utf-8"\x20{0,2}\?>)",
    ":[0-9]{1,4}.[0-9]{1,4}:",
    "(?i)default.rect=.+?;",
    "(?i)default.xsd=.+?;",
    R"((?i)<xs:element\x20{1,2}name=".+?")",
    R"(".+?")",
    "(?i)<xs:annotation>.+?</xs:annotation>",
    "<xs:documentation>.+?</xs:documentation>",
};

QByteArray ReferenceToken(const QByteArray &text, char delimiter, quint16 index)
{
    if (index == 0)
        return text;
    const QList<QByteArray> fields = text.split(delimiter);
    return index <= fields.size() ? fields.at(index - 1) : QByteArray();
}

QByteArray ReferenceReplace(const QByteArray &text, const QByteArray &search, const QByteArray &replacement)
{
    if (search.isEmpty())
        return text;
    QByteArray result;
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (MatchesAt(text, pos, search, false)) {
            result += replacement;
            pos += search.size();
        } else {
            result += text[pos++];
        }
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const char delimiter = provider.ConsumeIntegral<char>();
    // Mostly the small indices the program uses, now and then any.
    const quint16 index
        = provider.ConsumeBool() ? provider.ConsumeIntegral<quint16>() : provider.ConsumeIntegralInRange<quint16>(0, 6);
    const quint16 count
        = provider.ConsumeBool() ? provider.ConsumeIntegral<quint16>() : provider.ConsumeIntegralInRange<quint16>(0, 4);
    const QByteArray pattern = Patterns[provider.ConsumeIntegralInRange<size_t>(0, std::size(Patterns) - 1)];
    const std::string search = provider.ConsumeRandomLengthString(24);
    const std::string replacement = provider.ConsumeRandomLengthString(24);
    const std::vector<uint8_t> rest = provider.ConsumeRemainingBytes<uint8_t>();
    const QByteArray text = FuzzBytes(rest.data(), rest.size());
    const QByteArray searchBytes(search.data(), qsizetype(search.size()));
    const QByteArray replacementBytes(replacement.data(), qsizetype(replacement.size()));

    FUZZ_CHECK(GetToken(text, delimiter, index) == ReferenceToken(text, delimiter, index));
    FUZZ_CHECK(
        ReplaceAll(text, searchBytes, replacementBytes) == ReferenceReplace(text, searchBytes, replacementBytes));

    // Matches: at least one entry, the empty one alone when nothing matches
    // (no pattern of the program matches the empty text), at most `count`.
    const QList<QByteArray> raw = RegExMatches(text, pattern, count, true);
    FUZZ_CHECK(!raw.isEmpty());
    FUZZ_CHECK(raw.size() <= (count == 0 ? 65536 : count));
    FUZZ_CHECK(!raw.constFirst().isEmpty() || raw.size() == 1);
    FUZZ_CHECK(RegExFirstMatch(text, pattern) == raw.constFirst());

    // Without keep-raw, the same matches with every CR LF taken out.
    const QList<QByteArray> clean = RegExMatches(text, pattern, count, false);
    FUZZ_CHECK(clean.size() == raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i)
        FUZZ_CHECK(clean.at(i) == RemoveEvery(raw.at(i), "\r\n"));

    // The matches stand in the text before its first NUL, in order and apart,
    // and each one, searched on its own, matches itself whole.
    const QByteArray searched = BeforeNul(text);
    qsizetype from = 0;
    for (const QByteArray &match : raw) {
        if (match.isEmpty())
            break;
        const qsizetype at = searched.indexOf(match, from);
        FUZZ_CHECK(at >= 0);
        from = at + match.size();
        FUZZ_CHECK(RegExFirstMatch(match, pattern) == match);
    }
    FUZZ_CHECK(RegExMatches(searched, pattern, count, true) == raw);
    return 0;
}
