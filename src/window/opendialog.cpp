#include "opendialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

namespace {

const QString XmlFilter = QStringLiteral("XML-Datei (*.XML)");
const QString AllFilesFilter = QStringLiteral("Alle Dateien (*)");

// "*.*" means every file, as on the platform the program comes from.
QList<QRegularExpression> NameMatchers(const QStringList &patterns)
{
    QList<QRegularExpression> matchers;
    for (const QString &pattern : patterns)
        matchers.append(
            QRegularExpression::fromWildcard(pattern == u"*.*" ? QStringLiteral("*") : pattern, Qt::CaseInsensitive));
    return matchers;
}

bool NameMatches(const QString &fileName, const QList<QRegularExpression> &matchers)
{
    if (matchers.isEmpty())
        return true;
    for (const QRegularExpression &matcher : matchers) {
        if (matcher.match(fileName).hasMatch())
            return true;
    }
    return false;
}

// Qt's own name filter wants a dot for "*.*", and whether it minds the
// letter case differs between platforms and versions. So the file model
// only disables what it would refuse and keeps every file; this proxy hides
// by the rules of OpenDialogNameMatches and enables what it shows.
class TOpenDialogFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setSourceModel(QAbstractItemModel *model) override
    {
        if (FFiles)
            disconnect(FFiles, nullptr, this, nullptr);
        QSortFilterProxyModel::setSourceModel(model);
        FFiles = qobject_cast<QFileSystemModel *>(model);
        if (!FFiles)
            return;
        FFiles->setNameFilterDisables(true);
        // The dialog sets the model's name filters when another filter is
        // chosen, and the model re-sorts. The proxy normally filters anew
        // then; should it keep its rows, the old patterns show it.
        connect(FFiles, &QAbstractItemModel::layoutChanged, this, [this] {
            if (FFiles->nameFilters() != FPatterns)
                invalidateFilter();
        });
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags result = QSortFilterProxyModel::flags(index);
        if (index.isValid())
            result |= Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
        return result;
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override
    {
        if (!FFiles)
            return true;
        const QModelIndex index = FFiles->index(sourceRow, 0, sourceParent);
        if (FFiles->isDir(index))
            return true;
        const QStringList patterns = FFiles->nameFilters();
        if (patterns != FPatterns) {
            FPatterns = patterns;
            FMatchers = NameMatchers(patterns);
        }
        return NameMatches(FFiles->fileName(index), FMatchers);
    }

private:
    QFileSystemModel *FFiles = nullptr;
    // The filter the shown rows were chosen by, compiled once per filter.
    mutable QStringList FPatterns;
    mutable QList<QRegularExpression> FMatchers;
};

} // namespace

bool OpenDialogNameMatches(const QString &fileName, const QStringList &patterns)
{
    return NameMatches(fileName, NameMatchers(patterns));
}

QFileDialog *CreateOpenDocumentDialog(const QString &folder)
{
    auto *dialog = new QFileDialog(nullptr);
    // Only Qt's own dialog takes the proxy that makes the filters work so.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setProxyModel(new TOpenDialogFilter(dialog));
    dialog->setWindowTitle(QStringLiteral("XML-Datei laden."));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({ XmlFilter, AllFilesFilter });
    dialog->selectNameFilter(XmlFilter);
    dialog->setDefaultSuffix(QStringLiteral("XML"));
    dialog->setSizeGripEnabled(true);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        dialog->setDirectory(folder);
    return dialog;
}

QString OpenDialogFileName(const QFileDialog *dialog)
{
    // A file picked in the list comes as it is; a typed name without a dot
    // has the default suffix added by the dialog.
    return dialog->selectedFiles().value(0);
}
