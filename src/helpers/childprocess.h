#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Runs `program` with `arguments` (handed over as a list, never through a
// shell), standard input closed, no window, and waits without a time limit
// until it has ended. Meanwhile the calling thread's events are processed
// except user input, so a window repaints but takes no clicks or keys.
// Standard output and standard error are split into lines separately (at CR,
// LF or CR LF; a stream ends at its first NUL; the bytes are not decoded) and
// replace the lists' content. Returns whether the program was started; its
// exit code and a crash do not count. A program that cannot be started leaves
// both lists untouched.
bool RunAndCapture(const QString &program, const QStringList &arguments, QList<QByteArray> &outputLines,
    QList<QByteArray> &errorLines);
