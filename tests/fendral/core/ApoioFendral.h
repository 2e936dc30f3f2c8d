#pragma once
// What the engine's tests share: a host that records what the user would
// have seen, a scripted tool runner for the failures Firebird cannot be made
// to produce on purpose, and the real tools' locations.

#include "fendral/core/ferramenta/TnExecutorFerramentas.h"
#include "fendral/core/operacao/TnEntradas.h"
#include "fendral/core/operacao/TnHost.h"

#include <QStringList>

#include <functional>

namespace tnt {

struct HostGravador : tn::fendral::TnHost {
    QStringList memo;
    QStringList informacoes;
    QStringList avisos;
    QStringList erros;
    QStringList perguntas;
    bool respostaPergunta = true; // what the user answers every question
    tn::fendral::TnResposta resposta = tn::fendral::TnResposta::Nenhuma;

    void AdicionarLinha(const QString& linha) override { memo << linha; }
    void DefinirTexto(const QString& texto) override { memo = QStringList{texto}; }
    void Informar(const QString& texto) override { informacoes << texto; }
    void Avisar(const QString& texto) override { avisos << texto; }
    void MostrarErro(const QString& texto) override { erros << texto; }
    bool Perguntar(const QString& texto) override {
        perguntas << texto;
        return respostaPergunta;
    }
    void DefinirResposta(tn::fendral::TnResposta r) override { resposta = r; }

    QString Tudo() const { return (memo + informacoes + avisos + erros).join(QLatin1Char('\n')); }
};

// One scripted tool run: what it prints and the "ERROR:" lines its report gets.
struct PassoRoteiro {
    QString impresso;
    QString errosLog;
    bool naoIniciou = false;   // the tool could not start: no report, no output
    int codigo = 0;            // the exit code it ends with
    bool semRelatorio = false; // it ran but could not create its report
};

// Answers each run with the next step of its script, writes the report file
// named after "-y" and, for a gbak run that succeeds, the output file, as the
// real tools do. Runs past the script succeed silently.
class ExecutorRoteiro : public tn::fendral::TnExecutorFerramentas {
public:
    explicit ExecutorRoteiro(QList<PassoRoteiro> roteiro = {}) : FRoteiro(std::move(roteiro)) {}
    tn::fendral::TnSaidaFerramenta Executar(const tn::TnComando& c) override;

    QList<tn::TnComando> comandos;
    // Called before each run, to look at the files at that moment.
    std::function<void(const tn::TnComando&)> antes;

private:
    QList<PassoRoteiro> FRoteiro;
};

// The installed tools, and whether the embedded engine can run them.
QString Gbak();
QString Gfix();
bool FirebirdDisponivel();

tn::fendral::TnEntradas Entradas(const QString& banco,
                                 const QString& pageSize = QStringLiteral("8192"));

// A gbak that runs the real one under a file-size limit of kib KiB, as a
// full disk or a quota meets it: the kernel kills it with SIGXFSZ halfway
// through a file. It carries the real gbak's version, so the version check
// accepts it. Written into pasta; gives its path.
QString GbakLimitado(const QString& pasta, int kib);

// Whether gfix -v -full finds the database sound.
bool BancoSadio(const QString& banco);
// A plain gbak backup of the database, as a careless tool would take it.
bool BackupSimplesFunciona(const QString& banco, const QString& pasta);
// How many rows CLIENTES holds (-1 when it cannot be read).
int ContarClientes(const QString& banco);
int ContarLinhasTabela(const QString& banco, const QString& tabela);

} // namespace tnt
