#pragma once

#include <QByteArray>
#include <QByteArrayView>

// What in a lab file would make the validator read more than the file's own
// bytes. "xmlstarlet val" has libxml2 load a document with its external DTD
// (DTDLOAD and DTDATTR, network addresses refused): it reads the external
// subset a document type declaration names and every external parameter
// entity that is referred to in the DTD, also through a parameter entity of
// the internal subset. It reads no external general entity (in content, in
// attribute values or their defaults, referred to or not), no unparsed
// entity or notation, no schema location hint, no XInclude element, no style
// sheet or catalog processing instruction.
//
// The internal subset is not parsed as a grammar: after an error libxml2
// goes on at the byte where it stopped, which may lie inside what a parser
// of the grammar takes for a literal or a comment. What counts is read from
// the text itself, wherever it stands after the document type declaration:
// every "%name;" is taken for a reference, every "<!ENTITY % name" for a
// declaration. That turns away a few documents that libxml2 would refuse to
// read anyway, never one it would read a file for.

enum class TExternalKind {
    None,
    // <!DOCTYPE name SYSTEM "..."> or PUBLIC "..." "...": the external subset.
    ExternalSubset,
    // %name; for a parameter entity declared with SYSTEM or PUBLIC.
    ParameterEntityFile,
    // %name; for an internal parameter entity whose text holds "%", "SYSTEM"
    // or "PUBLIC": declarations or references of its own, which libxml2
    // follows as it reads the text.
    ParameterEntityNested,
};

struct TExternalReference
{
    TExternalKind Kind = TExternalKind::None;
    qsizetype Offset = -1; // where "<!DOCTYPE" or the reference's "%" stands
    QByteArray Name; // the parameter entity's name
    QByteArray Address; // the system identifier (else the public one) the declaration names, if closed
};

// The first such construct in `document`, the bytes the validator gets (from
// the XML declaration on). Only what the bytes hold decides: the start of a
// document that turns out fine never yields one where the whole document
// would not.
TExternalReference FindExternalReference(QByteArrayView document);

// The encoding that an XML declaration at the very start of `document` names
// when libxml2 would then read the document as something else than ASCII
// with UTF-8 or single-byte characters above it (UTF-7, UTF-16, EBCDIC, ...):
// there bytes that mean nothing here can make markup, and the other way
// round. Empty when it names none, or one of UTF-8, ASCII, ISO-8859-n or
// Windows-125n.
QByteArray ForeignLeadingEncoding(QByteArrayView document);
