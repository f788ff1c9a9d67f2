/*
 * Sets up the information dialog: program name and version, links that open in the desktop's
 * programs, and a licence text that appears while its picture is pointed at or focused. The
 * constructor does the fixed parts; CreateInfoDialog fills in texts, pictures and licence and may
 * give up with null, and ShowInfoDialog runs the result modally. The links and the picture are
 * labels, so eventFilter supplies their clicks, keys and hovering and calls the matching methods.
 * The dialog places itself over the main window when it is shown.
 */
#include "forminfo.h"
#include "ui_forminfo.h"

#include "messagebox.h"
#include "desktopshell.h"
#include "textlines.h"
#include "uifonts.h"
#include "version.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include <optional>

namespace {

const QString programName = QStringLiteral("KELB-XML-Dududozid");
const QColor licenseBackground(255, 255, 183);

QString ProgramVersion()
{
    return GetFileVersionString(RunningExecutablePath());
}

QFont StyledFont(int pixelHeight, bool bold, bool italic, bool underline)
{
    QFont font = SansFont(pixelHeight);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

// Changes one role in a copy of the widget's palette, so its other colours stay. The role depends
// on the widget: Window for the dialog and the panel, Base for the text field.
void SetBackground(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// The licence text as lines, whatever their breaks, decoded as UTF-8.
// Reading failures are reported here and give no text.
std::optional<QString> LoadLicenseText(const QString &path)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // One check covers both steps: error() reports a failure of open as well as of readAll,
    // whereas empty bytes alone could also mean an empty file.
    if (file.error() != QFileDevice::NoError) {
        ShowFileError(CannotOpenFileMessage(path, file.errorString()));
        return std::nullopt;
    }
    // The UTF-8 byte order mark goes before the bytes are split, so the first line holds text
    // only.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(JoinLines(SplitLines(bytes), "\n"));
}

} // namespace

TformInfo::TformInfo(QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    // Needed only during construction: setupUi makes the widgets descendants of the dialog, which
    // deletes them, so the pointers copied below stay valid when `ui` is gone.
    Ui::TformInfo ui;
    ui.setupUi(this);
    panelINFO = ui.panelINFO;
    buttonOK = ui.buttonOK;
    imageKELB = ui.imageKELB;
    labelInfo = ui.labelInfo;
    labelXMLSTAR = ui.labelXMLSTAR;
    labelSUPPORT = ui.labelSUPPORT;
    labelINFO2 = ui.labelINFO2;
    labelXMLSTARTLNK = ui.labelXMLSTARTLNK;
    labelSUPPORTMAILTO = ui.labelSUPPORTMAILTO;
    labelKELBLNK = ui.labelKELBLNK;
    labelOPENSOURCETITLE = ui.labelOPENSOURCETITLE;
    labelSYNEDIT = ui.labelSYNEDIT;
    labelSYNEDITLNK = ui.labelSYNEDITLNK;
    panelXMLSTARLIZENZ = ui.panelXMLSTARLIZENZ;
    memoXMLSTARLICENSE = ui.memoXMLSTARLICENSE;
    imageXMLSTARLICENSE = ui.imageXMLSTARLICENSE;
    imageORLE = ui.imageORLE;
    imageBRUN = ui.imageBRUN;

    // The size never changes, so CentreOverMainWindow can count on it before the window is shown.
    setFixedSize(607, 344);
    setFont(SansFont(11));
    SetBackground(this, QPalette::Window, Qt::white);
    SetBackground(panelXMLSTARLIZENZ, QPalette::Window, licenseBackground);
    SetBackground(memoXMLSTARLICENSE, QPalette::Base, licenseBackground);

    labelInfo->setFont(StyledFont(16, true, false, false));
    for (QLabel *label : { labelXMLSTAR, labelSUPPORT, labelINFO2, labelSYNEDIT })
        label->setFont(StyledFont(13, false, false, false));
    labelOPENSOURCETITLE->setFont(StyledFont(13, false, true, false));
    for (QLabel *link : { labelXMLSTARTLNK, labelSUPPORTMAILTO, labelKELBLNK, labelSYNEDITLNK }) {
        link->setFont(StyledFont(13, false, false, true));
        link->setCursor(Qt::PointingHandCursor);
        // A label has no clicked signal; eventFilter makes the clicks from the mouse and key
        // events.
        link->installEventFilter(this);
        // Reached with Tab, opened with Enter or Space; the focused link is marked.
        link->setFocusPolicy(Qt::TabFocus);
        link->setStyleSheet(QStringLiteral("QLabel:focus { background-color: #cce4f7; }"));
    }
    imageXMLSTARLICENSE->installEventFilter(this);
    imageXMLSTARLICENSE->setFocusPolicy(Qt::TabFocus);
    imageXMLSTARLICENSE->setStyleSheet(QStringLiteral("QLabel:focus { border: 1px dotted black; }"));
    // For the text field only the loss of focus matters: it may have to hide the panel.
    memoXMLSTARLICENSE->installEventFilter(this);
    // The order of reading: the maker's links, then the programs' ones, then OK.
    setTabOrder(labelKELBLNK, labelSUPPORTMAILTO);
    setTabOrder(labelSUPPORTMAILTO, labelXMLSTARTLNK);
    setTabOrder(labelXMLSTARTLNK, imageXMLSTARLICENSE);
    // The text field sits in a hidden panel, and Tab skips hidden widgets. It can follow the
    // picture because focusing the picture shows the panel first.
    setTabOrder(imageXMLSTARLICENSE, memoXMLSTARLICENSE);
    setTabOrder(memoXMLSTARLICENSE, labelSYNEDITLNK);
    setTabOrder(labelSYNEDITLNK, buttonOK);
    setTabOrder(buttonOK, labelKELBLNK);

    // A missing picture leaves its place empty; the dialog works without it.
    imageKELB->setPixmap(QPixmap(QStringLiteral(":/pictures/logo_kelb.png")));
    imageORLE->setPixmap(QPixmap(QStringLiteral(":/pictures/logo_orle.png")));
    imageBRUN->setPixmap(QPixmap(QStringLiteral(":/pictures/logo_brun.png")));

    panelXMLSTARLIZENZ->hide();
    connect(buttonOK, &QPushButton::clicked, this, &TformInfo::buttonOKClick);
    buttonOK->setFocus();
}

void TformInfo::buttonOKClick()
{
    close();
}

void TformInfo::labelXMLSTARTLNKClick()
{
    OpenLink(labelXMLSTARTLNK);
}

void TformInfo::labelSUPPORTMAILTOClick()
{
    // ComposeUrl does the percent-encoding, so subject and body are given as plain text.
    TMail::Compose(labelSUPPORTMAILTO->text(),
        QStringLiteral("Supportanfrage ") + programName + u' ' + ProgramVersion(),
        QStringLiteral("Sehr geehrte Damen und Herren,"));
}

void TformInfo::labelKELBLNKClick()
{
    OpenLink(labelKELBLNK);
}

void TformInfo::labelSYNEDITLNKClick()
{
    OpenLink(labelSYNEDITLNK);
}

void TformInfo::imageXMLSTARLICENSEMouseEnter()
{
    panelXMLSTARLIZENZ->show();
}

void TformInfo::imageXMLSTARLICENSEMouseLeave()
{
    // While the picture or the text has the keyboard focus, the text stays.
    if (!LicenceHasFocus())
        panelXMLSTARLIZENZ->hide();
}

bool TformInfo::LicenceHasFocus() const
{
    // Null when no widget of the program has the focus, for instance after a change to another
    // program; that counts as not focused.
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == imageXMLSTARLICENSE || focus == memoXMLSTARLICENSE);
}

// The address opened is the text the user sees, whatever it says now.
void TformInfo::OpenLink(const QLabel *link)
{
    ShellOpenDocument(effectiveWinId(), link->text());
}

bool TformInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imageXMLSTARLICENSE || watched == memoXMLSTARLICENSE) {
        // The panel has two reasons to be open, the pointer and the focus, and is hidden only when
        // neither is left. At FocusOut Qt already names the new focus widget, so a move from the
        // picture to the text keeps the panel open.
        if (watched == imageXMLSTARLICENSE && event->type() == QEvent::Enter)
            imageXMLSTARLICENSEMouseEnter();
        else if (watched == imageXMLSTARLICENSE && event->type() == QEvent::Leave)
            imageXMLSTARLICENSEMouseLeave();
        else if (watched == imageXMLSTARLICENSE && event->type() == QEvent::FocusIn)
            panelXMLSTARLIZENZ->show();
        else if (event->type() == QEvent::FocusOut && !LicenceHasFocus() && !imageXMLSTARLICENSE->underMouse())
            panelXMLSTARLIZENZ->hide();
        // These events are only watched and not used up, so the picture and the text still react
        // to them as usual.
        return QDialog::eventFilter(watched, event);
    }

    // Pairs each link with its method, called below through the member pointer. A further link
    // needs an entry here as well as its place in the constructor's list and tab order.
    const std::pair<QLabel *, void (TformInfo::*)()> links[] = {
        { labelXMLSTARTLNK, &TformInfo::labelXMLSTARTLNKClick },
        { labelSUPPORTMAILTO, &TformInfo::labelSUPPORTMAILTOClick },
        { labelKELBLNK, &TformInfo::labelKELBLNKClick },
        { labelSYNEDITLNK, &TformInfo::labelSYNEDITLNKClick },
    };
    for (const auto &[link, click] : links) {
        if (watched != link)
            continue;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                (this->*click)();
                // Used up here, since an Enter the label ignores would go on to the dialog and
                // could press its default button.
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonPress) {
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                FPressedLink = link;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                // As with a button, press and release must belong to the same link. Qt sends the
                // release to the widget that was pressed even when the pointer has left it, so the
                // position is checked too: letting go outside cancels the click.
                const bool clicked = FPressedLink == link && link->rect().contains(mouse->position().toPoint());
                // Forgotten before the method runs, so a later release without its own press
                // doesn't count as a click.
                FPressedLink = nullptr;
                if (clicked)
                    (this->*click)();
            }
        }
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TformInfo::keyPressEvent(QKeyEvent *event)
{
    // The dialog has no cancel button: Escape leaves it open, OK is the way out.
    if (event->key() == Qt::Key_Escape) {
        // Not passed on to QDialog, which would close the dialog on Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TformInfo::setVisible(bool visible)
{
    // Only for the change from hidden to shown, so a repeated show doesn't move back a dialog the
    // user has dragged away. Both show and exec come through here.
    if (visible && !isVisible())
        CentreOverMainWindow();
    QDialog::setVisible(visible);
}

// Qt guesses the title bar of a window not shown yet and misses the centre by
// its height; the main window's own frame tells how large it really is.
void TformInfo::CentreOverMainWindow()
{
    const QWidget *mainWindow = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a visible main window there is no frame to measure, and the placing is left to Qt.
    if (!mainWindow || !mainWindow->isVisible())
        return;
    const QRect outer = mainWindow->frameGeometry();
    const QRect inner = mainWindow->geometry();
    // Adds the main window's frame to the dialog's own size: if the frame takes 16 by 39 pixels,
    // 607 by 344 becomes 623 by 383. The whole frame is centred, and move takes the frame's
    // corner.
    QRect placed(QPoint(0, 0), size() + (outer.size() - inner.size()));
    placed.moveCenter(outer.center());
    if (const QScreen *screen = mainWindow->screen()) {
        const QRect available = screen->availableGeometry();
        // Right and bottom come first so that left and top win when the dialog doesn't fit. With
        // 600 pixels available from 0, a frame 623 wide is first put at -23 and then back at 0,
        // which keeps its upper left corner in view.
        placed.moveRight(qMin(placed.right(), available.right()));
        placed.moveBottom(qMin(placed.bottom(), available.bottom()));
        placed.moveLeft(qMax(placed.left(), available.left()));
        placed.moveTop(qMax(placed.top(), available.top()));
    }
    move(placed.topLeft());
}

// Gives null when the licence file is there but can't be read; LoadLicenseText has told the user
// by then. A file that isn't there is no error, the picture is just hidden. The caller owns the
// dialog and must destroy it before `mainWindow`, which as its parent would delete it as well.
std::unique_ptr<TformInfo> CreateInfoDialog(
    QWidget *mainWindow, const QString &licenseFilePath, const QPixmap &certificatePicture)
{
    auto form = std::make_unique<TformInfo>(mainWindow);
    form->setWindowTitle(programName + QStringLiteral(" - Info"));

    const bool hasLicense = QFileInfo(licenseFilePath).isFile();
    form->imageXMLSTARLICENSE->setVisible(hasLicense);
    form->imageXMLSTARLICENSE->setEnabled(hasLicense);
    form->imageXMLSTARLICENSE->setPixmap(certificatePicture);
    if (hasLicense) {
        const std::optional<QString> license = LoadLicenseText(licenseFilePath);
        if (!license)
            return nullptr;
        // Set as plain text, so characters such as < in the licence aren't taken for markup.
        form->memoXMLSTARLICENSE->setPlainText(*license);
    }
    // Left of the picture, so the panel never lies under the pointer resting on it.
    form->panelXMLSTARLIZENZ->setGeometry(24, 14, 488, 320);

    form->labelInfo->setText(programName);
    form->labelINFO2->setText(
        QString::fromUtf8(DUDUDOZID_COPYRIGHT) + u'\n' + QStringLiteral("Version ") + ProgramVersion());
    // The link labels hold the bare address without other words, because their click methods use
    // the label's text as the address to open.
    form->labelKELBLNK->setText(QString::fromUtf8(DUDUDOZID_WEBSITE));
    form->labelOPENSOURCETITLE->setText(QStringLiteral("Die verwendeten Open-Source-Programme:"));
    form->labelSYNEDIT->setText(QStringLiteral("XML-Datei Darstellung mit QScintilla."));
    form->labelSYNEDITLNK->setText(QStringLiteral("https://www.riverbankcomputing.com/software/qscintilla/"));
    form->labelXMLSTAR->setText(QStringLiteral("XML-Datei Validierung mit XMLStarlet (XML.EXE).\n"
                                               "Copyright (c) 2002-2004 Mikhail Grushinskiy"));
    form->labelXMLSTARTLNK->setText(QStringLiteral("https://xmlstar.sourceforge.net/"));
    form->labelSUPPORT->setText(QStringLiteral("Supportanfragen bitte per E-Mail an:"));
    form->labelSUPPORTMAILTO->setText(QString::fromUtf8(DUDUDOZID_SUPPORT_MAIL));
    return form;
}

void ShowInfoDialog(QWidget *mainWindow, const QString &licenseFilePath, const QPixmap &certificatePicture)
{
    const std::unique_ptr<TformInfo> form = CreateInfoDialog(mainWindow, licenseFilePath, certificatePicture);
    // Null means the failure has been shown already, so nothing more is said. exec returns once
    // the dialog is closed, and the pointer then deletes it.
    if (form)
        form->exec();
}
