#pragma once

// What the fuzz targets share: a check that ends the run like a crash, so that
// libFuzzer keeps the input, and small reference rules written independently
// of the code under test.

#include <QByteArray>
#include <QByteArrayView>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#define FUZZ_CHECK(condition) ((condition) ? void(0) : FuzzFail(#condition, __FILE__, __LINE__))

[[noreturn]] inline void FuzzFail(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: rule broken: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

// A deep copy: the code under test must never see libFuzzer's buffer itself.
inline QByteArray FuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The bytes in front of the first NUL, where the pattern engine stops.
inline QByteArray BeforeNul(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

inline char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether `text` holds `word` at `pos`, with `ignoreCase` ASCII letters in any
// case, other bytes exactly; the byte at `anyAt` of `word` stands for any byte.
inline bool MatchesAt(QByteArrayView text, qsizetype pos, QByteArrayView word, bool ignoreCase, qsizetype anyAt = -1)
{
    if (pos < 0 || pos + word.size() > text.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char w = word[i];
        const char t = text[pos + i];
        if (i == anyAt)
            continue;
        if (ignoreCase ? AsciiLower(w) != AsciiLower(t) : w != t)
            return false;
    }
    return true;
}

// First place at or after `from` where `word` stands, or -1.
inline qsizetype FindWord(
    QByteArrayView text, QByteArrayView word, qsizetype from, bool ignoreCase, qsizetype anyAt = -1)
{
    for (qsizetype pos = from; pos + word.size() <= text.size(); ++pos) {
        if (MatchesAt(text, pos, word, ignoreCase, anyAt))
            return pos;
    }
    return -1;
}

// Every occurrence of `search` removed, left to right, without looking again.
inline QByteArray RemoveEvery(QByteArrayView text, QByteArrayView search)
{
    QByteArray result;
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (!search.isEmpty() && MatchesAt(text, pos, search, false)) {
            pos += search.size();
        } else {
            result += text[pos];
            ++pos;
        }
    }
    return result;
}

// The program's integer syntax: blanks, one sign, decimal digits or
// hexadecimal ones after "$", "x", "X", "0x", "0X", nothing behind; 32 bits.
inline std::optional<qint32> ReferenceTextToInt(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    QByteArrayView digits = text.sliced(i);
    int base = 10;
    if (digits.startsWith("$") || digits.startsWith("x") || digits.startsWith("X")) {
        base = 16;
        digits = digits.sliced(1);
    } else if (digits.startsWith("0x") || digits.startsWith("0X")) {
        base = 16;
        digits = digits.sliced(2);
    }
    // from_chars would take a sign of its own.
    if (digits.isEmpty() || digits[0] == '-')
        return std::nullopt;
    long long magnitude = 0;
    const char *end = digits.data() + digits.size();
    const auto [ptr, error] = std::from_chars(digits.data(), end, magnitude, base);
    if (error != std::errc() || ptr != end)
        return std::nullopt;
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}
