/*
 * Mails a run's archives one by one, turning failures into lines of the context's error report.
 * The two DoTrabalho functions copy the job's fields, MontarCorpoEmail renders one body that all
 * the messages share, and EnviarEmail calls EnviarEmailDireto for each name. A failed archive does
 * not keep the next from being tried; a cancel, or a split size below the minimum, ends the work
 * early.
 */
#include "tornivo/core/entrega/EnviarEmail.h"

#include "shared/texto/Texto.h"
#include "tornivo/core/entrega/EnviarEmailDireto.h"
#include "tornivo/core/entrega/TnCurl.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tn::tornivo {

namespace {

// Lines of a message body end in CR LF (RFC 5322), whatever the system.
const QString kFimLinhaCorpo = QStringLiteral("\r\n");

QString LinhasMemo(const QStringList& linhas) {
    QString texto;
    for (const QString& l : linhas) {
        texto += l + kFimLinhaCorpo;
    }
    return texto;
}

// The link /proc/self/exe stands in while no QCoreApplication exists, since applicationFilePath
// needs one. completeBaseName drops just the last suffix: app.v2.bin gives app.v2.
QString NomeDoPrograma(const TnConfigEmail& config) {
    if (!config.NomePrograma.isEmpty()) {
        return config.NomePrograma;
    }
    const QString executavel = QCoreApplication::instance()
                                   ? QCoreApplication::applicationFilePath()
                                   : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(executavel).completeBaseName();
}

} // namespace

// CaminhoCA and NomePrograma are not taken from the job; they stay empty, which selects the
// system's certificates and the executable's name.
TnConfigEmail TnConfigEmail::DoTrabalho(const TnTrabalho& trabalho) {
    TnConfigEmail config;
    config.Host = trabalho.EditEmailHost;
    config.Usuario = trabalho.EditEmailUsuario;
    config.Senha = trabalho.EditEmailSenha;
    config.Emails = trabalho.EditEmails;
    config.DividirAnexo = trabalho.EditDivdirAnexo;
    config.UsarTLS = trabalho.CheckBoxEmailTls;
    return config;
}

TnCorpoEmail TnCorpoEmail::DoTrabalho(const TnTrabalho& trabalho, const QStringList& destinos) {
    TnCorpoEmail corpo;
    for (const TnDadosBase& base : trabalho.Bases) {
        corpo.BasesComoTexto += base.AsText(false) + kFimLinhaCorpo;
    }
    corpo.Fontes = LinhasDoTexto(trabalho.MemoBackup);
    corpo.Exclusoes = LinhasDoTexto(trabalho.MemoExclusao);
    corpo.Destinos = destinos;
    return corpo;
}

// The separators stay even when a list is empty, so the sections keep their order and number.
QString MontarCorpoEmail(const TnCorpoEmail& corpo) {
    return corpo.BasesComoTexto + QStringLiteral("\r\n\r\n") + LinhasMemo(corpo.Fontes) +
           QStringLiteral("\r\n\r\n") + LinhasMemo(corpo.Exclusoes) + QStringLiteral("\r\n\r\n") +
           LinhasMemo(corpo.Destinos);
}

// "1000000" gives 1000000; an empty field, "10 MB" or 3000000000, which does not fit 32 bits,
// gives 0 and so turns splitting off.
qint32 ValorDividirAnexo(const QString& texto) {
    bool ok = false;
    const qint32 valor = texto.trimmed().toInt(&ok);
    return ok ? valor : 0;
}

void EnviarEmail(const QStringList& nomes, const TnConfigEmail& config, const TnCorpoEmail& corpo,
                 TnContextoEtapa& contexto) {
    const QString& dirDestino = contexto.FDirDestino;
    TnRelatorioErros& erros = contexto.Erros();
    contexto.Host().Status(QStringLiteral("Email"));
    const QString remetente = PrimeiroToken(config.Emails, QStringLiteral(";"));
    const QString textoCorpo = MontarCorpoEmail(corpo);
    const QString programa = NomeDoPrograma(config);
    // The check below passes size 0, which tests the minimum alone; the limit on pieces depends on
    // each archive and is tested in EnviarEmailDireto. Without addresses nothing would be sent, so
    // the error is not reported then.
    const qint32 dividir = ValorDividirAnexo(config.DividirAnexo);
    // A split size below the minimum refuses every archive alike: one line.
    if (const QString erro = ErroDividirAnexo(0, QString(), dividir);
        !erro.isEmpty() && !config.Emails.trimmed().isEmpty()) {
        erros.Adicionar(QStringLiteral("Email: ") + erro);
        return;
    }
    TnOpcoesSMTP opcoes;
    opcoes.UsarTLS = config.UsarTLS;
    opcoes.CaminhoCA = config.CaminhoCA;
    opcoes.Contexto = &contexto;

    for (const QString& nome : nomes) {
        if (contexto.Cancelado()) {
            erros.Adicionar(QStringLiteral("Email: Envio cancelado pelo usuário."));
            return;
        }
        contexto.Host().Status(QStringLiteral("Email: ") + dirDestino + nome);
        try {
            EnviarEmailDireto(config.Host, config.Usuario, config.Senha, remetente, config.Emails,
                              QString(), QString(), QString(), programa + QLatin1Char(' ') + nome,
                              textoCorpo, QStringList{dirDestino + nome},
                              QStringLiteral("text/plain"), dividir, opcoes);
        } catch (const TnErroCurl& e) {
            // EnviarEmailDireto raises this code itself when it finds the token set between
            // messages. It speaks for the whole run and not for this archive, so the loop ends
            // here, while other errors let the next name be tried.
            if (e.Codigo() == CURLE_ABORTED_BY_CALLBACK) {
                erros.Adicionar(QStringLiteral("Email: ") + nome +
                                QStringLiteral(" Envio cancelado pelo usuário."));
                return;
            }
            erros.Adicionar(QStringLiteral("Email: ") + nome + QLatin1Char(' ') + e.Mensagem());
        } catch (const TnErro& e) {
            erros.Adicionar(QStringLiteral("Email: ") + nome + QLatin1Char(' ') + e.Mensagem());
        } catch (const std::exception& e) {
            erros.Adicionar(QStringLiteral("Email: ") + nome + QLatin1Char(' ') +
                            QString::fromLocal8Bit(e.what()));
        }
    }
}

} // namespace tn::tornivo
