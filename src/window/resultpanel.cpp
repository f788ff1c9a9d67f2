#include "resultpanel.h"

#include "findingdetail.h"
#include "resultlist.h"
#include "uifonts.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>

TResultPanel::TResultPanel(QListView *list, TResultList &results)
    : QObject(list)
    , FList(list)
    , FResults(results)
{
    QWidget *parent = list->parentWidget();
    FSplitter = new QSplitter(Qt::Horizontal, parent);
    FSplitter->setObjectName(QStringLiteral("splitterRESULT_DETAIL"));
    FSplitter->setChildrenCollapsible(false);
    if (parent && parent->layout())
        delete parent->layout()->replaceWidget(list, FSplitter);
    FSplitter->addWidget(list);
    // Beside the list rather than under it: the result area of a window of
    // the design's size is only a few lines high.
    FDetail = new QPlainTextEdit(FSplitter);
    FDetail->setObjectName(QStringLiteral("findingDetail"));
    FDetail->setReadOnly(true);
    // Read and selected by keys too, as a screen reader's user reads it.
    FDetail->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    FDetail->setFocusPolicy(Qt::StrongFocus);
    FDetail->setFrameShape(QFrame::NoFrame);
    FDetail->setFont(SansFont(12));
    FDetail->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FDetail->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    FDetail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FDetail->setPlaceholderText(QStringLiteral("Eine Meldung auswählen: hier steht sie ganz."));
    FDetail->setAccessibleName(QStringLiteral("Gewählte Meldung"));
    // The window's minimum size and the two-thirds rule decide, not the area's wishes.
    FDetail->setMinimumSize(40, 1);
    FSplitter->addWidget(FDetail);
    FSplitter->setStretchFactor(0, 3);
    FSplitter->setStretchFactor(1, 2);

    list->installEventFilter(this);
    FViewport = list->viewport();
    FViewport->installEventFilter(this);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, &TResultPanel::ShowMenu);
    connect(list, &QListView::clicked, this, [this](const QModelIndex &index) {
        FClicked = true;
        emit RowChosen(index.row(), false);
    });
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) { ShowDetail(current.isValid() ? current.row() : -1); });
    connect(&results, &QAbstractItemModel::modelReset, this, [this] { ShowDetail(-1); });
}

TResultPanel::~TResultPanel() = default;

int TResultPanel::CurrentRow() const
{
    const QModelIndex current = FList->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TResultPanel::CopySelected() const
{
    const int row = CurrentRow();
    if (row >= 0)
        QGuiApplication::clipboard()->setText(FResults.CopiedLines(row));
}

void TResultPanel::ShowDetail(int row)
{
    const TResultList::TFindingParts finding = FResults.FindingParts(row);
    if (finding.Row < 0) {
        // Any other line whole, as copied, where the list may cut it.
        FDetail->setPlainText(FResults.Line(row));
        FDetail->setToolTip(QString());
        return;
    }
    TElementPlace place;
    if (FDocument) {
        const QByteArray document = FDocument();
        // The places kept hold on to the text they were read in: another text is in another buffer.
        if (!FPlaces || FPlaces->Text().constData() != document.constData()
            || FPlaces->Text().size() != document.size())
            FPlaces = std::make_unique<TElementPlaces>(document);
        place = FPlaces->At(finding.Line, finding.Column);
    }
    QList<TShortName> names;
    QStringList lines;
    // The explanation first: it is what is read, and stays in sight where the area is low.
    if (!finding.Explanation.isEmpty())
        lines.append(ShortenNames(finding.Explanation, place.Prefixes, &names));
    QString where = QStringLiteral("Stelle: Zeile %1, Spalte %2").arg(finding.Line).arg(finding.Column);
    if (!place.Path.isEmpty())
        where += QStringLiteral(", Element ") + place.Path;
    lines.append(where);
    QStringList expected = ExpectedNames(finding.Message);
    for (QString &name : expected)
        name = ShortenNames(name, place.Prefixes, &names);
    if (!expected.isEmpty())
        lines.append(QStringLiteral("Erwartet: ") + expected.join(QStringLiteral(", ")));
    lines.append(QStringLiteral("Meldung des Prüfprogramms: ") + ShortenNames(finding.Message, place.Prefixes, &names));
    FDetail->setPlainText(lines.join(QLatin1Char('\n')));
    // The namespaces the shortened names stand for.
    QStringList tips;
    for (const TShortName &name : std::as_const(names))
        tips.append(name.Shown + QStringLiteral(" = ") + name.Full);
    FDetail->setToolTip(tips.join(QLatin1Char('\n')));
}

QMenu *TResultPanel::CreateMenu(int row)
{
    auto *menu = new QMenu(FList);
    // The keys are named in the text only: as the menu's own shortcuts,
    // Return would jump instead of choosing the highlighted entry.
    QAction *copy = menu->addAction(QStringLiteral("Meldung kopieren\tStrg+C"), this, &TResultPanel::CopySelected);
    copy->setEnabled(row >= 0);
    QAction *all = menu->addAction(
        QStringLiteral("Alle Ergebnisse kopieren\tStrg+Umschalt+C"), this, &TResultPanel::CopyAllWanted);
    all->setEnabled(FResults.Count() > 0);
    QAction *go = menu->addAction(
        QStringLiteral("Zur Stelle springen\tEingabe"), this, [this, row] { emit RowChosen(row, true); });
    go->setEnabled(FResults.FindingParts(row).Row >= 0);
    return menu;
}

void TResultPanel::ShowMenu(const QPoint &position)
{
    // The line under the mouse is selected as a click selects it (the
    // button's press may have selected it already).
    const QModelIndex at = FList->indexAt(position);
    if (at.isValid() && (at != FList->currentIndex() || at.row() != FRowBeforePress)) {
        FList->setCurrentIndex(at);
        FRowBeforePress = at.row();
        emit RowChosen(at.row(), false);
    }
    QMenu *menu = CreateMenu(CurrentRow());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(FList->viewport()->mapToGlobal(position));
}

bool TResultPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FList && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy)) {
            CopySelected(); // the whole finding, also where the list shows it cut
            return true;
        }
        const int before = CurrentRow();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            emit RowChosen(before, true);
            return true;
        }
        // A character key acts like a click on the selected line, before the list sees it.
        if (!key->text().isEmpty() && key->text().at(0).isPrint())
            emit RowChosen(before, false);
        // The list then moves its selection (arrow keys, or a character that
        // finds a line by its beginning): the new line is selected as a click
        // selects it, so that the highlighted finding and the caret agree.
        static_cast<QObject *>(FList)->event(event);
        if (CurrentRow() != before)
            emit RowChosen(CurrentRow(), false);
        return true;
    }
    if (watched == FViewport) {
        // Dragging the mouse over the list moves its selection without a click
        // on one line: where the button is released, that line counts as clicked.
        if (event->type() == QEvent::MouseButtonPress) {
            FRowBeforePress = CurrentRow();
            FClicked = false;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!FClicked && CurrentRow() != FRowBeforePress)
                        emit RowChosen(CurrentRow(), false);
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}
