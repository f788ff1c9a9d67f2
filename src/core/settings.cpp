#include "settings.h"

#include "integers.h"
#include "textlines.h"
#include "tokens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

// Files we write hold two short lines; of a larger one, the first 16 MiB are
// the settings text, which is all the entries of a file of ours need.

const QByteArray FolderKey = QByteArrayLiteral("default.dir=");
const QByteArray OtherSchemaKey = QByteArrayLiteral("other.xsd=");
const QByteArray RecentKey = QByteArrayLiteral("recent.file=");

// The value of a line that begins with `key` (in any letters) up to its ";", decoded.
bool KeyedValue(const QByteArray &line, const QByteArray &key, QByteArray &value)
{
    if (line.size() < key.size() || line.first(key.size()).toLower() != key)
        return false;
    const qsizetype end = line.indexOf(';');
    if (end < 0)
        return false;
    value = QByteArray::fromPercentEncoding(line.mid(key.size(), end - key.size()));
    return true;
}

// The value of the first line that begins with `key`, decoded.
QByteArray EncodedLineValue(const QByteArray &text, const QByteArray &key)
{
    for (const QByteArray &line : SplitLines(text)) {
        QByteArray value;
        if (KeyedValue(line, key, value))
            return value;
    }
    return QByteArray();
}

// Printable ASCII stays readable, but for the bytes that would end the value or start an entry.
QByteArray EncodedLine(const QByteArray &key, const QByteArray &value)
{
    QByteArray readable;
    for (char c = 0x20; c < 0x7F; ++c) {
        if (c != '%' && c != ';' && c != '=')
            readable += c;
    }
    return key + value.toPercentEncoding(readable) + ';';
}

TWritableCheck &WritableCheck()
{
    static TWritableCheck check;
    return check;
}

// A name that stands for a file, also when it is a link that leads nowhere.
bool NameExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

TBounds PlaceOnScreen(
    const TBounds &bounds, const QList<TScreenArea> &screens, const TFrameMargins &frame, const QSize &minimum)
{
    if (screens.isEmpty())
        return bounds;
    // 64 bits: any two 32-bit edges give a width or height without overflow.
    const qint64 left = qint64(bounds.Left) - frame.Left;
    const qint64 top = qint64(bounds.Top) - frame.Top;
    const qint64 width = qint64(bounds.Right) + frame.Right - left;
    const qint64 height = qint64(bounds.Bottom) + frame.Bottom - top;
    // The top edge, at least one pixel of it also for a window without width.
    const qint64 edgeEnd = left + std::max<qint64>(width, 1); // exclusive

    qsizetype home = -1;
    qint64 bestOverlap = 0;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect &area = screens.at(i).Geometry;
        if (top < area.top() || top > area.bottom())
            continue;
        const qint64 overlap
            = std::min<qint64>(edgeEnd, qint64(area.right()) + 1) - std::max<qint64>(left, area.left());
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            home = i;
        }
    }
    if (home < 0) {
        double nearest = 0;
        for (qsizetype i = 0; i < screens.size(); ++i) {
            const QRect &area = screens.at(i).Geometry;
            const double dx = double(std::max<qint64>({ area.left() - (edgeEnd - 1), 0, left - area.right() }));
            const double dy = double(std::max<qint64>({ area.top() - top, 0, top - area.bottom() }));
            const double distance = std::hypot(dx, dy);
            if (home < 0 || distance < nearest) {
                nearest = distance;
                home = i;
            }
        }
    }

    const TScreenArea &screen = screens.at(home);
    QRect area = screen.Available.isEmpty() ? screen.Geometry : screen.Available;
    if (screen.Scale != std::floor(screen.Scale))
        area.adjust(0, 0, -2, -2);
    const qint64 frameWidth = qint64(frame.Left) + frame.Right;
    const qint64 frameHeight = qint64(frame.Top) + frame.Bottom;
    const qint64 placedWidth
        = std::max<qint64>(std::min<qint64>(width, area.width()), frameWidth + std::max(minimum.width(), 0));
    const qint64 placedHeight
        = std::max<qint64>(std::min<qint64>(height, area.height()), frameHeight + std::max(minimum.height(), 0));
    // Onto the area, the top left corner first where the frame is larger than it.
    const qint64 placedLeft
        = std::max<qint64>(std::min<qint64>(left, qint64(area.left()) + area.width() - placedWidth), area.left());
    const qint64 placedTop
        = std::max<qint64>(std::min<qint64>(top, qint64(area.top()) + area.height() - placedHeight), area.top());
    return { qint32(placedLeft + frame.Left), qint32(placedTop + frame.Top),
        qint32(placedLeft + placedWidth - frame.Right), qint32(placedTop + placedHeight - frame.Bottom) };
}

QString SettingsFilePath(const QString &dir)
{
    return dir + QStringLiteral("ZIDEZEROrezavere.CONF");
}

TSettingsPaths ChooseSettingsPaths(
    const QString &appDir, bool appDirWritable, const QString &userDir, bool userFileExists)
{
    const QString beside = SettingsFilePath(appDir);
    if (appDirWritable || userDir.isEmpty())
        return { beside, beside };
    const QString own = SettingsFilePath(userDir);
    return { userFileExists ? own : beside, own };
}

QString UserSettingsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/');
}

TSettingsPaths SettingsPaths(const QString &appDir, const QString &userDir)
{
    const bool writable = DirectoryWritable(appDir);
    const bool userFileExists = !userDir.isEmpty() && NameExists(SettingsFilePath(userDir));
    return ChooseSettingsPaths(appDir, writable, userDir, userFileExists);
}

TWritableCheck SetWritableCheck(TWritableCheck check)
{
    TWritableCheck previous = std::move(WritableCheck());
    WritableCheck() = std::move(check);
    return previous;
}

bool DirectoryWritable(const QString &dir)
{
    if (WritableCheck())
        return WritableCheck()(dir);
    // Making a file in a folder needs both write and search permission on it;
    // the check asks the system, so a read-only mount counts as not writable.
    const QFileInfo info(dir);
    return info.isDir() && info.isWritable() && info.isExecutable();
}

TBounds SettingToRect(const QByteArray &text)
{
    TBounds bounds;
    bounds.Top = TextToIntDef(GetToken(text, ':', 1), 50);
    bounds.Left = TextToIntDef(GetToken(text, ':', 2), 50);
    bounds.Bottom = TextToIntDef(GetToken(text, ':', 3), 400);
    bounds.Right = TextToIntDef(GetToken(text, ':', 4), 600);
    return bounds;
}

QByteArray RectToSetting(const TBounds &bounds)
{
    return QByteArray::number(bounds.Top) + ':' + QByteArray::number(bounds.Left) + ':'
        + QByteArray::number(bounds.Bottom) + ':' + QByteArray::number(bounds.Right);
}

TAppConf ParseSettings(const QByteArray &text, const QByteArray &schemaFallback)
{
    TAppConf conf;
    const QByteArray rect = RegExFirstMatch(text, "(?i)default.rect=.+?;");
    if (!rect.isEmpty())
        conf.Bounds = SettingToRect(ReplaceAll(ReplaceAll(rect, "default.rect=", ""), ";", ""));
    else
        conf.Bounds = SettingToRect("50:50:600:800");

    const QByteArray schema = RegExFirstMatch(text, "(?i)default.xsd=.+?;");
    if (!schema.isEmpty())
        conf.SchemaFile = ReplaceAll(ReplaceAll(schema, "default.xsd=", ""), ";", "");
    else
        conf.SchemaFile = schemaFallback;

    // The folder, the other schema file and the recent files have lines of
    // their own, which must begin with their keys.
    conf.LastFolder = EncodedLineValue(text, FolderKey);
    conf.OtherSchemaFile = EncodedLineValue(text, OtherSchemaKey);
    if (schema.isEmpty() && !conf.OtherSchemaFile.isEmpty())
        conf.SchemaFile = conf.OtherSchemaFile;
    for (const QByteArray &line : SplitLines(text)) {
        QByteArray value;
        if (KeyedValue(line, RecentKey, value) && !value.isEmpty() && !conf.RecentFiles.contains(value)
            && conf.RecentFiles.size() < RecentFileCount)
            conf.RecentFiles.append(value);
    }
    return conf;
}

QByteArray FormatSettings(const TBounds &bounds, const QByteArray *schemaFile, const QByteArray &lastFolder,
    const QByteArray &otherSchemaFile, const QList<QByteArray> &recentFiles)
{
    QList<QByteArray> lines { "default.rect=" + RectToSetting(bounds) + ';' };
    if (schemaFile)
        lines.append("default.xsd=" + *schemaFile + ';');
    if (!lastFolder.isEmpty())
        lines.append(EncodedLine(FolderKey, lastFolder));
    if (!otherSchemaFile.isEmpty())
        lines.append(EncodedLine(OtherSchemaKey, otherSchemaFile));
    for (const QByteArray &file : recentFiles.first(std::min(recentFiles.size(), RecentFileCount)))
        lines.append(EncodedLine(RecentKey, file));
    return JoinLinesCrLf(lines);
}

QList<QByteArray> RememberRecentFile(QList<QByteArray> list, const QByteArray &path)
{
    list.removeAll(path);
    list.prepend(path);
    if (list.size() > RecentFileCount)
        list.resize(RecentFileCount);
    return list;
}
