#include "onelinecombo.h"

#include "displaytext.h"

#include <QAbstractItemView>
#include <QStylePainter>

TOneLineComboBox::TOneLineComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setItemDelegate(new TOneLineDelegate(this));
}

void TOneLineComboBox::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    // As QComboBox draws itself, with the shown text on one line.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = OneLine(option.currentText);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TOneLineComboBox::showPopup()
{
    QComboBox::showPopup();
    QWidget *popup = view()->window();
    if (!popup || popup == window())
        return;
    const QRect frame(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    QRect shown = popup->geometry();
    if (shown.width() > frame.width())
        shown.setWidth(frame.width());
    if (shown.right() > frame.right())
        shown.moveRight(frame.right());
    if (shown.left() < frame.left())
        shown.moveLeft(frame.left());
    if (shown != popup->geometry()) {
        view()->setTextElideMode(Qt::ElideRight);
        popup->setGeometry(shown);
    }
}

QString TOneLineDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // Taken from the text itself: Qt's own form turns each LF into a line
    // separator, which it draws as a break.
    if (value.typeId() == QMetaType::QString)
        return OneLine(value.toString());
    return OneLine(QStyledItemDelegate::displayText(value, locale));
}
