#pragma once
// The ways a run's archives leave the machine, each the job asks for, in
// this order: FTP, S3, SFTP, e-mail. Once the run is cancelled the ways
// not yet started are skipped. A way failed when it added any line to the
// run's error report; what went through decides whether the local archives
// may go and what the history says of each archive.

#include "tornivo/core/etapa/TBackupFile.h"
#include "tornivo/core/etapa/TnContextoEtapa.h"
#include "tornivo/core/execucao/TnEtapasExecucao.h"
#include "tornivo/core/execucao/TnPlanoEtapas.h"
#include "tornivo/core/trabalho/TnTrabalho.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace tn::tornivo {

enum class TnVia { Ftp, S3, Sftp, Email };

class TnEnviosExecucao {
public:
    // A new run of the job: the ways it asks for, none failed.
    void Iniciar(const TnTrabalho& trabalho);
    // linhasDestino: the run's destination lines (the e-mail lists them).
    // aoUsarDiretorioFtp: told the FTP folder as the upload used it.
    void Enviar(const TnEtapasExecucao& etapas, TnContextoEtapa& contexto,
                const TnTrabalho& trabalho, const QString& arquivoTrabalho,
                const QStringList& linhasDestino, const TnPlanoEtapas& etapasDoPlano,
                const TnPlanoBackup& plano,
                const std::function<void(const QString&)>& aoUsarDiretorioFtp);

    // The job asks for the way and it added no error line.
    bool Feito(TnVia via) const;
    // The job asks for at least one way.
    bool AlgumPedido() const;
    // No way the job asks for failed.
    bool NenhumFalhou() const;

private:
    struct TVia {
        bool Pedido = false;
        bool Falhou = false;
    };
    TVia& Via(TnVia via) { return FVias[static_cast<std::size_t>(via)]; }
    const TVia& Via(TnVia via) const { return FVias[static_cast<std::size_t>(via)]; }

    std::array<TVia, 4> FVias{};
};

} // namespace tn::tornivo
