#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

// Whether a process still runs: a zombie has ended, only its entry is left.
inline bool ProcessRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

// How many copies of lab files process `pid` holds in memory.
inline int MemoryCopies(qint64 pid)
{
    int count = 0;
    const QString folder = QStringLiteral("/proc/%1/fd/").arg(pid);
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[256] = {};
        const ssize_t length = ::readlink(QFile::encodeName(folder + name).constData(), target, sizeof target - 1);
        if (length > 0 && QByteArray(target, int(length)).startsWith("/memfd:dududozid-copy"))
            ++count;
    }
    return count;
}
