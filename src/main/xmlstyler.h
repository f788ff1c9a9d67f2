#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The view's XML colouring applied to a piece of text on its own: the view
// takes from it the colours of the part of a long line it holds, coloured
// from a place where the colouring may start afresh.
class TXmlStyler
{
public:
    // The style of every byte of `text`, coloured from its beginning.
    // `lastLineState` receives the state the colouring keeps for the line
    // that ends with the text's last line break.
    QByteArray Styles(QByteArrayView text, int *lastLineState = nullptr);
};
