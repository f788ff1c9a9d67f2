/*
 * Reads the command-line options for watching folders into a TWatchOptions and supplies their help
 * text. WatchOptionTakesValue tells which names come with a value, and ReadWatchOption then takes
 * that value together with the name. Nothing is kept between calls: settings gather in the
 * caller's struct, so options may come in any order, and the return value tells a foreign option
 * from a bad value.
 */
#include "watchoptions.h"

#include "watchrules.h"

// These three names must stay in step with the branches of ReadWatchOption that use `value`; an
// option that needs a value has to be added in both places.
bool WatchOptionTakesValue(const QString &name)
{
    return name == QLatin1String("--ruhezeit") || name == QLatin1String("--abfrage")
        || name == QLatin1String("--zustand");
}

// Names are compared exactly, upper and lower case included. `error` is written only where -1 is
// returned. A switch given twice changes nothing more, and a second --zustand replaces the first
// path.
int ReadWatchOption(const QString &name, const QString &value, TWatchOptions &options, QString &error)
{
    if (name == QLatin1String("--beobachten")) {
        options.Enabled = true;
    } else if (name == QLatin1String("--nur-neue")) {
        options.NewOnly = true;
    } else if (name == QLatin1String("--ruhezeit")) {
        // A day at most, as for the time limit.
        if (!ReadSeconds(value, 0.1, 86400, options.QuietMs)) {
            // The text repeats the limits passed to ReadSeconds, with the German decimal comma;
            // change both together.
            error
                = QStringLiteral("Die Ruhezeit muss eine Zahl von 0,1 bis 86400 Sekunden sein, nicht „%1“.").arg(value);
            return -1;
        }
    } else if (name == QLatin1String("--abfrage")) {
        if (!ReadSeconds(value, 0.1, 86400, options.PollMs)) {
            error = QStringLiteral("Der Abstand der Abfragen muss eine Zahl von 0,1 bis 86400 Sekunden sein, nicht "
                                   "„%1“.")
                        .arg(value);
            return -1;
        }
    } else if (name == QLatin1String("--immer-abfragen")) {
        options.PollAlways = true;
    } else if (name == QLatin1String("--zustand")) {
        // An empty StateFile is also the default of TWatchOptions, so an empty path could not be
        // told from an option that was never given.
        if (value.isEmpty()) {
            error = QStringLiteral("Der Option %1 fehlt ihr Wert.").arg(name);
            return -1;
        }
        options.StateFile = value;
    } else if (name == QLatin1String("--sortieren")) {
        options.Sort = true;
    } else if (name == QLatin1String("--ordner-fehlt-beenden")) {
        options.ExitWhenFolderMissing = true;
    } else if (name == QLatin1String("--melden")) {
        options.Notify = true;
    } else {
        // A name not known here leaves `options` and `error` as they were.
        return 0;
    }
    return 1;
}

QString WatchHelpText()
{
    // The defaults named in this text, 2 and 5 seconds, repeat QuietMs = 2000 and PollMs = 5000
    // from TWatchOptions. They are not derived from them, so a changed default must be changed
    // here too.
    return QStringLiteral(
        "\n"
        "Ordner beobachten: dududozid-check --beobachten [OPTIONEN] ORDNER ...\n"
        "Prüft jede XML-Datei, die im ORDNER (mit -r auch in Unterordnern) geschrieben oder hineinverschoben\n"
        "wird, sobald sie vollständig ist, und erneut, wenn sie neu geschrieben wird. Dateinamen, die ein\n"
        "Schreiber während des Schreibens benutzt (mit . am Anfang, ~ am Ende, .tmp, .part), bleiben bis zur\n"
        "Umbenennung unberührt. Jedes Ergebnis wird geschrieben, sobald die Datei fertig ist, mit der Zeit der\n"
        "Prüfung; möglich sind die Formate text, gnu und jsonl. -s, -r, -j, --zeitlimit gelten wie sonst.\n"
        "  --beobachten            die genannten Ordner beobachten, bis SIGINT oder SIGTERM kommt\n"
        "  --ruhezeit SEK          so lange muss eine Datei nach dem Schreiben unverändert bleiben (Vorgabe: 2)\n"
        "  --abfrage SEK           Abstand der Abfragen auf Netzlaufwerken (NFS, SMB/CIFS, FUSE), die keine\n"
        "                          Ereignisse über fremde Schreibvorgänge melden (Vorgabe: 5)\n"
        "  --immer-abfragen        jeden Ordner abfragen, auch wo das System Ereignisse meldet\n"
        "  --nur-neue              Dateien, die beim Start schon da sind, nicht prüfen\n"
        "  --zustand DATEI         geprüfte Dateien in DATEI merken: nach einem Neustart wird nur geprüft,\n"
        "                          was neu ist oder sich geändert hat\n"
        "  --sortieren             geprüfte Dateien nach ok/ (konform) oder fehler/ neben ihnen verschieben\n"
        "  --ordner-fehlt-beenden  fehlt ein Ordner oder verschwindet er, mit Status 2 enden, statt auf ihn\n"
        "                          zu warten\n"
        "  --melden                je Gruppe zusammen geprüfter Dateien eine Desktop-Benachrichtigung mit den\n"
        "                          Zahlen und den Namen nicht konformer Dateien; ohne Desktop-Sitzung ein Hinweis\n"
        "Beendigungsstatus beim Beobachten: 0 nach SIGTERM, 130 nach SIGINT (Strg+C) oder SIGHUP, 2 bei einem\n"
        "Aufruffehler, einem fehlenden Ordner mit --ordner-fehlt-beenden oder einem Schreibfehler der Ausgabe.\n");
}
