#pragma once
// Text and token helpers used by both programs. Positions are 1-based and
// separators are whole texts compared exactly, as the stored formats expect.

#include <QString>
#include <QStringList>

namespace tn {

using TnStringArray = QStringList;

// Appends novo to texto, putting separador between them when texto is not
// empty. An empty novo is still appended, so the text then ends with the
// separator: callers rely on that to keep one error line per step.
void AdicionarTexto(QString& texto, const QString& novo, const QString& separador);

// The token from posicao up to the next separator (or the end); posicao then
// moves past the token and the separator and may point past the end.
QString ProximoToken(const QString& texto, qsizetype& posicao, const QString& separador);

// The first token; texto keeps what follows its separator.
QString CortarToken(QString& texto, const QString& separador);

QString PrimeiroToken(const QString& texto, const QString& separador);

// Every token in order; a trailing separator adds no empty last element.
TnStringArray DividirTexto(QString texto, const QString& separador);

// The part after the last "/" of a path; a path without "/" is cut at its
// last "\" or ":" instead, so remote names in either syntax give the file.
QString NomeDoArquivo(const QString& caminho);

// prefixo + texto + sufixo, or the empty text when texto is empty: builds
// optional parts of connection texts ("/" + port only when a port is given).
QString Envolver(const QString& prefixo, const QString& texto, const QString& sufixo);

} // namespace tn
