/*
 * Registers a file extension for the current user and checks the files this leaves behind: the
 * MIME type, the desktop entry and the default program. The fixture moves the user's and the
 * system's data folders into a temporary home through environment variables, so the desktop of
 * whoever runs the tests is not touched. Programs started through the launcher are only recorded.
 * The default, however, is read back by running xdg-mime itself, which sees the same folders
 * because it inherits the environment.
 */
#include "shared/platform/AssociacaoArquivo.h"

#include "fixtures/TestEnv.h"
#include "shared/processo/ProcessoDesacoplado.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tn;
using tnt::PastaTemporaria;

namespace {

// The user's folders point into a temporary home for the test's length.
class FileAssociation : public ::testing::Test {
protected:
    void SetUp() override {
        // The old values are stored by position, so this list and the one in TearDown must have
        // the same names in the same order.
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"}) {
            FAntigas.append(qgetenv(v));
        }
        qputenv("HOME", QFile::encodeName(FHome.Caminho()));
        // The system's data folders hold no entry of ours unless a test puts
        // the package's there.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(FHome.Arquivo(QStringLiteral("sistema"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(FHome.Arquivo(QStringLiteral("dados"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FHome.Arquivo(QStringLiteral("config"))));
        // Only the file name of the program is recorded, so the checks do not depend on the folder
        // a tool is installed in. The tool does not run, and the answer is that it started.
        DefinirIniciadorDesacoplado([this](const QString& programa, const QStringList& args) {
            FInicios.append(QFileInfo(programa).fileName() + QLatin1Char(' ') +
                            args.join(QLatin1Char(' ')));
            return true;
        });
    }
    void TearDown() override {
        DefinirIniciadorDesacoplado({});
        int i = 0;
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"}) {
            // Null means the variable was not set before; setting it to an empty value would not
            // be the same.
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
    // The default for the type as the desktop's own tool reads it back.
    static QString PadraoXdg(const QString& tipo) {
        // Without xdg-mime on the machine the process does not start and the result is an empty
        // string.
        QProcess p;
        p.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), tipo});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    PastaTemporaria FHome;
    QList<QByteArray> FAntigas;
    QStringList FInicios;
};

} // namespace

// The plain case, with nothing registered before and no package entry among the system's folders.
TEST_F(FileAssociation, RegistersTypeEntryAndDefault) {
    RegistrarExtensao(QStringLiteral("Tornivo"), QStringLiteral("/opt/tornivo/tornivo"),
                      QStringLiteral("tnv"));
    const QString mime = Ler("dados/mime/packages/tornivo.xml");
    EXPECT_TRUE(mime.contains(QStringLiteral("<mime-type type=\"application/x-tornivo\">")));
    EXPECT_TRUE(mime.contains(QStringLiteral("<glob pattern=\"*.tnv\"/>")));
    // A name of its own, never the package's entry's: that one must not be
    // shadowed. A whole entry, with icon and category, as the menu shows it.
    EXPECT_FALSE(
        QFileInfo::exists(FHome.Arquivo(QStringLiteral("dados/applications/tornivo.desktop"))));
    const QString desktop = Ler("dados/applications/tornivo-local.desktop");
    EXPECT_TRUE(desktop.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // Bare: xdg-open without a desktop environment cannot read a quoted program.
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nExec=/opt/tornivo/tornivo %f\n")));
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nMimeType=application/x-tornivo;\n")));
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nIcon=tornivo\n")));
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nCategories=Utility;Archiving;\n")));
    // Proves that the entry and the default fit together for another program, not only that the
    // text was written.
    EXPECT_EQ(PadraoXdg(QStringLiteral("application/x-tornivo")),
              QStringLiteral("tornivo-local.desktop"));
    // The tool is started only where it is installed, so the expected result depends on the
    // machine: recorded if found, absent if not.
    const QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    EXPECT_EQ(FInicios.contains(QStringLiteral("update-mime-database ") +
                                FHome.Arquivo(QStringLiteral("dados/mime"))),
              !mimeTool.isEmpty());
    const QString validar = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A further check for machines that have the validator; elsewhere the text checks above have
    // to do.
    if (!validar.isEmpty()) {
        QProcess p;
        // Joins both output channels, so that readAll below shows the validator's complaints on
        // whichever one they come.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(validar,
                {FHome.Arquivo(QStringLiteral("dados/applications/tornivo-local.desktop"))});
        p.waitForFinished();
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }
}

// Installed from the package, the system has the entry (with its icon and
// category) and the type: a start writes nothing, and the bare entry earlier
// versions wrote under the package's name, which hid the icon, goes away.
TEST_F(FileAssociation, PackagedProgramWritesNothingAndDropsTheOldShadowEntry) {
    const QString programa = FHome.Escrever(QStringLiteral("opt/tornivo/tornivo"), "#!/bin/sh\n");
    // The program has to look like a real one, with the right to execute it.
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The folder must exist before the link can be created in it.
    QDir().mkpath(FHome.Arquivo(QStringLiteral("bin")));
    // The system's entry below starts this link, while RegistrarExtensao is given the program's
    // real path. The package must be recognised although the two paths differ.
    QFile::link(programa, FHome.Arquivo(QStringLiteral("bin/tornivo")));
    // Lies in the folder XDG_DATA_DIRS points to, so it counts as installed for the whole system.
    FHome.Escrever(QStringLiteral("sistema/applications/tornivo.desktop"),
                   ("[Desktop Entry]\nType=Application\nName=Tornivo\nExec=" +
                    FHome.Arquivo(QStringLiteral("bin/tornivo")) +
                    " %f\nIcon=tornivo\nMimeType=application/x-tornivo;\n")
                       .toUtf8());
    // The bare entry under the package's name: it has no icon and no category and names the
    // program by its real path. In the user's folder it takes precedence over the system's entry
    // of the same name.
    const QByteArray antiga = ("[Desktop Entry]\nType=Application\nName=Tornivo\nExec=" + programa +
                               " %f\nMimeType=application/x-tornivo;\nTerminal=false\n")
                                  .toUtf8();
    FHome.Escrever(QStringLiteral("dados/applications/tornivo.desktop"), antiga);
    RegistrarExtensao(QStringLiteral("Tornivo"), programa, QStringLiteral("tnv"));
    EXPECT_FALSE(
        QFileInfo::exists(FHome.Arquivo(QStringLiteral("dados/applications/tornivo.desktop"))));
    EXPECT_FALSE(QFileInfo::exists(
        FHome.Arquivo(QStringLiteral("dados/applications/tornivo-local.desktop"))));
    // No type, no default and no started tool either: the system's entry is enough.
    EXPECT_FALSE(QFileInfo::exists(FHome.Arquivo(QStringLiteral("dados/mime"))));
    EXPECT_FALSE(QFileInfo::exists(FHome.Arquivo(QStringLiteral("config/mimeapps.list"))));
    EXPECT_TRUE(FInicios.isEmpty());

    // An entry the user edited by hand is the user's and stays.
    FHome.Escrever(QStringLiteral("dados/applications/tornivo.desktop"), antiga + "Icon=meu\n");
    // The program and the system's entry are the same as before; only the added Icon line makes
    // the difference. An entry is removed just when it is still as the program wrote it.
    RegistrarExtensao(QStringLiteral("Tornivo"), programa, QStringLiteral("tnv"));
    EXPECT_TRUE(
        QFileInfo::exists(FHome.Arquivo(QStringLiteral("dados/applications/tornivo.desktop"))));
}

TEST_F(FileAssociation, AnotherDefaultIsReplacedAndTheRestKept) {
    // Another program is the default for the type, with entries of other types and other sections
    // around it. Only that one line may change.
    FHome.Escrever(QStringLiteral("config/mimeapps.list"),
                   "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                   "[Default Applications]\ntext/html=firefox.desktop\n"
                   "application/x-tornivo=outro.desktop\n\n[Removed Associations]\n");
    RegistrarExtensao(QStringLiteral("Tornivo"), QStringLiteral("/opt/tornivo/tornivo"),
                      QStringLiteral("tnv"));
    const QString lista = Ler("config/mimeapps.list");
    EXPECT_TRUE(lista.contains(QStringLiteral("[Added Associations]\ntext/plain=gedit.desktop;\n")))
        << lista.toStdString();
    // This line is in the same section as the one replaced, so the section must be edited and not
    // written anew.
    EXPECT_TRUE(lista.contains(QStringLiteral("text/html=firefox.desktop\n")))
        << lista.toStdString();
    EXPECT_TRUE(lista.contains(QStringLiteral("[Removed Associations]"))) << lista.toStdString();
    EXPECT_FALSE(lista.contains(QStringLiteral("outro.desktop"))) << lista.toStdString();
    // xdg-mime has to find the new default in the edited list, which shows that it stands in the
    // right section.
    EXPECT_EQ(PadraoXdg(QStringLiteral("application/x-tornivo")),
              QStringLiteral("tornivo-local.desktop"));
}

TEST_F(FileAssociation, ProgramPathWithReservedCharactersIsQuotedForTheExecLine) {
    // The path has a blank, quotes, a dollar sign, a backslash and a percent sign. Inside the
    // quoted program, quotes, dollar and backslash each get a backslash; then the rules for values
    // in the file double every backslash. One quote thus has two backslashes before it, and the
    // one backslash becomes four. The percent sign is doubled, since a single one would start a
    // field code like %f.
    RegistrarExtensao(QStringLiteral("Tornivo"),
                      QStringLiteral("/opt/My \"Apps\" $x\\100%/tornivo"), QStringLiteral("tnv"));
    EXPECT_TRUE(Ler("dados/applications/tornivo-local.desktop")
                    .contains(QStringLiteral(
                        "\nExec=\"/opt/My \\\\\"Apps\\\\\" \\\\$x\\\\\\\\100%%/tornivo\" %f\n")));
    // A blank alone is reason enough; a letter outside ASCII is not.
    RegistrarExtensao(QStringLiteral("Tornivo"), QStringLiteral("/opt/meus programas/tornivo"),
                      QStringLiteral("tnv"));
    // The same file is written again by each registration, so this reads the new path and not the
    // one before.
    EXPECT_TRUE(Ler("dados/applications/tornivo-local.desktop")
                    .contains(QStringLiteral("\nExec=\"/opt/meus programas/tornivo\" %f\n")));
    RegistrarExtensao(QStringLiteral("Tornivo"), QStringLiteral("/opt/aplicação/tornivo"),
                      QStringLiteral("tnv"));
    EXPECT_TRUE(Ler("dados/applications/tornivo-local.desktop")
                    .contains(QStringLiteral("\nExec=/opt/aplicação/tornivo %f\n")));
}

TEST_F(FileAssociation, FailuresCarryTheRegistrationMessage) {
    // The data folder is a file: nothing can be created under it.
    FHome.Escrever(QStringLiteral("dados"), "x");
    // The failure comes from the file system, and it must arrive as a TnErro and not as an error
    // of another kind.
    try {
        RegistrarExtensao(QStringLiteral("Tornivo"), QStringLiteral("/opt/tornivo/tornivo"),
                          QStringLiteral("tnv"));
        ADD_FAILURE() << "no error raised";
    } catch (const TnErro& e) {
        // Only the beginning is compared, with the extension filled in as "tnv"; the text after
        // "Msg Original: " is the cause and may differ between systems.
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
