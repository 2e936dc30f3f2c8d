// Retention in the job's FTP folder on a real server (pyftpdlib): the
// listing, the removals, and whose files in a folder other accounts write to
// are the job's.
#include "tornivo/core/retencao/TnPastaFTP.h"

#include "fixtures/ServidorFTP.h"
#include "fixtures/TestEnv.h"
#include "fixtures/UsuarioTeste.h"
#include "tornivo/core/retencao/RetencaoTeste.h"
#include "tornivo/core/retencao/TnRetencao.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace tn::tornivo;
using tnt::L;
using tnt::ManterUltimo;

// The folder "noite" of the test's FTP server.
TnConfigFTP PastaNoite(const tnt::TServidorFTP& servidor) {
    TnConfigFTP config;
    config.Host = servidor.Host();
    config.Usuario = servidor.Usuario();
    config.Senha = servidor.Senha();
    config.Diretorio = QStringLiteral("noite");
    return config;
}

TEST(RetencaoFTP, TheServersFilesAreListedWithTheirDatesAndRemoved) {
    TN_REQUIRE(tnt::TServidorFTP::Disponivel(), "python3-pyftpdlib is not installed");
    tnt::TServidorFTP servidor;
    TN_REQUIRE(servidor.Iniciar(), servidor.Motivo().toStdString());
    const QString raiz = servidor.Raiz() + QStringLiteral("/noite/");
    QDir().mkpath(raiz + QStringLiteral("2112281530.zip"));
    for (const char* n : {"2112291530.zip", "2112301530.zip", "2112311530.zip", "outro.txt"}) {
        QFile f(raiz + QString::fromUtf8(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("conteúdo");
    }
    TnPastaFTP lugar(PastaNoite(servidor));
    EXPECT_EQ(lugar.Descricao(),
              QStringLiteral("FTP ") + servidor.Host() + QStringLiteral("/noite"));
    QList<TnItemRetencao> itens;
    QString erro;
    ASSERT_TRUE(lugar.Listar(itens, erro)) << erro.toStdString();
    QStringList nomes;
    for (const TnItemRetencao& i : itens) {
        nomes << i.Nome;
        EXPECT_EQ(i.Tamanho, QByteArray("conteúdo").size());
        EXPECT_LT(qAbs(i.Modificado.secsTo(QDateTime::currentDateTime())), 120);
    }
    nomes.sort();
    // The folder under a backup's name is no file.
    EXPECT_EQ(nomes,
              (QStringList{QStringLiteral("2112291530.zip"), QStringLiteral("2112301530.zip"),
                           QStringLiteral("2112311530.zip"), QStringLiteral("outro.txt")}));

    const TnRetencao retencao = ManterUltimo({QStringLiteral("2112311530.zip")});
    const TnResultadoRetencao r = retencao.Aplicar(lugar, {});
    EXPECT_TRUE(r.Erros.isEmpty()) << r.Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.Removidos.size(), 2);
    EXPECT_EQ(QDir(raiz).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("2112281530.zip"), QStringLiteral("2112311530.zip"),
                           QStringLiteral("outro.txt")}));
}

// In a server's folder that other accounts write to, this job's files are
// those of the account that owns the archive the run has just sent there.
struct CasoDonoFTP {
    const char* descricao;
    QStringList semComandos; // what the server does not offer
    QStringList daExecucao;  // what the run made
    QStringList ficam;       // sorted
    const char* nota;        // a part of the one note of each kept file or of the place
};

class DonosNoFTP : public ::testing::TestWithParam<CasoDonoFTP> {};

TEST_P(DonosNoFTP, OnlyFilesOfTheRunsOwnAccountGo) {
    const CasoDonoFTP& c = GetParam();
    TN_REQUIRE(::geteuid() == 0, "giving a file to uid 65534 needs root");
    TN_REQUIRE(tnt::TServidorFTP::Disponivel(), "python3-pyftpdlib is not installed");
    tnt::TServidorFTP servidor;
    tnt::TServidorFTP::TOpcoes opcoes;
    opcoes.Sem = c.semComandos;
    TN_REQUIRE(servidor.Iniciar(opcoes), servidor.Motivo().toStdString());
    const QString raiz = servidor.Raiz() + QStringLiteral("/noite/");
    QDir().mkpath(raiz);
    // The job's: an old set and the run's own; another account's: one
    // older, one newer than the run's, and a further segment of the run's.
    for (const char* n : {"2112291530.zip", "2112311530.zip", "2112301530.zip", "2112311545.zip",
                          "2112311530.z01"}) {
        QFile f(raiz + QString::fromUtf8(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    for (const char* n : {"2112301530.zip", "2112311545.zip", "2112311530.z01"}) {
        ASSERT_EQ(::chown((raiz + QString::fromUtf8(n)).toUtf8().constData(), tnt::kUidNinguem,
                          tnt::kUidNinguem),
                  0);
    }
    TnPastaFTP lugar(PastaNoite(servidor));
    const TnResultadoRetencao r = ManterUltimo(c.daExecucao).Aplicar(lugar, {});
    EXPECT_TRUE(r.Erros.isEmpty()) << r.Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QDir(raiz).entryList(QDir::Files, QDir::Name), c.ficam) << c.descricao;
    EXPECT_EQ(r.Removidos.size(), 5 - c.ficam.size()) << c.descricao;
    ASSERT_FALSE(r.Notas.isEmpty()) << c.descricao;
    for (const QString& nota : r.Notas) {
        EXPECT_TRUE(nota.startsWith(QStringLiteral("Retenção: ")));
        EXPECT_TRUE(nota.contains(QString::fromUtf8(c.nota))) << nota.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, DonosNoFTP,
    ::testing::Values(
        CasoDonoFTP{"the other account's files stay and do not push the job's out",
                    {},
                    {QStringLiteral("2112311530.zip")},
                    L({"2112301530.zip", "2112311530.z01", "2112311530.zip", "2112311545.zip"}),
                    "pertence a outro usuário (65534)"},
        // Without MLSD the Unix long form of LIST names the owners.
        CasoDonoFTP{"owners read from LIST",
                    {QStringLiteral("MLSD")},
                    {QStringLiteral("2112311530.zip")},
                    L({"2112301530.zip", "2112311530.z01", "2112311530.zip", "2112311545.zip"}),
                    "pertence a outro usuário (nobody)"},
        // Nothing tells owners: names alone decide, as before owners were read.
        CasoDonoFTP{"a server that tells no owner",
                    {QStringLiteral("OPTS")},
                    {QStringLiteral("2112311530.zip")},
                    L({"2112311530.z01", "2112311530.zip", "2112311545.zip"}),
                    "não informa o dono dos arquivos"},
        CasoDonoFTP{"owners told, but the run's archive is not there",
                    {},
                    {QStringLiteral("2112311600.zip")},
                    L({"2112291530.zip", "2112301530.zip", "2112311530.z01", "2112311530.zip",
                       "2112311545.zip"}),
                    "nada removido de FTP"}));

TEST(RetencaoFTP, AServerThatCannotBeReachedIsOneErrorLine) {
    TnConfigFTP config;
    config.Host = QStringLiteral("127.0.0.1:1");
    TnPastaFTP lugar(config);
    const TnRetencao retencao = ManterUltimo();
    const TnResultadoRetencao r = retencao.Aplicar(lugar, {});
    ASSERT_EQ(r.Erros.size(), 1);
    EXPECT_TRUE(r.Erros.first().startsWith(QStringLiteral("Retenção: FTP 127.0.0.1:1/")))
        << r.Erros.first().toStdString();
}

} // namespace
