/*
 * Plays the user for the window tests: each dialog call is written to Vistos under a prefix for
 * its kind and answered at once from values the test set beforehand, so no modal dialog waits for
 * a person. AbrirJanela gives such a script and harmless run steps to a new main window, shows it
 * and runs its start-up. Aguardar then keeps events moving while a test waits for work that ends
 * later.
 */
#include "tornivo/gui/JanelaTeste.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace tnt {

bool DialogosRoteiro::Confirmar(QWidget*, const QString& titulo, const QString& texto) {
    Vistos << QStringLiteral("pergunta: ") + texto;
    Q_UNUSED(titulo);
    // The question is recorded before this test, so one that nobody expected still shows in
    // Vistos; front() on an empty deque would be undefined.
    if (Respostas.empty()) {
        return false;
    }
    const bool r = Respostas.front();
    Respostas.pop_front();
    return r;
}

void DialogosRoteiro::Mensagem(QWidget*, const QString&, const QString& texto) {
    Vistos << QStringLiteral("mensagem: ") + texto;
}

void DialogosRoteiro::Avisar(QWidget*, const QString& texto) {
    Vistos << QStringLiteral("aviso: ") + texto;
}

void DialogosRoteiro::MostrarErro(QWidget*, const QString& texto) {
    Vistos << QStringLiteral("erro: ") + texto;
}

QString DialogosRoteiro::EscolherPasta(QWidget*, const QString& titulo) {
    Vistos << QStringLiteral("pasta: ") + titulo;
    return Pasta;
}

QString DialogosRoteiro::EscolherArquivoGravar(QWidget*, const QString& arquivo) {
    Vistos << QStringLiteral("gravar como: ") + arquivo;
    return Arquivo;
}

QString DialogosRoteiro::EscolherArquivoAbrir(QWidget*, const QString& pasta) {
    Vistos << QStringLiteral("abrir em: ") + pasta;
    return Abrir;
}

tn::tornivo::TnResposta DialogosRoteiro::PerguntarSimNaoCancelar(QWidget*, const QString&,
                                                                 const QString& texto) {
    Vistos << QStringLiteral("pergunta3: ") + texto;
    if (Respostas3.empty()) {
        return tn::tornivo::TnResposta::Cancelar;
    }
    const tn::tornivo::TnResposta r = Respostas3.front();
    Respostas3.pop_front();
    return r;
}

// The name is recorded before Agendamento runs, so a change it makes to tarefa does not show in
// Vistos. The changes reach the caller through the reference, even when the answer is false.
bool DialogosRoteiro::EditarAgendamento(QWidget*, tn::TnTarefaAgendada& tarefa) {
    Vistos << QStringLiteral("agendamento: ") + tarefa.Nome;
    return Agendamento ? Agendamento(tarefa) : false;
}

bool DialogosRoteiro::ConfirmarHibernacao(QWidget*, int segundos) {
    Vistos << QStringLiteral("hibernar: %1").arg(segundos);
    return Hibernar;
}

QStringList DialogosRoteiro::Erros() const {
    QStringList e;
    for (const QString& v : Vistos) {
        if (v.startsWith(QLatin1String("erro: "))) {
            // The prefix has six characters: "erro: disco cheio" gives "disco cheio".
            e << v.mid(6);
        }
    }
    return e;
}

std::unique_ptr<tn::tornivo::TnfrmBackup>
AbrirJanela(const QStringList& argumentos, std::shared_ptr<DialogosRoteiro> dialogos,
            const std::function<void(tn::tornivo::TnfrmBackup&)>& preparar) {
    tn::tornivo::TnDependencias dependencias;
    dependencias.dialogos = std::move(dialogos);
    // Runs of the built-in job would write into its folders at the root of
    // the machine; a test's window never reaches them.
    dependencias.etapas = EtapasInofensivas();
    auto janela = std::make_unique<tn::tornivo::TnfrmBackup>(
        QStringList{QCoreApplication::applicationFilePath()} + argumentos, std::move(dependencias));
    // Last moment to change the window before its start-up; FormActivate may already begin an
    // unattended run.
    if (preparar) {
        preparar(*janela);
    }
    janela->show();
    janela->FormActivate();
    return janela;
}

tn::tornivo::TnEtapasExecucao EtapasInofensivas() {
    tn::tornivo::TnEtapasExecucao e = tn::tornivo::TnEtapasExecucao::Padrao();
    e.BackupFirebird = [](tn::tornivo::TnContextoEtapa& contexto, const tn::tornivo::TnTrabalho&) {
        // The dump step makes the destination's folders; here only below
        // the temporary folder, where a test's jobs write.
        if (contexto.FDirDestino.startsWith(QDir::tempPath() + QLatin1Char('/'))) {
            // FDirDestino has to end in a slash, as the name is simply appended: "/tmp/x/bk/"
            // gives "/tmp/x/bk/Firebird/".
            QDir().mkpath(contexto.FDirDestino + QStringLiteral("Firebird/"));
        }
        return QStringList();
    };
    e.HibernarAoFinalizar = [](const tn::tornivo::TnTrabalho& t,
                               tn::tornivo::TnHostExecucao& host) {
        // Asks for the countdown but drops its answer, so even a Yes puts nothing to sleep.
        if (t.CheckBoxHibernar) {
            host.ContagemRegressiva(30);
        }
    };
    return e;
}

bool Aguardar(const std::function<bool()>& cond) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // processing an event.
    while (!cond()) {
        if (t.elapsed() > 10000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; the short sleep keeps the loop
        // from using a whole processor.
        QThread::msleep(2);
    }
    return true;
}

} // namespace tnt
