#include "documentstamp.h"

#include "filemessages.h"

#include <QHashFunctions>

#include <new>

namespace {

size_t ContentHash(QByteArrayView bytes)
{
    // Any edit shows in a 64-bit hash; nothing here has to resist an attacker.
    return qHashBits(bytes.data(), size_t(bytes.size()), 0x6b656c62u);
}

} // namespace

TDocumentStamp StampDocument(const TFileIdentity &identity, QByteArrayView fileBytes)
{
    return { true, identity, ContentHash(fileBytes) };
}

TDocumentChange DocumentChange(const QString &path, TDocumentStamp &stamp, QString *error)
{
    TFileIdentity now;
    if (!FileIdentity(path, now, error))
        return TDocumentChange::Gone;
    if (!now.Regular) {
        if (error)
            *error = NotARegularFileText();
        return TDocumentChange::Gone;
    }
    if (stamp.Valid && now == stamp.Identity)
        return TDocumentChange::Unchanged;
    // Whatever else changed, the file must still open: a file that lost its
    // reader's rights is as gone as a deleted one, not a file to load again.
    QFile file;
    TFileIdentity opened;
    if (!OpenRegularFile(file, path, error, &opened))
        return TDocumentChange::Gone;
    if (!stamp.Valid || opened.Size != stamp.Identity.Size)
        return TDocumentChange::Changed;
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc &) {
        return TDocumentChange::Changed; // the loading tells why it cannot be held
    }
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return TDocumentChange::Gone;
    }
    if (ContentHash(bytes) != stamp.ContentHash)
        return TDocumentChange::Changed;
    stamp.Identity = opened;
    return TDocumentChange::Unchanged;
}
