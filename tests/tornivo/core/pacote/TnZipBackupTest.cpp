// The ZIP packing step inside real runs: split archives and their segment
// names, the password from one run to the next, the include mask of a file
// source, the exclusion text and cancelling while an archive is written.

#include "tornivo/core/pacote/TnZipBackup.h"

#include "fixtures/LeitoresZip.h"
#include "fixtures/TestEnv.h"
#include "shared/processo/LocalizarPrograma.h"
#include "tornivo/core/DadosTeste.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/execucao/Resumo.h"
#include "tornivo/core/execucao/TnExecucao.h"
#include "tornivo/core/pacote/Apoio7Zip.h"
#include "zip/TnEscritorZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tn;
using namespace tn::tornivo;
using tnt::HostTeste;

namespace {

// Name of an archive whose group of sources has no suffix. A source followed by a suffix gives a
// longer name, such as 2112311530_a.zip for _a in the cancel test.
const QString kNome = QStringLiteral("2112311530.zip");

struct ZipPacker : ::testing::Test {
    // Archives are named by this moment: 2021-12-31 15:30, 2112311530*.zip.
    tnt::TnDataHoraDeTeste relogio{tnt::MomentoFixo()};
    // Must stay above the two destinations: members are initialised in declaration order and both
    // paths are built from pasta.Caminho(). For the same reason host comes before run, which is
    // constructed with it.
    tnt::PastaTemporaria pasta;
    HostTeste host;
    TnExecucao run{host, tnt::EtapasTeste()};
    QString destino1 = pasta.Caminho() + QStringLiteral("/d1/");
    QString destino2 = pasta.Caminho() + QStringLiteral("/d2/");
};

TEST_F(ZipPacker, SplitArchiveNamesEverySegmentSoCopiesAndSummaryTakeThemAll) {
    // Random bytes hardly compress, so the archive stays near 300 KB and has to be split at the
    // lowest segment limit. A repetitive file would shrink and might fit in one segment.
    pasta.Escrever(QStringLiteral("dados/grande.bin"), tnt::DadosAleatorios(300 * 1024));
    pasta.Escrever(QStringLiteral("dados/pequeno.txt"), "p");
    run.Zip().DefinirLimiteSegmento(tn::zip::TnEscritorZip::kLimiteMinimo);
    const TnTrabalho t =
        tnt::TrabalhoTeste({pasta.Caminho() + QStringLiteral("/dados/")}, {destino1, destino2});
    ASSERT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso) << run.Erro().toStdString();

    const QStringList feitos = tnt::ArquivosDa(destino1);
    // Four numbered segments plus the closing .zip at least. Stopping here on a short list also
    // keeps feitos.last() below from being called on an empty one.
    ASSERT_GE(feitos.size(), 5) << feitos.join(' ').toStdString();
    // In name order: the segments .z01, .z02, ... and the archive's own name.
    for (qsizetype i = 0; i + 1 < feitos.size(); ++i) {
        // The number is padded to two digits: index 0 gives .z01 and index 9 would give .z10. The
        // loop stops one short because the last name is the .zip itself.
        EXPECT_EQ(feitos.at(i),
                  QStringLiteral("2112311530.z%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(feitos.last(), kNome);
    // Every segment reached the second destination, whole.
    EXPECT_EQ(tnt::ArquivosDa(destino2), feitos);
    QStringList segmentos;
    double kb = 0;
    for (const QString& n : feitos) {
        EXPECT_TRUE(tnt::MesmoArquivo(destino1 + n, destino2 + n)) << n.toStdString();
        // The division is done on integers for each file before adding, so fractions of a KB are
        // lost per segment: two files of 1536 bytes count as 2 KB, not 3. Dividing the total
        // instead could miss the figure in the summary.
        kb += static_cast<double>(QFileInfo(destino1 + n).size() / 1024);
        if (n != kNome) {
            segmentos << destino2 + n;
        }
    }
    // The .zip closes the archive, so it is handed over after the numbered segments.
    segmentos << destino2 + kNome;
    EXPECT_EQ(tnt::VerificarSegmentos(segmentos), QString());
    // Only the .zip is named; 7-Zip has to find the other segments beside it by their names, so a
    // wrong segment name would fail here even if the bytes were right.
    const tnt::SaidaLeitor teste = tnt::Testar7z(destino2 + kNome);
    EXPECT_EQ(teste.codigo, 0) << teste.texto.toStdString();
    EXPECT_TRUE(host.Estados.last().startsWith(TextoResumo(kb, QString())))
        << host.Estados.last().toStdString();
}

// Both runs use the same TnExecucao and the clock stands still, so the second archive takes the
// name of the first. The last check therefore also needs the encrypted file to have been replaced.
TEST_F(ZipPacker, PasswordOfOneRunDoesNotStayForTheNext) {
    pasta.Escrever(QStringLiteral("dados/a.txt"), QByteArray(4000, 'a'));
    TnTrabalho t = tnt::TrabalhoTeste({pasta.Caminho() + QStringLiteral("/dados/")}, {destino1});
    // The accented letters also put the encoding of the password to the test, not just its
    // presence.
    t.EditSenhaZip = QStringLiteral("senha çé");
    ASSERT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso);
    EXPECT_TRUE(tnt::ZipIntegro(destino1 + kNome, QStringLiteral("senha çé")));
    // A wrong password has to fail, otherwise an archive written without encryption would satisfy
    // the check above as well.
    EXPECT_FALSE(tnt::ZipIntegro(destino1 + kNome, QStringLiteral("outra")));

    t.EditSenhaZip.clear();
    ASSERT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso);
    const tnt::SaidaLeitor p = tnt::TestarPython(destino1 + kNome, QString(), nullptr);
    EXPECT_EQ(p.codigo, 0) << p.texto.toStdString();
}

TEST_F(ZipPacker, FileSourceIsAMaskSearchedInSubfoldersToo) {
    for (const char* n : {"dados/a.txt", "dados/sub/a.txt", "dados/sub/b.txt", "dados/x/y/a.txt"}) {
        pasta.Escrever(QLatin1String(n), n);
    }
    const QString base = pasta.Caminho() + QStringLiteral("/dados/");
    // The same file named twice and its folder's mask once more: each file
    // goes in once.
    const TnTrabalho t =
        tnt::TrabalhoTeste({base + QStringLiteral("a.txt"), base + QStringLiteral("a.txt"),
                            base + QStringLiteral("sub/*.txt")},
                           {destino1});
    ASSERT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso);
    // The whole list is compared, so a file stored twice fails the test just as a missing one
    // does.
    EXPECT_EQ(tnt::NomesNoZip(destino1 + kNome),
              (QStringList{tnt::Guardado(base + QStringLiteral("a.txt")),
                           tnt::Guardado(base + QStringLiteral("sub/a.txt")),
                           tnt::Guardado(base + QStringLiteral("sub/b.txt")),
                           tnt::Guardado(base + QStringLiteral("x/y/a.txt"))}));
}

// The usual listing does not even show a name whose bytes are no valid
// text; the packer still names it in a line instead of losing it unseen.
TEST(ZipPackerNames, AFileWhoseNameIsNoTextIsALineNotASilentGap) {
    tnt::PastaTemporaria pasta;
    pasta.Escrever(QStringLiteral("dados/a.txt"), "a");
    // 0xF3 opens a four-byte sequence in UTF-8 and the plain r after it cannot continue one, so
    // the name is not valid text.
    const QByteArray ilegivel = QFile::encodeName(pasta.Caminho()) + "/dados/rel\xf3rio.txt";
    // The file is created through open() because a QString path could not carry the raw byte to
    // the file system. O_EXCL makes sure it is a new file.
    const int fd = ::open(ilegivel.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    tnt::ContextoTeste ctx;
    ctx.contexto.FDirDestino = pasta.Caminho() + QStringLiteral("/bk/");
    // The packer is driven directly here, without a TnExecucao, so the test prepares the
    // destination folder and reads the errors from the context itself.
    QDir().mkpath(ctx.contexto.FDirDestino);
    TnZipBackup zip;
    TnPlanoBackup plano{tnt::Grupo({pasta.Caminho() + QStringLiteral("/dados/")}, kNome)};
    zip.Compactar(plano, ctx.contexto);

    const QString erro = ctx.erros.Texto();
    // Only the text before and after the bad byte is checked; how that byte is shown in the
    // message is left open.
    EXPECT_TRUE(erro.startsWith(QStringLiteral("CompactarZip: ") + kNome +
                                QStringLiteral(" O nome de ") + pasta.Caminho() +
                                QStringLiteral("/dados/rel")))
        << erro.toStdString();
    EXPECT_TRUE(
        erro.endsWith(QStringLiteral(" não pôde ser lido como texto; o arquivo não foi guardado.")))
        << erro.toStdString();
    // The readable neighbour is still packed. Names are stored without the leading slash, hence
    // mid(1): /tmp/x becomes tmp/x.
    EXPECT_EQ(tnt::ArquivosGuardados(tn::LocalizarNoPath(QStringLiteral("7zz")),
                                     ctx.contexto.FDirDestino + kNome),
              QStringList{pasta.Caminho().mid(1) + QStringLiteral("/dados/a.txt")});
}

TEST(TextoExclusao, EachLineFollowedBySemicolon) {
    EXPECT_EQ(TnZipBackup::TextoExclusao(QString()), QString());
    EXPECT_EQ(TnZipBackup::TextoExclusao(QStringLiteral("*.dcu")), QStringLiteral("*.dcu;"));
    // The empty line in the middle gives a semicolon of its own, while the final line break adds
    // nothing: *.dcu; then ; then *.tmp;.
    EXPECT_EQ(TnZipBackup::TextoExclusao(QStringLiteral("*.dcu\n\n*.tmp\n")),
              QStringLiteral("*.dcu;;*.tmp;"));
}

TEST_F(ZipPacker, CancelWhileWritingRemovesTheArchiveAndSkipsTheRest) {
    // Large and incompressible, so that progress is reported while the archive is still being
    // written.
    pasta.Escrever(QStringLiteral("a/grande.bin"), tnt::DadosAleatorios(48 * 1024 * 1024));
    pasta.Escrever(QStringLiteral("b/b.txt"), "b");
    // The suffix _a closes the group before it, so a/ goes to 2112311530_a.zip, written first, and
    // b/ to 2112311530.zip.
    const TnTrabalho t =
        tnt::TrabalhoTeste({pasta.Caminho() + QStringLiteral("/a/"), QStringLiteral("_a"),
                            pasta.Caminho() + QStringLiteral("/b/")},
                           {destino1, destino2});
    // The user confirms the cancel once the writing is under way.
    host.AoProgresso = [&](qint64 posicao, qint64 maximo) {
        // A position above 0 means that writing has begun. The check on Cancelado() keeps later
        // progress calls from asking again.
        if (maximo == 100 && posicao > 0 && !run.Cancelado()) {
            EXPECT_TRUE(run.PodeCancelar());
            run.Cancelar();
        }
    };
    EXPECT_EQ(run.Executar(t, false), TnResultadoExecucao::ComErros);
    EXPECT_TRUE(run.Cancelado());
    EXPECT_EQ(run.Erro(), QStringLiteral("CompactarZip: 2112311530_a.zip Compactação cancelada."));
    EXPECT_EQ(tnt::ArquivosDa(destino1), QStringList());
    // The second destination was not even created: no copying started after the cancel.
    EXPECT_FALSE(QFileInfo::exists(destino2));
    EXPECT_EQ(host.Mensagens, QStringList{run.Erro()});
    EXPECT_TRUE(host.Estados.last().startsWith(QStringLiteral("Backup Finalizado! Com ")));
    EXPECT_FALSE(run.PodeCancelar());

    // The next run is not cancelled by the last one's request.
    host.AoProgresso = {};
    // The progress handler had to be cleared first, since it would cancel this run too as soon as
    // Cancelado() was false again.
    EXPECT_EQ(run.Executar(t, false), TnResultadoExecucao::Sucesso);
    EXPECT_EQ(tnt::ArquivosDa(destino2),
              (QStringList{QStringLiteral("2112311530.zip"), QStringLiteral("2112311530_a.zip")}));
}

} // namespace
