#pragma once
// A host nobody watches: a benchmark measures, it shows nothing and answers
// every question with No.

#include "tornivo/core/etapa/TnHostExecucao.h"

namespace tnb {

class TnHostMudo : public tn::tornivo::TnHostExecucao {
public:
    void Status(const QString&) override {}
    void Progresso(qint64, qint64) override {}
    void Mensagem(const QString&) override {}
    bool Pergunta(const QString&, const QString&) override { return false; }
    bool ContagemRegressiva(int) override { return false; }
    void CampoAlterado(const QString&, const QString&) override {}
};

} // namespace tnb
