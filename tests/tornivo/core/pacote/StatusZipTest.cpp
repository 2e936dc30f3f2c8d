// The status line while the ZIP packer works: names come faster than an eye
// can read and are thinned out, but a file that came too soon after the one
// before is named at the next tick, never dropped: a large file is never
// packed under the name of a small one already done.

#include "fixtures/LeitoresZip.h"
#include "fixtures/TestEnv.h"
#include "fixtures/TnRelogioDeTeste.h"
#include "tornivo/core/HostTeste.h"
#include "tornivo/core/pacote/TnCompactador7Zip.h"
#include "tornivo/core/pacote/TnZipBackup.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tn::tornivo;

TEST(ZipStatusLine, ALargeFileAfterManySmallOnesIsNamedWhileItIsPacked) {
    // The clock stands still: every name after the first comes "too soon",
    // as on a fast disk, and only the rule for a pending name decides.
    tnt::TnRelogioDeTeste relogio;
    tnt::PastaTemporaria pasta;
    for (int i = 0; i < 40; ++i) {
        pasta.Escrever(QStringLiteral("dados/a%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x");
    }
    // Incompressible, so that packing it takes several ticks of progress.
    QByteArray grande(8 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gerador(7);
    gerador.fillRange(reinterpret_cast<quint32*>(grande.data()),
                      static_cast<qsizetype>(grande.size() / sizeof(quint32)));
    pasta.Escrever(QStringLiteral("grande/zz_grande.bin"), grande);
    grande.clear();

    tnt::ContextoTeste ctx;
    ctx.contexto.FDirDestino = pasta.Arquivo(QStringLiteral("Backup/"));
    QDir().mkpath(ctx.contexto.FDirDestino);
    TBackupFile grupo;
    // The large file comes right after the small ones, by its own source line.
    grupo.BackupItems = {
        TBackupItem::DoTexto(pasta.Arquivo(QStringLiteral("dados/"))),
        TBackupItem::DoTexto(pasta.Arquivo(QStringLiteral("grande/zz_grande.bin")))};
    grupo.FileBackup = {QStringLiteral("s.zip")};
    TnPlanoBackup plano{grupo};
    TnZipBackup zip;
    zip.Compactar(plano, ctx.contexto);

    ASSERT_EQ(ctx.erros.Texto(), QString());
    QStringList itens;
    for (const QString& e : ctx.host.Estados) {
        if (e.startsWith(QStringLiteral("Arquivo: "))) {
            itens << e;
        }
    }
    ASSERT_FALSE(itens.isEmpty());
    EXPECT_TRUE(itens.last().endsWith(QStringLiteral("/zz_grande.bin")))
        << itens.join(QLatin1Char('\n')).toStdString();
    EXPECT_LT(itens.size(), 41) << "every name shown: nothing thinned out";
}

// 7-Zip tells its percentage and each file it adds; the status line shows
// them and the bar moves, instead of a blank line and a hidden bar.
TEST(SevenZipStatusLine, ShowsTheFileAndPercentageAndMovesTheBar) {
    TN_REQUIRE(tnt::Tem(QStringLiteral("7zz")), "7-Zip (7zz) is not installed");
    tnt::PastaTemporaria pasta;
    QByteArray grande(64 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gerador(11);
    gerador.fillRange(reinterpret_cast<quint32*>(grande.data()),
                      static_cast<qsizetype>(grande.size() / sizeof(quint32)));
    const QString arquivo = pasta.Escrever(QStringLiteral("grande/zz_grande.bin"), grande);
    grande.clear();

    tnt::ContextoTeste ctx;
    ctx.contexto.FDirDestino = pasta.Arquivo(QStringLiteral("Backup/"));
    QDir().mkpath(ctx.contexto.FDirDestino);
    QList<qint64> posicoes;
    ctx.host.AoProgresso = [&posicoes](qint64 posicao, qint64 maximo) {
        if (maximo == 100) {
            posicoes << posicao;
        }
    };
    TBackupFile grupo;
    grupo.BackupItems = {TBackupItem::DoTexto(arquivo)};
    grupo.FileBackup = {QStringLiteral("s.7z")};
    TnPlanoBackup plano{grupo};
    TnCompactador7Zip seteZip;
    seteZip.Localizar7Zip();
    seteZip.Compactar(plano, ctx.contexto);

    ASSERT_EQ(ctx.erros.Texto(), QString());
    const QString esperado = QStringLiteral(": ") + arquivo;
    EXPECT_TRUE(std::any_of(ctx.host.Estados.cbegin(), ctx.host.Estados.cend(),
                            [&](const QString& e) {
                                return e.startsWith(QStringLiteral("Compactando ")) &&
                                       e.endsWith(esperado);
                            }))
        << ctx.host.Estados.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(std::any_of(posicoes.cbegin(), posicoes.cend(), [](qint64 p) {
        return p > 0 && p < 100;
    })) << "the bar never moved";
    // The percentages are not 7-Zip's report: the log of the run keeps none.
    for (const QString& e : ctx.host.Estados) {
        EXPECT_FALSE(e.contains(QLatin1Char('\b')));
    }
}
