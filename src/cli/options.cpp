/*
 * Turns the argument list into one set of options, or into a German message for the first thing
 * found wrong. The parser walks the arguments once from left to right, splits each option into
 * name and value, and hands numbers and keywords to small readers that write their target only
 * when the value is accepted. Rules that join several options are checked after the walk, because
 * options may come in any order. Paths are collected just as given. The usage and help texts are
 * plain literals that nothing ties to the parser, so both have to be changed together.
 */
#include "options.h"

namespace {

// Zero is refused because the caller takes a job count of 0 to mean that none was given and then
// uses the number of processor cores. `jobs` keeps its former value on failure.
bool ReadJobs(const QString &text, int &jobs, QString &error)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // `ok` is false for empty text, for text that is no number and for one too large for an int,
    // so a bad value cannot slip through as the 0 that toInt returns.
    if (!ok || value < 1 || value > 256) {
        error = QStringLiteral("Die Anzahl der gleichzeitigen Prüfungen muss eine Zahl von 1 bis 256 sein, nicht „%1“.")
                    .arg(text);
        return false;
    }
    jobs = value;
    return true;
}

// The comparison is exact and minds letter case: "json" is accepted, "JSON" and an empty value end
// in the error.
bool ReadFormat(const QString &text, TOutputFormat &format, QString &error)
{
    if (text == QLatin1String("text"))
        format = TOutputFormat::Text;
    else if (text == QLatin1String("gnu"))
        format = TOutputFormat::Gnu;
    else if (text == QLatin1String("json"))
        format = TOutputFormat::Json;
    else if (text == QLatin1String("jsonl"))
        format = TOutputFormat::Jsonl;
    else if (text == QLatin1String("junit"))
        format = TOutputFormat::Junit;
    else if (text == QLatin1String("sarif"))
        format = TOutputFormat::Sarif;
    else if (text == QLatin1String("html"))
        format = TOutputFormat::Html;
    else {
        error = QStringLiteral(
            "Unbekanntes Ausgabeformat „%1“: erlaubt sind text, gnu, json, jsonl, junit, sarif und html.")
                    .arg(text);
        return false;
    }
    return true;
}

// The choice is accepted with every format, but the caller acts on bytes only together with gnu.
bool ReadColumns(const QString &text, TColumnKind &columns, QString &error)
{
    if (text == QLatin1String("zeichen"))
        columns = TColumnKind::Characters;
    else if (text == QLatin1String("bytes"))
        columns = TColumnKind::Bytes;
    else {
        error = QStringLiteral("Unbekannte Spaltenzählung „%1“: erlaubt sind zeichen und bytes.").arg(text);
        return false;
    }
    return true;
}

// Unlike the job count, 0 is a valid value here: it switches the limit off.
bool ReadTimeLimit(const QString &text, int &seconds, QString &error)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // A day at most: beyond that the clock's milliseconds would not fit.
    if (!ok || value < 0 || value > 86400) {
        error = QStringLiteral("Das Zeitlimit muss eine Zahl von 0 (keines) bis 86400 Sekunden sein, nicht „%1“.")
                    .arg(text);
        return false;
    }
    seconds = value;
    return true;
}

// Watching goes on without end: its results are a stream, written as each
// file is done, so a format that is one document at the end of a run cannot
// carry them; and its names are folders, not standard input or a list.
bool CheckWatchOptions(const TCliOptions &options, QString &error)
{
    const TWatchOptions &watch = options.Watch;
    if (!watch.Enabled) {
        // Without --beobachten, a watch option is noticed by its field differing from a fresh
        // TWatchOptions. An interval given with exactly its default value therefore looks as if it
        // had not been given and passes.
        if (watch.NewOnly || watch.StateFile.size() || watch.Sort || watch.PollAlways || watch.ExitWhenFolderMissing
            || watch.Notify || watch.QuietMs != TWatchOptions().QuietMs || watch.PollMs != TWatchOptions().PollMs) {
            error = QStringLiteral("Diese Option gilt nur zusammen mit --beobachten.");
            return false;
        }
        return true;
    }
    if (options.Format != TOutputFormat::Text && options.Format != TOutputFormat::Gnu
        && options.Format != TOutputFormat::Jsonl) {
        error = QStringLiteral("Mit --beobachten ist nur ein fortlaufendes Format möglich: text, gnu oder jsonl. "
                               "json, junit und sarif sind Dokumente, die erst am Ende eines Laufs vollständig "
                               "wären; wählen Sie etwa --format jsonl.");
        return false;
    }
    // Only the bare "-" counts as standard input; a folder of that name can still be given as
    // "./-".
    if (!options.FilesFrom.isEmpty() || options.Paths.contains(QStringLiteral("-"))) {
        error = QStringLiteral("Mit --beobachten werden Ordner genannt, keine Namensliste und nicht die "
                               "Standardeingabe.");
        return false;
    }
    return true;
}

} // namespace

// Returns false at the first error, with `options` then only partly filled, so the caller must not
// use it. An option given twice keeps its last value, while paths add up in their order.
bool ParseCliOptions(const QStringList &arguments, TCliOptions &options, QString &error)
{
    // Starts from the defaults, so nothing the caller left in `options` survives, and the later
    // checks see only what these arguments set.
    options = TCliOptions();
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone "-" is a path, as is an empty argument. After "--" everything is one: in "-- -r"
        // the second argument names a file called "-r".
        if (optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            options.Paths.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // An option with a value: "-s NAME", "-sNAME", "--schema NAME" or "--schema=NAME".
        QString name = argument;
        QString value;
        bool hasValue = false;
        if (argument.startsWith(QLatin1String("--"))) {
            // Splits at the first equals sign only, so "--schema=a=b" gives the value "a=b".
            // "--schema=" has a value too, an empty one, and does not take the next argument in
            // its place.
            const qsizetype equals = argument.indexOf(u'=');
            if (equals > 0) {
                name = argument.left(equals);
                value = argument.mid(equals + 1);
                hasValue = true;
            }
        } else if (argument.size() > 2) {
            // Short options cannot be bundled: "-rh" becomes "-r" with the value "h" and is
            // refused below. An equals sign is not cut off either: "-s=x" gives the value "=x".
            name = argument.left(2);
            value = argument.mid(2);
            hasValue = true;
        }
        // A new option with a value must be listed here as well as in the chain below; otherwise
        // its "--name=value" form is refused as unknown.
        const bool takesValue = name == QLatin1String("-s") || name == QLatin1String("--schema")
            || name == QLatin1String("-j") || name == QLatin1String("--jobs") || name == QLatin1String("--format")
            || name == QLatin1String("--spalten") || name == QLatin1String("--zeitlimit")
            || name == QLatin1String("--files-from") || WatchOptionTakesValue(name);
        if (takesValue && !hasValue) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("Der Option %1 fehlt ihr Wert.").arg(name);
                return false;
            }
            // The next argument is taken whatever it looks like, which lets "--files-from -" work;
            // likewise "-s -r" names a schema "-r". Moving `i` on keeps the value from being read
            // again as a path.
            value = arguments.at(++i);
            hasValue = true;
        }
        // Catches a value on a plain switch, such as "--rekursiv=ja", and unknown options written
        // with one.
        if (!takesValue && hasValue) {
            error = QStringLiteral("Unbekannte Option „%1“.").arg(argument);
            return false;
        }

        if (name == QLatin1String("-h") || name == QLatin1String("--help") || name == QLatin1String("--hilfe")) {
            // Only noted, not acted on: a mistake elsewhere in the arguments still makes the whole
            // call fail instead of showing the help.
            options.Help = true;
        } else if (name == QLatin1String("-V") || name == QLatin1String("--version")) {
            options.Version = true;
        } else if (name == QLatin1String("--schemas")) {
            options.ListSchemas = true;
        } else if (name == QLatin1String("-r") || name == QLatin1String("--rekursiv")) {
            options.Recursive = true;
        } else if (name == QLatin1String("-s") || name == QLatin1String("--schema")) {
            // An empty name must not get through, as the caller reads an empty schema as "no -s
            // given" and would choose by root element instead.
            if (value.isEmpty()) {
                error = QStringLiteral("Der Option %1 fehlt ihr Wert.").arg(name);
                return false;
            }
            options.Schema = value;
        } else if (name == QLatin1String("-j") || name == QLatin1String("--jobs")) {
            if (!ReadJobs(value, options.Jobs, error))
                return false;
        } else if (name == QLatin1String("--format")) {
            if (!ReadFormat(value, options.Format, error))
                return false;
        } else if (name == QLatin1String("--spalten")) {
            if (!ReadColumns(value, options.Columns, error))
                return false;
        } else if (name == QLatin1String("--zeitlimit")) {
            if (!ReadTimeLimit(value, options.TimeLimitSeconds, error))
                return false;
        } else if (name == QLatin1String("--leer-ok")) {
            options.EmptyOk = true;
        } else if (name == QLatin1String("--files-from")) {
            // An empty value would look later as if no list had been named.
            if (value.isEmpty()) {
                error = QStringLiteral("Der Option %1 fehlt ihr Wert.").arg(name);
                return false;
            }
            options.FilesFrom = value;
        } else if (name == QLatin1String("-0") || name == QLatin1String("--null")) {
            // The result has three cases: 0 means the name is no watch option and falls through to
            // the unknown option below, a negative number is a failure, and anything else means it
            // was taken.
            options.NullSeparated = true;
        } else if (const int read = ReadWatchOption(name, value, options.Watch, error); read != 0) {
            if (read < 0)
                return false;
        } else {
            error = QStringLiteral("Unbekannte Option „%1“.").arg(argument);
            return false;
        }
    }
    if (!CheckWatchOptions(options, error))
        return false;
    if (options.NullSeparated && options.FilesFrom.isEmpty()) {
        error = QStringLiteral("Die Option -0 gilt nur zusammen mit --files-from.");
        return false;
    }
    // Counts the lab files and the name list together, since the first reader would use up the
    // stream: "- -" gives 2, and so does "--files-from - -". A "-" inside the list does not
    // matter, because the caller turns it into "./-".
    if (options.Paths.count(QStringLiteral("-")) + (options.FilesFrom == QLatin1String("-") ? 1 : 0) > 1) {
        error = QStringLiteral("Die Standardeingabe kann nur einmal gelesen werden.");
        return false;
    }
    // Help, version and schema list need no input, and --leer-ok allows a run without any. A named
    // list is enough even if it turns out empty; that is for the caller to judge once it is read.
    if (!options.Help && !options.Version && !options.ListSchemas && options.Paths.isEmpty()
        && options.FilesFrom.isEmpty() && !options.EmptyOk) {
        error = QStringLiteral("Es ist keine Datei und kein Ordner angegeben.");
        return false;
    }
    return true;
}

// The short form, which the caller writes to standard error beneath the message of a failed parse.
QString UsageText()
{
    return QStringLiteral("Aufruf: dududozid-check [OPTIONEN] [--] DATEI|ORDNER|- ...\n"
                          "Mehr mit: dududozid-check --help\n");
}

// The full text for standard output. The watch options' part is appended from WatchHelpText.
QString HelpText()
{
    // Ranges, defaults and exit statuses are written out by hand here. The doubled backslashes
    // near the end print as a visible \n or \xHH instead of taking effect as escapes.
    return QStringLiteral(
               "Aufruf: dududozid-check [OPTIONEN] [--] DATEI|ORDNER|- ...\n"
               "Prüft Labordateien gegen ein XML-Schema der Installation, mit denselben Regeln wie das "
               "Programmfenster.\n"
               "Ein Ordner steht für seine *.xml-Dateien, - für eine Labordatei auf der Standardeingabe.\n"
               "\n"
               "Optionen:\n"
               "  -s, --schema NAME       Schema aus dem Katalog (Name aus der Liste, Pfad im Ordner XSD oder ein\n"
               "                          Dateiname, den nur ein Schema trägt; Groß-/Kleinschreibung egal) oder\n"
               "                          Pfad zu einer .xsd-Datei; ohne: für jede Datei das Schema, das ihr\n"
               "                          Wurzelelement deklariert (bei mehreren das erste, das sie gültig nennt)\n"
               "      --schemas           den Schema-Katalog mit den Wurzelelementen zeigen (* = vorausgewählt)\n"
               "                          und enden\n"
               "  -r, --rekursiv          auch die Unterordner durchsuchen\n"
               "      --files-from DATEI  die zu prüfenden Namen aus DATEI lesen (- = Standardeingabe), einer je "
               "Zeile\n"
               "  -0, --null              die Namen in --files-from enden mit einem NUL-Byte (find -print0)\n"
               "      --leer-ok           keine gefundene Datei ist kein Fehler (sonst Beendigungsstatus 2)\n"
               "  -j, --jobs N            N Prüfungen gleichzeitig (Vorgabe: Anzahl der Prozessorkerne)\n"
               "      --zeitlimit SEK     höchstens SEK Sekunden je Datei (Vorgabe: 300, 0 = keine Grenze);\n"
               "                          länger dauernde Prüfungen werden beendet (Status zeitlimit)\n"
               "      --format FORMAT     text (Vorgabe), gnu (PFAD:ZEILE:SPALTE: Fehler: ERKLÄRUNG — MELDUNG),\n"
               "                          json, jsonl (ein JSON-Objekt je Datei und Zeile), junit, sarif oder\n"
               "                          html (ein Prüfbericht für alle Dateien, druckbar auf A4)\n"
               "      --spalten ART       zeichen (Vorgabe) oder bytes: wie gnu die Spalte zählt (vim: bytes)\n"
               "  -h, --help, --hilfe     diese Hilfe zeigen\n"
               "  -V, --version           die Programmversion zeigen\n"
               "  --                      beendet die Optionen\n"
               "\n"
               "Ergebnisse gehen auf die Standardausgabe, Meldungen und der Fortschritt auf die "
               "Standardfehlerausgabe.\n"
               "Beendigungsstatus: 0 alle Dateien konform, 1 mindestens eine Datei mit Fehlern, abgelehnt, nicht\n"
               "lesbar, ohne passendes Schema, nicht geprüft oder über dem Zeitlimit, 2 Aufruffehler, unvollständige\n"
               "Installation, ein unbekanntes oder mit -s genanntes unbrauchbares Schema, keine XML-Datei gefunden,\n"
               "eine unlesbare Namensliste oder ein Schreibfehler der Ausgabe, 130 abgebrochen (Strg+C).\n"
               "Steuerzeichen in Dateinamen und Meldungen erscheinen in text, gnu, junit und html als \\n, \\r, "
               "\\xHH;\n"
               "Bytes eines Dateinamens, die kein gültiges UTF-8 sind, erscheinen in allen Formaten als \\xHH.\n")
        + WatchHelpText();
}
