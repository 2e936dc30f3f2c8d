#pragma once
// Versions of Firebird's files, as four numbers joined by "." (2.5.9.27139).
// Every Firebird binary carries a version string such as
// "LI-V3.0.11.33637 Firebird 3.0"; that string is the version here.

#include <QString>

namespace tn {

// The version of a Firebird binary (tool, server or client library); empty
// when the file is missing, unreadable or carries no version string. A name
// without folder is looked up as the system finds libraries (program
// folder first).
QString VersaoArquivo(const QString& nome);

// The version string found in a block of bytes, or the empty text.
QString VersaoEmBytes(const char* dados, qsizetype tamanho);

// The Firebird version a firebird.msg file belongs to ("2.5.2"), read from
// its fifth byte; empty for a file too short, unreadable, or of a version
// not in the table (Firebird 3 message files among them).
QString VersaoFirebirdMsg(const QString& caminho);

} // namespace tn
