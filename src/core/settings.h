#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>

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
    // The folder of the last lab file loaded, in the file name's bytes, where
    // the file dialog opens next time; empty until a file has been loaded.
    QByteArray LastFolder;
};

// The settings file in `dir` (with its trailing "/"): beside the executable,
// or in the user's own settings folder.
QString SettingsFilePath(const QString &dir);

// Which settings file is read at start-up and which is written at exit. An
// installation folder that can be written keeps the file beside the program;
// one that cannot (a system-wide installation) leaves each user an own file,
// which starts from the one beside the program until the user has one.
struct TSettingsPaths
{
    QString Read;
    QString Write;
};
TSettingsPaths ChooseSettingsPaths(
    const QString &appDir, bool appDirWritable, const QString &userDir, bool userFileExists);

// The user's own settings folder with its trailing "/", empty when the system
// names none.
QString UserSettingsFolder();

// The same rule asked of the file system; `userDir` is the user's settings
// folder with its trailing "/" (empty: there is none).
TSettingsPaths SettingsPaths(const QString &appDir, const QString &userDir);

// Whether files can be made in `dir`. Tests replace it where permissions do not
// hold (a test run as root); an empty check restores the real one. Returns the
// previous check.
using TWritableCheck = std::function<bool(const QString &dir)>;
TWritableCheck SetWritableCheck(TWritableCheck check);
bool DirectoryWritable(const QString &dir);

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

// "top:left:bottom:right" into a rectangle; unreadable fields take their defaults.
TBounds SettingToRect(const QByteArray &text);
QByteArray RectToSetting(const TBounds &bounds);

// Reads the entries out of the settings text (the file's lines, each followed
// by CR LF). Without a schema entry, `schemaFallback` is the result.
TAppConf ParseSettings(const QByteArray &text, const QByteArray &schemaFallback);

// The file's content: the rectangle line, then the schema line when a schema
// is chosen, then the folder line "default.dir=…;" when a folder is known;
// every line ended by CR LF. In the folder line "%", ";", "=" and every byte
// outside printable ASCII are written as "%" and two hex digits, so that the
// line holds no line break and no text a reader of the other two entries
// could take for one of them (readers that know only those pass it over).
QByteArray FormatSettings(
    const TBounds &bounds, const QByteArray *schemaFile, const QByteArray &lastFolder = QByteArray());
