/*
 * Runs the schema combo box: fills it from a catalogue scan, draws set headings into its pop-up,
 * narrows it by typed text and keeps one further file from disk as its last entry. Item n of the
 * box, FFiles, FRoots and FIncludedRoots belong together, so filtering hides entries instead of
 * removing them, and adding or removing one has to happen in all four. Fill and AddOtherFile both
 * finish with SetFilter, which hides rows in the view; the delegate derives the headings from the
 * rows still shown.
 */
#include "schemachooser.h"

#include "onelinecombo.h"
#include "regularfile.h"
#include "schemacatalogue.h"
#include "schemalist.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QToolButton>

namespace {

// LabelRole holds the text the filter searches, GroupRole the set's name the headings are made
// from.
constexpr int LabelRole = Qt::UserRole + 1;
constexpr int GroupRole = Qt::UserRole + 2;

// The pop-up's entries on one line each, and above the first shown entry of
// each set the set's name: the entries keep their places, so that entry n is
// still file n.
class TGroupDelegate : public TOneLineDelegate
{
public:
    TGroupDelegate(QListView *view, QObject *parent)
        : TOneLineDelegate(parent)
        , FView(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = TOneLineDelegate::sizeHint(option, index);
        // Has to reserve the same height as paint() uses for the heading: with a font 16 pixels
        // high, 20 more.
        if (!Header(index).isEmpty())
            size.setHeight(size.height() + option.fontMetrics.height() + 4);
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString header = Header(index);
        if (header.isEmpty()) {
            TOneLineDelegate::paint(painter, option, index);
            return;
        }
        const int headerHeight = option.fontMetrics.height() + 4;
        QRect top = option.rect;
        top.setHeight(headerHeight);
        // The saved state keeps the heading's bold font and grey pen out of the entry painted
        // afterwards.
        painter->save();
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
        painter->drawText(top.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, header);
        painter->restore();
        QStyleOptionViewItem item = option;
        // The entry itself gets only what is left below the heading, so the base delegate can
        // paint it like one without a heading.
        item.rect.setTop(option.rect.top() + headerHeight);
        TOneLineDelegate::paint(painter, item, index);
    }

private:
    // The set's name where the entry is the first shown of its set; the
    // files directly in the schema folder have none.
    QString Header(const QModelIndex &index) const
    {
        const QString group = index.data(GroupRole).toString();
        if (group.isEmpty())
            return QString();
        // Hidden rows are skipped, so the answer changes with the filter: if rows 3 to 5 form a
        // set and row 3 is hidden, row 4 finds a row of another set above it and carries the
        // heading.
        for (int row = index.row() - 1; row >= 0; --row) {
            if (!FView->isRowHidden(row))
                return index.model()->index(row, 0).data(GroupRole).toString() == group ? QString() : group;
        }
        // No shown row above: this is the first entry in view and heads its set.
        return group;
    }

    QListView *FView;
};

} // namespace

TSchemaChooser::TSchemaChooser(QComboBox *list, QStringList &files)
    : QObject(list)
    , FList(list)
    , FFiles(files)
{
    // The pop-up's view must be a QListView and stay the box's view, as the delegate keeps this
    // pointer to ask which rows are hidden.
    list->setItemDelegate(new TGroupDelegate(qobject_cast<QListView *>(list->view()), list));

    QWidget *row = list->parentWidget();
    FFilter = new QLineEdit(row);
    FFilter->setObjectName(QStringLiteral("schemaFilter"));
    FFilter->setPlaceholderText(QStringLiteral("Schema suchen…"));
    FFilter->setClearButtonEnabled(true);
    // Narrower, down to a few characters, where the window is narrow.
    FFilter->setMinimumWidth(48);
    FFilter->setMaximumWidth(150);
    FFilter->setAccessibleName(QStringLiteral("Schema suchen"));
    FFilter->setAccessibleDescription(QStringLiteral(
        "Zeigt in der Schemaliste nur die Schemas, deren Name oder Pfad die eingegebenen Wörter enthält. Pfeil "
        "nach unten öffnet die Liste."));
    FFilter->setToolTip(FFilter->accessibleDescription());
    FFilter->installEventFilter(this);
    connect(FFilter, &QLineEdit::textChanged, this, &TSchemaChooser::SetFilter);

    FOther = new QToolButton(row);
    FOther->setObjectName(QStringLiteral("buttonOtherSchema"));
    FOther->setText(QStringLiteral("Andere Schemadatei…"));
    FOther->setToolTip(QStringLiteral("Eine XSD-Datei von einem beliebigen Ort für die Prüfung wählen."));
    FOther->setAccessibleName(FOther->text());
    FOther->setMinimumWidth(24);
    connect(FOther, &QToolButton::clicked, this, &TSchemaChooser::OtherFileWanted);
    if (row && row->layout()) {
        row->layout()->addWidget(FFilter);
        row->layout()->addWidget(FOther);
    }
}

// Keeps the box and FFiles in step; the caller appends the matching items to FRoots and
// FIncludedRoots.
void TSchemaChooser::AddEntry(const QString &text, const QString &file, const QString &label, const QString &group)
{
    FList->addItem(text);
    const int index = FList->count() - 1;
    FList->setItemData(index, label, LabelRole);
    FList->setItemData(index, group, GroupRole);
    FFiles.append(file);
}

void TSchemaChooser::Fill(const TSchemaCatalogue &catalogue)
{
    FList->clear();
    FFiles.clear();
    FRoots.clear();
    FIncludedRoots.clear();
    for (qsizetype i = 0; i < catalogue.Entries.size(); ++i) {
        // Entries and Files must be equally long, as at() needs a valid index; value() gives an
        // empty item where one of the other lists is shorter.
        AddEntry(QString::fromUtf8(catalogue.Entries.at(i)), catalogue.Files.at(i), catalogue.Labels.value(i),
            catalogue.Sets.value(i));
        FRoots.append(catalogue.Roots.value(i));
        FIncludedRoots.append(catalogue.IncludedRoots.value(i));
    }
    FList->setCurrentIndex(catalogue.Selected);
    const QString other = FOtherFile;
    // Cleared first, because the old entry went with FList->clear(): otherwise AddOtherFile would
    // take the last catalogue entry for it and remove that.
    FOtherFile.clear();
    if (!other.isEmpty())
        AddOtherFile(other, false);
    // New rows start out shown, so the text still standing in the filter field is applied again.
    SetFilter(FFilter->text());
}

int TSchemaChooser::OtherIndex() const
{
    // The other file is always appended last: after 12 catalogue files it makes FFiles 13 long and
    // has index 12.
    return FOtherFile.isEmpty() ? -1 : int(FFiles.size()) - 1;
}

QString TSchemaChooser::AddOtherFile(const QString &path, bool select)
{
    QByteArray bytes;
    QString error;
    if (!ReadRegularFile(path, bytes, &error))
        return error + QStringLiteral("\r\n\r\nBitte wählen Sie eine lesbare XSD-Datei.");
    const TOtherSchema schema = ReadOtherSchema(path, bytes);
    if (!schema.Problem.isEmpty())
        return schema.Problem;
    // Taken before the removal, which moves the selection. If the old other file was selected at
    // index 12, the new one gets index 12 too and is selected below even without `select`.
    const int current = FList->currentIndex();
    if (!FOtherFile.isEmpty()) {
        // The box goes first, since OtherIndex() counts FFiles: after removeLast() it would point
        // at the last catalogue entry.
        FList->removeItem(OtherIndex());
        FFiles.removeLast();
        FRoots.removeLast();
        FIncludedRoots.removeLast();
    }
    // Must be set before OtherIndex() is used below, which gives -1 while it is empty.
    FOtherFile = path;
    AddEntry(schema.Text, path, schema.Label + QLatin1Char(' ') + QDir::toNativeSeparators(path), OtherSchemaGroup());
    FRoots.append(schema.Roots);
    // An empty item, so that the lists stay equally long.
    FIncludedRoots.append(QStringList());
    FList->setItemData(OtherIndex(), QDir::toNativeSeparators(path), Qt::ToolTipRole);
    if (select || current >= OtherIndex())
        FList->setCurrentIndex(OtherIndex());
    // If the filter hides the new entry, the selection moves on to the first match, even one just
    // made by `select`.
    SetFilter(FFilter->text());
    return QString();
}

QString TSchemaChooser::SchemaPath(int index, const QString &schemaDir) const
{
    if (index < 0 || index >= FFiles.size())
        return QString();
    // The two parts are joined as they are, so the slash between them must already be in one of
    // them.
    return index == OtherIndex() ? FFiles.at(index) : schemaDir + FFiles.at(index);
}

int TSchemaChooser::SetFilter(const QString &text)
{
    auto *view = qobject_cast<QListView *>(FList->view());
    auto *model = qobject_cast<QStandardItemModel *>(FList->model());
    int shown = 0;
    int first = -1;
    for (int i = 0; i < FList->count(); ++i) {
        const bool match = SchemaMatchesFilter(FList->itemData(i, LabelRole).toString(), FFiles.value(i), text);
        view->setRowHidden(i, !match);
        // The closed list's keys and wheel pass over entries that cannot be chosen.
        if (QStandardItem *item = model ? model->item(i) : nullptr)
            item->setEnabled(match);
        if (match) {
            ++shown;
            if (first < 0)
                first = i;
        }
    }
    // Without any match the selection stays where it was.
    if (first >= 0 && view->isRowHidden(FList->currentIndex()))
        FList->setCurrentIndex(first);
    // Red marks a search that finds nothing; blank text is never marked, not even over an empty
    // list.
    FFilter->setStyleSheet(shown == 0 && !text.trimmed().isEmpty() ? QStringLiteral("color: #c62828;") : QString());
    return shown;
}

bool TSchemaChooser::eventFilter(QObject *watched, QEvent *event)
{
    // From the search field, the arrow down or Return opens the list of the entries found.
    if (watched == FFilter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            FList->setFocus();
            FList->showPopup();
            // Consumed here, so the search field does not handle the key as well.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
