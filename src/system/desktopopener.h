#pragma once

#include <QString>

#include <functional>

// Hands `target` (a local path or an address such as "mailto:…") to the
// desktop's opener, xdg-open as PATH finds it, and returns at once: false
// when there is none or it could not be started. The opener runs in a
// session of its own with standard input from /dev/null and none of this
// program's other handles, and goes on when this program ends.
//
// It is watched for `watchMs` milliseconds: when it ends within that time,
// `ended` is called from the calling thread's event loop with whether it
// succeeded (exit status 0). An opener with no program for the target ends
// at once with another status; one still running then is taken as having
// found one (it may wait for that program to end) and is not reported.
bool StartDesktopOpener(const QString &target, std::function<void(bool succeeded)> ended, int watchMs = 10000);
