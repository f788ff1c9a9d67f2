#pragma once

#include "regularfile.h"

#include <QByteArrayView>
#include <QString>

// What the program keeps of the file it has loaded, to tell at the next check
// whether the file on disk is still what the view shows.
struct TDocumentStamp
{
    bool Valid = false;
    TFileIdentity Identity;
    size_t ContentHash = 0;
};

TDocumentStamp StampDocument(const TFileIdentity &identity, QByteArrayView fileBytes);

enum class TDocumentChange { Unchanged, Changed, Gone };

// Compares the file at `path` with `stamp`. The same identity means
// unchanged, and nothing is read. A path that no longer names a regular file
// that opens (deleted, a folder in its place, access lost) is gone. Another
// size means changed. Only when the size is the same but something else
// differs are the bytes read and compared; when they are the same, the stamp
// takes the new identity so that they are not read again. `error` has the
// system's text when the file is gone.
TDocumentChange DocumentChange(const QString &path, TDocumentStamp &stamp, QString *error = nullptr);
