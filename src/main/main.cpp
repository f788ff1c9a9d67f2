#include "checkfolder.h"
#include "formmain.h"
#include "tempnames.h"
#include "terminationsignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Copies of lab files left behind by a run of this program that was killed.
    RemoveStaleCheckFolders(TempDirectory());
    TformMain::SetApplicationTitle(QStringLiteral("Tarvik"));
    TformMain window;
    // Logout, shutdown or Ctrl+C end the program as its exit button does.
    const TTerminationSignals termination([&window](int) { window.Terminate(); });
    window.show();
    return app.exec();
}
