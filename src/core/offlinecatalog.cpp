/*
 * Gives the lock's file name and address prefix, and undoes its rewriting in a text.
 */
#include "offlinecatalog.h"

QString OfflineCatalogName()
{
    return QStringLiteral("Netzsperre.xml");
}

QByteArray BlockedAddressPrefix()
{
    return QByteArrayLiteral("file:///dev/null/Netzsperre/");
}

QByteArray RestoreBlockedAddresses(QByteArray text)
{
    const QByteArray prefix = BlockedAddressPrefix();
    if (!text.contains(prefix))
        return text;
    // The slash after the scheme keeps http from matching a place under https.
    for (const char *scheme : { "http", "https", "ftp" })
        text.replace(prefix + scheme + '/', QByteArray(scheme) + "://");
    return text;
}
