// The window on a given installation, with a check of the given file started
// at once and the program's own handling of termination signals: a program
// for tests that end it from outside while the validator runs.
#include "formmain.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    TformMain window(QString::fromLocal8Bit(argv[1]));
    const TTerminationSignals termination([&window](int) { window.Terminate(); });
    window.show();
    if (!window.LoadDocument(QString::fromLocal8Bit(argv[2])))
        return 3;
    QTimer::singleShot(0, &window, [&window] { window.ValidateDocument(); });
    return app.exec();
}
