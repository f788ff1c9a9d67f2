#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;

// The dialog that picks the lab file to load: no owner, the caller deletes
// it. Its two filters show files as on the platform the program comes from:
// "*.XML" in any letter case, "*" every file, with or without a dot. It
// opens in `folder` when that is an existing folder, else where Qt opens it
// (the working folder).
QFileDialog *CreateOpenDocumentDialog(const QString &folder = QString());

// The file chosen in an accepted dialog, or the empty text.
QString OpenDialogFileName(const QFileDialog *dialog);

// Whether a file named `fileName` passes one of the filter's `patterns`:
// letter case does not count and "*.*" takes every name.
bool OpenDialogNameMatches(const QString &fileName, const QStringList &patterns);
