#pragma once

// What a Linux desktop's title bar shows for a window. Qt's platform
// plug-ins for it append the application's display name, once set, to every
// title that does not already end in it, joined by " — ".

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QWidget>

inline bool DisplayNameSet()
{
    // Unset, the display name follows the application's name.
    const QString name = QCoreApplication::applicationName();
    const QString probe = QStringLiteral("probe-%1").arg(quintptr(&name));
    QCoreApplication::setApplicationName(probe);
    const bool set = QGuiApplication::applicationDisplayName() != probe;
    QCoreApplication::setApplicationName(name);
    return set;
}

inline QString ShownTitle(const QWidget *window)
{
    QString title = window->windowTitle();
    const QString displayName = QGuiApplication::applicationDisplayName();
    if (DisplayNameSet() && !title.endsWith(displayName)) {
        if (!title.isEmpty())
            title += QStringLiteral(" \u2014 ");
        title += displayName;
    }
    return title;
}
