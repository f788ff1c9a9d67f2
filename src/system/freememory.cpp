/*
 * Estimates how many bytes the program may still claim, as the smallest of the limits the platform
 * tells. On Linux these are the machine's available memory, both generations of control groups and
 * the address space limit. A source that cannot be read is left out, and -1 means that none gave a
 * number.
 */
#include "freememory.h"

#include <QByteArray>
#include <QFile>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// The first number in a small system file, or -1.
qint64 NumberInFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    // Text that is not a number, as well as a missing file, ends as -1, which callers take as
    // unknown.
    const qint64 value = file.read(64).trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

// The smaller of two amounts, where a negative one means unknown and gives way: Lower(-1, 500) is
// 500, Lower(300, 500) is 300, and two unknowns stay unknown.
qint64 Lower(qint64 a, qint64 b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return qMin(a, b);
}

} // namespace

qint64 AvailableMemory()
{
    qint64 available = -1;
#if defined(Q_OS_WIN)
    MEMORYSTATUSEX status {};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status))
        available = qint64(qMin<DWORDLONG>(status.ullAvailPhys, status.ullAvailVirtual));
#elif defined(Q_OS_UNIX)
#if defined(Q_OS_LINUX)
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : meminfo.readAll().split('\n')) {
            if (line.startsWith("MemAvailable:")) {
                bool ok = false;
                // 13 is the length of "MemAvailable:". From "MemAvailable:   2048 kB" this leaves
                // "2048", which becomes 2097152 bytes.
                const qint64 kib = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
                if (ok)
                    available = kib * 1024;
            }
        }
    }
    // A control group may allow the program less than the machine has.
    const qint64 groupMax = NumberInFile("/sys/fs/cgroup/memory.max"); // "max" reads as no number
    const qint64 groupUsed = NumberInFile("/sys/fs/cgroup/memory.current");
    // Usage can exceed the limit: 100 allowed and 120 used must give 0, because -20 would pass for
    // unknown in Lower and the limit would be lost.
    if (groupMax >= 0 && groupUsed >= 0)
        available = Lower(available, qMax<qint64>(0, groupMax - groupUsed));
    const qint64 oldMax = NumberInFile("/sys/fs/cgroup/memory/memory.limit_in_bytes");
    const qint64 oldUsed = NumberInFile("/sys/fs/cgroup/memory/memory.usage_in_bytes");
    // The older interface shows a group without a limit as a huge number instead of a word, so
    // values from 2^60 up are taken as no limit.
    if (oldMax >= 0 && oldUsed >= 0 && oldMax < (qint64(1) << 60))
        available = Lower(available, qMax<qint64>(0, oldMax - oldUsed));
#endif
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // What the address space allows beyond what the program already holds.
        const qint64 pages = NumberInFile("/proc/self/statm");
        const qint64 used = pages > 0 ? pages * qint64(sysconf(_SC_PAGESIZE)) : 0;
        available = Lower(available, qMax<qint64>(0, qint64(limit.rlim_cur) - used));
    }
#endif
    return available;
}
