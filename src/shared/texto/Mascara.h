#pragma once
// Wildcard masks of source, exclusion and file lines: "*" any run of
// characters, "?" one character, ">" first marks a negated mask. Results are
// those of the classic resume-point matcher that stored jobs were written
// against, quirks included (see Mascara.cpp), but computed in time bounded by
// mask length times name length, so a hostile mask cannot hang a run.

#include <QString>

namespace tn {

// Whole-name match. An empty mask never matches. Without diferenciarCaixa both
// texts are upper-cased first.
bool XLike(const QString& nome, const QString& mascara, bool diferenciarCaixa);

// Tries each mask of the list (split at separador, blanks and control
// characters trimmed) until one matches; empty pieces never match.
bool XLikeLista(const QString& nome, const QString& lista, QChar separador, bool diferenciarCaixa);

// Plain file-name wildcards ("*" and "?" only, no negation), as a file search
// understands them.
bool CasarCuringa(const QString& nome, const QString& padrao, bool diferenciarCaixa);

// Upper-cases character by character, so positions in the text keep their
// meaning (no "ß" turning into "SS").
QString MaiusculasPorCaractere(const QString& texto);

// Drops blanks and control characters (everything up to U+0020) at both ends.
QString AparaControles(const QString& texto);

} // namespace tn
