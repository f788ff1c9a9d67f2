#pragma once

#include "filemessages.h"

#include <QString>

#include <functional>

class QWidget;

// The program's modal error box: error icon, the caption, the text with its
// line breaks, one button "OK". Tests replace the box with their own handler,
// so no modal loop is ever left hanging.
using TErrorBoxHandler = std::function<void(const QString &caption, const QString &text)>;

void ShowErrorBox(const QString &caption, const QString &text);

// Installs `handler` (an empty handler restores the real box) and returns the previous one.
TErrorBoxHandler SetErrorBoxHandler(TErrorBoxHandler handler);

// A file error (see filemessages.h for its texts) in the error box "Fehler".
void ShowFileError(const QString &message);
