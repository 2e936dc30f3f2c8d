#pragma once
// What every start of either program does first: each database swap that a
// dead process left in the middle (TnDiarioTroca) is finished when its new
// file was complete and checked, or undone otherwise, and a database left
// shut to its users is given back to them. Afterwards the database is online
// and whole under its own name: the old one, or the new one once complete.
// A swap still being made by a living process is left alone, as is a
// journal that is not this user's own (it is reported, never followed).

#include <QString>
#include <QStringList>

#include <functional>

namespace tn {

// The password gfix needs to reopen a database reached as conexao by
// usuario; the journal never holds one.
using TnSenhaTroca = std::function<QString(const QString& conexao, const QString& usuario)>;

struct TnResultadoRecuperacao {
    QStringList Feito; // what was finished or undone, one text per database
    QStringList Erros; // what could not be, and what is left to do by hand
    // A swap of the database is still pending (in progress elsewhere, or
    // left as it was after an error): it must not be dumped or swapped now.
    bool Pendente = false;
    QStringList Textos() const { return Feito + Erros; }
};

// The swap of the database base, when its journal lies beside it.
TnResultadoRecuperacao RecuperarTroca(const QString& base, const TnSenhaTroca& senha);

// Every swap in this user's index, and those beside the given databases; a
// swap still in progress is left alone without a word.
TnResultadoRecuperacao RecuperarTrocasPendentes(const TnSenhaTroca& senha,
                                                const QStringList& bases = {});

} // namespace tn
