#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

#include <memory>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The information dialog: maker, version, support address and the open-source
// programs in use. The validator's licence text shows while the pointer rests
// on the certificate picture.
class TformInfo : public QDialog
{
    Q_OBJECT

public:
    explicit TformInfo(QWidget *parent = nullptr);

    QFrame *panelINFO = nullptr;
    QPushButton *buttonOK = nullptr;
    QLabel *imageKELB = nullptr;
    QLabel *labelInfo = nullptr;
    QLabel *labelXMLSTAR = nullptr;
    QLabel *labelSUPPORT = nullptr;
    QLabel *labelINFO2 = nullptr;
    QLabel *labelXMLSTARTLNK = nullptr;
    QLabel *labelSUPPORTMAILTO = nullptr;
    QLabel *labelKELBLNK = nullptr;
    QLabel *labelOPENSOURCETITLE = nullptr;
    QLabel *labelSYNEDIT = nullptr;
    QLabel *labelSYNEDITLNK = nullptr;
    QFrame *panelXMLSTARLIZENZ = nullptr;
    QPlainTextEdit *memoXMLSTARLICENSE = nullptr;
    QLabel *imageXMLSTARLICENSE = nullptr;
    QLabel *imageORLE = nullptr;
    QLabel *imageBRUN = nullptr;

    void buttonOKClick();
    void labelXMLSTARTLNKClick();
    void labelSUPPORTMAILTOClick();
    void labelKELBLNKClick();
    void labelSYNEDITLNKClick();
    void imageXMLSTARLICENSEMouseEnter();
    void imageXMLSTARLICENSEMouseLeave();

    // Shown centred over the main window.
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CentreOverMainWindow();
    bool LicenceHasFocus() const;
    void OpenLink(const QLabel *link);

    // The link label the left button went down on; a click needs press and
    // release on the same label.
    QLabel *FPressedLink = nullptr;
};

// Everything the info button does except showing: a new dialog owned by the
// main window with its caption, texts and licence text. Without a licence file
// the certificate picture is hidden. A licence file that cannot be read has
// been reported in the error box and gives no dialog.
std::unique_ptr<TformInfo> CreateInfoDialog(
    QWidget *mainWindow, const QString &licenseFilePath, const QPixmap &certificatePicture);

// The info button: builds the dialog, shows it modally and destroys it.
void ShowInfoDialog(QWidget *mainWindow, const QString &licenseFilePath, const QPixmap &certificatePicture);
