#include "checkfolder.h"
#include "filenames.h"
#include "formmain.h"
#include "tempnames.h"
#include "terminationsignals.h"
#include "translations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The window holds a lab file, and its checks' children read one.
    WriteNoMemoryImages();
    QApplication app(argc, argv);
    // Fixed names: the user's settings folder and the desktop entry do not follow the launcher's name.
    QCoreApplication::setApplicationName(QStringLiteral("dududozid"));
    QGuiApplication::setDesktopFileName(QStringLiteral("de.kelb_labor.dududozid"));
    // Copies of lab files left behind by a run of this program that was killed.
    RemoveStaleCheckFolders(TempDirectory());
    RemoveStaleCheckFoldersBeside(TempDirectory());
    LoadGermanTranslations();
    TformMain::SetApplicationTitle(QStringLiteral("Tarvik"));
    TformMain window;
    // Logout, shutdown or Ctrl+C end the program as its exit button does.
    const TTerminationSignals termination([&window](int) { window.Terminate(); });
    window.show();
    // A file named on the command line is handled like a dropped one, once the window is up.
    QStringList files;
#ifdef Q_OS_UNIX
    // As the system gave them: a name that is no UTF-8 keeps its bytes.
    for (int i = 1; i < argc; ++i)
        files.append(FileNameFromBytes(QByteArrayView(argv[i])));
#else
    files = app.arguments().mid(1);
#endif
    QMetaObject::invokeMethod(
        &window, [&window, files] { window.HandleCommandLine(files); }, Qt::QueuedConnection);
    return app.exec();
}
