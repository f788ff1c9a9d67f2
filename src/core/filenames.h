#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

// File names on this system are bytes, and not every name is valid UTF-8
// (an export from an old system may name a file "\xC4rger.xml" in
// Latin-1). Inside the program a name is a QString in which each byte that
// is not part of valid UTF-8 stands as one character of its own, U+DC80 to
// U+DCFF (a lone low surrogate, which no valid name can contain), so that
// the name turns back into exactly its bytes when the file is opened.

// The program's form of the name `bytes`.
QString FileNameFromBytes(QByteArrayView bytes);

// The bytes of a name in the program's form, for the system's calls.
QByteArray FileNameBytes(const QString &name);

// Whether the name holds bytes that are not valid UTF-8.
bool HasForeignBytes(const QString &name);

// A text (a name, or a message that names files) as it can be shown or
// written as valid Unicode and in XML: each foreign byte as the four
// characters "\xHH", and each character XML cannot hold (U+FFFE, U+FFFF, a
// surrogate without its other half) as "\uHHHH", never left out.
QString ShownFileName(const QString &text);

// A name as the checker's output gives it, so that each shown form leads back
// to exactly one name: as ShownFileName, and each backslash of the name
// doubled, so that "\xC4" spelt out in a name shows as "\\xC4", unlike the
// byte 0xC4. Control characters stay; where they are escaped (TerminalSafe)
// the doubled backslash keeps that unambiguous too. A name in valid UTF-8
// without backslashes, U+FFFE and U+FFFF shows as it is.
QString DistinctFileName(const QString &name);

// An entry of a folder as the system lists it. Qt's own listing leaves out
// every name that is not valid UTF-8 without a word; a rule that must not lose
// a name is given the system's listing in this form (ListFolderNames).
struct TListedName
{
    QString Name; // in the program's form
    bool Folder = false; // links followed
};
using TListNames = std::function<QList<TListedName>(const QString &folder)>;
