#pragma once
// The dump step's events over the run's host: status, progress and the
// pause messages go to the host; each gbak line and each notice go to the
// run, which keeps FLogGBak and knows the first row's database.

#include "tornivo/core/dump/TnEventosBackupFirebird.h"
#include "tornivo/core/etapa/TnHostExecucao.h"

#include <functional>

namespace tn::tornivo {

class TnEventosBackupHost : public TnEventosBackupFirebird {
public:
    using TnGravarAviso = std::function<void(const QString& titulo, const QString& mensagem)>;
    using TnLinhaGbak = std::function<void(const QString& linha)>;

    TnEventosBackupHost(TnHostExecucao& host, TnGravarAviso gravarAviso, TnLinhaGbak linha = {})
        : FHost(host), FGravarAviso(std::move(gravarAviso)), FLinha(std::move(linha)) {}

    void Status(const QString& texto) override { FHost.Status(texto); }
    void Progresso(qint64 posicao, qint64 maximo) override { FHost.Progresso(posicao, maximo); }
    void Mensagem(const QString& texto) override { FHost.Mensagem(texto); }
    void LinhaSaidaGbak(const QString& linha) override {
        if (FLinha) {
            FLinha(linha);
        }
    }
    void GravarAviso(const QString& titulo, const QString& mensagem) override {
        FGravarAviso(titulo, mensagem);
    }

private:
    TnHostExecucao& FHost;
    TnGravarAviso FGravarAviso;
    TnLinhaGbak FLinha;
};

} // namespace tn::tornivo
