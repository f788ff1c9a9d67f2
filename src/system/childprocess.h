#pragma once

#include "childstatus.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

// Set from anywhere (another thread, a signal handler) to stop a running
// child: it is polled while the child runs.
class TCancelFlag
{
public:
    void Cancel() { FCancelled.store(true); }
    bool Cancelled() const { return FCancelled.load(); }
    void Reset() { FCancelled.store(false); }

private:
    std::atomic<bool> FCancelled { false };
};

// How much of a child's output is kept: a validator gone wild must not take
// all memory. Beyond either bound the child is ended.
struct TCaptureLimits
{
    qsizetype MaxErrorLines = 1'000'000;
    qsizetype MaxBytes = qsizetype(256) * 1024 * 1024; // both streams together
};

struct TRunOptions
{
    const TCancelFlag *Cancel = nullptr;
    TCaptureLimits Limits;
    // False: user input waits until the child has ended (the window repaints
    // but takes no clicks or keys). True: input is delivered meanwhile, and the
    // caller decides what of it to take.
    bool TakeUserInput = false;
    // Handles of this program that the child gets as they are (a copy in
    // memory it reads by a name of THandleNames); every other handle stays closed to it.
    QList<int> Inherited;
    // The child runs in a network of its own with nothing in it where the
    // system allows one (a network namespace on Linux, in a user namespace
    // of its own where this program is not privileged): whatever it would
    // load from an address fails there instead of reaching out.
    bool Offline = true;
    // XML catalogs for the child (libxml2's XML_CATALOG_FILES); empty: its default.
    QString CatalogFiles;
    // Milliseconds the child may run before it is ended (TChildStatus::TimedOut); 0: no limit.
    qint64 TimeLimitMs = 0;
    // The child's C streams write in blocks of 64 KiB instead of piece by
    // piece, where the system has the library of coreutils' stdbuf (the
    // validator writes each message in three calls, and a hundred thousand
    // messages cost it more than its check). What the child writes just
    // before it is killed or crashes may then be lost; such a run has no
    // verdict anyway.
    bool BlockBuffered = false;
};

// Runs `program` with `arguments` (handed over as a list, never through a
// shell), standard input closed, no window, in a process group of its own
// that is ended with the program. It waits until the child has ended, the
// calling thread's events running meanwhile. Standard output and standard
// error are split into lines separately (at CR, LF or CR LF; a NUL byte is
// kept as a blank; the bytes are not decoded) and replace the lists' content.
// Returns whether the program was started. A program that cannot be started
// leaves both lists untouched. `status`, when given, tells how it ended.
bool RunAndCapture(const QString &program, const QStringList &arguments, QList<QByteArray> &outputLines,
    QList<QByteArray> &errorLines, TChildStatus *status = nullptr, const TRunOptions &options = {});
