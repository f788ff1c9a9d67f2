#pragma once

#include <QByteArray>
#include <QList>
#include <QMenu>
#include <QString>

#include <functional>

// The menu of the lab files opened last, under the load button. It is made
// anew each time it opens, so that a file that is gone by then shows as gone
// instead of failing when chosen.
class TRecentFilesMenu : public QMenu
{
    Q_OBJECT

public:
    // `files` gives the list as the settings keep it (newest first, in the
    // names' bytes).
    using TFiles = std::function<QList<QByteArray>()>;
    TRecentFilesMenu(TFiles files, QWidget *parent = nullptr);

    // The menu's entries for the list as it is now; the menu calls it before
    // it opens.
    void Rebuild();

signals:
    void FileChosen(const QString &path);
    void ClearChosen();

private:
    TFiles FFiles;
};
