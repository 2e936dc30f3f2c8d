#pragma once
// Cuts a file into numbered raw slices so that it can travel through mail
// servers that limit message size. Joining the pieces in number order gives
// the file back byte for byte.

#include <QList>
#include <QString>

namespace tn {

// One file to attach to a message. Pieces made for one sending are marked so
// that they, and only they, are deleted once every message went out.
struct TnAnexo {
    QString Caminho;
    qint64 Tamanho = 0;
    bool Parte = false;
};

using TListaAnexos = QList<TnAnexo>;

// Writes arquivo.001, arquivo.002, ... (at least three digits) into pastaDestino,
// or beside the file when pastaDestino is empty, each tamanhoParte bytes except
// the last. Each piece is created exclusively, private and never through a
// link (CriarArquivoExclusivo): a name that is taken already (a leftover, a
// planted link) is an error and that file is left as it is. When lista is
// given each piece is appended to it, marked as a piece, as soon as it was
// created. A size that is an exact multiple of tamanhoParte gives no empty
// last piece. Returns the number of pieces. Throws tn::TnErro when the file
// cannot be read or a piece cannot be made or written; the pieces already
// made stay (they are in lista).
int DividirArquivo(const QString& arquivo, const QString& pastaDestino, TListaAnexos* lista,
                   qint64 tamanhoParte);

// The number of pieces DividirArquivo makes of tamanho bytes (at least 1).
qint64 QuantidadePartes(qint64 tamanho, qint64 tamanhoParte);

// Path of the piece number numero of base ("x.zip" and 1 give "x.zip.001").
QString NomeParte(const QString& base, int numero);

} // namespace tn
