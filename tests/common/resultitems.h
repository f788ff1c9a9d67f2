#pragma once

// What the main window's result list shows, read through its view.

#include <QAbstractItemModel>
#include <QListView>
#include <QStringList>
#include <QWidget>

// The lines as the list draws them, each on one line.
inline QStringList Items(QWidget &window)
{
    QStringList items;
    const QAbstractItemModel *model = window.findChild<QListView *>(QStringLiteral("listBoxVALRESULT"))->model();
    for (int i = 0; i < model->rowCount(); ++i)
        items.append(model->index(i, 0).data().toString());
    return items;
}

// The whole lines as reported, line breaks included: what copying gives.
template <typename TWindow> QStringList Lines(const TWindow &window)
{
    QStringList lines;
    for (int i = 0; i < window.ResultList().Count(); ++i)
        lines.append(window.ResultList().Line(i));
    return lines;
}
