// The window's settings: read and applied at start-up, the window placed on
// a screen, written at exit.

#include "formmain.h"

#include "messagebox.h"
#include "schemacatalogue.h"
#include "schemachooser.h"
#include "settingsfile.h"
#include "textlines.h"

#include "ui_formmain.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

QString TformMain::SettingsFilePath() const
{
    return FSettingsPaths.Write;
}

bool TformMain::ReadSettings(TAppConf &conf)
{
    const TSettingsRead read = LoadSettingsText(FSettingsPaths.Read);
    if (!read.ok) {
        // Said once: the file that cannot be read is not written over at exit either.
        FSettingsUnreadable = FSettingsPaths.Read == FSettingsPaths.Write;
        ShowFileError(read.error);
        return false;
    }
    if (read.exists)
        FSettings = SplitLines(read.text);
    conf = ParseSettings(JoinLinesCrLf(FSettings), QFile::encodeName(SchemaFilePath()));
    return true;
}

void TformMain::RestoreSettings()
{
    TAppConf conf;
    if (!ReadSettings(conf))
        return; // bounds and schema stay as they are
    FConf = conf;
    // The schema file from elsewhere is offered again while it can be used.
    if (!FConf.OtherSchemaFile.isEmpty()) {
        const QString problem = FSchemaChooser->AddOtherFile(QFile::decodeName(FConf.OtherSchemaFile), false);
        if (!problem.isEmpty())
            Report(QStringLiteral("Die zuletzt gewählte andere Schemadatei wird nicht mehr angeboten. ")
                    + problem.section(QStringLiteral("\r\n"), 0, 0),
                rkNote);
    }
    const int saved = SchemaIndex(FSchemaFiles, QFile::decodeName(FConf.SchemaFile));
    if (saved >= 0)
        ui->comboBoxXSDList->setCurrentIndex(saved);
    FWantedBounds = FConf.Bounds; // placed on the screen at the end of the start-up
}

void TformMain::PlaceWindow()
{
    QList<TScreenArea> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append({ screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio() });
    // The desktop's frame is known once the window has been shown and framed;
    // before that the client area is placed, and placed again with the frame.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const TFrameMargins margins { client.left() - frame.left(), client.top() - frame.top(),
        frame.right() - client.right(), frame.bottom() - client.bottom() };
    const TBounds b = ::PlaceOnScreen(FWantedBounds, screens, margins, QSize(MinClientWidth, MinClientHeight));
    const QRect placed(b.Left, b.Top, qint64(b.Right) - b.Left, qint64(b.Bottom) - b.Top);
    if (placed != geometry()) {
        if (isVisible()) {
            // move() places the frame's corner, which is where the rule put it.
            resize(placed.size());
            move(placed.topLeft() - QPoint(margins.Left, margins.Top));
        } else {
            setGeometry(placed);
        }
    }
    FPlacedGeometry = geometry();
}

void TformMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (FPlacementTimer || event->spontaneous())
        return;
    // The desktop frames the window a moment after it is shown: once the
    // frame is known the window is placed again, and where the desktop itself
    // puts it in the next moments still counts as placed, not as the user's move.
    FPlacementTimer = new QTimer(this);
    FPlacementTimer->setInterval(50);
    connect(FPlacementTimer, &QTimer::timeout, this, &TformMain::SettlePlacement);
    FPlacementTimer->start();
}

void TformMain::SettlePlacement()
{
    ++FPlacementTicks;
    const bool framed = frameGeometry() != geometry();
    if (framed && FFramedTick < 0) {
        FFramedTick = FPlacementTicks;
        PlaceWindow();
        return;
    }
    if (FFramedTick >= 0)
        FPlacedGeometry = geometry();
    // Settled some moments after the frame came, or without one (a desktop without frames).
    if ((FFramedTick >= 0 && FPlacementTicks >= FFramedTick + 6) || FPlacementTicks >= 40)
        FPlacementTimer->stop();
}

void TformMain::FormDestroy()
{
    FSettings.clear();
    // The bounds read are kept unless the user moved or resized the window:
    // moving them onto a smaller screen does not change them.
    const QRect r = geometry();
    const TBounds bounds = r == FPlacedGeometry
        ? FWantedBounds
        : TBounds { r.left(), r.top(), r.left() + r.width(), r.top() + r.height() };
    const int index = ui->comboBoxXSDList->currentIndex();
    QByteArray schema;
    if (index >= 0 && index < FSchemaFiles.size() && index != FSchemaChooser->OtherIndex())
        schema = QFile::encodeName(FSchemaFiles.at(index));
    const QByteArray content = FormatSettings(bounds, schema.isEmpty() ? nullptr : &schema, FConf.LastFolder,
        QFile::encodeName(FSchemaChooser->OtherFile()), FConf.RecentFiles);
    FSettings = SplitLines(content);
    QString error;
    if (!FSettingsUnreadable && !SaveSettingsFile(SettingsFilePath(), content, &error))
        ShowFileError(error);
    FSettings.clear();
    FSchemaFiles.clear();
}
