#pragma once

#include <QString>
#include <QUrl>
#include <qwindowdefs.h>

#include <functional>

// The show command of every shell operation here: a normal window.
constexpr int swShowNormal = 1;

// Called when the desktop turned a request down: it has no program for it,
// or none could be started. It may come a few seconds after the call that
// made the request has returned.
using TShellFailure = std::function<void()>;

// Every shell operation ends here: `file` is opened with the desktop's
// program for it. A local path (an existing file, or text without a URL
// scheme) becomes a file URL, resolved against `directory` when relative;
// an address with a scheme (http:, https:, mailto:) is opened as it stands.
// Only the verb "open" (or none) is known; the desktop takes no parameters
// and no show command, so those are ignored. Returns a value above 32 when
// the desktop accepted the request, else an error number: 2 (not found or
// refused), 31 (verb not supported). Callers don't evaluate it; those that
// tell the user when nothing opens give `failed`.
int ShellExec(WId window, const QString &verb, const QString &file, const QString &parameters, const QString &directory,
    int showCommand, const TShellFailure &failed = {});

// Tests replace the desktop with their own handler, so they see exactly what
// would be opened; false stands for a desktop without a program for it. An
// empty handler restores the desktop; returns the previous one.
using TShellHandler = std::function<bool(const QUrl &url)>;
TShellHandler SetShellHandler(TShellHandler handler);

// Opens `fileName` on behalf of the application's window. File name,
// parameters and directory lose leading and trailing characters of code 32
// or below.
int ShellOpen(WId unused, const QString &fileName, const QString &parameters, const QString &directory,
    const TShellFailure &failed = {});

// Opens a document or an address given as text, trimmed like ShellOpen.
int ShellOpenDocument(WId window, const QString &document);

// The help button's rule: the help file is opened when a file is there;
// otherwise nothing happens (the button's picture already says it is missing).
// When the desktop has no program to show it, a box says so and gives the
// file's path to copy.
void OpenHelpFile(const QString &helpFilePath);

class TMail
{
public:
    // Opens the desktop's mail program with a new message. Nothing is
    // trimmed: subject and body arrive exactly as given. When the desktop
    // has no mail program, a box says so and gives the address to copy.
    static void Compose(const QString &recipient, const QString &subject, const QString &body);

    // The "mailto:" address Compose opens: recipient?subject=…&body=…, with
    // subject and body percent-encoded as UTF-8.
    static QUrl ComposeUrl(const QString &recipient, const QString &subject, const QString &body);
};
