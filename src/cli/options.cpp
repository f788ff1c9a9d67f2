#include "options.h"

namespace {

bool ReadJobs(const QString &text, int &jobs, QString &error)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > 256) {
        error = QStringLiteral("Die Anzahl der gleichzeitigen Prüfungen muss eine Zahl von 1 bis 256 sein, nicht „%1“.")
                    .arg(text);
        return false;
    }
    jobs = value;
    return true;
}

bool ReadFormat(const QString &text, TOutputFormat &format, QString &error)
{
    if (text == QLatin1String("text"))
        format = TOutputFormat::Text;
    else if (text == QLatin1String("gnu"))
        format = TOutputFormat::Gnu;
    else if (text == QLatin1String("json"))
        format = TOutputFormat::Json;
    else if (text == QLatin1String("junit"))
        format = TOutputFormat::Junit;
    else {
        error = QStringLiteral("Unbekanntes Ausgabeformat „%1“: erlaubt sind text, gnu, json und junit.").arg(text);
        return false;
    }
    return true;
}

} // namespace

bool ParseCliOptions(const QStringList &arguments, TCliOptions &options, QString &error)
{
    options = TCliOptions();
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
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
            const qsizetype equals = argument.indexOf(u'=');
            if (equals > 0) {
                name = argument.left(equals);
                value = argument.mid(equals + 1);
                hasValue = true;
            }
        } else if (argument.size() > 2) {
            name = argument.left(2);
            value = argument.mid(2);
            hasValue = true;
        }
        const bool takesValue = name == QLatin1String("-s") || name == QLatin1String("--schema")
            || name == QLatin1String("-j") || name == QLatin1String("--jobs") || name == QLatin1String("--format");
        if (takesValue && !hasValue) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("Der Option %1 fehlt ihr Wert.").arg(name);
                return false;
            }
            value = arguments.at(++i);
            hasValue = true;
        }
        if (!takesValue && hasValue) {
            error = QStringLiteral("Unbekannte Option „%1“.").arg(argument);
            return false;
        }

        if (name == QLatin1String("-h") || name == QLatin1String("--hilfe")) {
            options.Help = true;
        } else if (name == QLatin1String("--version")) {
            options.Version = true;
        } else if (name == QLatin1String("--schemas")) {
            options.ListSchemas = true;
        } else if (name == QLatin1String("-r") || name == QLatin1String("--rekursiv")) {
            options.Recursive = true;
        } else if (name == QLatin1String("-s") || name == QLatin1String("--schema")) {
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
        } else {
            error = QStringLiteral("Unbekannte Option „%1“.").arg(argument);
            return false;
        }
    }
    if (!options.Help && !options.Version && !options.ListSchemas && options.Paths.isEmpty()) {
        error = QStringLiteral("Es ist keine Datei und kein Ordner angegeben.");
        return false;
    }
    return true;
}

QString UsageText()
{
    return QStringLiteral("Aufruf: dududozid-check [OPTIONEN] DATEI|ORDNER ...\n"
                          "Mehr mit: dududozid-check --hilfe\n");
}

QString HelpText()
{
    return QStringLiteral(
        "Aufruf: dududozid-check [OPTIONEN] DATEI|ORDNER ...\n"
        "Prüft Labordateien gegen ein XML-Schema der Installation, mit denselben Regeln wie das Programmfenster.\n"
        "Ein Ordner steht für seine *.xml-Dateien.\n"
        "\n"
        "Optionen:\n"
        "  -s, --schema NAME       Schema aus dem Katalog (Dateiname oder Pfad im Schemasatz,\n"
        "                          Groß-/Kleinschreibung egal) oder Pfad zu einer .xsd-Datei; ohne:\n"
        "                          für jede Datei das Schema, das ihr Wurzelelement deklariert\n"
        "      --schemas           den Schema-Katalog mit den Wurzelelementen zeigen (* = vorausgewählt)\n"
        "                          und enden\n"
        "  -r, --rekursiv          auch die Unterordner durchsuchen\n"
        "  -j, --jobs N            N Prüfungen gleichzeitig (Vorgabe: Anzahl der Prozessorkerne)\n"
        "      --format FORMAT     text (Vorgabe), gnu (PFAD:ZEILE:SPALTE: Fehler: ERKLÄRUNG — MELDUNG),\n"
        "                          json (mit \"erklaerung\" neben \"message\") oder junit\n"
        "  -h, --hilfe             diese Hilfe zeigen\n"
        "      --version           die Programmversion zeigen\n"
        "\n"
        "Beendigungsstatus: 0 alle Dateien konform, 1 mindestens eine Datei mit Fehlern, abgelehnt oder\n"
        "nicht lesbar, 2 Aufruffehler, unvollständige Installation, ein unbrauchbares Schema, eine Datei\n"
        "ohne passendes Schema oder ein Schreibfehler der Ausgabe, 130 abgebrochen (Strg+C).\n"
        "Steuerzeichen in Dateinamen und Meldungen erscheinen in text und gnu als \\n, \\r, \\xHH.\n");
}
