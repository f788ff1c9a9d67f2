/*
 * Reads integers from text by hand, in decimal or hexadecimal, and reports failure through the
 * return value. Each character goes through one digit lookup that knows the base.
 */
#include "integers.h"

namespace {

int DigitValue(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // A letter in a decimal number is refused here: "a" gives 10, which is not below base 10.
    return v < base ? v : -1;
}

} // namespace

bool TextToInt(QByteArrayView text, qint32 &value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i < n && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return false;
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const int d = DigitValue(text[i], base);
        if (d < 0)
            return false;
        magnitude = magnitude * base + d;
        // Stopping above 2^32 on each digit keeps the 64-bit sum from overflowing on long input.
        if (magnitude > qint64(1) << 32)
            return false;
    }
    // The range is tested after the sign, so -2147483648 passes and 2147483648 fails, as does
    // $FFFFFFFF.
    const qint64 result = negative ? -magnitude : magnitude;
    if (result < std::numeric_limits<qint32>::min() || result > std::numeric_limits<qint32>::max())
        return false;
    value = qint32(result);
    return true;
}

qint32 TextToIntDef(QByteArrayView text, qint32 defaultValue)
{
    qint32 value = 0;
    return TextToInt(text, value) ? value : defaultValue;
}
