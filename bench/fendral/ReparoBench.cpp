// Runs the wizard's two pages through the engine on one database, as the
// user would with the answers Sim: the validation, then the repair. Prints
// every memo line, the verdict, the outcome, the times and whether the
// original kept every byte.
//
//     reparo_bench [--reparar-sempre] DATABASE [GFIX GBAK]
#include "fendral/core/banco/TnConexoesBanco.h"
#include "fendral/core/ferramenta/TnExecutorCapturando.h"
#include "fendral/core/operacao/TnReparo.h"
#include "shared/arquivo/SomaArquivo.h"
#include "shared/programa/TnErro.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

using namespace tn;
using namespace tn::fendral;

namespace {

// Flushes after each line, so that the text comes out at once even when stdout is a pipe or a
// file, and what was printed is still there if the engine then crashes.
void Escrever(const QString& texto) {
    std::printf("%s\n", texto.toUtf8().constData());
    std::fflush(stdout);
}

// Stands in for the user in both stages. It prints all that the engine says and keeps what main
// reads afterwards: the information boxes, the errors and the proposed answer.
struct TnHostImpresso : TnHost {
    QStringList informacoes;
    QStringList erros;
    // Stays Nenhuma unless the engine calls DefinirResposta; main then prints "nenhuma" as the
    // proposal.
    TnResposta resposta = TnResposta::Nenhuma;
    void AdicionarLinha(const QString& linha) override { Escrever(QStringLiteral("| ") + linha); }
    void DefinirTexto(const QString& texto) override { Escrever(QStringLiteral("| ") + texto); }
    void Informar(const QString& texto) override {
        informacoes << texto;
        Escrever(QStringLiteral("[caixa] ") + texto);
    }
    void Avisar(const QString& texto) override { Escrever(QStringLiteral("[aviso] ") + texto); }
    void MostrarErro(const QString& texto) override {
        erros << texto;
        Escrever(QStringLiteral("[erro] ") + texto);
    }
    // Returning true lets the engine go on with nobody there; the question is printed so that the
    // output shows what was agreed to.
    bool Perguntar(const QString& texto) override {
        Escrever(QStringLiteral("[pergunta, respondida Sim] ") + texto);
        return true;
    }
    void DefinirResposta(TnResposta r) override { resposta = r; }
};

// Cuts the first text at its first '\n'; trimmed() also drops the '\r' of a "\r\n" ending. An
// empty list gives an empty string.
QString Primeira(const QStringList& textos) {
    return textos.isEmpty() ? QString() : textos.first().section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    // Takes the flag out wherever it stands, so that the indexes below count positional arguments
    // alone.
    const bool sempre = args.removeAll(QStringLiteral("--reparar-sempre")) > 0;
    if (args.isEmpty()) {
        std::fprintf(stderr, "uso: reparo_bench [--reparar-sempre] BANCO [GFIX GBAK]\n");
        return 2;
    }
    TnEntradas e;
    e.banco = args.at(0);
    // value() falls back to the default when the argument is absent. The order is fixed: to give
    // GBAK, GFIX must be given too.
    e.gfix = args.value(1, QStringLiteral("/usr/bin/gfix"));
    e.gbak = args.value(2, QStringLiteral("/usr/bin/gbak"));
    e.usuario = QStringLiteral("SYSDBA");
    e.senha = qEnvironmentVariable("ISC_PASSWORD");
    e.pageSize = QStringLiteral("8192");

    // The sum must be taken before the engine first runs, as it is the reference for the
    // comparison at the end.
    const QByteArray antes = SomaArquivo(e.banco);
    TnHostImpresso host;
    TnExecutorCapturando executor;
    TnConexoesFirebird conexoes;
    TnEstado estado;
    QElapsedTimer relogio;
    relogio.start();
    // A failed validation does not end the program: the message goes through the host into erros,
    // where it can become the verdict, and the report is still printed.
    try {
        TnReparo(host, executor, e, estado, &conexoes).Validar();
    } catch (const TnErro& erro) {
        host.MostrarErro(erro.Mensagem());
    }
    // restart() returns the validation time and starts the repair's clock in one step.
    const qint64 validacao = relogio.restart();
    // Information boxes come before errors in the joined list, so an error is the verdict only
    // when the validation showed no box.
    const QString veredito = Primeira(host.informacoes + host.erros);
    const bool reparar = sempre || host.resposta == TnResposta::Sim;
    // Remains -1 when the repair is not run, which tells it apart from a repair that took 0 ms.
    qint64 reparo = -1;
    // Drops the validation's boxes, so that the search for the restored path below sees those of
    // the repair alone.
    host.informacoes.clear();
    if (reparar) {
        try {
            // A new TnReparo, but with the same host, executor, estado and connections that the
            // validation used.
            TnReparo(host, executor, e, estado, &conexoes).Reparar();
        } catch (const TnErro& erro) {
            host.MostrarErro(erro.Mensagem());
        }
        reparo = relogio.elapsed();
    }
    const QString prefixo = QStringLiteral("Banco de dados restaurado em: ");
    QString resultado;
    // The path is what follows the prefix up to the first "\r\n": "Banco de dados restaurado em:
    // /d/b.fdb\r\nmore" gives "/d/b.fdb". With several matching boxes the last one wins; with none
    // the result stays empty.
    for (const QString& i : host.informacoes) {
        if (i.startsWith(prefixo)) {
            resultado = i.mid(prefixo.size()).section(QStringLiteral("\r\n"), 0, 0);
        }
    }
    // An empty first sum counts as not intact, since otherwise two empty sums would compare equal
    // and report a success.
    const bool intacto = !antes.isEmpty() && SomaArquivo(e.banco) == antes;
    Escrever(QStringLiteral("VEREDITO\t") + veredito);
    Escrever(QStringLiteral("PROPOSTA\t") +
             (host.resposta == TnResposta::Sim   ? QStringLiteral("Sim")
              : host.resposta == TnResposta::Nao ? QStringLiteral("Não")
                                                 : QStringLiteral("nenhuma")));
    Escrever(QStringLiteral("RESULTADO\t") + resultado);
    Escrever(QStringLiteral("ORIGINAL_INTACTO\t") +
             (intacto ? QStringLiteral("sim") : QStringLiteral("NÃO")));
    Escrever(QStringLiteral("TEMPO_VALIDACAO_MS\t%1").arg(validacao));
    Escrever(QStringLiteral("TEMPO_REPARO_MS\t%1").arg(reparo));
    return 0;
}
