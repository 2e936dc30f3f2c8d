/*
 * Loads Qt's base translation for a locale and hands it to the application, whose child the
 * translator is, so it lives until the application is destroyed.
 */
#include "shared/programa/TraducoesQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tn {

bool InstalarTraducoesQt(const QLocale& locale) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return false;
    }
    auto* traducao = new QTranslator(app);
    if (!traducao->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traducao;
        return false;
    }
    return QCoreApplication::installTranslator(traducao);
}

} // namespace tn
