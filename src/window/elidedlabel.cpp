/*
 * Draws a label's text cut in the middle to the width it has, while asking the layout for little
 * more than an ellipsis. TextRect works out the place for the text; ShownText cuts to that width
 * and paintEvent draws into the same rectangle, so measuring and drawing agree.
 */
#include "elidedlabel.h"

#include <QPainter>
#include <QStyle>

QString TElidedLabel::ShownText() const
{
    // A label narrower than its margins has a negative text width, which counts as 0.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(0, TextRect().width()));
}

QSize TElidedLabel::sizeHint() const
{
    return QSize(minimumSizeHint().width(), QLabel::sizeHint().height());
}

QSize TElidedLabel::minimumSizeHint() const
{
    // Only the frame and the ellipsis: the text itself asks for no width.
    const QSize full = QLabel::minimumSizeHint();
    const int frame = 2 * (frameWidth() + margin());
    return QSize(frame + fontMetrics().horizontalAdvance(QChar(0x2026)), full.height());
}

QRect TElidedLabel::TextRect() const
{
    // The place QLabel gives its text: inside frame and margin, moved by the indent.
    QRect rect = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int indent = this->indent();
    // A negative indent is QLabel's automatic one: half the width of an x, and only with a frame.
    if (indent < 0 && frameWidth() > 0)
        indent = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
        if (align & Qt::AlignLeft)
            rect.setLeft(rect.left() + indent);
        if (align & Qt::AlignRight)
            rect.setRight(rect.right() - indent);
    }
    return rect;
}

void TElidedLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    drawFrame(&painter);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    style()->drawItemText(
        &painter, TextRect(), int(align | Qt::TextSingleLine), palette(), isEnabled(), ShownText(), foregroundRole());
}
