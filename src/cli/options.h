#pragma once

#include <QString>
#include <QStringList>

enum class TOutputFormat { Text, Gnu, Json, Junit };

struct TCliOptions
{
    bool Help = false;
    bool Version = false;
    bool ListSchemas = false;
    bool Recursive = false;
    QString Schema; // empty: the preselected one
    int Jobs = 0; // 0: one per processor core
    TOutputFormat Format = TOutputFormat::Text;
    QStringList Paths;
};

// Reads the arguments after the program's name. False with a German
// `error` for an unknown option, a missing or wrong value, or no file named
// where files are needed.
bool ParseCliOptions(const QStringList &arguments, TCliOptions &options, QString &error);

// The help text for -h/--hilfe, and in short after a usage error.
QString UsageText();
QString HelpText();
