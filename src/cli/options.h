#pragma once

#include "watchoptions.h"

#include <QString>
#include <QStringList>

enum class TOutputFormat { Text, Gnu, Json, Jsonl, Junit, Sarif, Html };

// How the gnu format counts columns: in characters (Unicode code points, a
// tab counting one, as the validator does) or in bytes (as vim's %c does).
enum class TColumnKind { Characters, Bytes };

// Seconds a file's check may take when the command line says nothing.
constexpr int DefaultTimeLimitSeconds = 300;

struct TCliOptions
{
    bool Help = false;
    bool Version = false;
    bool ListSchemas = false;
    bool Recursive = false;
    QString Schema; // empty: the preselected one
    int Jobs = 0; // 0: one per processor core
    TOutputFormat Format = TOutputFormat::Text;
    TColumnKind Columns = TColumnKind::Characters;
    int TimeLimitSeconds = DefaultTimeLimitSeconds; // 0: none
    bool EmptyOk = false; // no file found is no failure
    QString FilesFrom; // a file of names to check, "-" for standard input
    bool NullSeparated = false; // the names in FilesFrom end with NUL bytes, not line breaks
    QStringList Paths; // "-" stands for standard input
    TWatchOptions Watch;
};

// Reads the arguments after the program's name ("--" ends the options).
// False with a German `error` for an unknown option, a missing or wrong
// value, or no file named where files are needed.
bool ParseCliOptions(const QStringList &arguments, TCliOptions &options, QString &error);

// The help text for -h/--hilfe, and in short after a usage error.
QString UsageText();
QString HelpText();
