/*
 * Checks that gfix and the Firebird client library have the same version as gbak, which serves as
 * the reference. When one differs, it looks for a copy with the wanted version in its file name
 * and puts that in place; when there is none, it warns the user and the check fails.
 */
#include "fendral/core/ConferenciaVersoes.h"

#include "fendral/core/ProvisorioReparo.h"
#include "shared/Programa.h"

namespace tn {

namespace {
// An unreadable file has an empty version, which differs from any real one.
bool Diferem(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) != 0;
}

QString Esperava(const QString& referencia, const QString& gbak) {
    return QStringLiteral("\r\n e esperava-se ") + referencia +
           QStringLiteral(" que é a versão do arquivo ") + gbak +
           QStringLiteral(".\r\n\r\nFavor copiar a versão correta para o diretório do aplicativo.");
}

QString NomeCliente() { return QStringLiteral("libfbclient.so.2"); }
} // namespace

TnConferenciaVersoes::TnConferenciaVersoes(TnHostFendral& host, const QString& gfix,
                                           const QString& gbak)
    : FHost(host), FGfix(gfix), FGbak(gbak) {}

bool TnConferenciaVersoes::ConferirGfix(const QString& referencia) {
    const QString versaoGfix = prov::VersaoArquivo(FGfix);
    if (!Diferem(versaoGfix, referencia)) {
        return true;
    }
    const QString copia = prov::LocalizarArqVerAproximada(referencia, FGfix);
    if (copia.isEmpty()) {
        FHost.Avisar(QStringLiteral("A versão do arquivo ") + FGfix + QStringLiteral(" é ") +
                     versaoGfix + Esperava(referencia, FGbak));
        return false;
    }
    // The copy is found by name and may match only part of the version, so its real content is
    // compared. If it equals what is installed, swapping would change nothing and the file stays.
    if (Diferem(prov::VersaoArquivo(copia), versaoGfix)) {
        prov::RenomearArqVerAproximada(FGfix, copia);
    }
    return true;
}

bool TnConferenciaVersoes::ConferirCliente(const QString& referencia) {
    const QString versaoCliente = prov::VersaoArquivo(NomeCliente());
    if (!Diferem(versaoCliente, referencia)) {
        return true;
    }
    // The version may have been read from the system library folder, but the replacement is always
    // placed in the program folder.
    const QString alvo = PastaPrograma() + NomeCliente();
    const QString copia = prov::LocalizarArqVerAproximada(referencia, alvo);
    if (copia.isEmpty()) {
        FHost.Avisar(QStringLiteral("A versão do arquivo fbclient.dll é ") + versaoCliente +
                     Esperava(referencia, FGbak));
        return false;
    }
    if (Diferem(prov::VersaoArquivo(copia), versaoCliente)) {
        prov::RenomearArqVerAproximada(alvo, copia);
    }
    return true;
}

bool TnConferenciaVersoes::Conferir() {
    const QString referencia = prov::VersaoArquivo(FGbak);
    // Both checks run before the results are combined; joining the calls with && would skip the
    // client and its warning whenever gfix fails.
    const bool gfixOk = ConferirGfix(referencia);
    const bool clienteOk = ConferirCliente(referencia);
    return gfixOk && clienteOk;
}

} // namespace tn
