#include "externalreferences.h"

#include "xmlbytes.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// The bytes a name may hold: the ASCII ones XML allows, and every byte of a
// multi-byte character. Wider than XML's rule, so that a name libxml2 reads
// is never cut short here.
bool IsNameByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
        || u == '-' || u == '_' || u == ':';
}

qsizetype SkipBlanks(QByteArrayView text, qsizetype i)
{
    while (i < text.size() && IsXmlBlank(text[i]))
        ++i;
    return i;
}

qsizetype SkipName(QByteArrayView text, qsizetype i)
{
    while (i < text.size() && IsNameByte(text[i]))
        ++i;
    return i;
}

bool At(QByteArrayView text, qsizetype i, QByteArrayView word)
{
    return i >= 0 && i + word.size() <= text.size() && text.sliced(i, word.size()) == word;
}

bool AtExternalId(QByteArrayView text, qsizetype i)
{
    return At(text, i, "SYSTEM") || At(text, i, "PUBLIC");
}

// A quoted literal at `i`: its content and the index after its closing
// quote; -1 when there is none or it is not closed.
qsizetype ReadLiteral(QByteArrayView text, qsizetype i, QByteArrayView &content)
{
    if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
        return -1;
    const qsizetype end = text.indexOf(text[i], i + 1);
    if (end < 0)
        return -1;
    content = text.sliced(i + 1, end - i - 1);
    return end + 1;
}

// What the external identifier at `i` (SYSTEM or PUBLIC) names: the system
// identifier, else the public one; empty when its literal is not closed.
QByteArray ExternalIdAddress(QByteArrayView text, qsizetype i)
{
    const bool isPublic = At(text, i, "PUBLIC");
    QByteArrayView first;
    i = ReadLiteral(text, SkipBlanks(text, i + 6), first);
    if (i < 0)
        return QByteArray();
    QByteArrayView system;
    if (isPublic && ReadLiteral(text, SkipBlanks(text, i), system) >= 0)
        return system.toByteArray();
    return first.toByteArray();
}

void AppendUtf8(QByteArray &text, char32_t code)
{
    const QString character = QString::fromUcs4(&code, 1);
    text += character.toUtf8();
}

// An entity value as the parser keeps it: character references replaced by
// their characters, everything else as it stands.
QByteArray ReplacementText(QByteArrayView literal)
{
    QByteArray text;
    text.reserve(literal.size());
    qsizetype i = 0;
    while (i < literal.size()) {
        if (literal[i] == '&' && i + 1 < literal.size() && literal[i + 1] == '#') {
            const bool hex = i + 2 < literal.size() && literal[i + 2] == 'x';
            qsizetype j = i + (hex ? 3 : 2);
            char32_t code = 0;
            bool any = false;
            while (j < literal.size() && code <= 0x10FFFF) {
                const char c = literal[j];
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                if (digit < 0)
                    break;
                code = code * (hex ? 16 : 10) + char32_t(digit);
                any = true;
                ++j;
            }
            if (any && j < literal.size() && literal[j] == ';' && code > 0 && code <= 0x10FFFF
                && (code < 0xD800 || code > 0xDFFF)) {
                AppendUtf8(text, code);
                i = j + 1;
                continue;
            }
        }
        text += literal[i];
        ++i;
    }
    return text;
}

// What the parameter entities of one name are declared as, over all their declarations.
struct TParameterEntity
{
    bool External = false;
    bool Nested = false;
    QByteArray Address; // of its first external declaration
};

// Every "<!ENTITY % name ..." in `text`, with blanks where the grammar wants
// them or not; a literal that is not closed makes no declaration (yet).
QHash<QByteArray, TParameterEntity> ParameterEntityDeclarations(QByteArrayView text)
{
    QHash<QByteArray, TParameterEntity> entities;
    for (qsizetype at = text.indexOf("<!ENTITY"); at >= 0; at = text.indexOf("<!ENTITY", at + 1)) {
        qsizetype i = SkipBlanks(text, at + 8);
        if (i >= text.size() || text[i] != '%')
            continue; // a general entity: the validator never reads an external one
        i = SkipBlanks(text, i + 1);
        const qsizetype nameEnd = SkipName(text, i);
        if (nameEnd == i)
            continue;
        const QByteArray name = text.sliced(i, nameEnd - i).toByteArray();
        i = SkipBlanks(text, nameEnd);
        if (AtExternalId(text, i)) {
            TParameterEntity &entity = entities[name];
            if (!entity.External)
                entity.Address = ExternalIdAddress(text, i);
            entity.External = true;
            continue;
        }
        QByteArrayView literal;
        if (ReadLiteral(text, i, literal) < 0)
            continue;
        const QByteArray replacement = ReplacementText(literal);
        TParameterEntity &entity = entities[name];
        if (replacement.contains('%') || replacement.contains("SYSTEM") || replacement.contains("PUBLIC"))
            entity.Nested = true;
    }
    return entities;
}

// Where the document type declaration begins, as libxml2 looks for it: after
// the XML declaration, processing instructions, comments and blanks, before
// anything else. -1 without one (or where the bytes end before it could show).
qsizetype DocumentTypeDeclaration(QByteArrayView document)
{
    qsizetype i = 0;
    for (;;) {
        i = SkipBlanks(document, i);
        if (At(document, i, "<?")) {
            const qsizetype end = document.indexOf("?>", i + 2);
            if (end < 0)
                return -1;
            i = end + 2;
        } else if (At(document, i, "<!--")) {
            const qsizetype end = document.indexOf("-->", i + 4);
            if (end < 0)
                return -1;
            i = end + 3;
        } else {
            return At(document, i, "<!DOCTYPE") ? i : -1;
        }
    }
}

} // namespace

TExternalReference FindExternalReference(QByteArrayView document)
{
    const qsizetype doctype = DocumentTypeDeclaration(document);
    if (doctype < 0)
        return {};
    // <!DOCTYPE name SYSTEM ... or PUBLIC ...; libxml2 wants no blank after
    // the keyword's "E" and none around the name.
    qsizetype i = SkipBlanks(document, doctype + 9);
    i = SkipBlanks(document, SkipName(document, i));
    if (AtExternalId(document, i))
        return { TExternalKind::ExternalSubset, doctype, QByteArray(), ExternalIdAddress(document, i) };

    const QByteArrayView text = document.sliced(doctype);
    const QHash<QByteArray, TParameterEntity> entities = ParameterEntityDeclarations(text);
    if (entities.isEmpty())
        return {};
    for (qsizetype at = text.indexOf('%'); at >= 0; at = text.indexOf('%', at + 1)) {
        const qsizetype nameEnd = SkipName(text, at + 1);
        if (nameEnd == at + 1 || nameEnd >= text.size() || text[nameEnd] != ';')
            continue;
        const QByteArray name = text.sliced(at + 1, nameEnd - at - 1).toByteArray();
        const auto entity = entities.constFind(name);
        if (entity == entities.cend())
            continue;
        if (entity->External)
            return { TExternalKind::ParameterEntityFile, doctype + at, name, entity->Address };
        if (entity->Nested)
            return { TExternalKind::ParameterEntityNested, doctype + at, name, QByteArray() };
    }
    return {};
}

QByteArray ForeignLeadingEncoding(QByteArrayView document)
{
    // Only a declaration at the very start is one; "<?xml" further on is a
    // processing instruction to libxml2 and changes nothing.
    if (!At(document, 0, "<?xml") || document.size() < 6 || !IsXmlBlank(document[5]))
        return QByteArray();
    static const QRegularExpression readAsHere(
        QStringLiteral("^(?:UTF-?8|(?:US-)?ASCII|ISO[-_]?8859-[0-9]{1,2}|(?:WINDOWS-|CP)125[0-8])$"),
        QRegularExpression::CaseInsensitiveOption);
    // The encoding stands before the declaration's first ">", also in one
    // that libxml2 reads only in part.
    const qsizetype close = document.indexOf('>');
    const QByteArrayView declaration = close < 0 ? document : document.first(close);
    for (qsizetype at = declaration.indexOf("encoding"); at >= 0; at = declaration.indexOf("encoding", at + 1)) {
        qsizetype i = SkipBlanks(declaration, at + 8);
        if (i >= declaration.size() || declaration[i] != '=')
            continue;
        i = SkipBlanks(declaration, i + 1);
        if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
            continue;
        const char quote = declaration[i];
        // libxml2's name of an encoding: a letter, then letters, digits, ".", "_" and "-".
        const qsizetype start = ++i;
        while (i < declaration.size()) {
            const char c = declaration[i];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!(letter || (i > start && ((c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'))))
                break;
            ++i;
        }
        if (i == start || i >= declaration.size() || declaration[i] != quote)
            continue; // libxml2 keeps its own reading then
        const QByteArray name = declaration.sliced(start, i - start).toByteArray();
        if (!readAsHere.match(QString::fromLatin1(name)).hasMatch())
            return name;
    }
    return QByteArray();
}
