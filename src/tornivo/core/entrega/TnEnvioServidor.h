#pragma once
// What the uploads of a run's archives to a server share: the report lines
// with the step's prefix ("FTP: ", "SFTP: "), the progress bar of the
// archive going up, the user's cancel during a transfer and between
// archives, and the rule that an error of the step is a line, never the end
// of the run.

#include "tornivo/core/etapa/TnContextoEtapa.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tn::tornivo {

// Thrown by an upload once the user cancelled and its line is written: no
// other archive is sent.
struct TnEnvioCancelado {};

class TnEnvioServidor {
public:
    TnEnvioServidor(QString prefixo, TnContextoEtapa& contexto)
        : FContexto(contexto), FPrefixo(std::move(prefixo)) {}

    static const QString& TextoCancelado();

    // A line of the report: the prefix and the text.
    void Linha(const QString& texto) const;

    // Sends every name in order (enviar gets FDirDestino + name, and the
    // name): the status line says which, a cancel between archives is a
    // line and ends the list, TnEnvioCancelado ends it too.
    void EnviarCada(const QStringList& nomes,
                    const std::function<void(const QString& local, const QString& nome)>& enviar);

    // Runs the step; any failure it raises becomes one line, prefix and
    // message.
    static void EmLinhas(const QString& prefixo, TnContextoEtapa& contexto,
                         const std::function<void()>& etapa);

protected:
    // An archive of tamanho bytes starts going up.
    void Comecar(qint64 tamanho);
    // The transfer's progress; false once the user cancelled.
    bool Progredir(qint64 enviados);

    TnContextoEtapa& FContexto;

private:
    QString FPrefixo;
    qint64 FTamanho = 0;
    qint64 FUltimoProgresso = -1;
};

} // namespace tn::tornivo
