#pragma once
// Takes one database away from its users with gfix and gives it back.
// "Exclusivo" leaves room for exactly one attachment of the administrator or
// the owner (the dump's); "Total" admits none, so the file can be replaced.
// Either fails at once, changing nothing, while any other attachment exists:
// a file replaced under an open attachment would lose what it writes next.

#include "shared/processo/TnComando.h"
#include "tornivo/core/dump/TnLoginFirebird.h"

#include <QString>

namespace tn::tornivo {

class TnDesligamentoFirebird {
public:
    enum class TnModo { Exclusivo, Total };

    TnDesligamentoFirebird(QString especificacao, TnLoginFirebird login);
    // A database still taken is given back, as well as can be.
    ~TnDesligamentoFirebird();
    TnDesligamentoFirebird(const TnDesligamentoFirebird&) = delete;
    TnDesligamentoFirebird& operator=(const TnDesligamentoFirebird&) = delete;

    // False, with gfix's text in saida, when gfix refused (other attachments,
    // a login without the right, an unreachable server).
    bool Desligar(TnModo modo, QString& saida);
    // Online again; false with gfix's text in saida when gfix failed (the
    // database then stays in maintenance). Nothing to do when not taken.
    bool Religar(QString& saida);
    bool Desligado() const { return FDesligado; }
    // The file that was taken has been replaced by one that is online.
    void Esquecer() { FDesligado = false; }

    // The command lines, for the texts shown to the user.
    TnComando ComandoDesligar(TnModo modo) const;
    TnComando ComandoReligar() const;

private:
    QString FEspecificacao;
    TnLoginFirebird FLogin;
    bool FDesligado = false;
};

} // namespace tn::tornivo
