// What a dump's tool run leaves in the log: its command line as the user
// sees it, the secret masked, and a trace of a report that could not be read.

#include "tornivo/core/dump/TnExecucaoGbak.h"

#include "fixtures/TestEnv.h"
#include "fixtures/TnCapturaLog.h"
#include "tornivo/core/HostTeste.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tn;
using namespace tn::tornivo;

TEST(TnExecucaoGbak, AtDebugLevelEachRunShowsItsCommandLineWithTheSecretMasked) {
    tnt::ContextoTeste ctx;
    ctx.contexto.FModoAutomatico = true;
    TnExecucaoGbak execucao(ctx.contexto);
    TnComando comando;
    // A shell stands in for gbak, and exit code 3 lets the test follow one unusual value through
    // the return values and the log.
    comando.programa = QStringLiteral("/bin/sh");
    comando.argumentos = {QStringLiteral("-c"), QStringLiteral("echo ok; exit 3")};
    comando.ambiente = {{QStringLiteral("ISC_PASSWORD"), QStringLiteral("s3gr3do")}};
    // The display text below holds the password in the clear, so the masking seen in the log has
    // to come from this list of secrets.
    comando.segredos = {QStringLiteral("s3gr3do")};
    comando.exibicao = QStringLiteral("gbak -b base.fdb base.fbk -user SYSDBA -pas s3gr3do");

    // Debug lines are switched on for both categories before the first run, since both layers log
    // their start and end at that level.
    tnt::TnCapturaLog log(QStringLiteral("tornivo.dump.debug=true\nshared.processo.debug=true"));
    EXPECT_EQ(execucao.Rodar(comando), 3);
    QString saida;
    EXPECT_EQ(TnExecucaoGbak::RodarAteOFim(comando, saida), 3);

    const QString mostrado =
        QStringLiteral("gbak -b base.fdb base.fbk -user SYSDBA -pas ") + MascaraSenha();
    // Each run leaves a pair of lines, the command before the start and the code after the end,
    // and the wording tells the two ways of running apart.
    EXPECT_EQ(log.Linhas(QStringLiteral("tornivo.dump")),
              QStringList({QStringLiteral("executando: ") + mostrado,
                           QStringLiteral("/bin/sh terminou com o código 3"),
                           QStringLiteral("executando até o fim: ") + mostrado,
                           QStringLiteral("/bin/sh terminou com o código 3")}));
    EXPECT_EQ(log.Linhas(QStringLiteral("shared.processo")),
              QStringList({QStringLiteral("iniciando: ") + mostrado,
                           QStringLiteral("terminou: /bin/sh código 3"),
                           QStringLiteral("iniciando: ") + mostrado,
                           QStringLiteral("terminou: /bin/sh código 3")}));
    // Looks through the captured lines without naming a category, so a leak outside the two lists
    // above would show too.
    for (const QString& linha : log.Linhas()) {
        EXPECT_FALSE(linha.contains(QStringLiteral("s3gr3do"))) << linha.toStdString();
    }
}

TEST(TnExecucaoGbak, AnUnreadableReportLeavesTheFixedTextAndAWarning) {
    tnt::ContextoTeste ctx;
    ctx.contexto.FModoAutomatico = true;
    const TnExecucaoGbak execucao(ctx.contexto);
    tnt::PastaTemporaria pasta;
    // A folder where the report should be: it exists and cannot be read.
    const QString relatorio = pasta.Arquivo(QStringLiteral("base.log"));
    // The test means nothing unless the folder exists, because a missing report would be a
    // different case.
    ASSERT_TRUE(QDir().mkpath(relatorio));

    tnt::TnCapturaLog log;
    EXPECT_EQ(execucao.TextoSaida(1, relatorio), QStringLiteral("gbak.exe não Encontrado."));
    const QStringList avisos = log.Linhas(QStringLiteral("tornivo.dump"), QtWarningMsg);
    // Exactly one warning is required before the first is indexed. Only its start is compared, as
    // the reason after the colon depends on the system.
    ASSERT_EQ(avisos.size(), 1) << log.Linhas().join('\n').toStdString();
    EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("o relatório ") + relatorio +
                                     QStringLiteral(" não pôde ser lido: ")))
        << avisos[0].toStdString();
}
