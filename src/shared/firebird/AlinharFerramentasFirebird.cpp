/*
 * Compares the client library's version with gbak, the root's message file and gfix in turn, and
 * swaps in the closest versioned copy of each one that differs. The search gives an empty path
 * when there is no copy, and the swap returns at once on an empty source, so the two calls chain
 * without a check.
 */
#include "shared/firebird/AlinharFerramentasFirebird.h"

#include "shared/firebird/ArquivoVersionado.h"
#include "shared/firebird/InstalacaoFirebird.h"
#include "shared/firebird/VersaoArquivo.h"
#include "shared/programa/Programa.h"

#include <QDir>
#include <QFileInfo>

namespace tn {

namespace {

void AlinharFerramenta(const QString& pasta, const QString& nome, const QString& versaoCliente) {
    const QString alvo = pasta + nome;
    if (VersaoArquivo(alvo).compare(versaoCliente, Qt::CaseInsensitive) != 0) {
        RenomearArqVerAproximada(alvo, LocalizarArqVerAproximada(versaoCliente, alvo));
    }
}

QString PastaServidor(const QString& pastaPrograma) {
    QString pasta = DiretorioFirebird();
    if (pasta.isEmpty()) {
        // Without an installation the program is expected in its bin folder.
        QDir acima(pastaPrograma);
        // A program in /opt/firebird/bin/ gives /opt/firebird/.
        acima.cdUp();
        pasta = acima.absolutePath();
        if (!pasta.endsWith(QLatin1Char('/'))) {
            pasta += QLatin1Char('/');
        }
    }
    return pasta;
}

} // namespace

void AlinharFerramentasFirebird() {
    const QString p = PastaPrograma();
    const QString cliente = VersaoArquivo(ClienteFirebird());
    if (cliente.isEmpty()) {
        // An empty version never matches a copy: nothing would be replaced.
        return;
    }
    AlinharFerramenta(p, QStringLiteral("gbak"), cliente);

    const QString mensagens = PastaServidor(p) + QStringLiteral("firebird.msg");
    const QString versaoMsg = VersaoFirebirdMsg(mensagens);
    // Only as many characters as the message version has are compared: 2.5.2.26540 cut to five
    // matches 2.5.2. An unrecognised message file gives an empty version, which matches and leaves
    // it alone.
    if (cliente.left(versaoMsg.size()).compare(versaoMsg, Qt::CaseInsensitive) != 0) {
        RenomearArqVerAproximada(
            mensagens, LocalizarArqVerAproximada(cliente, p + QStringLiteral("firebird.msg")));
    }

    AlinharFerramenta(p, QStringLiteral("gfix"), cliente);
}

} // namespace tn
