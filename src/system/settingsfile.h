#pragma once

#include <QByteArray>
#include <QString>

// Loading and saving the settings file. Only a regular file, or a link to
// one, is read or replaced: a named pipe, a device, a socket or a folder in
// its place is never opened in a way that could wait, and never written
// over. A failure gives the German message for it.
struct TSettingsRead
{
    bool ok = true;
    bool exists = false;
    QByteArray text; // lines joined with CR LF behind each; empty when there is no file
    QString error;
};
TSettingsRead LoadSettingsText(const QString &path);
bool SaveSettingsText(const QString &path, const QByteArray &content, QString *error);
// The same, making the file's folder first when it is missing (the user's own
// settings folder does not exist before the first run).
bool SaveSettingsFile(const QString &path, const QByteArray &content, QString *error);
