#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

enum class TDropAction { Nothing, TooMany, NotXml, Load };

struct TDropDecision
{
    TDropAction action = TDropAction::Nothing;
    QString path; // the file to load, for Load only
};

// The part of `path` from its last dot on, dot included; empty when a "\",
// ":" or "/" follows that dot or there is no dot.
QString FileExtension(const QString &path);

// What follows the last "/" of `path` (on Windows also "\" or ":"); the whole
// path without one.
QString FileNamePart(const QString &path);

// `text` with only the letters a-z made capitals; every other character
// stays as it is.
QString UpperAsciiLetters(const QString &text);

// What to do with the items dropped onto the window.
TDropDecision DecideDrop(const QList<QUrl> &urls);

// The local path a "file:" address names, in the program's form of names
// (filenames.h): a percent-escaped byte that is no UTF-8 ("file:///%C4rger.xml",
// as file managers drop such a name) stays that byte. Empty for any other address.
QString LocalPathOfUrl(const QUrl &url);

// The "file:" address of a local path, every byte of the name kept.
QUrl UrlOfLocalPath(const QString &path);

// The files named on the program's command line as a drop of them would give
// them: each argument a local path, relative ones taken from `currentDir`.
QList<QUrl> CommandLineDrop(const QStringList &arguments, const QString &currentDir);

// The message for a refused drop; empty for Nothing and Load.
QString DropMessage(TDropAction action);
