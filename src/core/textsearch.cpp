#define PCRE2_CODE_UNIT_WIDTH 8
#include "textsearch.h"

#include "longlines.h"

#include <pcre2.h>

#include <algorithm>

namespace {

// Searching backwards reads the text before the place in pieces, each twice
// the one before, until one holds a match.
constexpr qsizetype FirstBackwardPiece = 64 * 1024;

bool Continues(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The start of the character that begins at or after `pos`.
qsizetype CharacterStartFrom(QByteArrayView text, qsizetype pos)
{
    pos = std::clamp<qsizetype>(pos, 0, text.size());
    while (pos < text.size() && Continues(text[pos]))
        ++pos;
    return pos;
}

// The start of the character that holds `pos` (or `pos` itself at the end).
qsizetype CharacterStartAt(QByteArrayView text, qsizetype pos)
{
    pos = std::clamp<qsizetype>(pos, 0, text.size());
    while (pos > 0 && pos < text.size() && Continues(text[pos]))
        --pos;
    return pos;
}

} // namespace

struct TTextFinder::TCompiled
{
    pcre2_code *Code = nullptr;
    pcre2_match_context *Context = nullptr;
    // The most bytes a match can take: one character of the text for each
    // of the needle, four bytes at most each.
    qsizetype MaxMatchBytes = 0;

    ~TCompiled()
    {
        pcre2_match_context_free(Context);
        pcre2_code_free(Code);
    }
};

TTextFinder::TTextFinder(const QString &needle, bool matchCase)
    : FNeedle(needle)
    , FMatchCase(matchCase)
{
    if (needle.isEmpty())
        return;
    const QByteArray pattern = needle.toUtf8();
    // Taken literally; the text may hold bytes that are not UTF-8 (they match nothing).
    uint32_t options = PCRE2_LITERAL | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (!matchCase)
        options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    auto compiled = std::make_shared<TCompiled>();
    compiled->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()), PCRE2_SIZE(pattern.size()),
        options, &error, &errorOffset, nullptr);
    if (!compiled->Code)
        return; // a needle the engine refuses finds nothing
    pcre2_jit_compile(compiled->Code, PCRE2_JIT_COMPLETE); // without JIT the interpreter serves
    // A literal needs no backtracking to speak of, but every place tried
    // counts against the engine's default limit: a text of some hundred
    // megabytes is searched to its end all the same.
    compiled->Context = pcre2_match_context_create(nullptr);
    if (compiled->Context) {
        pcre2_set_match_limit(compiled->Context, UINT32_MAX);
        pcre2_set_depth_limit(compiled->Context, UINT32_MAX);
        pcre2_set_heap_limit(compiled->Context, UINT32_MAX);
    }
    compiled->MaxMatchBytes = 4 * CountCharacters(pattern);
    FCompiled = std::move(compiled);
}

// The first match that starts in [begin, limit). The engine sees the text
// only as far as a match starting before `limit` can reach.
TTextMatch TTextFinder::FirstIn(QByteArrayView text, qsizetype begin, qsizetype limit) const
{
    if (!FCompiled || begin >= limit || begin >= text.size())
        return {};
    const qsizetype end
        = limit >= text.size() - FCompiled->MaxMatchBytes ? text.size() : limit + FCompiled->MaxMatchBytes;
    pcre2_match_data *data = pcre2_match_data_create(1, nullptr);
    if (!data)
        return {};
    TTextMatch match;
    const int rc = pcre2_match(FCompiled->Code, reinterpret_cast<PCRE2_SPTR>(text.data()), PCRE2_SIZE(end),
        PCRE2_SIZE(begin), 0, data, FCompiled->Context);
    if (rc >= 0) {
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data);
        if (qsizetype(ovector[0]) < limit)
            match = { qsizetype(ovector[0]), qsizetype(ovector[1]), false };
    }
    pcre2_match_data_free(data);
    return match;
}

// The last match that starts in [begin, limit), read backwards from `limit`
// in growing pieces; within a piece every match is found, overlapping ones
// included, and the last one counts.
TTextMatch TTextFinder::LastIn(QByteArrayView text, qsizetype begin, qsizetype limit) const
{
    qsizetype pieceEnd = std::min(limit, text.size());
    qsizetype piece = FirstBackwardPiece;
    while (pieceEnd > begin) {
        const qsizetype pieceStart = std::max(begin, CharacterStartAt(text, std::max(begin, pieceEnd - piece)));
        TTextMatch last;
        qsizetype from = pieceStart;
        for (TTextMatch m = FirstIn(text, from, pieceEnd); m.Found(); m = FirstIn(text, from, pieceEnd)) {
            last = m;
            from = CharacterStartFrom(text, m.Start + 1);
        }
        if (last.Found())
            return last;
        pieceEnd = pieceStart;
        piece = piece > text.size() / 2 ? text.size() : piece * 2;
    }
    return {};
}

TTextMatch TTextFinder::Next(QByteArrayView text, qsizetype from) const
{
    from = CharacterStartFrom(text, from);
    if (const TTextMatch match = FirstIn(text, from, text.size()); match.Found())
        return match;
    TTextMatch wrapped = FirstIn(text, 0, from);
    wrapped.Wrapped = wrapped.Found();
    return wrapped;
}

TTextMatch TTextFinder::Previous(QByteArrayView text, qsizetype before) const
{
    before = CharacterStartFrom(text, before);
    if (const TTextMatch match = LastIn(text, 0, before); match.Found())
        return match;
    TTextMatch wrapped = LastIn(text, before, text.size());
    wrapped.Wrapped = wrapped.Found();
    return wrapped;
}
