#pragma once

#include "childstatus.h"
#include "labdocument.h"
#include "reportkind.h"
#include "validatoroutput.h"
#include "xmllines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// The validator's arguments for checking the copy `copyPath` against the
// schema `schemaPath`: findings one per line on standard error.
QStringList ValidatorArguments(const QString &schemaPath, const QString &copyPath);

// The line break the copy is written with. The validator counts lines at LF
// only: lines that end in CR alone go to the copy with LF, so that every
// finding lands on the line the view shows.
TLineBreak CopyLineBreak(TLineBreak documentLineBreak);

// The bytes of the copy of an accepted document.
QByteArray CopyBytes(const TXmlLines &lines);

// How an accepted file's own bytes stand to those of its copy. Exact: they
// are the copy's. TrailingBreak: the copy's and one line break (LF, or CR LF
// in a file that breaks every line so) after them, which the copy leaves out.
// Other: the copy differs in more (a byte-order mark or text before the
// declaration, CR alone, LF and CR LF mixed).
enum class TOriginalFit { Other, Exact, TrailingBreak };
TOriginalFit OriginalFit(QByteArrayView fileBytes, qsizetype textStart);

// The copy's bytes as the part of an accepted file's own bytes that they are
// (`textStart` as the loading rules found it), where the file's bytes are
// already the copy's but for a last line break; else a null view, and the
// copy is made from the lines (CopyBytes).
QByteArrayView CopyBytesInPlace(QByteArrayView fileBytes, qsizetype textStart);

// Where the first byte stands that makes `bytes` no UTF-8, for a file the
// loading rules rejected for it (`check`): line and column counted as the
// rejection's reason counts them (lines broken at LF, CR LF or CR alone,
// columns in characters from 1). False for any other rejection.
bool RejectedBytePosition(QByteArrayView bytes, const TLabCheck &check, qint64 &line, qint64 &column);

// The note a check starts with: "Validiere gegen XSD: " and the schema's path.
QString CheckNoteLine(const QString &schemaPath);

// A check without a schema: none could be catalogued in `schemaDirectory`.
QString NoSchemaMessage(const QString &schemaDirectory);

// The verdict at a glance, beside the result list: readable without its
// colour (a sign and a word), for a check that ended as `report` says.
enum class TGlance { None, NotChecked, Conforming, Faulty };
TGlance GlanceOf(const TCheckReport &report);
QString GlanceText(TGlance glance, qsizetype errors);

// What is said for each network address a schema refers to that no catalog
// maps to a local file.
QString NetworkAddressMessage(const QString &address);

// The network addresses the schema's messages name as not loaded, each
// once, in their order (UnloadedAddresses), also where the network lock
// (offlinecatalog.h) sent one to a place of its own and the message names
// only that place.
QStringList UnloadedNetworkAddresses(const TCheckReport &report);

// A check asked for when the loaded file can no longer be read: what the
// list says after the reason, and what the file's name in the window gets.
QString DocumentGoneText();
QString DocumentGoneMark();

// One line a check reports after its note, or the place where the validator's
// lines are listed as findings.
struct TCheckLine
{
    TReportKind Kind = rkPlain;
    QString Text;
    bool Findings = false; // the document's messages go here, one list line each
    bool operator==(const TCheckLine &) const = default;
};

// How the validator ended, in German words: "Signal 11: Speicherzugriffsfehler"
// or "Beendigungsstatus 3".
QString ChildEndText(const TChildStatus &status);

// What a check reports after its note, from how the validator ended and
// what it said; the closing lines included, except after a cancel, which
// ends with "Validierung abgebrochen." alone. Only the validator's own verdict
// "valid" makes the file conform; a run without a verdict is never a pass,
// and a schema the validator could not use is named with its messages.
QList<TCheckLine> CheckResultLines(const TChildStatus &status, const TCheckReport &report, const QString &documentName,
    const QString &validatorPath, const QString &schemaPath);

// A check that ran out of memory: the message and the closing lines.
QList<TCheckLine> OutOfMemoryLines();

// "Validierung beendet" and two empty lines.
QList<TCheckLine> ClosingLines();
