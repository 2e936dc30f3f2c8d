// "Restore ao Finalizar" against real databases: the live file replaced by
// its fresh dump, or left where and as it was, and never replaced under a
// connection that could still write to it.

#include "fixtures/BancoFirebird.h"
#include "fixtures/ServidorFirebird.h"
#include "fixtures/TestEnv.h"
#include "shared/processo/LocalizarPrograma.h"
#include "shared/programa/TnConfig.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/DumpTeste.h"
#include "tornivo/core/dump/BackupFirebird.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Used to check that the default password stays out of the messages shown to the user.
const QString kSenhaPadrao = tnt::SenhaPadraoTeste();
// Titles of the notices an unattended run sends; an interactive run sends none and raises its
// failures instead.
const QString kSucesso = QStringLiteral("Backup e restauração realizados com sucesso");
const QString kFalha = QStringLiteral("Falha ao realizar o Restore Automático");

// Attributes that could not be read count as "in use" as well. The tests assert that this is
// false, so a failed fbstat makes them fail instead of passing for a database that is back online.
bool EmUso(const QString& atributos) {
    return atributos.contains(QStringLiteral("shutdown")) ||
           atributos.contains(QStringLiteral("maintenance")) ||
           atributos.startsWith(QStringLiteral("fbstat failed")) ||
           atributos.startsWith(QStringLiteral("no attributes"));
}

class RestoreAtTheEnd : public tnt::TesteDump {
protected:
    // Fixes the last argument to true for this suite. The base class has to be named in the call
    // because this method hides the inherited one.
    tn::tornivo::TnResultadoBackupFirebird Rodar(const QList<tn::tornivo::TnDadosBase>& bases,
                                                 bool automatico) {
        return TesteDump::Rodar(bases, automatico, true);
    }

    // gbak that restores for real and then claims to have failed, for the
    // databases whose path holds "FALHA": the partial database is left at
    // the path, as a restore interrupted late would leave it.
    void GbakQueFalhaNoRestore() {
        // The real program's full path is looked up before the script is installed and written
        // into it, so the script runs the real gbak and not itself.
        const QString real = tn::LocalizarNoPath(QStringLiteral("gbak"));
        ASSERT_FALSE(real.isEmpty());
        // Only a call whose first argument is "-c" and whose arguments hold "FALHA" fails. The
        // backup of the same database starts with "-Backup" and goes through to the real gbak, so
        // the dump succeeds and the failure falls on the restore alone.
        FPrograma.InstalarScript(
            QStringLiteral("gbak"),
            QStringLiteral("case \"$*\" in *FALHA*) if [ \"$1\" = -c ]; then \"%1\" \"$@\"; "
                           "echo 'gbak: ERROR: restore interrompido'; exit 1; fi;; esac\n"
                           "exec \"%1\" \"$@\"\n")
                .arg(real));
    }
};

TEST_F(RestoreAtTheEnd, SuccessReplacesTheDatabaseWithTheRestoredOne) {
    for (const bool automatico : {false, true}) {
        SCOPED_TRACE(automatico ? "unattended" : "interactive");
        // Both modes share one fixture, so the events are cleared to count only this pass's
        // notices.
        FEventos = {};
        const QString base =
            Local(automatico ? QStringLiteral("auto/BASE.FDB") : QStringLiteral("inter/BASE.FDB"));
        // The inode tells a new file from the old one even when their contents match. The old file
        // still exists under its other name while the restore creates the new one, so the two
        // can't have the same number.
        const quint64 antes = tnt::Inode(base);
        const tn::tornivo::TnResultadoBackupFirebird r = Rodar({tnt::BaseLocal(base)}, automatico);

        EXPECT_TRUE(r.Falhas.isEmpty());
        ASSERT_EQ(r.Dumps.size(), 1);
        EXPECT_TRUE(QFileInfo::exists(r.Dumps[0]));
        EXPECT_NE(tnt::Inode(base), antes) << "the database was not replaced";
        // After a success the old copy is deleted, while the dump checked above is kept.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(base).path() + QStringLiteral("/BASEvelho.fdb")));
        EXPECT_TRUE(tnt::LerArquivo(base + QStringLiteral(".log")).contains("gbak:finishing"));
        // The rows that Local() put in must have come through the dump and the restore.
        EXPECT_EQ(tnt::ContarClientes(base), 25);
        EXPECT_FALSE(EmUso(tnt::AtributosBase(base))) << tnt::AtributosBase(base).toStdString();
        if (automatico) {
            ASSERT_EQ(FEventos.Titulos(), QStringList({kSucesso}));
            EXPECT_EQ(FEventos.avisos[0].second,
                      QStringLiteral("O Backup e restauração Automáticos do sistema foram "
                                     "realizados com sucesso, nenhum problema encontrado. "));
        } else {
            EXPECT_TRUE(FEventos.avisos.isEmpty());
        }
    }
}

// A backup started by root's crontab makes the restored file as root; the
// server, running as its own user, must still open it the next morning.
TEST_F(RestoreAtTheEnd, SuccessGivesBackTheOwnerAndPermissionsOfTheOldDatabase) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    const QString base = Local(QStringLiteral("dono/BASE.FDB"));
    const QByteArray nativo = QFile::encodeName(base);
    // An owner and mode that a file freshly made by root would not normally have, so finding them
    // afterwards shows they were carried over.
    ASSERT_EQ(::chown(nativo.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(nativo.constData(), 0640), 0);
    const quint64 antes = tnt::Inode(base);

    const tn::tornivo::TnResultadoBackupFirebird r = Rodar({tnt::BaseLocal(base)}, false);

    EXPECT_TRUE(r.Falhas.isEmpty());
    // Has to stop the test: on a database that was never replaced, the owner and mode checks below
    // would pass without proving anything.
    ASSERT_NE(tnt::Inode(base), antes) << "the database was not replaced";
    struct stat st {};
    ASSERT_EQ(::stat(nativo.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions and the
    // special bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(RestoreAtTheEnd, SuccessThroughTheServer) {
    tnt::ServidorFirebird* s = Servidor();
    TN_REQUIRE(s != nullptr, "the private Firebird server did not start");
    const QString base = s->PastaDados() + QStringLiteral("SUCESSO.FDB");
    // A file left by an earlier run would get in the way of creating the database.
    QFile::remove(base);
    // Thirty rows instead of the usual 25, so the count at the end belongs to this database.
    ASSERT_TRUE(tnt::CriarBaseComDados(base, 30));
    const quint64 antes = tnt::Inode(base);
    Rodar({{QStringLiteral("127.0.0.1"), QString::number(s->Porta()), base, s->Usuario(),
            s->Senha()}},
          false);
    EXPECT_NE(tnt::Inode(base), antes);
    // Counting through the server also proves that it can open the restored file.
    EXPECT_EQ(tnt::ContarClientes(s->Conexao(base), s->Senha()), 30);
    EXPECT_FALSE(EmUso(tnt::AtributosBase(s->Conexao(base), s->Senha())));
}

TEST_F(RestoreAtTheEnd, InteractiveFailureGivesBackTheOldDatabase) {
    GbakQueFalhaNoRestore();
    const QString base = Local(QStringLiteral("FALHA.FDB"));
    // This path doesn't hold "FALHA", so its restore would succeed if the run ever got that far.
    const QString depois = Local(QStringLiteral("DEPOIS.FDB"));
    const quint64 antes = tnt::Inode(base);
    const tn::tornivo::TnDadosBase linha = tnt::BaseLocal(base);
    try {
        Rodar({linha, tnt::BaseLocal(depois)}, false);
        FAIL() << "a failed restore must raise in an interactive run";
    } catch (const tn::TnErro& e) {
        // The message gives the step, the script's exit code 1, the row's text and then what gbak
        // printed, in that order.
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Restore:\r\nError cod: 1\r\n") +
                                            linha.AsText(false) + QStringLiteral("\r\n")))
            << e.Mensagem().toStdString();
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("restore interrompido")));
    }
    // The same inode means the old file itself was moved back over the partial database the script
    // had left there.
    EXPECT_EQ(tnt::Inode(base), antes) << "the old database is not back";
    EXPECT_FALSE(QFileInfo::exists(FPasta.Arquivo(QStringLiteral("FALHAvelho.fdb"))));
    EXPECT_EQ(tnt::ContarClientes(base), 25);
    EXPECT_FALSE(EmUso(tnt::AtributosBase(base))) << tnt::AtributosBase(base).toStdString();
    // The run ended: the next row was neither dumped nor restored.
    EXPECT_EQ(FEventos.status.size(), 1);
    EXPECT_TRUE(FEventos.avisos.isEmpty());
}

TEST_F(RestoreAtTheEnd, UnattendedFailureBecomesANoticeAndGoesOn) {
    GbakQueFalhaNoRestore();
    const QString falha = Local(QStringLiteral("FALHA.FDB"));
    // Twelve rows against 25 make a mix-up between the two databases visible in the counts.
    const QString boa = Local(QStringLiteral("BOA.FDB"), 12);
    const quint64 antesFalha = tnt::Inode(falha);
    const quint64 antesBoa = tnt::Inode(boa);
    const tn::tornivo::TnResultadoBackupFirebird r =
        Rodar({tnt::BaseLocal(falha), tnt::BaseLocal(boa)}, true);

    // Notices follow the order of the rows, and the failure of the first doesn't keep the second
    // from being restored.
    EXPECT_EQ(FEventos.Titulos(), QStringList({kFalha, kSucesso}));
    ASSERT_EQ(r.Falhas.size(), 1);
    EXPECT_EQ(
        FEventos.avisos[0].second,
        QStringLiteral("Ocorreu uma falha ao realizar o Restore Automático do sistema: \r\n") +
            r.Falhas[0]);
    // The failed row still counts here, because its dump was complete before the restore went
    // wrong.
    EXPECT_EQ(r.Dumps.size(), 2);
    EXPECT_EQ(tnt::Inode(falha), antesFalha);
    EXPECT_NE(tnt::Inode(boa), antesBoa);
    EXPECT_EQ(tnt::ContarClientes(falha), 25);
    EXPECT_EQ(tnt::ContarClientes(boa), 12);
    EXPECT_FALSE(EmUso(tnt::AtributosBase(falha)));
}

// On Linux the file of a database in use could be moved and every write made
// after it lost: a database with another connection is refused instead, in
// both run modes, and what that connection committed stays.
TEST_F(RestoreAtTheEnd, RefusedWithAnotherConnection) {
    tnt::ServidorFirebird* s = Servidor();
    TN_REQUIRE(s != nullptr, "the private Firebird server did not start");
    for (const bool automatico : {false, true}) {
        SCOPED_TRACE(automatico ? "unattended" : "interactive");
        // Each mode gets its own database, so the second pass doesn't start from rows the first
        // one added.
        const QString base = s->PastaDados() + (automatico ? QStringLiteral("EMUSO2.FDB")
                                                           : QStringLiteral("EMUSO.FDB"));
        QFile::remove(base);
        ASSERT_TRUE(tnt::CriarBaseComDados(base, 25));
        const QString conexao = s->Conexao(base);
        // Two marker files link the test and the other connection: "conectado" says its first row
        // is committed and it is still connected, "liberar" lets it go on.
        tnt::PastaTemporaria marcas;
        const QString conectado = marcas.Arquivo(QStringLiteral("conectado"));
        const QString liberar = marcas.Arquivo(QStringLiteral("liberar"));
        // isql cuts SHELL commands at ";": the wait lives in a script.
        const QString espera =
            marcas.Escrever(QStringLiteral("espera.sh"),
                            QStringLiteral("touch '%1'\nwhile [ ! -e '%2' ]; do sleep 0.1; done\n")
                                .arg(conectado, liberar)
                                .toUtf8());
        // The SHELL command holds isql, and with it the connection, open between the two inserts.
        // With 25 rows at the start, one insert before the refusal and one after it, the final
        // count has to be 27.
        std::thread outro([&] {
            const tnt::ResultadoIsql r = tnt::BancoFirebird::Executar(
                conexao,
                QStringLiteral("INSERT INTO CLIENTE VALUES (1000, 'gravado por outro');\nCOMMIT;\n"
                               "SHELL sh %1;\n"
                               "INSERT INTO CLIENTE VALUES (1001, 'depois');\nCOMMIT;\n")
                    .arg(espera),
                s->Usuario(), s->Senha());
            EXPECT_TRUE(r.Ok()) << r.saida.toStdString();
        });
        // Waits at most 300 times 50 ms, about 15 seconds, for the other connection to be ready.
        for (int i = 0; i < 300 && !QFileInfo::exists(conectado); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Doesn't stop the test on failure: returning here would destroy a thread that was not
        // joined, which ends the whole program. The failure inside the try block below is recorded
        // the same way for the same reason.
        EXPECT_TRUE(QFileInfo::exists(conectado));
        const quint64 antes = tnt::Inode(base);
        try {
            Rodar({{QStringLiteral("127.0.0.1"), QString::number(s->Porta()), base, s->Usuario(),
                    s->Senha()}},
                  automatico);
            ADD_FAILURE() << "a database in use must not be replaced";
        } catch (const tn::TnErro& e) {
            // The refusal raises in the unattended mode too, where a failed restore would only
            // become a notice.
            EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Restore:\r\n")))
                << e.Mensagem().toStdString();
            EXPECT_FALSE(e.Mensagem().contains(s->Senha()));
        }
        // Opening for writing creates the file, which ends the wait in the script. It must happen
        // before the join, or both sides would wait for each other.
        QFile(liberar).open(QIODevice::WriteOnly);
        outro.join();

        EXPECT_EQ(tnt::Inode(base), antes);
        EXPECT_FALSE(QFileInfo::exists(s->PastaDados() + QFileInfo(base).baseName() +
                                       QStringLiteral("velho.fdb")));
        // Both writes of the other connection are there: the one before the
        // refusal and the one it could still make after it.
        EXPECT_EQ(tnt::ContarClientes(conexao, s->Senha()), 27);
        EXPECT_FALSE(EmUso(tnt::AtributosBase(conexao, s->Senha())));
        EXPECT_TRUE(FEventos.avisos.isEmpty());
    }
}

// The move aside cannot happen: the run ends with that reason before gbak
// restores anything, and the database is where and as it was.
TEST_F(RestoreAtTheEnd, ImpossibleMoveLeavesEverythingAsItWas) {
    struct Caso {
        const char* nome;
        QString base;
        QString velho; // empty: the old path is the database itself
    };
    const QString comVelho = Local(QStringLiteral("SOBRA.FDB"));
    // Takes the name the database would be moved to. Its content is compared later to show that
    // the move didn't overwrite it.
    const QString velho = FPasta.Escrever(QStringLiteral("SOBRAvelho.fdb"), "de uma vez anterior");
    // With no ".fdb" to replace, the old path equals the database's own path, so there is nowhere
    // to move it.
    const QString gdb = Local(QStringLiteral("ANTIGA.GDB"));
    for (const Caso& c :
         {Caso{"leftover old file", comVelho, velho}, Caso{"no .fdb in the path", gdb, {}}}) {
        SCOPED_TRACE(c.nome);
        const quint64 antes = tnt::Inode(c.base);
        const QByteArray conteudoVelho =
            c.velho.isEmpty() ? QByteArray() : tnt::LerArquivo(c.velho);
        try {
            Rodar({tnt::BaseLocal(c.base)}, true);
            // Records the failure without leaving the test, so the checks below and the other case
            // still run.
            ADD_FAILURE() << "the move must fail";
        } catch (const tn::TnErro& e) {
            // Raised even though the run is unattended: a move that can't be made ends the run and
            // sends no notice.
            EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Não foi possível mover")))
                << e.Mensagem().toStdString();
        }
        EXPECT_EQ(tnt::Inode(c.base), antes);
        if (!c.velho.isEmpty()) {
            EXPECT_EQ(tnt::LerArquivo(c.velho), conteudoVelho);
        }
        EXPECT_EQ(tnt::ContarClientes(c.base), 25);
        EXPECT_FALSE(EmUso(tnt::AtributosBase(c.base)));
    }
    EXPECT_TRUE(FEventos.avisos.isEmpty());
}

// A dump that fails after the database was taken for it gives the database
// back: the row fails as a dump, and the users can work again.
TEST_F(RestoreAtTheEnd, DumpThatFailsGivesBackTheDatabase) {
    const QString base = Local(QStringLiteral("DESTINO.FDB"));
    // The destination is a regular file with a slash after it, so no folder can be made inside it
    // and gbak can't write the dump.
    FDestino = FPasta.Escrever(QStringLiteral("um arquivo"), "x") + QLatin1Char('/');
    // Both passes use the same database, so the second also depends on the first having given it
    // back.
    for (const bool automatico : {false, true}) {
        SCOPED_TRACE(automatico ? "unattended" : "interactive");
        FEventos = {};
        try {
            const tn::tornivo::TnResultadoBackupFirebird r =
                Rodar({tnt::BaseLocal(base)}, automatico);
            // Only the unattended run may return normally, with the failure as a notice; the
            // interactive one must reach the catch block, which checks the opposite.
            EXPECT_TRUE(automatico);
            EXPECT_EQ(FEventos.Titulos(),
                      QStringList({QStringLiteral("Falha ao realizar o backup Automático")}));
            EXPECT_EQ(r.Falhas.size(), 1);
        } catch (const tn::TnErro& e) {
            EXPECT_FALSE(automatico);
            EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Backup:\r\nError cod: 1\r\n")))
                << e.Mensagem().toStdString();
        }
        EXPECT_EQ(tnt::ContarClientes(base), 25);
        EXPECT_FALSE(EmUso(tnt::AtributosBase(base))) << tnt::AtributosBase(base).toStdString();
    }
}

// The pause switch: two messages a person confirms, the second with the
// command line and no password in it.
TEST_F(RestoreAtTheEnd, PauseShowsTwoMessages) {
    const QString base = Local(QStringLiteral("PAUSA.FDB"));
    // The file's presence in the program folder is the switch, so opening it for writing, which
    // creates it empty, is enough.
    QFile(FPrograma.Caminho() + QStringLiteral("MirvaneBakcup.pausado")).open(QIODevice::WriteOnly);
    // The second row names the same database without a password and so falls back to the default
    // one, which the messages must not show either.
    tn::tornivo::TnDadosBase semSenha = tnt::BaseLocal(base);
    semSenha.EditSenha.clear();
    const tn::tornivo::TnResultadoBackupFirebird r = Rodar({tnt::BaseLocal(base), semSenha}, false);

    // Two rows with two messages each: first the move aside, then the restore.
    ASSERT_EQ(FEventos.mensagens.size(), 4);
    const QString velho = FPasta.Arquivo(QStringLiteral("PAUSAvelho.fdb"));
    EXPECT_EQ(FEventos.mensagens[0], QStringLiteral("Criar Base velha ") + velho);
    const QString restaurar = FEventos.mensagens[1];
    EXPECT_TRUE(restaurar.startsWith(QStringLiteral("Restaurar \r\nBase: ") + r.Dumps[0] +
                                     QStringLiteral("\r\nBackup: gbak -c -v ")))
        << restaurar.toStdString();
    EXPECT_TRUE(restaurar.contains(QStringLiteral("-PAS ******")));
    for (const QString& m : FEventos.mensagens) {
        EXPECT_FALSE(m.contains(QStringLiteral("qualquer")));
        EXPECT_FALSE(m.contains(kSenhaPadrao));
    }
    // The rows are still there after the database was replaced twice in one run.
    EXPECT_EQ(tnt::ContarClientes(base), 25);
}

// A cancel while the database is aside: the old file comes back online.
TEST_F(RestoreAtTheEnd, CancelDuringTheRestoreGivesBackTheDatabase) {
    const QString base = Local(QStringLiteral("CANCELA.FDB"));
    QFile(FPrograma.Caminho() + QStringLiteral("MirvaneBakcup.pausado")).open(QIODevice::WriteOnly);
    // The pause messages give the test a fixed point to act at. "Restaurar" comes after the
    // message about the old copy, so the cancel arrives once the database has been moved aside.
    FEventos.aoMostrar = [this](const QString& m) {
        if (m.startsWith(QStringLiteral("Restaurar"))) {
            FCancelamento.Cancelar();
        }
    };
    const quint64 antes = tnt::Inode(base);
    try {
        Rodar({tnt::BaseLocal(base)}, true);
        FAIL() << "a cancel must raise";
    } catch (const tn::TnErro& e) {
        // A cancel raises in an unattended run as well, with its own text and without the
        // "Restore:" heading of a failed restore.
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Backup do Firebird cancelado pelo usuário."));
    }
    // The original file is back under its own name, not a restored copy of it.
    EXPECT_EQ(tnt::Inode(base), antes);
    EXPECT_FALSE(QFileInfo::exists(FPasta.Arquivo(QStringLiteral("CANCELAvelho.fdb"))));
    EXPECT_EQ(tnt::ContarClientes(base), 25);
    EXPECT_FALSE(EmUso(tnt::AtributosBase(base)));
    EXPECT_TRUE(FEventos.avisos.isEmpty());
}

} // namespace
