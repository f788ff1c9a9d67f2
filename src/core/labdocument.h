#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Whether `bytes` are well-formed UTF-8: every character from U+0000 (NUL
// included) to U+10FFFF in its shortest form; overlong forms, encoded
// surrogates, stray continuation bytes, cut-off sequences and the bytes
// F5..FF are not. Checked in place, nothing is decoded into a copy.
bool IsValidUtf8(QByteArrayView bytes);
// The offset of the first byte where `bytes` stop being well-formed UTF-8; -1 when they are.
qsizetype FirstInvalidUtf8(QByteArrayView bytes);

// ExternalReference: the document would make the validator read another file
// or address besides its own bytes (externalreferences.h).
enum class TLabVerdict { Accepted, NoUtf8Declaration, NotUtf8, ExternalReference };

struct TLabCheck
{
    TLabVerdict verdict = TLabVerdict::NoUtf8Declaration;
    // Where the shown text begins when accepted: the first "<?xml", else 0.
    // The same for a file rejected for what the text from there holds.
    qsizetype textStart = 0;
    // NotUtf8: the offset of the first byte that is not UTF-8; else -1.
    qsizetype invalidOffset = -1;
    // ExternalReference: the offset of the construct that refers to it; else -1.
    qsizetype referenceOffset = -1;
};

// The XML declaration a lab file must carry somewhere in its bytes (before
// any NUL byte), in any letter case.
QByteArray Utf8DeclarationPattern();

// Decides whether the complete bytes of a file are a lab file the program
// shows: first the UTF-8 declaration, then the bytes themselves, then what
// the validator would read of the text that starts at the first "<?xml": an
// XML declaration there that makes it read the bytes in another encoding
// than UTF-8 (or one like it for markup) counts as a missing UTF-8
// declaration, a reference to another file as ExternalReference. What
// rejects the start of a file (cut at a character's end, holding the first
// "<?xml") rejects the file.
TLabCheck CheckLabFile(const QByteArray &bytes);

// Whether a lab file of `fileSize` bytes can be read and shown with
// `availableMemory` bytes left (negative: not known). The program holds the
// file as it was read, and the view its text once more with a byte of colour
// for each character (lines shown through a window take next to nothing).
// Files below 64 MiB are always tried.
bool LabFileFitsInMemory(qint64 fileSize, qint64 availableMemory);

// The message shown for a rejected file; empty for an accepted one.
QString LabVerdictMessage(TLabVerdict verdict);

// Why a file was rejected, said under the message: which part of the
// declaration differs from the one asked for, where the first byte that is
// not UTF-8 stands (line and column in characters) and its value, or which
// construct refers to another file, where, and what to do. Empty for an
// accepted file.
QString LabRejectionReason(QByteArrayView bytes, const TLabCheck &check);

// What a box says about a rejected file: the message, and under it, on a line
// of its own, why (LabRejectionReason) when there is more to say. Empty for
// an accepted file.
QString LabRejectionBoxText(QByteArrayView bytes, const TLabCheck &check);

// Where the byte at `offset` stands in `bytes`: its line (lines broken at
// LF, CR LF or CR alone, as the view breaks them) and its column, counted in
// characters from 1 and in bytes from 1.
struct TBytePlace
{
    qint64 Line = 1;
    qint64 Column = 1;
    qint64 ByteColumn = 1;
};
TBytePlace BytePlace(QByteArrayView bytes, qsizetype offset);

// The encoding of a file stored in UTF-16 or UTF-32, by its byte-order mark
// or, without one, by the bytes its XML declaration begins with ("<?xml" in
// two or four bytes per character): "UTF-16LE", "UTF-16BE", "UTF-32LE" or
// "UTF-32BE"; empty for any other file. `byMark` tells which of the two said so.
QString WideEncoding(QByteArrayView bytes, bool *byMark = nullptr);
