#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// What the window shows of one finding beside its line: where in the
// document's element tree it stands, and the names it carries in a form a
// person can read.

// The element a validator position points at. The validator places a
// message on an element's start tag or just after its end tag; the element
// meant is the one, among those whose tags span the position (from the "<"
// of the start tag to just after the ">" of the end tag), that begins last.
struct TElementPlace
{
    // "/Invoice/LegalMonetaryTotal": the local names from the root down;
    // empty where no element spans the position.
    QString Path;
    // The namespaces declared in scope there, each with its prefix ("" for
    // the default namespace); where one is bound twice, the innermost wins.
    QHash<QString, QString> Prefixes;
};

// `text` is the document as UTF-8 with LF line ends; `line` and `column`
// count from 1, the column in characters (a column of 0 stands for 1). A
// document that stops being well-formed is read as far as it goes.
TElementPlace ElementPlaceAt(QByteArrayView text, qint64 line, qint64 column);

// The same for many places of one document: where the reading stood is kept
// every megabyte, so that a place is found from the last kept one before it.
class TElementPlaces
{
public:
    explicit TElementPlaces(const QByteArray &text);
    TElementPlace At(qint64 line, qint64 column);
    const QByteArray &Text() const { return FText; }

    // An element open where the reading stands: its tag's bytes, where its
    // "<" is, and the namespaces it declares, as written.
    struct TOpen
    {
        QByteArrayView Name; // as written, with its prefix
        qsizetype Start = 0;
        QList<std::pair<QByteArrayView, QByteArrayView>> Declarations; // prefix ("" default), address
    };

private:
    struct TCheckpoint
    {
        qsizetype At = 0; // a "<"
        QList<TOpen> Open; // before it
    };
    qsizetype ByteOf(qint64 line, qint64 column);

    QByteArray FText; // held, so that the kept names stay valid
    std::vector<TCheckpoint> FCheckpoints; // in the order of the text
    std::vector<qsizetype> FLineStarts; // of lines 1, 1025, 2049, …
};

// One name written "{namespace}local" by the validator and how it is shown.
struct TShortName
{
    QString Shown;
    QString Full;
};

// `text` with every "{namespace}local" written with the prefix the document
// gives that namespace ("cac:LegalMonetaryTotal"), or as the local name
// alone where it is the default namespace or has no prefix there. The names
// shortened are added to `shortened` once each, in order of appearance.
QString ShortenNames(
    const QString &text, const QHash<QString, QString> &prefixes, QList<TShortName> *shortened = nullptr);

// The names a validator message lists as expected ("Expected is ( a, b )."
// or "Expected is one of ( a, b )."), as written there; empty when it lists none.
QStringList ExpectedNames(const QString &message);
