#pragma once

// The lines the result list and the checker's text show for one finding: the
// finding form, and under it, indented to where the message begins, its
// German explanation when the message has a known form.

#include "explanations.h"
#include "validatoroutput.h"

#include <QList>
#include <QString>

inline QStringList FindingLines(const TValidatorMessage &message, bool note)
{
    QStringList lines { QString::fromUtf8(FormatFinding(message, note)) };
    const QString explanation = ExplainValidatorMessage(message);
    if (!explanation.isEmpty())
        lines.append(QString::fromUtf8(FindingIndent(message.Line, message.Column, note)) + explanation);
    return lines;
}
