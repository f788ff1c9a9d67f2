#define PCRE2_CODE_UNIT_WIDTH 8
#include "tokens.h"

#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

QByteArray GetToken(const QByteArray &text, char delimiter, quint16 index)
{
    qsizetype rest = 0; // start of the not yet split remainder
    QByteArray field = text;
    quint32 counter = 1;
    bool found = !text.isEmpty();
    while (counter <= index && found) {
        const qsizetype p = text.indexOf(delimiter, rest);
        if (p >= 0) {
            field = text.mid(rest, p - rest);
            rest = p + 1;
            ++counter;
        } else {
            field = text.mid(rest);
            found = false;
        }
    }
    return counter < index ? QByteArray() : field;
}

QByteArray ReplaceAll(const QByteArray &text, const QByteArray &search, const QByteArray &replacement)
{
    if (search.isEmpty())
        return text;
    QByteArray result = text;
    return result.replace(search, replacement);
}

namespace {

struct CodeDeleter
{
    void operator()(pcre2_code *code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter
{
    void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeDeleter>;

// The program uses a handful of fixed patterns, some of them once per
// validator line: compiling each only once keeps long finding lists fast.
pcre2_code *CompiledPattern(const QByteArray &pattern)
{
    thread_local std::unordered_map<std::string, CodePtr> cache;
    const std::string key(pattern.constData(), size_t(pattern.size()));
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second.get();

    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()), PCRE2_SIZE(pattern.size()),
        PCRE2_DOTALL, &error, &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw std::invalid_argument("pattern does not compile: " + std::string(reinterpret_cast<char *>(message)));
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // without JIT the interpreter serves
    if (cache.size() > 64)
        cache.clear();
    return cache.emplace(key, CodePtr(code)).first->second.get();
}

struct MatchContextDeleter
{
    void operator()(pcre2_match_context *context) const { pcre2_match_context_free(context); }
};
struct JitStackDeleter
{
    void operator()(pcre2_jit_stack *stack) const { pcre2_jit_stack_free(stack); }
};

// The engine's default limits give up after ten million steps, so that a
// lazy run over a longer text (a documentation or a settings value of some
// megabytes) would count as no match. Every text the program loads is
// searched to its end: the limits are as high as the engine allows.
pcre2_match_context *UnlimitedMatchContext()
{
    thread_local const std::unique_ptr<pcre2_jit_stack, JitStackDeleter> jitStack(
        pcre2_jit_stack_create(32 * 1024, 64 * 1024 * 1024, nullptr));
    thread_local const std::unique_ptr<pcre2_match_context, MatchContextDeleter> context([] {
        pcre2_match_context *c = pcre2_match_context_create(nullptr);
        if (c) {
            pcre2_set_match_limit(c, UINT32_MAX);
            pcre2_set_depth_limit(c, UINT32_MAX);
            pcre2_set_heap_limit(c, UINT32_MAX);
        }
        return c;
    }());
    if (context && jitStack)
        pcre2_jit_stack_assign(context.get(), nullptr, jitStack.get());
    return context.get();
}

} // namespace

QList<QByteArray> RegExMatches(const QByteArray &text, const QByteArray &pattern, quint16 count, bool keepRaw)
{
    QList<QByteArray> matches;
    pcre2_code *code = CompiledPattern(pattern);
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(code, nullptr));

    const qsizetype nul = text.indexOf('\0');
    const PCRE2_SIZE length = PCRE2_SIZE(nul >= 0 ? nul : text.size());
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.constData());

    PCRE2_SIZE offset = 0;
    quint16 entries = 0;
    while (offset <= length) {
        const int rc = pcre2_match(code, subject, length, offset, 0, data.get(), UnlimitedMatchContext());
        if (rc < 0)
            break; // no further match (or the engine gave up, which counts the same)
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data.get());
        const PCRE2_SIZE start = ovector[0];
        const PCRE2_SIZE end = ovector[1];
        QByteArray match = text.mid(qsizetype(start), qsizetype(end - start));
        matches.append(keepRaw ? match : ReplaceAll(match, "\r\n", QByteArray()));
        ++entries; // 16 bits: a count of 0 is reached again only after 65,536 entries
        if (entries == count)
            break;
        offset = end > start ? end : end + 1;
    }
    if (matches.isEmpty())
        matches.append(QByteArray());
    return matches;
}

QByteArray RegExFirstMatch(const QByteArray &text, const QByteArray &pattern)
{
    return RegExMatches(text, pattern, 1, true).constFirst();
}
