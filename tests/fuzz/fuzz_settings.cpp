// The settings file: its bytes as the program reads them, and what it writes.

#include "fuzzcheck.h"
#include "settings.h"
#include "textlines.h"

#include <cstring>

namespace {

// The first entry "KEY=VALUE;" as the lazy key pattern finds it: the key's
// letters in any case and any byte for its point, at least one byte of value,
// up to the next ";". Returns the value with every exact key and every ";"
// removed, or nothing.
std::optional<QByteArray> ReferenceEntry(const QByteArray &text, QByteArrayView key)
{
    const QByteArray searched = BeforeNul(text);
    const qsizetype start = FindWord(searched, key, 0, true, key.indexOf('.'));
    if (start < 0)
        return std::nullopt;
    const qsizetype end = searched.indexOf(';', start + key.size() + 1);
    if (end < 0)
        return std::nullopt; // a later key needs a ";" behind it too, which this one lacks
    const QByteArray match = searched.mid(start, end + 1 - start);
    return RemoveEvery(RemoveEvery(match, key), ";");
}

// The schema file from elsewhere: the first line that begins with its key
// (in any letters) and holds a ";", its value percent-decoded.
QByteArray ReferenceOtherSchema(const QByteArray &text)
{
    const QByteArray key = "other.xsd=";
    for (const QByteArray &line : SplitLines(text)) {
        if (line.size() < key.size() || line.first(key.size()).toLower() != key)
            continue;
        const qsizetype end = line.indexOf(';');
        if (end >= 0)
            return QByteArray::fromPercentEncoding(line.mid(key.size(), end - key.size()));
    }
    return QByteArray();
}

bool SameBounds(const TBounds &a, const TBounds &b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// What reading a file that holds `bytes` gives.
TAppConf ReadBack(const QByteArray &bytes, const QByteArray &fallback)
{
    return ParseSettings(JoinLinesCrLf(SplitLines(bytes)), fallback);
}

// A schema name that survives the file: the reader stops at ";", the file's
// lines at CR, LF and NUL, and the key is taken out of the value.
bool WritableSchemaName(const QByteArray &name)
{
    return !name.isEmpty() && !name.contains(';') && !name.contains('\r') && !name.contains('\n')
        && !name.contains('\0') && !name.contains("default.xsd=");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const QByteArray fallback = "/opt/dududozid/XSD/fallback.xsd";

    // Reading: the text the program searches is the file's lines, CR LF behind each.
    const QByteArray text = JoinLinesCrLf(SplitLines(bytes));
    const TAppConf conf = ParseSettings(text, fallback);

    const std::optional<QByteArray> rect = ReferenceEntry(text, "default.rect=");
    FUZZ_CHECK(SameBounds(conf.Bounds, SettingToRect(rect ? *rect : QByteArray("50:50:600:800"))));
    const std::optional<QByteArray> schema = ReferenceEntry(text, "default.xsd=");
    // Without a schema line, a schema file from elsewhere is the one chosen.
    const QByteArray other = ReferenceOtherSchema(text);
    FUZZ_CHECK(conf.OtherSchemaFile == other);
    FUZZ_CHECK(conf.SchemaFile == (schema ? *schema : (other.isEmpty() ? fallback : other)));

    // Writing and reading again gives the same bounds, whatever they are, and
    // the same schema name where the format can hold it.
    TBounds bounds = conf.Bounds;
    if (size >= sizeof(qint32) * 4) {
        std::memcpy(&bounds.Left, data, 4);
        std::memcpy(&bounds.Top, data + 4, 4);
        std::memcpy(&bounds.Right, data + 8, 4);
        std::memcpy(&bounds.Bottom, data + 12, 4);
    }
    FUZZ_CHECK(SameBounds(SettingToRect(RectToSetting(bounds)), bounds));

    for (const QByteArray &name : { conf.SchemaFile, SplitLines(bytes).value(0) }) {
        const QByteArray written = FormatSettings(bounds, &name);
        FUZZ_CHECK(written.startsWith("default.rect=" + RectToSetting(bounds) + ";\r\ndefault.xsd="));
        FUZZ_CHECK(written.endsWith(";\r\n"));
        const TAppConf read = ReadBack(written, fallback);
        FUZZ_CHECK(SameBounds(read.Bounds, bounds));
        if (WritableSchemaName(name))
            FUZZ_CHECK(read.SchemaFile == name);
    }
    const QByteArray withoutSchema = FormatSettings(bounds, nullptr);
    FUZZ_CHECK(withoutSchema == "default.rect=" + RectToSetting(bounds) + ";\r\n");
    const TAppConf read = ReadBack(withoutSchema, fallback);
    FUZZ_CHECK(SameBounds(read.Bounds, bounds));
    FUZZ_CHECK(read.SchemaFile == fallback);
    return 0;
}
