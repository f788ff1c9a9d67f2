#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QListView;
class QMenu;
class QPlainTextEdit;
class QPoint;
class QSplitter;
class TElementPlaces;
class TResultList;

// The result list's own behaviour: selecting, copying and the menu of its
// lines, and beside it the selected line in full, wrapped, with a finding's
// place in the document and its names in the document's own prefixes.
class TResultPanel : public QObject
{
    Q_OBJECT

public:
    // Puts `list` into a splitter with the detail area, in the list's place.
    TResultPanel(QListView *list, TResultList &results);
    ~TResultPanel() override;

    // The document the findings belong to, read when a finding is shown.
    void SetDocumentSource(std::function<QByteArray()> source) { FDocument = std::move(source); }

    // "Meldung kopieren": the selected line, a finding with its explanation.
    void CopySelected() const;
    // The list's menu for line `row` (-1: none), owned by the caller.
    QMenu *CreateMenu(int row);
    // Shows line `row` in the detail area (-1: nothing).
    void ShowDetail(int row);
    int CurrentRow() const;

    QPlainTextEdit *Detail() const { return FDetail; }

signals:
    // The user chose line `row`: its place is shown; with `focusView` the
    // view takes the keys, otherwise they stay in the list.
    void RowChosen(int row, bool focusView);
    void CopyAllWanted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowMenu(const QPoint &position);

    QListView *FList;
    // The list's viewport, as it was when its events were first watched: the
    // list may no longer be asked for it while it is being taken down and its
    // viewport still sends events.
    QWidget *FViewport = nullptr;
    TResultList &FResults;
    QSplitter *FSplitter = nullptr;
    QPlainTextEdit *FDetail = nullptr;
    std::function<QByteArray()> FDocument;
    // Where the elements of the document last shown stand, kept while it is the same text.
    std::unique_ptr<TElementPlaces> FPlaces;
    int FRowBeforePress = -1; // the selection when a mouse button went down on the list
    bool FClicked = false; // that press ended in a click on one line
};
