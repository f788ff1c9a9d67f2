#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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
