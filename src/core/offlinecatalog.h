#pragma once

#include <QByteArray>
#include <QString>

// The validator's network lock: its last XML catalog, TOOLS/Netzsperre.xml,
// after the installation's and the system's. It rewrites every http, https
// and ftp address that no earlier catalog maps to a local file to a place
// below BlockedAddressPrefix(), under a folder named after the scheme, the
// rest of the address kept: "http://h/x.xsd" becomes
// "file:///dev/null/Netzsperre/http/h/x.xsd". No such file can exist
// (/dev/null is no folder), so libxml2 reports the address as not loaded
// instead of reaching the network, without any privilege of the system.
//
// It rewrites URIs only. libxml2 looks an address up as a system identifier
// in every catalog first and as a URI after that, system identifiers of
// DTDs and entities too: a rewriteSystem here would win over the uri and
// rewriteURI entries of the installation's catalog, which come first.
//
// A catalog before it that delegates a prefix of the address (delegateURI)
// to catalogs that do not map it ends the search there (the catalog
// standard's rule for delegates): such an address is not rewritten. The
// installation's own catalog should map network addresses with uri, system
// or rewrite entries.

// The file's name in TOOLS/.
QString OfflineCatalogName();

// Where the lock sends network addresses.
QByteArray BlockedAddressPrefix();

// `text` with every place the lock sent an address to written as that
// address again ("file:///dev/null/Netzsperre/https/h/x" as "https://h/x").
QByteArray RestoreBlockedAddresses(QByteArray text);
