#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

// A pick-only list whose entries keep their text, line breaks included, and
// are drawn on one line, line breaks as blanks: a list of one line height
// would cut a second line off.
class TOneLineComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TOneLineComboBox(QWidget *parent = nullptr);

    // The drop-down opens no wider than the window it belongs to: a long
    // entry is cut with "…" instead of reaching past the window's edges.
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Draws an item's text on one line; used by the list's pop-up.
class TOneLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override;
};
