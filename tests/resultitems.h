#pragma once

// What the main window's result list shows, read through its view.

#include <QAbstractItemModel>
#include <QListView>
#include <QStringList>
#include <QWidget>

inline QStringList Items(QWidget &window)
{
    QStringList items;
    const QAbstractItemModel *model = window.findChild<QListView *>(QStringLiteral("listBoxVALRESULT"))->model();
    for (int i = 0; i < model->rowCount(); ++i)
        items.append(model->index(i, 0).data().toString());
    return items;
}
