#pragma once

#include <QString>
#include <QStringList>

// The options of watching folders (--beobachten and those that go with it).
struct TWatchOptions
{
    bool Enabled = false; // --beobachten: the paths are folders to watch
    bool NewOnly = false; // files there at the start are left alone
    qint64 QuietMs = 2000; // how long a file must stay unchanged before it is checked
    qint64 PollMs = 5000; // how often a polled folder is looked at
    bool PollAlways = false; // polled even where the system's events would do
    QString StateFile; // the files already checked, kept between runs
    bool Sort = false; // checked files go into ok/ or fehler/ beside them
    bool ExitWhenFolderMissing = false; // a missing folder ends the program instead of being waited for
    bool Notify = false; // a desktop notification for each lot of files checked together
};

// Whether `name` is an option of watching that takes a value.
bool WatchOptionTakesValue(const QString &name);

// Reads the option `name` (with `value` where it takes one) into `options`:
// 1 when read, 0 when it is no option of watching, -1 for a bad value (a
// German `error` then says why).
int ReadWatchOption(const QString &name, const QString &value, TWatchOptions &options, QString &error);

// The lines of the help page about watching.
QString WatchHelpText();
