// Validation and repair against the real gfix and gbak on damaged copies of a
// database, plus the step order of the repair with scripted tool results.
#include "fendral/core/operacao/TnReparo.h"

#include "fendral/core/ApoioFendral.h"
#include "fendral/core/ferramenta/TnExecutorCapturando.h"
#include "fixtures/BancoDanificado.h"
#include "fixtures/ConexaoAberta.h"
#include "fixtures/TestEnv.h"
#include "shared/arquivo/SomaArquivo.h"
#include "shared/programa/Programa.h"
#include "shared/programa/TnErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tn;
using namespace tn::fendral;
using namespace tnt;

namespace {

// Runs validation and repair on databases damaged on purpose with the real gfix and gbak, and
// again with a scripted executor that plays back tool results without starting a tool. The
// real-tool fixtures create a new database in a temporary folder for each test; the damage comes
// first, then the operation, then the checks on memo, answer, messages, files and rows. A TnReparo
// is built for a single call in nearly all tests, so what a repair reuses from an earlier
// validation travels in the shared TnEstado. Scripted steps are used up in the order the commands
// run: gfix, backups, restores.
QStringList Arquivos(const QString& pasta) {
    return QDir(pasta).entryList(QDir::Files, QDir::Name);
}

// The memo's lines that start with inicio.
QStringList Linhas(const QStringList& memo, const QString& inicio) {
    QStringList achadas;
    for (const QString& l : memo) {
        // A memo entry can hold line breaks itself, as "Impossível recuperar:\r\n\r\n..." does. It
        // counts as one line here, and its beginning decides.
        if (l.startsWith(inicio)) {
            achadas << l;
        }
    }
    return achadas;
}

class RepairWithRealTools : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(FirebirdDisponivel(), "gbak, gfix and isql-fb are needed");
        QString erro;
        ASSERT_TRUE(CriarBancoClientes(FBanco, 2000, &erro)) << erro.toStdString();
    }
    // Validar and Reparar build separate objects over the same FEstado, so a repair called after a
    // validation can find the copy the validation made.
    void Validar() { TnReparo(FHost, FExecutor, Entradas(FBanco), FEstado).Validar(); }
    void Reparar() { TnReparo(FHost, FExecutor, Entradas(FBanco), FEstado).Reparar(); }

    PastaTemporaria FPasta;
    // The initializer uses FPasta, so FPasta must stay declared above it: members are initialized
    // in the order of their declaration.
    QString FBanco = FPasta.Arquivo(QStringLiteral("x.fdb"));
    HostGravador FHost;
    TnExecutorCapturando FExecutor;
    TnEstado FEstado;
};

TEST_F(RepairWithRealTools, SoundDatabaseHasNoError) {
    Validar();
    EXPECT_EQ(FHost.resposta, TnResposta::Nao);
    ASSERT_EQ(FHost.informacoes.size(), 1);
    EXPECT_EQ(FHost.informacoes.at(0),
              QStringLiteral("Nenhum erro detectado na base. Caso responda que há erro, o sistema "
                             "realizará um backup e restauração."));
    // The validation runs, read-only, on a checked copy.
    const QString copia = FPasta.Arquivo(QStringLiteral("xCOPIA_TRABALHO.fdb"));
    EXPECT_EQ(FHost.memo.last(), Gfix() + QStringLiteral(" -v -full -n ") + copia +
                                     QStringLiteral(" -user SYSDBA -password ******"));
    // The state remembers the database the user chose, not the working copy that gfix read.
    EXPECT_EQ(FEstado.FGDBcp, FBanco);
}

TEST_F(RepairWithRealTools, DamagedDatabaseHasAnErrorAndAsksForRecovery) {
    // The assert on 3 damaged records stops the test here if the damage did not take; the checks
    // below would mean nothing on a sound database.
    ASSERT_EQ(DanificarRegistros(FBanco), 3);
    Validar();
    EXPECT_EQ(FHost.resposta, TnResposta::Sim);
    ASSERT_EQ(FHost.informacoes.size(), 1);
    const QString prefixo =
        QStringLiteral("Esta base está com problema. Prossiga a recuperação!\r\n\r\n");
    EXPECT_TRUE(FHost.informacoes.at(0).startsWith(prefixo));
    EXPECT_TRUE(FHost.informacoes.at(0).contains(QStringLiteral("record level errors")))
        << FHost.informacoes.at(0).toStdString();
    // Commands reach the memo with the password written as ******, so this text must not turn up
    // among the things the host recorded.
    EXPECT_FALSE(FHost.Tudo().contains(QStringLiteral("segredo-de-teste")));
}

// A gfix that cannot run prints nothing; that must not pass for "no errors".
TEST_F(RepairWithRealTools, GfixThatDoesNotStartDoesNotSayAllIsWell) {
    TnEntradas e = Entradas(FBanco);
    // The file carries a version text as a real tool does but is no program, so what goes wrong is
    // starting it.
    e.gfix = FPasta.Escrever(QStringLiteral("gfix"), "LI-V3.0.11.33637 Firebird 3.0");
    try {
        TnReparo(FHost, FExecutor, e, FEstado).Validar();
        ADD_FAILURE() << "validated without gfix";
    } catch (const TnErro& erro) {
        EXPECT_EQ(erro.Mensagem(), QStringLiteral("Não foi possível executar ") + e.gfix + ".");
    }
    // The answer stays at its initial value: neither "yes" nor "no" is proposed when the
    // validation could not take place.
    EXPECT_EQ(FHost.resposta, TnResposta::Nenhuma);
    EXPECT_TRUE(FHost.informacoes.isEmpty());
}

// A restore killed halfway by a file-size limit leaves a truncated file and
// no "ERROR:" line; it must not pass for a restored database.
TEST_F(RepairWithRealTools, InterruptedRestoreDoesNotPassForSuccess) {
    ASSERT_EQ(DanificarRegistros(FBanco), 3);
    TnEntradas e = Entradas(FBanco, QStringLiteral("16384"));
    // The limit has to let the backup through and stop the restore. The text expected below
    // belongs to the restore; a repair that gets no backup says "Impossível recuperar:" instead.
    e.gbak = GbakLimitado(FPasta.Caminho(), 4096);
    ASSERT_FALSE(e.gbak.isEmpty());
    TnReparo(FHost, FExecutor, e, FEstado).Reparar();

    EXPECT_TRUE(FHost.informacoes.isEmpty()) << FHost.informacoes.join('\n').toStdString();
    EXPECT_EQ(Linhas(FHost.memo, QStringLiteral("Impossível restaurar backup:\r\n\r\n") + e.gbak +
                                     QStringLiteral(" foi interrompido"))
                  .size(),
              1)
        << FHost.memo.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(FPasta.Arquivo(QStringLiteral("xCOPIA_TRABALHO.fdb"))));
}

// The restored database is meant to replace the old one: it must open for
// the server's user just as the old one did.
TEST_F(RepairWithRealTools, NewDatabaseHasThePermissionsOfTheOld) {
    // 0604 is a mode that a newly made file does not get from a usual umask such as 022 (0644), so
    // finding it on the new database shows it was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(FBanco).constData(), 0604), 0);
    Reparar();
    ASSERT_EQ(FHost.informacoes.size(), 1) << FHost.memo.join('\n').toStdString();
    struct stat st {};
    ASSERT_EQ(
        ::stat(QFile::encodeName(FPasta.Arquivo(QStringLiteral("xNOVO.fdb"))).constData(), &st), 0);
    // The mask 07777 drops the file type bits from st_mode and keeps the permission bits,
    // including set-id and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// The damage stops a plain backup; the repair mends, rescues with a tolerant
// backup and restores a new, sound database beside the old one, whose
// untouched bytes are kept in a copy.
TEST_F(RepairWithRealTools, DamagedEndsWithASoundNewDatabase) {
    ASSERT_EQ(DanificarRegistros(FBanco), 3);
    // Makes sure the damage really defeats a plain backup. Otherwise the repair could succeed
    // without its tolerant switches and the test would prove nothing.
    ASSERT_FALSE(BackupSimplesFunciona(FBanco, FPasta.Caminho()));
    // Taken after the damage and before the repair, so the comparison below covers just what the
    // repair does to the file.
    const QByteArray danificado = LerArquivo(FBanco);

    Reparar();

    const QString novo = FPasta.Arquivo(QStringLiteral("xNOVO.fdb"));
    EXPECT_EQ(Arquivos(FPasta.Caminho()),
              (QStringList{"x.fbk", "x.fbk.log", "x.fdb", "xCOPIA_TRABALHO.fdb", "xNOVO.fdb",
                           "xNOVO.fdb.log", "x_RELATORIO_RECUPERACAO.txt"}));
    EXPECT_TRUE(LerArquivo(FBanco) == danificado) << "the original changed";
    EXPECT_TRUE(BancoSadio(novo));
    // The three damaged records are lost and the others survive: 2000 - 3 = 1997.
    EXPECT_EQ(ContarClientes(novo), 2000 - 3);
    const QString relatorio = FPasta.Arquivo(QStringLiteral("x_RELATORIO_RECUPERACAO.txt"));
    EXPECT_EQ(FHost.informacoes,
              QStringList{QStringLiteral("Banco de dados restaurado em: ") + novo +
                          QStringLiteral("\r\n\r\nRelatório da recuperação: ") + relatorio});
    // The report counts the rows before gfix dropped the damaged ones.
    const QString texto = QString::fromUtf8(LerArquivo(relatorio));
    // The columns are table, rows before, rows after, rows lost and a note, empty here. The loss
    // is the difference: 2000 - 1997 = 3.
    EXPECT_TRUE(texto.contains(QStringLiteral("\r\nCLIENTES | 2000 | 1997 | 3 | \r\n")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("xCOPIA_TRABALHO.fdb - cópia de trabalho do "
                                              "original, consertada pelo gfix (pode ser apagado")))
        << texto.toStdString();
    EXPECT_EQ(FHost.erros, QStringList());
    EXPECT_EQ(FHost.memo.first(), QStringLiteral("Aguarde... tentanto recuperar."));
    EXPECT_TRUE(FHost.memo.contains(QStringLiteral("Gfix. Aguarde...")));
    EXPECT_TRUE(FHost.memo.contains(Gfix() + QStringLiteral(" -mend -full -ignore ") +
                                    FPasta.Arquivo(QStringLiteral("xCOPIA_TRABALHO.fdb")) +
                                    QStringLiteral(" -user SYSDBA -password ******")));
    // The first tolerant attempt is enough: one backup, numbered 1.
    EXPECT_EQ(FHost.memo.filter(QStringLiteral("Gbak backup tentativa(")),
              QStringList{QStringLiteral("Gbak backup tentativa(1). Aguarde...")});
    // FEstado.FGBK is filled in by the repair, so the expected command can be put together only
    // after Reparar has run. The restore reads that backup and writes its report to the new name
    // plus ".log".
    EXPECT_TRUE(FHost.memo.contains(Gbak() + QStringLiteral(" -c ") + FEstado.FGBK + " " + novo +
                                    QStringLiteral(" -USER SYSDBA -PAS ****** -PAGE_SIZE 8192  "
                                                   "-v -y ") +
                                    novo + ".log"));
    EXPECT_FALSE(FHost.Tudo().contains(QStringLiteral("segredo-de-teste")));
}

// A key duplicated behind the index's back: the backup carries both rows and
// the restore cannot build the primary key. The key and its rows are named,
// and the rebuild without it gives a database that opens with every row.
TEST_F(RepairWithRealTools, DuplicateKeyIsNamedAndLeftOut) {
    // Afterwards two rows share the key kPrimeiroCliente, which is why the question below shows
    // that ID with "2 linhas".
    ASSERT_TRUE(DuplicarChave(FBanco, kPrimeiroCliente, kPrimeiroCliente + 1));
    Reparar();

    const QString novo = FPasta.Arquivo(QStringLiteral("xNOVO.fdb"));
    // The repair asks once before it leaves a constraint out. The host's default answer accepts;
    // the next test sets it to false.
    ASSERT_EQ(FHost.perguntas.size(), 1) << FHost.memo.join('\n').toStdString();
    EXPECT_TRUE(FHost.perguntas.at(0).contains(QStringLiteral("PRIMARY KEY")));
    EXPECT_TRUE(
        FHost.perguntas.at(0).contains(QStringLiteral("ID = %1 (2 linhas)").arg(kPrimeiroCliente)))
        << FHost.perguntas.at(0).toStdString();
    ASSERT_EQ(FHost.informacoes.size(), 1);
    EXPECT_TRUE(FHost.informacoes.at(0).startsWith(
        QStringLiteral("Banco de dados restaurado em: ") + novo));
    EXPECT_TRUE(BancoSadio(novo));
    // Leaving the key out costs no row: both holders of the duplicate ID are still there.
    EXPECT_EQ(ContarClientes(novo), 2000);
    const QString texto = QString::fromUtf8(
        LerArquivo(FPasta.Arquivo(QStringLiteral("x_RELATORIO_RECUPERACAO.txt"))));
    // The report writes the missing key as an ADD CONSTRAINT clause with its column, so it can be
    // put back once the duplicate is dealt with.
    EXPECT_TRUE(texto.contains(QStringLiteral("ADD CONSTRAINT")) &&
                texto.contains(QStringLiteral("PRIMARY KEY (\"ID\")")))
        << texto.toStdString();
    // gbak's -I restores with the indexes inactive, so duplicates do not stop it. A single such
    // restore is expected.
    EXPECT_EQ(FHost.memo.filter(QStringLiteral(" -c -I ")).size(), 1);
}

// Declining the rebuild keeps the index-less database for support.
TEST_F(RepairWithRealTools, DecliningTheRebuildKeepsTheIndexlessDatabase) {
    ASSERT_TRUE(DuplicarChave(FBanco, kPrimeiroCliente, kPrimeiroCliente + 1));
    // Must be set before Reparar, because the question is answered while the repair runs.
    FHost.respostaPergunta = false;
    Reparar();
    EXPECT_TRUE(FHost.informacoes.isEmpty());
    // The file name itself says not to use this database: its rows are complete, 2000 of them, but
    // its indexes were left inactive.
    const QString semIndices = FPasta.Arquivo(QStringLiteral("xNOVOSemIndices_nao_utilizar.fdb"));
    EXPECT_EQ(ContarClientes(semIndices), 2000);
    // No file may stay under the name of a finished repair, since nothing here was restored
    // completely.
    EXPECT_FALSE(QFileInfo::exists(FPasta.Arquivo(QStringLiteral("xNOVO.fdb"))));
    EXPECT_EQ(Linhas(FHost.memo, QStringLiteral("Banco de dados poderá ser restaurado "
                                                "manualmente pelo suporte."))
                  .size(),
              1);
}

// One table whose pointer page is gone makes every tolerant backup fail;
// the rescue leaves that table's data out and saves all the other tables.
class RescueLadder : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(FirebirdDisponivel(), "gbak, gfix and isql-fb are needed");
        QString erro;
        ASSERT_TRUE(CriarBancoLoja(FBanco, 2000, &erro)) << erro.toStdString();
    }
    QString Relatorio() const {
        return QString::fromUtf8(
            LerArquivo(FPasta.Arquivo(QStringLiteral("loja_RELATORIO_RECUPERACAO.txt"))));
    }
    PastaTemporaria FPasta;
    QString FBanco = FPasta.Arquivo(QStringLiteral("loja.fdb"));
    // The expected name is worked out beforehand from the same rule the repair follows: base name,
    // then "NOVO", then the extension.
    QString FNovo = FPasta.Arquivo(QStringLiteral("lojaNOVO.fdb"));
    HostGravador FHost;
    TnExecutorCapturando FExecutor;
    TnEstado FEstado;
};

TEST_F(RescueLadder, ZeroedPointerPageKeepsEveryRowOfTheOtherTables) {
    // 130 picks the table OUTRA, as the checks below show; the next test passes 128 to lose PAI.
    // The numbers depend on how CriarBancoLoja creates its tables.
    ASSERT_TRUE(ZerarPaginaPonteiros(FBanco, 130));
    ASSERT_FALSE(BackupSimplesFunciona(FBanco, FPasta.Caminho()));
    TnReparo(FHost, FExecutor, Entradas(FBanco), FEstado).Reparar();

    ASSERT_EQ(FHost.informacoes.size(), 1) << FHost.memo.join('\n').toStdString();
    EXPECT_TRUE(BancoSadio(FNovo));
    EXPECT_EQ(ContarLinhasTabela(FNovo, QStringLiteral("pai")), 2000);
    EXPECT_EQ(ContarLinhasTabela(FNovo, QStringLiteral("filho")), 2000);
    // The table itself is still there and can be queried; it is just empty, because its data was
    // left out and not its definition.
    EXPECT_EQ(ContarLinhasTabela(FNovo, QStringLiteral("outra")), 0);
    EXPECT_EQ(Linhas(FHost.memo, QStringLiteral("Tabela OUTRA não pode ser lida")).size(), 1);
    // gbak's -skip_data takes a pattern of table names whose rows it does not back up. Exactly one
    // memo entry may show it, with the unreadable table and no other.
    EXPECT_EQ(FHost.memo.filter(QStringLiteral("-skip_data \"OUTRA\"")).size(), 1);
    const QString texto = Relatorio();
    EXPECT_TRUE(texto.contains(QStringLiteral("\r\nPAI | 2000 | 2000 | 0 | \r\n")))
        << texto.toStdString();
    // Rows that could not be counted are shown as "?", and so is the loss: 0 restored rows must
    // not be read as 0 lost.
    EXPECT_TRUE(texto.contains(QStringLiteral("\r\nOUTRA | ? | 0 | ? | ilegível no backup")))
        << texto.toStdString();
}

// The parent table is lost: the children break their foreign key. The user
// is asked, and ends with a database that opens and a report naming it.
TEST_F(RescueLadder, BrokenForeignKeyEndsWithADatabaseThatOpens) {
    ASSERT_TRUE(ZerarPaginaPonteiros(FBanco, 128));
    TnReparo(FHost, FExecutor, Entradas(FBanco), FEstado).Reparar();

    ASSERT_EQ(FHost.perguntas.size(), 1) << FHost.memo.join('\n').toStdString();
    EXPECT_TRUE(FHost.perguntas.at(0).contains(QStringLiteral("FOREIGN KEY")));
    // The question gives a key value without a parent, so the user can see which rows break the
    // constraint.
    EXPECT_TRUE(FHost.perguntas.at(0).contains(QStringLiteral("PAI_ID = 0")))
        << FHost.perguntas.at(0).toStdString();
    ASSERT_EQ(FHost.informacoes.size(), 1) << FHost.memo.join('\n').toStdString();
    EXPECT_TRUE(BancoSadio(FNovo));
    // The children are kept although their parents are gone: the foreign key is given up, not the
    // 2000 rows.
    EXPECT_EQ(ContarLinhasTabela(FNovo, QStringLiteral("filho")), 2000);
    EXPECT_EQ(ContarLinhasTabela(FNovo, QStringLiteral("outra")), 2000);
    const QString texto = Relatorio();
    EXPECT_TRUE(texto.contains(QStringLiteral("Restrições e índices deixados de fora:\r\nFOREIGN "
                                              "KEY")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("FOREIGN KEY (\"PAI_ID\") REFERENCES \"PAI\"")))
        << texto.toStdString();
}

// Files an earlier run or the user left under the names a repair uses keep
// their content under free names.
TEST_F(RepairWithRealTools, EarlierFilesAreKept) {
    const QString velhoBackup = FPasta.Escrever(QStringLiteral("x.fbk"), "backup bom de ontem");
    FPasta.Escrever(QStringLiteral("xNOVO.fdb"), "banco em uso");
    FPasta.Escrever(QStringLiteral("xNOVO.fdb.log"), "relatorio antigo");
    FPasta.Escrever(QStringLiteral("xCOPIA_TRABALHO.fdb"), "copia anterior");
    Reparar();
    EXPECT_EQ(LerArquivo(FPasta.Arquivo(QStringLiteral("x_1.fbk"))), "backup bom de ontem");
    EXPECT_EQ(LerArquivo(FPasta.Arquivo(QStringLiteral("xNOVO_1.fdb"))), "banco em uso");
    // Two rules are at work. An old backup or restored database is moved to a free name, and the
    // new file takes the plain one. An old working copy stays put, and the new copy becomes
    // xCOPIA_TRABALHO_1.fdb.
    EXPECT_EQ(LerArquivo(FPasta.Arquivo(QStringLiteral("xCOPIA_TRABALHO.fdb"))), "copia anterior");
    EXPECT_TRUE(QFileInfo::exists(FPasta.Arquivo(QStringLiteral("xCOPIA_TRABALHO_1.fdb"))));
    EXPECT_TRUE(BancoSadio(FPasta.Arquivo(QStringLiteral("xNOVO.fdb"))));
    EXPECT_TRUE(FHost.memo.contains(QStringLiteral("Arquivo anterior movido para: ") +
                                    FPasta.Arquivo(QStringLiteral("x_1.fbk"))));
}

// A truncated file is the case where even a read-only validation of the
// database itself would grow it: neither page may touch the original.
TEST_F(RepairWithRealTools, OriginalKeepsEveryByteThroughValidationAndRepair) {
    {
        QFile f(FBanco);
        // Cuts the file to about nine tenths, in whole blocks of 8192 bytes. The integer steps run
        // from left to right: 205 blocks give 205 * 9 / 10 = 184, so 184 * 8192 bytes remain. The
        // surrounding braces close the file before it is measured and summed.
        ASSERT_TRUE(f.resize(f.size() / 8192 * 9 / 10 * 8192));
    }
    const QByteArray antes = SomaArquivo(FBanco);
    const qint64 tamanho = QFileInfo(FBanco).size();
    Validar();
    // A truncated database counts as damaged, so the repair is proposed.
    EXPECT_EQ(FHost.resposta, TnResposta::Sim) << FHost.Tudo().toStdString();
    Reparar();
    EXPECT_EQ(QFileInfo(FBanco).size(), tamanho);
    EXPECT_EQ(SomaArquivo(FBanco), antes);
    // The copy the validation made serves the repair.
    EXPECT_FALSE(FHost.memo.filter(QStringLiteral("feita na verificação")).isEmpty());
}

// Stands in for the server's list of attachments. The count is derived from the same lines as the
// descriptions, so the two cannot disagree.
struct ConexoesListadas : TnConexoesBanco {
    QStringList linhas;
    QString pedido;
    int OutrasConexoes(const QString&, const QString&, const QString&) override {
        return static_cast<int>(linhas.size());
    }
    QStringList DescreverConexoes(const QString& banco, const QString&, const QString&) override {
        // Remembers which database string was asked about, for the test to check.
        pedido = banco;
        return linhas;
    }
};

// A database the business software holds is neither copied, validated nor
// repaired; the user learns who holds it.
TEST_F(RepairWithRealTools, DatabaseInUseIsLeftAlone) {
    // Holds a real attachment to the file. It must live until the end of the test, because both
    // the validation and the repair have to find the database in use.
    const ConexaoAberta conectado(FBanco);
    ASSERT_TRUE(conectado.Ativa());
    ConexoesListadas conexoes;
    conexoes.linhas = {QStringLiteral("conexão 7: usuário SYSDBA, estação 10.0.0.5, programa "
                                      "mirvane.exe"),
                       QStringLiteral("conexão 9: usuário CAIXA, estação 10.0.0.8, programa "
                                      "mirvane.exe")};
    ExecutorRoteiro roteiro;
    TnReparo(FHost, roteiro, Entradas(FBanco), FEstado, &conexoes).Validar();
    // Being in use is not damage, so the proposed answer is "no".
    EXPECT_EQ(FHost.resposta, TnResposta::Nao);
    ASSERT_EQ(FHost.informacoes.size(), 1);
    EXPECT_TRUE(FHost.informacoes.at(0).startsWith(
        QStringLiteral("Esta base está em uso por 2 conexões:\r\n") + conexoes.linhas.at(0)))
        << FHost.informacoes.at(0).toStdString();
    // The question goes through the server on this machine: "localhost:" is put before the path,
    // although the user gave a plain file.
    EXPECT_EQ(conexoes.pedido, QStringLiteral("localhost:") + FBanco);

    // Without a server to ask, it still says what it found.
    TnReparo(FHost, roteiro, Entradas(FBanco), FEstado).Reparar();
    // The repair reports the refusal as an error, whereas the validation above gave it as
    // information. Without a connection list the text speaks of another program, with no count.
    ASSERT_EQ(FHost.erros.size(), 1);
    EXPECT_TRUE(
        FHost.erros.at(0).startsWith(QStringLiteral("Esta base está em uso por outro programa")));
    EXPECT_TRUE(roteiro.comandos.isEmpty());
    // Not even a working copy was begun before the repair gave up.
    EXPECT_EQ(Arquivos(FPasta.Caminho()), QStringList{"x.fdb"});
}

// What gfix prints decides the answer; only damage proposes the repair.
struct CasoVeredito {
    // Also becomes the last part of the test's name, so it may hold just letters, digits and
    // underscores, and must differ from the other cases.
    const char* nome;
    QString impresso;
    TnResposta resposta;
    // Compared as a prefix, because the message goes on with gfix's own text or a file name.
    QString inicio;
};

// googletest finds this by argument-dependent lookup, so it must stay in the type's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const CasoVeredito& c, std::ostream* os) {
    *os << c.nome;
}

class Verdict : public ::testing::TestWithParam<CasoVeredito> {};

TEST_P(Verdict, SaysWhatGfixFound) {
    const CasoVeredito& caso = GetParam();
    PastaTemporaria pasta;
    const QString banco = pasta.Escrever(QStringLiteral("x.fdb"), "banco");
    HostGravador host;
    // The fields are console text, report text, abnormal end and exit code. The code is 1 for each
    // verdict case, so the printed text alone makes the answers differ.
    ExecutorRoteiro executor({PassoRoteiro{caso.impresso, QString(), false, 1}});
    TnEstado estado;
    TnReparo(host, executor, Entradas(banco), estado).Validar();
    EXPECT_EQ(host.resposta, caso.resposta);
    ASSERT_EQ(host.informacoes.size(), 1);
    EXPECT_TRUE(host.informacoes.at(0).startsWith(caso.inicio))
        << host.informacoes.at(0).toStdString();
    // One command is enough for a verdict; a validation starts neither gbak nor a second gfix.
    ASSERT_EQ(executor.comandos.size(), 1);
    EXPECT_EQ(executor.comandos.at(0).argumentos.mid(0, 3), (QStringList{"-v", "-full", "-n"}));
    EXPECT_EQ(LerArquivo(banco), "banco");
}

// Of the five texts, just the validation summary leads to "yes". A database in use, a missing
// permission and a file that is no database get "no", as mending would not help them.
INSTANTIATE_TEST_SUITE_P(
    GfixTexts, Verdict,
    ::testing::Values(
        CasoVeredito{
            "Damage",
            QStringLiteral("Summary of validation errors\n\tNumber of data page errors\t: 1\n"),
            TnResposta::Sim,
            QStringLiteral("Esta base está com problema. Prossiga a recuperação!\r\n\r\n"
                           "Summary of validation errors")},
        CasoVeredito{"InUseByAnotherEngine",
                     QStringLiteral("I/O error during \"lock\" operation for file \"x.fdb\"\n"
                                    "-Database already opened with engine instance, incompatible "
                                    "with current\n"),
                     TnResposta::Nao, QStringLiteral("Esta base está em uso por outro programa")},
        CasoVeredito{"InUseOnClassic",
                     QStringLiteral("lock time-out on wait transaction\n-object /d/x.fdb is in "
                                    "use\n"),
                     TnResposta::Nao, QStringLiteral("Esta base está em uso por outro programa")},
        CasoVeredito{"NoPermission",
                     QStringLiteral("operating system directive access failed\n-Permission "
                                    "denied\n-/tmp/firebird/\n"),
                     TnResposta::Nao, QStringLiteral("Sem permissão para abrir esta base")},
        CasoVeredito{"NotADatabase", QStringLiteral("file /d/x.fdb is not a valid database\n"),
                     TnResposta::Nao, QStringLiteral("O arquivo ")}),
    [](const auto& info) { return std::string(info.param.nome); });

// --- The step order, with scripted tool results --------------------------

struct CasoReparo {
    const char* nome;
    QList<PassoRoteiro> roteiro; // mend, backups..., restores...
    QStringList chavesBackup;    // the switches of each backup attempt run
    int restauracoes;
    // May contain %1 for the path of the new database. Despite its name it need not come last: the
    // test wants exactly one memo entry that starts with it.
    QString ultimaLinha;
    QStringList informacoes;
    // Lists the folder without the recovery report, which the test appends itself.
    QStringList arquivos;
};

void PrintTo(const CasoReparo& c, std::ostream* os) {
    *os << c.nome;
}

class ScriptedRepair : public ::testing::TestWithParam<CasoReparo> {};

// A default step is a tool that succeeds and prints nothing.
const PassoRoteiro kOk{};
const PassoRoteiro kFalhaLog{QString(), QStringLiteral("gbak: ERROR:falhou no relatorio")};
// gbak can fail in two places: kFalhaLog puts the error in the report file, this one on the
// console with an empty report. The repair has to notice both.
const PassoRoteiro kFalhaConsole{QStringLiteral("I/O error"), QString()};

TEST_P(ScriptedRepair, FollowsTheSteps) {
    const CasoReparo& caso = GetParam();
    PastaTemporaria pasta;
    // The ".gdb" extension decides the other names: the backup becomes x.gbk and the new database
    // xNOVO.gdb, where x.fdb would give x.fbk and xNOVO.fdb.
    const QString banco = pasta.Escrever(QStringLiteral("x.gdb"), "banco");
    HostGravador host;
    ExecutorRoteiro executor(caso.roteiro);
    TnEstado estado;
    TnReparo(host, executor, Entradas(banco), estado).Reparar();

    QStringList chaves;
    int restauracoes = 0;
    for (const TnComando& c : executor.comandos) {
        if (c.argumentos.value(0) == QStringLiteral("-backup")) {
            // Takes the switches between "-backup" and the five closing arguments. With two
            // switches there are 8 arguments, so mid(1, 2) gives "-ignore -garbage". A change in
            // the number of closing arguments means changing the 6.
            chaves << c.argumentos.mid(1, c.argumentos.size() - 6).join(QLatin1Char(' '));
        } else if (c.argumentos.value(0) == QStringLiteral("-c")) {
            ++restauracoes;
        }
    }
    EXPECT_EQ(chaves, caso.chavesBackup);
    EXPECT_EQ(restauracoes, caso.restauracoes);
    const QString novo = pasta.Arquivo(QStringLiteral("xNOVO.gdb"));
    EXPECT_EQ(
        Linhas(host.memo, QString(caso.ultimaLinha).replace(QStringLiteral("%1"), novo)).size(), 1)
        << host.memo.join('\n').toStdString();
    QStringList informacoes = caso.informacoes;
    informacoes.replaceInStrings(QStringLiteral("%1"), novo);
    EXPECT_EQ(host.informacoes.size(), informacoes.size());
    // Both sizes bound the loop because the EXPECT_EQ above does not stop the test; with unequal
    // lists, at() would run past the end of the shorter one.
    for (int i = 0; i < informacoes.size() && i < host.informacoes.size(); ++i) {
        EXPECT_TRUE(host.informacoes.at(i).startsWith(informacoes.at(i)));
    }
    // Every outcome leaves its report beside the database.
    EXPECT_EQ(Arquivos(pasta.Caminho()),
              caso.arquivos + QStringList{"x_RELATORIO_RECUPERACAO.txt"});
}

// SecondAttempt: the first backup fails in its report, the second succeeds and is restored once.
// NoBackup: three attempts with growing switches fail, so no restore is tried and no x.gbk stays.
// NothingRestores: the normal restore fails in its report and the index-less one on the console;
// the message carries the second failure, and the index-less file is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedRepair,
    ::testing::Values(
        CasoReparo{
            "SecondAttempt",
            {kOk, kFalhaLog, kOk, kOk},
            {"-ignore", "-ignore -garbage"},
            1,
            QStringLiteral("Banco de dados restaurado em: %1"),
            {QStringLiteral("Banco de dados restaurado em: %1")},
            {"x.gbk", "x.gbk.log", "x.gdb", "xCOPIA_TRABALHO.gdb", "xNOVO.gdb", "xNOVO.gdb.log"}},
        CasoReparo{"NoBackup",
                   {kOk, kFalhaLog, kFalhaConsole, kFalhaLog},
                   {"-ignore", "-ignore -garbage", "-ignore -garbage -limbo"},
                   0,
                   QStringLiteral("Impossível recuperar:\r\n\r\ngbak: ERROR:falhou no relatorio"),
                   {},
                   {"x.gbk.log", "x.gdb", "xCOPIA_TRABALHO.gdb"}},
        CasoReparo{"NothingRestores",
                   {kOk, kOk, kFalhaLog, kFalhaConsole},
                   {"-ignore"},
                   2,
                   QStringLiteral("Impossível restaurar backup:\r\n\r\nI/O error"),
                   {},
                   {"x.gbk", "x.gbk.log", "x.gdb", "xCOPIA_TRABALHO.gdb", "xNOVO.gdb.log",
                    "xNOVOSemIndices_nao_utilizar.gdb", "xNOVOSemIndices_nao_utilizar.gdb.log"}}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace

namespace {

TEST(Reparo, RefusesBackupsWithoutRunningAnything) {
    // The upper-case name shows that the extension is recognized whatever its case. Neither file
    // exists, so the refusal rests on the name.
    for (const char* campo : {"/d/x.gbk", "/d/x.FBK"}) {
        HostGravador host;
        ExecutorRoteiro executor;
        TnEstado estado;
        TnReparo reparo(host, executor, Entradas(QString::fromLatin1(campo)), estado);
        // Calls both operations through member pointers on the same object; each must throw on its
        // own, before a command or a memo line.
        for (auto passo : {&TnReparo::Validar, &TnReparo::Reparar}) {
            try {
                (reparo.*passo)();
                ADD_FAILURE() << "no error for " << campo;
            } catch (const TnErro& e) {
                EXPECT_EQ(
                    e.Mensagem(),
                    QStringLiteral("Este recurso só funciona para base de dados, não bakcups"));
            }
        }
        EXPECT_TRUE(executor.comandos.isEmpty());
        EXPECT_TRUE(host.memo.isEmpty());
    }
}

// gfix that prints nothing but fails has not found the database sound.
TEST(Reparo, SilentGfixThatFailsDoesNotSayAllIsWell) {
    HostGravador host;
    // No text, a normal end and exit code 3. Silence alone would look like a sound database, so
    // the code has to be checked as well.
    ExecutorRoteiro executor({PassoRoteiro{QString(), QString(), false, 3}});
    TnEstado estado;
    try {
        TnReparo(host, executor, Entradas(QStringLiteral("/d/x.fdb")), estado).Validar();
        ADD_FAILURE() << "a failed gfix passed for a sound database";
    } catch (const TnErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral(" terminou com o código 3")))
            << e.Mensagem().toStdString();
    }
    EXPECT_EQ(host.resposta, TnResposta::Nenhuma);
    EXPECT_TRUE(host.informacoes.isEmpty());
}

TEST(Reparo, ManterOMesmoPassesNoPageSize) {
    PastaTemporaria pasta;
    const QString banco = pasta.Escrever(QStringLiteral("x"), "banco");
    HostGravador host;
    // The steps are the mend, one good backup, a failed first restore and a good second one. That
    // gives four commands, of which mid(2) below takes the two restores.
    ExecutorRoteiro executor({kOk, kOk, kFalhaLog, kOk});
    TnEstado estado;
    TnReparo(host, executor, Entradas(banco, QString()), estado).Reparar();
    ASSERT_EQ(executor.comandos.size(), 4);
    for (const TnComando& c : executor.comandos.mid(2)) {
        EXPECT_FALSE(c.argumentos.contains(QStringLiteral("-PAGE_SIZE")));
        // The shown command must close up where the page size would stand: "******" is followed
        // directly by " -v -y" and the report's name.
        EXPECT_TRUE(
            c.exibicao.endsWith(QStringLiteral(" -PAS ****** -v -y ") + c.argumentos.last()))
            << c.exibicao.toStdString();
    }
    // A name without extension gets the ".gbk" and "NOVO.gdb" of the table.
    EXPECT_EQ(estado.FGBK, banco + QStringLiteral(".gbk"));
    // A restore's arguments start with "-c", the backup and the new database, so index 2 is the
    // new name.
    EXPECT_EQ(executor.comandos.at(2).argumentos.at(2), banco + QStringLiteral("NOVO.gdb"));
}

// gfix that falls over on damaged pages prints nothing and ends abnormally:
// that is damage, not a tool that is missing.
TEST(Reparo, GfixThatCrashesOnTheDatabaseMeansDamage) {
    PastaTemporaria pasta;
    const QString banco = pasta.Escrever(QStringLiteral("x.fdb"), "banco");
    HostGravador host;
    // The third field marks an abnormal end. Compare the silent failure above with exit code 3:
    // that one throws, while a crash counts as a finding about the database.
    ExecutorRoteiro executor({PassoRoteiro{QString(), QString(), true, -1}});
    TnEstado estado;
    TnReparo(host, executor, Entradas(banco), estado).Validar();
    EXPECT_EQ(host.resposta, TnResposta::Sim);
    ASSERT_EQ(host.informacoes.size(), 1);
    EXPECT_TRUE(host.informacoes.at(0).contains(QStringLiteral("terminou de forma anormal")));
}

// gbak that cannot create its report tells why on its console; that text
// reaches the user, not the missing report's "No such file".
TEST(Reparo, GbakConsoleTextSurvivesAMissingReport) {
    PastaTemporaria pasta;
    const QString banco = pasta.Escrever(QStringLiteral("x.fdb"), "banco");
    const QString console = QStringLiteral("gbak: ERROR:cannot open status and error output file "
                                           "/nao/existe/x.fbk.log\n");
    PassoRoteiro semRelatorio{console, QString(), false, 1};
    // This step leaves no report file at all, unlike an empty report, so reading it fails and the
    // console text is the one explanation left.
    semRelatorio.semRelatorio = true;
    HostGravador host;
    // The mend succeeds, then the three backup attempts fail in the same way, which uses up the
    // attempts.
    ExecutorRoteiro executor({kOk, semRelatorio, semRelatorio, semRelatorio});
    TnEstado estado;
    TnReparo(host, executor, Entradas(banco), estado).Reparar();
    // The console text must come first and the remark about the report after it, in brackets.
    // Linhas compares beginnings, so the order matters.
    const QStringList falha = Linhas(host.memo, QStringLiteral("Impossível recuperar:\r\n\r\n") +
                                                    console + QStringLiteral("\r\n(o relatório "));
    EXPECT_EQ(falha.size(), 1) << host.memo.join('\n').toStdString();
    EXPECT_TRUE(host.erros.isEmpty());
}

// gbak writes a backup on this machine: for a database on a server the
// repair's files go into the program's folder.
TEST(Reparo, RemoteDatabaseWorksInTheProgramFolder) {
    PastaTemporaria programa;
    DefinirPastaPrograma(programa.Caminho());
    HostGravador host;
    ExecutorRoteiro executor;
    TnEstado estado;
    TnReparo(host, executor, Entradas(QStringLiteral("srv/3050:/dados/x.fdb")), estado).Reparar();
    // Reset before the checks: a failing ASSERT leaves the function at once, and the program
    // folder would stay set for later tests.
    DefinirPastaPrograma(QString());
    // With no scripted steps the commands succeed, so the shortest way is taken: mend, one backup,
    // one restore.
    ASSERT_EQ(executor.comandos.size(), 3);
    // gfix gets the server's own path, not that of a working copy; only the backup and the new
    // database go to the program folder.
    EXPECT_EQ(executor.comandos.at(0).argumentos.last(), QStringLiteral("srv/3050:/dados/x.fdb"));
    EXPECT_EQ(estado.FGBK, programa.Arquivo(QStringLiteral("x.fbk")));
    EXPECT_EQ(estado.FGDBnw, programa.Arquivo(QStringLiteral("xNOVO.fdb")));
    EXPECT_FALSE(host.memo.join('\n').contains(QStringLiteral("ORIGINAL")));
}

} // namespace
