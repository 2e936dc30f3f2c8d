// The 7-Zip packer against the real 7zz: what goes into the archives, the
// password, the lists it leaves, 7-Zip's own reports and the cancel.
#include "tornivo/core/pacote/TnCompactador7Zip.h"

#include "fixtures/TestEnv.h"
#include "fixtures/TnCapturaLog.h"
#include "shared/texto/CodePage.h"
#include "tornivo/core/DadosTeste.h"
#include "tornivo/core/HostTeste.h"
#include "tornivo/core/pacote/Apoio7Zip.h"
#include "tornivo/core/pacote/LimparErros7Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <thread>

using namespace tn;
using namespace tn::tornivo;
using tnt::ArquivosGuardados;
using tnt::Grupo;
using tnt::TestarArquivo;

namespace {

class SevenZipForReal : public ::testing::Test {
protected:
    void SetUp() override {
        TN_REQUIRE(z.Localizar7Zip(), "7-Zip (7zz) is not installed");
        raiz = pasta.Caminho();
        rel = raiz.mid(1);
        ctx.contexto.FDirDestino = raiz + QStringLiteral("/Backup/");
        dump = pasta.Escrever(QStringLiteral("Backup/Firebird/BASE.FBK"), "dump da base");
        pasta.Escrever(QStringLiteral("Usuario/docs/a.txt"), "a");
        pasta.Escrever(QStringLiteral("Usuario/docs/b.tmp"), "b");
        pasta.Escrever(QStringLiteral("Usuario/docs/sub/c.txt"), "c");
        pasta.Escrever(QStringLiteral("Fotos/x.jpg"), "x");
        pasta.Escrever(QStringLiteral("Fotos/velhas/y.jpg"), "y");
        pasta.Escrever(QStringLiteral("Fotos/z.png"), "z");
        pasta.Escrever(QStringLiteral("Mídia/ação/é.txt"), "e");
    }

    // Dumps and the user's folder in one archive, the photos by mask and a
    // folder with a non-ASCII name in the second.
    TnPlanoBackup PlanoDoisGrupos() {
        return {Grupo({dump, raiz + QStringLiteral("/Usuario/")}, QStringLiteral("2112311530.7z")),
                Grupo({raiz + QStringLiteral("/Fotos/*.jpg"), raiz + QStringLiteral("/Mídia/")},
                      QStringLiteral("2112311530_fotos.7z"))};
    }

    QString Arquivo(const QString& nome) const { return ctx.contexto.FDirDestino + nome; }
    void Compactar(const TnPlanoBackup& plano) {
        z.Compactar7Zip(plano, ctx.contexto);
        erro = ctx.erros.Texto();
    }

    tnt::PastaTemporaria pasta;
    QString raiz;
    QString rel; // the folder as 7-Zip stores it, from "/"
    QString dump;
    TnCompactador7Zip z;
    tnt::ContextoTeste ctx;
    QString erro;
};

TEST_F(SevenZipForReal, TwoGroupsWithExclusionsWithoutPassword) {
    z.Exclusoes = {QStringLiteral("*.tmp")};
    Compactar(PlanoDoisGrupos());

    EXPECT_EQ(erro, QString());
    EXPECT_EQ(ArquivosGuardados(z.FFile7Zip, Arquivo(QStringLiteral("2112311530.7z"))),
              QStringList({rel + QStringLiteral("/Backup/Firebird/BASE.FBK"),
                           rel + QStringLiteral("/Usuario/docs/a.txt"),
                           rel + QStringLiteral("/Usuario/docs/sub/c.txt")}));
    EXPECT_EQ(ArquivosGuardados(z.FFile7Zip, Arquivo(QStringLiteral("2112311530_fotos.7z"))),
              QStringList({rel + QStringLiteral("/Fotos/velhas/y.jpg"),
                           rel + QStringLiteral("/Fotos/x.jpg"),
                           rel + QStringLiteral("/Mídia/ação/é.txt")}));
    // Readable with no password at all (no input to answer a prompt).
    EXPECT_EQ(TestarArquivo(z.FFile7Zip, Arquivo(QStringLiteral("2112311530.7z")), QString()), 0);

    // Copies of the last archive's lists stay, byte for byte, private; no
    // script was ever written.
    EXPECT_EQ(
        tnt::LerArquivo(Arquivo(QStringLiteral("fi.txt"))),
        ParaAnsi(rel + QStringLiteral("/Fotos/*.jpg\r\n") + rel + QStringLiteral("/Mídia/\r\n")));
    EXPECT_EQ(tnt::LerArquivo(Arquivo(QStringLiteral("fe.txt"))), QByteArray("*.tmp\r\n"));
    for (const char* lista : {"fi.txt", "fe.txt"}) {
        EXPECT_EQ(QFileInfo(Arquivo(QLatin1String(lista))).permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
    EXPECT_FALSE(QFileInfo::exists(Arquivo(QStringLiteral("7zcomand.sh"))));

    EXPECT_TRUE(z.FLogCmd.contains(QStringLiteral("Everything is Ok")));
    EXPECT_TRUE(z.FLogCmd.contains(QStringLiteral("\r\n")));
    // Every line of 7-Zip is on the host's status line.
    EXPECT_TRUE(ctx.host.Estados.contains(QStringLiteral("Everything is Ok")));
}

TEST_F(SevenZipForReal, PasswordOnlyThroughStandardInput) {
    const QString senha = QStringLiteral("s3gr€do 'x\" $HOME");
    ctx.contexto.FPassword = senha;
    z.Exclusoes = {QStringLiteral("*.tmp")};
    QStringList vistos;
    z.Executor = [&](const TnComando& c, const TnManipuladorLinha& m,
                     const std::atomic<bool>* cancelar) {
        vistos << c.programa << c.argumentos;
        for (const QString& a : c.argumentos.filter(QStringLiteral("@"))) {
            vistos << QString::fromUtf8(tnt::LerArquivo(a.mid(a.indexOf(QLatin1Char('@')) + 1)));
        }
        EXPECT_EQ(c.entrada, ParaAnsi(senha + QLatin1Char('\n')));
        return ExecutarComando(c, m, cancelar);
    };
    tnt::TnCapturaLog log(QStringLiteral("tornivo.pacote.debug=true\nshared.processo.debug=true"));
    Compactar(PlanoDoisGrupos());

    EXPECT_EQ(erro, QString());
    vistos << log.Linhas();
    EXPECT_EQ(log.Linhas(QStringLiteral("tornivo.pacote")).filter(QStringLiteral(" a ")).size(), 2);
    for (const QString& v : vistos) {
        EXPECT_FALSE(v.contains(QStringLiteral("s3gr"))) << v.toStdString();
    }
    EXPECT_FALSE(z.FLogCmd.contains(QStringLiteral("s3gr")));
    for (const QString& nome :
         {QStringLiteral("2112311530.7z"), QStringLiteral("2112311530_fotos.7z")}) {
        EXPECT_EQ(TestarArquivo(z.FFile7Zip, Arquivo(nome), senha), 0) << nome.toStdString();
        EXPECT_NE(TestarArquivo(z.FFile7Zip, Arquivo(nome), QStringLiteral("errada")), 0);
        EXPECT_NE(TestarArquivo(z.FFile7Zip, Arquivo(nome), QString()), 0);
    }
}

TEST_F(SevenZipForReal, ArchiveNotMadeWhenItsPathIsAFolder) {
    QDir().mkpath(Arquivo(QStringLiteral("2112311530.7z")));
    Compactar({Grupo({dump}, QStringLiteral("2112311530.7z")),
               Grupo({raiz + QStringLiteral("/Fotos/")}, QStringLiteral("2112311530_b.7z"))});

    const QStringList linhas = erro.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(linhas.first().startsWith(QStringLiteral("Não foi possível criar \"") +
                                          Arquivo(QStringLiteral("2112311530.7z"))))
        << erro.toStdString();
    EXPECT_EQ(linhas.last(), QStringLiteral("Arquivo não foi criado: ") +
                                 Arquivo(QStringLiteral("2112311530.7z")));
    // The folder is no archive, and the next group is packed all the same.
    EXPECT_TRUE(QFileInfo(Arquivo(QStringLiteral("2112311530_b.7z"))).isFile());
    EXPECT_EQ(TestarArquivo(z.FFile7Zip, Arquivo(QStringLiteral("2112311530_b.7z")), QString()), 0);
}

TEST_F(SevenZipForReal, OldListsAndScriptDoNotCount) {
    // Left behind by an earlier run, read-only: a stale script that would
    // pack nothing, a stale include list, and exclusions the job no longer
    // has. None of them may decide what this run packs.
    const QString marca = raiz + QStringLiteral("/rodou");
    const QString antigo = pasta.Escrever(QStringLiteral("Backup/7zcomand.sh"),
                                          ("touch '" + marca + "'; exit 0").toUtf8());
    pasta.Escrever(QStringLiteral("Backup/fi.txt"), "nada/\r\n");
    pasta.Escrever(QStringLiteral("Backup/fe.txt"), "*.txt\r\n");
    for (const QString& f : {antigo, Arquivo(QStringLiteral("fi.txt"))}) {
        QFile::setPermissions(f, QFile::ReadOwner | QFile::ReadGroup);
    }
    Compactar({Grupo({raiz + QStringLiteral("/Usuario/docs/")}, QStringLiteral("x.7z"))});

    EXPECT_EQ(erro, QString());
    EXPECT_EQ(ArquivosGuardados(z.FFile7Zip, Arquivo(QStringLiteral("x.7z"))),
              QStringList({rel + QStringLiteral("/Usuario/docs/a.txt"),
                           rel + QStringLiteral("/Usuario/docs/b.tmp"),
                           rel + QStringLiteral("/Usuario/docs/sub/c.txt")}));
    // Without exclusions this run writes no "fe.txt"; the old one stays.
    EXPECT_EQ(tnt::LerArquivo(Arquivo(QStringLiteral("fe.txt"))), QByteArray("*.txt\r\n"));
    EXPECT_EQ(tnt::LerArquivo(Arquivo(QStringLiteral("fi.txt"))),
              ParaAnsi(rel + QStringLiteral("/Usuario/docs/\r\n")));
    // Not this run's file: left alone, and never run.
    EXPECT_TRUE(QFileInfo::exists(antigo));
    EXPECT_FALSE(QFileInfo::exists(marca));
}

// True while any process has texto in its command line.
bool ProcessoVivoCom(const QString& texto) {
    const QByteArray alvo = texto.toUtf8();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QByteArray linha =
            tnt::LerArquivo(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        linha.replace('\0', ' ');
        if (pid.front().isDigit() && linha.contains(alvo)) {
            return true;
        }
    }
    return false;
}

TEST_F(SevenZipForReal, CancelStopsTheBigArchiveAndTheOnesAfterIt) {
    // Random bytes keep 7-Zip busy for many seconds, printing nothing.
    pasta.Escrever(QStringLiteral("Grande/base.bin"), tnt::DadosAleatorios(96 << 20));
    const TnPlanoBackup plano{Grupo({raiz + QStringLiteral("/Grande/")}, QStringLiteral("g.7z")),
                              Grupo({raiz + QStringLiteral("/Fotos/")}, QStringLiteral("p.7z"))};
    const QString grande = Arquivo(QStringLiteral("g.7z"));
    const QString script = z.FFile7Zip + QStringLiteral(" a ") + grande;
    std::atomic<bool> terminou{false};
    std::atomic<bool> compactando{false};
    // 7-Zip's lines come as it prints them, so the status line tells when
    // it has begun the long part.
    ctx.host.AoStatus = [&](const QString& l) {
        if (l.startsWith(QStringLiteral("Add new data to archive"))) {
            compactando = true;
        }
    };
    std::thread execucao([&] {
        Compactar(plano);
        terminou = true;
    });
    while (!compactando.load() && !terminou.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(terminou.load());
    ctx.cancelamento.Cancelar();
    execucao.join();

    EXPECT_FALSE(ProcessoVivoCom(grande));
    const QStringList linhas = erro.split(QStringLiteral("\r\n"));
    EXPECT_EQ(linhas.first(), QStringLiteral("Erro 1223 executando: ") + script);
    EXPECT_TRUE(linhas.contains(QStringLiteral("Arquivo não foi criado: ") + grande))
        << erro.toStdString();
    EXPECT_FALSE(QFileInfo::exists(grande));
    // The token stays set: the next archive's 7-Zip is ended at once, with
    // the same two lines.
    EXPECT_EQ(erro.count(QStringLiteral("Erro 1223 executando: ")), 2) << erro.toStdString();
    EXPECT_EQ(linhas.last(),
              QStringLiteral("Arquivo não foi criado: ") + Arquivo(QStringLiteral("p.7z")));
    EXPECT_FALSE(QFileInfo::exists(Arquivo(QStringLiteral("p.7z"))));
    // Nothing of either archive is left, not even under a temporary name.
    EXPECT_EQ(QDir(ctx.contexto.FDirDestino)
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList({QStringLiteral("fi.txt"), QStringLiteral("Firebird")}));
    EXPECT_FALSE(ctx.erros.CancelamentoRegistrado());
}

} // namespace
