#pragma once

#include <QString>

// A folder private to the running program inside the temporary directory,
// for the copies of lab files a check hands to the validator: created
// exclusively, readable by the user only, named after the program's process
// so that a later start can remove it when this program was killed before it
// could. Removed with everything in it when the object goes, on every way out
// of the check.
class TCheckFolder
{
public:
    explicit TCheckFolder(const QString &tempDirectory);
    ~TCheckFolder();
    TCheckFolder(const TCheckFolder &) = delete;
    TCheckFolder &operator=(const TCheckFolder &) = delete;

    bool Ok() const { return !FPath.isEmpty(); }
    // The folder with a trailing "/"; empty when it could not be created.
    const QString &Path() const { return FPath; }
    // The system's text for why it could not be created.
    const QString &Error() const { return FError; }

private:
    QString FPath;
    QString FError;
};

// The first part of every check folder's name; the process id and a random
// part follow.
QString CheckFolderPrefix();

// Removes the check folders of this user in `tempDirectory` whose program no
// longer runs; answers how many were removed.
int RemoveStaleCheckFolders(const QString &tempDirectory);
