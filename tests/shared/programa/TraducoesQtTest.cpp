#include "shared/programa/TraducoesQt.h"

#include "fixtures/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

#include <gtest/gtest.h>

using namespace tn;

namespace {

// The file picker of a Portuguese desktop speaks Portuguese; a language the
// system has no translation for leaves Qt's English alone.
TEST(TraducoesQt, PortugueseWhenThereIsOneAndEnglishWhenNot) {
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    TN_REQUIRE(QDir(pasta).exists(QStringLiteral("qtbase_pt_BR.qm")),
               "qt6-translations-l10n is needed");
    int argc = 1;
    char nome[] = "traducoes";
    char* argv[] = {nome, nullptr};
    QCoreApplication app(argc, argv);
    EXPECT_FALSE(InstalarTraducoesQt(QLocale(QStringLiteral("tlh"))));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    EXPECT_TRUE(InstalarTraducoesQt(QLocale(QStringLiteral("pt_BR"))));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

} // namespace
