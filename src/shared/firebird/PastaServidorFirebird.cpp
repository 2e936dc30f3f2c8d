/*
 * Turns a port text into a folder shared with the local Firebird server that listens there. An
 * empty text takes the port from firebird.conf, the port leads to the server's group, and the
 * group is what the folder is created for. Each step that fails returns null and leaves its reason
 * in motivo.
 */
#include "shared/firebird/PastaServidorFirebird.h"

#include "shared/firebird/InstalacaoFirebird.h"

#include <QFile>
#include <QRegularExpression>

namespace tn {

int PortaPadraoFirebird() {
    constexpr int kPadrao = 3050;
    QFile conf(DiretorioFirebird() + QStringLiteral("firebird.conf"));
    if (!conf.open(QIODevice::ReadOnly)) {
        return kPadrao;
    }
    // A line that starts with # does not match, so a commented-out setting is ignored; a comment
    // after the number is allowed.
    static const QRegularExpression linha(
        QStringLiteral("^\\s*RemoteServicePort\\s*=\\s*(\\d+)\\s*(#.*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    int porta = kPadrao;
    while (!conf.atEnd()) {
        const QRegularExpressionMatch m =
            linha.match(QString::fromLocal8Bit(conf.readLine()).trimmed());
        if (m.hasMatch()) {
            // Reading goes on to the end of the file, so the last matching line decides.
            porta = m.captured(1).toInt();
        }
    }
    return porta;
}

std::unique_ptr<TnPastaServidor> PastaDoServidorFirebird(const QString& portaTexto,
                                                         QString& motivo) {
    // Starts true because an empty text skips toInt and must not count as a bad number.
    bool numero = true;
    const int porta = portaTexto.isEmpty() ? PortaPadraoFirebird() : portaTexto.toInt(&numero);
    if (!numero) {
        motivo = QStringLiteral("a porta %1 não é um número").arg(portaTexto);
        return nullptr;
    }
    const std::optional<unsigned> grupo = GrupoDoServidor(porta);
    if (!grupo) {
        motivo = QStringLiteral("nenhum servidor desta máquina atende na porta %1").arg(porta);
        return nullptr;
    }
    QString erro;
    std::unique_ptr<TnPastaServidor> pasta = TnPastaServidor::Criar(*grupo, erro);
    if (!pasta) {
        motivo = QStringLiteral("não foi possível criar uma pasta que o servidor possa usar "
                                "(é preciso ser root ou do grupo do servidor): ") +
                 erro;
    }
    return pasta;
}

} // namespace tn
