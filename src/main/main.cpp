#include "formmain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TformMain::SetApplicationTitle(QStringLiteral("Tarvik"));
    TformMain window;
    window.show();
    return app.exec();
}
