#pragma once
// Where a row's dump, its report and the restore's files go. The names come
// from the connection text, so two rows naming the same database share one
// dump, and the name of a path with a blank is cut at that blank.

#include <QString>

namespace tn::tornivo {

struct TnArquivosDump {
    QString Dump; // dirDestino + "Firebird/" + name + ".FBK" or ".GBK"
    QString Log;  // Dump + ".log"
};

// textoConexao: the row's connection text with its login. The name is that
// text with "\", "/" and ":" made "_", cut before its first blank, less a
// four-character extension (".fdb"); ".GBK" for an ".GDB" database (any
// case), ".FBK" otherwise. dirDestino ends with "/".
TnArquivosDump ArquivosDump(const QString& textoConexao, const QString& dirDestino);

// The database moved aside during a restore: the first ".fdb" (any case)
// becomes "velho.fdb"; a path without ".fdb" stays as it is.
QString CaminhoBaseVelha(const QString& base);

// The restore's report, beside the database.
QString CaminhoLogRestore(const QString& base);

} // namespace tn::tornivo
