#pragma once
// The file-name rules of the repair and the rebuild. Extension tests ignore
// case, as users type names both ways and the business software accepts both.

#include <QString>

namespace tn::fendral {

// The last extension of the file name, dot included, or empty. A dot in a
// folder name (or before a server prefix) is not an extension.
QString ExtensaoDe(const QString& caminho);

// Replaces the last extension (dot included) by novaExtensao, or appends it
// when the name has none: x.fdb + "NOVO.fdb" gives xNOVO.fdb.
QString TrocarExtensao(const QString& caminho, const QString& novaExtensao);

// The path without its last extension.
QString SemExtensao(const QString& caminho);

// True when the extension says the file is a gbak backup (.gbk or .fbk).
bool EhBackup(const QString& caminho);

// True when the extension is extensao (given with its dot), ignoring case.
bool TemExtensao(const QString& caminho, const QString& extensao);

// Names of a repair run for the database field.
QString NomeBackupReparo(const QString& banco);
QString NomeNovoReparo(const QString& banco);
QString NomeSemIndicesReparo(const QString& novo);

} // namespace tn::fendral

namespace tn::fendral {

// Where the database field points.
enum class TnLocal { Local, Remoto, Ausente };

// Local when the field names an existing file. Otherwise a field of the form
// server:path or server/port:path is remote (prefixo receives the text before
// the first ":"); anything else is a local file that is missing. An absolute
// path never counts as a server, even when a folder name holds a colon.
TnLocal DecidirLocal(const QString& campo, QString* prefixo = nullptr);

// For a remote database the files of this machine go into the program's
// folder, named after the remote file: srv/3050:/d/x.fbk gives <program>/x.fbk.
QString NaPastaPrograma(const QString& remoto, const QString& prefixo);

// The first name beside caminho that is free, by the NomeLivre rule with the
// last extension: x.fbk gives x_1.fbk, x.fbk.log gives x.fbk_1.log.
QString NomeLivreDe(const QString& caminho);

} // namespace tn::fendral
