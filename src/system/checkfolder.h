#pragma once

#include <QString>

// A folder private to the running program inside the user's parent folder
// of the temporary directory (CheckFolderParent), for the copies of lab files a check hands to the validator: created
// exclusively, readable by the user only, and holding a lock file that stays
// locked while the folder is in use, so that a later start can tell a folder
// left by a killed program from one in use by a program it cannot see (a
// container sharing the directory). Removed with everything in it when the
// object goes, on every way out of the check.
class TCheckFolder
{
public:
    explicit TCheckFolder(const QString &tempDirectory);
    ~TCheckFolder();
    TCheckFolder(const TCheckFolder &) = delete;
    TCheckFolder &operator=(const TCheckFolder &) = delete;

    bool Ok() const { return !FPath.isEmpty(); }
    // Whether it lies in the user's parent folder; false where another user,
    // a link or a file held that name and it went into the temporary directory.
    bool InParent() const { return !FParent.isEmpty(); }
    // The folder with a trailing "/"; empty when it could not be created.
    const QString &Path() const { return FPath; }
    // The system's text for why it could not be created.
    const QString &Error() const { return FError; }

private:
    QString FPath;
    QString FError;
    QString FParent; // the parent it lies in, removed with it when empty
    int FLock = -1; // the open, locked lock file
};

// The folder in `tempDirectory` that holds the check folders of this user,
// "dududozid-UID/": created with mode 0700 when a check folder is made, used
// only when it is a folder (no link) of the user's own, and removed when its
// last check folder goes. Empty for an empty `tempDirectory`.
QString CheckFolderParent(const QString &tempDirectory);

// The first part of every check folder's name; the process id and a random
// part follow.
QString CheckFolderPrefix();

// The lock file inside every check folder.
QString CheckFolderLockName();

// Removes the check folders of this user (in CheckFolderParent(`tempDirectory`),
// the only folder it lists) that no running
// program holds (its lock file can be locked; a folder of an older kind
// without one: its process no longer runs), and those whose maker was killed
// before it gave them their name ("dududozid-neu-PID-XXXXXX": its lock can be
// locked, or without one its maker no longer runs and it has been so for
// longer than making a folder takes); answers how many were removed.
int RemoveStaleCheckFolders(const QString &tempDirectory);

// Removes the stale check folders that lie directly in `tempDirectory`: those
// of program versions from before the parent folder, and those made where
// the parent's name was taken. This lists the whole temporary directory: the
// window does it at start, the checker only when its own folder lies there.
int RemoveStaleCheckFoldersBeside(const QString &tempDirectory);
