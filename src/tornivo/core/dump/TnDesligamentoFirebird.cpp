/*
 * Takes a database offline with gfix and makes sure an attempt is made to bring it back.
 * FDesligado links the calls: a successful Desligar sets it, a successful Religar clears it, and
 * the destructor calls Religar for whatever is still down.
 */
#include "tornivo/core/dump/TnDesligamentoFirebird.h"

#include "shared/firebird/TnFerramentaFirebird.h"
#include "tornivo/core/dump/TnExecucaoGbak.h"

namespace tn::tornivo {

TnDesligamentoFirebird::TnDesligamentoFirebird(QString especificacao, TnLoginFirebird login)
    : FEspecificacao(std::move(especificacao)), FLogin(std::move(login)) {}

TnDesligamentoFirebird::~TnDesligamentoFirebird() {
    QString saida;
    // The failure text is lost here, so a caller that must report it calls Religar itself first.
    Religar(saida);
}

TnComando TnDesligamentoFirebird::ComandoDesligar(TnModo modo) const {
    // "-attach 0": give up at once rather than wait for attachments to end.
    return TnFerramentaFirebird(QStringLiteral("gfix"))
        .comando({QStringLiteral("-shut"),
                  modo == TnModo::Total ? QStringLiteral("full") : QStringLiteral("single"),
                  QStringLiteral("-attach"), QStringLiteral("0"), FEspecificacao},
                 FLogin.Usuario, FLogin.Senha);
}

TnComando TnDesligamentoFirebird::ComandoReligar() const {
    return TnFerramentaFirebird(QStringLiteral("gfix"))
        .comando({QStringLiteral("-online"), FEspecificacao}, FLogin.Usuario, FLogin.Senha);
}

bool TnDesligamentoFirebird::Desligar(TnModo modo, QString& saida) {
    if (TnExecucaoGbak::RodarAteOFim(ComandoDesligar(modo), saida) != 0) {
        if (saida.isEmpty()) {
            saida = QStringLiteral("gfix não Encontrado.");
        }
        // FDesligado keeps its value, so a database shut down by an earlier call is still brought
        // back.
        return false;
    }
    FDesligado = true;
    return true;
}

bool TnDesligamentoFirebird::Religar(QString& saida) {
    saida.clear();
    if (!FDesligado) {
        return true;
    }
    if (TnExecucaoGbak::RodarAteOFim(ComandoReligar(), saida) != 0) {
        if (saida.isEmpty()) {
            saida = QStringLiteral("gfix não Encontrado.");
        }
        // The flag stays set, so a later call or the destructor tries again.
        return false;
    }
    FDesligado = false;
    return true;
}

} // namespace tn::tornivo
