#pragma once

#include "checker.h"
#include "options.h"

#include <QByteArray>
#include <QString>

#include <functional>

// What watching folders needs from the checker's start: the options, the
// check's set-up (validator, schema or the choice by root element, catalogs,
// the private folder of copies), and where messages and results go.
struct TWatchContext
{
    TCliOptions Options;
    TCheckSetup Setup;
    std::function<void(const QString &text)> Message; // a German line on standard error
    std::function<bool(const QByteArray &bytes)> Write; // results on standard output; false once writing failed
};

// Watches the folders of `context.Options.Paths` until SIGTERM (0), SIGINT or
// SIGHUP (130): every XML file written or moved into them is checked once it
// stayed unchanged for the quiet period, through the same batch checks as a
// plain run, and its result written at once. 2 for a folder missing with
// --ordner-fehlt-beenden, a failed write of the output, or too few handles.
int RunWatch(TWatchContext context);
