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

// A box that hands the user something to use by hand (a path, an address):
// warning icon, the caption, the text (selectable), a button `copyButton`
// that puts `copyText` on the clipboard and closes the box, and "OK". Tests
// see it through the error box handler, as caption and text.
void ShowCopyBox(const QString &caption, const QString &text, const QString &copyText, const QString &copyButton);
