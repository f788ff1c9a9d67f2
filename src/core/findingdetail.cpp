#include "findingdetail.h"

#include <QXmlStreamReader>

namespace {

// The offset in `text` (UTF-16 units) of line `line`, character `column`.
// A column past the line's end stands at its end (the line break).
qsizetype OffsetOf(const QString &text, qint64 line, qint64 column)
{
    qsizetype at = 0;
    for (qint64 l = 1; l < line; ++l) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), at);
        if (lf < 0)
            return text.size();
        at = lf + 1;
    }
    for (qint64 c = 1; c < column && at < text.size() && text.at(at) != QLatin1Char('\n'); ++c)
        at += text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
    return at;
}

struct TOpen
{
    QString Name;
    qint64 Start = 0;
    QHash<QString, QString> Prefixes;
};

QString PathOf(const QList<TOpen> &open, qsizetype depth)
{
    QString path;
    for (qsizetype i = 0; i < depth; ++i)
        path += QLatin1Char('/') + open.at(i).Name;
    return path;
}

bool IsNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')
        || c == QLatin1Char('*');
}

} // namespace

TElementPlace ElementPlaceAt(QByteArrayView text, qint64 line, qint64 column)
{
    const QString decoded = QString::fromUtf8(text);
    const qint64 target = OffsetOf(decoded, std::max<qint64>(line, 1), std::max<qint64>(column, 1));
    QXmlStreamReader reader(decoded);
    QList<TOpen> open;
    TElementPlace best;
    qint64 bestStart = -1;
    qint64 previous = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (reader.hasError())
            break;
        const qint64 end = reader.characterOffset();
        if (token == QXmlStreamReader::StartElement) {
            if (previous > target)
                break; // begins after the position: neither it nor anything later spans it
            TOpen element { reader.name().toString(), previous,
                open.isEmpty() ? QHash<QString, QString>() : open.constLast().Prefixes };
            for (const QXmlStreamNamespaceDeclaration &declaration : reader.namespaceDeclarations())
                element.Prefixes.insert(declaration.namespaceUri().toString(), declaration.prefix().toString());
            open.append(std::move(element));
        } else if (token == QXmlStreamReader::EndElement && !open.isEmpty()) {
            if (end >= target && open.constLast().Start > bestStart) {
                bestStart = open.constLast().Start;
                best.Path = PathOf(open, open.size());
                best.Prefixes = open.constLast().Prefixes;
            }
            open.removeLast();
        }
        previous = end;
    }
    // What is still open spans the position (or the document ends in it).
    if (!open.isEmpty() && open.constLast().Start > bestStart) {
        best.Path = PathOf(open, open.size());
        best.Prefixes = open.constLast().Prefixes;
    }
    return best;
}

QString ShortenNames(const QString &text, const QHash<QString, QString> &prefixes, QList<TShortName> *shortened)
{
    QString result;
    result.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), at);
        if (open < 0)
            break;
        qsizetype close = open + 1;
        while (close < text.size() && text.at(close) != QLatin1Char('}') && text.at(close) != QLatin1Char('{')
            && !text.at(close).isSpace())
            ++close;
        qsizetype localEnd = close + 1;
        while (localEnd < text.size() && IsNameCharacter(text.at(localEnd)))
            ++localEnd;
        const bool name = close < text.size() && text.at(close) == QLatin1Char('}') && close > open + 1
            && localEnd > close + 1 && IsNameCharacter(text.at(close + 1)) && text.at(close + 1) != QLatin1Char('-')
            && text.at(close + 1) != QLatin1Char('.');
        if (!name) {
            result += QStringView(text).mid(at, open + 1 - at);
            at = open + 1;
            continue;
        }
        const QString ns = text.mid(open + 1, close - open - 1);
        const QString local = text.mid(close + 1, localEnd - close - 1);
        const QString prefix = prefixes.value(ns);
        const QString shown = prefix.isEmpty() ? local : prefix + QLatin1Char(':') + local;
        result += QStringView(text).mid(at, open - at);
        result += shown;
        if (shortened) {
            const TShortName entry { shown, text.mid(open, localEnd - open) };
            const bool known = std::any_of(
                shortened->cbegin(), shortened->cend(), [&entry](const TShortName &s) { return s.Full == entry.Full; });
            if (!known)
                shortened->append(entry);
        }
        at = localEnd;
    }
    result += QStringView(text).mid(at);
    return result;
}

QStringList ExpectedNames(const QString &message)
{
    static const QString leads[] = { QStringLiteral("Expected is one of ("), QStringLiteral("Expected is (") };
    for (const QString &lead : leads) {
        const qsizetype start = message.indexOf(lead);
        if (start < 0)
            continue;
        const qsizetype from = start + lead.size();
        const qsizetype end = message.indexOf(QLatin1Char(')'), from);
        if (end < 0)
            return {};
        QStringList names;
        for (const QString &part : message.mid(from, end - from).split(QLatin1Char(','))) {
            const QString name = part.trimmed();
            if (!name.isEmpty())
                names.append(name);
        }
        return names;
    }
    return {};
}
