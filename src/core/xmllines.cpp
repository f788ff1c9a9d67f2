#include "xmllines.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// Turns every CR LF and every lone CR into LF, in place: the text only
// shrinks, so one pass writing behind the read position does it.
void NormaliseToLf(QByteArray &text)
{
    const qsizetype size = text.size();
    const void *firstCr = std::memchr(text.constData(), '\r', size_t(size));
    if (!firstCr)
        return; // LF-only text stays untouched and keeps sharing its data
    qsizetype read = static_cast<const char *>(firstCr) - text.constData();
    char *data = text.data();
    qsizetype write = read;
    while (read < size) {
        data[write++] = '\n'; // data[read] is a CR
        ++read;
        if (read < size && data[read] == '\n')
            ++read;
        const void *nextCr = std::memchr(data + read, '\r', size_t(size - read));
        const qsizetype end = nextCr ? static_cast<const char *>(nextCr) - data : size;
        if (write != read)
            std::memmove(data + write, data + read, size_t(end - read));
        write += end - read;
        read = end;
    }
    text.truncate(write);
}

// Appends `lfText` with each LF replaced by `lineBreak`.
void AppendWithBreaks(QByteArray &out, QByteArrayView lfText, TLineBreak lineBreak)
{
    if (lineBreak == lbLf) {
        out.append(lfText);
        return;
    }
    if (lineBreak == lbCr) {
        const qsizetype start = out.size();
        out.append(lfText);
        std::replace(out.begin() + start, out.end(), '\n', '\r');
        return;
    }
    const char *data = lfText.data();
    const qsizetype size = lfText.size();
    qsizetype pos = 0;
    while (pos < size) {
        const void *lf = std::memchr(data + pos, '\n', size_t(size - pos));
        if (!lf) {
            out.append(data + pos, size - pos);
            break;
        }
        const qsizetype end = static_cast<const char *>(lf) - data;
        out.append(data + pos, end - pos);
        out.append("\r\n", 2);
        pos = end + 1;
    }
}

} // namespace

TLineBreak TXmlLines::DetectLineBreak(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return lbCrLf;
    const bool hasCr = std::memchr(bytes.data(), '\r', size_t(bytes.size())) != nullptr;
    const bool hasLf = std::memchr(bytes.data(), '\n', size_t(bytes.size())) != nullptr;
    if (hasCr && !hasLf)
        return lbCr;
    if (hasLf && !hasCr)
        return lbLf;
    return lbCrLf;
}

void TXmlLines::Assign(QByteArray text, qsizetype start, bool trailingBreakAddsEmptyLine)
{
    // Removing from the front of an unshared array only moves its start.
    if (start > 0)
        text.remove(0, qMin(start, text.size()));
    const bool empty = text.isEmpty();
    NormaliseToLf(text);
    if (!trailingBreakAddsEmptyLine && text.endsWith('\n'))
        text.chop(1);
    FCount = empty ? 0 : text.count('\n') + 1;
    FText = std::move(text);
}

void TXmlLines::LoadFromBytes(QByteArray bytes)
{
    FLineBreak = DetectLineBreak(bytes);
    Assign(std::move(bytes), 0, true);
}

bool TXmlLines::LoadFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    LoadFromBytes(std::move(bytes));
    return true;
}

void TXmlLines::SetAcceptedText(QByteArray fileBytes, qsizetype textStart)
{
    FLineBreak = DetectLineBreak(fileBytes);
    Assign(std::move(fileBytes), textStart, false);
}

QByteArray TXmlLines::Text() const
{
    return ToBytes(lbCrLf);
}

void TXmlLines::SetText(QByteArray text)
{
    Assign(std::move(text), 0, false);
}

QByteArray TXmlLines::ToBytes(TLineBreak lineBreak) const
{
    // Without a line break to write (LF, or a single line as export programs
    // write them) the bytes are the text itself: no copy of a large file.
    if (lineBreak == lbLf || FCount <= 1)
        return FText;
    QByteArray bytes;
    bytes.reserve(FText.size() + (lineBreak == lbCrLf && FCount > 1 ? FCount - 1 : 0));
    AppendWithBreaks(bytes, FText, lineBreak);
    return bytes;
}

bool TXmlLines::SaveToFile(const QString &path, QString *error) const
{
    QFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (ok && (FLineBreak == lbLf || FCount <= 1)) {
        ok = file.write(FText) == FText.size();
    } else if (ok) {
        // Piece by piece, so a big document is never held twice.
        constexpr qsizetype pieceSize = 1 << 20;
        QByteArray buffer;
        buffer.reserve(2 * pieceSize);
        for (qsizetype pos = 0; ok && pos < FText.size(); pos += pieceSize) {
            buffer.resize(0);
            AppendWithBreaks(
                buffer, QByteArrayView(FText).sliced(pos, qMin(pieceSize, FText.size() - pos)), FLineBreak);
            ok = file.write(buffer) == buffer.size();
        }
    }
    if (ok)
        ok = file.flush();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

QByteArray TXmlLines::Line(qsizetype index) const
{
    if (index < 0 || index >= FCount)
        return QByteArray();
    qsizetype start = 0;
    for (qsizetype i = 0; i < index; ++i)
        start = FText.indexOf('\n', start) + 1;
    const qsizetype end = FText.indexOf('\n', start);
    return FText.mid(start, end < 0 ? -1 : end - start);
}

void TXmlLines::Clear()
{
    FText.clear();
    FCount = 0;
}
