#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QToolButton;
struct TSchemaCatalogue;

// The window's schema list: the catalogue's entries grouped by their set
// (the files directly in the schema folder first), found by typing a part of
// their label or path, and one schema file from anywhere on disk, which the
// user chooses for the check ("Andere Schemadatei…").
class TSchemaChooser : public QObject
{
    Q_OBJECT

public:
    // `files` is the window's list of the entries' files, item n belonging to
    // entry n of `list`: paths within the schema folder, the other schema
    // file's whole path. The filter field and the button go beside `list`.
    TSchemaChooser(QComboBox *list, QStringList &files);

    // Fills the list from a catalogue scan and selects its preselection;
    // the other schema file, if any, stays offered after the catalogue's entries.
    void Fill(const TSchemaCatalogue &catalogue);
    // Offers the schema file at `path` (whole path, "/") after the
    // catalogue's entries, in place of the one offered before, and with
    // `select` selects it. Returns why it cannot be used (German, naming the
    // file); nothing is changed then.
    QString AddOtherFile(const QString &path, bool select);
    QString OtherFile() const { return FOtherFile; }
    int OtherIndex() const;

    // The file of entry `index` as the validator is given it.
    QString SchemaPath(int index, const QString &schemaDir) const;
    // Each entry's own global elements, and those through its includes.
    const QList<QStringList> &Roots() const { return FRoots; }
    const QList<QStringList> &IncludedRoots() const { return FIncludedRoots; }

    // Shows only the entries that match `text`; the selection moves to the
    // first of them where it is not one. Returns how many are shown.
    int SetFilter(const QString &text);
    QLineEdit *FilterField() const { return FFilter; }
    QToolButton *OtherButton() const { return FOther; }

signals:
    void OtherFileWanted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AddEntry(const QString &text, const QString &file, const QString &label, const QString &group);

    QComboBox *FList;
    QStringList &FFiles;
    QLineEdit *FFilter = nullptr;
    QToolButton *FOther = nullptr;
    QList<QStringList> FRoots;
    QList<QStringList> FIncludedRoots;
    QString FOtherFile;
};
