#pragma once

#include <QFile>
#include <QString>

// Opens `path` for reading when it names a regular file or a link to one.
// A named pipe, a device or a socket is never opened in a way that could
// block or read without end: it is refused with a German text in `error`,
// as is a file that cannot be opened (then with the system's text).
bool OpenRegularFile(QFile &file, const QString &path, QString *error);

// The text for a path that is not a regular file.
QString NotARegularFileText();

// Reads the whole of a regular file (or a link to one) into `bytes`. On
// failure `message` holds the German message that names the file.
bool ReadRegularFile(const QString &path, QByteArray &bytes, QString *message);
