/*
 * Builds the sans and the fixed-width font from family lists tried in order, sized in pixels so
 * that the height does not depend on the screen's resolution.
 */
#include "uifonts.h"

#include <QStringList>

QFont SansFont(int pixelHeight)
{
    QFont font;
    font.setFamilies({ QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans") });
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    return font;
}

QFont MonoFont(int pixelHeight)
{
    QFont font;
    font.setFamilies(
        { QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono") });
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(pixelHeight);
    return font;
}
