#pragma once

#include <QByteArray>
#include <QList>

// Field `index` (counted from 1) of `text` split at `delimiter`; the last
// field runs to the end of the text. Index 0 gives the whole text, an index
// beyond the last field the empty text.
QByteArray GetToken(const QByteArray &text, char delimiter, quint16 index);

// Every occurrence of `search`, left to right and not overlapping, replaced;
// compared byte for byte. An empty search text changes nothing.
QByteArray ReplaceAll(const QByteArray &text, const QByteArray &search, const QByteArray &replacement);

// The texts of the matches of `pattern` in `text`, at most `count` of them
// (0 stops only at 65,536). Without a match the list holds one empty text.
// Unless `keepRaw`, every CR LF pair is removed from each match.
//
// Pattern semantics: bytes, "." matches every byte (CR and LF included),
// greedy quantifiers with lazy "+?", inline "(?i)". The text ends at its
// first NUL byte.
QList<QByteArray> RegExMatches(const QByteArray &text, const QByteArray &pattern, quint16 count, bool keepRaw);

// The first match as it stands in the text, line breaks kept; or the empty text.
QByteArray RegExFirstMatch(const QByteArray &text, const QByteArray &pattern);
