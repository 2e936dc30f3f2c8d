// The job's command lines: how a line is split, which program runs where,
// and real runs of scripts (quoted paths with blanks, ".sh" files without
// the execute right, bare names, empty lines, cancel).

#include "tornivo/core/execucao/LinhaComando.h"

#include "fixtures/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tn;
using namespace tn::tornivo;

namespace {

// One line with what is expected of it: the program, and all parts with the program as the first
// of them.
struct CasoDivisao {
    const char* linha;
    const char* programa;
    std::vector<const char*> partes;
};

class LineSplitting : public ::testing::TestWithParam<CasoDivisao> {};

// Checks ProgramaDaLinha and DividirLinhaComando on the same line, as they must agree about where
// the program ends.
TEST_P(LineSplitting, AsAWindowsProgramReceivesIt) {
    const CasoDivisao& c = GetParam();
    const QString linha = QString::fromUtf8(c.linha);
    EXPECT_EQ(ProgramaDaLinha(linha), QString::fromUtf8(c.programa));
    QStringList esperado;
    for (const char* p : c.partes) {
        esperado << QString::fromUtf8(p);
    }
    EXPECT_EQ(DividirLinhaComando(linha), esperado);
}

// Worked case: in p a\"b c\\"d e" \x the first backslash makes its quote a plain character, giving
// a"b. The two before the next quote become one backslash and that quote opens a quoted stretch,
// giving c\d e. The last stands before no quote and stays, giving \x. A quote that is never closed
// runs to the end of the line.
INSTANTIATE_TEST_SUITE_P(
    Rules, LineSplitting,
    ::testing::Values(
        CasoDivisao{"/opt/x/exp -o /dados", "/opt/x/exp", {"/opt/x/exp", "-o", "/dados"}},
        CasoDivisao{"\"/opt/Program Files/X/exp\" -o \"/meus dados\"",
                    "/opt/Program Files/X/exp",
                    {"/opt/Program Files/X/exp", "-o", "/meus dados"}},
        CasoDivisao{"\"/sem fim", "/sem fim", {"/sem fim"}},
        CasoDivisao{"prepara", "prepara", {"prepara"}},
        CasoDivisao{"p  a\tb ", "p", {"p", "a", "b"}},
        // Backslashes escape only quotes; "" inside quotes is one quote.
        CasoDivisao{"p a\\\"b c\\\\\"d e\" \\x", "p", {"p", "a\"b", "c\\d e", "\\x"}},
        CasoDivisao{"p \"a \"\"b\"\" c\"", "p", {"p", "a \"b\" c"}},
        CasoDivisao{"p \"\" x", "p", {"p", "", "x"}},
        // The program ends at its closing quote even when text follows.
        CasoDivisao{"\"/a b\"c d", "/a b", {"/a b", "c", "d"}}));

struct CommandLines : ::testing::Test {
    tnt::PastaTemporaria pasta;

    // A script that writes its working folder and arguments, one per line.
    QString Script(const QString& caminho, bool executavel) {
        // The brackets round each argument show where it begins and ends, so "/meus dados"
        // arriving as two arguments would give two lines.
        const QString arquivo = pasta.Escrever(
            caminho, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$SAIDA\"\n");
        QFile f(arquivo);
        // Sets or clears only the owner's execute right and leaves the other permissions as they
        // were.
        f.setPermissions(executavel ? f.permissions() | QFileDevice::ExeOwner
                                    : f.permissions() & ~QFileDevice::ExeOwner);
        return arquivo;
    }
    QStringList Saida() const {
        // The script ends its last line with a newline; skipping empty parts drops the empty
        // string this would leave at the end.
        return QString::fromUtf8(tnt::LerArquivo(pasta.Arquivo(QStringLiteral("saida"))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The scripts find their output file through this variable, which child processes inherit from
    // the test, so it must be set before a line is run.
    void SetUp() override { qputenv("SAIDA", pasta.Arquivo(QStringLiteral("saida")).toUtf8()); }
    void TearDown() override { qunsetenv("SAIDA"); }
};

TEST_F(CommandLines, QuotedProgramWithBlanksRunsInItsFolderWithTheSplitArguments) {
    const QString programa = Script(QStringLiteral("Program Files/X/exp"), true);
    // The quotes are part of the line: without them the program would end at the blank in "Program
    // Files".
    ExecutarLinha(QLatin1Char('"') + programa + QStringLiteral("\" -o \"/meus dados\" x"));
    EXPECT_EQ(Saida(), (QStringList{pasta.Caminho() + QStringLiteral("/Program Files/X"),
                                    QStringLiteral("[-o]"), QStringLiteral("[/meus dados]"),
                                    QStringLiteral("[x]")}));
}

TEST_F(CommandLines, ShellScriptWithoutExecuteRightRunsLikeABatchFile) {
    // The capital ".SH" also shows that the extension is recognised whatever its case.
    const QString programa = Script(QStringLiteral("scripts/prepara.SH"), false);
    ExecutarLinha(programa + QStringLiteral(" um"));
    EXPECT_EQ(Saida(),
              (QStringList{pasta.Caminho() + QStringLiteral("/scripts"), QStringLiteral("[um]")}));
}

TEST_F(CommandLines, WhatCannotBeStartedIsSkippedWithoutAWord) {
    // Not on PATH lookups, not a file without the right to run it, not a
    // missing file: each is passed over, and the next line still runs.
    const QString naoExecutavel = Script(QStringLiteral("dados/exp"), false);
    const QString bom = Script(QStringLiteral("bom"), true);
    // In order: a bare name, a file without the execute right, a missing file, an empty line and a
    // lone quote, then the one line that can run. It comes last, so its output proves that none of
    // the others stopped the list.
    ExecutarLinhasComando({QStringLiteral("sh -c 'echo x > \"$SAIDA\"'"), naoExecutavel,
                           pasta.Arquivo(QStringLiteral("falta")), QString(), QStringLiteral("\""),
                           bom + QStringLiteral(" fim")});
    // The script lies directly in the temporary folder, so that folder is its working folder.
    EXPECT_EQ(Saida(), (QStringList{pasta.Caminho(), QStringLiteral("[fim]")}));
}

TEST_F(CommandLines, EmptyLinesBetweenCommandsAreSkippedAndBothRun) {
    // Both scripts append, so the output shows that each ran once and in which order; with ">" the
    // second would wipe out the first.
    const QString a = pasta.Escrever(QStringLiteral("a.sh"), "echo a >> \"$SAIDA\"\n");
    const QString b = pasta.Escrever(QStringLiteral("b.sh"), "echo b >> \"$SAIDA\"\n");
    std::vector<std::pair<int, int>> passos;
    ExecutarLinhasComando({a, QString(), b}, nullptr,
                          [&](int feitas, int total) { passos.emplace_back(feitas, total); });
    EXPECT_EQ(Saida(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The empty line is skipped but still counted: two commands and one blank end at 3 of 3.
    EXPECT_EQ(passos.back(), std::make_pair(3, 3));
}

TEST_F(CommandLines, CancelEndsTheRunningCommandAndSkipsTheRest) {
    const QString marca = pasta.Arquivo(QStringLiteral("comecou"));
    // Touches the marker before it sleeps, so the cancel can be timed to fall while the command is
    // really running.
    const QString lento =
        pasta.Escrever(QStringLiteral("lento.sh"),
                       "touch \"" + marca.toUtf8() + "\"\nsleep 60\necho tarde > \"$SAIDA\"\n");
    const QString depois =
        pasta.Escrever(QStringLiteral("depois.sh"), "echo depois > \"$SAIDA\"\n");
    // Written by the second thread while this one is inside the run, hence atomic.
    std::atomic<bool> cancelar{false};
    std::thread usuario([&] {
        while (!QFileInfo::exists(marca)) {
            QThread::msleep(10);
        }
        cancelar = true;
    });
    ExecutarLinhasComando({lento, depois}, &cancelar);
    // The thread uses marca and cancelar by reference, so it has to end before they go out of
    // scope.
    usuario.join();
    // Either script would have made this file: lento.sh after its sleep, depois.sh at once. Its
    // absence shows that the first was ended early and the second never started.
    EXPECT_FALSE(QFileInfo::exists(pasta.Arquivo(QStringLiteral("saida"))));
}

} // namespace
