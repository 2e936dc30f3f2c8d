#pragma once
// File search and file facts shared by the backup run and the recovery tool.
// None of these raise: failures show only in their results, as callers count
// on (a missing source is a line in the run's error text, not an exception).

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tn {

// Appends to lista every file of pasta (hidden ones too) whose name passes the
// masks: it must match incluir when incluir is not empty and must not match
// excluir. Masks are ";"-separated and ignore case. With recursivo, folders are
// searched depth first where they are met; a folder is left out (with all
// under it) only when its name alone would leave it out and "/" + name + "/"
// (or "\" + name + "\", as jobs written on Windows say it) matches excluir.
// Only regular files are listed; links to folders are not followed, so a loop
// of links cannot trap the walk. A folder that cannot be read adds nothing.
void ListarArquivos(const QString& pasta, const QString& incluir, const QString& excluir,
                    bool recursivo, QStringList& lista);

// What ListarEntradas finds.
enum class TnTipoEntrada {
    Arquivo,      // a plain file
    Link,         // a symbolic link, to anything or nowhere; never followed
    NomeIlegivel, // in the folder, but its name is no valid text: no path reaches it
    Especial      // a pipe, a socket or a device: nothing a file's bytes can be read from
};

struct TnEntradaListada {
    QString Caminho;
    TnTipoEntrada Tipo = TnTipoEntrada::Arquivo;
};

// As ListarArquivos, for a backup that must store what a folder holds and
// nothing from elsewhere: a symbolic link inside pasta (to a file, to a
// folder, or dangling) is listed as a link and neither followed nor entered;
// a name whose bytes are no valid text in the system's encoding (so no path
// made from it reaches the file) is listed as such, to be reported rather than
// lost without a word. Pipes, sockets and devices are listed as Especial,
// for the same reason.
void ListarEntradas(const QString& pasta, const QString& incluir, const QString& excluir,
                    bool recursivo, QList<TnEntradaListada>& lista);

// Size in bytes of the first entry matching nome, whose file-name part may hold
// "*" and "?"; 0 for a folder, -1 when nothing matches.
std::int64_t TamanhoArquivo(const QString& nome);

// Copies origem to destino, replacing it unless falharSeExistir. Returns false
// on any failure, leaving errno for TextoUltimoErroWindows and any previous
// destino untouched (the copy is written beside it and renamed over it).
bool CopiarArquivo(const QString& origem, const QString& destino, bool falharSeExistir);

// Copies origem into destino where other local users may write (a shared
// backup folder): origem must be a regular file whose last part is no link;
// the copy is a new file under a temporary name beside destino (the form of
// ArquivoExclusivo.h), with the mode of a new file there and origem's
// modification time, renamed over destino once it is on the disk. A link or
// file at destino is replaced, never written through. On failure destino is
// as it was, no temporary remains, and *erro (when given) says why.
bool CopiarArquivoPrivado(const QString& origem, const QString& destino, QString* erro = nullptr);

// What the file system knows the file or folder by, after every link on the
// way (device and inode on Linux), as a text to compare: two paths give the
// same text exactly when they reach the same file, whatever their spelling
// ("/bk/./", "/bk//", a link to /bk). Empty when nothing is there.
QString IdentidadeArquivo(const QString& caminho);

// A folder that only the run uses (its dumps): when it belongs to the running
// user and others may enter it, it is made 0700. Anything else, a link
// included, is left alone.
void FecharPastaPropria(const QString& pasta);

// A file a tool wrote by name (gbak's dump and report) made private to the
// running user (0600), since the tool created it with whatever the umask
// allowed. A link, or another user's file, is left alone.
void TornarPrivado(const QString& arquivo);

// True when the file exists and its owner may not write it (the read-only
// attribute of the file itself, whoever the caller is).
bool ArquivoSomenteLeitura(const QString& nome);

} // namespace tn
