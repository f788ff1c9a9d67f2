#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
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
    // A schema file from anywhere on disk that the user chose for the check,
    // its whole path in the file name's bytes; offered again after a start.
    QByteArray OtherSchemaFile;
    // The lab files opened last, newest first, in the file names' bytes.
    QList<QByteArray> RecentFiles;
};

// How many recently opened files the window remembers.
constexpr qsizetype RecentFileCount = 10;

// The list after `path` was opened: the path first, no path twice, at most
// RecentFileCount entries.
QList<QByteArray> RememberRecentFile(QList<QByteArray> list, const QByteArray &path);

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

// One screen of the desktop: its whole area and the part windows may use, in
// the window's pixels, and how many of the screen's own pixels make one of
// those (the scale factor).
struct TScreenArea
{
    QRect Geometry;
    QRect Available;
    double Scale = 1;
};

// The desktop's frame around the window's client area (title bar and borders),
// in the same pixels as the screens.
struct TFrameMargins
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// Where the window opens: `bounds` is its client area as saved (or as designed),
// the answer the client area to give it. The screen it opens on is the one that
// holds most of the top edge of its frame, or the nearest one where no screen
// holds any of it. There the whole frame, title bar and borders included, lies
// on the screen's available area: a frame too large is cut to that area, one
// partly off it is moved onto it, one that lies on it stays where it was. The
// client area is never smaller than `minimum`; where even that does not fit,
// the frame starts at the area's top left corner, so that its title bar can be
// taken. At a scale factor with a fraction the screen's pixels are rounded
// (the screen's size, the frame's, the window's): the frame keeps two pixels
// off the area's right and bottom edge, so that rounding never cuts it there.
// Without screens the bounds stay as they are.
TBounds PlaceOnScreen(const TBounds &bounds, const QList<TScreenArea> &screens, const TFrameMargins &frame = {},
    const QSize &minimum = QSize(0, 0));

// "top:left:bottom:right" into a rectangle; unreadable fields take their defaults.
TBounds SettingToRect(const QByteArray &text);
QByteArray RectToSetting(const TBounds &bounds);

// Reads the entries out of the settings text (the file's lines, each followed
// by CR LF). Without a schema entry, the other schema file is the schema
// chosen where there is one, else `schemaFallback`.
TAppConf ParseSettings(const QByteArray &text, const QByteArray &schemaFallback);

// The file's content: the rectangle line, then the schema line when a
// catalogue's schema is chosen, then the folder line "default.dir=…;" when a
// folder is known, then "other.xsd=…;" when a schema file from elsewhere is
// offered (chosen when no schema line stands before it), then a line
// "recent.file=…;" for each recently opened file, newest first; every line
// ended by CR LF. In the last three kinds of line "%", ";", "=" and every byte
// outside printable ASCII are written as "%" and two hex digits, so that a
// line holds no line break and no text a reader of the other entries could
// take for one of them (readers that know only those pass it over).
QByteArray FormatSettings(const TBounds &bounds, const QByteArray *schemaFile,
    const QByteArray &lastFolder = QByteArray(), const QByteArray &otherSchemaFile = QByteArray(),
    const QList<QByteArray> &recentFiles = {});
