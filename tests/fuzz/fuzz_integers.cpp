// The integer syntax of settings fields and finding positions.

#include "fuzzcheck.h"
#include "integers.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = FuzzBytes(data, size);

    // Any text: the same verdict and value as the reference reading.
    qint32 value = 12345;
    const bool ok = TextToInt(text, value);
    const std::optional<qint32> expected = ReferenceTextToInt(text);
    FUZZ_CHECK(ok == expected.has_value());
    FUZZ_CHECK(!ok ? value == 12345 : value == *expected);
    FUZZ_CHECK(TextToIntDef(text, -7) == (expected ? *expected : -7));

    // Every 32-bit number written in any of the accepted forms reads back.
    if (size >= 4) {
        qint32 number = 0;
        std::memcpy(&number, data, sizeof number);
        const qint64 wide = number;
        const QByteArray sign = wide < 0 ? "-" : (data[0] & 1 ? "+" : "");
        const QByteArray magnitude = QByteArray::number(wide < 0 ? -wide : wide, 16);
        const QByteArray blanks(data[1] % 4, ' ');
        for (const QByteArray &form : { blanks + QByteArray::number(number), blanks + sign + '$' + magnitude,
                 blanks + sign + "0x" + magnitude.toUpper(), blanks + sign + 'X' + magnitude }) {
            qint32 read = 0;
            FUZZ_CHECK(TextToInt(form, read));
            FUZZ_CHECK(read == number);
            // Anything behind the digits spoils the number.
            FUZZ_CHECK(!TextToInt(form + ' ', read));
        }
    }
    return 0;
}
