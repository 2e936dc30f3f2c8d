#pragma once
// How Firebird's tools are told which database of a row to work on and how
// to log in to it.

#include "tornivo/core/trabalho/TnDadosBase.h"

#include <QString>

namespace tn::tornivo {

// The database as the tools name it: the row's connection text without its
// login (server/port:path, server:path, a path or an alias), one argument
// even when the path holds blanks.
QString EspecificacaoBase(const TnDadosBase& base);

// The row's user and password, or where the row leaves one empty, SYSDBA
// and the default administrator password.
struct TnLoginFirebird {
    QString Usuario;
    QString Senha;
    static TnLoginFirebird DaBase(const TnDadosBase& base, const QString& senhaAdministrador);
};

} // namespace tn::tornivo
