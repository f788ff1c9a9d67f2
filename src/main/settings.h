#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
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

// One screen of the desktop: its whole area and the part windows may use.
struct TScreenArea
{
    QRect Geometry;
    QRect Available;
};

// Where the window opens with the saved bounds. A window that keeps some of
// its top edge on a screen stays where it was, partly off the screen too; one
// with no part of its top edge on any screen moves onto the available area of
// the nearest screen. Either way its size is cut to the available area of the
// screen it opens on. Without screens the bounds stay as they are.
TBounds PlaceOnScreen(const TBounds &bounds, const QList<TScreenArea> &screens);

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
