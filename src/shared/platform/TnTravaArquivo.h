#pragma once
// One holder at a time of a lock file, between processes and within one
// (each holder opens the file itself). The lock belongs to the open file, not
// to the process's children: a tool the holder starts does not keep it after
// the holder is gone, and a holder that dies (kill -9, a power cut) leaves a
// file whose lock the next taker gets at once.
//
// The file holds the holder's process id, so that whoever finds it taken can
// say by whom. It is created exclusively, private (0600) and never through a
// symbolic link; a name that is a link or a file with several names is
// refused rather than written.

#include <QString>

namespace tn {

class TnTravaArquivo {
public:
    enum class TnSituacao {
        Tomada,  // this object holds the lock
        Ocupada, // a live holder has it: Dono() tells which process
        Falhou   // the file could not be made or opened: Erro() says why
    };

    TnTravaArquivo() = default;
    ~TnTravaArquivo();
    TnTravaArquivo(const TnTravaArquivo&) = delete;
    TnTravaArquivo& operator=(const TnTravaArquivo&) = delete;

    // Takes the lock at caminho without waiting.
    TnSituacao Tomar(const QString& caminho);
    // The file goes first, then the lock: a taker that opened the old file
    // meanwhile sees it is gone and makes a new one.
    void Liberar();

    bool Tomada() const { return FFd >= 0; }
    // Ocupada: the holder's process id (0 when it wrote none yet).
    long long Dono() const { return FDono; }
    // Tomada: the process id a dead holder left in the file (0 when the file
    // was new), so the taker can say it took over.
    long long Anterior() const { return FAnterior; }
    // Falhou: the reason, in Portuguese, naming the file.
    const QString& Erro() const { return FErro; }
    // Falhou because the folder does not exist or may not be written (a job
    // file on a read-only share): another place may do.
    bool PastaInacessivel() const { return FPastaInacessivel; }

private:
    int FFd = -1;
    QString FCaminho;
    long long FDono = 0;
    long long FAnterior = 0;
    QString FErro;
    bool FPastaInacessivel = false;
};

} // namespace tn
