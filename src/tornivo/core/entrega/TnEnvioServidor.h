#pragma once
// What the uploads of a run's archives to a server share: the report lines
// with the step's prefix ("FTP: ", "SFTP: "), the progress bar of the
// archive going up, the user's cancel during a transfer and between
// archives, and the rule that an error of the step is a line, never the end
// of the run.

#include "tornivo/core/entrega/TnArquivoEnvio.h"
#include "tornivo/core/entrega/TnCurl.h"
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
    // The steps of one archive on one server.
    struct TnPassosEnvio {
        // Up under the temporary name, its size on the server confirmed.
        std::function<void()> Enviar;
        // The temporary takes the archive's name.
        std::function<void()> Colocar;
        // A new session, in the folder.
        std::function<void()> Reconectar;
        // The temporary goes, when it is there.
        std::function<void()> ApagarTemporario;
        // After a cancel: a short session of its own removes the temporary.
        std::function<void()> RemoverParcial;
    };

    // Sends one archive so that a file under its name on the server is
    // always whole. A failure is a line (name and message); then a new
    // session, the temporary removed, and one more try, except after a
    // refused rename (the same refusal would come again), a local read
    // failure, or a server that stopped answering (another whole wait). A
    // local file that cannot be opened is a line and nothing more. Once
    // cancelled, the temporary is removed and TnEnvioCancelado ends the list.
    // A failure of the new session leaves as TnErroCurl.
    void EnviarComRepeticao(const QString& nome, const TnPassosEnvio& passos);

    // After a cancel: the partial upload nome goes in a new session whose
    // connection may take only a short while, since the user is waiting for
    // the run to stop; apagar removes it once the client is connected again.
    // When anything fails the file stays on the server and the log says so.
    template <class TCliente>
    void RemoverParcialNovaSessao(TCliente& cliente, const QString& nome,
                                  const std::function<void()>& apagar) const {
        try {
            cliente.Desconectar();
            cliente.DefinirTempoConexao(TempoConexaoLimpeza);
            cliente.Conectar();
            apagar();
        } catch (const TnErroCurl& e) {
            AvisarParcial(nome, e);
        }
    }
    // The log's warning that the partial upload nome stayed on the server.
    void AvisarParcial(const QString& nome, const TnErroCurl& e) const;

    // An archive of tamanho bytes starts going up.
    void Comecar(qint64 tamanho);
    // The transfer's progress; false once the user cancelled.
    bool Progredir(qint64 enviados);

    TnContextoEtapa& FContexto;

private:
    // Seconds allowed for the connection that only removes a partial upload.
    static constexpr long TempoConexaoLimpeza = 10;

    QString FPrefixo;
    qint64 FTamanho = 0;
    qint64 FUltimoProgresso = -1;
};

} // namespace tn::tornivo
