#pragma once
// Files and folders the run makes where other local users may write (a shared
// backup folder, a user's home): each file is created new, never through a
// link another user planted, private to the user who runs the job, written
// under a temporary name beside its final one and renamed into place only
// when complete. The temporary name carries the process id, so a later run
// can tell what a run that died left behind and clear it:
//
//     <final name>.<pid>-<8 hex digits>.parcial
//
// (the final name cut to 180 bytes when longer, at a character's boundary). Only regular files and
// folders of that form owned by the running user, named for a process that
// no longer exists and held open by none (a tool the dead run started may
// still write it) count as stale; nothing else is ever removed.
//
// None of these throw: failures show in the results, with a Portuguese message
// naming the file and the system's reason in *erro when given.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tn {

// The mode a new file gets in pasta: 0600, or 0640 with pasta's group when
// pasta has its setgid bit (a shared backup folder whose group reads the
// archives). The process's umask plays no part.
unsigned ModoArquivoNovo(const QString& pasta);

// Creates caminho itself with O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC and the mode
// of ModoArquivoNovo; fails when anything (a file, a link) is already there.
// Returns an open descriptor for writing, or -1.
int CriarArquivoExclusivo(const QString& caminho, QString* erro = nullptr);

// A file being written under a temporary name beside Final.
struct TnArquivoTemporario {
    int Descritor = -1;
    QString Temporario;
    QString Final;
    bool Aberto() const { return Descritor >= 0; }
};

// The temporary name (format above) for a file whose final name is
// nomeFinal, with a fresh random part; nothing is created.
QString NomeTemporario(const QString& nomeFinal);

// True when nome (a bare file name) has the temporary-name form; *nomeFinal
// and *pid, when given, receive its parts.
bool EhNomeTemporario(const QString& nome, QString* nomeFinal = nullptr, qint64* pid = nullptr);

// Creates a new temporary file beside nomeFinal, exclusively (as
// CriarArquivoExclusivo). The result's descriptor is -1 on failure.
TnArquivoTemporario CriarTemporario(const QString& nomeFinal, QString* erro = nullptr);

// Makes the temporary's content durable (fsync), closes it and renames it
// over Final: a link or file at Final is replaced, never written through, and
// the folder is synced so the rename survives a power cut. On failure the
// temporary is removed and Final left as it was; a temporary that another
// user swapped for a file of theirs meanwhile is refused (and left alone).
bool ColocarNoLugar(TnArquivoTemporario& arquivo, QString* erro = nullptr);

// The whole of a small file at once: dados into a new temporary beside
// caminho, put in place with ColocarNoLugar. False (with *erro) and nothing
// changed when any step fails.
bool GravarArquivoNovo(const QString& caminho, const QByteArray& dados, QString* erro = nullptr);

// Closes and removes the temporary (a write that failed); Final is untouched.
void DescartarTemporario(TnArquivoTemporario& arquivo);

// The same as ColocarNoLugar for a temporary file another program wrote by
// name (opened with O_NOFOLLOW to sync it, then renamed over nomeFinal);
// only a regular file of this user is taken.
bool RenomearNoLugar(const QString& temporario, const QString& nomeFinal, QString* erro = nullptr);

// Makes a new private folder (0700) with a temporary name beside nomeFinal.
// Returns the folder's path, or an empty text. For a program that writes its
// output by name in a folder other users may write, TnPastaAoLado is the
// safer form: it holds the folder open, so its name may change meanwhile.
QString CriarPastaTemporariaAoLado(const QString& nomeFinal, QString* erro = nullptr);

// Removes the temporaries (files and folders) of dead runs beside nomeFinal;
// returns the paths removed.
QStringList RemoverTemporariosMortos(const QString& nomeFinal);

// The same for every final name in pasta matching padrao ("*" and "?" as
// wildcards, case ignored): the final names of earlier runs differ from this
// run's when they carry a date.
QStringList RemoverTemporariosMortos(const QString& pasta, const QString& padrao);

// Makes pasta (and any missing parent) with mode 0700; an existing folder is
// kept as it is, unless it is a symbolic link or owned by another user who is
// neither root nor the running user: then it is refused and nothing is made.
bool CriarPastaPrivada(const QString& pasta, QString* erro = nullptr);

// A new private folder (mkdtemp, 0700) under the system's temporary folder,
// "<prefixo>-<pid>-XXXXXX", for lists and other working files no other user
// may read or swap. Returns its path, or an empty text. The caller removes it
// (RemoverPastaTemporaria).
QString CriarPastaTemporariaPrivada(const QString& prefixo, QString* erro = nullptr);

// Removes the folders CriarPastaTemporariaPrivada made with prefixo for runs
// that died before removing them (this user's, their process gone); returns
// the paths removed.
QStringList RemoverPastasTemporariasMortas(const QString& prefixo);

// Removes a folder made by the two functions above with everything in it,
// following no link.
void RemoverPastaTemporaria(const QString& pasta);

} // namespace tn
