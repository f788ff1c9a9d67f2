/*
 * Makes German the default locale, then installs the Qt and QScintilla catalogues found in one
 * folder. The application object must exist by then, as it owns the translators.
 */
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool LoadGermanTranslations()
{
    return LoadGermanTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool LoadGermanTranslations(const QString &folder)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);
    bool qtLoaded = false;
    for (const char *catalogue : { "qtbase", "qscintilla" }) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(german, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            // Only qtbase decides the result; a missing qscintilla catalogue still gives true.
            qtLoaded = qtLoaded || QLatin1String(catalogue) == QLatin1String("qtbase");
        } else {
            delete translator;
        }
    }
    return qtLoaded;
}
