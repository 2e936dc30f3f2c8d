#pragma once
// Message boxes recorded instead of shown: what the user would have read, by
// kind, and questions answered from a queue (Não when it runs dry).

#include "shared/gui/TnCaixas.h"

#include <QStringList>

#include <deque>

namespace tnt {

struct CaixasGravador : tn::TnCaixas {
    QStringList informacoes;
    QStringList avisos;
    QStringList erros;
    QStringList perguntas;
    std::deque<bool> respostas;

    void Mensagem(QWidget*, const QString&, const QString& t) override { informacoes << t; }
    void Avisar(QWidget*, const QString& t) override { avisos << t; }
    void MostrarErro(QWidget*, const QString& t) override { erros << t; }
    bool Confirmar(QWidget*, const QString&, const QString& t) override {
        perguntas << t;
        if (respostas.empty()) {
            return false;
        }
        const bool r = respostas.front();
        respostas.pop_front();
        return r;
    }
    void Limpar() {
        informacoes.clear();
        avisos.clear();
        erros.clear();
        perguntas.clear();
    }
};

} // namespace tnt
