/*
 * Runs real shell scripts and small tools through the command runner and checks what comes back:
 * the lines, the exit code or special result code, and whether processes are left behind. A helper
 * gathers the lines and can ask for an abort from the line handler; other tests cancel through an
 * atomic flag. The capture tests use the variant that returns the output as a console would show
 * it. The last test starts nothing and checks only the command text for display.
 */
#include "shared/processo/ExecutarComando.h"

#include "fixtures/TestEnv.h"
#include "shared/processo/ExecutarCapturando.h"
#include "shared/processo/TnComando.h"

#include <QDir>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace tn;

namespace {

// A small shell script as the tool: the runner itself never uses a shell.
TnComando sh(const QString& script) {
    TnComando c;
    c.programa = QStringLiteral("/bin/sh");
    c.argumentos = {QStringLiteral("-c"), script};
    return c;
}

struct Execucao {
    int codigo = 0;
    QStringList linhas;
};

Execucao Executar(const TnComando& c, const std::function<bool(const QString&)>& parar = {}) {
    Execucao e;
    e.codigo = ExecutarComando(c, [&](const QString& linha, bool& abortar) {
        // The line is stored before the abort is asked for, so the line that triggered it is in
        // the result.
        e.linhas << linha;
        if (parar && parar(linha)) {
            abortar = true;
        }
    });
    return e;
}

// A process counts as gone once it is dead, zombie included: its new parent
// may take its time to reap it. A signal is delivered asynchronously, so
// the death is awaited briefly.
bool processoVivo(pid_t pid) {
    // 200 tries of 10 ms give the process about two seconds to die.
    for (int i = 0; i < 200; ++i) {
        const QByteArray stat = tnt::LerArquivo(QStringLiteral("/proc/%1/stat").arg(pid));
        // The name in parentheses may itself hold blanks or parentheses, so the last one is sought
        // and the state letter lies two places on: in "123 (sleep) Z 1" it is at 10 and the Z at
        // 12. An empty read means the process is gone.
        const qsizetype fecha = stat.lastIndexOf(')');
        if (stat.isEmpty() || fecha < 0 || stat.mid(fecha + 2, 1) == "Z") {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The first CR ends "a"; the second is held until the next read brings its LF, and the pair ends
// one empty line.
TEST(ExecutarComando, LinesArriveByTheLineEndRules) {
    // Each printf is its own write, so the lines cross read boundaries.
    const Execucao e =
        Executar(sh(QStringLiteral("printf 'a\\r\\r'; sleep 0.05; printf '\\nb\\n'; printf abc")));
    EXPECT_EQ(e.codigo, 0);
    EXPECT_EQ(e.linhas, (QStringList{"a", "", "b", "abc"}));
}

TEST(ExecutarComando, TextWithoutLineEndArrivesOnceAtTheEnd) {
    const Execucao e = Executar(sh(QStringLiteral("printf abc; exit 0")));
    EXPECT_EQ(e.linhas, QStringList{"abc"});
}

TEST(ExecutarComando, ErrorOutputComesAlongInOrder) {
    const Execucao e = Executar(sh(QStringLiteral("echo um; echo dois >&2; echo tres")));
    EXPECT_EQ(e.linhas, (QStringList{"um", "dois", "tres"}));
}

TEST(ExecutarComando, ExitCodes) {
    EXPECT_EQ(Executar(sh(QStringLiteral("exit 3"))).codigo, 3);
    EXPECT_EQ(Executar(sh(QStringLiteral("exit 0"))).codigo, 0);
    // Death by a signal has no exit code to read.
    EXPECT_EQ(Executar(sh(QStringLiteral("kill -9 $$"))).codigo, TnCodigoIlegivel);

    TnComando ausente;
    ausente.programa = QStringLiteral("tn-programa-que-nao-existe");
    const Execucao e = Executar(ausente);
    EXPECT_EQ(e.codigo, TnCodigoNaoIniciou);
    EXPECT_TRUE(e.linhas.isEmpty());

    TnComando pasta = sh(QStringLiteral("exit 0"));
    pasta.pasta = QStringLiteral("/tn/pasta/que/nao/existe");
    EXPECT_EQ(Executar(pasta).codigo, TnCodigoNaoIniciou);

    // Without a handler the output is drained and dropped.
    EXPECT_EQ(ExecutarComando(sh(QStringLiteral("seq 1 50000; exit 4"))), 4);
}

TEST(ExecutarComando, ArgumentsEnvironmentInputAndFolder) {
    tnt::PastaTemporaria pasta;
    TnComando c = sh(QStringLiteral("printf '%s|' \"$1\" \"$ISC_USER\" \"$ISC_PASSWORD\" "
                                    "\"$(pwd)\"; read x; echo \"lido:$x\""));
    // After sh -c the first extra argument becomes $0, so "tn" fills that place and the path is
    // $1. The shell does not expand the value of $1 again, so $HOME must come back as written.
    c.argumentos << QStringLiteral("tn")
                 << QStringLiteral("um caminho/com blanks e 'aspas' \"$HOME\"");
    c.ambiente = {{QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA")},
                  {QStringLiteral("ISC_PASSWORD"), QStringLiteral("s3nh@ x")}};
    c.entrada = QByteArray("senha do 7z\n");
    c.pasta = pasta.Caminho();
    const Execucao e = Executar(c);
    EXPECT_EQ(e.codigo, 0);
    ASSERT_EQ(e.linhas.size(), 1);
    EXPECT_EQ(e.linhas[0],
              QStringLiteral("um caminho/com blanks e 'aspas' \"$HOME\"|SYSDBA|s3nh@ x|") +
                  QDir(pasta.Caminho()).canonicalPath() + QStringLiteral("|lido:senha do 7z"));
}

TEST(ExecutarComando, InputLargerThanThePipeBuffer) {
    // The input is fed while the output is read: neither side may block.
    TnComando c;
    c.programa = QStringLiteral("cat");
    // cat writes as it reads, so a runner that sent this whole 1 MiB first would wait on cat while
    // cat waited on its full output pipe.
    c.entrada = QByteArray(1 << 20, 'x') + '\n';
    const Execucao e = Executar(c);
    EXPECT_EQ(e.codigo, 0);
    ASSERT_EQ(e.linhas.size(), 1);
    EXPECT_EQ(e.linhas[0].size(), 1 << 20);
}

TEST(ExecutarComando, ToolThatClosesItsInputDoesNotBringDownTheCaller) {
    // Writing to a pipe with no reader raises SIGPIPE, which by default kills the writer, here the
    // test process. The unread input must not turn exit code 0 into a failure either.
    TnComando c = sh(QStringLiteral("exec 0<&-; echo fechado"));
    c.entrada = QByteArray(1 << 20, 'x');
    const Execucao e = Executar(c);
    EXPECT_EQ(e.codigo, 0);
    EXPECT_EQ(e.linhas, QStringList{"fechado"});
}

TEST(ExecutarComando, CharacterCutBetweenWritesArrivesWhole) {
    // Octal 303 247 is ç and 303 243 is ã in UTF-8; the pause puts the two bytes of ç in separate
    // reads.
    const Execucao e =
        Executar(sh(QStringLiteral("printf 'a\\303'; sleep 0.1; printf '\\247\\303\\243o\\n'")));
    EXPECT_EQ(e.linhas, QStringList{QStringLiteral("ação")});
}

TEST(ExecutarComando, AbortInTheHandlerEndsTheWholeGroup) {
    // The script prints its pid and that of a child it started, then
    // chatters forever; the first line asks for the abort.
    const Execucao e =
        Executar(sh(QStringLiteral("sleep 60 & echo $$ $!; while :; do echo x; sleep 0.01; done")),
                 [](const QString&) { return true; });
    EXPECT_EQ(e.codigo, TnCodigoCancelado);
    ASSERT_FALSE(e.linhas.isEmpty());
    // $$ is the shell and $! the background sleep; killing the shell alone would leave the sleep
    // running for a minute.
    const QStringList pids = e.linhas[0].split(QLatin1Char(' '));
    ASSERT_EQ(pids.size(), 2);
    EXPECT_FALSE(processoVivo(pids[0].toInt()));
    EXPECT_FALSE(processoVivo(pids[1].toInt()));
}

// The tool prints one line and then falls silent, so the flag must be noticed without output to
// wake the reader. exec keeps the shell's pid for sleep, which makes the printed pid the one to
// look for.
TEST(ExecutarComando, CancelFromAnotherThreadWithASilentTool) {
    std::atomic<bool> cancelar{false};
    QStringList linhas;
    std::thread cancelador([&cancelar] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancelar = true;
    });
    const int codigo = ExecutarComando(
        sh(QStringLiteral("echo $$; exec sleep 60")),
        [&linhas](const QString& l, bool&) { linhas << l; }, &cancelar);
    cancelador.join();
    EXPECT_EQ(codigo, TnCodigoCancelado);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_FALSE(processoVivo(linhas[0].toInt()));
}

// An ignored signal stays ignored in children, so once the trap is set TERM ends neither the shell
// nor its sleep. The flag is already true when the call begins.
TEST(ExecutarComando, ToolThatIgnoresTermIsForced) {
    std::atomic<bool> cancelar{true};
    const int codigo = ExecutarComando(sh(QStringLiteral("trap '' TERM; sleep 60")), {}, &cancelar);
    EXPECT_EQ(codigo, TnCodigoCancelado);
}

// The sleep inherits the output pipe, so end of file comes only after 5 seconds and a runner
// waiting for it would return late. The code is still the shell's own.
TEST(ExecutarComando, GrandchildHoldingThePipeDoesNotHoldTheWait) {
    // The tool ends while something it left behind keeps the pipe open.
    const Execucao e = Executar(sh(QStringLiteral("sleep 5 & echo pronto; exit 7")));
    EXPECT_EQ(e.codigo, 7);
    EXPECT_EQ(e.linhas, QStringList{"pronto"});
}

// A plain std::thread runs no Qt event loop, so the runner may not depend on one. The result is
// read only after join.
TEST(ExecutarComando, CallableFromAWorkerThread) {
    Execucao e;
    std::thread t([&e] { e = Executar(sh(QStringLiteral("echo de fora"))); });
    t.join();
    EXPECT_EQ(e.linhas, QStringList{"de fora"});
}

// The CR wipes "abc" and "xy" takes its place; "10%" gives way to "fim" in the same manner, though
// that comes from the error output. Both outputs thus share one screen.
TEST(ExecutarCapturando, EmulatesTheConsoleAndReturnsTheCode) {
    TnCaptura r = ExecutarCapturando(sh(
        QStringLiteral("printf 'abc\\rxy\\r\\n'; printf '10%%\\r'; printf 'fim\\n' >&2; exit 2")));
    EXPECT_EQ(r.codigo, 2);
    EXPECT_EQ(r.texto, QStringLiteral("xy\r\nfim\r\n"));

    r = ExecutarCapturando(sh(QStringLiteral("printf 'a\\nb'")));
    EXPECT_EQ(r.texto, QStringLiteral("a\r\nb"));
    r = ExecutarCapturando(sh(QStringLiteral("printf 'abc\\r'")));
    EXPECT_EQ(r.texto, QString());
}

TEST(ExecutarCapturando, MissingProgramGivesMinusOneAndEmptyText) {
    TnComando c;
    c.programa = QStringLiteral("/tn/nao/existe/gfix");
    const TnCaptura r = ExecutarCapturando(c);
    EXPECT_EQ(r.codigo, -1);
    EXPECT_TRUE(r.texto.isEmpty());
}

// The shell removes the unquoted backslash, so echo prints "comeca". The progress callback gets
// the bare LF while the final text has CR LF, and what arrived before the cancel is kept.
TEST(ExecutarCapturando, ProgressAndCancellation) {
    std::atomic<bool> cancelar{false};
    QString visto;
    const TnCaptura r = ExecutarCapturando(sh(QStringLiteral("echo come\\ca; exec sleep 60")),
                                           &cancelar, [&](const QString& pedaco) {
                                               visto += pedaco;
                                               cancelar = true;
                                           });
    EXPECT_EQ(r.codigo, TnCodigoCancelado);
    EXPECT_EQ(visto, QStringLiteral("comeca\n"));
    EXPECT_EQ(r.texto, QStringLiteral("comeca\r\n"));
}

// "Segredo" is the start of "Segredo1", so masking the shorter one first would leave the 1
// visible. The mask has six stars although the secret has eight characters. Quotes go around
// arguments that are empty or hold a blank.
TEST(Comando, DisplayedTextMasksSecrets) {
    TnComando c;
    c.programa = QStringLiteral("7zz");
    c.argumentos = {QStringLiteral("a"), QStringLiteral("-pSegredo1"),
                    QStringLiteral("/bk/com blank.7z"), QString()};
    c.segredos = {QStringLiteral("Segredo"), QStringLiteral("Segredo1")};
    EXPECT_EQ(c.TextoExibicao(), QStringLiteral("7zz a -p****** \"/bk/com blank.7z\" \"\""));
    // A display text set by hand replaces the built one but is still masked.
    c.exibicao = QStringLiteral("gbak -USER SYSDBA -PAS Segredo1");
    EXPECT_EQ(c.TextoExibicao(), QStringLiteral("gbak -USER SYSDBA -PAS ******"));
}

} // namespace
