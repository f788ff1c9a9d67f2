/*
 * Builds the search bar and turns keys, clicks and typing into steps through the view's document.
 * They end in Step, which takes the view's selection as its position, lets the finder search the
 * document's bytes and selects the match in the view. The position is kept nowhere else, so a
 * selection the user makes also moves the next search. ShowState then puts the outcome into the
 * note and the colours.
 */
#include "findbar.h"

#include "elidedlabel.h"
#include "xmlview.h"

#include <QAccessible>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

// A selection longer than this, or over more than one line, is not taken as the text to find.
constexpr qsizetype MaxTakenSelection = 256;

} // namespace

TFindBar::TFindBar(TXmlView *view, QWidget *parent)
    : QWidget(parent)
    , FView(view)
{
    setObjectName(QStringLiteral("findBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(6);

    auto *label = new QLabel(QStringLiteral("Suchen:"), this);
    FText = new QLineEdit(this);
    FText->setObjectName(QStringLiteral("findText"));
    FText->setAccessibleName(QStringLiteral("Suchen"));
    FText->setAccessibleDescription(
        QStringLiteral("Text, der im XML gesucht wird. Eingabetaste: weiter, Umschalt+Eingabetaste: zurück, Esc: "
                       "schließen."));
    FText->setClearButtonEnabled(true);
    FText->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 16);
    FText->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 48);
    label->setBuddy(FText);
    // Copied before a search can colour the box; ShowState starts from this copy each time, so the
    // red tint goes away again.
    FTextPalette = FText->palette();
    // Enter and the copy key have to be caught before the line edit handles them itself.
    FText->installEventFilter(this);

    // The buttons and the box keep the focus in the text when clicked; Tab still reaches them.
    FNext = new QPushButton(QStringLiteral("Weiter"), this);
    FNext->setObjectName(QStringLiteral("findNext"));
    FNext->setToolTip(QStringLiteral("Nächste Fundstelle (F3 oder Eingabetaste)"));
    FNext->setFocusPolicy(Qt::TabFocus);
    FPrevious = new QPushButton(QStringLiteral("Zurück"), this);
    FPrevious->setObjectName(QStringLiteral("findPrevious"));
    FPrevious->setToolTip(QStringLiteral("Vorige Fundstelle (Umschalt+F3 oder Umschalt+Eingabetaste)"));
    FPrevious->setFocusPolicy(Qt::TabFocus);
    FMatchCase = new QCheckBox(QStringLiteral("Groß-/Kleinschreibung"), this);
    FMatchCase->setObjectName(QStringLiteral("findMatchCase"));
    FMatchCase->setToolTip(QStringLiteral("Nur Fundstellen mit genau dieser Groß- und Kleinschreibung"));
    FMatchCase->setFocusPolicy(Qt::TabFocus);
    // On a narrow window a longer note is cut, "nicht gefunden" never.
    FState = new TElidedLabel(this);
    FState->setObjectName(QStringLiteral("findState"));
    // Measured in bold because ShowState sets this note in bold; the normal font would give too
    // small a minimum.
    QFont bold = FState->font();
    bold.setBold(true);
    FState->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("nicht gefunden")) + 4);
    FClose = new QToolButton(this);
    FClose->setObjectName(QStringLiteral("findClose"));
    FClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    FClose->setAutoRaise(true);
    FClose->setToolTip(QStringLiteral("Suche schließen (Esc)"));
    FClose->setAccessibleName(QStringLiteral("Suche schließen"));
    FClose->setFocusPolicy(Qt::TabFocus);

    layout->addWidget(label);
    layout->addWidget(FText, 1);
    layout->addWidget(FNext);
    layout->addWidget(FPrevious);
    layout->addWidget(FMatchCase);
    layout->addWidget(FState, 1);
    layout->addWidget(FClose);
    setFocusProxy(FText);
    // Tab goes from the view through the bar as it stands under it.
    QWidget::setTabOrder(FView, FText);
    QWidget::setTabOrder(FText, FNext);
    QWidget::setTabOrder(FNext, FPrevious);
    QWidget::setTabOrder(FPrevious, FMatchCase);
    QWidget::setTabOrder(FMatchCase, FClose);

    connect(FNext, &QPushButton::clicked, this, &TFindBar::FindNext);
    connect(FPrevious, &QPushButton::clicked, this, &TFindBar::FindPrevious);
    connect(FClose, &QToolButton::clicked, this, &TFindBar::Close);
    // The match grows with the text typed, from where the selection begins.
    connect(FText, &QLineEdit::textChanged, this, [this] { Step(true, TFrom::SelectionStart); });
    // Searches again from the start of the selection, so the present match can be found once more
    // if it still fits the new setting.
    connect(FMatchCase, &QCheckBox::toggled, this, [this] { Step(true, TFrom::SelectionStart); });
    hide();
}

void TFindBar::Open()
{
    const auto [first, second] = FView->SelectedBytes();
    // The selection is given as byte offsets, so the piece is cut from the bytes and decoded
    // afterwards. MaxTakenSelection counts bytes too: 128 letters "ä" of two bytes each already
    // fill the 256.
    const QByteArrayView selected = QByteArrayView(FView->DocumentText()).sliced(first, second - first);
    if (!selected.isEmpty() && selected.size() <= MaxTakenSelection && !selected.contains('\n')) {
        const QSignalBlocker quiet(FText); // the selection is the match already
        FText->setText(QString::fromUtf8(selected));
        // With the signal blocked no Step runs, so a note left from an earlier search has to be
        // cleared here.
        ShowState(QString(), false);
    }
    show();
    FText->setFocus(Qt::ShortcutFocusReason);
    FText->selectAll();
}

void TFindBar::Close()
{
    hide();
    FView->setFocus(Qt::ShortcutFocusReason);
}

void TFindBar::FindNext()
{
    if (FText->text().isEmpty()) {
        Open();
        return;
    }
    // A step can be asked for while the bar is hidden; it is shown so that the note can be read,
    // but the focus stays where it is.
    show();
    Step(true, TFrom::SelectionEnd);
}

void TFindBar::FindPrevious()
{
    if (FText->text().isEmpty()) {
        Open();
        return;
    }
    show();
    Step(false, TFrom::SelectionStart);
}

void TFindBar::ClearState()
{
    ShowState(QString(), false);
}

QString TFindBar::StateText() const
{
    return FState->text();
}

// Makes a new finder only when the text or the case differs from what the kept one was made with.
// The reference is to the member, so a later call may change what it refers to.
const TTextFinder &TFindBar::Finder()
{
    const bool matchCase = FMatchCase->isChecked();
    if (FFinder.Needle() != FText->text() || FFinder.MatchCase() != matchCase)
        FFinder = TTextFinder(FText->text(), matchCase);
    return FFinder;
}

void TFindBar::Step(bool forward, TFrom from)
{
    const TTextFinder &finder = Finder();
    // An emptied search text clears the note and leaves the view's selection alone.
    if (finder.IsEmpty()) {
        ShowState(QString(), false);
        return;
    }
    const QByteArray &text = FView->DocumentText();
    // Going back uses the start of the selection whatever `from` says. Going on from its end
    // leaves the current match behind, while going on from its start lets a longer text match at
    // the same place: with "ab" selected from 10 to 12, typing a "c" searches from 10 again and
    // can select "abc" from 10 to 13.
    const auto [first, second] = FView->SelectedBytes();
    const TTextMatch match
        = forward ? finder.Next(text, from == TFrom::SelectionStart ? first : second) : finder.Previous(text, first);
    // The selection stays as it was and MatchSelected isn't sent, so the next try starts from the
    // same place.
    if (!match.Found()) {
        ShowState(QStringLiteral("nicht gefunden"), true);
        return;
    }
    FView->SelectBytes(match.Start, match.End);
    if (match.Wrapped)
        ShowState(forward ? QStringLiteral("Ende erreicht, weiter am Anfang")
                          : QStringLiteral("Anfang erreicht, weiter am Ende"),
            false);
    else
        ShowState(QString(), false);
    emit MatchSelected();
}

void TFindBar::ShowState(const QString &text, bool notFound)
{
    FState->setText(text);
    // The label may cut a long note; the tooltip holds it whole.
    FState->setToolTip(text);
    // Not found is said in words; the colours only repeat it.
    QFont font = FState->font();
    font.setBold(notFound);
    FState->setFont(font);
    // Taken from the bar, not from the label, so the red of an earlier failure doesn't stay.
    QPalette statePalette = palette();
    if (notFound)
        statePalette.setColor(QPalette::WindowText, QColor(0xc6, 0x28, 0x28));
    FState->setPalette(statePalette);
    QPalette palette = FTextPalette;
    if (notFound)
        palette.setColor(QPalette::Base, QColor(0xfd, 0xe4, 0xe4));
    FText->setPalette(palette);
    FState->setAccessibleName(text);
    if (!text.isEmpty() && QAccessible::isActive()) {
        QAccessibleEvent event(FState, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

bool TFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FText && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            key->modifiers() & Qt::ShiftModifier ? FindPrevious() : FindNext();
            // The key ends here; otherwise the line edit would handle Enter as well.
            return true;
        }
        // With nothing selected in the text, copying takes the match in the view.
        if (key->matches(QKeySequence::Copy) && !FText->hasSelectedText()) {
            FView->copy();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFindBar::keyPressEvent(QKeyEvent *event)
{
    // Keys the focused child leaves unused come up to the bar, so Escape also works from the
    // buttons. With a modifier held it is passed on.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Close();
        return;
    }
    QWidget::keyPressEvent(event);
}
