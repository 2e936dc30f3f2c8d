// Copies to the other destination lines in whole runs on real folders: lines
// that reach the first destination or an earlier line by another spelling or
// a link, empty lines, and the deletion of the local archive, which must
// never take the only one there is; then a run by root into folders another
// local user (65534) may write: planted links, the copies' modes and the
// leftovers of copies whose run was killed.

#include "tornivo/core/entrega/TnDestinos.h"

#include "fixtures/TestEnv.h"
#include "fixtures/UsuarioTeste.h"
#include "tornivo/core/ExecucaoTeste.h"
#include "tornivo/core/execucao/TnExecucao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tn;
using namespace tn::tornivo;
using tnt::HostTeste;

namespace {

const QString kNome = QStringLiteral("2112311530.zip");

struct CopiasDaExecucao : ::testing::Test {
    // Archives are named by this moment: 2021-12-31 15:30, 2112311530*.zip.
    tnt::TnDataHoraDeTeste relogio{tnt::MomentoFixo()};
    tnt::PastaTemporaria pasta;
    HostTeste host;
    TnExecucao run{host, tnt::EtapasTeste()};
    QString origem;
    QString d1;
    QString d2;

    void SetUp() override {
        origem = pasta.Caminho() + QStringLiteral("/dados/");
        pasta.Escrever(QStringLiteral("dados/a.txt"), QByteArray(3000, 'a'));
        d1 = pasta.Caminho() + QStringLiteral("/d1/");
        d2 = pasta.Caminho() + QStringLiteral("/d2/");
        ASSERT_TRUE(QDir().mkpath(d1));
    }

    TnResultadoExecucao Executar(const QStringList& destinos, bool delLocal) {
        TnTrabalho t = tnt::TrabalhoTeste({origem}, destinos);
        t.CheckBoxDelLocal = delLocal;
        return run.Executar(t, false);
    }
};

TEST_F(CopiasDaExecucao, ALineThatReachesTheFirstDestinationIsSkippedAndTheArchiveStays) {
    ASSERT_TRUE(QFile::link(pasta.Caminho() + QStringLiteral("/d1"),
                            pasta.Caminho() + QStringLiteral("/atalho")));
    const QString semBarra = pasta.Caminho() + QStringLiteral("/d1");
    ASSERT_TRUE(QDir().mkpath(d2));
    for (const QString& mesma : {d1, d1 + QStringLiteral("./"), semBarra + QStringLiteral("//"),
                                 pasta.Caminho() + QStringLiteral("/d2/../d1/"),
                                 pasta.Caminho() + QStringLiteral("/atalho/"), semBarra}) {
        host.Mensagens.clear();
        EXPECT_EQ(Executar({d1, mesma}, true), TnResultadoExecucao::ComErros)
            << mesma.toStdString();
        // The only archive there is was not "copied" onto itself and then
        // deleted as the local copy.
        EXPECT_TRUE(tnt::ZipIntegro(d1 + kNome)) << mesma.toStdString();
        const QString linha = mesma.endsWith(QLatin1Char('/')) ? mesma : mesma + QLatin1Char('/');
        EXPECT_TRUE(run.Erro().contains(QStringLiteral("Destino [1] ") + linha +
                                        QStringLiteral(" ignorado: é a mesma pasta que a "
                                                       "primeira linha do destino") +
                                        d1))
            << run.Erro().toStdString();
        EXPECT_FALSE(run.Erro().contains(QStringLiteral("Não Copiado")));
        EXPECT_TRUE(run.Erro().contains(QStringLiteral("Não Deletado: ") + d1 + kNome));
    }
}

TEST_F(CopiasDaExecucao, ARepeatedLineGetsOneCopyAndARealCopyLetsTheLocalArchiveGo) {
    // Line 1 is the first destination again, line 3 repeats line 2: only
    // line 2 is a copy, and it is enough to delete the local archive.
    EXPECT_EQ(Executar({d1, d1, d2, d2 + QStringLiteral("./")}, true),
              TnResultadoExecucao::ComErros);
    EXPECT_TRUE(tnt::ZipIntegro(d2 + kNome));
    EXPECT_FALSE(QFileInfo::exists(d1 + kNome));
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Destino [3] ") + d2 +
                                    QStringLiteral("./ ignorado: é a mesma pasta que o destino "
                                                   "[2] ") +
                                    d2))
        << run.Erro().toStdString();
    // The two skipped lines are no failed copies: the retry has nothing to
    // copy again.
    EXPECT_FALSE(run.Erro().contains(QStringLiteral("Não Copiado")));
    EXPECT_EQ(run.Erro().count(QStringLiteral(" ignorado: ")), 2);
}

TEST_F(CopiasDaExecucao, EmptyLinesAfterTheFirstGetNoCopiesAndStayEmpty) {
    EXPECT_EQ(Executar({d1, QString(), d2, QString()}, false), TnResultadoExecucao::Sucesso)
        << run.Erro().toStdString();
    EXPECT_TRUE(tnt::ZipIntegro(d1 + kNome));
    EXPECT_TRUE(tnt::ZipIntegro(d2 + kNome));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/") + kNome));
    EXPECT_FALSE(host.Campos.contains(QStringLiteral("EditDestino")));

    EXPECT_EQ(
        TnDestinos::NormalizarDestinos({QStringLiteral("/bk"), QString(), QStringLiteral("/c/")}),
        (QStringList{QStringLiteral("/bk/"), QString(), QStringLiteral("/c/")}));
    EXPECT_EQ(TnDestinos::NormalizarDestinos({QString(), QStringLiteral("/c")}),
              (QStringList{QStringLiteral("/"), QStringLiteral("/c/")}));
    EXPECT_TRUE(TnDestinos::NormalizarDestinos({}).isEmpty());
}

TEST_F(CopiasDaExecucao, WithOneDestinationAndNoDeliveryTheOnlyArchiveIsKept) {
    EXPECT_EQ(Executar({d1}, true), TnResultadoExecucao::ComErros);
    EXPECT_TRUE(tnt::ZipIntegro(d1 + kNome));
    EXPECT_TRUE(run.Erro().contains(QStringLiteral("Não Deletado: ") + d1 + kNome));
}

TEST_F(CopiasDaExecucao, ACopyFolderTurnedIntoALinkToTheFirstAfterTheCopyIsNoCopy) {
    TnDestinos destinos({d1, d2});
    pasta.Escrever(QStringLiteral("d1/") + kNome, "arquivo");
    TnPlanoBackup plano{TBackupFile()};
    plano[0].FileBackup = QStringList{kNome};
    TnCancelamento cancelamento;
    TnRelatorioErros erros;
    TnContextoEtapa contexto(host, cancelamento, erros);
    contexto.FDirDestino = d1;
    destinos.CopiarDestinos(plano, contexto);
    ASSERT_TRUE(erros.Vazio()) << erros.Texto().toStdString();
    EXPECT_TRUE(destinos.Entregue(kNome, false));

    ASSERT_TRUE(QDir(d2).removeRecursively());
    ASSERT_TRUE(QFile::link(pasta.Caminho() + QStringLiteral("/d1"),
                            pasta.Caminho() + QStringLiteral("/d2")));
    EXPECT_FALSE(destinos.Entregue(kNome, false));
    EXPECT_FALSE(destinos.Entregue(kNome, true));
}

struct ModoArquivo {
    unsigned modo = 0;
    unsigned gid = 0;
    bool link = false;
};

ModoArquivo Modo(const QString& caminho) {
    struct stat st {};
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) {
        return {};
    }
    return {static_cast<unsigned>(st.st_mode & 07777), static_cast<unsigned>(st.st_gid),
            S_ISLNK(st.st_mode)};
}

// A folder another user may write, as a shared backup folder is: the test's
// own folder opened for reading, the folder itself open to everyone.
QString Compartilhada(const tnt::PastaTemporaria& pasta, const QString& nome, mode_t modo) {
    const QString caminho = pasta.Caminho() + QLatin1Char('/') + nome + QLatin1Char('/');
    EXPECT_TRUE(QDir().mkpath(caminho));
    ::chmod(QFile::encodeName(pasta.Caminho()).constData(), 0755);
    ::chmod(QFile::encodeName(caminho).constData(), modo);
    return caminho;
}

TEST_F(CopiasDaExecucao, ALinkPlantedAtACopyTargetIsReplacedAndTheCopyIsPrivate) {
    TN_REQUIRE(::geteuid() == 0, "needs root, to run as root among other users");
    const QString comum = Compartilhada(pasta, QStringLiteral("comum"), 0777);
    const QString segredo = pasta.Escrever(QStringLiteral("root/segredo"), "só de root");
    ::chmod(QFile::encodeName(segredo).constData(), 0600);
    ::chmod(QFile::encodeName(pasta.Caminho() + QStringLiteral("/root")).constData(), 0700);
    ASSERT_EQ(tnt::ComoNinguem([&] { return QFile::link(segredo, comum + kNome); }), 1);

    // A setgid folder of a backup group, and one the run makes itself.
    const QString grupo = Compartilhada(pasta, QStringLiteral("grupo"), 02770);
    ASSERT_EQ(::chown(QFile::encodeName(grupo).constData(), 0, tnt::kUidNinguem), 0);
    const QString nova = pasta.Caminho() + QStringLiteral("/nova/sub/");

    ASSERT_EQ(Executar({d1, comum, grupo, nova}, false), TnResultadoExecucao::Sucesso)
        << run.Erro().toStdString();
    EXPECT_EQ(tnt::LerArquivo(segredo), QByteArray("só de root"));
    EXPECT_FALSE(Modo(comum + kNome).link);
    EXPECT_TRUE(tnt::ZipIntegro(comum + kNome));
    EXPECT_EQ(Modo(comum + kNome).modo, 0600u);
    EXPECT_EQ(tnt::ComoNinguem([&] { return QFile(comum + kNome).open(QIODevice::ReadOnly); }), 0);
    // The group of a shared backup folder reads its archives, nobody else.
    EXPECT_EQ(Modo(grupo + kNome).modo, 0640u);
    EXPECT_EQ(Modo(grupo + kNome).gid, tnt::kUidNinguem);
    EXPECT_EQ(Modo(nova + kNome).modo, 0600u);
    EXPECT_EQ(Modo(nova).modo, 0700u);
    EXPECT_EQ(Modo(pasta.Caminho() + QStringLiteral("/nova")).modo, 0700u);
    // The user's own folders are left as they were.
    EXPECT_EQ(Modo(comum).modo, 0777u);
    EXPECT_EQ(Modo(grupo).modo, 02770u);
    // Nothing but the archives is left in the shared folder.
    EXPECT_EQ(QDir(comum).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{kNome});
}

TEST_F(CopiasDaExecucao, CopiesLeftHalfWrittenByADeadRunOfTheJobAreRemoved) {
    QDir().mkpath(d2);
    const qint64 morto = tnt::PidMorto();
    auto temporario = [&](const QString& final, qint64 pid) {
        return d2 + QStringLiteral("%1.%2-0123abcd.parcial").arg(final).arg(pid);
    };
    const QStringList somem = {temporario(kNome, morto),
                               temporario(QStringLiteral("2112301200.zip"), morto)};
    const QStringList ficam = {
        temporario(kNome, ::getpid()),                      // a run still going on
        temporario(QStringLiteral("2112301200.7z"), morto), // another job's kind
        d2 + QStringLiteral("2112301200.zip"),              // an earlier archive
        d2 + QStringLiteral("2112301200.zip.parcial"),      // not of that form
    };
    for (const QString& f : somem + ficam) {
        pasta.Escrever(f.mid(pasta.Caminho().size() + 1), "pedaço");
    }
    const QString alheio = temporario(QStringLiteral("2112291200.zip"), morto);
    pasta.Escrever(alheio.mid(pasta.Caminho().size() + 1), "de outro usuário");
    if (::geteuid() == 0) {
        ASSERT_EQ(
            ::chown(QFile::encodeName(alheio).constData(), tnt::kUidNinguem, tnt::kUidNinguem), 0);
    }

    ASSERT_EQ(Executar({d1, d2}, false), TnResultadoExecucao::Sucesso) << run.Erro().toStdString();
    EXPECT_TRUE(tnt::ZipIntegro(d2 + kNome));
    for (const QString& f : somem) {
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    }
    for (const QString& f : ficam) {
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    }
    EXPECT_EQ(QFileInfo::exists(alheio), ::geteuid() == 0);
}

} // namespace
