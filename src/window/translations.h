#pragma once

// Qt's own dialogs and the view's menu speak German, whatever the desktop's
// language: the program's interface is German throughout. Returns false when
// Qt's German translation is not installed; the program then runs with
// Qt's English texts.
bool LoadGermanTranslations();
