#pragma once
// A host that records what a run or a step shows and answers its questions
// from a script, and a step context of a test's own over it.

#include "tornivo/core/etapa/TnCancelamento.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/etapa/TnHostExecucao.h"
#include "tornivo/core/etapa/TnRelatorioErros.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace tnt {

class HostTeste : public tn::tornivo::TnHostExecucao {
public:
    QStringList Estados;
    QStringList Mensagens;
    QStringList Perguntas;
    QStringList Titulos;
    // Answers in order; No once it runs dry. AntesDeResponder runs first.
    std::deque<bool> Respostas;
    std::function<void(const QString&)> AntesDeResponder;
    std::function<void(qint64, qint64)> AoProgresso;
    std::function<void(const QString&)> AoStatus;
    QMap<QString, QString> Campos;
    QStringList Etapas; // "3/6 Compactando"; "fim" when the run ended
    int Contagens = 0;
    bool RespostaContagem = false;
    bool BarraVisivel = true;

    void Status(const QString& texto) override {
        Estados << texto;
        if (AoStatus) {
            AoStatus(texto);
        }
    }
    void Progresso(qint64 posicao, qint64 maximo) override {
        BarraVisivel = maximo > 0;
        if (AoProgresso) {
            AoProgresso(posicao, maximo);
        }
    }
    void Etapa(int numero, int total, const QString& nome) override {
        Etapas << (numero <= 0 ? QStringLiteral("fim")
                               : QStringLiteral("%1/%2 %3").arg(numero).arg(total).arg(nome));
    }
    void Mensagem(const QString& texto) override { Mensagens << texto; }
    bool Pergunta(const QString& texto, const QString& titulo) override {
        Perguntas << texto;
        Titulos << titulo;
        if (AntesDeResponder) {
            AntesDeResponder(texto);
        }
        if (Respostas.empty()) {
            return false;
        }
        const bool r = Respostas.front();
        Respostas.pop_front();
        return r;
    }
    bool ContagemRegressiva(int) override {
        ++Contagens;
        return RespostaContagem;
    }
    void CampoAlterado(const QString& campo, const QString& valor) override {
        Campos[campo] = valor;
    }
};

// What a step is handed in a test: the host above, a cancel token and an
// error report of the test's own. FDirDestino and the other values of the
// context are the test's to set.
struct ContextoTeste {
    HostTeste host;
    tn::tornivo::TnCancelamento cancelamento;
    tn::tornivo::TnRelatorioErros erros;
    tn::tornivo::TnContextoEtapa contexto{host, cancelamento, erros};
};

} // namespace tnt
