/*
 * Colours the whole text starting from XmlTextState; lastLineState gets the last state the
 * callback reported, or 0 without any.
 */
#include "xmlstyler.h"

#include "xmlcolouring.h"

QByteArray TXmlStyler::Styles(QByteArrayView text, int *lastLineState)
{
    QByteArray styles(text.size(), Qt::Uninitialized);
    TXmlColourState state = XmlTextState;
    int last = 0;
    ColourXml(text, 0, text.size(), state, styles.data(), [&last](qsizetype, TXmlColourState after) { last = after; });
    if (lastLineState)
        *lastLineState = last;
    return styles;
}
