// The private server started as the "firebird" account, as an installed
// server runs: root's dumps and restores go through its services manager
// into files that are root's and private, and a user who is neither root
// nor of the server's group falls back to the command of always.

#include "fixtures/BancoFirebird.h"
#include "fixtures/ServidorFirebird.h"
#include "fixtures/TestEnv.h"
#include "fixtures/UsuarioTeste.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/DumpTeste.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/dump/TnExecucaoGbak.h"
#include "tornivo/core/execucao/TnExecucao.h"
#include "tornivo/core/historico/TnHistorico.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// One server as the firebird account for every test of the program.
tnt::ServidorFirebird* ServidorComoFirebird(QString& motivo) {
    static std::unique_ptr<tnt::ServidorFirebird> s;
    static QString erro;
    static bool tentado = false;
    if (!tentado) {
        tentado = true;
        s = std::make_unique<tnt::ServidorFirebird>(QStringLiteral("tnt-sysdba-fb"),
                                                    tnt::ContaServidor::Firebird);
        if (!tnt::ServidorFirebird::Disponivel()) {
            erro = QStringLiteral("firebird3.0-server is not installed");
            s.reset();
        } else if (!s->Iniciar()) {
            erro = s->Erro();
            s.reset();
        }
    }
    motivo = erro;
    return s.get();
}

class ServidorDaConta : public tnt::TesteDump {
protected:
    void SetUp() override {
        tnt::TesteDump::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (::geteuid() != 0) {
            GTEST_SKIP() << "only root may start a server as the firebird account";
        }
        QString motivo;
        TN_REQUIRE(tnt::ServidorFirebird::PodeRodarComoFirebird(&motivo), motivo.toStdString());
        TN_REQUIRE(FServidor != nullptr,
                   "the server as the firebird account did not start: " + FMotivo.toStdString());
        // The temporary folder of the run lies inside the test's: the
        // server's account must get through to it, as it does in /tmp.
        ASSERT_EQ(::chmod(QFile::encodeName(FPasta.Caminho()).constData(), 0711), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(FTemp).constData(), 0711), 0);
    }

    // A database with linhas customers, the server's as an installed
    // server's databases are.
    tn::tornivo::TnDadosBase Base(const QString& nome, int linhas) {
        const QString banco = FServidor->PastaDados() + nome;
        QFile::remove(banco);
        EXPECT_TRUE(tnt::CriarBaseComDados(banco, linhas));
        EXPECT_TRUE(FServidor->Entregar(banco));
        return {QStringLiteral("localhost"), QString::number(FServidor->Porta()), banco,
                FServidor->Usuario(), FServidor->Senha()};
    }

    QStringList PastasCompartilhadas(const QString& temp) const {
        return QDir(temp).entryList({QStringLiteral("tornivo-servico-*")},
                                    QDir::Dirs | QDir::Hidden);
    }

    // Restores dump with plain gbak on the embedded engine; its customers.
    int ClientesDoDump(const QString& dump) {
        const QString copia = FPasta.Arquivo(QFileInfo(dump).baseName() + QStringLiteral(".fdb"));
        QFile::remove(copia);
        QString saida;
        EXPECT_EQ(tnt::ExecutarFerramenta(
                      QStringLiteral("gbak"), {QStringLiteral("-c"), dump, copia},
                      {{QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA")}}, &saida),
                  0)
            << saida.toStdString();
        return tnt::ContarClientes(copia);
    }

    // Made before the temporary folder is the test's: it outlives the test.
    QString FMotivo;
    tnt::ServidorFirebird* const FServidor = ServidorComoFirebird(FMotivo);
    const QString FTemp = FPasta.Arquivo(QStringLiteral("tmp"));
    const bool FTempCriada = QDir().mkpath(FTemp);
    const tnt::VariavelAmbiente FTmpdir{"TMPDIR", FTemp};
};

// Root's dump is streamed out of the server into a file root owns, 0600,
// as every dump; the restore reads a copy the server's group may read, and
// the server makes the new database as its own.
TEST_F(ServidorDaConta, RootDumpsAndRestoresThroughTheServerAsItsOwnAccount) {
    const tn::tornivo::TnDadosBase base = Base(QStringLiteral("CONTA.FDB"), 40);
    const tn::tornivo::TnResultadoBackupFirebird r = Rodar({base}, false);
    ASSERT_EQ(r.Dumps.size(), 1);
    EXPECT_TRUE(FErros.Vazio()) << FErros.Texto().toStdString();
    EXPECT_TRUE(FContexto.Notas().isEmpty()) << FContexto.Notas().join('\n').toStdString();
    for (const QString& f : {r.Dumps[0], r.Dumps[0] + QStringLiteral(".log")}) {
        const struct stat st = tnt::Lstat(f);
        EXPECT_EQ(st.st_uid, 0u) << f.toStdString();
        EXPECT_EQ(st.st_gid, 0u) << f.toStdString();
        EXPECT_EQ(st.st_mode & 07777, 0600u) << f.toStdString();
    }
    EXPECT_TRUE(tnt::LerArquivo(r.Dumps[0] + QStringLiteral(".log"))
                    .contains("closing file, committing, and finishing"));
    EXPECT_EQ(ClientesDoDump(r.Dumps[0]), 40);
    EXPECT_TRUE(PastasCompartilhadas(FTemp).isEmpty());

    tn::tornivo::TnDadosBase nova = base;
    nova.EditBase = FServidor->PastaDados() + QStringLiteral("CONTA_NOVA.FDB");
    QFile::remove(nova.EditBase);
    tn::tornivo::TnExecucaoGbak execucao(Contexto(false));
    const QString log = FPasta.Arquivo(QStringLiteral("restore.log"));
    ASSERT_EQ(execucao.Restore(nova, r.Dumps[0], log,
                               tn::tornivo::TnLoginFirebird{base.EditUser, base.EditSenha}),
              0);
    EXPECT_TRUE(FContexto.Notas().isEmpty()) << FContexto.Notas().join('\n').toStdString();
    EXPECT_EQ(tnt::Lstat(nova.EditBase).st_uid, FServidor->Uid());
    EXPECT_EQ(tnt::ContarClientes(FServidor->Conexao(nova.EditBase), FServidor->Senha()), 40);
    EXPECT_TRUE(PastasCompartilhadas(FTemp).isEmpty());
}

// A run with "Restore ao Finalizar" and the proof of restore: the restored
// database takes the live one's place still the server's, which keeps
// reading and writing it, and the run is proven without errors or notes.
TEST_F(ServidorDaConta, RestoreAtEndAndTheProofOfRestoreThroughTheServer) {
    const tn::tornivo::TnDadosBase base = Base(QStringLiteral("CONTA_NOITE.FDB"), 30);
    const quint64 antes = tnt::Inode(base.EditBase);
    tn::tornivo::TnTrabalho trabalho = tnt::TrabalhoTeste({}, {FDestino});
    trabalho.Bases.append(base);
    trabalho.CheckBoxRestore = true;
    ASSERT_TRUE(trabalho.CheckBoxTestarRestauracao);
    const QString arquivoTrabalho =
        FPasta.Escrever(QStringLiteral("noite.tnv"), "[nfrmBackup]\r\n");
    tnt::HostTeste host;
    tn::tornivo::TnExecucao run(host, tnt::EtapasTeste());
    EXPECT_EQ(run.Executar(trabalho, false, arquivoTrabalho),
              tn::tornivo::TnResultadoExecucao::Sucesso)
        << run.Erro().toStdString();

    const QList<tn::tornivo::TnRegistroExecucao> historico =
        tn::tornivo::TnHistorico::DoTrabalho(arquivoTrabalho).Ler();
    ASSERT_EQ(historico.size(), 1);
    EXPECT_EQ(historico[0].TextoResultado(), QStringLiteral("concluído sem erros, testado"));
    EXPECT_TRUE(historico[0].Notas.isEmpty()) << historico[0].Notas.join('\n').toStdString();

    EXPECT_NE(tnt::Inode(base.EditBase), antes) << "the database was not replaced";
    const struct stat st = tnt::Lstat(base.EditBase);
    EXPECT_EQ(st.st_uid, FServidor->Uid());
    EXPECT_EQ(st.st_gid, FServidor->Gid());
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    const tnt::ResultadoIsql escrita = tnt::BancoFirebird::Executar(
        FServidor->Conexao(base.EditBase),
        QStringLiteral("INSERT INTO CLIENTE VALUES (9999, 'depois');\nCOMMIT;\n"),
        FServidor->Usuario(), FServidor->Senha());
    EXPECT_TRUE(escrita.Ok()) << escrita.saida.toStdString();
    EXPECT_EQ(tnt::ContarClientes(FServidor->Conexao(base.EditBase), FServidor->Senha()), 31);
    EXPECT_TRUE(PastasCompartilhadas(FTemp).isEmpty());
}

// A user who is neither root nor of the server's group cannot share a
// folder with the server: the row falls back to the command of always, with
// its note and no error, and the dump is that user's, private.
TEST_F(ServidorDaConta, AUserOutsideTheServersGroupFallsBackWithItsNote) {
    const tn::tornivo::TnDadosBase base = Base(QStringLiteral("CONTA_OUTRO.FDB"), 25);
    // The user's own folders: the destination and a temporary one.
    const QString casa = FPasta.Arquivo(QStringLiteral("ninguem"));
    ASSERT_TRUE(QDir().mkpath(casa + QStringLiteral("/destino")));
    ASSERT_TRUE(QDir().mkpath(casa + QStringLiteral("/tmp")));
    for (const char* p : {"", "/destino", "/tmp"}) {
        ASSERT_EQ(::chown(QFile::encodeName(casa + QLatin1String(p)).constData(), tnt::kUidNinguem,
                          tnt::kUidNinguem),
                  0);
    }
    const QString relato = casa + QStringLiteral("/relato.txt");
    const int resultado = tnt::ComoNinguem([&] {
        qputenv("TMPDIR", QFile::encodeName(casa + QStringLiteral("/tmp")));
        FDestino = casa + QStringLiteral("/destino/");
        QString texto;
        bool ok = false;
        try {
            const tn::tornivo::TnResultadoBackupFirebird r = Rodar({base}, false);
            const QStringList notas = FContexto.Notas();
            texto = QStringLiteral("dumps: ") + r.Dumps.join(QLatin1Char(' ')) +
                    QStringLiteral("\nnotas: ") + notas.join(QLatin1Char('\n')) +
                    QStringLiteral("\nerros: ") + FErros.Texto();
            ok = r.Dumps.size() == 1 && FErros.Vazio() && notas.size() == 1 &&
                 notas[0].startsWith(QStringLiteral("Backup de ") + base.AsText(false)) &&
                 notas[0].contains(QStringLiteral("é preciso ser root ou do grupo do servidor")) &&
                 notas[0].endsWith(QStringLiteral("feito pelo comando gbak de sempre."));
        } catch (const tn::TnErro& e) {
            texto = QStringLiteral("raised: ") + e.Mensagem();
        }
        QFile f(relato);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(texto.toUtf8());
        }
        return ok;
    });
    EXPECT_EQ(resultado, 1) << tnt::LerArquivo(relato).toStdString();

    const QStringList dumps = QDir(casa + QStringLiteral("/destino/Firebird"))
                                  .entryList({QStringLiteral("*.FBK")}, QDir::Files);
    ASSERT_EQ(dumps.size(), 1);
    const QString dump = casa + QStringLiteral("/destino/Firebird/") + dumps[0];
    const struct stat st = tnt::Lstat(dump);
    EXPECT_EQ(st.st_uid, tnt::kUidNinguem);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ClientesDoDump(dump), 25);
    EXPECT_TRUE(PastasCompartilhadas(casa + QStringLiteral("/tmp")).isEmpty());
}

} // namespace
