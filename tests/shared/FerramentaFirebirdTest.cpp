/*
 * Checks how a Firebird command-line tool is turned into a command and where its program is looked
 * for. A command keeps the login out of its arguments and carries it in the environment, while its
 * display text shows the login switches with the password masked. The search depends on two
 * process-wide directories, so the test that sets them also clears them.
 */
#include "shared/firebird/FerramentaFirebird.h"

#include "fixtures/TestEnv.h"
#include "shared/Programa.h"
#include "shared/firebird/InstalacaoFirebird.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tn;

namespace {

TEST(FerramentaFirebird, SenhaSoNoAmbienteEMascaradaNoTexto) {
    const TnFerramentaFirebird gbak(QStringLiteral("gbak"));
    const TnComando c = gbak.comando(
        {QStringLiteral("-Backup"), QStringLiteral("-z"), QStringLiteral("srv/3050:/d/BASE.FDB"),
         QStringLiteral("/bk/Firebird/com blank.FBK"), QStringLiteral("-v"), QStringLiteral("-y"),
         QStringLiteral("/bk/Firebird/com blank.FBK.log")},
        QStringLiteral("SYSDBA"), QStringLiteral("plumtrove"));
    // Other users can read a process's arguments in the process list, so no argument may hold the
    // password.
    for (const QString& a : c.argumentos) {
        EXPECT_FALSE(a.contains(QStringLiteral("plumtrove")));
    }
    EXPECT_FALSE(c.argumentos.contains(QStringLiteral("-PAS")));
    EXPECT_TRUE(
        c.ambiente.contains(qMakePair(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"))));
    EXPECT_TRUE(c.ambiente.contains(
        qMakePair(QStringLiteral("ISC_PASSWORD"), QStringLiteral("plumtrove"))));
    // The display text adds switches that are not in argumentos, and quotes the arguments
    // containing a blank.
    EXPECT_EQ(
        c.textoExibicao(),
        QStringLiteral("gbak -Backup -z srv/3050:/d/BASE.FDB \"/bk/Firebird/com blank.FBK\" -v -y "
                       "\"/bk/Firebird/com blank.FBK.log\" -USER SYSDBA -PAS ******"));

    const TnComando g =
        TnFerramentaFirebird(QStringLiteral("/opt/fb/bin/gfix"))
            .comando({QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("/d/x.fdb")},
                     QStringLiteral("SYSDBA"), QStringLiteral("s"));
    // gfix gets lower-case -user and -password, where gbak gets -USER and -PAS, even when the
    // program is given with its full path.
    EXPECT_EQ(g.textoExibicao(),
              QStringLiteral("/opt/fb/bin/gfix -v -full /d/x.fdb -user SYSDBA -password ******"));

    // No login given: nothing is added, the caller's environment applies.
    const TnComando sem = gbak.comando({QStringLiteral("-z")});
    EXPECT_TRUE(sem.ambiente.isEmpty());
    EXPECT_EQ(sem.textoExibicao(), QStringLiteral("gbak -z"));
}

TEST(FerramentaFirebird, CopiaNaPastaDoProgramaVemPrimeiro) {
    tnt::PastaTemporaria t;
    DefinirPastaPrograma(t.caminho());
    DefinirDiretorioBinFirebird(t.arquivo(QStringLiteral("bin")));
    const TnFerramentaFirebird gbak(QStringLiteral("gbak"));
    // The machine may or may not have gbak installed. Both are accepted: when nothing is found,
    // the bare name is used.
    EXPECT_EQ(gbak.programa(),
              gbak.localizar().isEmpty() ? QStringLiteral("gbak") : gbak.localizar());
    const QString bin = t.escrever(QStringLiteral("bin/gbak"), "#!/bin/sh\n");
    QFile::setPermissions(bin, QFile::permissions(bin) | QFile::ExeOwner);
    // The same object now finds the new file, so the search is repeated on every call and not
    // remembered.
    EXPECT_EQ(gbak.localizar(), bin);
    const QString copia = t.escrever(QStringLiteral("gbak"), "#!/bin/sh\n");
    QFile::setPermissions(copia, QFile::permissions(copia) | QFile::ExeOwner);
    EXPECT_EQ(gbak.localizar(), copia);
    EXPECT_EQ(gbak.comando({}).programa, copia);
    // Both settings outlive the test and would otherwise steer the searches of later ones.
    DefinirPastaPrograma({});
    DefinirDiretorioBinFirebird({});
}

} // namespace
