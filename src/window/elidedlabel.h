#pragma once

#include <QLabel>

// A one-line label whose text never widens the window: a text longer than
// the label is shown cut in its middle ("…"), while text() stays whole.
class TElidedLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    // The text as it is drawn at the label's current width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect TextRect() const;
};
