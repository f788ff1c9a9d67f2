#pragma once

// Catches the program's error boxes for the length of a test, so that no
// modal box is left waiting; the texts shown are kept in order.

#include "messagebox.h"

#include <QStringList>

struct TBoxes
{
    QStringList Texts;
    QStringList Captions;
    TErrorBoxHandler Previous;

    TBoxes()
    {
        Previous = SetErrorBoxHandler([this](const QString &caption, const QString &text) {
            Captions.append(caption);
            Texts.append(text);
        });
    }
    ~TBoxes() { SetErrorBoxHandler(Previous); }
    TBoxes(const TBoxes &) = delete;
    TBoxes &operator=(const TBoxes &) = delete;
};
