// Dumps of real databases with the real gbak: files on the embedded engine
// and databases of a private server on loopback.

#include "tornivo/core/dump/BackupFirebird.h"

#include "fixtures/BancoFirebird.h"
#include "fixtures/ProcessoServidor.h"
#include "fixtures/ServidorFirebird.h"
#include "fixtures/TestEnv.h"
#include "fixtures/UsuarioTeste.h"
#include "shared/firebird/InstalacaoFirebird.h"
#include "shared/processo/LocalizarPrograma.h"
#include "shared/programa/TnConfig.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/BaseNegocio.h"
#include "tornivo/core/DumpTeste.h"
#include "tornivo/core/dump/TnArquivosDump.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

// Runs the dump step against real databases and compares what it reports with what is on disk. The
// tests build TnDadosBase rows, hand them to Rodar or BackupFirebird, and read the result back
// through the returned Dumps and Falhas, the events gathered in FEventos and the files under
// FDestino. The boolean given to Rodar picks the failure path: with false a failed row raises
// TnErro, with true it lands in Falhas and the step carries on. Notices are written to a database
// only after FEventos.baseAvisos points at a row. The default password is kept here so that a
// message can be searched for it.
const QString kSenhaPadrao = tnt::SenhaPadraoTeste();

using RealGbakDumps = tnt::TesteDump;

// Every form a row may take, including a row that leaves its login to the
// defaults; each dump restores to a database with the same rows.
TEST_F(RealGbakDumps, EveryFormOfDatabaseRow) {
    tnt::ServidorFirebird* s = Servidor();
    TN_REQUIRE(s != nullptr, "the private Firebird server did not start");
    const QString porta = QString::number(s->Porta());
    // Builds a database in the server's data folder, deleting any file of that name first so the
    // row count is exact. It reports problems with EXPECT because it returns a value, and gtest's
    // ASSERT macros only work in functions returning void.
    const auto noServidor = [&](const QString& nome, int linhas) {
        const QString c = s->PastaDados() + nome;
        QFile::remove(c);
        QString erro;
        EXPECT_TRUE(tnt::CriarBaseComDados(c, linhas, &erro)) << erro.toStdString();
        return c;
    };
    // Each database gets its own number of customers (25, 30, 35, 40), so a dump written under
    // another row's name shows up as a wrong count at the end.
    const QString loja = Local(QStringLiteral("meus dados/LOJA.FDB"), 25);
    const QString matriz = noServidor(QStringLiteral("MATRIZ.FDB"), 30);
    const QString filial = noServidor(QStringLiteral("filial.fdb"), 35);
    const QString deposito = noServidor(QStringLiteral("deposito.fdb"), 40);
    ASSERT_TRUE(s->DefinirAlias(QStringLiteral("tnt_deposito"), deposito));
    // "server:path" uses the client's default port: this server's, here.
    const tnt::VariavelAmbiente Raiz("FIREBIRD", s->Raiz());

    // In order: a local file, a server row with everything filled in, a row with neither port nor
    // login, and an alias in place of a path. The expected names, statuses and counts below follow
    // this same order.
    const QList<tn::tornivo::TnDadosBase> bases{
        tnt::BaseLocal(loja),
        {QStringLiteral("127.0.0.1"), porta, matriz, s->Usuario(), s->Senha()},
        {QStringLiteral("127.0.0.1"), {}, filial, {}, {}},
        {QStringLiteral("127.0.0.1"), porta, QStringLiteral("tnt_deposito"), s->Usuario(),
         s->Senha()},
    };
    tn::tornivo::TnParametrosBackupFirebird p = parametros(bases);
    // The filial row brings no user or password, so the private server's own password is supplied
    // here for the login it falls back on.
    p.SenhaAdministrador = s->Senha();
    const tn::tornivo::TnResultadoBackupFirebird r =
        tn::tornivo::BackupFirebird(p, Contexto(false));

    const QString pasta = FDestino + QStringLiteral("Firebird/");
    QString l = loja;
    l.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QStringList esperados{
        pasta + l.chopped(4) + QStringLiteral(".FBK"), // the blank stays
        pasta + QStringLiteral("127.0.0.1_") + porta + QLatin1Char('_') +
            QString(matriz).replace(QLatin1Char('/'), QLatin1Char('_')).chopped(4) +
            QStringLiteral(".FBK"),
        pasta + QStringLiteral("127.0.0.1_") +
            QString(filial).replace(QLatin1Char('/'), QLatin1Char('_')).chopped(4) +
            QStringLiteral(".FBK"),
        pasta + QStringLiteral("127.0.0.1_") + porta + QStringLiteral("_tnt_deposito.FBK"),
    };
    EXPECT_EQ(r.Dumps, esperados);
    EXPECT_TRUE(r.Falhas.isEmpty());
    EXPECT_TRUE(FEventos.avisos.isEmpty());
    // The status shows the database as the row gives it, without host or port, so the alias
    // appears as itself and not as the path behind it.
    EXPECT_EQ(
        FEventos.status,
        QStringList({QStringLiteral("GBAK: ") + loja, QStringLiteral("GBAK: ") + matriz,
                     QStringLiteral("GBAK: ") + filial, QStringLiteral("GBAK: tnt_deposito")}));
    // Four rows make five steps: one before the first dump and one after each.
    EXPECT_EQ(FEventos.progresso,
              QStringList({QStringLiteral("0/4"), QStringLiteral("1/4"), QStringLiteral("2/4"),
                           QStringLiteral("3/4"), QStringLiteral("4/4")}));

    const QList<int> linhas{25, 30, 35, 40};
    // The loop walks the expected paths and not r.Dumps, because the comparison above is only an
    // EXPECT and a shorter result list would otherwise be indexed past its end.
    for (int i = 0; i < esperados.size(); ++i) {
        ASSERT_TRUE(QFileInfo::exists(esperados[i])) << esperados[i].toStdString();
        // The report sits beside the dump under the same name plus .log. This closing line shows
        // that gbak got to the end, which the mere existence of the dump would not.
        EXPECT_TRUE(tnt::LerArquivo(esperados[i] + QStringLiteral(".log"))
                        .contains("closing file, committing, and finishing"));
        // gbak -c creates a new database and refuses an existing one, so each restore gets a file
        // of its own: copia0.fdb, copia1.fdb and so on.
        const QString copia = FPasta.Arquivo(QStringLiteral("copia%1.fdb").arg(i));
        QString saida;
        ASSERT_EQ(tnt::ExecutarFerramenta(
                      QStringLiteral("gbak"), {QStringLiteral("-c"), esperados[i], copia},
                      {{QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA")}}, &saida),
                  0)
            << saida.toStdString();
        EXPECT_EQ(tnt::ContarClientes(copia), linhas[i]);
    }
}

TEST_F(RealGbakDumps, WithoutDatabasesOnlyCreatesTheFolder) {
    // With no rows there is no outcome to tell, so even an unattended run gives no notice, and the
    // progress is the single step 0/0.
    const tn::tornivo::TnResultadoBackupFirebird r = Rodar({}, true);
    EXPECT_TRUE(r.Dumps.isEmpty());
    EXPECT_TRUE(QFileInfo(FDestino + QStringLiteral("Firebird")).isDir());
    EXPECT_TRUE(FEventos.avisos.isEmpty());
    EXPECT_EQ(FEventos.progresso, QStringList({QStringLiteral("0/0")}));
}

// Interactive: the first failure stops the step with gbak's reasons, and an
// incomplete dump never stays behind to be packed as if it were one.
TEST_F(RealGbakDumps, InteractiveFailureStopsAtTheRowThatFailed) {
    const QString a = Local(QStringLiteral("A.FDB"));
    const QString c = Local(QStringLiteral("C.FDB"));
    // This path is never created. The missing database stands between two good ones, so the test
    // can tell what happens before the failure from what happens after it.
    const tn::tornivo::TnDadosBase ausente =
        tnt::BaseLocal(FPasta.Arquivo(QStringLiteral("NAOEXISTE.FDB")));
    try {
        Rodar({tnt::BaseLocal(a), ausente, tnt::BaseLocal(c)}, false);
        FAIL() << "a failed dump must raise in an interactive run";
    } catch (const tn::TnErro& e) {
        const QString m = e.Mensagem();
        EXPECT_TRUE(m.startsWith(QStringLiteral("Backup:\r\nError cod: 1\r\n") +
                                 ausente.AsText(false) + QStringLiteral("\r\n")))
            << m.toStdString();
        // gbak writes its reasons into its report, not on the console.
        EXPECT_TRUE(m.contains(QStringLiteral("No such file or directory"))) << m.toStdString();
        EXPECT_FALSE(m.contains(QStringLiteral("qualquer")));
    }
    // A and the missing database were announced; C was never started.
    EXPECT_EQ(FEventos.status.size(), 2);
    const QDir pasta(FDestino + QStringLiteral("Firebird"));
    // A's dump, finished before the failure, is kept, and the failed row adds no .FBK next to it.
    EXPECT_EQ(pasta.entryList({QStringLiteral("*.FBK")}, QDir::Files).size(), 1);
    EXPECT_TRUE(FEventos.avisos.isEmpty());
}

// Unattended: every outcome is a notice in the first row's database, in
// order, and every row has its path in the list.
TEST_F(RealGbakDumps, UnattendedFailureBecomesANoticeAndGoesOn) {
    const QString a = Local(QStringLiteral("A.FDB"));
    const QString c = Local(QStringLiteral("C.FDB"));
    tn::tornivo::TnDadosBase primeira = tnt::BaseLocal(a);
    const tn::tornivo::TnDadosBase ausente =
        tnt::BaseLocal(FPasta.Arquivo(QStringLiteral("NAOEXISTE.FDB")));
    // The events hold a pointer to this row, so it has to outlive the run that writes the notices.
    FEventos.baseAvisos = &primeira;
    const tn::tornivo::TnResultadoBackupFirebird r =
        Rodar({primeira, ausente, tnt::BaseLocal(c)}, true);

    // The failed row keeps its place in the list, so index 1 is a path with no file behind it. The
    // size is asserted first because the lines below index into the list.
    ASSERT_EQ(r.Dumps.size(), 3);
    EXPECT_TRUE(QFileInfo::exists(r.Dumps[0]));
    EXPECT_FALSE(QFileInfo::exists(r.Dumps[1]));
    EXPECT_TRUE(QFileInfo::exists(r.Dumps[2]));
    ASSERT_EQ(r.Falhas.size(), 1);
    EXPECT_TRUE(r.Falhas[0].startsWith(QStringLiteral("Backup:\r\nError cod: 1\r\n")));

    const QString sucesso = QStringLiteral("O Backup Automático do sistema foi realizado com "
                                           "sucesso, nenhum problema encontrado. ");
    const auto avisos = tnt::LerAvisos(a);
    ASSERT_EQ(avisos.size(), 3);
    EXPECT_EQ(avisos[0].numero, 1);
    EXPECT_EQ(avisos[0].assunto, QStringLiteral("Backup realizado com sucesso"));
    EXPECT_EQ(avisos[0].texto, sucesso);
    EXPECT_EQ(avisos[1].assunto, QStringLiteral("Falha ao realizar o backup Automático"));
    // The notice carries the failure text whole and unaltered after its introduction, so it is
    // compared with r.Falhas[0] and not with a second copy of gbak's wording.
    EXPECT_EQ(avisos[1].texto,
              QStringLiteral("Ocorreu uma falha ao realizar o backup Automático do sistema: \r\n") +
                  r.Falhas[0]);
    EXPECT_EQ(avisos[2].numero, 3);
    EXPECT_EQ(avisos[2].assunto, QStringLiteral("Backup realizado com sucesso"));
    EXPECT_EQ(tnt::LerDestinatarios(a).size(), 6);
}

TEST_F(RealGbakDumps, WrongPasswordOnTheServer) {
    tnt::ServidorFirebird* s = Servidor();
    TN_REQUIRE(s != nullptr, "the private Firebird server did not start");
    const QString base = s->PastaDados() + QStringLiteral("SENHA.FDB");
    QFile::remove(base);
    ASSERT_TRUE(tnt::CriarBaseComDados(base));
    // A distinctive value, so that finding it in the error message could only mean the password
    // was leaked.
    const QString errada = QStringLiteral("errada-123");
    try {
        Rodar({{QStringLiteral("127.0.0.1"), QString::number(s->Porta()), base, s->Usuario(),
                errada}},
              false);
        FAIL() << "a wrong password must fail the dump";
    } catch (const tn::TnErro& e) {
        // The reason comes from Firebird itself, which shows that the row failed at the login and
        // not for lack of a file or a server.
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("user name and password")))
            << e.Mensagem().toStdString();
        EXPECT_FALSE(e.Mensagem().contains(errada));
    }
}

// A server that does not answer fails the row like any other failure.
TEST_F(RealGbakDumps, UnreachableServer) {
    // Nothing listens on a port that was just found free, so the connection is refused before the
    // made-up path matters.
    const int porta = tnt::ProcessoServidor::PortaLivre();
    try {
        Rodar({{QStringLiteral("127.0.0.1"),
                QString::number(porta),
                QStringLiteral("/x/y.fdb"),
                {},
                {}}},
              false);
        FAIL() << "an unreachable server must fail the dump";
    } catch (const tn::TnErro& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Backup:\r\nError cod: 1\r\n")));
        // The row has no login of its own, so the default one steps in; its password must not
        // reach the message.
        EXPECT_FALSE(e.Mensagem().contains(kSenhaPadrao));
    }
}

TEST_F(RealGbakDumps, MissingGbak) {
    const tn::tornivo::TnDadosBase b = tnt::BaseLocal(Local(QStringLiteral("A.FDB")));
    tnt::PastaTemporaria vazia;
    // Both ways to find gbak are closed: PATH and the configured Firebird folder point to the same
    // empty directory. The database was made before this, while the tools could still be found.
    const tnt::VariavelAmbiente path("PATH", vazia.Caminho());
    tn::DefinirDiretorioBinFirebird(vazia.Caminho() + QLatin1Char('/'));
    try {
        Rodar({b}, false);
        // ADD_FAILURE and not FAIL, since FAIL would return from the test and skip the reset of
        // the Firebird folder below, a setting that later tests in the same process would inherit.
        ADD_FAILURE() << "a missing gbak must fail the dump";
    } catch (const tn::TnErro& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Backup:\r\nError cod: -2\r\n") + b.AsText(false) +
                                    QStringLiteral("\r\ngbak.exe não Encontrado."));
    }
    tn::DefinirDiretorioBinFirebird({});
}

// Root dumps into a first destination another user (65534) may write. That
// user plants "Firebird" as a link to a folder of root's, or makes it a
// folder of their own with a link inside at the dump's name: either is
// refused with a message, gbak writes nowhere, and the run's own folder is
// made private.
TEST_F(RealGbakDumps, AFirebirdFolderAnotherUserPlantedIsRefused) {
    TN_REQUIRE(::geteuid() == 0, "needs root, to run as root among other users");
    const QString a = Local(QStringLiteral("A.FDB"));
    ASSERT_TRUE(QDir().mkpath(FDestino));
    ::chmod(QFile::encodeName(FPasta.Caminho()).constData(), 0755);
    ::chmod(QFile::encodeName(FDestino).constData(), 0777);
    // The target of the planted link. With mode 0700 only root can enter it, so anything new in it
    // could only have been written by the run, through the link.
    const QString pastaRoot = FPasta.Caminho() + QStringLiteral("/so_root");
    ASSERT_TRUE(QDir().mkpath(pastaRoot));
    ::chmod(QFile::encodeName(pastaRoot).constData(), 0700);
    const QString segredo = FPasta.Escrever(QStringLiteral("so_root/segredo"), "só de root");
    const QString dumps = FDestino + QStringLiteral("Firebird");
    // The name comes from the function that names the dumps, so the planted links lie exactly
    // where gbak would write.
    const QString nomeDump =
        QFileInfo(tn::tornivo::ArquivosDump(tnt::BaseLocal(a).AsText(true), FDestino).Dump)
            .fileName();

    struct Caso {
        const char* nome;
        // Runs as the other user, so what it creates belongs to uid 65534; it returns whether
        // everything could be planted.
        std::function<bool()> plantar;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"link", [&] { return QFile::link(pastaRoot, dumps); },
         "é um link simbólico e não será usada."},
        {"folder of another user",
         [&] {
             // Both files that a dump produces are covered, the .FBK and its .log. Had gbak
             // followed either link as root, it would have overwritten the secret.
             return QDir().mkdir(dumps) &&
                    QFile::link(segredo, dumps + QLatin1Char('/') + nomeDump) &&
                    QFile::link(segredo,
                                dumps + QLatin1Char('/') + nomeDump + QStringLiteral(".log"));
         },
         "pertence a outro usuário (uid 65534) e não será usada."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The order matters. QFile::remove deletes a link itself and fails on a folder, which is
        // left to the next line. Called first on the link, removeRecursively would go through it
        // and empty root's folder.
        QFile::remove(dumps);
        QDir(dumps).removeRecursively();
        ASSERT_EQ(tnt::ComoNinguem(c.plantar), 1);
        try {
            Rodar({tnt::BaseLocal(a)}, false);
            ADD_FAILURE() << "the dump went into a folder another user controls";
        } catch (const tn::TnErro& e) {
            // The row follows the heading directly, without the "Error cod" line that a gbak
            // failure has, because the refusal comes before gbak is run.
            EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Backup:\r\n") +
                                                tnt::BaseLocal(a).AsText(false)))
                << e.Mensagem().toStdString();
            EXPECT_TRUE(e.Mensagem().contains(QString::fromUtf8(c.mensagem)))
                << e.Mensagem().toStdString();
        }
        // The secret is unchanged and, below, still the only entry in root's folder, so nothing
        // was written through the links.
        EXPECT_EQ(tnt::LerArquivo(segredo), QByteArray("só de root"));
        EXPECT_EQ(QDir(pastaRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("segredo")});

        // Unattended, the same refusal is the row's notice and the step goes on.
        FEventos.avisos.clear();
        const tn::tornivo::TnResultadoBackupFirebird r = Rodar({tnt::BaseLocal(a)}, true);
        // Unlike a row whose gbak failed, which keeps its path in the list, a refused folder
        // yields no path at all.
        EXPECT_TRUE(r.Dumps.isEmpty());
        ASSERT_EQ(r.Falhas.size(), 1);
        EXPECT_TRUE(r.Falhas[0].contains(QString::fromUtf8(c.mensagem)));
        EXPECT_EQ(FEventos.avisos.size(), 1);
        EXPECT_EQ(tnt::LerArquivo(segredo), QByteArray("só de root"));
    }

    // Its own folder, left open by an earlier version, is closed again and
    // used.
    QFile::remove(dumps);
    QDir(dumps).removeRecursively();
    ASSERT_TRUE(QDir().mkdir(dumps));
    ::chmod(QFile::encodeName(dumps).constData(), 0777);
    // The dump and gbak's report are private too, whatever the umask.
    const mode_t antes = ::umask(0);
    // With the umask at 0 nothing is masked out, so private modes can only come from the run
    // itself. The umask belongs to the whole process and is put back before the assertions, since
    // a failed ASSERT leaves the test at once.
    const tn::tornivo::TnResultadoBackupFirebird r = Rodar({tnt::BaseLocal(a)}, false);
    ::umask(antes);
    ASSERT_EQ(r.Dumps.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(r.Dumps[0]));
    // Lstat looks at the entry itself, not at what a link points to, and the mask 07777 takes in
    // the setuid, setgid and sticky bits as well.
    EXPECT_EQ(tnt::Lstat(dumps).st_mode & 07777, 0700u);
    EXPECT_EQ(tnt::Lstat(r.Dumps[0]).st_mode & 07777, 0600u);
    EXPECT_EQ(tnt::Lstat(r.Dumps[0] + QStringLiteral(".log")).st_mode & 07777, 0600u);
}

// A destination that cannot hold the dump (here: a file where the folder
// should be) fails the row with gbak's reason; the database is untouched.
TEST_F(RealGbakDumps, ImpossibleDestination) {
    const QString a = Local(QStringLiteral("A.FDB"));
    // The trailing slash makes the step treat a regular file as its destination folder, so the
    // Firebird folder cannot be created under it.
    FDestino = FPasta.Escrever(QStringLiteral("um arquivo"), "x") + QLatin1Char('/');
    EXPECT_THROW(Rodar({tnt::BaseLocal(a)}, false), tn::TnErro);
    EXPECT_EQ(tnt::ContarClientes(a), 25);
}

} // namespace

namespace {

// The demo's database: the script makes it, an unattended demo run dumps it
// and writes its notice into it.
TEST_F(RealGbakDumps, TheDemoDatabase) {
    const QString base = FPasta.Arquivo(QStringLiteral("demo/mirvane demo.fdb"));
    QString saida;
    ASSERT_EQ(tnt::ExecutarFerramenta(QStringLiteral("bash"),
                                      {QStringLiteral(TN_SOURCE_DIR "/scripts/demo-db.sh"), base},
                                      {}, &saida),
              0)
        << saida.toStdString();
    // No host or port means a local file, opened as SYSDBA with no password given.
    tn::tornivo::TnDadosBase linha{{}, {}, base, QStringLiteral("SYSDBA"), {}};
    FEventos.baseAvisos = &linha;
    const tn::tornivo::TnResultadoBackupFirebird r = Rodar({linha}, true);
    ASSERT_EQ(r.Dumps.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(r.Dumps[0]));
    const auto avisos = tnt::LerAvisos(base);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos[0].assunto, QStringLiteral("Backup realizado com sucesso"));
    EXPECT_EQ(tnt::LerDestinatarios(base).size(), 1);

    // A second run of the script keeps the database, notice and all.
    ASSERT_EQ(tnt::ExecutarFerramenta(QStringLiteral("bash"),
                                      {QStringLiteral(TN_SOURCE_DIR "/scripts/demo-db.sh"), base},
                                      {}, &saida),
              0);
    // Still the one notice from the run above: a database made anew by the script would have none.
    EXPECT_EQ(tnt::LerAvisos(base).size(), 1);
}

} // namespace
