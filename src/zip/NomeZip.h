#pragma once
// How a file's path becomes its stored name, and its time the MS-DOS fields.

#include <cstdint>
#include <string>

namespace tn::zip {

// The path without its root and without "." and ".." parts, with "/"
// separators: "/Dados/./Empresa/../a.txt" gives "Dados/Empresa/a.txt". The
// parts are dropped, not resolved, so a stored name never climbs out of the
// folder it is extracted into. Empty when nothing is left.
std::string NomeGuardado(const std::string& caminho);

// The name as UTF-8: kept when it already is valid UTF-8, otherwise read as
// Windows-1252 (names carried over from Windows). utf8 tells whether the
// result needs the language-encoding flag (anything beyond ASCII).
std::string NomeUtf8(const std::string& nome, bool& utf8);

// MS-DOS time and date fields (local time), clamped to 1980..2107.
void DataHoraDos(int64_t segundos, uint16_t& hora, uint16_t& data);

} // namespace tn::zip
