// Dumps and restores through the services manager of the private server on
// loopback, against the command of always, with the real gbak.

#include "tornivo/core/dump/TnServicoGbak.h"

#include "fixtures/BancoFirebird.h"
#include "fixtures/ProcessoServidor.h"
#include "fixtures/ServidorFirebird.h"
#include "fixtures/TestEnv.h"
#include "shared/firebird/TnFerramentaFirebird.h"
#include "shared/platform/ServidorLocal.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/BaseNegocio.h"
#include "tornivo/core/DumpTeste.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/dump/ComandosGbak.h"
#include "tornivo/core/dump/TnExecucaoGbak.h"
#include "tornivo/core/execucao/TnExecucao.h"
#include "tornivo/core/historico/TnHistorico.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

class ServicesManager : public tnt::TesteDump {
protected:
    // The folders shared with the server, which none may outlive its run.
    // They go into a temporary folder of the test's own, away from those
    // of other runs on the machine.
    QStringList PastasCompartilhadas() const {
        return QDir(FTemp).entryList({QStringLiteral("tornivo-servico-*")},
                                     QDir::Dirs | QDir::Hidden);
    }

    // The server outlives the test: it must not be made in its folder.
    tnt::ServidorFirebird* const FServidor = Servidor();
    const QString FTemp = FPasta.Arquivo(QStringLiteral("tmp"));
    const bool FTempCriada = QDir().mkpath(FTemp);
    const tnt::VariavelAmbiente FTmpdir{"TMPDIR", FTemp};
};

QString Relatorio(const QString& log) {
    return QString::fromLocal8Bit(tnt::LerArquivo(log));
}

int LinhasDeRecusa(const QString& relatorio) {
    return int(relatorio.count(QStringLiteral("pelo gerenciador de serviços do Firebird")));
}

// The server's attachments to a database besides the one asking.
int OutrasConexoes(const tnt::ServidorFirebird& s, const QString& banco) {
    const tnt::ResultadoIsql r = tnt::BancoFirebird::Executar(
        s.Conexao(banco),
        QStringLiteral("SET LIST ON;\nSELECT COUNT(*) AS N FROM MON$ATTACHMENTS WHERE "
                       "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0;\n"),
        s.Usuario(), s.Senha());
    static const QRegularExpression n(QStringLiteral("N +(\\d+)"));
    const auto m = n.match(r.saida);
    return r.Ok() && m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST(TnServicoGbak, ARowIsServedHereOnlyWhenItsServerIsThisMachine) {
    char nome[256] = {};
    ASSERT_EQ(::gethostname(nome, sizeof nome - 1), 0);
    const struct {
        QString servidor;
        bool aqui;
    } casos[] = {
        {QStringLiteral("localhost"), true},
        {QStringLiteral("LocalHost"), true},
        {QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("127.0.1.1"), true},
        {QStringLiteral("::1"), true},
        {QStringLiteral("[::1]"), true},
        {QString::fromLocal8Bit(nome), true},
        {QString::fromLocal8Bit(nome).toUpper(), true},
        {QString(), false},
        {QStringLiteral("  "), false},
        {QStringLiteral("servidor-da-loja.invalid"), false},
        {QStringLiteral("192.0.2.10"), false},
        {QStringLiteral("2001:db8::10"), false},
    };
    for (const auto& c : casos) {
        const tn::tornivo::TnDadosBase base{
            c.servidor, QStringLiteral("3050"), QStringLiteral("/dados/loja.fdb"), {}, {}};
        EXPECT_EQ(tn::tornivo::TnServicoGbak::ServeAqui(base), c.aqui) << c.servidor.toStdString();
    }
}

TEST(TnServicoGbak, TheCommandsNameTheServicesManagerAndKeepThePasswordInTheEnvironment) {
    const tn::tornivo::TnDadosBase base{QStringLiteral("localhost"), QStringLiteral("3051"),
                                        QStringLiteral("/meus dados/loja.fdb"),
                                        QStringLiteral("SYSDBA"), QStringLiteral("s3gr3do")};
    const tn::tornivo::TnLoginFirebird login{QStringLiteral("SYSDBA"), QStringLiteral("s3gr3do")};
    const tn::TnComando backup =
        tn::tornivo::ComandoBackupServico(base, QStringLiteral("/tmp/p/dump.fbk"), login);
    const tn::TnComando restore =
        tn::tornivo::ComandoRestoreServico(base, QStringLiteral("/tmp/p/restore.fbk"), login);
    EXPECT_EQ(backup.argumentos,
              QStringList({QStringLiteral("-Backup"), QStringLiteral("-z"), QStringLiteral("-se"),
                           QStringLiteral("localhost/3051:service_mgr"),
                           QStringLiteral("/meus dados/loja.fdb"),
                           QStringLiteral("/tmp/p/dump.fbk"), QStringLiteral("-v")}));
    EXPECT_EQ(restore.argumentos,
              QStringList({QStringLiteral("-c"), QStringLiteral("-v"), QStringLiteral("-se"),
                           QStringLiteral("localhost/3051:service_mgr"),
                           QStringLiteral("/tmp/p/restore.fbk"),
                           QStringLiteral("/meus dados/loja.fdb")}));
    for (const tn::TnComando& c : {backup, restore}) {
        EXPECT_FALSE(c.argumentos.join(QLatin1Char(' ')).contains(QStringLiteral("s3gr3do")));
        EXPECT_FALSE(c.TextoExibicao().contains(QStringLiteral("s3gr3do")));
        EXPECT_TRUE(
            c.ambiente.contains({QStringLiteral("ISC_PASSWORD"), QStringLiteral("s3gr3do")}));
    }
    tn::tornivo::TnDadosBase semPorta = base;
    semPorta.EditPorta.clear();
    EXPECT_EQ(tn::tornivo::GerenciadorServicos(semPorta), QStringLiteral("localhost:service_mgr"));
}

// Both forms dump the same database into a file plain gbak restores with the
// same rows, each with its verbose report; the services form's dump belongs
// to the user, private, and nothing shared with the server stays behind.
TEST_F(ServicesManager, BothFormsGiveTheSameRestorableDumpAndItsReport) {
    tnt::ServidorFirebird* s = Servidor();
    TN_REQUIRE(s != nullptr, "the private Firebird server did not start");
    const QString banco = s->PastaDados() + QStringLiteral("FORMAS.FDB");
    QFile::remove(banco);
    ASSERT_TRUE(tnt::CriarBaseComDados(banco, 40));
    const tn::tornivo::TnDadosBase base{QStringLiteral("127.0.0.1"), QString::number(s->Porta()),
                                        banco, s->Usuario(), s->Senha()};
    const tn::tornivo::TnLoginFirebird login{s->Usuario(), s->Senha()};
    QDir().mkpath(FDestino + QStringLiteral("Firebird"));

    tn::tornivo::TnExecucaoGbak execucao(Contexto(false));
    const tn::tornivo::TnArquivosDump servico{FDestino + QStringLiteral("Firebird/servico.FBK"),
                                              FDestino +
                                                  QStringLiteral("Firebird/servico.FBK.log")};
    const tn::tornivo::TnArquivosDump fio{FDestino + QStringLiteral("Firebird/fio.FBK"),
                                          FDestino + QStringLiteral("Firebird/fio.FBK.log")};
    const tn::tornivo::TnTentativaServico t =
        tn::tornivo::TnServicoGbak::Backup(execucao, base, servico, login);
    ASSERT_FALSE(t.Recusada) << t.Motivo.toStdString();
    EXPECT_EQ(t.Codigo, 0);
    ASSERT_EQ(execucao.Rodar(tn::tornivo::ComandoBackup(base, fio, login)), 0);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(servico.Dump).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(FDestino + QStringLiteral("Firebird")).entryList(QDir::Files).size(), 4)
        << "no partial or temporary file beside the dumps";
    EXPECT_TRUE(PastasCompartilhadas().isEmpty());
    EXPECT_TRUE(execucao.FLogGBak().isEmpty());
    EXPECT_TRUE(FErros.Vazio()) << FErros.Texto().toStdString();

    for (const tn::tornivo::TnArquivosDump& a : {servico, fio}) {
        const QString relatorio = Relatorio(a.Log);
        EXPECT_TRUE(relatorio.contains(QStringLiteral("closing file, committing, and finishing")))
            << relatorio.toStdString();
        EXPECT_TRUE(relatorio.contains(QStringLiteral("gbak:gbak version")));
        EXPECT_FALSE(relatorio.contains(QStringLiteral(" \n")));
        const QString copia = FPasta.Arquivo(QFileInfo(a.Dump).baseName() + QStringLiteral(".fdb"));
        QString saida;
        ASSERT_EQ(tnt::ExecutarFerramenta(
                      QStringLiteral("gbak"), {QStringLiteral("-c"), a.Dump, copia},
                      {{QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA")}}, &saida),
                  0)
            << saida.toStdString();
        EXPECT_EQ(tnt::ContarClientes(copia), 40);
    }

    // The restore through the services manager, from the user's own dump.
    tn::tornivo::TnDadosBase nova = base;
    nova.EditBase = s->PastaDados() + QStringLiteral("FORMAS_RESTAURADA.FDB");
    QFile::remove(nova.EditBase);
    const QString logRestore = FPasta.Arquivo(QStringLiteral("restore.log"));
    ASSERT_EQ(execucao.Restore(nova, servico.Dump, logRestore, login), 0);
    EXPECT_TRUE(FErros.Vazio()) << FErros.Texto().toStdString();
    EXPECT_EQ(tnt::ContarClientes(s->Conexao(nova.EditBase), s->Senha()), 40);
    EXPECT_TRUE(
        Relatorio(logRestore).contains(QStringLiteral("finishing, closing, and going home")));
    EXPECT_TRUE(PastasCompartilhadas().isEmpty());
}

// A stand-in gbak that rejects "-se", as a server with its services
// manager refused; every other form goes to the real tool.
void InstalarGbakSemServicos(const tnt::PastaProgramaTeste& programa) {
    const QString real = tn::TnFerramentaFirebird(QStringLiteral("gbak")).Localizar();
    ASSERT_FALSE(real.isEmpty());
    programa.InstalarScript(QStringLiteral("gbak"),
                            QStringLiteral("for a in \"$@\"; do\n"
                                           "  if [ \"$a\" = -se ]; then\n"
                                           "    echo 'gbak: ERROR:service manager refused'\n"
                                           "    exit 1\n"
                                           "  fi\n"
                                           "done\n"
                                           "exec '%1' \"$@\"\n")
                                .arg(real));
}

// A services manager that refuses costs the row nothing: the command of
// always makes the dump and the restore, the run's notes say so once for
// each, and the report of errors stays empty: the fallback decided.
TEST_F(ServicesManager, ARefusalFallsBackToTheCommandOfAlwaysWithOneNoteEach) {
    tnt::ServidorFirebird* s = Servidor();
    TN_REQUIRE(s != nullptr, "the private Firebird server did not start");
    InstalarGbakSemServicos(FPrograma);
    const QString banco = s->PastaDados() + QStringLiteral("RECUSA.FDB");
    QFile::remove(banco);
    ASSERT_TRUE(tnt::CriarBaseComDados(banco, 30));
    const tn::tornivo::TnDadosBase base{QStringLiteral("localhost"), QString::number(s->Porta()),
                                        banco, s->Usuario(), s->Senha()};

    const tn::tornivo::TnResultadoBackupFirebird r = Rodar({base}, false, true);
    ASSERT_EQ(r.Dumps.size(), 1);
    EXPECT_TRUE(r.Falhas.isEmpty());
    EXPECT_TRUE(FErros.Vazio()) << FErros.Texto().toStdString();
    const QStringList notas = FContexto.Notas();
    ASSERT_EQ(notas.size(), 2) << notas.join('\n').toStdString();
    EXPECT_TRUE(notas[0].startsWith(QStringLiteral("Backup de ") + base.AsText(false)));
    // The restore is made beside the database, under a name of its own.
    EXPECT_TRUE(notas[1].startsWith(
        QStringLiteral("Restore de localhost/%1:%2").arg(base.EditPorta, banco)));
    for (const QString& n : notas) {
        EXPECT_EQ(LinhasDeRecusa(n), 1);
        EXPECT_TRUE(n.contains(QStringLiteral("(gbak: ERROR:service manager refused)")));
        EXPECT_FALSE(n.contains(s->Senha()));
        // The host shows and logs it as it does every line that is no error.
        EXPECT_TRUE(FEventos.status.contains(n));
    }
    EXPECT_EQ(tnt::ContarClientes(s->Conexao(banco), s->Senha()), 30);
    EXPECT_TRUE(Relatorio(r.Dumps[0] + QStringLiteral(".log"))
                    .contains(QStringLiteral("closing file, committing, and finishing")));
    EXPECT_TRUE(PastasCompartilhadas().isEmpty());
}

// A whole unattended run of such a row with "Restore ao Finalizar": the dump
// and the restore fall back, the run ends without errors (exit code 0) and
// proven, the row's notice tells of a success, and the history keeps the
// two notes.
TEST_F(ServicesManager, ARunWhoseFallbacksSucceedEndsWithoutErrorsAndKeepsItsNotes) {
    tnt::ServidorFirebird* s = Servidor();
    TN_REQUIRE(s != nullptr, "the private Firebird server did not start");
    InstalarGbakSemServicos(FPrograma);
    const QString banco = s->PastaDados() + QStringLiteral("RECUSA_NOITE.FDB");
    QFile::remove(banco);
    ASSERT_TRUE(tnt::CriarBaseComDados(banco, 20));
    tn::tornivo::TnTrabalho trabalho = tnt::TrabalhoTeste({}, {FDestino});
    trabalho.Bases.append({QStringLiteral("localhost"), QString::number(s->Porta()), banco,
                           s->Usuario(), s->Senha()});
    ASSERT_TRUE(trabalho.CheckBoxTestarRestauracao);
    trabalho.CheckBoxRestore = true;
    const QString arquivoTrabalho =
        FPasta.Escrever(QStringLiteral("noite.tnv"), "[nfrmBackup]\r\n");
    tnt::HostTeste host;
    tn::tornivo::TnExecucao run(host, tnt::EtapasTeste());
    EXPECT_EQ(run.Executar(trabalho, true, arquivoTrabalho),
              tn::tornivo::TnResultadoExecucao::Sucesso)
        << run.Erro().toStdString();
    EXPECT_TRUE(run.Erro().isEmpty());

    const QList<tn::tornivo::TnRegistroExecucao> historico =
        tn::tornivo::TnHistorico::DoTrabalho(arquivoTrabalho).Ler();
    ASSERT_EQ(historico.size(), 1);
    const tn::tornivo::TnRegistroExecucao& r = historico.last();
    EXPECT_EQ(r.CodigoSaida, 0);
    EXPECT_TRUE(r.Erros.isEmpty()) << r.Erros.join('\n').toStdString();
    EXPECT_EQ(r.TextoResultado(), QStringLiteral("concluído sem erros, testado"));
    ASSERT_EQ(r.Notas.size(), 2) << r.Notas.join('\n').toStdString();
    EXPECT_TRUE(r.Notas[0].startsWith(QStringLiteral("Backup de ")));
    EXPECT_TRUE(r.Notas[1].startsWith(QStringLiteral("Restore de ")));
    for (const QString& n : r.Notas) {
        EXPECT_TRUE(host.Estados.contains(n)) << n.toStdString();
    }
    QStringList assuntos;
    for (const tnt::AvisoLido& a : tnt::LerAvisos(s->Conexao(banco), s->Senha())) {
        assuntos << a.assunto;
    }
    EXPECT_EQ(assuntos, QStringList{QStringLiteral("Backup e restauração realizados com sucesso")});
    EXPECT_EQ(tnt::ContarClientes(s->Conexao(banco), s->Senha()), 20);
}

// Failures the server gives in either form: the row fails with the text of
// always (the command of always decides), the password nowhere.
TEST_F(ServicesManager, FailuresOfTheServerEndTheRowWithTheTextsOfAlways) {
    tnt::ServidorFirebird* s = Servidor();
    TN_REQUIRE(s != nullptr, "the private Firebird server did not start");
    const QString banco = s->PastaDados() + QStringLiteral("FALHAS.FDB");
    QFile::remove(banco);
    ASSERT_TRUE(tnt::CriarBaseComDados(banco));
    const QString porta = QString::number(s->Porta());
    const struct {
        const char* caso;
        tn::tornivo::TnDadosBase base;
        QString texto;
    } casos[] = {
        {"wrong password",
         {QStringLiteral("127.0.0.1"), porta, banco, s->Usuario(), QStringLiteral("errada-77")},
         QStringLiteral("user name and password are not defined")},
        {"a path the server does not know",
         {QStringLiteral("127.0.0.1"), porta, s->PastaDados() + QStringLiteral("NENHUMA.FDB"),
          s->Usuario(), s->Senha()},
         QStringLiteral("No such file or directory")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        FErros.Limpar();
        FContexto.LimparNotas();
        try {
            Rodar({c.base}, false);
            ADD_FAILURE() << "the dump must fail";
        } catch (const tn::TnErro& e) {
            const QString m = e.Mensagem();
            EXPECT_TRUE(m.startsWith(QStringLiteral("Backup:\r\nError cod: 1\r\n") +
                                     c.base.AsText(false) + QStringLiteral("\r\n")))
                << m.toStdString();
            EXPECT_TRUE(m.contains(c.texto)) << m.toStdString();
            EXPECT_FALSE(m.contains(c.base.EditSenha));
        }
        // The services form failed first and said so; the command of always
        // then failed too, which is the row's failure.
        const QString notas = FContexto.Notas().join(QLatin1Char('\n'));
        EXPECT_EQ(LinhasDeRecusa(notas), 1) << notas.toStdString();
        EXPECT_FALSE(notas.contains(c.base.EditSenha));
        EXPECT_TRUE(QDir(FDestino + QStringLiteral("Firebird"))
                        .entryList({QStringLiteral("*.FBK")}, QDir::Files)
                        .isEmpty());
    }
    EXPECT_TRUE(PastasCompartilhadas().isEmpty());
}

// A cancel while the server streams the dump: the run stops as always, the
// server's work ends at once (its attachment is gone), and no partial dump
// or shared folder is left.
TEST_F(ServicesManager, CancelDuringADumpStopsTheServerAndLeavesNoPartialFile) {
    tnt::ServidorFirebird* s = Servidor();
    TN_REQUIRE(s != nullptr, "the private Firebird server did not start");
    const QString banco = s->PastaDados() + QStringLiteral("GRANDE.FDB");
    QFile::remove(banco);
    // Rows that do not compress, so the dump takes long enough to be cut.
    QString erro;
    ASSERT_TRUE(tnt::BancoFirebird::Criar(
        banco,
        QStringLiteral("CREATE TABLE NOTA (ID INTEGER, TEXTO VARCHAR(400));\n"
                       "SET TERM ^;\n"
                       "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
                       "  WHILE (I < 60000) DO BEGIN\n"
                       "    INSERT INTO NOTA VALUES (:I, UUID_TO_CHAR(GEN_UUID()) || "
                       "UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || "
                       "UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || "
                       "UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || "
                       "UUID_TO_CHAR(GEN_UUID())); I = I + 1;\n"
                       "  END\nEND^\nSET TERM ;^\n"),
        &erro))
        << erro.toStdString();
    const tn::tornivo::TnDadosBase base{QStringLiteral("127.0.0.1"), QString::number(s->Porta()),
                                        banco, s->Usuario(), s->Senha()};
    const QString pasta = FDestino + QStringLiteral("Firebird/");

    // Cancels once a first megabyte of the dump has arrived.
    std::atomic<bool> fim{false};
    std::atomic<bool> cortado{false};
    std::thread vigia([&] {
        while (!fim) {
            for (const QFileInfo& f : QDir(pasta).entryInfoList(QDir::Files)) {
                if (!f.fileName().endsWith(QLatin1String(".log")) && f.size() > (1 << 20)) {
                    cortado = true;
                    FCancelamento.Cancelar();
                    return;
                }
            }
            QThread::msleep(5);
        }
    });
    try {
        Rodar({base}, false);
        ADD_FAILURE() << "a cancel must raise";
    } catch (const tn::TnErro& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Backup do Firebird cancelado pelo usuário."));
    }
    fim = true;
    vigia.join();
    ASSERT_TRUE(cortado) << "the dump ended before it could be cancelled";
    EXPECT_TRUE(QDir(pasta)
                    .entryList({QStringLiteral("*.FBK*")}, QDir::Files)
                    .filter(QRegularExpression(QStringLiteral("FBK(\\.[^l].*)?$")))
                    .isEmpty())
        << QDir(pasta).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(PastasCompartilhadas().isEmpty());
    int outras = -1;
    for (int i = 0; i < 50 && outras != 0; ++i) {
        outras = OutrasConexoes(*s, banco);
        if (outras != 0) {
            QThread::msleep(100);
        }
    }
    EXPECT_EQ(outras, 0) << "the server still works for the cancelled dump";
    EXPECT_TRUE(FContexto.Notas().isEmpty()) << FContexto.Notas().join('\n').toStdString();
}

} // namespace
