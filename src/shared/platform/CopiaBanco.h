#pragma once
// A database file copied while no engine may open it. The Firebird engine
// locks every database file it opens (exclusively when embedded or as the
// Super server, shared as Classic); taking that lock ourselves tells, without
// opening the database and so without writing a byte into it, whether anyone
// has it open, and holding it for the length of a copy keeps any engine out
// until the copy is whole.

#include <QByteArray>
#include <QString>

namespace tn {

enum class TnUsoArquivo { Livre, EmUso, SemPermissao, Ausente };

// Whether an engine holds the file. Reads nothing and writes nothing. errno
// tells why when the answer is SemPermissao or Ausente.
TnUsoArquivo ConferirUsoArquivo(const QString& caminho);

struct TnResultadoCopia {
    TnUsoArquivo uso = TnUsoArquivo::Livre; // EmUso: the copy was not even begun
    QString erro;                           // empty when the copy is good
    qint64 tamanho = 0;
    QByteArray soma; // SHA-256 of the bytes, equal in both files
    bool Ok() const { return uso == TnUsoArquivo::Livre && erro.isEmpty(); }
};

// Copies origem byte for byte to destino while holding the engine's lock on
// origem. destino is created new (never through a link, never over a file),
// private to this user, and flushed to disk; then it is read back from the
// disk and compared with origem by size and SHA-256. On any failure destino
// is removed again and erro says why in the user's words.
TnResultadoCopia CopiarBancoVerificado(const QString& origem, const QString& destino);

} // namespace tn
