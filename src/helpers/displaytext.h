#pragma once

#include <QString>

// How texts are drawn in controls of one line height (the schema list, the
// result list): the text itself stays as it is; these give what is drawn.

// Every line break (CR LF, CR, LF, or the Unicode line and paragraph
// separators, which Qt draws as breaks) drawn as one blank.
QString OneLine(const QString &text);
