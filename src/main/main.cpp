/*
 * Loads the translations and sets the title before building the window, then runs the event loop.
 */
#include "formmain.h"
#include "translations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    LoadGermanTranslations();
    TformMain::SetApplicationTitle(QStringLiteral("Tarvik"));
    TformMain window;
    window.show();
    return app.exec();
}
