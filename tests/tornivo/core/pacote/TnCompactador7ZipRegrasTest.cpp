// The 7-Zip packer's own rules, with the outside program replaced: the
// script, where 7-Zip is looked for, the exit codes that are not 7-Zip's.
#include "fixtures/TestEnv.h"
#include "shared/programa/TnErro.h"
#include "tornivo/core/HostTeste.h"
#include "tornivo/core/etapa/TnAbortoSilencioso.h"
#include "tornivo/core/pacote/Apoio7Zip.h"
#include "tornivo/core/pacote/TnCompactador7Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;
using tnt::Grupo;

namespace {

struct TCasoScript {
    const char* nome;
    bool exclusoes;
    bool senha;
    QString stdbuf;
    QString destino;
    QString esperado;
};

class TextoScript7Zip : public ::testing::TestWithParam<TCasoScript> {};

TEST_P(TextoScript7Zip, LinesOfTheScript) {
    TnCompactador7Zip z;
    z.FFile7Zip = QStringLiteral("/usr/bin/7zz");
    const QString& destino = GetParam().destino;
    EXPECT_EQ(z.TextoScript(destino, destino + QStringLiteral("X.7z"), GetParam().exclusoes,
                            GetParam().senha, GetParam().stdbuf),
              GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextoScript7Zip,
    ::testing::Values(
        TCasoScript{"exclusions_and_password", true, true, QString(), QStringLiteral("/d/bk/"),
                    QStringLiteral("#!/bin/sh\ncd '/'\nexec '/usr/bin/7zz' a '/d/bk/X.7z' "
                                   "-ir0@'/d/bk/fi.txt' -xr@'/d/bk/fe.txt' -p")},
        TCasoScript{"no_exclusions_no_password", false, false, QString(), QStringLiteral("/d/bk/"),
                    QStringLiteral("#!/bin/sh\ncd '/'\nexec '/usr/bin/7zz' a '/d/bk/X.7z' "
                                   "-ir0@'/d/bk/fi.txt'")},
        // Blanks, quotes and shell characters in a folder name stay text.
        TCasoScript{"folder_with_quotes", false, true, QString(),
                    QStringLiteral("/d/it's $(x) `y`/"),
                    QStringLiteral("#!/bin/sh\ncd '/'\nexec '/usr/bin/7zz' a "
                                   "'/d/it'\\''s $(x) `y`/X.7z' "
                                   "-ir0@'/d/it'\\''s $(x) `y`/fi.txt' -p")},
        TCasoScript{"line_by_line", false, false, QStringLiteral("/usr/bin/stdbuf"),
                    QStringLiteral("/d/bk/"),
                    QStringLiteral("#!/bin/sh\ncd '/'\nexec '/usr/bin/stdbuf' -oL '/usr/bin/7zz' a "
                                   "'/d/bk/X.7z' -ir0@'/d/bk/fi.txt'")}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(ListaInclusao7Zip, CutsTheRootOfEachSource) {
    const QString texto = TnCompactador7Zip::TextoListaInclusao(
        Grupo({QStringLiteral("/bk/Firebird/x.FBK"), QStringLiteral("/Dados/"),
               QStringLiteral("/dados/*.fdb"), QStringLiteral("relativo/a.txt")},
              QStringLiteral("x.7z")));
    EXPECT_EQ(texto,
              QStringLiteral("bk/Firebird/x.FBK\r\nDados/\r\ndados/*.fdb\r\nrelativo/a.txt\r\n"));
}

// A folder on PATH holding fake programs of the given names.
class PathFalso {
public:
    explicit PathFalso(const QStringList& nomes) : FAntigo(qgetenv("PATH")) {
        for (const QString& n : nomes) {
            const QString c = FPasta.Escrever(n, "#!/bin/sh\n");
            QFile::setPermissions(c, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", FPasta.Caminho().toLocal8Bit());
    }
    ~PathFalso() { qputenv("PATH", FAntigo); }
    QString Em(const QString& nome) const { return FPasta.Arquivo(nome); }

private:
    tnt::PastaTemporaria FPasta;
    QByteArray FAntigo;
};

TEST(Localizar7Zip, OrderOfTheNames) {
    TnCompactador7Zip z;
    {
        PathFalso p({QStringLiteral("7za"), QStringLiteral("7z"), QStringLiteral("7zz")});
        EXPECT_TRUE(z.Localizar7Zip());
        EXPECT_EQ(z.FFile7Zip, p.Em(QStringLiteral("7zz")));
    }
    {
        PathFalso p({QStringLiteral("7za"), QStringLiteral("7z")});
        EXPECT_TRUE(z.Localizar7Zip());
        EXPECT_EQ(z.FFile7Zip, p.Em(QStringLiteral("7z")));
    }
    {
        PathFalso p({QStringLiteral("7za")});
        EXPECT_TRUE(z.Localizar7Zip());
        EXPECT_EQ(z.FFile7Zip, p.Em(QStringLiteral("7za")));
    }
}

TEST(Localizar7Zip, MissingStopsBeforeWritingAnything) {
    tnt::PastaTemporaria destino;
    TnCompactador7Zip z;
    tnt::ContextoTeste ctx;
    ctx.contexto.FDirDestino = destino.Caminho() + QStringLiteral("/");
    {
        PathFalso p({QStringLiteral("7zip-nao")});
        EXPECT_FALSE(z.Localizar7Zip());
    }
    EXPECT_EQ(z.FFile7Zip, QString());
    try {
        z.Compactar7Zip({Grupo({QStringLiteral("/etc/hostname")}, QStringLiteral("x.7z"))},
                        ctx.contexto);
        FAIL() << "packed without 7-Zip";
    } catch (const TnAbortoSilencioso&) {
        FAIL() << "a missing 7-Zip must be shown";
    } catch (const TnErro& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("7-Zip\\7z.exe não encontrado."));
    }
    EXPECT_EQ(QDir(destino.Caminho()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

// The packer with a stand-in for the process runner.
class SevenZipWithAStandInRunner : public ::testing::Test {
protected:
    void SetUp() override {
        z.FFile7Zip = QStringLiteral("/usr/bin/7zz");
        ctx.contexto.FDirDestino = destino.Caminho() + QStringLiteral("/");
        ctx.erros.Adicionar(QStringLiteral("FTP: antes"));
    }
    QString Arquivo(const QString& nome) const { return ctx.contexto.FDirDestino + nome; }
    void Compactar(const TnPlanoBackup& plano) {
        z.Compactar7Zip(plano, ctx.contexto);
        erro = ctx.erros.Texto();
    }
    void Compactar() {
        Compactar(
            {Grupo({QStringLiteral("/a/"), QStringLiteral("/b/c.txt")}, QStringLiteral("g1.7z")),
             Grupo({QStringLiteral("/d/")}, QStringLiteral("g2.7z"))});
    }

    tnt::PastaTemporaria destino;
    TnCompactador7Zip z;
    tnt::ContextoTeste ctx;
    QString erro;
    QStringList chamadas;
};

TEST_F(SevenZipWithAStandInRunner, CallsTheShellWithTheScriptWhileRunning) {
    z.Executor = [&](const TnComando& c, const TnManipuladorLinha& m,
                     const std::atomic<bool>* can) {
        EXPECT_EQ(c.programa, QStringLiteral("/bin/sh"));
        EXPECT_EQ(c.argumentos, QStringList{Arquivo(QStringLiteral("7zcomand.sh"))});
        EXPECT_TRUE(c.entrada.isEmpty());
        // The runner polls the run's own cancel token.
        EXPECT_EQ(can, ctx.cancelamento.Sinal());
        EXPECT_TRUE(QFileInfo::exists(c.argumentos.value(0)));
        chamadas << QString::fromUtf8(tnt::LerArquivo(Arquivo(QStringLiteral("fi.txt"))));
        bool abortar = false;
        m(QStringLiteral("linha 1"), abortar);
        m(QString(), abortar);
        m(QStringLiteral("linha 3"), abortar);
        EXPECT_FALSE(abortar);
        QFile f(Arquivo(chamadas.size() == 1 ? QStringLiteral("g1.7z") : QStringLiteral("g2.7z")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return 0;
    };
    Compactar();
    EXPECT_EQ(erro, QStringLiteral("FTP: antes"));
    EXPECT_EQ(chamadas,
              QStringList({QStringLiteral("a/\r\nb/c.txt\r\n"), QStringLiteral("d/\r\n")}));
    // An empty output line is kept as an empty line.
    EXPECT_EQ(z.FLogCmd, QStringLiteral("linha 1\r\n\r\nlinha 3"));
    // Each line, the empty one too, went to the status line.
    EXPECT_EQ(ctx.host.Estados,
              (QStringList{QStringLiteral("linha 1"), QString(), QStringLiteral("linha 3"),
                           QStringLiteral("linha 1"), QString(), QStringLiteral("linha 3")}));
    EXPECT_FALSE(QFileInfo::exists(Arquivo(QStringLiteral("7zcomand.sh"))));
    EXPECT_FALSE(QFileInfo::exists(Arquivo(QStringLiteral("fe.txt"))));
}

TEST_F(SevenZipWithAStandInRunner, CancelThroughTheTokenTheRunnerIsGiven) {
    z.Executor = [&](const TnComando&, const TnManipuladorLinha& m, const std::atomic<bool>* can) {
        bool abortar = false;
        m(QStringLiteral("antes"), abortar);
        // The user cancels while 7-Zip works: a runner sees it on the token
        // it was given, ends the program and says so.
        ctx.cancelamento.Cancelar();
        EXPECT_TRUE(can->load());
        m(QStringLiteral("depois"), abortar);
        // What 7-Zip had written when it was stopped is no archive.
        QFile parcial(Arquivo(QStringLiteral("g1.7z")));
        EXPECT_TRUE(parcial.open(QIODevice::WriteOnly));
        return TnCodigoCancelado;
    };
    Compactar({Grupo({QStringLiteral("/a/")}, QStringLiteral("g1.7z"))});
    EXPECT_EQ(erro, QStringLiteral("FTP: antes\r\nErro 1223 executando: ") +
                        Arquivo(QStringLiteral("7zcomand.sh")) +
                        QStringLiteral("\r\nantes\r\ndepois\r\nArquivo não foi criado: ") +
                        Arquivo(QStringLiteral("g1.7z")));
    EXPECT_FALSE(QFileInfo::exists(Arquivo(QStringLiteral("g1.7z"))));
    // The run, not the packer, closes the report with the cancel's line.
    EXPECT_FALSE(ctx.erros.CancelamentoRegistrado());
}

TEST_F(SevenZipWithAStandInRunner, Code259EndsSilently) {
    int vezes = 0;
    z.Executor = [&](const TnComando&, const TnManipuladorLinha&, const std::atomic<bool>*) {
        ++vezes;
        return 259;
    };
    EXPECT_THROW(Compactar(), TnAbortoSilencioso);
    EXPECT_EQ(vezes, 1);
    EXPECT_EQ(ctx.erros.Texto(), QStringLiteral("FTP: antes"));
    EXPECT_FALSE(QFileInfo::exists(Arquivo(QStringLiteral("7zcomand.sh"))));
}

TEST_F(SevenZipWithAStandInRunner, ProgramThatDoesNotStartBecomesAnErrorLine) {
    z.Executor = [&](const TnComando&, const TnManipuladorLinha&, const std::atomic<bool>*) {
        return TnCodigoNaoIniciou;
    };
    Compactar();
    const QString script = Arquivo(QStringLiteral("7zcomand.sh"));
    EXPECT_EQ(erro, QStringLiteral("FTP: antes\r\nErro -2 executando: ") + script +
                        QStringLiteral("\r\n\r\nArquivo não foi criado: ") +
                        Arquivo(QStringLiteral("g1.7z")) +
                        QStringLiteral("\r\nErro -2 executando: ") + script +
                        QStringLiteral("\r\n\r\nArquivo não foi criado: ") +
                        Arquivo(QStringLiteral("g2.7z")));
}

TEST(Compactar7Zip, TargetThatCannotBeCreatedEndsTheRun) {
    tnt::PastaTemporaria pasta;
    const QString arquivo = pasta.Escrever(QStringLiteral("ocupado"), "x");
    TnCompactador7Zip z;
    tnt::ContextoTeste ctx;
    z.FFile7Zip = QStringLiteral("/usr/bin/7zz");
    ctx.contexto.FDirDestino = arquivo + QStringLiteral("/bk/");
    int vezes = 0;
    z.Executor = [&](const TnComando&, const TnManipuladorLinha&, const std::atomic<bool>*) {
        ++vezes;
        return 0;
    };
    EXPECT_THROW(
        z.Compactar7Zip({Grupo({QStringLiteral("/a/")}, QStringLiteral("x.7z"))}, ctx.contexto),
        TnErro);
    EXPECT_EQ(vezes, 0);
}

} // namespace
