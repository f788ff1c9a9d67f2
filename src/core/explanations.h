#pragma once

#include "validatoroutput.h"

#include <QString>
#include <QStringList>

// One validator message in plain German for the lab's staff: what is wrong
// and what would be right, with the names and values the message carries.
// `Shape` is the stable short id of the message's form ("element-not-expected");
// a message of no known form stays unexplained: Known false, Text and Shape empty.
struct TExplanation
{
    bool Known = false;
    QString Text;
    QString Shape;
};

// `message` is the validator's text without its "FILE:LINE.COL: " lead, e.g.
// "Element '{urn:x}Telefax': This element is not expected. Expected is ( {urn:x}Email )."
// A value that spans lines comes with its line breaks.
TExplanation ExplainMessage(const QString &message);

// Whether ExplainMessage knows the message's form, without writing the
// explanation: a long list of findings asks this first and has each
// explanation written only when it is shown.
bool IsExplainable(const QString &message);

// The explanation of a validator message as the lists show it (its text with
// its continuation lines); empty when its form is not known.
QString ExplainValidatorMessage(const TValidatorMessage &message);

// Every shape id ExplainMessage can give, each once, in the table's order.
QStringList ExplanationShapes();
