// The pieces of the rescue: finding what gbak stopped at, the pattern that
// leaves exactly those tables' data out, and the row-by-row copy past rows
// that cannot be read, against the real embedded engine.
#include "fendral/core/ApoioFendral.h"
#include "fendral/core/banco/TnConexaoFirebird.h"
#include "fendral/core/resgate/CopiaLinhas.h"
#include "fendral/core/resgate/TabelasIlegiveis.h"
#include "fixtures/BancoDanificado.h"
#include "fixtures/BancoFirebird.h"
#include "fixtures/TestEnv.h"

#include <QRegularExpression>
#include <QSqlDatabase>

#include <gtest/gtest.h>

using namespace tn::fendral;
using namespace tnt;

namespace {

TEST(Resgate, TheTableGbakStoppedAtComesFromItsReport) {
    const QString relatorio = QStringLiteral("gbak:    writing data for table PAI\r\n"
                                             "gbak:       2000 records written\r\n"
                                             "gbak:    writing data for table ITENS_NF\r\n"
                                             "gbak: ERROR:database file appears corrupt ()\r\n"
                                             "gbak:    writing data for table OUTRA\r\n");
    EXPECT_EQ(TabelaInterrompida(relatorio), QStringLiteral("ITENS_NF"));
    // A report that stopped elsewhere (metadata, indexes) names no table.
    EXPECT_EQ(TabelaInterrompida(QStringLiteral("gbak: writing index RDB$5\ngbak: ERROR:x\n")),
              QString());
    EXPECT_EQ(TabelaInterrompida(QStringLiteral("gbak: writing data for table PAI\n")), QString());
}

// In SQL's SIMILAR TO an underscore matches any character: left bare, the
// pattern for ITENS_NF would also leave out ITENSXNF's data.
TEST(Resgate, SkipDataPatternMatchesOnlyTheNamedTables) {
    EXPECT_EQ(PadraoSkipData({QStringLiteral("ITENS_NF"), QStringLiteral("PAI")}),
              QStringLiteral("ITENS[_]NF|PAI"));
    EXPECT_EQ(PadraoSkipData({QStringLiteral("A$B"), QStringLiteral("C(1)")}),
              QStringLiteral("A[$]B|C[(]1[)]"));
}

class RowCopy : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(FirebirdDisponivel(), "gbak, gfix and isql-fb are needed");
        TN_REQUIRE(QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")), "Qt's QIBASE");
        QString erro;
        ASSERT_TRUE(CriarBancoLoja(FOrigem, 2000, &erro)) << erro.toStdString();
        ASSERT_TRUE(CriarBancoLoja(FDestino, 0, &erro, true)) << erro.toStdString();
    }
    PastaTemporaria FPasta;
    QString FOrigem = FPasta.Arquivo(QStringLiteral("danificado.fdb"));
    QString FDestino = FPasta.Arquivo(QStringLiteral("resgatado.fdb"));
};

// A zeroed data page in the middle of a table: the rows before and after it
// are all copied, and only that page's rows are lost.
TEST_F(RowCopy, RowsPastAnUnreadablePageAreCopied) {
    ASSERT_TRUE(ZerarPaginaDados(FOrigem, 128, 5));
    TnCopiaTabela r;
    {
        TnConexaoFirebird origem({FOrigem, QStringLiteral("SYSDBA"), QString()});
        TnConexaoFirebird destino({FDestino, QStringLiteral("SYSDBA"), QString()});
        r = CopiarLinhas(origem, destino, QStringLiteral("PAI"));
    }
    EXPECT_TRUE(r.ateOFim);
    EXPECT_EQ(r.trechosPerdidos, 1);
    EXPECT_EQ(r.recusadas, 0);
    EXPECT_EQ(r.gravadas, r.lidas);
    const int copiadas = ContarLinhasTabela(FDestino, QStringLiteral("pai"));
    EXPECT_EQ(copiadas, r.gravadas);
    // One 8 KiB page holds some tens of these rows, never hundreds.
    EXPECT_GT(copiadas, 2000 - 200);
    EXPECT_LT(copiadas, 2000);
    ASSERT_FALSE(r.erros.isEmpty());
    EXPECT_TRUE(r.erros.at(0).contains(QStringLiteral("wrong type")))
        << r.erros.at(0).toStdString();
}

// A table whose rows go in through a trigger would have them changed twice;
// the copy switches the trigger off and on again.
TEST_F(RowCopy, TriggersDoNotActOnRescuedRows) {
    ASSERT_TRUE(BancoFirebird::Executar(
                    FDestino, QStringLiteral("set term ^;\n"
                                             "create trigger pai_bi for pai before insert as "
                                             "begin new.nome = 'mudado'; end^\n"
                                             "set term ;^\n"))
                    .Ok());
    {
        TnConexaoFirebird origem({FOrigem, QStringLiteral("SYSDBA"), QString()});
        TnConexaoFirebird destino({FDestino, QStringLiteral("SYSDBA"), QString()});
        const TnCopiaTabela r = CopiarLinhas(origem, destino, QStringLiteral("PAI"));
        EXPECT_EQ(r.gravadas, 2000);
    }
    const ResultadoIsql r = BancoFirebird::Executar(
        FDestino, QStringLiteral("set list on; select count(*) as n from pai where nome = "
                                 "'mudado';\nselect rdb$trigger_inactive as i from rdb$triggers "
                                 "where rdb$trigger_name = 'PAI_BI';\n"));
    EXPECT_TRUE(r.saida.contains(QRegularExpression(QStringLiteral("N\\s+0\\b"))))
        << r.saida.toStdString();
    EXPECT_TRUE(r.saida.contains(QRegularExpression(QStringLiteral("I\\s+0\\b"))))
        << r.saida.toStdString();
}

} // namespace
