#include "documentstamp.h"

#include <QHashFunctions>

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
    if (!stamp.Valid)
        return TDocumentChange::Changed;
    if (now == stamp.Identity)
        return TDocumentChange::Unchanged;
    if (now.Size != stamp.Identity.Size)
        return TDocumentChange::Changed;
    QByteArray bytes;
    TFileIdentity opened;
    // A file that cannot be read is loaded again, and the loading tells the user why.
    if (!ReadRegularFile(path, bytes, nullptr, &opened) || ContentHash(bytes) != stamp.ContentHash)
        return TDocumentChange::Changed;
    stamp.Identity = opened;
    return TDocumentChange::Unchanged;
}
