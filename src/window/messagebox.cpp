#include "messagebox.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

TErrorBoxHandler &Handler()
{
    static TErrorBoxHandler handler;
    return handler;
}

// The frame the desktop puts around a window: this one's, once it has it,
// otherwise that of another of the program's windows.
QMargins FrameMargins(const QWidget *window)
{
    const auto margins = [](const QWidget *w) {
        const QRect frame = w->frameGeometry();
        const QRect client = w->geometry();
        return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom());
    };
    QMargins result = margins(window);
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (!result.isNull())
            break;
        if (other != window && other->isVisible())
            result = margins(other);
    }
    return result;
}

// Centred on the screen once shown: the box takes its final size only then.
class TErrorBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        const QMargins margins = FrameMargins(this);
        QRect frame(QPoint(0, 0), size().grownBy(margins));
        frame.moveCenter(area.center());
        // A box wider or higher than the screen keeps its title and left edge on it.
        frame.moveTopLeft(QPoint(std::max(frame.left(), area.left()), std::max(frame.top(), area.top())));
        // Where the client area goes. move() places the frame once the desktop
        // has told its size, the client area before that.
        const QPoint client = frame.topLeft() + QPoint(margins.left(), margins.top());
        move(client - (geometry().topLeft() - pos()));
    }
};

void RealErrorBox(const QString &caption, const QString &text)
{
    TErrorBox box(QMessageBox::Critical, caption, text, QMessageBox::NoButton);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

void RealCopyBox(const QString &caption, const QString &text, const QString &copyText, const QString &copyButton)
{
    TErrorBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPushButton *copy = box.addButton(copyButton, QMessageBox::ActionRole);
    box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    box.exec();
    if (box.clickedButton() == copy)
        QGuiApplication::clipboard()->setText(copyText);
}

} // namespace

void ShowCopyBox(const QString &caption, const QString &text, const QString &copyText, const QString &copyButton)
{
    if (Handler())
        Handler()(caption, text);
    else
        RealCopyBox(caption, text, copyText, copyButton);
}

void ShowErrorBox(const QString &caption, const QString &text)
{
    if (Handler())
        Handler()(caption, text);
    else
        RealErrorBox(caption, text);
}

TErrorBoxHandler SetErrorBoxHandler(TErrorBoxHandler handler)
{
    TErrorBoxHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

void ShowFileError(const QString &message)
{
    ShowErrorBox(QStringLiteral("Fehler"), message);
}
