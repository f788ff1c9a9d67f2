#pragma once

#include "childstatus.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// What the validator says about one document: its verdict and its messages.
//
// "val --err --xsd SCHEMA FILE..." writes "FILE - valid" or "FILE - invalid"
// on standard output for each file it read, and ends with status 0 (all
// valid), 1 (some invalid) or 2 (the schema could not be used; no file read).
// On standard error each message starts with the file it names and its
// position ("FILE:LINE.COLUMN: text"); a message of the XML parser is
// followed by the source line it quotes and a caret line ("    ^") under the
// column; a message whose text holds a line break goes on over several lines.

enum class TVerdict { None, Valid, Invalid };

struct TValidatorMessage
{
    QByteArray File; // the file named at the line's start; empty when it names none
    bool HasPosition = false;
    qint64 Line = 0;
    qint64 Column = 0;
    QByteArray Text; // the message after its position ("Element 'b': ..."), or the whole line
    // The lines written after the message that belong to it: the quoted source
    // line and the caret line, or the message's continuation.
    QList<QByteArray> Detail;
    bool Warning = false; // a shape the validator's library writes as a warning only
    bool operator==(const TValidatorMessage &) const = default;
};

// A caret line: nothing but blanks and tabs before one "^".
bool IsCaretLine(QByteArrayView line);

// Whether the message's detail is the source line the parser quotes, with its caret line.
bool QuotesSource(const TValidatorMessage &message);

// Whether `text` (a message without its position) is one the validator's
// library only ever writes as a warning. The text alone rarely tells; every
// other message counts as an error.
bool IsWarningText(QByteArrayView text);

// The verdict the validator gave the file it knows as `copyPath`: its line on
// standard output, confirmed by how the validator ended. A crash, a stop, an
// unknown status, or a run without that line gives no verdict.
TVerdict ReadVerdict(const TChildStatus &status, const QList<QByteArray> &outputLines, const QByteArray &copyPath);

// What one check of a document gave.
struct TCheckReport
{
    TVerdict Verdict = TVerdict::None;
    // Messages that name the document's copy, in order: its findings when it
    // is invalid, notes when it is valid.
    QList<TValidatorMessage> Document;
    // Messages that name another file (the schema, a schema it includes) or no
    // file at all: never placed in the document.
    QList<TValidatorMessage> Schema;

    // The findings the check counts: the places of an invalid document's
    // messages that are not warnings.
    qsizetype Errors() const;
    // Whether a document message is a note: beside the verdict "valid", or a warning.
    bool IsNote(const TValidatorMessage &message) const { return Verdict == TVerdict::Valid || message.Warning; }
    // Whether a document message counts as a finding.
    bool Counts(const TValidatorMessage &message) const { return Verdict == TVerdict::Invalid && !message.Warning; }
    // The validator ran to its end but could not use the schema.
    bool SchemaUnusable() const { return Verdict == TVerdict::None && SchemaFailure; }

    bool SchemaFailure = false; // ended with status 2 and said why
    // The validator called the document invalid without a single message
    // about it (it could not open what it was given, say): no verdict, and
    // nothing counted as findings. Its lines are in Schema.
    bool Unexplained = false;
};

// Reads one document's run. `copyPath` is the document's copy as the
// validator was given it, a name no lab file can know: only a line that
// begins with exactly that name and a position opens a message of the
// document; every other line after it continues that message, so that text
// the validator quotes from the lab file can never pass for a finding.
// The lines are taken over (moved in, a hundred thousand of them are not copied).
TCheckReport ReadCheckReport(const TChildStatus &status, const QList<QByteArray> &outputLines,
    QList<QByteArray> errorLines, const QByteArray &copyPath);

// The message's own text: the quoted source line and its caret line are left
// out (the position says where), the lines of a message that goes on over
// several lines are joined by `joiner`.
QByteArray MessageText(const TValidatorMessage &message, char joiner = ' ');

// The finding line of a document message: "LLLL-CCCC:" (more digits where the
// number needs them), a blank and the message (MessageText). A note gets
// "Hinweis: " before the text.
QByteArray FormatFinding(const TValidatorMessage &message, bool note);
// The same from its parts: position, whether a note, and the message's text.
QByteArray FormatFinding(qint64 line, qint64 column, bool note, QByteArrayView text);
// Blanks as wide as the finding form's lead: what an explanation under the
// finding is indented by, so that it begins where the message begins.
QByteArray FindingIndent(qint64 line, qint64 column, bool note);

// A message that is not placed in the document, for a list or a terminal:
// "FILE, Zeile L, Spalte C: text" with the file's name only, or the text alone.
QString OtherFileLine(const TValidatorMessage &message);

// The name of the schema file the messages blame first, else `schemaPath`'s.
QString UnusableSchemaName(const TCheckReport &report, const QString &schemaPath);

// The network addresses (http, https, ftp) that the schema's messages say
// could not be loaded, each once, in their order.
QStringList UnloadedAddresses(const TCheckReport &report);
