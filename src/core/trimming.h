#pragma once

#include <QString>

// `text` without leading and trailing characters of code 32 or below (blanks
// and control characters).
QString TrimmedControl(const QString &text);
