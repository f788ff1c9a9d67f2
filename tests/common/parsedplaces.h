#pragma once

// Qt's XML parser as the reference for the element a finding's place names:
// the elements it sees, the innermost one at a place, and the places where the
// validator puts its messages.

#include <QHash>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

// An element from the "<" of its start tag to just after the ">" of its end
// tag, in characters (UTF-16 units), with the namespaces in scope in it.
struct TParsedElement
{
    qint64 Start = 0;
    qint64 End = 0;
    QString Path;
    QHash<QString, QString> Prefixes;
};

// Every element in the order of their start tags; empty where the parser finds a fault.
inline std::vector<TParsedElement> ParsedElements(const QString &characters)
{
    QXmlStreamReader reader(characters);
    std::vector<TParsedElement> done;
    std::vector<TParsedElement> open;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Its "<", the last before the tag's end: the offsets where tokens
            // begin depend on how far the parser has read ahead.
            TParsedElement element { characters.lastIndexOf(u'<', reader.characterOffset() - 1), -1,
                (open.empty() ? QString() : open.back().Path) + u'/' + reader.name().toString(),
                open.empty() ? QHash<QString, QString>() : open.back().Prefixes };
            for (const QXmlStreamNamespaceDeclaration &declaration : reader.namespaceDeclarations())
                element.Prefixes.insert(declaration.namespaceUri().toString(), declaration.prefix().toString());
            open.push_back(element);
        } else if (token == QXmlStreamReader::EndElement && !open.empty()) {
            open.back().End = reader.characterOffset();
            done.push_back(open.back());
            open.pop_back();
        }
    }
    if (reader.hasError())
        return {};
    std::sort(
        done.begin(), done.end(), [](const TParsedElement &a, const TParsedElement &b) { return a.Start < b.Start; });
    return done;
}

// The innermost element that spans `character`: the last to begin at or before it that ends at or after it.
inline const TParsedElement *InnermostAt(const std::vector<TParsedElement> &elements, qint64 character)
{
    auto it = std::upper_bound(elements.cbegin(), elements.cend(), character,
        [](qint64 value, const TParsedElement &element) { return value < element.Start; });
    while (it != elements.cbegin()) {
        --it;
        if (it->End >= character)
            return &*it;
    }
    return nullptr;
}

// Calls visit(line, column, character) for each place the validator puts a
// message at: a start tag's ">" (and, with `insideStartTags`, each space in
// it) and just after an end tag; lines and columns count from 1, columns in
// characters, `character` in UTF-16 units. Stops when visit returns false.
template <typename TVisit> void ForEachMessagePlace(const QByteArray &text, bool insideStartTags, TVisit visit)
{
    qint64 line = 1;
    qint64 column = 1;
    qint64 character = 0;
    char tag = 0; // 's' in a start tag, 'e' in an end tag, 'o' in other markup
    char last = 0; // what the last ">" ended
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        const bool place = (tag == 's' && (c == '>' || (insideStartTags && c == ' ')))
            || (i > 0 && text.at(i - 1) == '>' && last == 'e');
        if (c == '<' && tag == 0) {
            const char next = i + 1 < text.size() ? text.at(i + 1) : '\0';
            tag = next == '/' ? 'e' : (next == '!' || next == '?') ? 'o' : 's';
        } else if (c == '>' && tag != 0) {
            last = tag;
            tag = 0;
        }
        if (place && !visit(line, column, character))
            return;
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;
        }
        if ((byte & 0xC0) != 0x80)
            character += byte >= 0xF0 ? 2 : 1;
    }
}
