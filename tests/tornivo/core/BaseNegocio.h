#pragma once
// The parts of the business database that the backup program writes to: the
// notice tables and the user groups that address them. Types are the kind
// the business software uses; the notice text is a text BLOB, so line
// breaks and accents are stored as they come.

#include <QString>

namespace tnt {

// The tables, and the groups "Administrador" (users 1 and 2) and "Vendas"
// (user 3) when comAdministradores; only "Vendas" otherwise.
QString EsquemaNegocio(bool comAdministradores = true);

// One notice as the database holds it, read back with isql-fb.
struct AvisoLido {
    QString tipo;
    int numero = 0;
    QString assunto;
    QString texto;
    int usuario = -1;
    bool atendimentoNulo = false;
    QString dataHora; // "YYYY-MM-DD HH:MM:SS"
};

// Every notice of type 'I' in number order; each CR becomes "\r" and each
// LF "\n" again after the trip through isql's one-line output.
QList<AvisoLido> LerAvisos(const QString& conexao, const QString& senha = {});

// "numero:usuario:data-hora" of every recipient row, ordered.
QStringList LerDestinatarios(const QString& conexao, const QString& senha = {});

} // namespace tnt
