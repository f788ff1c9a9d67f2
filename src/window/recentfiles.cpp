#include "recentfiles.h"

#include "filenames.h"
#include "folderlisting.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace {

// A menu entry's text shows "&" as is and takes no key from the name.
QString MenuText(const QString &text)
{
    QString shown = ShownFileName(text);
    shown.replace(u'&', QStringLiteral("&&"));
    // A name with a line break would make the entry two lines high.
    for (QChar &c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar(0xFFFD);
    }
    return shown;
}

} // namespace

TRecentFilesMenu::TRecentFilesMenu(TFiles files, QWidget *parent)
    : QMenu(QStringLiteral("Zuletzt geöffnet"), parent)
    , FFiles(std::move(files))
{
    setToolTipsVisible(true);
    connect(this, &QMenu::aboutToShow, this, &TRecentFilesMenu::Rebuild);
}

void TRecentFilesMenu::Rebuild()
{
    clear();
    const QList<QByteArray> files = FFiles();
    if (files.isEmpty()) {
        addAction(QStringLiteral("Noch keine Datei geöffnet"))->setEnabled(false);
        return;
    }
    int number = 0;
    for (const QByteArray &bytes : files) {
        const QString path = FileNameFromBytes(bytes);
        const QFileInfo info(path);
        const bool present = LookAtPath(path).Kind == TPathKind::File;
        ++number;
        // The first nine get their digit as the key; the tenth gets 0.
        const QString key
            = number < 10 ? QStringLiteral("&%1  ").arg(number) : (number == 10 ? QStringLiteral("1&0  ") : QString());
        QString text = key + MenuText(info.fileName()) + QStringLiteral("  \u2014  ")
            + MenuText(QDir::toNativeSeparators(info.path()));
        if (!present)
            text += QStringLiteral("  (nicht mehr vorhanden)");
        QAction *action = addAction(text);
        action->setToolTip(ShownFileName(QDir::toNativeSeparators(path)));
        action->setEnabled(present);
        connect(action, &QAction::triggered, this, [this, path] { emit FileChosen(path); });
    }
    addSeparator();
    connect(addAction(QStringLiteral("Liste leeren")), &QAction::triggered, this, &TRecentFilesMenu::ClearChosen);
}

// ---- The window's part: the menu under the load button, and its key

#include "formmain.h"
#include "settings.h"
#include "ui_formmain.h"

#include <QShortcut>
#include <QToolButton>

void TformMain::CreateRecentFilesMenu()
{
    auto *menu = new TRecentFilesMenu([this] { return FConf.RecentFiles; }, this);
    menu->setObjectName(QStringLiteral("menuRECENTFILES"));
    QToolButton *button = ui->speedButtonLOAD;
    button->setMenu(menu);
    // A click opens the file dialog as before; held down, or clicked with the
    // right button, the button shows the files opened last (the small arrow
    // in its corner says so).
    button->setPopupMode(QToolButton::DelayedPopup);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QToolButton::customContextMenuRequested, button, [button] {
        if (button->isEnabled())
            button->showMenu();
    });
    connect(menu, &TRecentFilesMenu::FileChosen, this, &TformMain::OpenRecentFile);
    connect(menu, &TRecentFilesMenu::ClearChosen, this, [this] { FConf.RecentFiles.clear(); });
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), this);
    connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled())
            button->showMenu();
    });
}

void TformMain::OpenRecentFile(const QString &path)
{
    if (LookAtPath(path).Kind != TPathKind::File) {
        // Gone between opening the menu and choosing the entry.
        Report(
            QStringLiteral("Die Datei gibt es nicht mehr: ") + ShownFileName(QDir::toNativeSeparators(path)), rkError);
        return;
    }
    if (LoadDocument(path))
        ui->speedButtonVALIDATE->setEnabled(FLines.Count() > 0);
}
