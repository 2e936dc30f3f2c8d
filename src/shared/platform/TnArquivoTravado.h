#pragma once
// A small private file that a process holds a lock on while it works: a
// journal of a change made in several steps. The lock goes with the process
// (also when it is killed), so whoever finds the file can tell a change still
// being made by a living process from one that a dead process left behind.
//
// Files are created exclusively, never through a link, readable and writable
// by their owner alone; a file found later is trusted only when it belongs to
// this process's user and nobody else may write it, since its lines decide
// which files are renamed.

#include <QByteArray>
#include <QString>

#include <memory>

namespace tn {

class TnArquivoTravado {
public:
    enum class TnSituacao {
        Tomado,  // no living process held it: it is now ours
        EmUso,   // a living process holds it
        Ausente, // there is none (or it went away meanwhile, or it lies in a
                 // folder this user may not search)
        Recusado // a link, not a plain file, or another user's: never trusted
    };

    ~TnArquivoTravado();
    TnArquivoTravado(const TnArquivoTravado&) = delete;
    TnArquivoTravado& operator=(const TnArquivoTravado&) = delete;

    // Creates caminho (mode 0600) and takes its lock; null, with the
    // system's reason in *erro, when it exists already or cannot be made.
    static std::unique_ptr<TnArquivoTravado> Criar(const QString& caminho, QString* erro = nullptr);
    // Opens an existing file and takes its lock when no living process holds
    // it; null unless situacao is Tomado.
    static std::unique_ptr<TnArquivoTravado> Tomar(const QString& caminho, TnSituacao& situacao);

    const QString& Caminho() const { return FCaminho; }
    // The whole content.
    QByteArray Ler() const;
    // Appends and waits until the bytes are on the disk.
    bool Acrescentar(const QByteArray& dados);
    // Removes the file (the lock stays until the object goes) and makes the
    // removal durable.
    bool Apagar();

private:
    TnArquivoTravado(QString caminho, int fd);
    QString FCaminho;
    int FFd;
};

// Waits until a file, or a folder's list of names (after a rename), is on
// the disk; false when the system could not.
bool SincronizarNoDisco(const QString& caminho);

// Stops this process where it stands (SIGSTOP): a test's way to kill the
// program at one exact point of its work.
void PararProcesso();

} // namespace tn
