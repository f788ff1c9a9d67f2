#pragma once

#include "watchrules.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

// The system's events about files in watched folders (inotify). Only what
// tells that a file is written to its end is asked for: closed after writing,
// moved in; and what tells it went.
class TFolderEvents : public QObject
{
    Q_OBJECT

public:
    enum class TKind {
        Written, // closed after writing
        MovedIn,
        Gone, // deleted or moved away
        FolderAdded, // a subfolder made or moved in
        FolderGone, // a watched folder itself was deleted, moved or unmounted
        Overflow, // the system dropped events: look at the folders again
    };
    struct TEvent
    {
        TKind Kind = TKind::Written;
        QString Folder; // the watched folder
        QString Name; // the entry in it; empty for FolderGone and Overflow
    };
    enum class TAdded { Added, LimitReached, Failed };

    explicit TFolderEvents(QObject *parent = nullptr);
    ~TFolderEvents() override;

    // False where the system offers no events (or they are switched off with
    // DUDUDOZID_INOTIFY=aus, as a test does), with the German reason.
    bool Ok() const { return FHandle >= 0; }
    const QString &Error() const { return FError; }

    // Watches `folder` (telling of new subfolders where `subfolders` asks for
    // them); LimitReached when the system's limit of watches is reached,
    // Failed with the system's error number in `error` otherwise.
    TAdded Watch(const QString &folder, bool subfolders, int &error);
    // Stops watching `folder` and the folders below it.
    void Forget(const QString &folder);

    std::function<void(const QList<TEvent> &events)> OnEvents;

private:
    void Read();

    int FHandle = -1;
    QString FError;
    QSocketNotifier *FNotifier = nullptr;
    QHash<int, QString> FFolders;
};

// The type of the file system `path` lies on as the system names it ("ext4",
// "nfs", "cifs", "fuse", ...), or a number in hexadecimal where it is not
// known here; empty where the path cannot be looked at.
QString FileSystemType(const QString &path);

// The stamp of the regular file `path` (links followed); false when there is none.
bool WatchStampOf(const QString &path, TWatchStamp &stamp);

// Moves `path` into the folder `folder` (made where it is missing) under its
// name, or the first of SortedFileName's names not taken: never over an
// existing file, never by copying (a folder on another file system is
// refused). Answers the new path, or empty with the German reason in `error`.
QString MoveIntoFolder(const QString &path, const QString &folder, QString &error);
