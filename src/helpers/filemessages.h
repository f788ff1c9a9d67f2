#pragma once

#include <QString>

// The German messages for file errors, with the path in native form and the
// system's error text.
QString CannotOpenFileMessage(const QString &path, const QString &systemError);
QString CannotCreateFileMessage(const QString &path, const QString &systemError);
