/*
 * Shows a modal error box, or hands caption and text to a replaceable handler kept in one
 * function-local static. File errors take the same path, so an installed handler receives them
 * too.
 */
#include "messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {

TErrorBoxHandler &Handler()
{
    static TErrorBoxHandler handler;
    return handler;
}

void RealErrorBox(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::NoButton);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
}

} // namespace

void ShowErrorBox(const QString &caption, const QString &text)
{
    if (Handler())
        Handler()(caption, text);
    else
        RealErrorBox(caption, text);
}

// Hands back the former handler so that the caller can restore it; an empty one brings the real
// box back.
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
