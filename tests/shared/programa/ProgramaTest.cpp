/*
 * Checks the program folder, the Temp folder derived from it and the override that replaces both.
 */
#include "shared/programa/Programa.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tn;

TEST(Programa, FolderOfTheExecutableAndItsTemp) {
    const QString pasta = PastaPrograma();
    ASSERT_TRUE(pasta.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo::exists(pasta + QStringLiteral("shared_tests")));
    EXPECT_EQ(PastaTemp(), pasta + QStringLiteral("Temp/"));
    DefinirPastaPrograma(QStringLiteral("/opt/tornivo"));
    EXPECT_EQ(PastaTemp(), QStringLiteral("/opt/tornivo/Temp/"));
    // The override is global to the process; a null string restores the executable's own folder.
    DefinirPastaPrograma(QString());
    EXPECT_EQ(PastaPrograma(), pasta);
}
