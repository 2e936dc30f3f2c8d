/*
 * Compares the versions of gfix and the client library with gbak's and puts a versioned copy in
 * place where one differs. Conferir reads gbak's version once and gives it to both checks as the
 * reference. A check passes when the versions agree or a copy for the reference was found;
 * otherwise it warns the user and fails.
 */
#include "fendral/core/operacao/TnConferenciaVersoes.h"

#include "shared/firebird/ArquivoVersionado.h"
#include "shared/firebird/InstalacaoFirebird.h"
#include "shared/firebird/VersaoArquivo.h"
#include "shared/programa/Programa.h"

namespace tn::fendral {

namespace {
bool Diferem(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) != 0;
}

// Continues the sentence each caller begins with the file and its version, hence the line break at
// the start.
QString Esperava(const QString& referencia, const QString& gbak) {
    return QStringLiteral("\r\n e esperava-se ") + referencia +
           QStringLiteral(" que é a versão do arquivo ") + gbak +
           QStringLiteral(".\r\n\r\nFavor copiar a versão correta para o diretório do aplicativo.");
}

} // namespace

TnConferenciaVersoes::TnConferenciaVersoes(TnHost& host, const QString& gfix, const QString& gbak)
    : FHost(host), FGfix(gfix), FGbak(gbak) {}

bool TnConferenciaVersoes::ConferirGfix(const QString& referencia) {
    const QString versaoGfix = VersaoArquivo(FGfix);
    if (!Diferem(versaoGfix, referencia)) {
        return true;
    }
    const QString copia = LocalizarArqVerAproximada(referencia, FGfix, TnVariante::Recuperacao);
    if (copia.isEmpty()) {
        FHost.Avisar(QStringLiteral("A versão do arquivo ") + FGfix + QStringLiteral(" é ") +
                     versaoGfix + Esperava(referencia, FGbak));
        return false;
    }
    // A copy with the version gfix already has would change nothing, so the files are exchanged
    // only when the two differ.
    if (Diferem(VersaoArquivo(copia), versaoGfix)) {
        RenomearArqVerAproximada(FGfix, copia, TnVariante::Recuperacao);
    }
    return true;
}

bool TnConferenciaVersoes::ConferirCliente(const QString& referencia) {
    const QString versaoCliente = VersaoArquivo(ClienteFirebird());
    if (!Diferem(versaoCliente, referencia)) {
        return true;
    }
    // The copy is sought for, and put into, the program's folder, wherever ClienteFirebird() found
    // the library whose version was just read.
    const QString alvo = PastaPrograma() + NomeClienteFirebird();
    const QString copia = LocalizarArqVerAproximada(referencia, alvo, TnVariante::Recuperacao);
    if (copia.isEmpty()) {
        FHost.Avisar(QStringLiteral("A versão do arquivo fbclient.dll é ") + versaoCliente +
                     Esperava(referencia, FGbak));
        return false;
    }
    if (Diferem(VersaoArquivo(copia), versaoCliente)) {
        RenomearArqVerAproximada(alvo, copia, TnVariante::Recuperacao);
    }
    return true;
}

bool TnConferenciaVersoes::Conferir() {
    const QString referencia = VersaoArquivo(FGbak);
    // Both results are stored before they are combined. Joining the calls with && would skip the
    // client check after a gfix failure, and the user would learn of the second wrong file only on
    // the next run.
    const bool gfixOk = ConferirGfix(referencia);
    const bool clienteOk = ConferirCliente(referencia);
    return gfixOk && clienteOk;
}

} // namespace tn::fendral
