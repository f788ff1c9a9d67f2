#pragma once

#include <QString>

// Qt's own dialogs and the view's menu speak German, whatever the desktop's
// language: the program's interface is German throughout. The catalogues come
// from Qt's translations folder (Debian: qt6-translations-l10n and
// libqscintilla2-qt6-l10n). Returns false when Qt's German translation is not
// there; the program then runs with Qt's English texts.
bool LoadGermanTranslations();

// The same from another folder.
bool LoadGermanTranslations(const QString &folder);
