#include "tornivo/core/inicio/TnHostConsole.h"

#include "shared/tempo/TnRelogio.h"

#include <QThread>

#include <cstdio>

namespace tn::tornivo {

TnHostConsole::TnHostConsole(Escritor escrever, Espera esperar)
    : FEscrever(std::move(escrever)), FEsperar(std::move(esperar)) {
    if (!FEscrever) {
        FEscrever = [](const QString& linha) {
            std::fprintf(stderr, "%s\n", linha.toLocal8Bit().constData());
            std::fflush(stderr);
        };
    }
    if (!FEsperar) {
        FEsperar = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    }
}

void TnHostConsole::Status(const QString& texto) {
    // Steps repeat their status while they work; a log of a night's run
    // needs each one once.
    if (texto != FUltimoStatus) {
        FUltimoStatus = texto;
        FEscrever(texto);
    }
}

void TnHostConsole::StatusItem(const QString& texto) {
    // One file every half minute shows a night's log that the packing moved
    // on, without a line for each of its thousands of files.
    const std::int64_t agora = TnRelogio::Ms();
    if (!FUltimoItemMs || agora - *FUltimoItemMs >= 30000) {
        FUltimoItemMs = agora;
        Status(texto);
    }
}

void TnHostConsole::Nota(const QString& texto) {
    FEscrever(texto);
}

void TnHostConsole::Progresso(qint64, qint64) {}

void TnHostConsole::Mensagem(const QString& texto) {
    FEscrever(texto);
    FUltimaMensagem = texto;
}

bool TnHostConsole::Pergunta(const QString& texto, const QString& titulo) {
    // The run asks about the error list it has just shown; a night's log
    // needs that list once.
    if (texto != FUltimaMensagem || !titulo.isEmpty()) {
        FEscrever(titulo.isEmpty() ? texto : titulo + QStringLiteral(": ") + texto);
    }
    FEscrever(QStringLiteral("Resposta automática: Não"));
    return false;
}

bool TnHostConsole::ContagemRegressiva(int segundos) {
    FEscrever(QStringLiteral("Hibernar em?"));
    for (int s = segundos; s > 0; --s) {
        FEscrever(QString::number(s));
        FEsperar(1000);
    }
    return true;
}

void TnHostConsole::CampoAlterado(const QString&, const QString&) {
    // Nothing is saved in an unattended run, so there is no field to update.
}

} // namespace tn::tornivo
