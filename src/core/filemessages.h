#pragma once

#include <QString>

// The German messages for file errors, with the path in native form and the
// system's error text in German (see SystemErrorText).
QString CannotOpenFileMessage(const QString &path, const QString &systemError);
QString CannotCreateFileMessage(const QString &path, const QString &systemError);

// The system's error in German for the errors a user meets with files: a
// missing file or folder, access denied, a folder where a file was expected,
// a read-only file system, a full disk, a name too long, too many links.
// Any other error: its system text after a German lead-in.
QString SystemErrorText(int errorCode);

// The same for an error text as Qt's file classes report it
// (QFileDevice::errorString()). A text this function gave stays as it is.
QString SystemErrorText(const QString &systemText);

// The text for a path that is not a regular file.
QString NotARegularFileText();
