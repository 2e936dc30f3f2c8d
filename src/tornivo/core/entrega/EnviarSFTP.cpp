/*
 * Uploads files to an SFTP folder under temporary names and gives them their real names by
 * renaming, once the size on the server matches. EnviarSFTP connects, prepares the folder, clears
 * what dead runs left according to the listing CriarPasta returns, and then passes each file to
 * TnEnvioSFTP, which hands its steps as callables to the base class's retry routine. All steps
 * share one client, which the reconnect step closes and opens again in place. Temporary and
 * set-aside names carry the job's mark and the process id, by which a later run recognises what it
 * may touch.
 */
#include "tornivo/core/entrega/EnviarSFTP.h"

#include "shared/platform/ProcessoVivo.h"
#include "tornivo/core/entrega/EnviarFTP.h"
#include "tornivo/core/entrega/TnEnvioServidor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

namespace tn::tornivo {

namespace {

class TnEnvioSFTP : public TnEnvioServidor {
public:
    TnEnvioSFTP(TnClienteSFTP& cliente, QString marca, TnContextoEtapa& contexto)
        : TnEnvioServidor(QStringLiteral("SFTP: "), contexto), FCliente(cliente),
          FMarca(std::move(marca)) {}

    void EnviarArquivo(const QString& local, const QString& nome) {
        const qint64 tamanhoLocal = QFileInfo(local).size();
        // Made once and shared by all the steps below: the name has a random part, so calling
        // Temporario again would give another name and the removal steps would miss the file.
        const QString temporario = Temporario(nome);
        EnviarComRepeticao(nome, {[&] {
                                      Comecar(tamanhoLocal);
                                      FCliente.Enviar(local, temporario,
                                                      [this](qint64 n) { return Progredir(n); });
                                      Confirmar(temporario, tamanhoLocal);
                                  },
                                  [&] { Colocar(temporario, nome); },
                                  [this] {
                                      FCliente.Desconectar();
                                      FCliente.Conectar();
                                  },
                                  [&] { ApagarTemporario(temporario); },
                                  [&] { RemoverParcial(temporario); }});
    }

    // Temporaries of this job that a run which no longer exists left in the
    // folder; a live run's are left alone. What such a run set aside goes
    // back to its name when the new file never took it.
    void RemoverTemporariosAntigos(const QList<TnItemListagem>& itens) {
        // Names are gathered first because the decision on a set-aside file depends on whether its
        // original name occurs anywhere in the listing, perhaps further down.
        QSet<QString> arquivos;
        for (const TnItemListagem& item : itens) {
            if (item.Arquivo) {
                arquivos.insert(item.Nome);
            }
        }
        for (const TnItemListagem& item : itens) {
            qint64 pid = 0;
            QString original;
            if (item.Arquivo && AnteriorFTPDaMarca(item.Nome, FMarca, &pid, &original) &&
                !ProcessoVivo(pid)) {
                Devolver(item.Nome, original, arquivos.contains(original));
                continue;
            }
            if (!item.Arquivo || !TemporarioFTPDaMarca(item.Nome, FMarca, &pid) ||
                ProcessoVivo(pid)) {
                continue;
            }
            try {
                FCliente.Apagar(item.Nome);
                FContexto.Host().Status(
                    QStringLiteral("SFTP: removido o envio incompleto de uma execução anterior: ") +
                    item.Nome);
            } catch (const TnErroCurl& e) {
                AvisarParcial(item.Nome, e);
            }
        }
    }

private:
    // Settles a file that Colocar set aside before its run was killed. Killed between the two
    // renames, "a.zip" is missing and posto is the only copy, so it gets its name back; killed
    // after the second, "a.zip" is the new archive and posto is the outdated one, so it is
    // deleted.
    void Devolver(const QString& posto, const QString& original, bool substituido) {
        try {
            if (substituido) {
                FCliente.Apagar(posto);
                return;
            }
            FCliente.Renomear(posto, original);
            FContexto.Host().Status(QStringLiteral("SFTP: ") + original +
                                    QStringLiteral(" voltou ao seu nome: uma execução "
                                                   "interrompida o tinha posto de lado"));
        } catch (const TnErroCurl& e) {
            AvisarParcial(posto, e);
        }
    }

    // The size on the server must be the local size.
    void Confirmar(const QString& temporario, qint64 tamanhoLocal) {
        // A missing file gives a negative size and so fails too. With 900 bytes on the server
        // against 1000 here, the throw leaves the upload step while the archive still has its
        // temporary name.
        const qint64 remoto = FCliente.Tamanho(temporario);
        if (remoto != tamanhoLocal) {
            throw TnErroCurl(QStringLiteral("Tamanho no servidor (%1 b) difere do arquivo local "
                                            "(%2 b)")
                                 .arg(remoto)
                                 .arg(tamanhoLocal),
                             CURLE_PARTIAL_FILE);
        }
    }

    QString Temporario(const QString& nome) const {
        return NomeTemporarioFTP(nome, FMarca, QCoreApplication::applicationPid());
    }

    // SFTP's rename refuses an existing target on most servers: an older
    // file of the name is renamed aside first and removed only once the new
    // one holds the name, so the name never stands for a partial file and
    // the old archive is not lost if the second rename fails.
    void Colocar(const QString& temporario, const QString& nome) {
        try {
            FCliente.Renomear(temporario, nome);
            return;
        } catch (const TnErroCurl&) {
            // No file holds the name, so the refusal had another cause and setting aside would not
            // help; the first error goes up.
            if (FCliente.Tamanho(nome) < 0) {
                throw;
            }
        }
        const QString antigo = NomeAnteriorFTP(nome, FMarca, QCoreApplication::applicationPid());
        // If this rename fails nothing has changed yet: the old archive keeps its name.
        FCliente.Renomear(nome, antigo);
        try {
            FCliente.Renomear(temporario, nome);
        } catch (const TnErroCurl&) {
            // Puts the old archive back before the error goes up. Should this rename fail as well,
            // its own error goes up and the old archive stays set aside until a later run's
            // clean-up finds the name free and returns it.
            FCliente.Renomear(antigo, nome);
            throw;
        }
        try {
            // The new archive already holds its name, so a failure here only leaves an extra file
            // and must not count as a failed upload.
            FCliente.Apagar(antigo);
        } catch (const TnErroCurl& e) {
            AvisarParcial(antigo, e);
        }
    }

    void ApagarTemporario(const QString& temporario) {
        try {
            // Most often the upload never began and there is nothing to remove.
            if (FCliente.Tamanho(temporario) >= 0) {
                FCliente.Apagar(temporario);
            }
        } catch (const TnErroCurl& e) {
            AvisarParcial(temporario, e);
        }
    }

    void RemoverParcial(const QString& nome) {
        RemoverParcialNovaSessao(FCliente, nome, [&] { ApagarTemporario(nome); });
    }

    TnClienteSFTP& FCliente;
    // Has to come out the same in each run of the job, or leftovers are not recognised; after a
    // change of mask, older ones stay where they are.
    QString FMarca;
};

// Blanks around the number are ignored: " 2222 " gives 2222, while "0", "70000" and "22a" throw.
int PortaSFTP(const QString& texto) {
    const QString porta = texto.trimmed();
    if (porta.isEmpty()) {
        return 22;
    }
    bool ok = false;
    const int n = porta.toInt(&ok);
    if (!ok || n < 1 || n > 65535) {
        throw TnErroCurl(QStringLiteral("Porta inválida: ") + porta, CURLE_URL_MALFORMAT);
    }
    return n;
}

} // namespace

TnConfigSFTP TnConfigSFTP::DoTrabalho(const TnTrabalho& trabalho) {
    TnConfigSFTP config;
    config.Host = trabalho.EditSftpHost;
    config.Porta = trabalho.EditSftpPorta;
    config.Diretorio = trabalho.EditSftpDiretorio;
    config.Usuario = trabalho.EditSftpUsuario;
    config.Senha = trabalho.EditSftpSenha;
    config.Chave = trabalho.EditSftpChave;
    config.SenhaChave = trabalho.EditSftpSenhaChave;
    config.Mascara = trabalho.EditMascara;
    return config;
}

// Does not connect yet. User and key path are trimmed, but both passwords are kept as typed, since
// blanks may belong to them.
TnClienteSFTP ClienteSFTP(const TnConfigSFTP& config) {
    TnConexaoSFTP conexao;
    conexao.Endereco = SepararHostPorta(config.Host, PortaSFTP(config.Porta));
    conexao.Usuario = config.Usuario.trimmed();
    conexao.Senha = config.Senha;
    conexao.Chave = config.Chave.trimmed();
    conexao.SenhaChave = config.SenhaChave;
    conexao.HostsConhecidos = config.HostsConhecidos;
    if (conexao.Usuario.isEmpty()) {
        throw TnErroCurl(QStringLiteral("Informe o usuário do servidor SFTP"), CURLE_LOGIN_DENIED);
    }
    bool doRaiz = false;
    // "/a//b\c" gives a, b, c with doRaiz true; "a/b" gives a, b relative to the login folder.
    QStringList pasta = ElementosPastaFTP(config.Diretorio, &doRaiz);
    return TnClienteSFTP(std::move(conexao), std::move(pasta), doRaiz);
}

void EnviarSFTP(const QStringList& nomes, const TnConfigSFTP& config, TnContextoEtapa& contexto) {
    TnEnvioServidor::EmLinhas(QStringLiteral("SFTP: "), contexto, [&] {
        TnClienteSFTP cliente = ClienteSFTP(config);
        cliente.Conectar();
        contexto.Host().Status(QStringLiteral("SFTP"));
        TnEnvioSFTP envio(cliente, MarcaTrabalhoFTP(contexto.FDirDestino, config.Mascara),
                          contexto);
        // Runs before the first upload, so the listing holds none of this run's own temporaries.
        envio.RemoverTemporariosAntigos(cliente.CriarPasta());
        envio.EnviarCada(nomes, [&envio](const QString& local, const QString& nome) {
            envio.EnviarArquivo(local, nome);
        });
        cliente.Desconectar();
    });
}

} // namespace tn::tornivo
