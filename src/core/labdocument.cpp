#include "labdocument.h"
#include "tokens.h"

#include <QtEndian>

#include <bit>

namespace {

inline bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed sequence starting with the non-ASCII byte at
// `p`, or 0. The ranges of the second byte exclude overlong forms (E0, F0),
// surrogates (ED) and everything above U+10FFFF (F4).
inline qsizetype SequenceLength(const unsigned char *p, qsizetype available)
{
    const unsigned char lead = p[0];
    if (lead >= 0xC2 && lead <= 0xDF)
        return available >= 2 && IsContinuation(p[1]) ? 2 : 0;

    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    qsizetype length = 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0; // 80..C1 and F5..FF never start a character
    }
    if (available < length || p[1] < low || p[1] > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (!IsContinuation(p[i]))
            return 0;
    }
    return length;
}

} // namespace

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    constexpr quint64 highBits = 0x8080808080808080ULL;
    qsizetype i = 0;
    while (i < size) {
        // Lab files are mostly ASCII: skip 16 bytes at a time while no high
        // bit is set, then land exactly on the first byte that has one.
        while (i + 16 <= size) {
            const quint64 a = qFromLittleEndian<quint64>(p + i) & highBits;
            const quint64 b = qFromLittleEndian<quint64>(p + i + 8) & highBits;
            if (a) {
                i += std::countr_zero(a) / 8;
                break;
            }
            if (b) {
                i += 8 + std::countr_zero(b) / 8;
                break;
            }
            i += 16;
        }
        if (i >= size)
            break;
        if (p[i] < 0x80) {
            ++i; // the last few bytes, fewer than 16
            continue;
        }
        const qsizetype length = SequenceLength(p + i, size - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

QByteArray Utf8DeclarationPattern()
{
    return QByteArrayLiteral(
        R"((?i)<\?xml\x20{1,5}version="[0-9]{1,2}\.[0-9]{1,2}"\x20{1,5}encoding="utf-8"\x20{0,2}\?>)");
}

TLabCheck CheckLabFile(const QByteArray &bytes)
{
    // A declaration is never empty, so an empty match means there is none.
    if (RegExFirstMatch(bytes, Utf8DeclarationPattern()).isEmpty())
        return { TLabVerdict::NoUtf8Declaration, 0 };
    if (!IsValidUtf8(bytes))
        return { TLabVerdict::NotUtf8, 0 };
    // Only the exact lower-case opening counts; a declaration written in
    // capitals keeps everything in front of it.
    const qsizetype start = bytes.indexOf("<?xml");
    return { TLabVerdict::Accepted, start >= 0 ? start : 0 };
}

bool LabFileFitsInMemory(qint64 fileSize, qint64 availableMemory)
{
    constexpr qint64 alwaysTried = qint64(64) << 20;
    if (availableMemory < 0 || fileSize < alwaysTried)
        return true;
    return fileSize <= availableMemory / 3;
}

QString LabVerdictMessage(TLabVerdict verdict)
{
    switch (verdict) {
    case TLabVerdict::Accepted:
        break;
    case TLabVerdict::NoUtf8Declaration:
        return QStringLiteral("XML muss UTF-8 codiert sein.");
    case TLabVerdict::NotUtf8:
        return QStringLiteral("XML enthält Zeichen, die nicht im UTF-8 Zeichensatz enthalten sind.");
    }
    return QString();
}
