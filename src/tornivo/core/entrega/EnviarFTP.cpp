/*
 * Uploads archives to an FTP server under temporary names, checks the size there and then renames
 * each into place. EnviarFTP connects, enters the folder, clears what dead runs left and sends the
 * names in turn, all through one client that TnEnvioFTP borrows. Remote files are addressed by
 * bare name, so the folder must be entered before listing, sending, renaming or deleting, and
 * again after a reconnect. The job's mark and the process id inside each temporary name let a
 * later run recognise leftovers as its own.
 */
#include "tornivo/core/entrega/EnviarFTP.h"

#include "shared/platform/ProcessoVivo.h"
#include "shared/texto/Texto.h"
#include "tornivo/core/entrega/LogEntrega.h"
#include "tornivo/core/entrega/TnClienteFTP.h"
#include "tornivo/core/entrega/TnEnvioServidor.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

namespace tn::tornivo {

namespace {

// Supplies the FTP steps that TnEnvioServidor runs. The client and the folder list are held by
// reference, so both must outlive this object; EnviarFTP declares them before it.
class TnEnvioFTP : public TnEnvioServidor {
public:
    TnEnvioFTP(TnClienteFTP& cliente, const QStringList& pasta, bool doRaiz, QString marca,
               TnContextoEtapa& contexto)
        : TnEnvioServidor(QStringLiteral("FTP: "), contexto), FCliente(cliente), FPasta(pasta),
          FDoRaiz(doRaiz), FMarca(std::move(marca)) {}

    void EntrarPasta() { FCliente.EntrarPastas(FPasta, FDoRaiz); }

    // A new session starts in the login folder, so without entering the folder again the bare
    // names would point to another place.
    void Reconectar() {
        FCliente.Desconectar();
        FCliente.Conectar();
        EntrarPasta();
    }

    // Sends one archive under a temporary name, confirms its size and only
    // then renames it into place, so a remote file under the archive's name
    // is always a whole archive, whatever happens to the upload or to this
    // process. A failure of the reconnect leaves as TnErroCurl, a cancel as
    // TnEnvioCancelado.
    void EnviarArquivo(const QString& local, const QString& nome) {
        const qint64 tamanhoLocal = QFileInfo(local).size();
        // Chosen once, outside the steps, so that repeated attempts and both removal steps mean
        // the same remote file.
        const QString temporario =
            NomeTemporarioFTP(nome, FMarca, QCoreApplication::applicationPid());
        // The steps are, in order: send and confirm, rename, reconnect, delete the temporary, and
        // delete it through RemoverParcial. Confirmar throws on a wrong size, so that first step
        // cannot end normally with an incomplete upload.
        EnviarComRepeticao(
            nome, {[&] {
                       Comecar(tamanhoLocal);
                       const qint64 enviados = FCliente.Enviar(
                           local, temporario, [this](qint64 n) { return Progredir(n); });
                       Confirmar(nome, temporario, tamanhoLocal, enviados);
                   },
                   [&] { FCliente.Renomear(temporario, nome); }, [this] { Reconectar(); },
                   [&] { ApagarTemporario(temporario); }, [&] { RemoverParcial(temporario); }});
    }

    // Temporaries of this job that a run which no longer exists left in the
    // folder (killed during an upload) go; a live run's are left alone.
    void RemoverTemporariosAntigos() {
        QStringList nomes;
        try {
            // A server that refuses the listing costs this cleanup alone; the warning is logged
            // and the archives are still sent.
            nomes = FCliente.Listar();
        } catch (const TnErroCurl& e) {
            qCWarning(LogEntrega).noquote()
                << "FTP: a pasta não pôde ser listada para procurar envios incompletos:"
                << e.Mensagem();
            return;
        }
        for (const QString& n : nomes) {
            qint64 pid = 0;
            // The name is tested first because pid is filled in only on a match. The mark includes
            // the machine's name, so the process id is compared with processes of the machine that
            // made it. If another process now has that number, the file stays until a later run.
            if (!TemporarioFTPDaMarca(n, FMarca, &pid) || ProcessoVivo(pid)) {
                continue;
            }
            try {
                FCliente.Apagar(n);
                FContexto.Host().Status(
                    QStringLiteral("FTP: removido o envio incompleto de uma execução anterior: ") +
                    n);
            } catch (const TnErroCurl& e) {
                AvisarParcial(n, e);
            }
        }
    }

private:
    // The size on the server must be the local size; where the server tells
    // no size, the transfer's own count stands in, and the log says so.
    void Confirmar(const QString& nome, const QString& temporario, qint64 tamanhoLocal,
                   qint64 enviados) {
        using Fonte = TnClienteFTP::TnFonteTamanho;
        // The source decides how far the answer goes: a size from the server is compared with the
        // local file, and without one the count of bytes sent is compared instead.
        const TnClienteFTP::TnTamanhoRemoto remoto = FCliente.TamanhoPorQualquerMeio(temporario);
        if (remoto.Fonte == Fonte::Nenhuma) {
            if (enviados != tamanhoLocal) {
                throw TnErroCurl(QStringLiteral("A transferência contou %1 b; o arquivo local "
                                                "tem %2 b")
                                     .arg(enviados)
                                     .arg(tamanhoLocal),
                                 CURLE_PARTIAL_FILE);
            }
            FContexto.Host().Status(QStringLiteral("FTP: ") + nome +
                                    QStringLiteral(" conferido pela contagem da transferência "
                                                   "(o servidor não informa o tamanho)"));
            return;
        }
        // A larger remote file fails just as a shorter one does: 900 or 1100 bytes against 1000
        // both throw. The file still has its temporary name at this point, so an older archive
        // under the final name is untouched.
        if (remoto.Bytes != tamanhoLocal) {
            throw TnErroCurl(QStringLiteral("Tamanho no servidor (%1 b) difere do arquivo "
                                            "local (%2 b)")
                                 .arg(remoto.Bytes)
                                 .arg(tamanhoLocal),
                             CURLE_PARTIAL_FILE);
        }
        // A size from SIZE leaves no note; the two listings are named in the status so the report
        // shows how the archive was confirmed.
        if (remoto.Fonte != Fonte::Size) {
            FContexto.Host().Status(QStringLiteral("FTP: ") + nome +
                                    (remoto.Fonte == Fonte::Mlst
                                         ? QStringLiteral(" conferido pela listagem MLST "
                                                          "(o servidor não tem SIZE)")
                                         : QStringLiteral(" conferido pela listagem LIST "
                                                          "(o servidor não tem SIZE nem MLST)")));
        }
    }

    void ApagarTemporario(const QString& temporario) {
        try {
            FCliente.Apagar(temporario);
            return;
        } catch (const TnErroCurl& e) {
            // Most often the upload never began and there is nothing to remove.
            bool existe = true;
            try {
                // A negative size means that the file is not there, and then the failed delete
                // needs no warning.
                existe = FCliente.TamanhoPorQualquerMeio(temporario).Bytes >= 0;
            } catch (const TnErroCurl& pergunta) {
                // Only "not found" proves absence. After another error, such as a lost connection,
                // the file is assumed to exist, since a needless warning is better than a leftover
                // nobody hears of. The warning carries the error of the delete, not of this
                // question.
                existe = pergunta.Codigo() != CURLE_REMOTE_FILE_NOT_FOUND;
            }
            if (existe) {
                AvisarParcial(temporario, e);
            }
        }
    }

    void RemoverParcial(const QString& nome) {
        RemoverParcialNovaSessao(FCliente, nome, [&] {
            EntrarPasta();
            FCliente.Apagar(nome);
        });
    }

    TnClienteFTP& FCliente;
    const QStringList& FPasta;
    bool FDoRaiz;
    QString FMarca;
};

} // namespace

// The same machine, folder and mask give the same mark in each run; changing one of them makes
// earlier leftovers unrecognisable. The line breaks keep "ab" with "c" apart from "a" with "bc".
// The 12 hexadecimal digits must match the length the patterns below expect.
QString MarcaTrabalhoFTP(const QString& dirDestino, const QString& mascara) {
    const QByteArray identidade =
        QSysInfo::machineHostName().toUtf8() + '\n' + dirDestino.toUtf8() + '\n' + mascara.toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(identidade, QCryptographicHash::Sha256).toHex().left(12));
}

namespace {

// For a.zip, mark 0123456789ab and process 4321 the result looks like
// a.zip.tn0123456789abp4321rk3x9q2.parcial. The random part separates names made by one process.
// The archive's name is joined after the arg calls, so a "%1" inside it stays as it is.
QString NomeDaMarca(const QString& nome, const QString& marca, qint64 pid, const char* fim) {
    static const QString letras = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString acaso;
    for (int i = 0; i < 6; ++i) {
        acaso += letras[static_cast<qsizetype>(QRandomGenerator::global()->bounded(36))];
    }
    return nome + QStringLiteral(".tn%1p%2r%3.").arg(marca).arg(pid).arg(acaso) +
           QLatin1String(fim);
}

// The pattern must capture the archive's name, the mark and the process id as groups 1, 2 and 3.
// Both outputs may be null and are left untouched when the answer is false.
bool DaMarca(const QRegularExpression& forma, const QString& nomeRemoto, const QString& marca,
             qint64* pid, QString* original) {
    const QRegularExpressionMatch m = forma.match(nomeRemoto);
    if (!m.hasMatch() || m.captured(2) != marca) {
        return false;
    }
    if (pid) {
        *pid = m.captured(3).toLongLong();
    }
    if (original) {
        *original = m.captured(1);
    }
    return true;
}

} // namespace

QString NomeTemporarioFTP(const QString& nome, const QString& marca, qint64 pid) {
    return NomeDaMarca(nome, marca, pid, "parcial");
}

bool TemporarioFTPDaMarca(const QString& nomeRemoto, const QString& marca, qint64* pid) {
    // Must follow the form NomeDaMarca writes, or leftovers would no longer be found. The first
    // group is greedy, so in a name with two such endings the last one is read. Ten digits of
    // process id fit in qint64.
    static const QRegularExpression forma(
        QStringLiteral("^(.+)\\.tn([0-9a-f]{12})p([0-9]{1,10})r[0-9a-z]{6}\\.parcial$"));
    return DaMarca(forma, nomeRemoto, marca, pid, nullptr);
}

QString NomeAnteriorFTP(const QString& nome, const QString& marca, qint64 pid) {
    return NomeDaMarca(nome, marca, pid, "anterior");
}

bool AnteriorFTPDaMarca(const QString& nomeRemoto, const QString& marca, qint64* pid,
                        QString* original) {
    // Differs from the temporary's pattern in the ending alone, so the cleanup of incomplete
    // uploads does not match these names.
    static const QRegularExpression forma(
        QStringLiteral("^(.+)\\.tn([0-9a-f]{12})p([0-9]{1,10})r[0-9a-z]{6}\\.anterior$"));
    return DaMarca(forma, nomeRemoto, marca, pid, original);
}

// "\backup\\dia/" becomes "/backup//dia/", which sets doRaiz and gives backup and dia. An empty
// text gives no elements and a false doRaiz.
QStringList ElementosPastaFTP(const QString& diretorio, bool* doRaiz) {
    QString pasta = diretorio;
    pasta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (doRaiz) {
        *doRaiz = pasta.startsWith(QLatin1Char('/'));
    }
    QStringList elementos;
    // "a//b" would send a folder change without a name, which servers refuse;
    // the user plainly meant a/b.
    for (const QString& elemento : DividirTexto(pasta, QStringLiteral("/"))) {
        if (!elemento.isEmpty()) {
            elementos.append(elemento);
        }
    }
    return elementos;
}

// CaminhoCA is not a field of the job and keeps its default.
TnConfigFTP TnConfigFTP::DoTrabalho(const TnTrabalho& trabalho) {
    TnConfigFTP config;
    config.Host = trabalho.EditHost;
    config.Diretorio = trabalho.EditDiretorio;
    config.Usuario = trabalho.EditUsuario;
    config.Senha = trabalho.EditSenhaServidor;
    config.ModoPassivo = trabalho.CheckBoxModoPassivo;
    config.UsarTLS = trabalho.CheckBoxFtpTls;
    config.Mascara = trabalho.EditMascara;
    return config;
}

TnConexaoFTP TnConfigFTP::Conexao() const {
    TnConexaoFTP conexao;
    // 21 is the port used when Host names none.
    conexao.Endereco = SepararHostPorta(Host, 21);
    conexao.Usuario = Usuario;
    conexao.Senha = Senha;
    conexao.ModoPassivo = ModoPassivo;
    conexao.UsarTLS = UsarTLS;
    conexao.CaminhoCA = CaminhoCA;
    return conexao;
}

void EnviarFTP(const QStringList& nomes, TnConfigFTP& config, TnContextoEtapa& contexto) {
    TnEnvioServidor::EmLinhas(QStringLiteral("FTP: "), contexto, [&] {
        TnClienteFTP cliente(config.Conexao());

        cliente.Conectar();
        if (!cliente.Conectado()) {
            return;
        }
        contexto.Host().Status(QStringLiteral("FTP"));

        // This changes the caller's config, which keeps the forward slashes after the call.
        config.Diretorio.replace(QLatin1Char('\\'), QLatin1Char('/'));
        bool doRaiz = false;
        const QStringList pasta = ElementosPastaFTP(config.Diretorio, &doRaiz);
        TnEnvioFTP envio(cliente, pasta, doRaiz,
                         MarcaTrabalhoFTP(contexto.FDirDestino, config.Mascara), contexto);
        envio.EntrarPasta();
        // Runs before the first upload and cannot take this run's own files, since their process
        // id belongs to a live process.
        envio.RemoverTemporariosAntigos();
        envio.EnviarCada(nomes, [&envio](const QString& local, const QString& nome) {
            envio.EnviarArquivo(local, nome);
        });
        cliente.Desconectar();
    });
}

} // namespace tn::tornivo
