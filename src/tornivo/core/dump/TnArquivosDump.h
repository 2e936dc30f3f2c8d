#pragma once
// Where a row's dump, its report and the restore's files go. The names come
// from the database's connection text, whole (blanks included), so that
// every database of a job gets a dump of its own; two rows that still map
// to one name (the same database twice, or paths that differ only in a
// "\", "/" or ":") are told apart by a number.

#include <QString>

namespace tn::tornivo {

struct TnArquivosDump {
    QString Dump; // dirDestino + "Firebird/" + name + ".FBK" or ".GBK"
    QString Log;  // Dump + ".log"
};

// especificacao: the row's connection text without its login
// (EspecificacaoBase). The name is that text with "\", "/" and ":" made "_",
// less a four-character extension (".fdb"), + "_" + numero when numero is
// above 1; ".GBK" for an ".GDB" database (any case), ".FBK" otherwise.
// dirDestino ends with "/".
TnArquivosDump ArquivosDump(const QString& especificacao, const QString& dirDestino,
                            int numero = 1);

// The database moved aside during a restore: the first ".fdb" (any case)
// becomes "velho.fdb"; a path without ".fdb" stays as it is.
QString CaminhoBaseVelha(const QString& base);

// The restore's report, beside the database.
QString CaminhoLogRestore(const QString& base);

} // namespace tn::tornivo
