#include "findingdetail.h"

#include "displaytext.h"

#include <QXmlStreamReader>

namespace {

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
    // The position's byte, at most at its line's end.
    qsizetype at = 0;
    for (qint64 l = 1; l < line && at < text.size(); ++l) {
        const qsizetype lf = text.indexOf('\n', at);
        at = lf < 0 ? text.size() : lf + 1;
    }
    if (at < text.size()) {
        const qsizetype lineEnd = text.indexOf('\n', at) < 0 ? text.size() : text.indexOf('\n', at);
        at = std::min(at + qsizetype(ByteColumn(text.sliced(at), 1, std::max<qint64>(column, 1))) - 1, lineEnd);
    }
    const qint64 target = QString::fromUtf8(text.first(at)).size();

    // The text is read only as far as it must be: up to the end of the tag
    // the position stands in, on from there only while no token has begun
    // after it. What follows cannot change which elements span it, and a
    // finding near the start of a large document is shown at once.
    QXmlStreamReader reader;
    qsizetype fed = 0;
    const auto feed = [&] {
        const qsizetype close = text.indexOf('>', std::max(fed, at));
        const qsizetype next = close < 0 ? text.size() : close + 1;
        reader.addData(QString::fromUtf8(text.sliced(fed, next - fed)));
        fed = next;
    };
    feed();
    QList<TOpen> open;
    TElementPlace best;
    qint64 bestStart = -1;
    qint64 previous = 0;
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
            if (previous > target || fed >= text.size())
                break;
            feed();
            continue;
        }
        if (reader.hasError() || token == QXmlStreamReader::EndDocument)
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
