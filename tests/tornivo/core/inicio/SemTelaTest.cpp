/*
 * Runs jobs through the console host, with no window, and checks the exit code, the lines written
 * and the files left behind. The job reaches ExecutarSemTela through a settings file named in
 * TnInicio, so each run test first prepares that path: a good file, a broken one, a folder or
 * nothing. Registro stands in for the console by keeping the lines and counting the waits. Two
 * tests change PATH or the current folder, which belong to the whole process, and put them back
 * right after the run.
 */
#include "tornivo/core/inicio/SemTela.h"

#include "fixtures/TestEnv.h"
#include "fixtures/TnRelogioDeTeste.h"
#include "tornivo/core/execucao/TnExecucao.h"
#include "tornivo/core/inicio/TnHostConsole.h"
#include "tornivo/core/trabalho/TnConfiguracao.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;
using namespace std::chrono_literals;

namespace {

// Both callbacks capture this, so a Registro must stay where it was built: a copy's host would
// still write into the first object. The list and the counter come before the host so that they
// exist when it is built and outlive it.
struct Registro {
    QStringList linhas;
    int esperas = 0;
    // The second callback only counts its calls and does not sleep, so a countdown of 30 ends at
    // once with esperas at 30.
    TnHostConsole host{[this](const QString& l) { linhas << l; }, [this](int) { ++esperas; }};
};

} // namespace

TEST(SemTela, ConsoleHostAnswersNoAndCountsDownOnItsOutput) {
    Registro r;
    r.host.Status(QStringLiteral("Arquivo: a"));
    // The same status again adds no line, which is why the count below is 1 after two calls.
    r.host.Status(QStringLiteral("Arquivo: a"));
    r.host.Mensagem(QStringLiteral("Não Copiado: [1]/mnt/x.zip"));
    EXPECT_FALSE(r.host.Pergunta(QStringLiteral("Tentar de novo?"), QStringLiteral("Mirvane")));
    EXPECT_TRUE(r.host.ContagemRegressiva(30));
    EXPECT_EQ(r.esperas, 30);
    // Stops the test here if lines are missing, since last() below needs a list that is not empty.
    // Five is the least expected: the status, the message, the question, "30" and "1".
    ASSERT_GE(r.linhas.size(), 5);
    EXPECT_EQ(r.linhas.count(QStringLiteral("Arquivo: a")), 1);
    EXPECT_TRUE(r.linhas.contains(QStringLiteral("Não Copiado: [1]/mnt/x.zip")));
    EXPECT_TRUE(r.linhas.contains(QStringLiteral("Mirvane: Tentar de novo?")));
    EXPECT_TRUE(r.linhas.contains(QStringLiteral("30")));
    EXPECT_EQ(r.linhas.last(), QStringLiteral("1"));

    // Thousands of packed files leave one line, not thousands, and the next
    // one half a minute later.
    tnt::TnRelogioDeTeste relogio;
    // Emptied so that the comparisons below see only what StatusItem writes.
    r.linhas.clear();
    for (int i = 0; i < 5000; ++i) {
        r.host.StatusItem(QStringLiteral("Arquivo: f%1").arg(i));
    }
    // The interval runs from the last line written, not from the last call. At 29999 ms "g" is
    // dropped; 1 ms later, at 30000 ms, "h" is written, which could not happen if "g" had
    // restarted the wait. "g" itself does not turn up later.
    relogio.Avancar(29999ms);
    r.host.StatusItem(QStringLiteral("Arquivo: g"));
    EXPECT_EQ(r.linhas, QStringList{QStringLiteral("Arquivo: f0")});
    relogio.Avancar(1ms);
    r.host.StatusItem(QStringLiteral("Arquivo: h"));
    EXPECT_EQ(r.linhas, QStringList({QStringLiteral("Arquivo: f0"), QStringLiteral("Arquivo: h")}));
}

TEST(SemTela, ExitCodeTellsTheOutcomeAndMessagesGoToTheOutput) {
    tnt::PastaTemporaria pasta;
    pasta.Escrever(QStringLiteral("dados/a.txt"), "a");
    struct Caso {
        const char* nome;
        const char* origem;
        bool seteZip;
        int codigo;
        const char* texto;
    };
    const Caso casos[] = {
        {"tudo bem", "/dados/", false, SaidaSucesso, "Backup Finalizado! Com "},
        {"origem ausente", "/falta/", false, SaidaComErros, " Dir: "},
        {"parou num erro", "/dados/", true, SaidaErro, "7-Zip\\7z.exe não encontrado."},
    };
    for (const Caso& c : casos) {
        // Starts from the default job and replaces its source and destination, so the run stays
        // inside the temporary folder.
        TnTrabalho t = TnTrabalho::Padrao();
        t.MemoBackup = pasta.Caminho() + QLatin1String(c.origem);
        t.EditDestino = pasta.Caminho() + QStringLiteral("/bk/");
        t.CheckBoxUsar7Zip = c.seteZip;
        TnInicio inicio;
        inicio.NomeArquivo = pasta.Arquivo(QStringLiteral("job.tnv"));
        inicio.Automatico = true;
        // ExecutarSemTela is given no TnTrabalho, only the name of the file, so the job has to be
        // on disk before the call.
        GravarConfiguracao(inicio.NomeArquivo, t);
        Registro r;
        // 7-Zip chosen where there is none: the run stops before packing.
        const QByteArray path = qgetenv("PATH");
        if (c.seteZip) {
            qputenv("PATH", pasta.Caminho().toUtf8());
        }
        EXPECT_EQ(ExecutarSemTela(inicio, r.host), c.codigo) << c.nome;
        // Put back before the next case, because the environment is shared by the whole process.
        qputenv("PATH", path);
        EXPECT_TRUE(r.linhas.join('\n').contains(QString::fromUtf8(c.texto)))
            << c.nome << ": " << r.linhas.join('\n').toStdString();
    }
}

TEST(SemTela, UnreadableSettingsFileStopsBeforeAnyRun) {
    tnt::PastaTemporaria pasta;
    const QString noLugar = pasta.Caminho() + QStringLiteral("/job.tnv");
    // A folder under the job's name exists but cannot be read as a file. Unlike permission bits,
    // this also holds when the tests run as root.
    QDir().mkpath(noLugar);
    Registro r;
    TnInicio inicio;
    inicio.NomeArquivo = noLugar;
    inicio.Automatico = true;
    EXPECT_EQ(ExecutarSemTela(inicio, r.host), SaidaErro);
    ASSERT_EQ(r.linhas.size(), 1);
    EXPECT_TRUE(r.linhas.at(0).contains(noLugar)) << r.linhas.at(0).toStdString();
}

// Nobody sees the built-in example job without a window: a job file that is
// not there, or holds no job, runs nothing and says why.
TEST(SemTela, MissingOrJoblessSettingsFileRunsNothing) {
    struct Caso {
        const char* nome;
        QByteArray conteudo; // empty: no file
        const char* texto;
    };
    // Fixed pseudo-random bytes, the same on each run: 13, 252, 235 and so on. As 7919 is odd,
    // every 256 steps pass through all byte values, zero included.
    QByteArray lixo;
    for (int i = 0; i < 3000; ++i) {
        lixo.append(static_cast<char>((i * 7919 + 13) % 256));
    }
    // In the case of the keys without "=", neither the comment line nor the valid EditMascara line
    // is blamed; the message quotes the line that lost its "=".
    const Caso casos[] = {
        {"file not there", QByteArray(), "Arquivo de configuração não encontrado: "},
        {"garbage", lixo, " não contém um trabalho do Tornivo"},
        {"another program's file", "[Outro]\r\nChave=1\r\n", " não contém um trabalho do Tornivo"},
        // Keys that lost their "=" would leave the example's folders in place.
        {"keys without =", "[nfrmBackup]\r\n; noite\r\nEditMascara=YYMMDD\r\nEditDestino /bk/\r\n",
         "legível do Tornivo (seção [nfrmBackup]: linha sem \"=\": EditDestino /bk/)"},
        {"no field of a job", "[nfrmBackup]\r\nOutra=1\r\n",
         "(seção [nfrmBackup]: nenhum campo do trabalho)"},
    };
    for (const Caso& c : casos) {
        tnt::PastaTemporaria pasta;
        TnInicio inicio;
        inicio.NomeArquivo = c.conteudo.isEmpty()
                                 ? pasta.Arquivo(QStringLiteral("sumiu.tnv"))
                                 : pasta.Escrever(QStringLiteral("job.tnv"), c.conteudo);
        inicio.Automatico = true;
        // The example job's folders would show up here if it ran.
        const QString atual = QDir::currentPath();
        QDir::setCurrent(pasta.Caminho());
        Registro r;
        EXPECT_EQ(ExecutarSemTela(inicio, r.host), SaidaErro) << c.nome;
        // Restored before the ASSERT below, which leaves the test when it fails and would keep
        // later tests in the temporary folder.
        QDir::setCurrent(atual);
        // The single line has to carry the reason, the path and the closing sentence together.
        ASSERT_EQ(r.linhas.size(), 1) << c.nome << r.linhas.join('\n').toStdString();
        EXPECT_TRUE(r.linhas.at(0).contains(QString::fromUtf8(c.texto))) << c.nome;
        EXPECT_TRUE(r.linhas.at(0).contains(inicio.NomeArquivo)) << c.nome;
        EXPECT_TRUE(r.linhas.at(0).endsWith(QStringLiteral("Nenhum backup foi feito."))) << c.nome;
        // A refused file keeps its bytes, and a missing one is not created.
        if (!c.conteudo.isEmpty()) {
            EXPECT_EQ(tnt::LerArquivo(inicio.NomeArquivo), c.conteudo) << c.nome;
        } else {
            EXPECT_FALSE(QFileInfo::exists(inicio.NomeArquivo)) << c.nome;
        }
    }
}

TEST(SemTela, CancelMeansNothingWhenNoRunIsWorking) {
    Registro r;
    TnExecucao e(r.host);
    EXPECT_FALSE(e.PodeCancelar());
    // A cancel with no run in progress is dropped, not remembered: Cancelado stays false
    // afterwards.
    e.Cancelar();
    EXPECT_FALSE(e.Cancelado());
}
