#pragma once

#include "textsearch.h"

#include <QPalette>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TElidedLabel;
class TXmlView;

// The small bar under the XML view that finds a text in the document: the
// text to find, "Weiter" and "Zurück", whether the letter case counts, and
// what became of the last step ("nicht gefunden", or that the search went
// round the end). A match is selected in the view, where it can be copied.
// Typing searches on from where the selection begins, so that the match
// grows with the text; Eingabetaste goes on, Umschalt+Eingabetaste back,
// Esc closes the bar and gives the view the focus again.
class TFindBar : public QWidget
{
    Q_OBJECT

public:
    explicit TFindBar(TXmlView *view, QWidget *parent = nullptr);

    // Shows the bar with the focus in its text, all of it selected. A short
    // selection in the view on one line becomes the text to find.
    void Open();
    // Hides the bar and gives the view the focus.
    void Close();
    // One step on or back from the view's selection, as "Weiter" and
    // "Zurück" do; with nothing to find yet the bar opens for the text.
    void FindNext();
    void FindPrevious();
    // Forgets what the last step said (a document has been loaded).
    void ClearState();

    QString StateText() const;

signals:
    // A match has been selected in the view.
    void MatchSelected();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class TFrom { SelectionStart, SelectionEnd };
    void Step(bool forward, TFrom from);
    void ShowState(const QString &text, bool notFound);
    const TTextFinder &Finder();

    TXmlView *FView;
    QLineEdit *FText = nullptr;
    QPalette FTextPalette; // as the text looks when something was found
    QCheckBox *FMatchCase = nullptr;
    QPushButton *FNext = nullptr;
    QPushButton *FPrevious = nullptr;
    TElidedLabel *FState = nullptr;
    QToolButton *FClose = nullptr;
    TTextFinder FFinder; // for the text and case it was made with
};
