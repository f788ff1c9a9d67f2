#include "filenames.h"

namespace {

constexpr char16_t ForeignBase = 0xDC00;

// Whether the character at `i` stands for a foreign byte: a low surrogate of
// that range that is not the second half of a character beyond U+FFFF (U+1F4C1
// is D83D DCC1 in UTF-16).
bool IsForeign(QStringView name, qsizetype i)
{
    const char16_t c = name[i].unicode();
    return c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !name[i - 1].isHighSurrogate());
}

// What a shown text cannot hold as it is: a surrogate without its other half
// (not a foreign byte) and the two characters that are no characters of XML.
// The length of the character at `i` when it can stay, else 0.
qsizetype KeptLength(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 0;
    if (c.isLowSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
        return 0;
    return 1;
}

// `text` as it is shown, with each backslash doubled where `backslash` is set.
QString Shown(const QString &text, bool backslash)
{
    QString shown;
    shown.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (IsForeign(text, i)) {
            shown += QString::asprintf("\\x%02X", unsigned(c.unicode() - ForeignBase));
            ++i;
        } else if (c == u'\\' && backslash) {
            shown += QStringLiteral("\\\\");
            ++i;
        } else if (const qsizetype length = KeptLength(text, i)) {
            shown += QStringView(text).sliced(i, length);
            i += length;
        } else {
            shown += QString::asprintf("\\u%04X", unsigned(c.unicode()));
            ++i;
        }
    }
    return shown;
}

// The length of the valid UTF-8 sequence at `i`, or 0.
qsizetype SequenceLength(QByteArrayView bytes, qsizetype i)
{
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    char32_t minimum = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString FileNameFromBytes(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = SequenceLength(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        name += QString::fromUtf8(bytes.sliced(runStart, i - runStart));
        name += QChar(char16_t(ForeignBase + static_cast<unsigned char>(bytes[i])));
        ++i;
        runStart = i;
    }
    name += QString::fromUtf8(bytes.sliced(runStart));
    return name;
}

QByteArray FileNameBytes(const QString &name)
{
    if (!HasForeignBytes(name))
        return name.toUtf8();
    QByteArray bytes;
    bytes.reserve(name.size() * 2);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!IsForeign(name, i))
            continue;
        bytes += QStringView(name).sliced(runStart, i - runStart).toUtf8();
        bytes += char(name.at(i).unicode() - ForeignBase);
        runStart = i + 1;
    }
    bytes += QStringView(name).sliced(runStart).toUtf8();
    return bytes;
}

bool HasForeignBytes(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (IsForeign(name, i))
            return true;
    }
    return false;
}

QString ShownFileName(const QString &text)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = IsForeign(text, i) ? 0 : KeptLength(text, i);
        if (length == 0)
            return Shown(text, false);
        i += length;
    }
    return text;
}

QString DistinctFileName(const QString &name)
{
    return Shown(name, true);
}
