#pragma once

#include <QByteArray>
#include <QString>

// The window's outer rectangle in screen pixels.
struct TBounds
{
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
};

struct TAppConf
{
    TBounds Bounds;
    QByteArray SchemaFile; // bare file name as the catalogue holds it, in the file's bytes
};

// The settings file beside the executable.
QString SettingsFilePath(const QString &appDir);

// "top:left:bottom:right" into a rectangle; unreadable fields take their defaults.
TBounds SettingToRect(const QByteArray &text);
QByteArray RectToSetting(const TBounds &bounds);

// Reads both entries out of the settings text (the file's lines, each followed
// by CR LF). Without a schema entry, `schemaFallback` is the result.
TAppConf ParseSettings(const QByteArray &text, const QByteArray &schemaFallback);

// The file's content: the rectangle line, then the schema line when a schema
// is chosen; every line ended by CR LF.
QByteArray FormatSettings(const TBounds &bounds, const QByteArray *schemaFile);

// Loading and saving the file. A failure gives the German message for it.
struct TSettingsRead
{
    bool ok = true;
    bool exists = false;
    QByteArray text; // lines joined with CR LF behind each; empty when there is no file
    QString error;
};
TSettingsRead LoadSettingsText(const QString &path);
bool SaveSettingsText(const QString &path, const QByteArray &content, QString *error);
