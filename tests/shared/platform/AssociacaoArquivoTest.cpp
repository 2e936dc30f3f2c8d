#include "shared/platform/AssociacaoArquivo.h"

#include "fixtures/TestEnv.h"
#include "shared/processo/ProcessoDesacoplado.h"
#include "shared/programa/TnErro.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tn;
using tnt::PastaTemporaria;

namespace {

// The user's folders point into a temporary home for the test's length.
class FileAssociation : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            FAntigas.append(qgetenv(v));
        }
        qputenv("HOME", QFile::encodeName(FHome.Caminho()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(FHome.Arquivo(QStringLiteral("dados"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FHome.Arquivo(QStringLiteral("config"))));
        DefinirIniciadorDesacoplado([this](const QString& programa, const QStringList& args) {
            FInicios.append(QFileInfo(programa).fileName() + QLatin1Char(' ') +
                            args.join(QLatin1Char(' ')));
            return true;
        });
    }
    void TearDown() override {
        DefinirIniciadorDesacoplado({});
        int i = 0;
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            if (FAntigas[i].isNull()) {
                qunsetenv(v);
            } else {
                qputenv(v, FAntigas[i]);
            }
            ++i;
        }
    }
    QString Ler(const char* nome) const {
        return QString::fromUtf8(tnt::LerArquivo(FHome.Arquivo(QString::fromLatin1(nome))));
    }

    PastaTemporaria FHome;
    QList<QByteArray> FAntigas;
    QStringList FInicios;
};

} // namespace

TEST_F(FileAssociation, RegistersTypeEntryAndDefault) {
    RegistrarExtensao(QStringLiteral("Tornivo"), QStringLiteral("/opt/tornivo/tornivo"),
                      QStringLiteral("tnv"));
    const QString mime = Ler("dados/mime/packages/tornivo.xml");
    EXPECT_TRUE(mime.contains(QStringLiteral("<mime-type type=\"application/x-tornivo\">")));
    EXPECT_TRUE(mime.contains(QStringLiteral("<glob pattern=\"*.tnv\"/>")));
    const QString desktop = Ler("dados/applications/tornivo.desktop");
    EXPECT_TRUE(desktop.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // Bare: xdg-open without a desktop environment cannot read a quoted program.
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nExec=/opt/tornivo/tornivo %f\n")));
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nMimeType=application/x-tornivo;\n")));
    EXPECT_EQ(Ler("config/mimeapps.list"),
              QStringLiteral("[Default Applications]\napplication/x-tornivo=tornivo.desktop\n"));
    const QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    EXPECT_EQ(FInicios.contains(QStringLiteral("update-mime-database ") +
                                FHome.Arquivo(QStringLiteral("dados/mime"))),
              !mimeTool.isEmpty());
}

TEST_F(FileAssociation, AnotherDefaultIsReplacedAndTheRestKept) {
    FHome.Escrever(QStringLiteral("config/mimeapps.list"),
                   "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                   "[Default Applications]\ntext/html=firefox.desktop\n"
                   "application/x-tornivo=outro.desktop\n\n[Removed Associations]\n");
    RegistrarExtensao(QStringLiteral("Tornivo"), QStringLiteral("/opt/tornivo/tornivo"),
                      QStringLiteral("tnv"));
    EXPECT_EQ(Ler("config/mimeapps.list"),
              QStringLiteral("[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                             "[Default Applications]\ntext/html=firefox.desktop\n"
                             "application/x-tornivo=tornivo.desktop\n\n"
                             "[Removed Associations]\n"));
}

TEST_F(FileAssociation, ProgramPathWithReservedCharactersIsQuotedForTheExecLine) {
    RegistrarExtensao(QStringLiteral("Tornivo"),
                      QStringLiteral("/opt/My \"Apps\" $x\\100%/tornivo"), QStringLiteral("tnv"));
    EXPECT_TRUE(Ler("dados/applications/tornivo.desktop")
                    .contains(QStringLiteral(
                        "\nExec=\"/opt/My \\\\\"Apps\\\\\" \\\\$x\\\\\\\\100%%/tornivo\" %f\n")));
    // A blank alone is reason enough; a letter outside ASCII is not.
    RegistrarExtensao(QStringLiteral("Tornivo"), QStringLiteral("/opt/meus programas/tornivo"),
                      QStringLiteral("tnv"));
    EXPECT_TRUE(Ler("dados/applications/tornivo.desktop")
                    .contains(QStringLiteral("\nExec=\"/opt/meus programas/tornivo\" %f\n")));
    RegistrarExtensao(QStringLiteral("Tornivo"), QStringLiteral("/opt/aplicação/tornivo"),
                      QStringLiteral("tnv"));
    EXPECT_TRUE(Ler("dados/applications/tornivo.desktop")
                    .contains(QStringLiteral("\nExec=/opt/aplicação/tornivo %f\n")));
}

TEST_F(FileAssociation, FailuresCarryTheRegistrationMessage) {
    // The data folder is a file: nothing can be created under it.
    FHome.Escrever(QStringLiteral("dados"), "x");
    try {
        RegistrarExtensao(QStringLiteral("Tornivo"), QStringLiteral("/opt/tornivo/tornivo"),
                          QStringLiteral("tnv"));
        ADD_FAILURE() << "no error raised";
    } catch (const TnErro& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral(
            "Não foi possível criar o registro da extensão tnv! Verifique os direitos de usuário "
            "do Sistema Operacional.\r\nMsg Original: ")))
            << e.what();
    }
    EXPECT_THROW(RegistrarExtensao(QStringLiteral("Tornivo"), QStringLiteral("/x/tornivo"),
                                   QStringLiteral("t/../nv")),
                 TnErro);
    EXPECT_THROW(RegistrarExtensao(QStringLiteral("Tornivo"), QStringLiteral("/x/tor\nnivo"),
                                   QStringLiteral("tnv")),
                 TnErro);
}
