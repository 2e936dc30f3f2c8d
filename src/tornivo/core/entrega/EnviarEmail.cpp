#include "tornivo/core/entrega/EnviarEmail.h"

#include "shared/texto/Texto.h"
#include "tornivo/core/entrega/TnCurl.h"
#include "tornivo/core/entrega/EnviarEmailDireto.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tn::tornivo {

namespace {

const QString Separador = QStringLiteral("\r\n");

QString LinhasMemo(const QStringList& linhas) {
    QString texto;
    for (const QString& l : linhas) {
        texto += l + QStringLiteral("\r\n");
    }
    return texto;
}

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

QString MontarCorpoEmail(const TnCorpoEmail& corpo) {
    return corpo.BasesComoTexto + QStringLiteral("\r\n\r\n") + LinhasMemo(corpo.Fontes) +
           QStringLiteral("\r\n\r\n") + LinhasMemo(corpo.Exclusoes) + QStringLiteral("\r\n\r\n") +
           LinhasMemo(corpo.Destinos);
}

qint32 ValorDividirAnexo(const QString& texto) {
    bool ok = false;
    const qint32 valor = texto.trimmed().toInt(&ok);
    return ok ? valor : 0;
}

void EnviarEmail(const QStringList& nomes, const QString& dirDestino, const TnConfigEmail& config,
                 const TnCorpoEmail& corpo, QString& FErro, const TnEventosEntrega& eventos) {
    eventos.MostrarStatus(QStringLiteral("Email"));
    const QString remetente = PrimeiroToken(config.Emails, QStringLiteral(";"));
    const QString textoCorpo = MontarCorpoEmail(corpo);
    const QString programa = NomeDoPrograma(config);
    const qint32 dividir = ValorDividirAnexo(config.DividirAnexo);
    TnOpcoesSMTP opcoes;
    opcoes.UsarTLS = config.UsarTLS;
    opcoes.CaminhoCA = config.CaminhoCA;
    opcoes.Eventos = &eventos;

    for (const QString& nome : nomes) {
        if (eventos.Cancelado()) {
            AdicionarTexto(FErro, QStringLiteral("Email: Envio cancelado pelo usuário."),
                           Separador);
            return;
        }
        eventos.MostrarStatus(QStringLiteral("Email: ") + dirDestino + nome);
        try {
            EnviarEmailDireto(config.Host, config.Usuario, config.Senha, remetente, config.Emails,
                              QString(), QString(), QString(), programa + QLatin1Char(' ') + nome,
                              textoCorpo, QStringList{dirDestino + nome},
                              QStringLiteral("text/plain"), dividir, opcoes);
        } catch (const TnErroCurl& e) {
            if (e.Codigo() == CURLE_ABORTED_BY_CALLBACK) {
                AdicionarTexto(FErro,
                               QStringLiteral("Email: ") + nome +
                                   QStringLiteral(" Envio cancelado pelo usuário."),
                               Separador);
                return;
            }
            AdicionarTexto(FErro,
                           QStringLiteral("Email: ") + nome + QLatin1Char(' ') + e.Mensagem(),
                           Separador);
        } catch (const TnErro& e) {
            AdicionarTexto(FErro,
                           QStringLiteral("Email: ") + nome + QLatin1Char(' ') + e.Mensagem(),
                           Separador);
        } catch (const std::exception& e) {
            AdicionarTexto(FErro,
                           QStringLiteral("Email: ") + nome + QLatin1Char(' ') +
                               QString::fromLocal8Bit(e.what()),
                           Separador);
        }
    }
}

} // namespace tn::tornivo
