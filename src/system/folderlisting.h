#pragma once

#include "filenames.h"

#include <QList>
#include <QString>

// What a name on the command line or in a folder stands for, looked at with
// the system's own calls so that names which are not valid UTF-8 are found
// as they are (see filenames.h).
enum class TPathKind { Missing, File, Folder, DanglingLink };

struct TPathInfo
{
    TPathKind Kind = TPathKind::Missing;
    qint64 Size = 0;
    quint64 Device = 0; // for a folder: which one it is, to find one reached twice
    quint64 Inode = 0;
};

// Links followed; a link to nothing is a DanglingLink.
TPathInfo LookAtPath(const QString &path);

struct TFolderEntry
{
    QString Name; // in the program's form of names
    bool Folder = false; // links followed
    bool Dangling = false; // a link that leads nowhere
    bool Unknown = false; // listed, but the system cannot look at it
    qint64 Size = 0;
};

// The entries of `folder` but "." and "..", in the system's order; false
// with the system's error number in `error` when it cannot be read.
bool ListFolder(const QString &folder, QList<TFolderEntry> &entries, int &error);

// The entries of `folder` but "." and "..", for the rules (TListNames); none
// when it cannot be read.
QList<TListedName> ListFolderNames(const QString &folder);

// A path as a file dialog that cannot spell every name gives it back: a
// part of it holding U+FFFD where the system's name has bytes that are no
// UTF-8 is replaced by the one entry of its folder that reads so. The path
// itself when it exists, or when no entry or more than one would fit.
QString ResolveLossyPath(const QString &path);
