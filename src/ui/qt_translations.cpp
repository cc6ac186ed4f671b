/*
 * Keeps at most one Qt translator installed and swaps it when the language changes.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace tolvane {

QtTranslations::~QtTranslations() {
    // The application does not own its translators, so this one is taken out before its memory
    // goes.
    if (installed_)
        QCoreApplication::removeTranslator(installed_.get());
}

void QtTranslations::use(const std::string& lang) {
    if (installed_) {
        QCoreApplication::removeTranslator(installed_.get());
        installed_.reset();
    }
    const QLocale locale(QString::fromStdString(lang));
    // Dialogs built from here on (the colour chooser's labels, number formats) follow it too.
    QLocale::setDefault(locale);
    if (lang == "en")
        return;
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(locale, "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator.get())) {
        // Kept only once loaded and installed; otherwise the local pointer frees it and installed_
        // stays empty.
        installed_ = std::move(translator);
    }
}

}  // namespace tolvane
